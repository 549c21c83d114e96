// Scaling kernels (Lanczos-3, Keys cubic, sharp linear). Textures are read
// with Load and level-0 sampling only; the including shader takes any
// derivatives outside its branches.
#ifndef TX_SCALING_FILTER_HLSLI
#define TX_SCALING_FILTER_HLSLI

// The six Lanczos-3 weights of taps -2..3 at `f` (0..1) past the centre,
// from one sine and cosine pair per factor: sin(pi (k - f)) is
// -(-1)^k sin(pi f), and sin(pi (k - f) / 3) splits the same way.
void TX_LanczosWeights(float f, out float w[6])
{
    const float kPi = 3.14159265;
    const float kS3 = 0.8660254; // sin(pi / 3)
    const float kSinK3[6] = {-kS3, -kS3, 0.0, kS3, kS3, 0.0};
    const float kCosK3[6] = {-0.5, 0.5, 1.0, 0.5, -0.5, -1.0};
    float s1 = sin(kPi * f);
    float s3 = sin(kPi * f / 3.0);
    float c3 = cos(kPi * f / 3.0);
    [unroll]
    for (int k = 0; k < 6; ++k)
    {
        float x = (k - 2) - f;
        float sign = (k & 1) ? 1.0 : -1.0; // -(-1)^(k - 2)
        float sx = sign * s1;
        float sx3 = kSinK3[k] * c3 - kCosK3[k] * s3;
        w[k] = abs(x) < 1e-5 ? 1.0 : (abs(x) >= 3.0 ? 0.0 : 3.0 * sx * sx3 / (kPi * kPi * x * x));
    }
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

// Six taps along `step` around `centre` (taps -2..3), weighed by `w`.
float4 TX_LanczosTaps(Texture2D tex, int2 centre, int2 step, float w[6], int2 size)
{
    float4 acc = float4(0.0, 0.0, 0.0, 0.0);
    float wsum = 0.0;
    [unroll]
    for (int k = -2; k <= 3; ++k)
    {
        float wgt = w[k + 2];
        float4 t = TX_TexelAt(tex, centre + step * k, size);
        acc += float4(t.rgb * t.a, t.a) * wgt;
        wsum += wgt;
    }
    return TX_Unpremul(acc, wsum);
}

// The 6x6 taps around `centre` (-2..3 on each axis), weighed by `wx` across
// and `wy` down. The clamped columns are worked out once and the rows are
// unrolled: a software rasteriser runs a loop with a mask per lane.
float4 TX_LanczosGrid(Texture2D tex, int2 centre, float wx[6], float wy[6], int2 size)
{
    int xs[6];
    [unroll]
    for (int c = 0; c < 6; ++c)
        xs[c] = clamp(centre.x + c - 2, 0, size.x - 1);
    float4 acc = float4(0.0, 0.0, 0.0, 0.0);
    float wsum = 0.0;
    [unroll]
    for (int j = -2; j <= 3; ++j)
    {
        int y = clamp(centre.y + j, 0, size.y - 1);
        [unroll]
        for (int i = -2; i <= 3; ++i)
        {
            float wgt = wx[i + 2] * wy[j + 2];
            float4 t = tex.Load(int3(xs[i + 2], y, 0));
            acc += float4(t.rgb * t.a, t.a) * wgt;
            wsum += wgt;
        }
    }
    return TX_Unpremul(acc, wsum);
}

// Lanczos-3 along one axis (`step`), the other on whole texels, with the
// fraction and the weights the same at every pixel (a picture at its own
// size): the taps start from the nearest whole position.
float4 TX_SampleLanczosFixed(Texture2D tex, float2 uv, float fraction, int2 step, float w[6])
{
    int2 size = TX_Size(tex);
    float2 p = uv * float2(size) - 0.5;
    return TX_LanczosTaps(tex, int2(round(p - fraction * float2(step))), step, w, size);
}

float4 TX_SampleLanczos(Texture2D tex, float2 uv)
{
    int2 size = TX_Size(tex);
    float2 p = uv * float2(size) - 0.5;
    float2 b = floor(p);
    float2 f = p - b;
    // The kernel is separable: six column and six row weights, computed once.
    float wx[6];
    float wy[6];
    TX_LanczosWeights(f.x, wx);
    TX_LanczosWeights(f.y, wy);
    return TX_LanczosGrid(tex, int2(b), wx, wy, size);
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
