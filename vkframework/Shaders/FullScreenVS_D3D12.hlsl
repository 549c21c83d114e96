// One triangle over the whole viewport; the scissor rectangle cuts out the
// drawn quad. The texture coordinate maps the quad's rectangle to 0..1 and
// turns it about the rectangle's centre.
cbuffer SpriteCB : register(b0)
{
    float4 spriteScaleOffset; // xy size, zw offset (fractions of the target)
    float4 spriteRotation;    // cos(-angle), sin(-angle), width/height, reserved
};

struct VSOut
{
    float4 pos : SV_Position;
    float2 uv : TEXCOORD0;
};

VSOut main(uint vid : SV_VertexID)
{
    VSOut o;
    float2 uv = float2((vid << 1) & 2, vid & 2);
    o.pos = float4(uv * float2(2.0, -2.0) + float2(-1.0, 1.0), 0.0, 1.0);
    float2 s = (uv - spriteScaleOffset.zw) / max(spriteScaleOffset.xy, 1e-6);
    float k = max(spriteRotation.z, 1e-6);
    float2 c = s - 0.5;
    c.x = c.x * k;
    float2 r = float2(c.x * spriteRotation.x - c.y * spriteRotation.y, c.x * spriteRotation.y + c.y * spriteRotation.x);
    o.uv = float2(r.x / k, r.y) + 0.5;
    return o;
}
