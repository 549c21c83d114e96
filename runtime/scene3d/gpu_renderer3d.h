// The 3D renderer on the render core's device: its output texture (registered
// with the render core, so composing the 3D picture costs one sprite), the
// multisampled colour, scene colour, bloom, depth and shadow targets, a ring
// of three frame slots (at first 2064 descriptors and 1 MiB of upload memory
// each, grown to what a frame's items need; a slot is reused once the
// renderer's fence has passed its last frame), the
// white texture and the mesh, shadow, sky and post pipelines built from the
// Mesh3D, Sky3D and Post3D shader sources.
// One renderer exists, inside the Scene3D view; all calls come from the main
// thread. The renderer mutex is held by the operations that touch GPU work;
// Initialize, Shutdown, AbandonDevice and the getters take no lock.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/gpu.h"
#include "runtime/scene3d/renderer3d.h"

namespace vk3d {

/// Compiles one entry point of a 3D shader source (a loose file first, the
/// shipped copy after), writing the renderer's messages; false on failure.
bool CompileShader3D(const std::string& file_name, const std::string& entry, const std::string& target,
                     std::vector<std::uint32_t>* bytecode);

/// One level of a texture's mip chain: tight BGRA32 rows.
struct MipLevel3D {
  int width = 0, height = 0;
  std::vector<std::uint8_t> pixels;
};
/// Levels of a mip chain: 1 plus the halvings s -> (s + 1) / 2 until both
/// sides are 1 (5 x 3: 5x3, 3x2, 2x1, 1x1).
int MipLevelCount3D(int width, int height);
/// The chain from BGRA32 rows `stride` bytes apart: each level a 2 x 2 box
/// of the one above, rounded to nearest, the last row and column standing
/// in for those past the edge.
std::vector<MipLevel3D> BuildMipChain3D(const std::uint8_t* pixels, int width, int height, int stride, int levels);

/// A mesh on the GPU: vertices and 32-bit indices in upload memory, read
/// there by the GPU, and the local bounds used for culling.
struct Mesh3D {
  torvex::GpuBufferPtr vertices, indices;
  std::uint32_t indexCount = 0;
  float boundsMin[3] = {0, 0, 0}, boundsMax[3] = {0, 0, 0};
};

// Constant blocks as the shaders read them (every float4 on 16 bytes,
// matrices transposed).
struct FrameConstants3D {
  static constexpr int kMaxBones = 256;
  float viewProj[16] = {};
  float cameraPos[4] = {};
  float ambient[4] = {};
  float lightCount[4] = {};
  float envSky[4] = {};
  float envGround[4] = {};
  float outFlags[4] = {};
  float lightViewProj[16] = {};
  float shadowParams[4] = {};
  float fogColor[4] = {};
  float fogParams[4] = {};
  float shadowLightDir[4] = {};
};
static_assert(offsetof(FrameConstants3D, cameraPos) == 64 && offsetof(FrameConstants3D, outFlags) == 144 &&
                  offsetof(FrameConstants3D, lightViewProj) == 160 && offsetof(FrameConstants3D, shadowParams) == 224 &&
                  offsetof(FrameConstants3D, shadowLightDir) == 272 && sizeof(FrameConstants3D) == 288,
              "FrameCB");

struct GpuLight3D {
  float posType[4] = {};
  float dirRange[4] = {};
  float colorInt[4] = {};
  float cone[4] = {};
};
struct LightConstants3D {
  GpuLight3D lights[8];
};
static_assert(sizeof(GpuLight3D) == 64 && sizeof(LightConstants3D) == 512, "LightCB");

struct ObjectConstants3D {
  float world[16] = {};
  float normalMat[16] = {};
  float baseColor[4] = {};
  float matParams[4] = {};
  float emissive[4] = {};
  float texFlags[4] = {};
  float skin[4] = {};
};
static_assert(offsetof(ObjectConstants3D, normalMat) == 64 && offsetof(ObjectConstants3D, baseColor) == 128 &&
                  offsetof(ObjectConstants3D, texFlags) == 176 && offsetof(ObjectConstants3D, skin) == 192 &&
                  sizeof(ObjectConstants3D) == 208,
              "ObjectCB");

struct PostConstants3D {
  float texel[4] = {};
  float params[4] = {};
};

/// The per-object constants of a draw; `flags` says which material
/// textures are bound (null: none).
void BuildObjectConstants3D(const DrawItem3D& item, const Material3D& material, const float flags[4], int bones,
                            ObjectConstants3D* out);

/// The mesh an item draws at its distance from the eye: LOD 2 from its
/// distance on, else LOD 1 from its own, else the base mesh (a distance of
/// 0 or below turns its level off).
int SelectLodMesh3D(const DrawItem3D& item, const float eye[3]);

/// The light that casts the frame's shadow: the first enabled directional
/// light that casts shadows, else the first enabled directional light; -1
/// for none.
int FindShadowLight3D(const Light3D* lights, int count);
/// The shadow light's view-projection: a box 2 D wide and high centred D / 2
/// ahead of the camera target, reaching 4 D along the light, moved in whole
/// shadow-map texels.
Matrix4 BuildShadowViewProjection3D(const Camera3D& camera, const float direction[3], float distance, int map_size,
                                    bool zero_to_one);
/// Blur rounds of the bloom for the setting: 1 to 6.
int BloomBlurIterations3D(int requested);

struct SkyConstants3D {
  float invViewProj[16] = {};
  float top[4] = {};
  float horizon[4] = {};
  float bottom[4] = {};
  float sunDir[4] = {};
  float sunColor[4] = {};
};
static_assert(sizeof(SkyConstants3D) == 144, "SkyCB");

/// What the frame hands each item's draw.
struct FrameContext3D {
  FrustumPlanes shadowFrustum{};
  FrustumPlanes cameraFrustum{};
  bool culling = true;
  std::uint64_t frameOffset = 0;  ///< bound in place of absent bones and instances
  bool post = false;              ///< premultiplied output for the post chain
  unsigned variant = 0;           ///< the frame's bits of MeshVariant3D
};

/// Features a mesh draw leaves unused, as bits: its pixel shader is then the
/// variant compiled without their code. 0 is the full shader.
enum MeshVariant3D : unsigned {
  kMeshNoTextures3D = 1,  ///< the material has no textures
  kMeshNoShadow3D = 2,    ///< no shadow map this frame, or the item receives none
  kMeshNoFog3D = 4,       ///< fog off
  kMeshOneSun3D = 8,      ///< the frame's only light is directional
  kMeshVariantCount3D = 16,
};
/// The shader names defined for a variant's bits, in bit order.
std::vector<std::string> MeshVariantDefines3D(unsigned variant);
/// The bits of a frame: fog, its lights, whether it draws a shadow map.
unsigned FrameMeshVariant3D(const FrameSettings3D& settings, const std::vector<Light3D>& lights, bool shadows);
/// A main-pass draw's bits: the frame's with the item's own (its material's
/// textures, `flags` as bound; whether it receives the shadow; unlit).
unsigned ItemMeshVariant3D(unsigned frame_variant, const DrawItem3D& item, const Material3D& material,
                           const float flags[4]);

/// Threads that build pipelines side by side, the calling one included: the
/// driver compiles each pipeline on the thread that asks for it.
inline constexpr std::size_t kSideBySideThreads3D = 4;
/// Runs work(0) .. work(count - 1) on up to kSideBySideThreads3D threads,
/// the calling one among them, and returns when all are done.
void RunSideBySide3D(std::size_t count, const std::function<void(std::size_t)>& work);

/// The mesh pipeline slot of a main-pass draw (see MeshVariantPipeline):
/// `cutoff` is the material's alpha cut-off as drawn (0: none), and
/// `cutoff_free` whether the opaque entry without the cut-off's discard is there.
std::size_t MeshSlot3D(bool transparent, bool post, const Material3D& material, float cutoff, bool cutoff_free);

/// The frame's passes as the pass timing counts them, in their order.
enum PassKind3D : int {
  kPassShadow3D = 0,
  kPassOpaque3D,
  kPassSky3D,
  kPassTransparent3D,
  kPassResolve3D,
  kPassPost3D,
  kPassCount3D
};
/// The name of a pass ("shadow", "opaque", ...).
const char* PassName3D(int pass);

/// What the device did in each pass of one frame (a pass the frame did not
/// run has zeros).
struct PassTimes3D {
  std::array<double, kPassCount3D> ms{};
  std::array<std::uint64_t, kPassCount3D> fragments{};   ///< fragment-shader invocations
  std::array<std::uint64_t, kPassCount3D> primitives{};  ///< triangles past the clipper
  std::array<std::uint64_t, kPassCount3D> samples{};     ///< samples that passed the depth test
};

// The 3D renderer over Vulkan through the GPU layer (platform/gpu.h).
class Dx12Renderer3D final : public IRenderer3D {
 public:
  /// A frame slot's views and upload bytes at first, and the most a slot
  /// grows to (a frame needing more draws what fits and says so once).
  static constexpr std::uint32_t kDescriptorsPerFrame = 2064;
  static constexpr std::uint64_t kUploadPerFrame = 0x100000;
  static constexpr std::uint32_t kMaxDescriptorsPerFrame = 1u << 20;
  static constexpr std::uint64_t kMaxUploadPerFrame = 256ull << 20;
  /// A wait for the device that lasts longer says so once in the debug log
  /// and goes on: a slow device is not a lost one.
  static constexpr std::uint32_t kGpuWaitMs = 5000;

