// The sky of the 3D renderer: a gradient from the horizon to the zenith and
// the nadir with an optional sun disc and glow, drawn at the far plane
// behind every mesh.

cbuffer SkyCB : register(b0)
{
    float4x4 gInvViewProj;
    float4 gTop;
    float4 gHorizon;
    float4 gBottom;
    float4 gSunDir;   // xyz towards the sun, w disc size (0 = none)
    float4 gSunColor;
};

struct SkyOut
{
    float4 pos : SV_Position;
    float2 uv : TEXCOORD0;
};

SkyOut VSSky(uint id : SV_VertexID)
{
    SkyOut o;
    float2 uv = float2((id << 1) & 2, id & 2);
    o.pos = float4(uv.x * 2 - 1, 1 - uv.y * 2, 1, 1);
    o.uv = uv;
    return o;
}

float4 PSSky(SkyOut i) : SV_Target
{
    float2 ndc = float2(i.uv.x * 2 - 1, 1 - i.uv.y * 2);
    float4 nearPoint = mul(float4(ndc, 0, 1), gInvViewProj);
    float4 farPoint = mul(float4(ndc, 1, 1), gInvViewProj);
    nearPoint /= max(nearPoint.w, 1e-6);
    farPoint /= max(farPoint.w, 1e-6);
    float3 d = normalize(farPoint.xyz - nearPoint.xyz);
    float3 c;
    if (d.y >= 0)
        c = lerp(gHorizon.rgb, gTop.rgb, pow(saturate(d.y), 0.6));
    else
        c = lerp(gHorizon.rgb, gBottom.rgb, pow(saturate(-d.y), 0.5));
    if (gSunDir.w > 0)
    {
        float k = dot(d, normalize(gSunDir.xyz));
        float s = gSunDir.w;
        float disc = smoothstep(1 - 4 * s * s, 1 - s * s, k);
        float glow = pow(saturate(k), 64) * 0.25;
        c += gSunColor.rgb * (disc + glow);
    }
    return float4(c, 1);
}
