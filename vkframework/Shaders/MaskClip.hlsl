// Mask: a window fixed in render-target pixels (mask matrix) whose
// brightness or alpha, optionally inverted, scales the image's alpha.
#include "ColorAdjust.hlsli"

Texture2D gTex : register(t0);
Texture2D gMask : register(t1);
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
    float mask00;
    float mask01;
    float mask02;
    float mask10;
    float mask11;
    float mask12;
    float maskMode;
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
    float2 m = float2(mask00 * p.x + mask01 * p.y + mask02, mask10 * p.x + mask11 * p.y + mask12);
    float a = 0.0;
    if (m.x >= 0.0 && m.x <= 1.0 && m.y >= 0.0 && m.y <= 1.0)
    {
        float4 mk = gMask.SampleLevel(gSmp, m, 0);
        bool useAlpha = maskMode > 3.5 || (maskMode > 1.5 && maskMode < 2.5);
        a = useAlpha ? mk.a : TX_Luma(mk.rgb);
    }
    if (maskMode > 2.5)
        a = 1.0 - a;
    return float4(c, t.a * opacity * a);
}
