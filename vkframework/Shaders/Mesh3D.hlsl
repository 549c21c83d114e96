// Meshes of the 3D renderer: physically based lighting (GGX distribution,
// Smith geometry, Schlick Fresnel) with up to 8 lights, one of them casting
// a 3x3-filtered shadow, a sky-and-ground environment term, skinning,
// instancing and fog; and the depth-only pass of the shadow map.
// Matrices arrive transposed: a row vector times the matrix transforms it.
//
// The renderer compiles the pixel shaders again with some of these names
// defined, for draws that leave a feature unused, so that its code is not
// run at all: MESH_NO_TEXTURES (the material has no textures), MESH_NO_SHADOW
// (no shadow map this frame, or the item receives none), MESH_NO_FOG (fog
// off), MESH_ONE_SUN (the only light is a directional one). Each variant
// computes what the full shader computes for such a draw.

#define MAX_LIGHTS 8
#define MAX_BONES 256
static const float PI = 3.14159265;

cbuffer FrameCB : register(b0)
{
    float4x4 gViewProj;
    float4 gCameraPos;
    float4 gAmbient;
    float4 gLightCount;
    float4 gEnvSky;
    float4 gEnvGround;
    float4 gOutFlags;
    float4x4 gLightViewProj;
    float4 gShadowParams; // on, texel, bias, strength
    float4 gFogColor;     // rgb, on
    float4 gFogParams;    // start, end
    float4 gShadowLightDir; // xyz direction, w light index (-1 none)
};

struct GpuLight
{
    float4 posType;
    float4 dirRange;
    float4 colorInt;
    float4 cone;
};

cbuffer LightCB : register(b1)
{
    GpuLight gLights[MAX_LIGHTS];
};

cbuffer ObjectCB : register(b2)
{
    float4x4 gWorld;
    float4x4 gNormalMat;
    float4 gBaseColor;
    float4 gMatParams; // metallic, roughness, opacity, alpha cutoff
    float4 gEmissive;  // rgb, unlit
    float4 gTexFlags;  // base, normal, orm, emissive present
    float4 gSkin;      // bone count, receives shadows, instanced
};

cbuffer BoneCB : register(b3)
{
    float4x4 gBones[MAX_BONES];
};

Texture2D gBaseTex : register(t0);
Texture2D gNormalTex : register(t1);
Texture2D gOrmTex : register(t2);
Texture2D gEmissiveTex : register(t3);
Texture2D<float> gShadowMap : register(t4);
StructuredBuffer<float4x4> gInstances : register(t5);
SamplerState gMaterialSampler : register(s0);
SamplerComparisonState gShadowSampler : register(s1);

struct VSIn
{
    float3 pos : POSITION;
    float3 normal : NORMAL;
    float2 uv : TEXCOORD0;
    float4 tangent : TANGENT;
    float4 color : COLOR0;
    uint4 bones : BLENDINDICES;
    float4 weights : BLENDWEIGHT;
    uint instance : SV_InstanceID;
};

struct VSOut
{
    float4 pos : SV_Position;
    float3 worldPos : TEXCOORD1;
    float3 normal : NORMAL;
    float4 tangent : TANGENT;
    float2 uv : TEXCOORD0;
    float4 color : COLOR0;
};

// Skinning then instancing of a position (w = 1) and two directions (w = 0).
void PoseVertex(VSIn v, inout float4 p, inout float3 n, inout float3 t, bool directions)
{
    if (gSkin.x > 0.5)
    {
        float wsum = v.weights.x + v.weights.y + v.weights.z + v.weights.w;
        if (wsum > 1e-5)
        {
            uint last = (uint)max(gSkin.x - 1.0, 0.0);
            float4x4 skin = gBones[min(v.bones.x, last)] * v.weights.x + gBones[min(v.bones.y, last)] * v.weights.y +
                            gBones[min(v.bones.z, last)] * v.weights.z + gBones[min(v.bones.w, last)] * v.weights.w;
            skin /= wsum;
            p = mul(p, skin);
            if (directions)
            {
                n = mul(float4(n, 0), skin).xyz;
                t = mul(float4(t, 0), skin).xyz;
            }
        }
    }
    if (gSkin.z > 0.5)
    {
        float4x4 inst = gInstances[v.instance];
        p = mul(p, inst);
        if (directions)
        {
            n = normalize(mul(float4(n, 0), inst).xyz);
            t = normalize(mul(float4(t, 0), inst).xyz);
        }
    }
}

