// RenderCore: the overlay picture (movie frames as BGRA or I420 planes
// converted on the GPU, the message window, still images) and its timeline.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "platform/clock.h"
#include "platform/debug_output.h"
#include "runtime/render/render_core.h"
#include "runtime/render/shader_sources.h"

namespace torvex {
namespace {

constexpr const char* kBgraTag = "[RenderCore] UpdateOverlayTextureFromBgra32WithCallback: ";
constexpr const char* kYuvTag = "[RenderCore] UpdateOverlayTextureFromYuv420WithCallback: ";
// Conversions that were waited for, counted over the whole process and not per overlay; it stops
// at 5.
int g_yuv_conversions = 0;

// What `user` points to when UpdateOverlayTextureFromBgra32WithCallback gets no callback. The
// pixels are borrowed and read during that call only.
struct PixelsUser {
  const std::uint8_t* pixels;
  int stride;
};

// Keeps a buffer that is large enough, even if larger than needed, and otherwise replaces it. The
// old one is let go at once, so the context must come from ChooseOverlayContext, which picks one
// whose last copy is done.
bool EnsureUpload(GpuDevice* gpu, GpuBufferPtr* buffer, std::uint64_t size) {
  if (*buffer && (*buffer)->Size() >= size) return true;
  buffer->reset();
  if (GpuFailed(gpu->CreateBuffer(GpuBufferKind::kUpload, size, buffer))) {
    buffer->reset();
    return false;
  }
  return true;
}

// Records the copy of the picture in `upload` (all of it, or `region`) into
// the overlay texture, which ends readable by the shaders, and submits it
// with the next fence value. False when the list cannot be recorded: with
// `log_tag`, the failed step is logged under it.
bool SubmitOverlayCopy(GpuDevice* gpu, GpuCommandList* list, GpuTexture* texture, GpuBuffer* upload,
                       const GpuFootprint& fp, bool from_shader_resource, const GpuRect* region, GpuFence* fence,
                       std::uint64_t* fence_counter, const char* log_tag) {
  if (GpuFailed(list->Reset())) {
    if (log_tag) DebugOut(std::string(log_tag) + "commandList Reset failed\n");
    return false;
  }
  // A texture without content is still in the copy state it was created in, so a transition out of
  // the shader state would name the wrong one.
  if (from_shader_resource) list->Transition(texture, GpuState::kShaderResource, GpuState::kCopyDest);
  list->CopyBufferToTexture(texture, upload, fp.offset, fp.row_pitch, region);
  list->Transition(texture, GpuState::kCopyDest, GpuState::kShaderResource);
  if (GpuFailed(list->Close())) {
    if (log_tag) DebugOut(std::string(log_tag) + "Close failed\n");
    return false;
  }
  GpuCommandList* lists[] = {list};
  gpu->ExecuteCommandLists(lists, 1);
  // Raised before the signal, so that each submission has a value of its own. The caller stores it
  // in the context, which counts as busy until the fence reaches it.
  ++*fence_counter;
  gpu->Signal(fence, *fence_counter);
  return true;
}

}  // namespace

// Arms the timeline without starting it: the first EvaluateOverlayTimeline sets startTick, with
// the delay added.
void RenderCore::SetOverlayTiming(int delayMs, int fadeInMs, int holdMs, int fadeOutMs) {
  NoteFrameChange();
  m_overlay.delayMs = std::max(delayMs, 0);
  m_overlay.fadeInMs = std::max(fadeInMs, 0);
  m_overlay.holdMs = std::max(holdMs, 0);
  m_overlay.fadeOutMs = std::max(fadeOutMs, 0);
  m_overlay.armed = 1;
  m_overlay.startPending = 1;
  m_overlay.startTick = 0;
}

// Unarmed, EvaluateOverlayTimeline answers 1 every time, and the overlay no longer ends by itself.
void RenderCore::ClearOverlayTiming() {
  NoteFrameChange();
  m_overlay.armed = 0;
  m_overlay.startPending = 0;
  m_overlay.delayMs = m_overlay.fadeInMs = m_overlay.holdMs = m_overlay.fadeOutMs = 0;
  m_overlay.startTick = 0;
}

void RenderCore::SetOverlayRect(int x, int y, int width, int height) {
  NoteFrameChange();
  m_overlay.rectX = x;
  m_overlay.rectY = y;
  m_overlay.rectW = width;
  m_overlay.rectH = height;
}

void RenderCore::SetOverlayOpacity(float factor) {
  NoteFrameChange();
  // NaN is caught apart, because std::clamp would let it through.
  m_overlay.opacityFactor = std::isnan(factor) ? 0.0f : std::clamp(factor, 0.0f, 1.0f);
}

void RenderCore::GetOverlayPlaneSizeForTest(int* chromaWidth, int* chromaHeight) const {
  *chromaWidth = m_overlay.planes[1] ? static_cast<int>(m_overlay.planes[1]->Width()) : 0;
  *chromaHeight = m_overlay.planes[1] ? static_cast<int>(m_overlay.planes[1]->Height()) : 0;
}

// Takes the picture down without freeing what the device may still be reading: the state moves to
// m_retired_overlays with a device fence value. The opacity factor survives, while timing,
// rectangle and YUV pipeline go back to their defaults. The new serial makes
// SetOverlayRegionBgra32 refuse regions meant for the old picture.
void RenderCore::ReleaseOverlay() {
  NoteFrameChange();
  OverlayState& o = m_overlay;
  const float factor = o.opacityFactor;
  // The context of the last upload stays for the next overlay, which is
  // mostly the same size (the message window comes back after every movie
  // and menu): its staging pages are in memory already, where new ones
  // would cost the first touch of every page again (2-4 ms for 1280x720).
  // Its own fence still tells when the device is done with it; it goes
  // once no overlay has come back for a while (DropIdleOverlayUploads).
  std::vector<OverlayContext> kept;
  std::unique_ptr<GpuFence> upload_fence;
  std::uint64_t fence_counter = 0;
  // Taken out before the rest is moved away, so that the retired state does not own the context as
  // well. With no contexts the test fails and nothing is kept.
  if (o.lastContext < o.contexts.size()) {
    kept.push_back(std::move(o.contexts[o.lastContext]));
    o.contexts.erase(o.contexts.begin() + static_cast<std::ptrdiff_t>(o.lastContext));
    upload_fence = std::move(o.fence);
    fence_counter = o.fenceCounter;
  }
  if (m_device && (o.texture || o.planes[0] || o.planes[1] || o.planes[2] || !o.contexts.empty())) {
    const std::uint64_t fence = m_device->SignalFence();
    m_retired_overlays.push_back(RetiredOverlay{std::make_unique<OverlayState>(std::move(o)), fence});
  }
  o = OverlayState{};
  o.opacityFactor = factor;
  if (!kept.empty()) {
    o.fence = std::move(upload_fence);
    // The counter has to travel with its fence. Counting again from 0 on a fence that has reached
    // 40 would make new copies look finished at once.
    o.fenceCounter = fence_counter;
    o.contexts = std::move(kept);
    m_overlay_released_ms = NowMs();
  }
  ++m_overlay_serial;
}

// Hands the upload buffers and their fence to the retired list, since the device may still be
// copying from them. The counter goes back to 0 because ChooseOverlayContext then makes a new
// fence that starts at 0.
void RenderCore::DropOverlayUploads() {
  OverlayState& o = m_overlay;
  if (o.contexts.empty() && !o.fence) return;
  auto kept = std::make_unique<OverlayState>();
  kept->fence = std::move(o.fence);
  kept->contexts = std::move(o.contexts);
  o.contexts.clear();
  o.fenceCounter = 0;
  o.lastContext = 0;
  m_retired_overlays.push_back(RetiredOverlay{std::move(kept), m_device ? m_device->SignalFence() : 0});
}

void RenderCore::DropIdleOverlayUploads() {
  const OverlayState& o = m_overlay;
  // With a texture or a plane present the overlay is in use, and its upload buffers are wanted for
  // the next picture.
  if (o.contexts.empty() || o.texture || o.planes[0] || o.planes[1] || o.planes[2]) return;
  if (NowMs() - m_overlay_released_ms < kKeptOverlayUploadsMs) return;
  DropOverlayUploads();
}

// Gives the timeline's opacity from 0 to 1, or -1 while the delay runs, or -2 when the time is up.
// In that last case ReleaseOverlay has already run, so the caller must not go on with overlay
// textures it looked up before.
float RenderCore::EvaluateOverlayTimeline(std::uint32_t now) {
  OverlayState& o = m_overlay;
  if (!o.armed) return 1.0f;
  if (o.startPending) {
    o.startPending = 0;
    o.startTick = o.delayMs < 1 ? now : now + static_cast<std::uint32_t>(o.delayMs);
  }
  // The signed difference still works when the 32-bit clock wraps: with startTick 5 and now
  // 0xFFFFFFFF it is -6, which is before the start.
  if (static_cast<std::int32_t>(now - o.startTick) < 0) return -1.0f;
  const std::uint32_t elapsed = now - o.startTick;
  const std::uint32_t total = static_cast<std::uint32_t>(o.fadeInMs + o.holdMs + o.fadeOutMs);
  // A timeline whose three lengths are all 0 does not run out. Without a fade-out the overlay
  // still ends: 100 in and 200 hold release it at 300.
  if (total > 0 && elapsed >= total) {
    ReleaseOverlay();
    return -2.0f;
  }
  if (o.fadeInMs > 0 && elapsed < static_cast<std::uint32_t>(o.fadeInMs)) {
    return ApplyEaseCurve(static_cast<float>(elapsed) / static_cast<float>(o.fadeInMs), 1);
  }
  if (o.fadeOutMs < 1 || elapsed < static_cast<std::uint32_t>(o.fadeInMs + o.holdMs)) return 1.0f;
  const std::uint32_t out = elapsed - static_cast<std::uint32_t>(o.fadeInMs + o.holdMs);
  if (out < static_cast<std::uint32_t>(o.fadeOutMs)) {
    return 1.0f - ApplyEaseCurve(static_cast<float>(out) / static_cast<float>(o.fadeOutMs), 2);
  }
  return 0.0f;
}

// Finds an upload context that the device has finished with. It does not mark it busy: the caller
// does so by storing the new fence value after submitting, so a caller that fails earlier leaves
// the context free. An index is handed out because growing the vector can move its elements.
bool RenderCore::ChooseOverlayContext(std::size_t* index) {
  OverlayState& o = m_overlay;
  GpuDevice* gpu = GetD3D12Device();
  if (!o.fence) {
    if (GpuFailed(gpu->CreateFence(0, &o.fence))) {
      o.fence.reset();
      return false;
    }
    o.fenceCounter = 0;
  }
  const std::uint64_t completed = o.fence->GetCompletedValue();
  if (o.contexts.empty()) {
    o.contexts.resize(3);
    o.lastContext = 0;
  }
  // The context used last comes first once its copy is done: its staging
  // buffers are the ones whose pages are already in memory. A new buffer's
  // first fill pays the kernel's first touch of every page (2-4 ms for a
  // 1280x720 picture), which a ring would pay for each context in turn.
  const std::size_t n = o.contexts.size();
  for (std::size_t i = 0; i < n; ++i) {
    // With three contexts and lastContext 2 the order is 2, 0, 1.
    const std::size_t k = (o.lastContext + i) % n;
    if (o.contexts[k].fenceValue <= completed) {
      o.lastContext = k;
      *index = k;
      return true;
    }
  }
  // Every context is still being copied from, so another is added; waiting here would stall the
  // caller.
  o.contexts.emplace_back();
  o.lastContext = o.contexts.size() - 1;
  *index = o.lastContext;
  return true;
}

// Keeps the texture when size and format fit. Otherwise the old one is dropped on the spot, which
// is why both update methods call WaitForGpu first when the size changes.
bool RenderCore::EnsureOverlayTexture(int width, int height) {
  OverlayState& o = m_overlay;
  if (o.texture && o.texture->Width() == static_cast<std::uint32_t>(width) &&
      o.texture->Height() == static_cast<std::uint32_t>(height) && o.texture->Format() == GpuFormat::kB8G8R8A8Unorm) {
    return true;
  }
  o.texture.reset();
  GpuTextureDesc d;
  d.width = static_cast<std::uint32_t>(width);
  d.height = static_cast<std::uint32_t>(height);
  d.format = GpuFormat::kB8G8R8A8Unorm;
  // The BGRA path copies into this texture, but the YUV path draws into it, so it must also work
  // as a render target.
  d.render_target = true;
  d.initial_state = GpuState::kCopyDest;
  if (GpuFailed(GetD3D12Device()->CreateTexture(d, &o.texture))) {
    o.texture.reset();
    DebugOut("[RenderCore] UpdateOverlayTextureFromBgra32: CreateCommittedResource failed\n");
    return false;
  }
  // hasContent also tells the texture's state: 0 is the copy state it was created in, 1 is
  // readable by shaders. Both update methods choose their first transition by it.
  o.hasContent = 0;
  return true;
}

bool RenderCore::SetOverlayPixelsBgra32(const std::uint8_t* pixels, int width, int height, int strideBytes) {
  EnsureInitialized();
  if (!pixels || strideBytes < 1) return false;
  PixelsUser user{pixels, strideBytes};
  // The null callback makes `user` be read as a PixelsUser. The call clears oneColour and
  // shownKnown, so the results of the scans can be stored only after it.
  if (!UpdateOverlayTextureFromBgra32WithCallback(width, height, nullptr, &user)) return false;
  // A curtain of one colour is that colour under every filter: drawn as
  // such, it costs a copy instead of filtering the screen.
  m_overlay.oneColour = AllPixelsOneColourBgra32(pixels, width, height, strideBytes) ? 1 : 0;
  m_overlay.shown = ShownBoundsBgra32(pixels, strideBytes, GpuRect{0, 0, width, height});
  m_overlay.shownKnown = 1;
  return true;
}

// Replaces the whole picture. The callback writes rows spaced row_pitch bytes apart straight into
// the upload buffer; if it returns false, nothing is submitted. The serial is raised before any of
// the later steps can fail, so after a failed update too, regions with an older serial are
// refused.
bool RenderCore::UpdateOverlayTextureFromBgra32WithCallback(int width, int height, OverlayBgraSource callback,
                                                            void* user) {
  EnsureInitialized();
  NoteFrameChange();
  GpuDevice* gpu = GetD3D12Device();
  if (!gpu || width <= 0 || height <= 0) return false;
  OverlayState& o = m_overlay;
  ++m_overlay_serial;
  o.writtenAll = 1;
  o.oneColour = 0;
  o.shownKnown = 0;
  if (!o.texture || o.width != width || o.height != height) {
    o.hasContent = 0;
    o.footprint = GpuFootprint{};
    // EnsureOverlayTexture is about to drop the old texture, which earlier frames may still be
    // using.
    if (o.texture && m_device) m_device->WaitForGpu();
  }
  std::size_t ci = 0;
  if (!ChooseOverlayContext(&ci)) {
    DebugOut(std::string(kBgraTag) + "CreateFence failed\n");
    return false;
  }
  if (!EnsureOverlayTexture(width, height)) return false;
  o.width = width;
  o.height = height;
  // The layout depends only on size and format, so it is kept until the size changes.
  if (o.footprint.total == 0) o.footprint = GetCopyableFootprint(width, height, GpuFormat::kB8G8R8A8Unorm);
  const GpuFootprint& fp = o.footprint;
  if (fp.total == 0 || fp.row_pitch == 0) {
    DebugOut(std::string(kBgraTag) + "GetCopyableFootprints returned empty\n");
    return false;
  }
  OverlayContext& ctx = o.contexts[ci];
  if (!ctx.list && GpuFailed(gpu->CreateCommandList(&ctx.list))) {
    ctx.list.reset();
    DebugOut(std::string(kBgraTag) + "CreateCommandList failed\n");
    return false;
  }
  if (!EnsureUpload(gpu, &ctx.bgra, fp.total)) {
    DebugOut(std::string(kBgraTag) + "upload CreateCommittedResource failed\n");
    return false;
  }
  std::uint8_t* dst = ctx.bgra->Data() + fp.offset;
  if (callback) {
    std::uint32_t outs[3] = {0, 0, 0};
    if (!callback(dst, fp.row_pitch, &outs[0], &outs[1], &outs[2], user)) return false;
  } else {
    const auto* src = static_cast<const PixelsUser*>(user);
    const std::uint32_t rows = std::min<std::uint32_t>(fp.rows, static_cast<std::uint32_t>(height));
    // Bounded by the source stride, so a row is not read past its own bytes. Rows go one at a time
    // because the two pitches can differ.
    const std::size_t row = std::min<std::size_t>(fp.row_size, static_cast<std::size_t>(src->stride));
    for (std::uint32_t y = 0; y < rows; ++y) {
      std::memcpy(dst + static_cast<std::size_t>(fp.row_pitch) * y, src->pixels + static_cast<std::size_t>(src->stride) * y,
                  row);
    }
  }
  if (!SubmitOverlayCopy(gpu, ctx.list.get(), o.texture.get(), ctx.bgra.get(), fp, o.hasContent != 0, nullptr,
                         o.fence.get(), &o.fenceCounter, kBgraTag)) {
    return false;
  }
  ctx.fenceValue = o.fenceCounter;
  o.hasContent = 1;
  return true;
}

// Updates part of a picture that is already uploaded. `pixels` is the whole picture, not a cutout,
// and `serial` must be that of the last full update. The serial is not raised here, so several
// regions can follow one another under the same one.
bool RenderCore::SetOverlayRegionBgra32(const std::uint8_t* pixels, int width, int height, int strideBytes,
                                        const GpuRect& region, std::uint64_t serial) {
  EnsureInitialized();
  GpuDevice* gpu = GetD3D12Device();
  OverlayState& o = m_overlay;
  // The rest of the picture comes from the last full upload, so there must be content of the same
  // size and format. It also puts the texture in the shader state that the copy below starts from.
  if (!gpu || !pixels || serial != m_overlay_serial || !o.texture || !o.hasContent || o.width != width ||
      o.height != height || strideBytes < width * 4 || o.texture->Format() != GpuFormat::kB8G8R8A8Unorm) {
    return false;
  }
  // Right and bottom are exclusive, and an empty region is refused.
  if (region.left < 0 || region.top < 0 || region.right > width || region.bottom > height ||
      region.right <= region.left || region.bottom <= region.top) {
    return false;
  }
  const GpuFootprint& fp = o.footprint;
  if (fp.total == 0 || fp.row_pitch == 0 || fp.rows < static_cast<std::uint32_t>(height)) return false;
  std::size_t ci = 0;
  if (!ChooseOverlayContext(&ci)) return false;
  OverlayContext& ctx = o.contexts[ci];
  if (!ctx.list && GpuFailed(gpu->CreateCommandList(&ctx.list))) {
    ctx.list.reset();
    return false;
  }
  if (!EnsureUpload(gpu, &ctx.bgra, fp.total)) return false;
  o.oneColour = 0;
  // The buffer keeps the whole picture's layout; only the region's rows and
  // columns are filled and copied.
  const std::size_t left = static_cast<std::size_t>(region.left) * 4;
  const std::size_t row = static_cast<std::size_t>(region.right - region.left) * 4;
  std::uint8_t* dst = ctx.bgra->Data() + fp.offset;
  for (std::int32_t y = region.top; y < region.bottom; ++y) {
    std::memcpy(dst + static_cast<std::size_t>(fp.row_pitch) * static_cast<std::size_t>(y) + left,
                pixels + static_cast<std::size_t>(strideBytes) * static_cast<std::size_t>(y) + left, row);
  }
  // What shows of the picture can only grow by what shows of the region (a
  // larger rectangle than the picture's own is still true of it).
  const GpuRect part = ShownBoundsBgra32(pixels, strideBytes, region);
  // An empty rectangle means that nothing shows, so it must not enter the union, where its edges
  // would stretch the result. When the bounds are unknown, as after a callback upload, they stay
  // unknown.
  if (o.shownKnown && part.right > part.left) {
    o.shown = o.shown.right > o.shown.left
                  ? GpuRect{std::min(o.shown.left, part.left), std::min(o.shown.top, part.top),
                            std::max(o.shown.right, part.right), std::max(o.shown.bottom, part.bottom)}
                  : part;
  }
  if (!SubmitOverlayCopy(gpu, ctx.list.get(), o.texture.get(), ctx.bgra.get(), fp, true, &region, o.fence.get(),
                         &o.fenceCounter, nullptr)) {
    return false;
  }
  // Noted after the submission, so a refused or failed region does not count as a change.
  NoteFrameChange();
  ctx.fenceValue = o.fenceCounter;
  if (o.writtenPart) {
    // One rectangle gathers the regions, so it can cover pixels that none of them wrote: 0,0-10,10
    // and 20,20-30,30 give 0,0-30,30.
    o.writtenRegion = GpuRect{std::min(o.writtenRegion.left, region.left), std::min(o.writtenRegion.top, region.top),
                              std::max(o.writtenRegion.right, region.right),
                              std::max(o.writtenRegion.bottom, region.bottom)};
  } else {
    o.writtenRegion = region;
    o.writtenPart = 1;
  }
  return true;
}

// Builds the shaders, root signature and pipeline that turn three planes into BGRA. pipelineTried
// is set first, so a failure is not repeated for every frame, and yuvDisabled makes later updates
// return early. These flags live in the overlay state and start afresh after ReleaseOverlay.
bool RenderCore::BuildYuvPipeline() {
  OverlayState& o = m_overlay;
  GpuDevice* gpu = GetD3D12Device();
  o.pipelineTried = 1;
  GpuRootSignatureDesc root;
  // The order gives the root indices used when drawing: 0 the constants, 1 to 3 the Y, U and V
  // textures, 4 the sampler.
  root.params = {
      {GpuRootParamKind::kConstants, 0, 4, GpuVisibility::kPixel},
      {GpuRootParamKind::kTextureTable, 0, 0, GpuVisibility::kPixel},
      {GpuRootParamKind::kTextureTable, 1, 0, GpuVisibility::kPixel},
      {GpuRootParamKind::kTextureTable, 2, 0, GpuVisibility::kPixel},
      {GpuRootParamKind::kSamplerTable, 0, 0, GpuVisibility::kPixel},
  };
  auto compile = [&](const char* entry, const char* target, std::vector<std::uint32_t>* code, const char* stage) {
    const ShaderCompileResult r = ShaderSourceLibrary::Instance().Compile("Yuv420ToBgra.hlsl", entry, target, 0, code);
    if (GpuFailed(r.hr)) {
      DebugOut("[RenderCore] Shader compile failed: " + r.source + "\n");
      if (!r.output.empty()) DebugOut("[RenderCore] Compiler output:\n" + r.output + "\n");
      DebugPrintf("[RenderCore] YUV pipeline init failed (%s); disabling YUV path\n", stage);
      return false;
    }
    if (r.looseFailed) DebugOut("[RenderCore] Loose shader failed; used the embedded copy: " + r.output + "\n");
    return true;
  };
  std::vector<std::uint32_t> vs, ps;
  if (!compile("VS", "vs_5_0", &vs, "VS") || !compile("PS", "ps_5_0", &ps, "PS")) {
    o.yuvDisabled = 1;
    return false;
  }
  std::string error;
  if (GpuFailed(gpu->CreateRootSignature(root, &o.rootSignature, &error))) {
    o.rootSignature.reset();
    DebugOut(std::string(kYuvTag) + "CreateRootSignature failed\n");
    o.yuvDisabled = 1;
    return false;
  }
  GpuPipelineDesc desc;
  desc.root_signature = o.rootSignature.get();
  // The description only points to the code, so `vs` and `ps` must live until CreatePipelineState
  // returns.
  desc.vertex_spirv = &vs;
  desc.vertex_entry = "VS";
  desc.pixel_spirv = &ps;
  desc.pixel_entry = "PS";
  desc.target_format = GpuFormat::kB8G8R8A8Unorm;
  if (GpuFailed(gpu->CreatePipelineState(desc, &o.pipeline))) {
    o.pipeline.reset();
    DebugOut(std::string(kYuvTag) + "CreateGraphicsPipelineState failed\n");
    o.yuvDisabled = 1;
    return false;
  }
  return true;
}

// Uploads the Y, U and V planes and has the device draw them as BGRA into the overlay texture, all
// in one command list. The callback is required and fills the three upload buffers by their own
// pitches. False means that this frame was not converted.
bool RenderCore::UpdateOverlayTextureFromYuv420WithCallback(int width, int height, OverlayI420Source callback,
                                                            void* user, int colorSpace) {
  EnsureInitialized();
  NoteFrameChange();
  GpuDevice* gpu = GetD3D12Device();
  OverlayState& o = m_overlay;
  // Once the path is disabled or the device counts as hung, this leaves before touching the
  // overlay, so the picture shown so far stays as it is.
  if (!gpu || width <= 0 || height <= 0 || !callback || o.yuvDisabled || m_device_hung.load()) return false;
  ++m_overlay_serial;
  o.writtenAll = 1;
  o.oneColour = 0;
  o.shownKnown = 0;
  // The chroma planes have half the size, rounded up so that an odd last column or row keeps its
  // sample: 5x3 gives 3x2.
  const int cw = (width + 1) / 2, ch = (height + 1) / 2;
  if (!o.texture || o.width != width || o.height != height) {
    o.hasContent = 0;
    o.footprint = GpuFootprint{};
    o.viewsReady = 0;
    if (o.texture && m_device) m_device->WaitForGpu();
  }
  // Kept apart from the picture's own size, because a BGRA update changes that one without
  // touching the planes.
  if (o.planeWidth != width || o.planeHeight != height) {
    for (auto& f : o.planeFootprints) f = GpuFootprint{};
    o.viewsReady = 0;
  }
  std::size_t ci = 0;
  if (!ChooseOverlayContext(&ci)) {
    DebugOut(std::string(kYuvTag) + "CreateFence failed\n");
    return false;
  }
  if (!EnsureOverlayTexture(width, height)) return false;
  o.width = width;
  o.height = height;
  const int pw[3] = {width, cw, cw}, ph[3] = {height, ch, ch};
  for (int i = 0; i < 3; ++i) {
    GpuTexturePtr& p = o.planes[i];
    if (p && p->Width() == static_cast<std::uint32_t>(pw[i]) && p->Height() == static_cast<std::uint32_t>(ph[i])) {
      continue;
    }
    p.reset();
    // A new plane starts in the copy state. The flag records this for the transitions below, as
    // hasContent does for the overlay texture.
    o.planeReadable[i] = 0;
    GpuTextureDesc d;
    d.width = static_cast<std::uint32_t>(pw[i]);
    d.height = static_cast<std::uint32_t>(ph[i]);
    d.format = GpuFormat::kR8Unorm;
    d.initial_state = GpuState::kCopyDest;
    if (GpuFailed(gpu->CreateTexture(d, &p))) {
      p.reset();
      DebugOut("[RenderCore] CreateTextureR8: CreateCommittedResource failed\n");
      return false;
    }
  }
  o.planeWidth = width;
  o.planeHeight = height;
  for (int i = 0; i < 3; ++i) {
    if (o.planeFootprints[i].total == 0) {
      o.planeFootprints[i] = GetCopyableFootprint(static_cast<std::uint32_t>(pw[i]), static_cast<std::uint32_t>(ph[i]),
                                                  GpuFormat::kR8Unorm);
    }
    if (o.planeFootprints[i].total == 0) {
      DebugOut(std::string(kYuvTag) + "GetCopyableFootprints returned empty\n");
      return false;
    }
  }
  OverlayContext& ctx = o.contexts[ci];
  if (!ctx.list && GpuFailed(gpu->CreateCommandList(&ctx.list))) {
    ctx.list.reset();
    DebugOut(std::string(kYuvTag) + "CreateCommandList failed\n");
    return false;
  }
  GpuBufferPtr* bufs[3] = {&ctx.y, &ctx.u, &ctx.v};
  for (int i = 0; i < 3; ++i) {
    if (!EnsureUpload(gpu, bufs[i], o.planeFootprints[i].total)) {
      DebugOut(std::string(kYuvTag) + "upload CreateCommittedResource failed\n");
      return false;
    }
  }
  std::uint32_t outs[5] = {0, 0, 0, 0, 0};
  // Runs before anything is recorded, so a false return leaves nothing to undo on the device and
  // the context stays free.
  if (!callback((*bufs[0])->Data() + o.planeFootprints[0].offset, o.planeFootprints[0].row_pitch,
                (*bufs[1])->Data() + o.planeFootprints[1].offset, o.planeFootprints[1].row_pitch,
                (*bufs[2])->Data() + o.planeFootprints[2].offset, o.planeFootprints[2].row_pitch, outs, user)) {
    return false;
  }
  if (!o.srvHeap && GpuFailed(gpu->CreateDescriptorHeap(GpuHeapKind::kTextures, 3, &o.srvHeap))) {
    o.srvHeap.reset();
    DebugOut(std::string(kYuvTag) + "CreateDescriptorHeap(SRV) failed\n");
    return false;
  }
  if (!o.samplerHeap) {
    if (GpuFailed(gpu->CreateDescriptorHeap(GpuHeapKind::kSamplers, 1, &o.samplerHeap))) {
      o.samplerHeap.reset();
      DebugOut(std::string(kYuvTag) + "CreateDescriptorHeap(SAMPLER) failed\n");
      return false;
    }
    o.samplerHeap->SetSampler(0, GpuSamplerDesc{});
  }
  // Built with the first frame that gets this far, so an overlay fed with BGRA alone does not pay
  // for the shaders.
  if (!o.pipelineTried && !BuildYuvPipeline()) return false;
  if (!o.pipeline) return false;
  // The views refer to particular textures and must be written again after the planes were
  // replaced for a new size.
  if (!o.viewsReady) {
    for (int i = 0; i < 3; ++i) o.srvHeap->SetTextureView(static_cast<std::uint32_t>(i), o.planes[i].get(), GpuFormat::kR8Unorm);
    o.viewsReady = 1;
  }
  GpuCommandList* list = ctx.list.get();
  if (GpuFailed(list->Reset())) {
    DebugOut(std::string(kYuvTag) + "commandList Reset failed\n");
    return false;
  }
  for (int i = 0; i < 3; ++i) {
    // A plane used before is readable by shaders and has to return to the copy state first; a new
    // one is there already.
    if (o.planeReadable[i]) list->Transition(o.planes[i].get(), GpuState::kShaderResource, GpuState::kCopyDest);
    list->CopyBufferToTexture(o.planes[i].get(), bufs[i]->get(), o.planeFootprints[i].offset,
                              o.planeFootprints[i].row_pitch);
    list->Transition(o.planes[i].get(), GpuState::kCopyDest, GpuState::kShaderResource);
    o.planeReadable[i] = 1;
  }
  // The source state must match what the last update left: shader-readable with content, the copy
  // state when newly created.
  list->Transition(o.texture.get(), o.hasContent ? GpuState::kShaderResource : GpuState::kCopyDest,
                   GpuState::kRenderTarget);
  list->SetDescriptorHeaps(o.srvHeap.get(), o.samplerHeap.get());
  list->SetGraphicsRootSignature(o.rootSignature.get());
  list->SetPipelineState(o.pipeline.get());
  GpuViewport vp;
  vp.width = static_cast<float>(width);
  vp.height = static_cast<float>(height);
  list->SetViewport(vp);
  list->SetScissor(GpuRect{0, 0, width, height});
  list->SetRenderTarget(o.texture.get());
  // A value that clamping would change is unknown and becomes 0, not the nearest one: 5 clamps to
  // 2, differs, and gives 0.
  const std::int32_t constants[4] = {std::clamp(colorSpace, 0, 2) == colorSpace ? colorSpace : 0, 0, 0, 0};
  list->SetGraphicsRoot32BitConstants(0, 4, constants, 0);
  for (std::uint32_t i = 0; i < 3; ++i) list->SetGraphicsRootDescriptorTable(1 + i, i);
  list->SetGraphicsRootDescriptorTable(4, 0);
  // One triangle with no vertex buffer bound, so the vertex shader has to make the corners itself.
  list->Draw(3, 1);
  list->Transition(o.texture.get(), GpuState::kRenderTarget, GpuState::kShaderResource);
  o.hasContent = 1;
  if (GpuFailed(list->Close())) {
    DebugOut(std::string(kYuvTag) + "Close failed\n");
    return false;
  }
  GpuCommandList* lists[] = {list};
  gpu->ExecuteCommandLists(lists, 1);
  ++o.fenceCounter;
  gpu->Signal(o.fence.get(), o.fenceCounter);
  // Keeps ChooseOverlayContext from handing out these three upload buffers until the device has
  // read them.
  ctx.fenceValue = o.fenceCounter;
  // The first five conversions are waited for, so that a device that hangs on this work shows it
  // early; later ones run without a wait. After a timeout m_device_hung is set as well, because
  // yuvDisabled goes back to its default with ReleaseOverlay and would let the next overlay try
  // again.
  if (g_yuv_conversions < 5) {
    ++g_yuv_conversions;
    if (!o.fence->Wait(o.fenceCounter, 3000)) {
      DebugOut("[RenderCore] YUV GPU fence timeout (3s) - likely TDR-prone; disabling YUV path\n");
      o.yuvDisabled = 1;
      m_device_hung.store(true);
      return false;
    }
  }
  return true;
}

}  // namespace torvex
