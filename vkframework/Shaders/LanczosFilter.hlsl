// Lanczos-3 filtering with the adjustment chain.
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
    // A picture drawn at its own size and shifted along one axis samples
    // at one fraction everywhere: the fraction, the axis and the six
    // weights come with the draw (mainFixed).
    float lanczosFraction;
    float2 lanczosStep;
    float4 lanczosWeights0;
    float2 lanczosWeights1;
};

struct PSIn
{
    float4 pos : SV_Position;
    float2 uv : TEXCOORD0;
};

float4 main(PSIn i) : SV_Target
{
    float4 t = TX_SampleLanczos(gTex, i.uv);
    float3 c = TX_ApplySharpen(gTex, gSmp, i.uv, t.rgb, adjSharpen);
    c = TX_ApplyColorAdjust(c, adjBrightness, adjContrast, adjSaturation, adjSepia, adjGamma);
    c = TX_ApplyColorVision(c, adjColorVision);
    return float4(c, t.a * opacity);
}

// Without the adjustment chain (neutral adjustment).
float4 mainPlain(PSIn i) : SV_Target
{
    float4 t = TX_SampleLanczos(gTex, i.uv);
    return float4(t.rgb, t.a * opacity);
}

// The same with the weights given by the draw (a picture at its own size).
float4 SampleFixed(float2 uv)
{
    float w[6] = {lanczosWeights0.x, lanczosWeights0.y, lanczosWeights0.z, lanczosWeights0.w, lanczosWeights1.x,
                  lanczosWeights1.y};
    return TX_SampleLanczosFixed(gTex, uv, lanczosFraction, int2(lanczosStep), w);
}

float4 mainFixed(PSIn i) : SV_Target
{
    float4 t = SampleFixed(i.uv);
    float3 c = TX_ApplySharpen(gTex, gSmp, i.uv, t.rgb, adjSharpen);
    c = TX_ApplyColorAdjust(c, adjBrightness, adjContrast, adjSaturation, adjSepia, adjGamma);
    c = TX_ApplyColorVision(c, adjColorVision);
    return float4(c, t.a * opacity);
}

float4 mainFixedPlain(PSIn i) : SV_Target
{
    float4 t = SampleFixed(i.uv);
    return float4(t.rgb, t.a * opacity);
}
