// Planar I420 frame (three 8-bit planes) to RGB.
// gColorSpace: 0 BT.601 limited range, 1 BT.709 limited range,
// 2 full range with BT.709 coefficients.
cbuffer Cs : register(b0)
{
    int gColorSpace;
    float gReserved0;
    float gReserved1;
    float gReserved2;
};

Texture2D gY : register(t0);
Texture2D gU : register(t1);
Texture2D gV : register(t2);
SamplerState gSmp : register(s0);

struct VSOut
{
    float4 pos : SV_Position;
    float2 uv : TEXCOORD0;
};

VSOut VS(uint vid : SV_VertexID)
{
    float2 p = vid == 0 ? float2(-1.0, -1.0) : (vid == 1 ? float2(-1.0, 3.0) : float2(3.0, -1.0));
    VSOut o;
    o.pos = float4(p, 0.0, 1.0);
    o.uv = float2(0.5 * (p.x + 1.0), 0.5 * (1.0 - p.y));
    return o;
}

float4 PS(VSOut i) : SV_Target
{
    float y = gY.Sample(gSmp, i.uv).r;
    // Neutral chroma is code 128, i.e. 128/255 (not 0.5) in a unorm plane.
    float u = gU.Sample(gSmp, i.uv).r - 128.0 / 255.0;
    float v = gV.Sample(gSmp, i.uv).r - 128.0 / 255.0;
    float3 rgb;
    if (gColorSpace == 2)
    {
        rgb = float3(y + 1.5748 * v, y - 0.1873 * u - 0.4681 * v, y + 1.8556 * u);
    }
    else
    {
        float yy = (y - 16.0 / 255.0) * (255.0 / 219.0);
        if (gColorSpace == 1)
            rgb = float3(yy + 1.792741 * v, yy - 0.213249 * u - 0.532909 * v, yy + 2.112402 * u);
        else
            rgb = float3(yy + 1.596027 * v, yy - 0.391762 * u - 0.812968 * v, yy + 2.017232 * u);
    }
    return float4(saturate(rgb), 1.0);
}
