// Hardware linear filtering with the adjustment chain. mainPremul returns
// premultiplied colour for the multiply and screen blends; the Plain entries
// skip the chain for quads whose adjustment is neutral (a software
// rasteriser runs every branch, so the skip must be a separate entry).
#include "ColorAdjust.hlsli"

Texture2D gTex : register(t0);
SamplerState gSmp : register(s0);

cbuffer FilterCB : register(b1)
{
    float cubicStrength;
    float filterType;
    float opacity;
    float adjBrightness;
    float adjContrast;
    float adjSaturation;
    float adjSepia;
    float adjGamma;
    float adjSharpen;
    float ruleProgress;
    float ruleVague;
    float ruleInvert;
    float adjColorVision;
};

struct PSIn
{
    float4 pos : SV_Position;
    float2 uv : TEXCOORD0;
};

float4 Shade(float2 uv)
{
    float4 t = gTex.Sample(gSmp, uv);
    float3 c = TX_ApplySharpen(gTex, gSmp, uv, t.rgb, adjSharpen);
    c = TX_ApplyColorAdjust(c, adjBrightness, adjContrast, adjSaturation, adjSepia, adjGamma);
    c = TX_ApplyColorVision(c, adjColorVision);
    return float4(c, t.a * opacity);
}

float4 main(PSIn i) : SV_Target
{
    return Shade(i.uv);
}

float4 mainPremul(PSIn i) : SV_Target
{
    float4 c = Shade(i.uv);
    return float4(c.rgb * c.a, c.a);
}

float4 mainPlain(PSIn i) : SV_Target
{
    float4 t = gTex.Sample(gSmp, i.uv);
    return float4(t.rgb, t.a * opacity);
}

float4 mainPlainPremul(PSIn i) : SV_Target
{
    float4 t = gTex.Sample(gSmp, i.uv);
    float a = t.a * opacity;
    return float4(t.rgb * a, a);
}

// The texel itself: for plain quads at full opacity. Reading no constants,
// with the coordinate taken straight from the input vector, lets a software
// rasteriser take its row-by-row copy and blend paths.
struct PSInCopy
{
    float4 uv : TEXCOORD0;
};

float4 mainCopy(PSInCopy i) : SV_Target
{
    return gTex.Sample(gSmp, i.uv.xy);
}
