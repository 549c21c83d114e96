// Rule wipe: the image appears where the rule image (red channel) is
// darker than the progress; ruleVague softens the edge.
#include "ColorAdjust.hlsli"

Texture2D gTex : register(t0);
Texture2D gRule : register(t1);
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

float4 main(PSIn i) : SV_Target
{
    float4 t = gTex.Sample(gSmp, i.uv);
    float3 c = TX_ApplyColorAdjust(t.rgb, adjBrightness, adjContrast, adjSaturation, adjSepia, adjGamma);
    c = TX_ApplyColorVision(c, adjColorVision);
    float r = gRule.Sample(gSmp, i.uv).r;
    float v = max(ruleVague, 1.0 / 255.0);
    float a = saturate((ruleProgress * (1.0 + v) - r) / v);
    if (ruleInvert > 0.5)
        a = 1.0 - a;
    return float4(c, t.a * opacity * a);
}