  Dx12Renderer3D() = default;
  ~Dx12Renderer3D() override;
  Dx12Renderer3D(const Dx12Renderer3D&) = delete;
  Dx12Renderer3D& operator=(const Dx12Renderer3D&) = delete;

  bool IsReady() const override { return m_ready; }
  bool CreateTarget(int width, int height) override;
  int GetWidth() const override { return m_width; }
  int GetHeight() const override { return m_height; }
  void Clear() override;
  void BeginFrame(const Camera3D& camera, const FrameSettings3D& settings) override;
  void SetLights(const Light3D* lights, int count) override;
  void Draw(const DrawItem3D& item) override;
  void EndFrame() override;
  int PrepareFramePipelines() override;
  int GetTargetTextureId() const override { return m_output_id; }
  int GetDrawCount() const override { return m_draw_count; }
  bool Initialize(torvex::RenderCore* core) override;
  void AbandonDevice() override;
  int CreateTexture(const std::uint8_t* pixels, int width, int height, int stride, bool mipmaps) override;
  int CreateMesh(const MeshData3D& data) override;
  void DestroyMesh(int id) override;
  int CreateMaterial(const Material3D& material) override;
  void UpdateMaterial(int id, const Material3D& material) override;
  void DestroyMaterial(int id) override;
  bool DestroyTexture(int id) override;

