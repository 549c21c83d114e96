// The 3D renderer's post passes after the multisample resolve: the bright
// pass and blur of the bloom at a quarter of the size, and the composite
// that hands the picture to the 2D compositor in straight alpha.

cbuffer PostCB : register(b0)
{
    float4 gTexel;  // xy: one source texel in UV units
    float4 gParams; // x threshold, y bloom intensity, zw blur direction
};

Texture2D gSource : register(t0);
Texture2D gBloom : register(t1);
SamplerState gLinearClamp : register(s0);

struct FullOut
{
    float4 pos : SV_Position;
    float2 uv : TEXCOORD0;
};

FullOut VSFull(uint id : SV_VertexID)
{
    FullOut o;
    float2 uv = float2((id << 1) & 2, id & 2);
    o.pos = float4(uv.x * 2 - 1, 1 - uv.y * 2, 0, 1);
    o.uv = uv;
    return o;
}

float4 PSBright(FullOut i) : SV_Target
{
    float3 c = gSource.Sample(gLinearClamp, i.uv + float2(gTexel.x, gTexel.y)).rgb +
               gSource.Sample(gLinearClamp, i.uv + float2(-gTexel.x, gTexel.y)).rgb +
               gSource.Sample(gLinearClamp, i.uv + float2(gTexel.x, -gTexel.y)).rgb +
               gSource.Sample(gLinearClamp, i.uv + float2(-gTexel.x, -gTexel.y)).rgb;
    c *= 0.25;
    float brightness = max(c.r, max(c.g, c.b));
    float knee = max(1 - gParams.x, 1e-3);
    float k = saturate((brightness - gParams.x) / knee);
    return float4(c * k * k, 1);
}

float4 PSBlur(FullOut i) : SV_Target
{
    static const float weights[5] = {0.2270270, 0.1945946, 0.1216216, 0.0540541, 0.0162162};
    float2 step = gParams.zw * gTexel.xy;
    float3 sum = gSource.Sample(gLinearClamp, i.uv).rgb * weights[0];
    [unroll] for (int k = 1; k < 5; ++k)
    {
        sum += gSource.Sample(gLinearClamp, i.uv + step * k).rgb * weights[k];
        sum += gSource.Sample(gLinearClamp, i.uv - step * k).rgb * weights[k];
    }
    return float4(sum, 1);
}

float4 PSComposite(FullOut i) : SV_Target
{
    float4 s = gSource.Sample(gLinearClamp, i.uv);
    float3 b = gBloom.Sample(gLinearClamp, i.uv).rgb * gParams.y;
    float bloomAlpha = saturate(max(b.r, max(b.g, b.b)));
    float alpha = saturate(s.a + bloomAlpha);
    float3 colour = alpha > 1e-4 ? (s.rgb + b) / alpha : float3(0, 0, 0);
    return float4(colour, alpha);
}
