/*
 * Queues 2D sprites on the CPU, sorts them by layer, merges neighbours that share state into runs
 * and draws these into a texture registered with the render core. A frame is Begin, then Draw
 * calls, then End, where Build makes the runs and SubmitLocked records one of three command lists
 * in turn. When the scale is above 1 or the clear is not opaque, sprites go to a scene texture
 * first and a second pass fills the output. Fences hold back the reuse of lists and textures the
 * GPU still reads. Once the device changes, CheckDevice drops everything and the batch is no
 * longer ready.
 */
#include "runtime/render/sprite_batch_2d.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <mutex>
#include <unordered_map>

#include "platform/debug_output.h"
#include "platform/gpu.h"
#include "runtime/render/render_core.h"
#include "runtime/render/shader_sources.h"

namespace vk2d {
namespace {

using namespace torvex;

constexpr int kDefaultCapacity = 16384;
constexpr int kMaxCapacity = 262144;
constexpr int kLayers = 16;
// Layers 0 to 11 move with the view; 12 to 15 stay fixed to the screen.
constexpr int kWorldLayers = 12;
constexpr std::uint32_t kHeapSize = 258;  // scene, white, 256 user textures
constexpr int kMaxSide = 16384;
// Counts sprites. At 12 values of 32 bits each, a full block fills the 3072 root constants
// declared in CreatePipelines, so the two must change together.
constexpr int kInstancesPerDraw = 256;
// Sprites an instance of a draw, as the vertex shader (VSSpriteInstances)
// reads them: fewer set-ups of an instance on a software device.
constexpr int kSpritesPerInstance = 8;
constexpr std::uint32_t kWaitMs = 5000;

// Each value is an index into root.params of CreatePipelines; the orders must agree.
enum RootParam : std::uint32_t { kRootRun, kRootTexture, kRootLinear, kRootPoint, kRootInstances };

// `slot` is the texture's place in m_srv, borrowed from m_free and given back when the texture is
// destroyed.
struct TextureEntry {
  GpuTexturePtr texture;
  std::uint32_t slot = 0;
  bool point = false;
};

// The private helpers that touch GPU objects expect m_mutex to be held, apart from Shutdown and
// OnDeviceRelease, which take it themselves. The mutex is not recursive, so a method that locks
// must not be called from one that holds it. Begin, SetView, Draw and DrawMany work on the queue
// alone and take no lock.
class Dx12SpriteBatch2D final : public ISpriteBatch2D {
 public:
  ~Dx12SpriteBatch2D() override { Shutdown(); }

  bool Initialize(RenderCore* core) {
    // Comes before the lock, because Shutdown takes the same mutex.
    Shutdown();
    std::lock_guard<std::mutex> lock(m_mutex);
    m_core = core;
    m_device = core->GetD3D12Device();
    m_bound_generation = m_seen_generation = core->GetDeviceGeneration();
    m_released = false;
    if (m_device == nullptr) {
      DebugOut("[SpriteBatch2D] デバイスがまだ無い\n");
      m_core = nullptr;
      return false;
    }
    // Only a batch bound to a device listens for its end: one that found none
    // forgets the core, so it could not take the listener back later.
    core->AddDeviceReleaseListener(this, [this] { OnDeviceRelease(); });
    // After a failure the objects already made and the listener stay until Shutdown, which the
    // destructor also runs.
    if (!CreateFrameObjects() || !CreatePipelines() || !CreateWhiteTexture()) {
      m_ready = false;
      DebugOut("[SpriteBatch2D] 土台を作れなかった（DirectX 12）\n");
      return false;
    }
    m_ready = true;
    DebugOut("[SpriteBatch2D] 準備できた（DirectX 12）\n");
    return true;
  }

  bool IsReady() const override { return m_ready; }

  bool SetTargetSize(int width, int height) override {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_ready || !CheckDevice()) return false;
    // m_scene is tested as well because ReleaseAll empties the targets but leaves width and
    // height.
    if (width == m_width && height == m_height && m_scene) return true;
    // CreateTargets lets go of the old targets at once, and submitted frames may still use them.
    WaitForGpu();
    if (!CreateTargets(width, height, m_scale)) {
      // The old targets are gone by now even though no new ones exist, so the size has to read 0.
      m_width = m_height = 0;
      return false;
    }
    return true;
  }
  int GetWidth() const override { return m_width; }
  int GetHeight() const override { return m_height; }

