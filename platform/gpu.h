// The GPU layer: a small Direct3D-12-shaped interface (factory, adapters,
// device, queue, timeline fences, descriptor heaps, root signatures,
// pipeline states, command lists, swap chains) over Vulkan. The Vulkan
// backend lives in gpu_vulkan.cpp; this header holds std types only.
//
// Binding convention shared with the shader compiler (shader_compiler.h):
// every resource of a root signature lives in descriptor set 0; constant
// registers bN are uniform buffers at binding N, textures and structured
// buffers tN at 16 + N,
// samplers sN at 32 + N. Root constants are kept by the command list and
// written to a uniform buffer when a draw needs them, so constant blocks of
// any size work (nothing relies on push-constant limits).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/window.h"

namespace torvex {

/// Result code in the manner of an HRESULT: negative means failure.
using GpuResult = std::int32_t;
inline constexpr GpuResult kGpuOk = 0;
inline constexpr GpuResult kGpuFail = static_cast<GpuResult>(0x80004005u);
inline constexpr GpuResult kGpuInvalidArg = static_cast<GpuResult>(0x80070057u);
inline constexpr GpuResult kGpuNotFound = static_cast<GpuResult>(0x887A0002u);
inline constexpr GpuResult kGpuDeviceRemoved = static_cast<GpuResult>(0x887A0005u);
/// The swap chain no longer matches its surface (a resize is due, the device
/// is fine). A value of our own: no DXGI code shares it.
inline constexpr GpuResult kGpuOutOfDate = static_cast<GpuResult>(0x88990001u);
inline constexpr bool GpuFailed(GpuResult r) { return r < 0; }

/// kD32Float is a depth format: a texture of it is a depth target that
/// shaders may also read (as one float per texel, with or without a
/// comparison sampler).
enum class GpuFormat : std::uint8_t {
  kUnknown, kR8G8B8A8Unorm, kB8G8R8A8Unorm, kR8Unorm, kR32G32B32A32Float, kD32Float, kR16G16B16A16Float
};
/// Bytes of one pixel (0 for kUnknown).
std::uint32_t GpuFormatBytesPerPixel(GpuFormat format);

/// Resource states a texture moves between (D3D12 resource states).
enum class GpuState : std::uint8_t {
  kPresent, kRenderTarget, kShaderResource, kCopySource, kCopyDest, kDepthWrite, kDepthRead, kResolveSource,
  kResolveDest
};

enum class GpuPreference : std::uint8_t { kUnspecified, kMinimumPower, kHighPerformance };

struct GpuAdapterDesc {
  std::string description;
  std::uint32_t vendor_id = 0;
  std::uint64_t dedicated_video_memory = 0;  ///< bytes of device-local memory
  std::uint64_t luid = 0;                    ///< stable id of the adapter (from its UUID)
  bool software = false;                     ///< a CPU device (lavapipe)
  std::uint32_t index = 0;                   ///< the factory's own index
};

struct GpuTextureDesc {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  GpuFormat format = GpuFormat::kR8G8B8A8Unorm;
  bool render_target = false;
  /// kCopyDest makes the texture without any GPU work (its contents are
  /// undefined until a copy fills it); other states start zero-filled (a
  /// depth texture at depth 1, the far plane).
  GpuState initial_state = GpuState::kShaderResource;
  /// Levels of detail; UploadTexture fills the first and filters each
  /// further one down from the one above.
  std::uint32_t mip_levels = 1;
  /// Above 1: a multisampled target (one level; not read by shaders, see
  /// ResolveSubresource). CheckMultisampleQualityLevels says which counts work.
  std::uint32_t sample_count = 1;
};

class GpuTexture {
 public:
  virtual ~GpuTexture() = default;
  virtual std::uint32_t Width() const = 0;
  virtual std::uint32_t Height() const = 0;
  virtual GpuFormat Format() const = 0;
  virtual std::uint32_t MipLevels() const { return 1; }
};
using GpuTexturePtr = std::shared_ptr<GpuTexture>;

enum class GpuBufferKind : std::uint8_t { kUpload, kReadback };
/// A buffer in host memory that the GPU copies from (upload) or into
/// (read-back); mapped for its whole life. An upload buffer also serves as
/// vertex, index, constant and structured buffer (at offsets that are
/// multiples of 256 for constants and structured data).
class GpuBuffer {
 public:
  virtual ~GpuBuffer() = default;
  virtual std::uint64_t Size() const = 0;
  virtual std::uint8_t* Data() = 0;
};
using GpuBufferPtr = std::shared_ptr<GpuBuffer>;

/// Copy layout of a whole texture in a buffer: `rows` rows of `row_size`
/// bytes, `row_pitch` (a multiple of 256) apart, from `offset`.
struct GpuFootprint {
  std::uint64_t offset = 0;
  std::uint32_t row_pitch = 0;
  std::uint32_t rows = 0;
  std::uint32_t row_size = 0;
  std::uint64_t total = 0;  ///< 0 for an empty or unknown texture
};
GpuFootprint GetCopyableFootprint(std::uint32_t width, std::uint32_t height, GpuFormat format);

enum class GpuFilter : std::uint8_t { kLinear, kPoint, kAnisotropic };
enum class GpuAddress : std::uint8_t { kClamp, kBorder, kWrap };
struct GpuSamplerDesc {
  GpuFilter filter = GpuFilter::kLinear;
  GpuAddress address = GpuAddress::kClamp;
  std::uint32_t max_anisotropy = 1;
  bool border_transparent_black = true;  ///< false: opaque white
  /// Reads every level of a mipmapped texture (else only the first).
  bool mipmaps = false;
  /// A comparison sampler: a read answers how many of the filtered texels
  /// pass "reference <= texel" (0..1), for shadow maps.
  bool comparison = false;
};

enum class GpuHeapKind : std::uint8_t { kTextures, kSamplers };
/// A shader-visible descriptor heap: numbered slots holding texture views
/// or samplers. Written on one thread while no list that reads it records.
class GpuDescriptorHeap {
 public:
  virtual ~GpuDescriptorHeap() = default;
  virtual GpuHeapKind Kind() const = 0;
  virtual std::uint32_t Size() const = 0;
  /// Puts a view of the texture (in `view_format`, kUnknown = its own) in the slot.
  virtual bool SetTextureView(std::uint32_t index, GpuTexture* texture, GpuFormat view_format) = 0;
  virtual bool SetSampler(std::uint32_t index, const GpuSamplerDesc& desc) = 0;
};

enum class GpuVisibility : std::uint8_t { kAll, kVertex, kPixel };
/// kConstantBuffer (register bN) and kStructuredBuffer (register tN) are
/// root views: the command list points them at a range of a buffer.
enum class GpuRootParamKind : std::uint8_t {
  kConstants, kTextureTable, kSamplerTable, kConstantBuffer, kStructuredBuffer
};
struct GpuRootParam {
  GpuRootParamKind kind = GpuRootParamKind::kConstants;
  std::uint32_t shader_register = 0;
  std::uint32_t num_values = 0;  ///< 32-bit values of a constants parameter
  GpuVisibility visibility = GpuVisibility::kAll;
  /// Registers of a texture or sampler table from shader_register on, filled
  /// from consecutive heap slots.
  std::uint32_t num_descriptors = 1;
};
struct GpuRootSignatureDesc {
  std::vector<GpuRootParam> params;
};
class GpuRootSignature {
 public:
  virtual ~GpuRootSignature() = default;
};

enum class GpuBlend : std::uint8_t {
  kZero, kOne, kSrcAlpha, kInvSrcAlpha, kDestColor, kInvDestColor, kBlendFactor, kInvBlendFactor, kDestAlpha
};
/// kMax keeps the larger of source and destination (factors are not applied).
enum class GpuBlendOp : std::uint8_t { kAdd, kRevSubtract, kMax };
struct GpuBlendDesc {
  bool enable = false;
  GpuBlend src = GpuBlend::kOne, dst = GpuBlend::kZero;
  GpuBlendOp op = GpuBlendOp::kAdd;
  GpuBlend src_alpha = GpuBlend::kOne, dst_alpha = GpuBlend::kZero;
  GpuBlendOp op_alpha = GpuBlendOp::kAdd;
};
enum class GpuVertexFormat : std::uint8_t { kFloat2, kFloat3, kFloat4, kUnorm8x4, kUint16x4 };
/// One vertex attribute of vertex buffer slot 0; the shader's input
/// number (location) is the element's index in the layout.
struct GpuInputElement {
  GpuVertexFormat format = GpuVertexFormat::kFloat3;
  std::uint32_t offset = 0;
};
enum class GpuCull : std::uint8_t { kNone, kFront, kBack };
enum class GpuCompare : std::uint8_t { kLess, kLessEqual, kAlways };
struct GpuPipelineDesc {
  const GpuRootSignature* root_signature = nullptr;
  const std::vector<std::uint32_t>* vertex_spirv = nullptr;
  std::string vertex_entry = "main";
  /// Null for a depth-only pipeline.
  const std::vector<std::uint32_t>* pixel_spirv = nullptr;
  std::string pixel_entry = "main";
  GpuBlendDesc blend;
  /// kUnknown: no colour target.
  GpuFormat target_format = GpuFormat::kR8G8B8A8Unorm;
  /// Empty: the vertex shader reads no vertex buffer.
  std::vector<GpuInputElement> input_layout;
  std::uint32_t input_stride = 0;
  // Rasteriser: triangles whose vertices run counter-clockwise on the
  // target are front faces when front_counter_clockwise is set.
  GpuCull cull = GpuCull::kNone;
  bool front_counter_clockwise = false;
  std::int32_t depth_bias = 0;  ///< in the depth format's smallest steps
  float depth_bias_clamp = 0;   ///< 0: no clamp
  float slope_scaled_depth_bias = 0;
  bool depth_clip = true;  ///< false: depth outside 0..1 is clamped, not clipped
  // Depth: kUnknown means no depth target.
  GpuFormat depth_format = GpuFormat::kUnknown;
  bool depth_test = false;
  bool depth_write = false;
  GpuCompare depth_func = GpuCompare::kLess;
  std::uint32_t sample_count = 1;
};
class GpuPipelineState {
 public:
  virtual ~GpuPipelineState() = default;
};

struct GpuViewport {
  float x = 0, y = 0, width = 0, height = 0, min_depth = 0, max_depth = 1;
};
struct GpuRect {
  std::int32_t left = 0, top = 0, right = 0, bottom = 0;
};

/// The most queries one heap holds.
inline constexpr std::uint32_t kGpuMaxQueries = 4096;
/// What a query heap counts.
enum class GpuQueryKind : std::uint8_t {
  kTimestamp,
  kPipelineStatistics,
  kOcclusion,  ///< samples that passed the depth test, counted exactly
};
/// The pipeline statistics of one query.
struct GpuPipelineStatistics {
  std::uint64_t clipping_primitives = 0;   ///< primitives the clipper passed on to the rasteriser
  std::uint64_t fragment_invocations = 0;  ///< fragment-shader invocations
};
/// Queries that command lists write and the host reads once the lists ran.
class GpuQueryHeap {
 public:
  virtual ~GpuQueryHeap() = default;
  virtual GpuQueryKind Kind() const = 0;
  virtual std::uint32_t Count() const = 0;
  /// Timestamps [first, first + count) in nanoseconds; false (nothing
  /// read) while one of them is not written yet, or for another kind.
  virtual bool ReadTimestamps(std::uint32_t first, std::uint32_t count, std::vector<double>* ns) = 0;
  /// As ReadTimestamps, for pipeline statistics.
  virtual bool ReadStatistics(std::uint32_t first, std::uint32_t count, std::vector<GpuPipelineStatistics>* out) = 0;
  /// As ReadTimestamps, for occlusion counts.
  virtual bool ReadCounts(std::uint32_t first, std::uint32_t count, std::vector<std::uint64_t>* out) = 0;
};

/// A command allocator and its graphics command list in one object; each
/// list may be recorded on its own thread.
class GpuCommandList {
 public:
  virtual ~GpuCommandList() = default;
  /// Resets allocator and list and opens the list for recording. A list whose
  /// last submission is still running is reset once it has run, however long
  /// the device takes (its commands and constants are still being read).
  virtual GpuResult Reset() = 0;
  virtual GpuResult Close() = 0;
  virtual void Transition(GpuTexture* texture, GpuState before, GpuState after) = 0;
  virtual void SetRenderTarget(GpuTexture* target) = 0;
  /// A colour target (or none) and a depth target (kDepthWrite, or none);
  /// both of one size and sample count.
  virtual void SetRenderTargets(GpuTexture* color, GpuTexture* depth) = 0;
  virtual void ClearRenderTarget(GpuTexture* target, const float rgba[4]) = 0;
  /// Clears a depth target in kDepthWrite.
  virtual void ClearDepthStencilView(GpuTexture* depth, float value) = 0;
  /// Averages the samples of a multisampled colour texture (kResolveSource)
  /// into one of the same size and format with one sample (kResolveDest).
  virtual void ResolveSubresource(GpuTexture* dst, GpuTexture* src) = 0;
  virtual void SetGraphicsRootSignature(const GpuRootSignature* signature) = 0;
  virtual void SetDescriptorHeaps(GpuDescriptorHeap* textures, GpuDescriptorHeap* samplers) = 0;
  virtual void SetPipelineState(const GpuPipelineState* pipeline) = 0;
  virtual void SetGraphicsRoot32BitConstants(std::uint32_t param, std::uint32_t count, const void* values,
                                             std::uint32_t first_value) = 0;
  /// Binds heap slot `index` (of the heap set for the table's kind) to the table.
  virtual void SetGraphicsRootDescriptorTable(std::uint32_t param, std::uint32_t index) = 0;
  /// Points a root view at `size` bytes of an upload buffer from `offset`
  /// (a multiple of 256).
  virtual void SetGraphicsRootConstantBufferView(std::uint32_t param, GpuBuffer* buffer, std::uint64_t offset,
                                                 std::uint64_t size) = 0;
  virtual void SetGraphicsRootShaderResourceView(std::uint32_t param, GpuBuffer* buffer, std::uint64_t offset,
                                                 std::uint64_t size) = 0;
  virtual void SetVertexBuffer(GpuBuffer* buffer, std::uint64_t offset, std::uint32_t stride) = 0;
  /// 32-bit indices when `wide`, else 16-bit.
  virtual void SetIndexBuffer(GpuBuffer* buffer, std::uint64_t offset, bool wide) = 0;
  virtual void SetViewport(const GpuViewport& viewport) = 0;
  virtual void SetScissor(const GpuRect& rect) = 0;
  virtual void SetBlendFactor(const float rgba[4]) = 0;
  /// Triangle list, no vertex buffer.
  virtual void Draw(std::uint32_t vertex_count, std::uint32_t instance_count) = 0;
  /// Triangle list from the index buffer; SV_InstanceID counts from
  /// first_instance.
  virtual void DrawIndexedInstanced(std::uint32_t index_count, std::uint32_t instance_count, std::uint32_t first_index,
                                    std::int32_t base_vertex, std::uint32_t first_instance) = 0;
  /// Copies rows laid out as GetCopyableFootprint (from `offset`, `row_pitch`
  /// apart) into the whole of mip level `level` of the texture (the level's
  /// size: the texture's halved `level` times, at least 1), which is in
  /// kCopyDest; with `region` (inside the level, not empty) only those
  /// texels, read from where the whole level's layout puts them.
  virtual void CopyBufferToTexture(GpuTexture* dst, GpuBuffer* src, std::uint64_t offset, std::uint32_t row_pitch,
                                   const GpuRect* region = nullptr, std::uint32_t level = 0) = 0;
  /// Copies the whole texture (in kCopySource) into rows of the buffer; with
  /// `rows`, only those `row_count` texture rows (each below its height),
  /// the i-th into the buffer's row i.
  virtual void CopyTextureToBuffer(GpuBuffer* dst, std::uint64_t offset, std::uint32_t row_pitch, GpuTexture* src,
                                   const std::uint32_t* rows = nullptr, std::uint32_t row_count = 0) = 0;
  /// Copies a whole texture (kCopySource) into one of the same size and format (kCopyDest).
  virtual void CopyTexture(GpuTexture* dst, GpuTexture* src) = 0;
  // Measuring the work of the lists (a device without queries ignores them).
  /// Makes queries [first, first + count) writable again; before each use.
  virtual void ResetQueries(GpuQueryHeap* /*heap*/, std::uint32_t /*first*/, std::uint32_t /*count*/) {}
  /// The time at which the work recorded before it is done.
  virtual void WriteTimestamp(GpuQueryHeap* /*heap*/, std::uint32_t /*index*/) {}
  /// Pipeline statistics or occlusion counts of the draws recorded between
  /// the two (one query of each kind at a time).
  virtual void BeginQuery(GpuQueryHeap* /*heap*/, std::uint32_t /*index*/) {}
  virtual void EndQuery(GpuQueryHeap* /*heap*/, std::uint32_t /*index*/) {}
};

/// How a wait for a fence ended: the device failed means it reported itself
/// lost (GpuDevice::GetDeviceRemovedReason then says so) or the wait itself
/// could not be made.
enum class GpuWaitResult : std::uint8_t { kReached, kTimedOut, kFailed };

/// A timeline fence.
class GpuFence {
 public:
  virtual ~GpuFence() = default;
  virtual std::uint64_t GetCompletedValue() const = 0;
  /// Blocks until the value is reached, the time is up or the device fails.
  virtual GpuWaitResult WaitFor(std::uint64_t value, std::uint32_t timeout_ms) = 0;
  /// WaitFor, answering only whether the value was reached.
  bool Wait(std::uint64_t value, std::uint32_t timeout_ms) {
    return WaitFor(value, timeout_ms) == GpuWaitResult::kReached;
  }
};

/// Waits until the fence reaches `value`, however long the device takes: a
/// slow device is not a lost one. When `patience_ms` pass first, `on_slow`
/// (when set) runs once, for the caller to say so, and the wait goes on.
/// False only when the device failed before the value was reached.
bool WaitForFenceUntilReached(GpuFence* fence, std::uint64_t value, std::uint32_t patience_ms,
                              const std::function<void()>& on_slow = {});

/// How a window's swap chain waits for the display.
enum class GpuPresentMode : std::uint8_t { kFifo, kMailbox, kImmediate };
/// Vertical sync on: FIFO. Off: MAILBOX, else IMMEDIATE, else FIFO.
/// `fifo_waits_for_frame_events`: the surface's FIFO present waits, without a
/// time limit, for the compositor to ask for the next frame (a Wayland
/// surface), which a compositor that does not draw the window (its output
/// idle or blanked, the window hidden) never does. There vertical sync takes
/// MAILBOX, else IMMEDIATE, and FIFO only when the surface offers no other:
/// the compositor still shows whole frames, and the program's own clock
/// paces the frames instead of the compositor.
GpuPresentMode ChoosePresentMode(bool vsync, bool mailbox_available, bool immediate_available,
                                 bool fifo_waits_for_frame_events);

struct GpuSwapChainDesc {
  std::uint32_t width = 0;   ///< 0: the window's size
  std::uint32_t height = 0;
  std::uint32_t buffer_count = 3;
  bool allow_tearing = false;  ///< ask for an immediate present mode as well
  bool vsync = true;           ///< the present mode to start with
};

/// The buffers a frame is drawn into: a window's swap chain, or offscreen
/// images for running without a window (same interface, Present only
/// rotates the buffers). Buffers sit in GpuState::kPresent between frames
/// and keep the pixels last written into them until the buffers are replaced.
class GpuSwapChain {
 public:
  virtual ~GpuSwapChain() = default;
  virtual bool IsOffscreen() const = 0;
  virtual std::uint32_t BufferCount() const = 0;
  virtual GpuFormat Format() const = 0;
  virtual std::uint32_t Width() const = 0;
  virtual std::uint32_t Height() const = 0;
  /// Index of the buffer to draw into next (acquires one when needed).
  virtual std::uint32_t GetCurrentBackBufferIndex() = 0;
  /// Null for a bad index or when no buffer could be acquired.
  virtual GpuTexture* GetBuffer(std::uint32_t index) = 0;
  /// Shows the current buffer (a buffer not drawn since it was acquired is
  /// cleared to black first, so it loses its pixels). The wait follows the present mode.
  virtual GpuResult Present(std::uint32_t sync_interval) = 0;
  /// The parts of the current buffer that differ from the picture the last
  /// Present showed, for the next Present only; none named means the whole
  /// buffer. A chain that copies its pixels to the window sends only these;
  /// the others show the whole buffer anyway.
  virtual void SetPresentRegions(const GpuRect* rects, std::uint32_t count) {
    (void)rects;
    (void)count;
  }
  /// New size; waits for the GPU. Buffers are replaced.
  virtual GpuResult ResizeBuffers(std::uint32_t width, std::uint32_t height) = 0;
  /// Picks the present mode for vertical sync on or off (ChoosePresentMode);
  /// a change waits for the GPU and replaces the buffers.
  virtual GpuResult SetVsync(bool on) = 0;
  virtual GpuPresentMode PresentMode() const = 0;
  /// True when presenting without vertical sync tears (IMMEDIATE mode).
  virtual bool TearingSupported() const = 0;
};

/// Releasing an object made on the device (dropping the last pointer to a
/// texture, buffer, heap, root signature, pipeline, command list, query heap
/// or fence) is safe at any time: what work submitted before the release may
/// still use is kept until that work has finished, then destroyed (at a later
/// submission or wait, or when the device goes, which waits for the rest).
/// So a wait that ran out never lets the device read freed memory.
class GpuDevice {
 public:
  virtual ~GpuDevice() = default;
  virtual const GpuAdapterDesc& Adapter() const = 0;
  /// 0 while the device works, else the failure that removed it.
  virtual GpuResult GetDeviceRemovedReason() const = 0;