VSOut VSMain(VSIn v)
{
    float4 p = float4(v.pos, 1);
    float3 n = v.normal;
    float3 t = v.tangent.xyz;
    PoseVertex(v, p, n, t, true);
    VSOut o;
    float4 world = mul(float4(p.xyz, 1), gWorld);
    o.worldPos = world.xyz;
    o.pos = mul(world, gViewProj);
    o.normal = mul(float4(normalize(n), 0), gNormalMat).xyz;
    o.tangent = float4(mul(float4(normalize(t), 0), gWorld).xyz, v.tangent.w);
    o.uv = v.uv;
    o.color = v.color;
    return o;
}

float4 VSShadow(VSIn v) : SV_Position
{
    float4 p = float4(v.pos, 1);
    float3 n = float3(0, 0, 0);
    float3 t = float3(0, 0, 0);
    PoseVertex(v, p, n, t, false);
    float4 world = mul(float4(p.xyz, 1), gWorld);
    return mul(world, gLightViewProj);
}

float ShadowFactor(float3 p, float3 n)
{
    if (gShadowParams.x < 0.5)
        return 1.0;
    float3 L = normalize(-gShadowLightDir.xyz);
    float bias = gShadowParams.z * (1.5 - saturate(dot(n, L)));
    float4 q = mul(float4(p + n * bias, 1), gLightViewProj);
    float3 uvz = q.xyz / max(q.w, 1e-5);
    float2 uv = float2(uvz.x * 0.5 + 0.5, 0.5 - uvz.y * 0.5);
    if (uv.x < 0 || uv.x > 1 || uv.y < 0 || uv.y > 1 || uvz.z > 1)
        return 1.0;
    float lit = 0;
    [unroll] for (int y = -1; y <= 1; ++y)
    {
        [unroll] for (int x = -1; x <= 1; ++x)
            lit += gShadowMap.SampleCmpLevelZero(gShadowSampler, uv + float2(x, y) * gShadowParams.y, uvz.z);
    }
    lit /= 9.0;
    float fade = saturate((1 - max(abs(uvz.x), abs(uvz.y))) * 8);
    return lerp(1.0, lit, fade);
}

float3 Environment(float3 d, float glow)
{
    float t = saturate(d.y * 0.5 + 0.5);
    float3 c = lerp(gEnvGround.rgb, gEnvSky.rgb, smoothstep(0.30, 0.70, t));
    if (glow > 0)
    {
        float band = pow(saturate(1 - abs(d.y)), 6);
        c += (gEnvSky.rgb + gEnvGround.rgb) * 0.5 * band * 0.8 * glow;
    }
    return c;
}

float3 Schlick(float cosTheta, float3 f0)
{
    return f0 + (1 - f0) * pow(saturate(1 - cosTheta), 5);
}

float3 ApplyFog(float3 colour, float3 worldPos)
{
#ifndef MESH_NO_FOG
    if (gFogColor.a > 0.5)
    {
        float distance = length(gCameraPos.xyz - worldPos);
        float f = saturate((distance - gFogParams.x) / max(gFogParams.y - gFogParams.x, 1e-3));
        colour = lerp(colour, gFogColor.rgb, f);
    }
#endif
    return colour;
}