  void SetMaxSprites(int count) override {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Zero or less selects the default. Sprites already queued above a lowered limit are cut in
    // SubmitLocked.
    m_builder.capacity = count <= 0 ? kDefaultCapacity : std::min(count, kMaxCapacity);
  }

  bool SetScale(int scale) override {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (scale < 1 || scale > 8) return false;
    if (scale == m_scale) return true;
    if (m_ready && CheckDevice() && m_scene) {
      WaitForGpu();
      if (!CreateTargets(m_width, m_height, scale)) {
        m_width = m_height = 0;
        return false;
      }
      return true;
    }
    // Without targets the factor is only remembered, and SetTargetSize uses it when it creates
    // them.
    m_scale = scale;
    return true;
  }
  int GetScale() const override { return m_scale; }
  int GetOutputWidth() const override { return m_scale * m_width; }
  int GetOutputHeight() const override { return m_scale * m_height; }

  // Ids start at 1 and are not handed out again after a destroy, which leaves 0 to mean failure
  // here and the white texture in Draw. Pixels are tight RGBA rows, 4 x width bytes each.
  int CreateTexture(const std::uint8_t* pixels, int width, int height, bool pointFilter) override {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_ready || !CheckDevice() || pixels == nullptr || width < 1 || height < 1 || width > kMaxSide ||
        height > kMaxSide) {
      return 0;
    }
    if (m_free.empty()) {
      DebugOut("[SpriteBatch2D] 絵の束の数が上限（254）に達した\n");
      return 0;
    }
    const std::uint32_t slot = m_free.back();
    m_free.pop_back();
    GpuTextureDesc d;
    d.width = static_cast<std::uint32_t>(width);
    d.height = static_cast<std::uint32_t>(height);
    d.format = GpuFormat::kR8G8B8A8Unorm;
    d.initial_state = GpuState::kCopyDest;
    GpuTexturePtr texture;
    // No wait for the frames in flight: the heap's entries are read when a
    // frame is recorded (pushed into its command list), so writing a free
    // one changes no frame already submitted, and the upload is queued
    // ahead of the next frame that draws with it.
    if (GpuFailed(m_device->CreateTexture(d, &texture)) ||
        GpuFailed(m_device->UploadTexture(texture.get(), GpuState::kCopyDest, pixels,
                                          static_cast<std::uint32_t>(width) * 4, GpuState::kShaderResource)) ||
        !m_srv->SetTextureView(slot, texture.get(), GpuFormat::kUnknown)) {
      // The slot was taken before the upload, so each failure has to put it back or the heap would
      // shrink by one.
      m_free.push_back(slot);
      return 0;
    }
    const int id = m_next_id++;
    m_textures[id] = TextureEntry{texture, slot, pointFilter};
    return id;
  }

  void DestroyTexture(int id) override {
    std::lock_guard<std::mutex> lock(m_mutex);
    // On a lost device CheckDevice has already dropped the textures, so nothing is left to
    // destroy.
    if (!CheckDevice()) return;
    auto it = m_textures.find(id);
    if (it == m_textures.end()) return;
    // Submitted frames may still sample this texture, so the GPU has to finish before the last
    // hold here on it goes.
    WaitForGpu();
    m_free.push_back(it->second.slot);
    m_textures.erase(it);
  }

