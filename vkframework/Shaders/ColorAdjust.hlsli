// Sharpen, colour adjustment and colour-vision aid shared by the 2D pixel
// shaders. Each step returns its input unchanged at its neutral setting.
#ifndef TX_COLOR_ADJUST_HLSLI
#define TX_COLOR_ADJUST_HLSLI

float TX_Luma(float3 c)
{
    return dot(c, float3(0.299, 0.587, 0.114));
}

float3 TX_ApplySharpen(Texture2D tex, SamplerState smp, float2 uv, float3 c, float amount)
{
    if (amount <= 0.0)
        return c;
    uint w, h;
    tex.GetDimensions(w, h);
    if (w == 0 || h == 0)
        return c;
    float2 texel = float2(1.0 / w, 1.0 / h);
    float3 blur = tex.SampleLevel(smp, uv - float2(texel.x, 0.0), 0).rgb;
    blur += tex.SampleLevel(smp, uv + float2(texel.x, 0.0), 0).rgb;
    blur += tex.SampleLevel(smp, uv - float2(0.0, texel.y), 0).rgb;
    blur += tex.SampleLevel(smp, uv + float2(0.0, texel.y), 0).rgb;
    blur *= 0.25;
    return saturate(c + (c - blur) * min(amount, 2.0));
}

float3 TX_ApplyColorAdjust(float3 c, float brightness, float contrast, float saturation, float sepia, float gamma)
{
    if (brightness == 0.0 && contrast == 1.0 && saturation == 1.0 && sepia == 0.0 && gamma == 1.0)
        return c;
    float l = TX_Luma(c);
    c = l + (c - l) * saturation;
    if (sepia > 0.0)
    {
        float3 tone = saturate(float3(1.07 * l + 0.03, 0.90 * l + 0.01, 0.70 * l));
        c = c + (tone - c) * saturate(sepia);
    }
    c = (c - 0.5) * contrast + 0.5;
    c = c + brightness;
    if (gamma != 1.0)
        c = pow(max(c, 0.0), 1.0 / max(gamma, 0.01));
    return saturate(c);
}

float3 TX_ApplyColorVision(float3 c, float mode)
{
    if (mode < 0.5 || mode > 3.5)
        return c;
    float3x3 m;
    if (mode < 1.5)
    {
        m = float3x3(1.0, 0.0, 0.0,
                     0.508949, 0.491054, 0.0,
                     0.617327, -0.617323, 1.0);
    }
    else if (mode < 2.5)
    {
        m = float3x3(1.0, 0.0, 0.0,
                     0.202325, 0.797674, 0.0,
                     0.517411, -0.517413, 1.0);
    }
    else
    {
        m = float3x3(1.526902, -0.526909, 0.0,
                     0.526902, 0.473091, 0.0,
                     0.0, 0.0, 1.0);
    }
    return saturate(mul(m, c));
}

#endif
