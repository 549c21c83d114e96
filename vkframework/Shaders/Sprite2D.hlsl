// Sprites of the 2D game modes: instanced quads into the scene target
// (premultiplied), then an integer-factor nearest-pixel enlargement into
// the output target (straight alpha).
cbuffer SpriteRunConstants2D : register(b0)
{
    float4 gM; // a, b, c, d
    float4 gT; // tx, ty, reserved, reserved (resolve: scale, 0, 0, 0)
};

Texture2D gTex : register(t0);
SamplerState gLinear : register(s0);
SamplerState gPoint : register(s1);

struct SpriteIn
{
    float4 posSize : POSSIZE; // x, y, w, h
    float4 rotPiv : ROTPIV;   // rotation, pivotX, pivotY, u0
    float3 uvRest : UVREST;   // v0, u1, v1
    float4 color : COLOR;
    uint vid : SV_VertexID;
};

struct SpriteOut
{
    float4 pos : SV_Position;
    float2 uv : TEXCOORD0;
    float4 color : COLOR0;
};

SpriteOut VSSprite(SpriteIn i)
{
    float2 corner = float2(i.vid & 1, i.vid >> 1);
    float2 local = (corner - i.rotPiv.yz) * i.posSize.zw;
    float cs = cos(i.rotPiv.x);
    float sn = sin(i.rotPiv.x);
    float2 p = float2(local.x * cs - local.y * sn, local.x * sn + local.y * cs) + i.posSize.xy;
    SpriteOut o;
    o.pos = float4(gM.x * p.x + gM.z * p.y + gT.x, gM.y * p.x + gM.w * p.y + gT.y, 0.0, 1.0);
    float2 uv0 = float2(i.rotPiv.w, i.uvRest.x);
    float2 uv1 = i.uvRest.yz;
    o.uv = uv0 + corner * (uv1 - uv0);
    o.color = i.color;
    return o;
}

// The same quad with the sprites in a constant block (256 a draw, three
// float4 each: x y w h, rotation pivotX pivotY u0, v0 u1 v1 colour bits),
// for devices drawn without vertex input: eight sprites an instance (the
// batch's kSpritesPerInstance), each six vertices of a triangle list, in
// their order; the last few of a block are a draw of one instance of their
// own. A software device sets up every instance as a draw of its own, so
// eight a time spare seven in eight of those set-ups and fill its wide
// vertex batches; an instance much larger than eight sprites is split by
// that device into pieces whose seams cut quads, which cost more again.
cbuffer SpriteInstances2D : register(b1)
{
    float4 gInst[768];
};

SpriteOut VSSpriteInstances(uint vid : SV_VertexID, uint iid : SV_InstanceID)
{
    static const uint kCorner[6] = {0, 1, 2, 1, 3, 2};
    uint at = (iid * 8 + vid / 6) * 3;
    SpriteIn i;
    i.posSize = gInst[at];
    i.rotPiv = gInst[at + 1];
    float4 rest = gInst[at + 2];
    i.uvRest = rest.xyz;
    uint c = asuint(rest.w);
    i.color = float4(c & 255, (c >> 8) & 255, (c >> 16) & 255, c >> 24) / 255.0;
    i.vid = kCorner[vid % 6];
    return VSSprite(i);
}

// One entry a sampler: a software rasteriser runs both sides of a branch,
// so a choice made per run costs every fragment both samples.
float4 PSSprite(SpriteOut i) : SV_Target
{
    float4 c = gTex.SampleLevel(gLinear, i.uv, 0) * i.color;
    return float4(c.rgb * c.a, c.a);
}

float4 PSSpritePoint(SpriteOut i) : SV_Target
{
    float4 c = gTex.SampleLevel(gPoint, i.uv, 0) * i.color;
    return float4(c.rgb * c.a, c.a);
}

// Sprites of the colour 0xFFFFFFFF: their colour is 1 in every channel, so
// the texel is what the entries above make of it, without the colour's
// interpolation and product for every fragment.
struct SpritePlainIn
{
    float4 pos : SV_Position;
    float2 uv : TEXCOORD0;
};

float4 PSSpritePlain(SpritePlainIn i) : SV_Target
{
    float4 c = gTex.SampleLevel(gLinear, i.uv, 0);
    return float4(c.rgb * c.a, c.a);
}

float4 PSSpritePointPlain(SpritePlainIn i) : SV_Target
{
    float4 c = gTex.SampleLevel(gPoint, i.uv, 0);
    return float4(c.rgb * c.a, c.a);
}

float4 VSResolve(uint vid : SV_VertexID) : SV_Position
{
    float2 p = vid == 0 ? float2(-1.0, 1.0) : (vid == 1 ? float2(3.0, 1.0) : float2(-1.0, -3.0));
    return float4(p, 0.0, 1.0);
}

float4 PSResolve(float4 pos : SV_Position) : SV_Target
{
    int s = max(1, (int)(gT.x + 0.5));
    float4 c = gTex.Load(int3(int2(pos.xy) / s, 0));
    if (c.a > 0.0)
        c.rgb = saturate(c.rgb / c.a);
    else
        c = float4(0.0, 0.0, 0.0, 0.0);
    return c;
}