  void DestroyAllTextures() override {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!CheckDevice() || m_textures.empty()) return;
    WaitForGpu();
    for (const auto& [id, e] : m_textures) m_free.push_back(e.slot);
    m_textures.clear();
  }

  // Red sits in the lowest byte of the colour and alpha in the highest. The view is left alone: it
  // carries over from frame to frame until SetView replaces it.
  void Begin(std::uint32_t clearColour) override {
    m_clear = clearColour;
    m_builder.draws.clear();
    m_builder.sorted.clear();
    m_builder.runs.clear();
    m_builder.dropped = 0;
  }

  void SetView(const SpriteView2D& view) override { m_view = view; }

  // Sprites past the capacity are counted and refused. An id below 1 means the white texture, and
  // a layer is pulled into 0 to 15 (20 becomes 15), which Build relies on when it indexes its
  // table by layer.
  bool Draw(int layer, int textureId, std::uint8_t blend, const SpriteInstance2D& instance) override {
    if (static_cast<int>(m_builder.draws.size()) >= m_builder.capacity) {
      ++m_builder.dropped;
      return false;
    }
    SpriteDraw2D d;
    d.instance = instance;
    d.textureId = textureId < 1 ? 0 : textureId;
    d.blend = blend;
    d.layer = static_cast<std::uint8_t>(std::clamp(layer, 0, kLayers - 1));
    m_builder.draws.push_back(d);
    return true;
  }

  void DrawMany(int layer, int textureId, std::uint8_t blend, const SpriteInstance2D* instances,
                int count) override {
    if (instances == nullptr) return;
    // Goes through Draw, so each sprite that no longer fits is counted as dropped.
    for (int i = 0; i < count; ++i) Draw(layer, textureId, blend, instances[i]);
  }

  void End() override {
    RenderCore* core = nullptr;
    int output = 0;
    bool opaque = false;
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      if (!SubmitLocked()) return;
      // The id is used only in the texture generation it was registered in; GetOutputTextureId
      // registers the output again after a change.
      if (m_core != nullptr && m_core->GetTextureGeneration() == m_output_generation) {
        core = m_core;
        output = m_output_id;
        opaque = (m_clear >> 24) == 255;
      }
    }
    // A clear of full alpha leaves every texel of the output opaque (sprites
    // blend over it, the enlargement copies): the render core may then draw
    // it without blending and leave out what it hides. Told outside the
    // lock, which a device release takes under the render core's own.
    if (core != nullptr && output != 0) core->SetTextureOpaque(output, opaque);
  }

 private:
  // Draws the queued sprites into the scene target and enlarges it into the
  // output; false when nothing was submitted.
  bool SubmitLocked() {
    // Runs before the device check, so the dropped count in the statistics is fresh even when
    // nothing can be submitted.
    m_builder.Build();
    m_stats = SpriteBatchStats2D{0, 0, m_builder.dropped};
    if (!m_ready || !CheckDevice() || !m_scene || !m_output) return false;
    // The capacity may have been lowered since the sprites were queued. As they are sorted by
    // layer, the cut falls on the highest ones.
    const int m = std::min(static_cast<int>(m_builder.sorted.size()), m_builder.capacity);
    const std::size_t k = m_slot;
    // The list may be reset only after the GPU has finished its last submission; 0 means that none
    // is pending.
    if (m_fence_values[k] != 0 && m_fence->GetCompletedValue() < m_fence_values[k]) {
      m_fence->Wait(m_fence_values[k], kWaitMs);
    }
    GpuCommandList* list = m_lists[k].get();
    if (GpuFailed(list->Reset())) return false;
    list->SetDescriptorHeaps(m_srv.get(), m_samplers.get());
    list->SetGraphicsRootSignature(m_root.get());
    // Over an opaque clear every texel keeps full alpha, so taking the
    // premultiplication back changes nothing: at factor 1 the enlargement
    // would be a plain copy of the scene (same size, same format), and the
    // sprites are drawn straight into the output instead, which spares a
    // software device that copy of the whole picture each frame.
    const bool direct = m_scale == 1 && (m_clear >> 24) == 255;
    GpuTexture* scene = direct ? m_output.get() : m_scene.get();
    list->Transition(scene, GpuState::kShaderResource, GpuState::kRenderTarget);
    list->SetRenderTarget(scene);
    // The colour is premultiplied like the sprites: 0x800000FF has alpha 128 / 255 = 0.502, so its
    // full red is cleared to 0.502.
    const float a = static_cast<float>(m_clear >> 24) / 255.0f;
    const float clear[4] = {static_cast<float>(m_clear & 255) / 255.0f * a,
                            static_cast<float>((m_clear >> 8) & 255) / 255.0f * a,
                            static_cast<float>((m_clear >> 16) & 255) / 255.0f * a, a};
    list->ClearRenderTarget(scene, clear);
    list->SetViewport(GpuViewport{0, 0, static_cast<float>(m_width), static_cast<float>(m_height), 0, 1});
    list->SetScissor(GpuRect{0, 0, m_width, m_height});
    list->SetGraphicsRootDescriptorTable(kRootLinear, 0);
    list->SetGraphicsRootDescriptorTable(kRootPoint, 1);
    const SpriteRunConstants2D world = BuildSpriteTransform2D(m_width, m_height, &m_view);
    const SpriteRunConstants2D screen = BuildSpriteTransform2D(m_width, m_height, nullptr);
    const GpuPipelineState* last_pipeline = nullptr;
    int runs = 0, sprites = 0;
    for (const SpriteRun2D& run : m_builder.runs) {
      // Runs are ordered by `first`, so the first one past the limit ends the loop; a run that
      // straddles it is shortened on the next line.
      if (run.first >= m) break;
      const int count = std::min(run.count, m - run.first);
      // Slot 1 holds the white texel that stands for texture id 0.
      std::uint32_t slot = 1;
      bool point = false;
      if (run.textureId != 0) {
        auto it = m_textures.find(run.textureId);
        // The texture was destroyed after the sprite was queued, or never existed; its run is left
        // out and the rest still draw.
        if (it == m_textures.end()) continue;
        slot = it->second.slot;
        point = it->second.point;
      }
      // An additive, point-sampled, tinted run gives 4 + 2 + 0 = 6. Blend values other than 1
      // count as normal.
      const GpuPipelineState* pipeline =
          m_pipelines[(run.blend == 1 ? 4 : 0) + (point ? 2 : 0) + (run.plain ? 1 : 0)].get();
      if (pipeline != last_pipeline) {
        list->SetPipelineState(pipeline);
        last_pipeline = pipeline;
      }
      list->SetGraphicsRootDescriptorTable(kRootTexture, slot);
      SpriteRunConstants2D c = run.world ? world : screen;
      c.t[2] = 0.0f;
      c.t[3] = 0.0f;
      list->SetGraphicsRoot32BitConstants(kRootRun, 8, &c, 0);
      // A run of 300 is split into 256 and 44: the first block draws 32 instances of eight
      // sprites, the second 5 instances and then 4 sprites in one more.
      for (int done = 0; done < count; done += kInstancesPerDraw) {
        const int n = std::min(kInstancesPerDraw, count - done);
        const SpriteInstance2D* block = &m_builder.sorted[static_cast<std::size_t>(run.first + done)];
        list->SetGraphicsRoot32BitConstants(kRootInstances, static_cast<std::uint32_t>(n) * 12, block, 0);
        // Eight sprites an instance; the last few, one instance of their own.
        const int whole = n / kSpritesPerInstance, rest = n % kSpritesPerInstance;
        if (whole > 0) list->Draw(6 * kSpritesPerInstance, static_cast<std::uint32_t>(whole));
        if (rest > 0) {
          // Vertex and instance counting start again at 0 in the next draw, so the leftover
          // sprites must move to the front of the constants.
          list->SetGraphicsRoot32BitConstants(kRootInstances, static_cast<std::uint32_t>(rest) * 12,
                                              block + whole * kSpritesPerInstance, 0);
          list->Draw(static_cast<std::uint32_t>(rest) * 6, 1);
        }
      }
      ++runs;
      sprites += count;
    }
    if (direct) {
      // Leaves the output readable by shaders, the state in which the next frame's first
      // transition expects it.
      list->Transition(m_output.get(), GpuState::kRenderTarget, GpuState::kShaderResource);
    } else {
      list->Transition(m_scene.get(), GpuState::kRenderTarget, GpuState::kShaderResource);
      list->Transition(m_output.get(), GpuState::kShaderResource, GpuState::kRenderTarget);
      list->SetRenderTarget(m_output.get());
      const int ow = m_width * m_scale, oh = m_height * m_scale;
      list->SetViewport(GpuViewport{0, 0, static_cast<float>(ow), static_cast<float>(oh), 0, 1});
      list->SetScissor(GpuRect{0, 0, ow, oh});
      list->SetPipelineState(m_resolve.get());
      // Slot 0 is the view of the scene, the source of the enlargement.
      list->SetGraphicsRootDescriptorTable(kRootTexture, 0);
      SpriteRunConstants2D resolve;
      // The enlargement pass has no constants of its own: its factor travels in the first value of
      // `t`.
      resolve.t[0] = static_cast<float>(m_scale);
      list->SetGraphicsRoot32BitConstants(kRootRun, 8, &resolve, 0);
      list->Draw(3, 1);
      list->Transition(m_output.get(), GpuState::kRenderTarget, GpuState::kShaderResource);
    }
    if (GpuFailed(list->Close())) return false;
    GpuCommandList* lists[] = {list};
    if (GpuFailed(m_device->ExecuteCommandLists(lists, 1))) return false;
    ++m_fence_counter;
    // A value whose signal failed might not be reached, so it is not kept for the next wait on
    // this list.
    if (!GpuFailed(m_device->Signal(m_fence.get(), m_fence_counter))) m_fence_values[k] = m_fence_counter;
    // With three lists in turn, recording has to wait only when the GPU has not finished the frame
    // submitted three frames ago.
    m_slot = (m_slot + 1) % 3;
    m_stats.sprites = sprites;
    // The number of runs plus one, not of recorded draws: a run of 300 sprites counts once.
    m_stats.drawCalls = runs + 1;
    return true;
  }

 public:
  // When the render core has moved to a new texture generation, the output held here is registered
  // again under a new id, so callers should ask for the id and not store it. Answers 0 while there
  // is no output.
  int GetOutputTextureId() override {
    if (m_output_id == 0 || m_core == nullptr) return 0;
    if (m_core->GetTextureGeneration() != m_output_generation) {
      m_output_id = m_core->RegisterTexture(m_output, m_width * m_scale, m_height * m_scale);
      m_output_generation = m_core->GetTextureGeneration();
    }
    return m_output_id;
  }

  std::uint32_t GetDeviceGeneration() const override {
    // After the core is forgotten, the last generation seen still lets a caller notice that the
    // device changed.
    return m_core != nullptr ? m_core->GetDeviceGeneration() : m_seen_generation;
  }
  SpriteBatchStats2D GetStats() const override { return m_stats; }

  /// The scene and output targets read back as tight RGBA rows (tests).
  bool ReadOutput(std::vector<std::uint8_t>* pixels) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_output) return false;
    // The last submitted frame must be complete before its pixels are read.
    WaitForGpu();
    return !GpuFailed(m_device->ReadTexture(m_output.get(), GpuState::kShaderResource, pixels));
  }

 private:
  bool CreateFrameObjects() {
    for (auto& list : m_lists) {
      if (GpuFailed(m_device->CreateCommandList(&list))) return false;
    }
    if (GpuFailed(m_device->CreateFence(0, &m_fence))) return false;
    if (GpuFailed(m_device->CreateDescriptorHeap(GpuHeapKind::kTextures, kHeapSize, &m_srv))) return false;
    if (GpuFailed(m_device->CreateDescriptorHeap(GpuHeapKind::kSamplers, 2, &m_samplers))) return false;
    GpuSamplerDesc linear;
    linear.filter = GpuFilter::kLinear;
    GpuSamplerDesc point;
    point.filter = GpuFilter::kPoint;
    if (!m_samplers->SetSampler(0, linear) || !m_samplers->SetSampler(1, point)) return false;
    m_free.clear();
    // Pushed from high to low so that slot 2 is handed out first. Slots 0 and 1 stay out of the
    // list for the scene and the white texel.
    for (std::uint32_t s = kHeapSize - 1; s >= 2; --s) m_free.push_back(s);
    m_slot = 0;
    return true;
  }

  bool Compile(const char* entry, const char* target, std::vector<std::uint32_t>* code) {
    const ShaderCompileResult r = ShaderSourceLibrary::Instance().Compile("Sprite2D.hlsl", entry, target, 0, code);
    if (r.looseFailed && !GpuFailed(r.hr)) {
      DebugOut("[SpriteBatch2D] ばらのシェーダーが壊れていたので埋め込みを使った\n");
    }
    if (GpuFailed(r.hr)) {
      DebugOut(std::string("[SpriteBatch2D] シェーダーを組めない: ") + entry + "\n");
      if (!r.output.empty()) DebugOut(r.output + "\n");
      return false;
    }
    return true;
  }

  bool CreatePipelines() {
    GpuRootSignatureDesc root;
    // The 8 values of the first block are `m` and `t` of SpriteRunConstants2D, four floats each.
    root.params = {{GpuRootParamKind::kConstants, 0, 8, GpuVisibility::kAll},
                   {GpuRootParamKind::kTextureTable, 0, 0, GpuVisibility::kPixel},
                   {GpuRootParamKind::kSamplerTable, 0, 0, GpuVisibility::kPixel},
                   {GpuRootParamKind::kSamplerTable, 1, 0, GpuVisibility::kPixel},
                   {GpuRootParamKind::kConstants, 1, kInstancesPerDraw * 12, GpuVisibility::kVertex}};
    std::string error;
    if (GpuFailed(m_device->CreateRootSignature(root, &m_root, &error))) {
      DebugOut(error + "\n");
      return false;
    }
    std::vector<std::uint32_t> vs, vs_resolve, ps_resolve;
    // The sprites' fragment entries by sampler (linear, point) and colour
    // (tinted, plain), in the order of m_pipelines.
    static const char* const kPixelEntries[4] = {"PSSprite", "PSSpritePlain", "PSSpritePoint", "PSSpritePointPlain"};
    std::array<std::vector<std::uint32_t>, 4> ps;
    if (!Compile("VSSpriteInstances", "vs_5_0", &vs) || !Compile("VSResolve", "vs_5_0", &vs_resolve) ||
        !Compile("PSResolve", "ps_5_0", &ps_resolve)) {
      return false;
    }
    for (std::size_t e = 0; e < ps.size(); ++e) {
      if (!Compile(kPixelEntries[e], "ps_5_0", &ps[e])) return false;
    }
    // Holds pointers to the compiled code vectors, which must therefore live until the last
    // pipeline is created.
    GpuPipelineDesc d;
    d.root_signature = m_root.get();
    d.vertex_spirv = &vs;
    d.vertex_entry = "VSSpriteInstances";
    d.target_format = GpuFormat::kB8G8R8A8Unorm;
    // m_pipelines[blend * 4 + sampler * 2 + plain]: blend 0 normal, 1 additive.
    for (std::size_t p = 0; p < m_pipelines.size(); ++p) {
      d.pixel_spirv = &ps[p % 4];
      d.pixel_entry = kPixelEntries[p % 4];
      // Colours arrive premultiplied, hence the source factor of one. Alpha blends the same way in
      // both modes: over a target alpha of 1, a sprite of alpha a gives a + (1 - a) = 1, and the
      // opaque shortcut in SubmitLocked and End depends on that.
      d.blend = GpuBlendDesc{true, GpuBlend::kOne, p < 4 ? GpuBlend::kInvSrcAlpha : GpuBlend::kOne, GpuBlendOp::kAdd,
                             GpuBlend::kOne, GpuBlend::kInvSrcAlpha, GpuBlendOp::kAdd};
      if (GpuFailed(m_device->CreatePipelineState(d, &m_pipelines[p]))) return false;
    }
    d.vertex_spirv = &vs_resolve;
    d.vertex_entry = "VSResolve";
    d.pixel_spirv = &ps_resolve;
    d.pixel_entry = "PSResolve";
    d.blend = GpuBlendDesc{};
    return !GpuFailed(m_device->CreatePipelineState(d, &m_resolve));
  }

  // Lets sprites without a texture use the textured pipelines: the sampled colour is one, so only
  // the sprite's own colour shows.
  bool CreateWhiteTexture() {
    GpuTextureDesc d;
    d.width = d.height = 1;
    d.format = GpuFormat::kR8G8B8A8Unorm;
    d.initial_state = GpuState::kCopyDest;
    const std::uint8_t white[4] = {255, 255, 255, 255};
    return !GpuFailed(m_device->CreateTexture(d, &m_white)) &&
           !GpuFailed(m_device->UploadTexture(m_white.get(), GpuState::kCopyDest, white, 4,
                                              GpuState::kShaderResource)) &&
           m_srv->SetTextureView(1, m_white.get(), GpuFormat::kUnknown);
  }

  void ReleaseTargets() {
    // An id of another texture generation is only forgotten, as it no longer stands for this
    // output.
    if (m_output_id != 0 && m_core != nullptr && m_core->GetTextureGeneration() == m_output_generation) {
      m_core->ReleaseTexture(m_output_id);
    }
    m_output_id = 0;
    m_scene.reset();
    m_output.reset();
  }

  bool CreateTargets(int width, int height, int scale) {
    ReleaseTargets();
    // The limit applies to the enlarged size: a width of 2560 at scale 8 would need 20480 and is
    // refused.
    if (m_core == nullptr || width < 1 || height < 1 || scale < 1 || width * scale > kMaxSide ||
        height * scale > kMaxSide) {
      return false;
    }
    GpuTextureDesc d;
    d.format = GpuFormat::kB8G8R8A8Unorm;
    d.render_target = true;
    // SubmitLocked begins with a transition out of this state, so both targets have to start in
    // it.
    d.initial_state = GpuState::kShaderResource;
    d.width = static_cast<std::uint32_t>(width);
    d.height = static_cast<std::uint32_t>(height);
    if (GpuFailed(m_device->CreateTexture(d, &m_scene))) return false;
    d.width = static_cast<std::uint32_t>(width * scale);
    d.height = static_cast<std::uint32_t>(height * scale);
    if (GpuFailed(m_device->CreateTexture(d, &m_output)) || !m_srv->SetTextureView(0, m_scene.get(), GpuFormat::kUnknown)) {
      ReleaseTargets();
      return false;
    }
    m_output_id = m_core->RegisterTexture(m_output, width * scale, height * scale);
    m_output_generation = m_core->GetTextureGeneration();
    if (m_output_id == 0) {
      ReleaseTargets();
      return false;
    }
    // Size and scale are stored only once everything exists, so a failed SetScale keeps the old
    // factor.
    m_width = width;
    m_height = height;
    m_scale = scale;
    return true;
  }

  // Signals a new value behind all submitted work and waits for it. After that no list is pending,
  // so the stored values go back to 0. If the signal fails it returns without waiting.
  void WaitForGpu() {
    if (!m_device || !m_fence) return;
    ++m_fence_counter;
    if (GpuFailed(m_device->Signal(m_fence.get(), m_fence_counter))) return;
    if (m_fence->GetCompletedValue() < m_fence_counter) m_fence->Wait(m_fence_counter, kWaitMs);
    m_fence_values = {};
  }

  // Drops everything made on a device that is gone (without waiting on it).
  void ReleaseAll() {
    m_scene.reset();
    m_output.reset();
    m_white.reset();
    for (auto& pipeline : m_pipelines) pipeline.reset();
    m_resolve.reset();
    m_root.reset();
    m_srv.reset();
    m_samplers.reset();
    for (auto& list : m_lists) list.reset();
    m_fence.reset();
    m_fence_values = {};
    m_textures.clear();
    m_free.clear();
  }

  // The device is about to go: nothing made on it may outlive it. The next
  // locked call notices the new generation as usual.
  void OnDeviceRelease() {
    std::lock_guard<std::mutex> lock(m_mutex);
    // The device still exists at this point, so frames in flight can finish before their objects
    // go.
    WaitForGpu();
    ReleaseAll();
    // The generation may not have moved yet, so this flag alone must make CheckDevice and Shutdown
    // treat the device as lost.
    m_released = true;
  }

  // True while the device is the one Initialize bound to. Otherwise it unbinds once: with m_core
  // null, later calls fail on the first test, and only another Initialize makes the batch usable.
  bool CheckDevice() {
    if (m_core == nullptr) return false;
    const std::uint32_t now = m_core->GetDeviceGeneration();
    if (now == m_bound_generation && !m_released) return true;
    DebugOut("[SpriteBatch2D] 画面が作り直された。持ち物を忘れる\n");
    m_seen_generation = now;
    m_output_id = 0;
    m_core->RemoveDeviceReleaseListener(this);
    m_core = nullptr;
    m_device = nullptr;
    m_ready = false;
    ReleaseAll();
    return false;
  }

  void Shutdown() {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_core != nullptr && (m_core->GetDeviceGeneration() != m_bound_generation || m_released)) {
      // The device is already lost, so its objects are dropped without the wait below.
      CheckDevice();
      return;
    }
    WaitForGpu();
    // Has to run while m_core is still set, since it gives the output's id back to the render
    // core.
    ReleaseTargets();
    ReleaseAll();
    m_ready = false;
    m_output_id = 0;
    if (m_core != nullptr) m_core->RemoveDeviceReleaseListener(this);
    m_core = nullptr;
    m_device = nullptr;
  }

  std::mutex m_mutex;
  RenderCore* m_core = nullptr;
  // Borrowed from the render core and null whenever m_core is.
  GpuDevice* m_device = nullptr;
  std::uint32_t m_bound_generation = 0, m_seen_generation = 0;
  bool m_ready = false;
  bool m_released = false;  ///< the device release already dropped the GPU objects
  int m_width = 0, m_height = 0, m_scale = 1;
  int m_output_id = 0;
  std::uint32_t m_output_generation = 0;
  std::uint32_t m_clear = 0;
  SpriteView2D m_view;
  SpriteBatchBuilder2D m_builder;
  SpriteBatchStats2D m_stats;
  GpuTexturePtr m_scene, m_output, m_white;
  std::unique_ptr<GpuDescriptorHeap> m_srv, m_samplers;
  // Free places in m_srv, used as a stack.
  std::vector<std::uint32_t> m_free;
  std::unique_ptr<GpuRootSignature> m_root;
  /// The sprites' pipelines by blend, sampler and colour (CreatePipelines).
  std::array<std::unique_ptr<GpuPipelineState>, 8> m_pipelines;
  std::unique_ptr<GpuPipelineState> m_resolve;
  std::array<std::unique_ptr<GpuCommandList>, 3> m_lists;
  // The fence value of each list's last submission, 0 when none is pending.
  std::array<std::uint64_t, 3> m_fence_values{};
  std::size_t m_slot = 0;
  std::unique_ptr<GpuFence> m_fence;
  std::uint64_t m_fence_counter = 0;
  std::unordered_map<int, TextureEntry> m_textures;
  int m_next_id = 1;

};

}  // namespace

