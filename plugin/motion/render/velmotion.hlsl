// The motion layer's shaders, compiled to SPIR-V when the library is built
// (torvex_embed_spirv): vertices come as constants, the canvas is
// premultiplied and the last pass hands the host straight alpha.
cbuffer Frame : register(b0) {
  float2 canvasSize;
  float2 pad0;
};
cbuffer Draw : register(b1) {
  float4 mulColor;
  int useMask;
  int maskInverted;
  int2 pad1;
};
cbuffer Verts : register(b2) {
  float4 verts[1023];
};
Texture2D tex : register(t0);
Texture2D mask : register(t1);
SamplerState smp : register(s0);

struct VSOut {
  float4 pos : SV_Position;
  float2 uv : TEXCOORD0;
};

VSOut VSMain(uint id : SV_VertexID) {
  float4 v = verts[id];
  VSOut o;
  o.pos = float4(v.x / canvasSize.x * 2.0 - 1.0, 1.0 - v.y / canvasSize.y * 2.0, 0.0, 1.0);
  o.uv = v.zw;
  return o;
}

VSOut VSFull(uint id : SV_VertexID) {
  float x = id == 1 ? 3.0 : -1.0;
  float y = id == 2 ? 3.0 : -1.0;
  VSOut o;
  o.pos = float4(x, y, 0.0, 1.0);
  o.uv = float2((x + 1.0) / 2.0, 1.0 - (y + 1.0) / 2.0);
  return o;
}

float4 PSMain(VSOut i) : SV_Target {
  float4 c = tex.Sample(smp, i.uv);
  c.rgb *= mulColor.rgb;
  float a = c.a * mulColor.a;
  if (useMask != 0) {
    float m = mask.Load(int3(int2(i.pos.xy), 0)).r;
    a *= maskInverted != 0 ? 1.0 - m : m;
  }
  return float4(c.rgb * a, a);
}

float4 PSMask(VSOut i) : SV_Target {
  float a = tex.Sample(smp, i.uv).a * mulColor.a;
  return float4(a, a, a, a);
}

float4 PSUnpremultiply(VSOut i) : SV_Target {
  float4 c = tex.Load(int3(int2(i.pos.xy), 0));
  if (c.a > 0.0001) c.rgb /= c.a;
  return c;
}
