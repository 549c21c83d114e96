// The 3D renderer: meshes, materials and textures under integer ids, a
// camera, frame settings, lights and a list of mesh draws each frame,
// rendered into an off-screen colour texture that the render core composes
// like any other texture. Dx12Renderer3D (gpu_renderer3d.h) is the one
// implementation; it borrows the render core's device.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/scene3d/math3d.h"

namespace torvex {
class RenderCore;
}

namespace vk3d {

/// One vertex, copied byte for byte into the vertex buffer (76 bytes).
struct Vertex3D {
  float position[3] = {0, 0, 0};
  float normal[3] = {0, 1, 0};
  float uv[2] = {0, 0};
  float tangent[4] = {1, 0, 0, 1};  ///< w: the sign of the bitangent
  std::uint8_t color[4] = {255, 255, 255, 255};  ///< red, green, blue, alpha
  std::uint16_t joints[4] = {0, 0, 0, 0};
  float weights[4] = {0, 0, 0, 0};  ///< all 0: no bone moves the vertex
};
static_assert(sizeof(Vertex3D) == 76, "the vertex layout of the mesh pipelines");

/// A triangle list with optional local bounds (all six 0, or a maximum x
/// below the minimum x: computed from the vertices).
struct MeshData3D {
  std::vector<Vertex3D> vertices;
  std::vector<std::uint32_t> indices;
  float boundsMin[3] = {0, 0, 0};
  float boundsMax[3] = {0, 0, 0};

  /// Smooth normals from the triangles, each face weighted by its area; a
  /// vertex no triangle uses gets (0, 1, 0). Triples naming a vertex past
  /// the end are skipped.
  void ComputeNormals();
  /// Tangents from the uv gradients of the triangles, made square to the
  /// normals; w is -1 where the uv is mirrored. A vertex without a usable
  /// triangle gets (1, 0, 0, 1).
  void ComputeTangents();
  /// The minimum and maximum of the positions; all 0 without vertices.
  void ComputeBounds();
};

/// Alpha mode 0 opaque, 1 cut out below the cutoff, 2 blended. The
/// combined texture holds occlusion in red, roughness in green and
/// metallic in blue.
struct Material3D {
  std::string name;
  float baseColor[4] = {1, 1, 1, 1};
  float metallic = 0;
  float roughness = 0.5f;
  float emissive[3] = {0, 0, 0};
  std::int32_t baseColorTexture = 0;
  std::int32_t normalTexture = 0;
  std::int32_t occlusionRoughnessMetallicTexture = 0;
  std::int32_t emissiveTexture = 0;
  std::int32_t alphaMode = 0;
  float alphaCutoff = 0.5f;
  bool doubleSided = false;
  bool unlit = false;
};

/// Copied whole by BeginFrame; these defaults are the view's too.
struct FrameSettings3D {
  float clearColor[4] = {0, 0, 0, 0};
  float ambient[3] = {0.25f, 0.27f, 0.32f};
  float envSky[3] = {0.76f, 0.8f, 0.9f};
  float envGround[3] = {0.52f, 0.5f, 0.47f};
  float envIntensity = 1.0f;  ///< negative counts as 0
  bool clearColorTarget = true;
  bool shadows = false;
  std::int32_t shadowMapSize = 2048;
  float shadowDistance = 40;
  float shadowStrength = 0.85f;
  float shadowDepthBias = 0.02f;
  bool fog = false;
  float fogColor[3] = {0.62f, 0.7f, 0.82f};
  float fogStart = 20, fogEnd = 120;
  bool sky = false;
  float skyTop[3] = {0.3f, 0.5f, 0.85f};
  float skyHorizon[3] = {0.72f, 0.8f, 0.92f};
  float skyBottom[3] = {0.45f, 0.42f, 0.4f};
  float sunSize = 0.02f;
  float sunColor[3] = {1.0f, 0.95f, 0.85f};
  bool frustumCulling = true;
  std::int32_t msaaSamples = 4;
  bool bloom = false;
  float bloomThreshold = 0.75f;
  float bloomIntensity = 0.8f;
  std::int32_t bloomBlurPasses = 2;  ///< below 1 counts as 1, above 6 as 6
};

/// A light of the frame: 0 directional, 1 point, 2 spot.
struct Light3D {
  std::int32_t type = 0;
  float position[3] = {0, 0, 0};
  float direction[3] = {0, -1, 0};
  float color[3] = {1, 1, 1};
  float intensity = 1;
  float range = 10;
  float innerCone = 0.9f, outerCone = 0.8f;  ///< cosines
  bool enabled = true;
  bool castsShadow = false;
};

/// One queued mesh draw. The bone palette and the instance matrices are
/// read when the frame ends: they stay valid until then.
struct DrawItem3D {
  std::int32_t mesh = 0;      ///< base mesh; 0 or an unknown id: nothing drawn
  std::int32_t material = 0;  ///< unknown: the default material
  Matrix4 world;
  const Matrix4* bones = nullptr;
  std::int32_t boneCount = 0;
  float opacity = 1;  ///< below 0.999: transparent
  bool visible = true;
  bool castsShadow = true;
  bool receivesShadow = true;
  std::int32_t lod1Mesh = 0, lod2Mesh = 0;
  float lod1Distance = 0, lod2Distance = 0;  ///< above 0 to take effect
  /// Instance matrices in the item's space (null: drawn once).
  const Matrix4* instances = nullptr;
  std::int32_t instanceCount = 0;
};

class IRenderer3D {
 public:
  virtual ~IRenderer3D() = default;
  virtual bool IsReady() const = 0;
  virtual bool CreateTarget(int width, int height) = 0;
  virtual int GetWidth() const = 0;
  virtual int GetHeight() const = 0;
  /// A mesh id, 0 on failure (no id is used up then).
  virtual int CreateMesh(const MeshData3D& data) = 0;
  virtual void DestroyMesh(int id) = 0;
  /// Always an id above 0, ready or not.
  virtual int CreateMaterial(const Material3D& material) = 0;
  /// Unknown ids are ignored.
  virtual void UpdateMaterial(int id, const Material3D& material) = 0;
  virtual void DestroyMaterial(int id) = 0;
  /// Empties the mesh and material tables; both ids start again at 1.
  virtual void Clear() = 0;
  virtual void BeginFrame(const Camera3D& camera, const FrameSettings3D& settings) = 0;
  virtual void SetLights(const Light3D* lights, int count) = 0;
  virtual void Draw(const DrawItem3D& item) = 0;
  virtual void EndFrame() = 0;
  /// Closes the frame begun with BeginFrame without drawing it, after
  /// building every pipeline its items would draw through, in sight or not,
  /// so that the first frame that shows them builds none. The number built;
  /// a renderer with nothing to build leaves the frame to the next BeginFrame.
  virtual int PrepareFramePipelines() { return 0; }
  /// The render core's texture id of the output, 0 without one.
  virtual int GetTargetTextureId() const = 0;
  virtual int GetDrawCount() const = 0;

  /// Binds to the render core's device and builds the pipelines.
  virtual bool Initialize(torvex::RenderCore* core) = 0;
  /// The device is gone: forgets everything without releasing the render
  /// core's ids of it.
  virtual void AbandonDevice() = 0;
  /// A texture of the renderer's own from BGRA32 rows (straight alpha),
  /// with its mip chain when asked; the render core's id, 0 on failure.
  virtual int CreateTexture(const std::uint8_t* pixels, int width, int height, int stride, bool mipmaps) = 0;
  /// False when the renderer does not own the id.
  virtual bool DestroyTexture(int id) = 0;
};

}  // namespace vk3d