// Orders the sprites by layer with a counting sort that keeps the queue order inside a layer, then
// groups neighbours into runs.
void SpriteBatchBuilder2D::Build() {
  const std::size_t n = draws.size();
  sorted.resize(n);
  order.resize(n);
  runs.clear();
  std::array<int, kLayers + 1> start{};
  // Counts go one place up, so after the running sum start[l] is the first position of layer l.
  // Layers 3, 0, 3 give start[0] = 0 and start[3] = 1, and the order becomes 1, 0, 2.
  for (const SpriteDraw2D& d : draws) ++start[static_cast<std::size_t>(d.layer) + 1];
  for (int i = 0; i < kLayers; ++i) start[static_cast<std::size_t>(i) + 1] += start[static_cast<std::size_t>(i)];
  for (std::size_t i = 0; i < n; ++i) order[static_cast<std::size_t>(start[draws[i].layer]++)] = static_cast<int>(i);
  for (std::size_t i = 0; i < n; ++i) {
    const SpriteDraw2D& d = draws[static_cast<std::size_t>(order[i])];
    sorted[i] = d.instance;
    const std::uint8_t world = d.layer < kWorldLayers ? 1 : 0;
    // Full white changes no texel, so such sprites can take the fragment entries without a tint.
    const std::uint8_t plain = d.instance.colour == 0xFFFFFFFFu ? 1 : 0;
    // Only neighbours merge, because moving a sprite to join an earlier run would change what
    // covers what. A run may span layers: 2 and 3 can merge, while 11 and 12 differ in `world`.
    if (!runs.empty() && runs.back().textureId == d.textureId && runs.back().blend == d.blend &&
        runs.back().world == world && runs.back().plain == plain) {
      ++runs.back().count;
    } else {
      runs.push_back(SpriteRun2D{d.textureId, d.blend, world, static_cast<std::int32_t>(i), 1, plain});
    }
  }
}

