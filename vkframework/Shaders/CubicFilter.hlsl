// Keys cubic filtering (sharpness from cubicStrength) with the adjustment chain.
#include "ScalingFilter.hlsli"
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

float4 main(PSIn i) : SV_Target
{
    float4 t = TX_SampleCubic(gTex, i.uv, TX_CubicA(cubicStrength));
    float3 c = TX_ApplySharpen(gTex, gSmp, i.uv, t.rgb, adjSharpen);
    c = TX_ApplyColorAdjust(c, adjBrightness, adjContrast, adjSaturation, adjSepia, adjGamma);
    c = TX_ApplyColorVision(c, adjColorVision);
    return float4(c, t.a * opacity);
}

// Without the adjustment chain (neutral adjustment).
float4 mainPlain(PSIn i) : SV_Target
{
    float4 t = TX_SampleCubic(gTex, i.uv, TX_CubicA(cubicStrength));
    return float4(t.rgb, t.a * opacity);
}
