/*
 * Draws the meshes of a target into a premultiplied canvas through the torvex GPU layer, then
 * converts that canvas to straight alpha in a separate output texture. A frame runs from
 * BeginTarget to EndTarget; in between, BeginMask, DrawMask and EndMask fill the mask that later
 * DrawMesh calls may clip against. All frames share one command list and one fence, so a new frame
 * first waits for the last submission. The textures of a target rest in the sampled state between
 * frames, and each pass that renders into one has to bring it back. Calls made outside their part
 * of the frame do nothing.
 */
#include "plugin/motion/render/gpu_renderer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/debug_output.h"
#include "platform/gpu.h"

namespace velmotion {
namespace {

using torvex::GpuBlend;
using torvex::GpuBlendOp;
using torvex::GpuFormat;
using torvex::GpuState;

// Vertices reach the vertex stage as constants, one triangle list batch per
// draw call (the layer has no vertex buffers): 1023 float4, within the
// 16 KiB every device offers for a constant block.
constexpr std::uint32_t kBatchVertices = 1023;
constexpr std::uint32_t kFenceWaitMs = 5000;

// These values are the positions of the entries in sig.params in CreatePipelineStates; both have
// to change together.
enum : std::uint32_t { kParamFrame, kParamDraw, kParamVerts, kParamTex, kParamMask, kParamSampler };
// Slots of the texture heap, which is created with kSlotCount entries.
enum : std::uint32_t { kSlotTexture, kSlotMask, kSlotColour, kSlotCount };

// The format has to take exactly two strings. Text beyond 511 bytes is cut off.
void Report(const char* format, const char* a, const char* b) {
  char line[512];
  std::snprintf(line, sizeof line, format, a, b);
  torvex::DebugOut(line);
  torvex::DebugOut("\n");
}

struct Texture {
  torvex::GpuTexturePtr texture;
};

// The three textures have the same size, so one viewport serves the mask, canvas and output
// passes.
struct GpuTarget {
  std::int32_t width = 0;
  std::int32_t height = 0;
  torvex::GpuTexturePtr colour;  // premultiplied canvas
  torvex::GpuTexturePtr mask;
  torvex::GpuTexturePtr output;  // straight alpha, sampled by the host
};

class GpuRendererD3D11 final : public IMotionGpuRenderer {
 public:
  explicit GpuRendererD3D11(const MotionGraphicsDesc& desc) { m_ready = InitDevice(desc); }

  // Waits first, because a submitted frame may still use the targets that are freed next. It also
  // runs after a failed InitDevice, when there may be no fence.
  ~GpuRendererD3D11() override {
    WaitIdle();
    m_current = nullptr;
    m_targets.clear();
    m_ready = false;
  }

  bool IsReady() const override { return m_ready; }
  std::int32_t GetBackend() const override { return m_backend; }

  void* CreateTexture(const std::uint8_t* pixels, std::int32_t width, std::int32_t height,
                      std::int32_t stride) override {
    // The stride counts bytes and may include padding: a width of 100 needs at least 400.
    if (!m_ready || pixels == nullptr || width <= 0 || height <= 0 || stride < width * 4) return nullptr;
    torvex::GpuTextureDesc desc;
    desc.width = static_cast<std::uint32_t>(width);
    desc.height = static_cast<std::uint32_t>(height);
    desc.format = GpuFormat::kR8G8B8A8Unorm;
    // Has to match the state that the upload below names as the current one; the upload then
    // leaves the texture ready for sampling.
    desc.initial_state = GpuState::kCopyDest;
    auto texture = std::make_unique<Texture>();
    if (torvex::GpuFailed(m_device->CreateTexture(desc, &texture->texture)) || !texture->texture ||
        torvex::GpuFailed(m_device->UploadTexture(texture->texture.get(), GpuState::kCopyDest, pixels,
                                                  static_cast<std::uint32_t>(stride), GpuState::kShaderResource))) {
      return nullptr;
    }
    // Ownership goes to the caller as an opaque pointer, which has to come back through
    // ReleaseTexture.
    return texture.release();
  }

  void ReleaseTexture(void* texture) override {
    if (texture == nullptr) return;
    WaitIdle();  // a submitted frame may still read it
    delete static_cast<Texture*>(texture);
  }

