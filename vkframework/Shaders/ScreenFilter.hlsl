// Screen filter over a premultiplied image, in two passes: pass 0 blurs
// horizontally (written without blending); pass 1 blurs vertically and
// applies glitch, colour shift, tone, tint, glow, darkening, vignette and
// noise (written premultiplied over the destination).
Texture2D gTex : register(t0);
SamplerState gSmp : register(s0);

cbuffer ScreenFilterCB : register(b1)
{
    float blurPx;
    float chromaX;
    float chromaY;
    float glitchPx;
    float glitchSeed;
    float glitchBands;
    float dark;
    float mono;
    float sepia;
    float vignette;
    float noise;
    float noiseSeed;
    float invW;
    float invH;
    float passId;
    float aspect;
    float tintR;
    float tintG;
    float tintB;
    float tintAmt;
    float glowR;
    float glowG;
    float glowB;
    float glowPx;
    float glowStr;
    float rsv0;
    float rsv1;
    float rsv2;
};

struct PSIn
{
    float4 pos : SV_Position;
    float2 uv : TEXCOORD0;
};

float Hash(float n)
{
    return frac(sin(n * 12.9898 + 78.233) * 43758.5453);
}

float4 Blur(float2 uv, float2 dir)
{
    if (blurPx <= 0.01)
        return gTex.SampleLevel(gSmp, uv, 0);
    float4 acc = float4(0.0, 0.0, 0.0, 0.0);
    float wsum = 0.0;
    [loop]
    for (int k = -6; k <= 6; ++k)
    {
        float x = k / 3.0;
        float wgt = exp(-0.5 * x * x);
        acc += gTex.SampleLevel(gSmp, uv + dir * (k * blurPx / 3.0), 0) * wgt;
        wsum += wgt;
    }
    return acc / wsum;
}

float Glitch(float y)
{
    if (glitchPx <= 0.0)
        return 0.0;
    int bands = min((int)glitchBands, 16);
    float sum = 0.0;
    [loop]
    for (int k = 0; k < bands; ++k)
    {
        float centre = Hash(glitchSeed * 7.13 + k * 3.7);
        float height = 0.008 + 0.07 * Hash(glitchSeed * 1.91 + k * 5.3);
        if (abs(y - centre) < height * 0.5)
            sum += Hash(glitchSeed * 3.3 + k * 9.1) * 2.0 - 1.0;
    }
    return sum * glitchPx * invW;
}

float4 main(PSIn i) : SV_Target
{
    float2 uv = i.uv;
    if (passId < 0.5)
        return Blur(uv, float2(invW, 0.0));

    uv.x += Glitch(uv.y);
    float4 c;
    if (abs(chromaX) + abs(chromaY) > 0.01)
    {
        float2 d = float2(chromaX * invW, chromaY * invH);
        float4 cr = Blur(uv + d, float2(0.0, invH));
        float4 cg = Blur(uv, float2(0.0, invH));
        float4 cb = Blur(uv - d, float2(0.0, invH));
        c = float4(cr.r, cg.g, cb.b, max(cr.a, max(cg.a, cb.a)));
    }
    else
    {
        c = Blur(uv, float2(0.0, invH));
    }
    float l = dot(c.rgb, float3(0.299, 0.587, 0.114));
    c.rgb = c.rgb + (l - c.rgb) * mono;
    c.rgb = c.rgb + (float3(1.07 * l, 0.86 * l, 0.62 * l) - c.rgb) * sepia;
    c.rgb = c.rgb + (float3(tintR, tintG, tintB) * c.a - c.rgb) * tintAmt;
    if (glowStr > 0.0 && glowPx > 0.01)
    {
        float outer = 0.0;
        [loop]
        for (int k = 0; k < 12; ++k)
        {
            float ang = k * 0.5235988;
            float2 dir = float2(cos(ang) * invW, sin(ang) * invH);
            outer = max(outer, gTex.SampleLevel(gSmp, uv + dir * glowPx, 0).a);
            outer = max(outer, gTex.SampleLevel(gSmp, uv + dir * (glowPx * 0.5), 0).a);
        }
        float g = saturate(outer * glowStr) * (1.0 - c.a);
        c.rgb += float3(glowR, glowG, glowB) * g;
        c.a += g;
    }
    c.rgb = c.rgb * (1.0 - dark);
    if (vignette > 0.0)
    {
        float2 p = (uv - 0.5) * float2(aspect, 1.0);
        float r = length(p) / length(float2(aspect, 1.0) * 0.5);
        c.rgb = c.rgb * (1.0 - vignette * smoothstep(0.35, 1.0, r));
    }
    if (noise > 0.0)
    {
        float n = Hash(dot(floor(i.pos.xy), float2(1.0, 157.0)) * 0.013 + noiseSeed) - 0.5;
        c.rgb += n * noise * 0.35 * c.a;
    }
    c.rgb = clamp(c.rgb, 0.0, c.a);
    return c;
}