  virtual GpuResult CreateTexture(const GpuTextureDesc& desc, GpuTexturePtr* out) = 0;
  /// Quality levels of `sample_count` samples for targets of the format:
  /// 0 when such a target cannot be made, else 1.
  virtual std::uint32_t CheckMultisampleQualityLevels(GpuFormat format, std::uint32_t sample_count) const = 0;
  /// A mapped host buffer of `size` bytes.
  virtual GpuResult CreateBuffer(GpuBufferKind kind, std::uint64_t size, GpuBufferPtr* out) = 0;
  /// Copies rows of `stride` bytes into the texture and leaves it in `final_state`
  /// (texture assumed idle in `current_state`); waits for the copy.
  virtual GpuResult UploadTexture(GpuTexture* texture, GpuState current_state, const void* pixels,
                                  std::uint32_t stride, GpuState final_state) = 0;
  /// Reads the texture (idle, in `state`) into tightly packed rows; waits.
  virtual GpuResult ReadTexture(GpuTexture* texture, GpuState state, std::vector<std::uint8_t>* pixels) = 0;

  virtual GpuResult CreateDescriptorHeap(GpuHeapKind kind, std::uint32_t size,
                                         std::unique_ptr<GpuDescriptorHeap>* out) = 0;
  virtual GpuResult CreateRootSignature(const GpuRootSignatureDesc& desc, std::unique_ptr<GpuRootSignature>* out,
                                        std::string* error) = 0;
  virtual GpuResult CreatePipelineState(const GpuPipelineDesc& desc, std::unique_ptr<GpuPipelineState>* out) = 0;
  virtual GpuResult CreateCommandList(std::unique_ptr<GpuCommandList>* out) = 0;
  /// A heap of `count` queries (1..4096); kGpuNotFound (null) where the
  /// device has no such queries.
  virtual GpuResult CreateQueryHeap(GpuQueryKind /*kind*/, std::uint32_t /*count*/,
                                    std::unique_ptr<GpuQueryHeap>* out) {
    out->reset();
    return kGpuNotFound;
  }
  virtual GpuResult CreateFence(std::uint64_t initial, std::unique_ptr<GpuFence>* out) = 0;

