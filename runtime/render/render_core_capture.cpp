// RenderCore: reading the shown frame back (to pixels, to a texture, and
// asynchronously, scaled down, for thumbnails).
#include <algorithm>
#include <cstring>

#include "runtime/render/render_core.h"

namespace torvex {

namespace {
// The longest a capture waits for its copy before it answers that it has
// no frame (what it made stays with the device until the copy has run).
constexpr std::uint32_t kCaptureWaitMs = 5000;
}  // namespace

// Copies the swap chain's shown frame into CPU memory or a new texture, and averages captured
// pixels down to a requested size. LastPresentedBuffer picks the source buffer.
// SubmitFrameReadback queues the GPU copy and leaves the waiting to its callers: ReadShownFrame
// blocks and hands the rows to a callback, while RequestFrameCapture returns at once and a later
// ReadCapturedFrameScaled collects the result. The two routes keep separate buffers, lists and
// fences, so a blocking read doesn't disturb a pending capture. DownscaleBox2x2 writes only the
// colour bytes, so alpha must be filled in by its caller.
bool DownscaleBox2x2(int srcWidth, int srcHeight, bool swapRedBlue, bool flipVertical, int outWidth, int outHeight,
                     std::vector<std::uint8_t>* out, int firstRow, int endRow, const DownscaleSource& source) {
  if (srcWidth <= 0 || srcHeight <= 0 || outWidth <= 0 || outHeight <= 0 || !out || !source.pixels) return false;
  // The whole output must already be allocated, even when the call fills only a few rows, because
  // rows are addressed from the start of the image.
  if (out->size() < static_cast<std::size_t>(outWidth) * outHeight * 4) return false;
  const long long sw = srcWidth, sh = srcHeight, ow = outWidth, oh = outHeight;
  // firstRow and endRow are absolute output rows, end exclusive, clamped to the image. Separate
  // calls can therefore fill different bands of one buffer, and an empty range writes nothing yet
  // still returns true.
  const int last = std::min(endRow, outHeight);
  if (srcWidth == outWidth && srcHeight == outHeight) {
    // At the same size all four samples are the pixel itself: its colour
    // bytes are copied, without the sums (a frame capture of the tests).
    const int red = swapRedBlue ? 2 : 0, blue = swapRedBlue ? 0 : 2;
    for (int i = std::max(firstRow, 0); i < last; ++i) {
      const int r = flipVertical ? srcHeight - 1 - i : i;
      const std::uint8_t* row = source.pixels + static_cast<std::size_t>(source.rowPitch) * r;
      std::uint8_t* dst = out->data() + static_cast<std::size_t>(i) * outWidth * 4;
      for (int j = 0; j < outWidth; ++j) {
        dst[j * 4 + 0] = row[j * 4 + red];
        dst[j * 4 + 1] = row[j * 4 + 1];
        dst[j * 4 + 2] = row[j * 4 + blue];
      }
    }
    return true;
  }
  for (int i = std::max(firstRow, 0); i < last; ++i) {
    // The samples lie a quarter and three quarters of the way through each output pixel. Going
    // from 8 rows to 2, output row 0 reads rows 1 and 3, and row 1 reads rows 5 and 7. At larger
    // reductions the rows in between are skipped, so this is four samples and not a full area
    // average. The long long operands keep the products from overflowing int.
    int r0 = static_cast<int>(std::min(sh * (4LL * i + 1) / (4 * oh), sh - 1));
    int r1 = static_cast<int>(std::min(sh * (4LL * i + 3) / (4 * oh), sh - 1));
    if (flipVertical) {
      r0 = srcHeight - 1 - r0;
      r1 = srcHeight - 1 - r1;
    }
    const std::uint8_t* row0 = source.pixels + static_cast<std::size_t>(source.rowPitch) * r0;
    const std::uint8_t* row1 = source.pixels + static_cast<std::size_t>(source.rowPitch) * r1;
    std::uint8_t* dst = out->data() + static_cast<std::size_t>(i) * outWidth * 4;
    for (int j = 0; j < outWidth; ++j) {
      const int c0 = static_cast<int>(std::min(sw * (4LL * j + 1) / (4 * ow), sw - 1));
      const int c1 = static_cast<int>(std::min(sw * (4LL * j + 3) / (4 * ow), sw - 1));
      int sum[3];
      for (int ch = 0; ch < 3; ++ch) {
        // Adding 2 before dividing by 4 rounds to nearest: samples 10, 10, 11, 11 sum to 42, and
        // 44 / 4 gives 11. Four samples of 255 still give 255, so the later cast loses nothing.
        sum[ch] = (row0[c0 * 4 + ch] + row0[c1 * 4 + ch] + row1[c0 * 4 + ch] + row1[c1 * 4 + ch] + 2) / 4;
      }
      dst[j * 4 + 0] = static_cast<std::uint8_t>(swapRedBlue ? sum[2] : sum[0]);
      dst[j * 4 + 1] = static_cast<std::uint8_t>(sum[1]);
      dst[j * 4 + 2] = static_cast<std::uint8_t>(swapRedBlue ? sum[0] : sum[2]);
    }
  }
  return true;
}

// Returns a borrowed pointer to a buffer that callers copy from as being in the present state, or
// null if there is none. For a window this can draw a frame, so it is more than a plain lookup.
GpuTexture* RenderCore::LastPresentedBuffer() {
  if (!m_device || !m_device->SwapChain()) return nullptr;
  GpuSwapChain* chain = m_device->SwapChain();
  const std::uint32_t count = chain->BufferCount();
  if (count == 0) return nullptr;
  if (!chain->IsOffscreen()) {
    // A window's presented images belong to the presentation engine and
    // cannot be read: the frame is composed again into the current buffer.
    if (!m_frame_drawn) {
      m_shown_valid = false;  // draw even when the shown frame is current
      DrawFrame();
    }
    // m_device is tested again because DrawFrame ran since the check at the top.
    GpuTexture* t = m_device ? m_device->BackBuffer(m_device->SwapChain()->GetCurrentBackBufferIndex()) : nullptr;
    if (!t || t->Width() == 0 || t->Height() == 0) return nullptr;
    if (m_scaler) m_scaler->WaitForIdle();
    return t;
  }
  // The current index names the buffer to be drawn next, so the shown one is the one before it.
  // Adding count first keeps the unsigned value from wrapping below zero: with 3 buffers and
  // current index 0, the result is 2.
  const std::uint32_t index = (chain->GetCurrentBackBufferIndex() + count - 1) % count;
  GpuTexture* t = m_device->BackBuffer(index);
  if (!t || t->Width() == 0 || t->Height() == 0) return nullptr;
  return t;
}

void RenderCore::ReleaseCaptureObjects() {
  for (FrameReadback* r : {static_cast<FrameReadback*>(&m_capture), &m_frame_read}) {
    // A copy still running writes into these buffers, so its fence is waited for, at most 2000 ms
    // each, before the objects are dropped. A zero counter means nothing was submitted.
    if (r->fence && r->fenceCounter) r->fence->Wait(r->fenceCounter, 2000);
  }
  m_capture = AsyncCapture{};
  m_frame_read = FrameReadback{};
}

// True means the copy is queued, not finished: the caller must wait for r->fenceCounter on
// r->fence before reading the buffer. The objects in r are kept and reused, so an earlier copy
// through the same r has to be finished before the next call. A null rows copies the rows in
// order.
bool RenderCore::SubmitFrameReadback(GpuTexture* back, const GpuFootprint& fp, FrameReadback* r,
                                     const std::uint32_t* rows, std::uint32_t row_count) {
  GpuDevice* gpu = GetD3D12Device();
  if (!gpu || fp.total == 0) return false;
  // The buffer only ever grows; a smaller frame reuses the larger one.
  if (!r->buffer || r->buffer->Size() < fp.total) {
    r->buffer.reset();
    if (GpuFailed(gpu->CreateBuffer(GpuBufferKind::kReadback, fp.total, &r->buffer))) {
      r->buffer.reset();
      return false;
    }
  }
  if (!r->list && GpuFailed(gpu->CreateCommandList(&r->list))) {
    r->list.reset();
    return false;
  }
  if (!r->fence) {
    if (GpuFailed(gpu->CreateFence(0, &r->fence))) {
      r->fence.reset();
      return false;
    }
    r->fenceCounter = 0;
  }
  if (GpuFailed(r->list->Reset())) return false;
  r->list->Transition(back, GpuState::kPresent, GpuState::kCopySource);
  r->list->CopyTextureToBuffer(r->buffer.get(), fp.offset, fp.row_pitch, back, rows, row_count);
  // The buffer goes back to the present state, which the next present and the next capture both
  // expect.
  r->list->Transition(back, GpuState::kCopySource, GpuState::kPresent);
  if (GpuFailed(r->list->Close())) return false;
  GpuCommandList* lists[] = {r->list.get()};
  if (GpuFailed(gpu->ExecuteCommandLists(lists, 1))) return false;
  ++r->fenceCounter;
  return !GpuFailed(gpu->Signal(r->fence.get(), r->fenceCounter));
}

// The callback runs before this returns, and not at all when the result is false. Its pixel
// pointer refers to the reused readback buffer, so it must not be kept after the call.
bool RenderCore::ReadShownFrame(const std::function<void(const ShownFramePixels&)>& use, std::uint32_t rows) {
  EnsureInitialized();
  if (!GetD3D12Device() || !m_device->SwapChain()) return false;
  // The frame on screen: one drawn but not yet presented is in the current
  // buffer; after a present the current buffer holds an older frame.
  GpuTexture* back = m_frame_drawn ? m_device->BackBuffer(m_device->SwapChain()->GetCurrentBackBufferIndex())
                                   : LastPresentedBuffer();
  if (!back || back->Width() == 0 || back->Height() == 0) return false;
  // A picture scaled down by nearest neighbour needs only its rows: the copy
  // (and the memory it lands in) is that much smaller.
  const std::uint32_t height = rows > 0 && rows < back->Height() ? rows : back->Height();
  std::vector<std::uint32_t> picked;
  if (height < back->Height()) {
    picked.resize(height);
    for (std::uint32_t i = 0; i < height; ++i) {
      // Picks evenly spaced source rows: reducing 1080 rows to 270 takes rows 0, 4, 8 and so on up
      // to 1076. Only the height shrinks; each row keeps its full width.
      picked[i] = static_cast<std::uint32_t>(static_cast<std::uint64_t>(i) * back->Height() / height);
    }
  }
  const GpuFootprint fp = GetCopyableFootprint(back->Width(), height, back->Format());
  FrameReadback& r = m_frame_read;
  if (!SubmitFrameReadback(back, fp, &r, picked.empty() ? nullptr : picked.data(), height)) return false;
  if (r.fence->GetCompletedValue() < r.fenceCounter && !r.fence->Wait(r.fenceCounter, kCaptureWaitMs)) {
    // Timed out: the buffer may still be written, so it is not read; the
    // device is waited for, so the next read finds the buffer free.
    m_device->WaitForGpu();
    return false;
  }
  ShownFramePixels frame;
  frame.pixels = r.buffer->Data() + fp.offset;
  frame.width = back->Width();
  frame.height = height;
  frame.rowPitch = fp.row_pitch;
  frame.rgba = back->Format() == GpuFormat::kR8G8B8A8Unorm;
  use(frame);
  return true;
}

// Gives tightly packed rows in blue, green, red, alpha order with alpha forced to 255. Sizes and
// pixels are cleared first, so a failed read leaves zeros and an empty vector.
bool RenderCore::CaptureFrameBgra32(int* outWidth, int* outHeight, std::vector<std::uint8_t>* outPixels) {
  if (outWidth) *outWidth = 0;
  if (outHeight) *outHeight = 0;
  if (!outPixels) return false;
  outPixels->clear();
  return ReadShownFrame([&](const ShownFramePixels& frame) {
    const bool rgba = frame.rgba;
    const std::uint32_t w = frame.width, h = frame.height;
    outPixels->resize(static_cast<std::size_t>(w) * h * 4);
    for (std::uint32_t y = 0; y < h; ++y) {
      // The source advances by rowPitch and the destination by exactly w * 4, which drops any
      // padding at the end of the source rows.
      const std::uint8_t* s = frame.pixels + static_cast<std::size_t>(frame.rowPitch) * y;
      std::uint8_t* d = outPixels->data() + static_cast<std::size_t>(w) * 4 * y;
      for (std::uint32_t x = 0; x < w; ++x) {
        d[x * 4 + 0] = rgba ? s[x * 4 + 2] : s[x * 4 + 0];
        d[x * 4 + 1] = s[x * 4 + 1];
        d[x * 4 + 2] = rgba ? s[x * 4 + 0] : s[x * 4 + 2];
        d[x * 4 + 3] = 255;
      }
    }
    if (outWidth) *outWidth = static_cast<int>(w);
    if (outHeight) *outHeight = static_cast<int>(h);
  });
}

// Returns what StoreTexture gives for the new texture, or 0 on failure.
int RenderCore::SnapshotFrameToTexture() {
  EnsureInitialized();
  GpuDevice* gpu = GetD3D12Device();
  if (!gpu) return 0;
  GpuTexture* back = LastPresentedBuffer();
  if (!back) return 0;
  GpuTextureDesc d;
  d.width = back->Width();
  d.height = back->Height();
  d.format = back->Format();
  d.initial_state = GpuState::kCopyDest;
  GpuTexturePtr texture;
  std::unique_ptr<GpuCommandList> list;
  std::unique_ptr<GpuFence> fence;
  if (GpuFailed(gpu->CreateTexture(d, &texture)) || GpuFailed(gpu->CreateCommandList(&list)) ||
      GpuFailed(list->Reset()) || GpuFailed(gpu->CreateFence(0, &fence))) {
    return 0;
  }
  list->Transition(back, GpuState::kPresent, GpuState::kCopySource);
  list->CopyTexture(texture.get(), back);
  list->Transition(back, GpuState::kCopySource, GpuState::kPresent);
  list->Transition(texture.get(), GpuState::kCopyDest, GpuState::kShaderResource);
  if (GpuFailed(list->Close())) return 0;
  GpuCommandList* lists[] = {list.get()};
  if (GpuFailed(gpu->ExecuteCommandLists(lists, 1)) || GpuFailed(gpu->Signal(fence.get(), 1))) return 0;
  // The list, the fence and, on failure, the texture are locals that die on return, so the GPU has
  // to be done with them first; on a timeout the whole device is waited for.
  if (fence->GetCompletedValue() < 1 && !fence->Wait(1, kCaptureWaitMs)) {
    m_device->WaitForGpu();
    return 0;
  }
  return StoreTexture(std::move(texture), d.width, static_cast<std::int32_t>(d.height), 1);
}

// Only one capture can be outstanding: until ReadCapturedFrameScaled takes it, further requests
// return false.
bool RenderCore::RequestFrameCapture() {
  EnsureInitialized();
  AsyncCapture& c = m_capture;
  if (c.pending || !GetD3D12Device()) return false;
  GpuTexture* back = LastPresentedBuffer();
  if (!back) return false;
  const GpuFootprint fp = GetCopyableFootprint(back->Width(), back->Height(), back->Format());
  if (!SubmitFrameReadback(back, fp, &c)) return false;
  // Size, pitch and channel order are stored with the copy because the swap chain may have changed
  // by the time it is read. pending is set last, so a failed submit leaves no capture to collect.
  c.width = back->Width();
  c.height = back->Height();
  c.rowPitch = fp.row_pitch;
  c.capturedRgba = back->Format() == GpuFormat::kR8G8B8A8Unorm ? 1 : 0;
  c.pending = 1;
  return true;
}

// Returns 1 with pixels, 0 while the copy is unfinished, and -1 when there is no capture or it
// cannot be used. After 0 the capture stays pending and the call can be repeated.
int RenderCore::ReadCapturedFrameScaled(int width, int height, std::vector<std::uint8_t>* outPixels, bool wait) {
  EnsureInitialized();
  AsyncCapture& c = m_capture;
  if (!c.pending || !c.buffer || !c.fence || !outPixels) return -1;
  if (c.fence->GetCompletedValue() < c.fenceCounter) {
    if (!wait) return 0;
    if (!c.fence->Wait(c.fenceCounter, 2000)) return 0;
  }
  // From here the capture is used up, even if the sizes are then refused; another try needs a new
  // request.
  c.pending = 0;
  outPixels->clear();
  if (c.rowPitch < 4 * c.width || c.width < 1 || c.width > 16384 || c.height < 1 || c.height > 16384 || width < 1 ||
      width > 4096 || height < 1 || height > 4096) {
    return -1;
  }
  // Filling with 255 makes the result opaque, since the downscale leaves every fourth byte alone.
  outPixels->assign(static_cast<std::size_t>(width) * height * 4, 255);
  const DownscaleSource src{c.buffer->Data(), c.rowPitch};
  if (!DownscaleBox2x2(static_cast<int>(c.width), static_cast<int>(c.height), c.capturedRgba != 0, false, width,
                       height, outPixels, 0, height, src)) {
    outPixels->clear();
    return -1;
  }
  return 1;
}

}  // namespace torvex