  std::int32_t CreateTarget(std::int32_t width, std::int32_t height) override {
    if (!m_ready || width <= 0 || height <= 0) return 0;
    // The layer offers no multisampled render targets: one sample.
    GpuTarget target;
    target.width = width;
    target.height = height;
    if (!MakeTexture(width, height, GpuFormat::kB8G8R8A8Unorm, &target.colour) ||
        !MakeTexture(width, height, GpuFormat::kR8Unorm, &target.mask) ||
        !MakeTexture(width, height, GpuFormat::kB8G8R8A8Unorm, &target.output)) {
      return 0;
    }
    // The number is taken only once all three textures exist, so a failed call uses up no id.
    // Counting starts at 1, which leaves 0 free to mean failure.
    const std::int32_t id = m_next_id++;
    m_targets[id] = std::move(target);
    return id;
  }

  void DestroyTarget(std::int32_t id) override {
    const auto it = m_targets.find(id);
    if (it == m_targets.end()) return;
    WaitIdle();
    // Without this the drawing calls that follow would go through a pointer to an erased target.
    if (m_current == &it->second) m_current = nullptr;
    m_targets.erase(it);
  }

  void* GetTargetOutput(std::int32_t id) override {
    const auto it = m_targets.find(id);
    return it != m_targets.end() ? it->second.output.get() : nullptr;
  }

  bool GetTargetSize(std::int32_t id, std::int32_t* width, std::int32_t* height) override {
    const auto it = m_targets.find(id);
    if (it == m_targets.end()) return false;
    if (width) *width = it->second.width;
    if (height) *height = it->second.height;
    return true;
  }