  /// Submits closed lists in order, in one batch. Thread-safe.
  virtual GpuResult ExecuteCommandLists(GpuCommandList* const* lists, std::uint32_t count) = 0;
  /// Signals the fence to `value` after all work submitted so far. Thread-safe.
  virtual GpuResult Signal(GpuFence* fence, std::uint64_t value) = 0;
  /// Blocks until the queue is idle.
  virtual void WaitIdle() = 0;

  virtual GpuResult CreateSwapChain(const NativeWindowInfo& window, const GpuSwapChainDesc& desc,
                                    std::unique_ptr<GpuSwapChain>* out) = 0;
  virtual GpuResult CreateOffscreenSwapChain(const GpuSwapChainDesc& desc, GpuFormat format,
                                             std::unique_ptr<GpuSwapChain>* out) = 0;
  /// Queue submissions that carried command lists since the device was made.
  virtual std::uint64_t SubmissionCount() const = 0;
  /// Messages the validation layer reported since the device was made (0 without the layer).
  virtual std::uint32_t ValidationMessageCount() const = 0;

  /// The pipeline cache as the driver writes it (its header first), for a later run to start from; empty
  /// when the driver gives nothing.
  virtual std::vector<std::uint8_t> PipelineCacheData() const = 0;
  /// Starts the pipeline cache from data an earlier run wrote. Data whose header names another header
  /// version, vendor, device or cache identity is not handed to the driver (false); so is a short or
  /// malformed header. Pipelines built from now on use it; ones built before keep theirs.
  virtual bool LoadPipelineCache(const std::vector<std::uint8_t>& data) = 0;
};

/// True when `data` opens with a pipeline cache header (version one) naming this vendor, device and
/// cache identity (16 bytes).
bool PipelineCacheHeaderMatches(const std::vector<std::uint8_t>& data, std::uint32_t vendor_id,
                                std::uint32_t device_id, const std::uint8_t (&cache_uuid)[16]);

/// The instance: lists adapters and creates devices.
class GpuFactory {
 public:
  virtual ~GpuFactory() = default;
  /// Adapter `index` in the order of the preference; kGpuNotFound past the end.
  virtual GpuResult EnumAdapterByGpuPreference(std::uint32_t index, GpuPreference preference,
                                               GpuAdapterDesc* out) = 0;
  /// The first CPU device (the software rasteriser).
  virtual GpuResult EnumWarpAdapter(GpuAdapterDesc* out) = 0;
  /// Creates a device on the adapter; `out` null only tests whether it can be made.
  virtual GpuResult CreateDevice(const GpuAdapterDesc& adapter, std::unique_ptr<GpuDevice>* out) = 0;
  virtual bool DebugLayerEnabled() const = 0;
};

/// The software rasteriser's thread count for a machine of `cores` cores:
/// all of them up to kSoftwareRasterThreadsMost (0 cores: 0, the driver's own
/// choice). A frame of 1280x720 gains nothing from more, while every thread
/// wakes and sleeps at each frame the device draws.
inline constexpr std::uint32_t kSoftwareRasterThreadsMost = 6;
std::uint32_t SoftwareRasterThreadCount(std::uint32_t cores);
/// Gives the software rasteriser (lavapipe) that thread count through its
/// variable LP_NUM_THREADS, unless the user has set it; other devices ignore
/// it. Call once, early, before other threads start.
void LimitSoftwareRasterThreads();

/// Creates the Vulkan instance; `debug_layer` loads the validation layer when present.
GpuResult CreateGpuFactory(bool debug_layer, std::unique_ptr<GpuFactory>* out, std::string* error = nullptr);

}  // namespace torvex