// Maps pixels with y down to clip space with y up: clip x = m[0] x + m[2] y + t[0], clip y = m[1]
// x + m[3] y + t[1]. Without a view at 1280 x 720, x = 640 lands on 0 and y = 0 on 1. A size of
// zero or less counts as 1, which avoids a division by zero.
SpriteRunConstants2D BuildSpriteTransform2D(int width, int height, const SpriteView2D* view) {
  const float w = static_cast<float>(width <= 0 ? 1 : width), h = static_cast<float>(height <= 0 ? 1 : height);
  SpriteRunConstants2D c;
  if (view == nullptr) {
    c.m[0] = 2 / w;
    c.m[1] = 0;
    c.m[2] = 0;
    c.m[3] = -2 / h;
    c.t[0] = -1;
    c.t[1] = 1;
    return c;
  }
  // Zero, negative and NaN zooms fall back to 1.
  const float z = view->zoom > 0 ? view->zoom : 1.0f;
  const float cs = std::cos(view->rotation), sn = std::sin(view->rotation);
  // (cx, cy) is the world point that appears at (ox, oy), so zoom and rotation turn about it. With
  // width 1280, scroll 100 and zoom 2, cx is 740 and s0x is 640 - 1480 = -840, which puts x = 740
  // back at 640.
  const float cx = view->scrollX + w / 2, cy = view->scrollY + h / 2;
  const float ox = w / 2 + view->offsetX, oy = h / 2 + view->offsetY;
  // S0 = O - R z C: the world origin in scene pixels.
  const float s0x = ox - z * (cs * cx - sn * cy), s0y = oy - z * (sn * cx + cs * cy);
  c.m[0] = 2 * z * cs / w;
  c.m[1] = -2 * z * sn / h;
  c.m[2] = -2 * z * sn / w;
  c.m[3] = -2 * z * cs / h;
  c.t[0] = 2 * s0x / w - 1;
  c.t[1] = 1 - 2 * s0y / h;
  return c;
}

std::unique_ptr<ISpriteBatch2D> CreateDx12SpriteBatch2D(torvex::RenderCore* core) {
  if (core == nullptr) return nullptr;
  auto batch = std::make_unique<Dx12SpriteBatch2D>();
  // The destructor cleans up a half-built batch, so the caller gets either a ready one or null.
  if (!batch->Initialize(core)) return nullptr;
  return batch;
}

bool ReadSpriteBatchOutputForTest(ISpriteBatch2D* batch, std::vector<std::uint8_t>* pixels) {
  // The cast is unchecked: the batch must come from CreateDx12SpriteBatch2D and must not be null.
  return static_cast<Dx12SpriteBatch2D*>(batch)->ReadOutput(pixels);
}

}  // namespace vk2d