  // A frame still open is closed first, even when the new id turns out to be unknown. In that
  // case, or when the list can't be reset, no target is current and the drawing calls up to the
  // next successful start are dropped.
  void BeginTarget(std::int32_t id) override {
    if (m_current != nullptr) AbandonFrame();
    const auto it = m_targets.find(id);
    if (!m_ready || it == m_targets.end()) return;
    // The single list is reused once its last submission has run.
    WaitIdle();
    if (torvex::GpuFailed(m_list->Reset())) return;
    m_current = &it->second;
    m_mask_mode = false;
    const float frame[4] = {static_cast<float>(m_current->width), static_cast<float>(m_current->height), 0.0f, 0.0f};
    // The signature, heaps, canvas size and sampler are recorded once per frame; IssueDraw sets
    // only what differs between draws.
    m_list->SetGraphicsRootSignature(m_signature.get());
    m_list->SetDescriptorHeaps(m_texture_heap.get(), m_sampler_heap.get());
    m_list->SetGraphicsRoot32BitConstants(kParamFrame, 4, frame, 0);
    m_list->SetGraphicsRootDescriptorTable(kParamSampler, 0);
    m_list->Transition(m_current->colour.get(), GpuState::kShaderResource, GpuState::kRenderTarget);
    // Zero in all four channels is the neutral start for a premultiplied canvas: the first normal
    // draw lands on it unchanged.
    const float clear[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    m_list->ClearRenderTarget(m_current->colour.get(), clear);
    BindColour();
  }

  void BeginMask() override {
    if (m_current == nullptr) return;
    // A second call without EndMask clears the mask again but must not repeat the transition,
    // since the texture is already a render target.
    if (!m_mask_mode) m_list->Transition(m_current->mask.get(), GpuState::kShaderResource, GpuState::kRenderTarget);
    const float clear[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    m_list->ClearRenderTarget(m_current->mask.get(), clear);
    m_list->SetRenderTarget(m_current->mask.get());
    SetViewport();
    m_mask_mode = true;
  }

  void DrawMask(const GpuDrawItem& item) override {
    if (m_current == nullptr || !m_mask_mode) return;
    IssueDraw(item, true);
  }

  // Makes the mask readable and binds the canvas again. The mask keeps its content, so any number
  // of meshes can use it until the next BeginMask clears it. Without a mask pass open, only the
  // canvas is bound.
  void EndMask() override {
    if (m_current == nullptr) return;
    if (m_mask_mode) {
      m_list->Transition(m_current->mask.get(), GpuState::kRenderTarget, GpuState::kShaderResource);
    }
    m_mask_mode = false;
    BindColour();
  }

  void DrawMesh(const GpuDrawItem& item) override {
    // During a mask pass the mask is the bound render target, so a mesh drawn now would land in
    // it.
    if (m_current == nullptr || m_mask_mode) return;
    IssueDraw(item, false);
  }

  // Closes an open mask pass, then renders the canvas into the output. The canvas has to leave the
  // render target state before this pass can sample it, and the output returns to the sampled
  // state before the list is submitted, as the host reads it from there.
  void EndTarget() override {
    if (m_current == nullptr) return;
    if (m_mask_mode) EndMask();
    GpuTarget& t = *m_current;
    m_list->Transition(t.colour.get(), GpuState::kRenderTarget, GpuState::kShaderResource);
    m_list->Transition(t.output.get(), GpuState::kShaderResource, GpuState::kRenderTarget);
    m_list->SetRenderTarget(t.output.get());
    SetViewport();
    m_list->SetPipelineState(m_unpremultiply.get());
    m_texture_heap->SetTextureView(kSlotColour, t.colour.get(), GpuFormat::kUnknown);
    m_list->SetGraphicsRootDescriptorTable(kParamTex, kSlotColour);
    // The pass uses the same root signature as the meshes, so its mask entry is given a view here
    // too.
    m_texture_heap->SetTextureView(kSlotMask, m_dummy_mask.get(), GpuFormat::kUnknown);
    m_list->SetGraphicsRootDescriptorTable(kParamMask, kSlotMask);
    m_list->Draw(3, 1);
    m_list->Transition(t.output.get(), GpuState::kRenderTarget, GpuState::kShaderResource);
    Submit();
    m_current = nullptr;
  }

 private:
  bool InitDevice(const MotionGraphicsDesc& desc) {
    // The host's device of the GPU layer and its queue. A borrowed
    // Direct3D 11 device has no counterpart here.
    if (desc.backend != 1 || desc.device == nullptr || desc.queueOrContext == nullptr) return false;
    m_backend = desc.backend;
    // The cast checks nothing: backend 1 has to mean that the pointer is a torvex::GpuDevice. The
    // device is not owned and has to outlive the renderer, whose destructor still waits on a fence
    // made from it.
    m_device = static_cast<torvex::GpuDevice*>(desc.device);
    if (torvex::GpuFailed(m_device->CreateCommandList(&m_list)) || !m_list ||
        torvex::GpuFailed(m_device->CreateFence(0, &m_fence)) || !m_fence) {
      return false;
    }
    // The order matters: the pipelines are built from the vectors that TakeShaders fills.
    return TakeShaders() && CreatePipelineStates();
  }

  // Copies the five embedded shaders into member vectors, the form in which MakePipeline passes
  // them on. One missing entry fails the whole setup, so CreateGpuRenderer returns null.
  bool TakeShaders() {
    struct Stage {
      const char* entry;
      const char* profile;
      std::vector<std::uint32_t>* out;
    } stages[] = {{"VSMain", "vs_5_0", &m_vs_main},
                  {"VSFull", "vs_5_0", &m_vs_full},
                  {"PSMain", "ps_5_0", &m_ps_main},
                  {"PSMask", "ps_5_0", &m_ps_mask},
                  {"PSUnpremultiply", "ps_5_0", &m_ps_unpremultiply}};
    std::size_t count = 0;
    const torvex::EmbeddedSpirv* table = GetVelmotionSpirv(&count);
    for (const Stage& s : stages) {
      const torvex::EmbeddedSpirv* built = torvex::FindEmbeddedSpirv(table, count, "velmotion.hlsl", s.entry, s.profile);
      if (built == nullptr) {
        Report("[velmotion] シェーダ %s (%s) が組み込まれていない", s.entry, s.profile);
        return false;
      }
      s.out->assign(built->words, built->words + built->count);
    }
    return true;
  }

  // The target format has to be that of the texture drawn into: R8 for the mask, BGRA for the
  // canvas and the output. Success needs both a good result and a pipeline object.
  bool MakePipeline(const std::vector<std::uint32_t>& vs, const char* vsEntry, const std::vector<std::uint32_t>& ps,
                    const char* psEntry, const torvex::GpuBlendDesc& blend, GpuFormat target,
                    std::unique_ptr<torvex::GpuPipelineState>* out) {
    torvex::GpuPipelineDesc d;
    d.root_signature = m_signature.get();
    d.vertex_spirv = &vs;
    d.vertex_entry = vsEntry;
    d.pixel_spirv = &ps;
    d.pixel_entry = psEntry;
    d.blend = blend;
    d.target_format = target;
    return !torvex::GpuFailed(m_device->CreatePipelineState(d, out)) && *out;
  }

  static torvex::GpuBlendDesc BlendOf(GpuBlend src, GpuBlend dst, GpuBlendOp op, GpuBlend srcA, GpuBlend dstA,
                                      GpuBlendOp opA) {
    torvex::GpuBlendDesc b;
    b.enable = true;
    b.src = src;
    b.dst = dst;
    b.op = op;
    b.src_alpha = srcA;
    b.dst_alpha = dstA;
    b.op_alpha = opA;
    return b;
  }

  // The multiply and add blends and the mask pass are built the first time a
  // drawable needs them: each built state holds its compiled code for good,
  // and most models draw with the normal blend alone.
  enum RareState { kMultiply, kAdd, kMaskPass, kRareStates };

  // A slot is untried, built or failed. After a failure the message appears once and each later
  // call returns null, on which IssueDraw skips the draw; drawables with other blends still
  // appear.
  torvex::GpuPipelineState* RarePipeline(RareState which) {
    std::unique_ptr<torvex::GpuPipelineState>& slot = m_rare[which];
    if (slot || m_rare_tried[which]) return slot.get();
    m_rare_tried[which] = true;  // a failed build is not tried again
    static const char* const kNames[kRareStates] = {"multiply", "add", "mask"};
    const bool mask = which == kMaskPass;
    // Multiply and add leave the canvas alpha as it is. Multiply gives src * dst + dst * (1 -
    // alpha): premultiplied 0.25 with alpha 0.5 over 0.8 gives 0.2 + 0.4 = 0.6. Add scales the
    // source by the canvas alpha, so it adds nothing where the canvas is empty. The mask keeps the
    // larger value: two overlapping shapes of 0.5 stay at 0.5 instead of adding up to 1.
    const torvex::GpuBlendDesc blend =
        which == kMultiply ? BlendOf(GpuBlend::kDestColor, GpuBlend::kInvSrcAlpha, GpuBlendOp::kAdd, GpuBlend::kZero,
                                     GpuBlend::kOne, GpuBlendOp::kAdd)
        : which == kAdd    ? BlendOf(GpuBlend::kDestAlpha, GpuBlend::kOne, GpuBlendOp::kAdd, GpuBlend::kZero,
                                     GpuBlend::kOne, GpuBlendOp::kAdd)
                           : BlendOf(GpuBlend::kOne, GpuBlend::kOne, GpuBlendOp::kMax, GpuBlend::kOne, GpuBlend::kOne,
                                     GpuBlendOp::kMax);
    const bool built = MakePipeline(m_vs_main, "VSMain", mask ? m_ps_mask : m_ps_main, mask ? "PSMask" : "PSMain",
                                    blend, mask ? GpuFormat::kR8Unorm : GpuFormat::kB8G8R8A8Unorm, &slot);
    if (!built) {
      // Leaves the slot null whatever the failed build put there, since null is what callers test.
      slot.reset();
      Report("[velmotion] 描画の状態 %s を作れなかった%s", kNames[which], "。その描き方の部分は描かない");
    }
    return slot.get();
  }

  // The root signature comes first because each pipeline refers to it. The multiply, add and mask
  // pipelines are left to RarePipeline, so their failure does not make the renderer unready.
  bool CreatePipelineStates() {
    using torvex::GpuRootParam;
    using torvex::GpuRootParamKind;
    torvex::GpuRootSignatureDesc sig;
    // The last number of a constants entry counts 32-bit words: 4 for the frame, 8 for the draw,
    // and 1023 * 4 = 4092 for the vertices, which is 16368 of the 16384 bytes allowed.
    sig.params = {GpuRootParam{GpuRootParamKind::kConstants, 0, 4},
                  GpuRootParam{GpuRootParamKind::kConstants, 1, 8},
                  GpuRootParam{GpuRootParamKind::kConstants, 2, kBatchVertices * 4},
                  GpuRootParam{GpuRootParamKind::kTextureTable, 0, 0, torvex::GpuVisibility::kPixel},
                  GpuRootParam{GpuRootParamKind::kTextureTable, 1, 0, torvex::GpuVisibility::kPixel},
                  GpuRootParam{GpuRootParamKind::kSamplerTable, 0, 0, torvex::GpuVisibility::kPixel}};
    std::string error;
    if (torvex::GpuFailed(m_device->CreateRootSignature(sig, &m_signature, &error))) return false;
    // Premultiplied source over canvas, with the same factors for colour and alpha: alpha 0.5 over
    // 0.5 gives 0.5 + 0.5 * 0.5 = 0.75.
    const torvex::GpuBlendDesc normal = BlendOf(GpuBlend::kOne, GpuBlend::kInvSrcAlpha, GpuBlendOp::kAdd,
                                                GpuBlend::kOne, GpuBlend::kInvSrcAlpha, GpuBlendOp::kAdd);
    const torvex::GpuBlendDesc opaque;
    if (!MakePipeline(m_vs_main, "VSMain", m_ps_main, "PSMain", normal, GpuFormat::kB8G8R8A8Unorm, &m_normal) ||
        !MakePipeline(m_vs_full, "VSFull", m_ps_unpremultiply, "PSUnpremultiply", opaque, GpuFormat::kB8G8R8A8Unorm,
                      &m_unpremultiply)) {
      return false;
    }
    if (torvex::GpuFailed(m_device->CreateDescriptorHeap(torvex::GpuHeapKind::kTextures, kSlotCount, &m_texture_heap)) ||
        torvex::GpuFailed(m_device->CreateDescriptorHeap(torvex::GpuHeapKind::kSamplers, 1, &m_sampler_heap))) {
      return false;
    }
    torvex::GpuSamplerDesc sampler;
    sampler.filter = torvex::GpuFilter::kLinear;
    sampler.address = torvex::GpuAddress::kClamp;
    // The one-texel mask is bound wherever a draw uses no mask, so the mask entry has a view in
    // every draw.
    return m_sampler_heap->SetSampler(0, sampler) && MakeTexture(1, 1, GpuFormat::kR8Unorm, &m_dummy_mask);
  }

  // A render target in the sampled state, cleared to transparent black.
  bool MakeTexture(std::int32_t width, std::int32_t height, GpuFormat format, torvex::GpuTexturePtr* out) {
    torvex::GpuTextureDesc d;
    d.width = static_cast<std::uint32_t>(width);
    d.height = static_cast<std::uint32_t>(height);
    d.format = format;
    d.render_target = true;
    d.initial_state = GpuState::kShaderResource;
    return !torvex::GpuFailed(m_device->CreateTexture(d, out)) && *out;
  }

  void SetViewport() {
    const auto w = static_cast<float>(m_current->width);
    const auto h = static_cast<float>(m_current->height);
    m_list->SetViewport({0.0f, 0.0f, w, h, 0.0f, 1.0f});
    m_list->SetScissor({0, 0, m_current->width, m_current->height});
  }

  void BindColour() {
    m_list->SetRenderTarget(m_current->colour.get());
    SetViewport();
  }

  void IssueDraw(const GpuDrawItem& item, bool maskPass) {
    // All of this is checked before anything is recorded, so a rejected item leaves no trace in
    // the list. Indices have 16 bits, which is why larger vertex counts are refused.
    if (item.vertices == nullptr || item.indices == nullptr || item.vertexCount == 0 || item.vertexCount > 65535 ||
        item.indexCount < 3 || item.texture == nullptr) {
      return;
    }
    // Draw: mulColor, then useMask, maskInverted and two words of padding.
    std::uint32_t words[8] = {};
    // The tint fills words 0 to 3 as raw float bits, with no conversion to integers.
    std::memcpy(words, item.mulColor, sizeof item.mulColor);
    // The flag stays off in the mask pass, where the mask is being written and must not be read.
    words[4] = !maskPass && item.useMask ? 1u : 0u;
    words[5] = item.maskInverted ? 1u : 0u;
    m_list->SetGraphicsRoot32BitConstants(kParamDraw, 8, words, 0);
    // Any blend value other than 1 or 2 draws as normal.
    const std::int32_t blend = item.blend == 1 || item.blend == 2 ? item.blend : 0;
    torvex::GpuPipelineState* pipeline = maskPass     ? RarePipeline(kMaskPass)
                                         : blend == 0 ? m_normal.get()
                                                      : RarePipeline(blend == 1 ? kMultiply : kAdd);
    // Only the pipelines built on demand can be missing here.
    if (pipeline == nullptr) return;
    m_list->SetPipelineState(pipeline);
    m_texture_heap->SetTextureView(kSlotTexture, static_cast<Texture*>(item.texture)->texture.get(),
                                   GpuFormat::kUnknown);
    m_list->SetGraphicsRootDescriptorTable(kParamTex, kSlotTexture);
    const bool masked = !maskPass && item.useMask;
    // Follows the same condition as the flag in words[4], so the shader's flag and the bound
    // texture agree.
    m_texture_heap->SetTextureView(kSlotMask, masked ? m_current->mask.get() : m_dummy_mask.get(),
                                   GpuFormat::kUnknown);
    m_list->SetGraphicsRootDescriptorTable(kParamMask, kSlotMask);
    // Triangles whose indices lie inside the vertices, in batches.
    std::vector<GpuVertex> batch;
    batch.reserve(kBatchVertices);
    const auto flush = [&] {
      if (batch.empty()) return;
      // A vertex is sent as four words, x, y, u and v, so 6 vertices make 24 words. GpuVertex has
      // to stay four floats, as the batch is passed on as plain memory.
      m_list->SetGraphicsRoot32BitConstants(kParamVerts, static_cast<std::uint32_t>(batch.size() * 4), batch.data(),
                                            0);
      m_list->Draw(static_cast<std::uint32_t>(batch.size()), 1);
      batch.clear();
    };
    // One or two indices left over at the end are ignored: a count of 7 draws two triangles. The
    // 64-bit counter has the width of indexCount.
    for (std::uint64_t i = 0; i + 2 < item.indexCount; i += 3) {
      const std::uint16_t a = item.indices[i], b = item.indices[i + 1], c = item.indices[i + 2];
      // Drops only the triangle with the bad index, before any vertex is read.
      if (a >= item.vertexCount || b >= item.vertexCount || c >= item.vertexCount) continue;
      // Only whole triangles enter a batch. It is full at 341 triangles, or 1023 vertices, and the
      // next triangle first sends it off.
      if (batch.size() + 3 > kBatchVertices) flush();
      batch.push_back(item.vertices[a]);
      batch.push_back(item.vertices[b]);
      batch.push_back(item.vertices[c]);
    }
    flush();
  }

  // A frame begun and not ended: closed and run so that the list can restart.
  void AbandonFrame() {
    if (m_mask_mode) EndMask();
    // Returns the canvas to the state the next BeginTarget expects. The output is not touched, so
    // the host goes on seeing the last finished frame.
    m_list->Transition(m_current->colour.get(), GpuState::kRenderTarget, GpuState::kShaderResource);
    Submit();
    m_current = nullptr;
  }

  void Submit() {
    if (torvex::GpuFailed(m_list->Close())) return;
    torvex::GpuCommandList* lists[] = {m_list.get()};
    if (torvex::GpuFailed(m_device->ExecuteCommandLists(lists, 1))) return;
    // The value moves on only when the signal was accepted; otherwise WaitIdle would wait for a
    // value that never comes. After 7, a good signal makes it 8 and a failed one leaves 7.
    if (!torvex::GpuFailed(m_device->Signal(m_fence.get(), m_fence_value + 1))) ++m_fence_value;
  }

  void WaitIdle() {
    // Returns at once when the last signalled value has been reached, which also holds before the
    // first submission, as both counts start at 0.
    if (m_fence && m_fence->GetCompletedValue() < m_fence_value) m_fence->Wait(m_fence_value, kFenceWaitMs);
  }

  bool m_ready = false;
  std::int32_t m_backend = 0;
  torvex::GpuDevice* m_device = nullptr;  // borrowed from the host
  std::unique_ptr<torvex::GpuCommandList> m_list;
  std::unique_ptr<torvex::GpuFence> m_fence;
  std::uint64_t m_fence_value = 0;
  // Kept for the renderer's whole life, because RarePipeline may need them long after setup.
  std::vector<std::uint32_t> m_vs_main, m_vs_full, m_ps_main, m_ps_mask, m_ps_unpremultiply;
  std::unique_ptr<torvex::GpuRootSignature> m_signature;
  std::unique_ptr<torvex::GpuPipelineState> m_normal;
  std::unique_ptr<torvex::GpuPipelineState> m_rare[kRareStates];
  // Tells a failed build from one not yet asked for; the slot is null in both cases.
  bool m_rare_tried[kRareStates] = {};
  std::unique_ptr<torvex::GpuPipelineState> m_unpremultiply;
  std::unique_ptr<torvex::GpuDescriptorHeap> m_texture_heap;
  std::unique_ptr<torvex::GpuDescriptorHeap> m_sampler_heap;
  torvex::GpuTexturePtr m_dummy_mask;
  std::map<std::int32_t, GpuTarget> m_targets;
  std::int32_t m_next_id = 1;
  // Points into m_targets. A std::map keeps its elements in place, so creating or destroying other
  // targets during a frame leaves it valid.
  GpuTarget* m_current = nullptr;
  bool m_mask_mode = false;
};

}  // namespace

std::unique_ptr<IMotionGpuRenderer> CreateGpuRenderer(const MotionGraphicsDesc& desc) {
  auto renderer = std::make_unique<GpuRendererD3D11>(desc);
  if (!renderer->IsReady()) return nullptr;
  return renderer;
}

}  // namespace velmotion