  /// Starts building, on a thread of its own, the pipelines that the first
  /// view's set-up would build: the post chain's, the meshes' at the sample
  /// count the settings ask for, and the variants the usual opaque items
  /// draw through (no shadow, the settings' fog, one sun or several lights,
  /// with and without textures, one- and two-sided). The next Initialize on
  /// the same device waits for them and keeps them; a device release drops
  /// them. Only for a renderer that was never initialised; false when
  /// nothing was started (no device, a thread that cannot start).
  bool StartPipelineWarmUp(torvex::RenderCore* core);
  /// Releases everything Initialize and CreateTarget made; not ready after.
  void Shutdown();
  /// Waits until the GPU has run all the renderer's work, however long it
  /// takes (past kGpuWaitMs the debug log says so once); false only when the
  /// device reports itself lost.
  bool WaitForGpuIdle();
  /// Drops the texture copies the device has run.
  void ReleaseFinishedUploads();
  /// A square shadow map of the side clamped to 256..8192.
  bool EnsureShadowMap(int size);
  /// The usable sample count for a request (8, 4, 2 or 1).
  int PickSampleCount(int requested) const;
  bool CreateRenderTargets();
  bool CreatePipelines();
  bool CreatePostPipelines();
  bool CreateMeshPipelines(int samples);
  /// The pipeline of a mesh variant for a slot (0..5 as the full shader's,
  /// 6..7 the cut-off-free opaque one- and two-sided), made when first
  /// asked for; null for variant 0, or when the variant cannot be made or
  /// compiles to the full shader (a game's own source without the names):
  /// then the full shader's pipeline draws.
  torvex::GpuPipelineState* MeshVariantPipeline(unsigned variant, std::size_t slot);
  /// Compiles a variant's pixel shaders once (empty when it draws through
  /// the full shader).
  void CompileMeshVariant(unsigned variant);
  /// Whether a variant's pipeline for a slot is still to be made (or its
  /// shaders still to be compiled).
  bool MeshVariantWanted(unsigned variant, std::size_t slot) const;
  /// Makes the variants' pipelines of these slots side by side, their
  /// shaders first; one that cannot be made is not tried again.
  void BuildMeshVariants(const std::vector<std::pair<unsigned, std::size_t>>& wanted);
  /// Variants whose pipelines have been made (tests).
  std::vector<unsigned> MadeMeshVariants() const;
  /// Variants' pipelines made, every slot counted (tests).
  std::size_t MeshVariantPipelineCount() const;