// Shades one fragment of a mesh; `cutout` keeps the alpha cut-off test.
float4 ShadeMesh(VSOut i, bool cutout)
{
    float4 base = gBaseColor * i.color;
#ifndef MESH_NO_TEXTURES
    // A material without textures reads the white stand-ins at one fixed
    // point. Drivers that flatten the flag tests below sample them anyway,
    // and on the software device with multisampling, coordinates that vary
    // over distant slopes made those unused samples cost close to a second
    // a frame.
    float2 uv = any(gTexFlags > 0.5) ? i.uv : float2(0, 0);
    if (gTexFlags.x > 0.5)
        base *= gBaseTex.Sample(gMaterialSampler, uv);
#endif
    if (cutout && gMatParams.w > 0 && base.a < gMatParams.w)
        discard;
    float3 emissive = gEmissive.rgb;
#ifndef MESH_NO_TEXTURES
    if (gTexFlags.w > 0.5)
        emissive += gEmissiveTex.Sample(gMaterialSampler, uv).rgb;
#endif
    float alpha = base.a * gMatParams.z;
    if (gEmissive.a > 0.5)
    {
        float3 flat = ApplyFog(base.rgb + emissive, i.worldPos);
        if (gOutFlags.x > 0.5)
            flat *= alpha;
        return float4(flat, alpha);
    }
    float3 n = normalize(i.normal);
#ifndef MESH_NO_TEXTURES
    if (gTexFlags.y > 0.5)
    {
        float3 t = normalize(i.tangent.xyz - n * dot(n, i.tangent.xyz));
        float3 b = cross(n, t) * i.tangent.w;
        float3 m = gNormalTex.Sample(gMaterialSampler, uv).rgb * 2 - 1;
        n = normalize(m.x * t + m.y * b + m.z * n);
    }
#endif
    float metallic = gMatParams.x;
    float roughness = gMatParams.y;
    float occlusion = 1;
#ifndef MESH_NO_TEXTURES
    if (gTexFlags.z > 0.5)
    {
        float3 orm = gOrmTex.Sample(gMaterialSampler, uv).rgb;
        occlusion = orm.r;
        roughness *= orm.g;
        metallic *= orm.b;
    }
#endif
    roughness = clamp(roughness, 0.04, 1.0);
    float3 v = normalize(gCameraPos.xyz - i.worldPos);
    float NdotV = saturate(dot(n, v));
    float3 f0 = lerp(float3(0.04, 0.04, 0.04), base.rgb, metallic);

    float3 diffuseEnv = Environment(n, 0);
    float3 r = reflect(-v, n);
    r = normalize(lerp(r, n, roughness * roughness));
    float3 specularEnv = Environment(r, 1);
    float3 envFresnel = Schlick(NdotV, f0) * (1 - roughness * 0.7);
    float3 colour = (gAmbient.rgb + diffuseEnv * 0.55) * base.rgb * (1 - metallic) * occlusion +
                    specularEnv * envFresnel * occlusion;

#ifdef MESH_ONE_SUN
    const int count = 1;
#else
    int count = (int)min(gLightCount.x, (float)MAX_LIGHTS);
#endif
    for (int k = 0; k < count; ++k)
    {
        GpuLight light = gLights[k];
        float3 l;
        float attenuation = 1;
#ifdef MESH_ONE_SUN
        l = normalize(-light.dirRange.xyz);
#else
        int type = (int)light.posType.w;
        if (type == 0)
        {
            l = normalize(-light.dirRange.xyz);
        }
        else
        {
            float3 toLight = light.posType.xyz - i.worldPos;
            float d = length(toLight);
            l = d > 1e-5 ? toLight / d : float3(0, 1, 0);
            float t = saturate(1 - d / max(light.dirRange.w, 1e-3));
            attenuation = t * t;
            if (type == 2)
            {
                float c = dot(normalize(-light.dirRange.xyz), l);
                attenuation *= saturate((c - light.cone.y) / max(light.cone.x - light.cone.y, 1e-4));
            }
        }
#endif
        float NdotL = saturate(dot(n, l));
        if (NdotL <= 0 || attenuation <= 0)
            continue;
#ifndef MESH_NO_SHADOW
        if (gShadowParams.x > 0.5 && k == (int)gShadowLightDir.w && gSkin.y > 0.5)
            attenuation *= lerp(1.0, ShadowFactor(i.worldPos, n), gShadowParams.w);
#endif
        float3 h = normalize(v + l);
        float NdotH = saturate(dot(n, h));
        float a = roughness * roughness;
        float a2 = a * a;
        float dd = NdotH * NdotH * (a2 - 1) + 1;
        float D = a2 / max(PI * dd * dd, 1e-6);
        float kk = (roughness + 1) * (roughness + 1) / 8;
        float nv = max(NdotV, 1e-4);
        float G = nv / (nv * (1 - kk) + kk) * NdotL / (NdotL * (1 - kk) + kk);
        float3 F = f0 + (1 - f0) * pow(saturate(1 - saturate(dot(h, v))), 5);
        float3 specular = D * G * F / max(4 * NdotV * NdotL, 1e-4);
        float3 kd = (1 - F) * (1 - metallic);
        float3 radiance = light.colorInt.rgb * light.colorInt.a * attenuation;
        colour += (kd * base.rgb / PI + specular) * radiance * NdotL;
    }
    colour += emissive;
    colour = ApplyFog(colour, i.worldPos);
    if (gOutFlags.x > 0.5)
        colour *= alpha;
    return float4(colour, alpha);
}

float4 PSMain(VSOut i) : SV_Target
{
    return ShadeMesh(i, true);
}

// Opaque items whose material has no alpha cut-off: without a discard the
// device tests depth before shading, and hidden fragments cost nothing.
[earlydepthstencil]
float4 PSMainOpaque(VSOut i) : SV_Target
{
    return ShadeMesh(i, false);
}
