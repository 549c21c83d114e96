// Scaling kernels (Lanczos-3, Keys cubic, sharp linear). Textures are read
// with Load and level-0 sampling only; the including shader takes any
// derivatives outside its branches.
#ifndef TX_SCALING_FILTER_HLSLI
#define TX_SCALING_FILTER_HLSLI

float TX_SincF(float x)
{
    if (abs(x) < 1e-5)
        return 1.0;
    float px = 3.14159265 * x;
    return sin(px) / px;
}

float TX_LanczosW(float x)
{
    if (abs(x) >= 3.0)
        return 0.0;
    return TX_SincF(x) * TX_SincF(x / 3.0);
}

float TX_CubicW(float x, float a)
{
    float t = abs(x);
    if (t < 1.0)
        return ((a + 2.0) * t - (a + 3.0)) * t * t + 1.0;
    if (t < 2.0)
        return (((t - 5.0) * t + 8.0) * t - 4.0) * a;
    return 0.0;
}

float TX_CubicA(float strength)
{
    return -0.25 - 0.5 * saturate(strength);
}

float4 TX_TexelAt(Texture2D tex, int2 p, int2 size)
{
    p = clamp(p, int2(0, 0), size - 1);
    return tex.Load(int3(p, 0));
}

float4 TX_Unpremul(float4 acc, float wsum)
{
    float4 v = acc / max(wsum, 1e-5);
    float3 rgb = v.a > 1e-5 ? v.rgb / v.a : float3(0.0, 0.0, 0.0);
    return float4(saturate(rgb), saturate(v.a));
}

int2 TX_Size(Texture2D tex)
{
    uint w, h;
    tex.GetDimensions(w, h);
    return int2(max(w, 1u), max(h, 1u));
}

float4 TX_SampleLanczos(Texture2D tex, float2 uv)
{
    int2 size = TX_Size(tex);
    float2 p = uv * float2(size) - 0.5;
    float2 b = floor(p);
    float2 f = p - b;
    float4 acc = float4(0.0, 0.0, 0.0, 0.0);
    float wsum = 0.0;
    // The kernel is separable: six column weights, computed once.
    float wx[6];
    [unroll]
    for (int k = 0; k < 6; ++k)
        wx[k] = TX_LanczosW((k - 2) - f.x);
    [loop]
    for (int j = -2; j <= 3; ++j)
    {
        float wy = TX_LanczosW(j - f.y);
        [unroll]
        for (int i = -2; i <= 3; ++i)
        {
            float wgt = wx[i + 2] * wy;
            float4 t = TX_TexelAt(tex, int2(b) + int2(i, j), size);
            acc += float4(t.rgb * t.a, t.a) * wgt;
            wsum += wgt;
        }
    }
    return TX_Unpremul(acc, wsum);
}

float4 TX_SampleCubic(Texture2D tex, float2 uv, float a)
{
    int2 size = TX_Size(tex);
    float2 p = uv * float2(size) - 0.5;
    float2 b = floor(p);
    float2 f = p - b;
    float4 acc = float4(0.0, 0.0, 0.0, 0.0);
    float wsum = 0.0;
    float wx[4];
    [unroll]
    for (int k = 0; k < 4; ++k)
        wx[k] = TX_CubicW((k - 1) - f.x, a);
    [loop]
    for (int j = -1; j <= 2; ++j)
    {
        float wy = TX_CubicW(j - f.y, a);
        [unroll]
        for (int i = -1; i <= 2; ++i)
        {
            float wgt = wx[i + 1] * wy;
            float4 t = TX_TexelAt(tex, int2(b) + int2(i, j), size);
            acc += float4(t.rgb * t.a, t.a) * wgt;
            wsum += wgt;
        }
    }
    return TX_Unpremul(acc, wsum);
}

// fw: texels per pixel (fwidth of uv * size), taken by the caller.
float4 TX_SampleSharp(Texture2D tex, SamplerState smp, float2 uv, float2 fw)
{
    float2 size = float2(TX_Size(tex));
    float2 tp = uv * size;
    float2 scale = max(1.0 / max(fw, 1e-5), 1.0);
    float2 cd = frac(tp) - 0.5;
    float2 region = 0.5 - 0.5 / scale;
    float2 f = (cd - clamp(cd, -region, region)) * scale + 0.5;
    return tex.SampleLevel(smp, (floor(tp) + f) / size, 0);
}

#endif