  // State the frame and the tests read.
  int GetSampleCount() const { return m_sample_count; }
  int GetPipelineSampleCount() const { return m_pipeline_samples; }
  int GetBloomWidth() const { return m_bloom_width; }
  int GetBloomHeight() const { return m_bloom_height; }
  int GetShadowMapSize() const { return m_shadow_size; }
  bool IsPostChainAvailable() const { return m_post_available; }
  /// Replaces the device's answer to "how many quality levels has a target
  /// of this format with this many samples" (tests); empty restores it.
  void SetMultisampleQueryForTest(std::function<std::uint32_t(torvex::GpuFormat, std::uint32_t)> query) {
    m_quality_query = std::move(query);
  }
  /// The mesh or material of an id, or null.
  const Mesh3D* FindMesh(int id) const;
  const Material3D* FindMaterial(int id) const;
  /// The frame's lists and lights as the draws left them (tests).
  std::size_t OpaqueCount() const { return m_opaque.size(); }
  std::size_t TransparentCount() const { return m_transparent.size(); }
  std::size_t LightCount() const { return m_lights.size(); }
  /// Textures the renderer made and still holds.
  std::size_t TextureCount() const { return m_textures.size(); }
  /// Behaves as if the post pipelines could not be built (tests).
  void SetPostChainAvailableForTest(bool on) { m_post_available = on; }
  /// Main-pass draws (instances) of the last frame through the opaque
  /// pipeline without the cut-off's discard.
  int CutoffFreeDrawsForTest() const { return m_cutoff_free_draws; }
  /// Reads the output texture back as BGRA rows (tests).
  bool ReadOutputForTest(std::vector<std::uint8_t>* pixels);
  /// Measures each pass of the frames from now on with the device's
  /// timestamp and statistics queries (a measuring aid: it splits the main
  /// pass's drawing where the passes meet); false when the device has none.
  bool SetPassTiming(bool on);
  /// The passes of the last measured frame whose results are back (a frame
  /// is read when its slot comes round again); false before the first.
  bool LastPassTimes(PassTimes3D* out);

