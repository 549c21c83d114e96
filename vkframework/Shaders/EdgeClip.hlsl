// Slanted edges: up to two half-planes a*x + b*y + c >= 0 in target pixels,
// soft over one pixel.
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
    float e0a;
    float e0b;
    float e0c;
    float e1a;
    float e1b;
    float e1c;
    float edgeCount;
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
    float2 p = i.pos.xy;
    float a = 1.0;
    if (edgeCount > 0.5)
        a *= saturate(e0a * p.x + e0b * p.y + e0c + 0.5);
    if (edgeCount > 1.5)
        a *= saturate(e1a * p.x + e1b * p.y + e1c + 0.5);
    return float4(c, t.a * opacity * a);
}
