// A quad over the drawn rectangle (the whole viewport when the rectangle is
// empty), as two triangles of a list of six vertices. The texture coordinate
// maps the sprite's rectangle to 0..1 and turns it about the rectangle's
// centre. A software rasteriser shades a screen-aligned quad with its fast
// span paths, which a larger triangle cut down by the scissor never takes.
cbuffer SpriteCB : register(b0)
{
    float4 spriteScaleOffset; // xy size, zw offset (fractions of the target)
    float4 spriteRotation;    // cos(-angle), sin(-angle), width/height, reserved
    float4 quadRect;          // left, top, right, bottom (fractions of the target)
};

struct VSOut
{
    float4 pos : SV_Position;
    float4 uv : TEXCOORD0; // xy used; a whole vector for the copy shader
};

VSOut main(uint vid : SV_VertexID)
{
    static const float2 kCorner[6] = {
        float2(0.0, 0.0), float2(1.0, 0.0), float2(0.0, 1.0),
        float2(0.0, 1.0), float2(1.0, 0.0), float2(1.0, 1.0)};
    float4 r = quadRect;
    if (!(r.z > r.x && r.w > r.y))
        r = float4(0.0, 0.0, 1.0, 1.0);
    float2 corner = kCorner[vid % 6];
    // Each coordinate depends on one corner axis only, so both triangles
    // get exactly the same gradients.
    float2 uv = float2(corner.x > 0.5 ? r.z : r.x, corner.y > 0.5 ? r.w : r.y);
    VSOut o;
    o.pos = float4(uv * float2(2.0, -2.0) + float2(-1.0, 1.0), 0.0, 1.0);
    float2 s = (uv - spriteScaleOffset.zw) / max(spriteScaleOffset.xy, 1e-6);
    float k = max(spriteRotation.z, 1e-6);
    float2 c = s - 0.5;
    c.x = c.x * k;
    float2 t = float2(c.x * spriteRotation.x - c.y * spriteRotation.y, c.x * spriteRotation.y + c.y * spriteRotation.x);
    o.uv = float4(float2(t.x / k, t.y) + 0.5, 0.0, 1.0);
    return o;
}