 private:
  bool CreateDeviceObjects();
  bool CreateWhiteTexture();
  void ReleaseRenderTargets();
  void ReleaseTargetTextures();
  void ReleasePipelines();
  /// Drops every GPU object (not the render core's ids).
  void ReleaseGpuObjects();
  void OnDeviceRelease();
  /// Waits for the warm-up's thread; true when its pipelines were made on
  /// `device` and are kept, else they are dropped.
  bool FinishPipelineWarmUp(const torvex::GpuDevice* device);
  /// The mesh variants and slots StartPipelineWarmUp builds.
  std::vector<std::pair<unsigned, std::size_t>> UsualMeshVariants() const;
  /// Copies `size` bytes into the frame's upload slice (256-byte pieces);
  /// an item's piece leaves the part held back for the frame's own passes.
  bool Upload(const void* data, std::uint64_t size, std::uint64_t* offset, bool item = false);
  /// Grows the three frame slots (after the GPU is done with all of them)
  /// to hold a frame of `upload` bytes and `descriptors` views, within the
  /// most a slot takes; false when they stay smaller than asked.
  bool EnsureFrameSlots(std::uint64_t upload, std::uint32_t descriptors);
  /// The upload bytes and views this frame's lists need at most.
  void FrameNeeds(bool shadows, std::uint64_t* upload, std::uint32_t* descriptors) const;
  /// A view of the texture in the frame's descriptor slice; -1 when full.
  int FrameSrv(torvex::GpuTexture* texture);
  /// The descriptor table of a main-pass item's four material views, and
  /// their flags, made once a frame for each material id. When the items'
  /// part of the slice is used up, the frame's table of four white views
  /// (flags 0), made once a frame from the part held back; -1 when there is
  /// none.
  int MaterialTable(int material_id, const Material3D& material, float flags[4]);
  /// Draws one item in the shadow pass or the main pass; false when its
  /// constants do not fit.
  bool DrawItem(torvex::GpuCommandList* list, const FrameContext3D& frame, const DrawItem3D& item, bool transparent,
                bool shadow_pass);
  void DrawSky(torvex::GpuCommandList* list, const Matrix4& view_projection);
  /// One full-screen triangle of a post pipeline from one or two sources.
  void DrawFullscreenPass(torvex::GpuCommandList* list, const torvex::GpuPipelineState* pipeline,
                          torvex::GpuTexture* source, torvex::GpuTexture* second, torvex::GpuTexture* target,
                          int width, int height, const float texel[2], const float params[4]);
  torvex::GpuTexturePtr MakeTexture(int width, int height, torvex::GpuFormat format, int samples,
                                    torvex::GpuState state, bool target);
  /// Closes the open frame and readies what drawing it needs (the targets at
  /// the asked sample count, the shadow map), with the shadow light's index
  /// or -1; false when the frame cannot be drawn. Under the lock.
  bool CloseFrameForDrawing(int* shadow_light);
  /// Whether the frame draws into the scene colour for the post chain.
  bool FrameUsesPost() const;
  /// Waits until the renderer's fence reaches the value (see WaitForGpuIdle);
  /// false, and the device counts as lost, when the device failed first.
  bool WaitForFence(std::uint64_t value);

  // binding
  torvex::RenderCore* m_core = nullptr;
  torvex::GpuDevice* m_device = nullptr;
  bool m_ready = false;
  /// The render core whose device release this renderer listens to.
  torvex::RenderCore* m_listening = nullptr;
  bool m_gpu_lost = false;  ///< the device reported itself lost during a wait
  bool m_slow_logged = false;  ///< a wait past kGpuWaitMs was told
  // target
  int m_width = 0, m_height = 0;
  torvex::GpuTexturePtr m_output, m_msaa_color, m_scene_color, m_bloom_a, m_bloom_b, m_depth, m_shadow_map;
  int m_sample_count = 1;
  int m_bloom_width = 0, m_bloom_height = 0;
  int m_shadow_size = 0;
  bool m_shadow_readable = false;
  bool m_post_available = false;
  int m_output_id = 0;
  // frame ring
  std::unique_ptr<torvex::GpuDescriptorHeap> m_srv_heap, m_mesh_samplers, m_post_samplers;
  std::uint32_t m_descriptors_per_frame = kDescriptorsPerFrame;
  std::uint64_t m_upload_per_frame = kUploadPerFrame;
  bool m_slots_short_logged = false;  ///< a frame past the slots' most was told once
  struct FrameTable3D {
    int table = -1;
    float flags[4] = {0, 0, 0, 0};
  };
  /// This frame's material tables by material id.
  std::unordered_map<int, FrameTable3D> m_frame_tables;
  std::uint32_t m_descriptor_cursor = 0, m_descriptor_limit = 0;
  /// Views and upload bytes at the end of the slices that items leave to
  /// the frame's own passes (shadow view, sky, post chain, white table).
  std::uint32_t m_descriptors_held = 0;
  std::uint64_t m_upload_held = 0;
  int m_white_table = -1;  ///< this frame's four white views, -1 until made
  torvex::GpuTexturePtr m_white, m_far_depth;
  torvex::GpuBufferPtr m_upload;
  std::uint64_t m_upload_cursor = 0, m_upload_limit = 0;
  std::array<std::unique_ptr<torvex::GpuCommandList>, 3> m_lists;
  // pass timing: a timestamp at each pass's start and after the last, and
  // the statistics of each pass, for each of the three slots
  std::unique_ptr<torvex::GpuQueryHeap> m_pass_times, m_pass_stats, m_pass_samples;
  std::array<bool, 3> m_pass_written{};
  PassTimes3D m_last_passes;
  bool m_last_passes_read = false;
  std::array<std::uint64_t, 3> m_frame_fence{};
  std::uint32_t m_frame_index = 0;
  std::unique_ptr<torvex::GpuFence> m_fence;
  std::uint64_t m_fence_value = 0;
  // pipelines
  std::unique_ptr<torvex::GpuRootSignature> m_mesh_root, m_post_root;
  std::array<std::unique_ptr<torvex::GpuPipelineState>, 6> m_mesh_pipelines;
  /// Opaque, one- and two-sided, for materials without a cut-off: a pixel
  /// shader with no discard. Empty when the mesh shader has no such entry.
  std::array<std::unique_ptr<torvex::GpuPipelineState>, 2> m_opaque_plain_pipelines;
  /// The pixel shaders of the full shader's pipelines and the vertex shader
  /// they share, kept to make variants' pipelines beside them.
  std::vector<std::uint32_t> m_mesh_vs, m_mesh_ps, m_mesh_ps_plain;
  struct MeshVariantPipelines3D {
    bool compiled = false;
    std::vector<std::uint32_t> ps, ps_plain;  ///< empty: draws through the full shader
    std::array<std::unique_ptr<torvex::GpuPipelineState>, 8> pipelines;
    std::array<bool, 8> failed{};
  };
  std::array<MeshVariantPipelines3D, kMeshVariantCount3D> m_variants;
  int m_cutoff_free_draws = 0;
  std::array<std::unique_ptr<torvex::GpuPipelineState>, 2> m_shadow_pipelines;
  std::unique_ptr<torvex::GpuPipelineState> m_sky;
  std::array<std::unique_ptr<torvex::GpuPipelineState>, 3> m_post_pipelines;
  int m_pipeline_samples = 0;
  std::function<std::uint32_t(torvex::GpuFormat, std::uint32_t)> m_quality_query;
  // warm-up: until it is joined its thread alone touches the pipelines and
  // m_device, and the renderer is not ready
  std::thread m_warm_thread;
  bool m_warm_started = false;
  bool m_warmed = false;  ///< written by the thread, read after the join
  // tables
  std::unordered_map<int, Mesh3D> m_meshes;
  std::unordered_map<int, Material3D> m_materials;
  std::unordered_map<int, torvex::GpuTexturePtr> m_textures;
  // Texture copies on the queue with their list and pixels, kept until the
  // renderer's fence passes `fence`.
  struct UploadInFlight3D {
    std::unique_ptr<torvex::GpuCommandList> list;
    torvex::GpuBufferPtr buffer;
    std::uint64_t fence = 0;
  };
  std::vector<UploadInFlight3D> m_uploads_in_flight;
  int m_next_mesh = 1, m_next_material = 1;
  // frame
  Camera3D m_camera;
  FrameSettings3D m_settings;
  std::vector<Light3D> m_lights;
  std::vector<DrawItem3D> m_opaque, m_transparent;
  bool m_frame_open = false;
  int m_draw_count = 0;
  std::mutex m_mutex;
};

}  // namespace vk3d
