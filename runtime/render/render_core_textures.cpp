// RenderCore: the texture table and the upload paths, with the pixel checks
// made on what is uploaded.
#include "runtime/render/render_core.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "platform/clock.h"
#include "platform/debug_output.h"
#include "platform/side_by_side.h"
#include "runtime/core/diag_log.h"

namespace torvex {
namespace {

// These three limit the failed-upload message to one per 500 ms. g_create_fail_logged lets the
// first through even when NowMs() is still below 500.
std::mutex g_create_fail_mutex;
std::uint64_t g_create_fail_log = 0;
bool g_create_fail_logged = false;

bool IsLostCode(GpuResult hr) { return hr == kGpuDeviceRemoved; }

}  // namespace

// Answers true only when proven: a bad size, a null pointer or a stride shorter than a row gives
// false, as does the first alpha byte that is not 255. Padding after the pixels is not read.
bool AllPixelsOpaqueBgra32(const std::uint8_t* pixels, int width, int height, int strideBytes) {
  if (!pixels || width <= 0 || height <= 0 || strideBytes < width * 4) return false;
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* row = pixels + static_cast<std::size_t>(strideBytes) * y;
    for (int x = 0; x < width; ++x) {
      if (row[x * 4 + 3] != 255) return false;
    }
  }
  return true;
}

// Compares whole texels, alpha included, with the top left one, so two fully transparent texels of
// different colour count as different. memcpy reads them without needing 4-byte alignment.
bool AllPixelsOneColourBgra32(const std::uint8_t* pixels, int width, int height, int strideBytes) {
  if (!pixels || width <= 0 || height <= 0 || strideBytes < width * 4) return false;
  std::uint32_t first;
  std::memcpy(&first, pixels, 4);
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* row = pixels + static_cast<std::size_t>(strideBytes) * y;
    for (int x = 0; x < width; ++x) {
      std::uint32_t texel;
      std::memcpy(&texel, row + static_cast<std::size_t>(x) * 4, 4);
      if (texel != first) return false;
    }
  }
  return true;
}

// Finds the smallest rectangle around the texels of the area with nonzero alpha; right and bottom
// are exclusive. In a 4x3 picture where only (1,1) and (2,1) show, the rows trim to 1..2 and the
// columns to 1..3, giving {1, 1, 3, 2}. An area with nothing to show gives a default rectangle.
GpuRect ShownBoundsBgra32(const std::uint8_t* pixels, int strideBytes, const GpuRect& area) {
  if (area.right <= area.left || area.bottom <= area.top) return GpuRect{};
  // Rows that cannot be read whole: all of the area may show.
  if (!pixels || area.left < 0 || area.top < 0 || strideBytes < area.right * 4) return area;
  auto alpha = [&](int x, int y) { return pixels[static_cast<std::size_t>(strideBytes) * y + x * 4 + 3]; };
  auto row_shows = [&](int y) {
    for (int x = area.left; x < area.right; ++x) {
      if (alpha(x, y) != 0) return true;
    }
    return false;
  };
  int top = area.top;
  while (top < area.bottom && !row_shows(top)) ++top;
  if (top >= area.bottom) return GpuRect{};
  int bottom = area.bottom;
  while (bottom > top + 1 && !row_shows(bottom - 1)) --bottom;
  // Starts inside out, so the first row sets both edges. Later rows look only at the columns
  // outside the span found so far, since inner ones cannot widen it.
  int left = area.right, right = area.left;
  for (int y = top; y < bottom; ++y) {
    int x = area.left;
    while (x < left && alpha(x, y) == 0) ++x;
    left = std::min(left, x);
    int end = area.right;
    while (end > right && alpha(end - 1, y) == 0) --end;
    right = std::max(right, end);
  }
  return GpuRect{left, top, right, bottom};
}

// ---------------------------------------------------------------------------
// Texture table

int RenderCore::StoreTexture(GpuTexturePtr resource, std::uint32_t width, std::int32_t height, std::uint8_t skip,
                             std::uint8_t opaque, std::uint8_t one_colour, const GpuRect* shown) {
  NoteFrameChange();
  TextureEntry entry{std::move(resource), width, height, skip, 0, opaque, one_colour};
  if (shown) {
    entry.shownKnown = 1;
    entry.shown = *shown;
  }
  std::lock_guard<std::mutex> lock(m_texture_mutex);
  ReleaseRetiredLocked();
  // Freed slots are reused, except while a cover holds sprites: an id released meanwhile must not
  // come to stand for another picture under it, so new textures go to the end.
  if (!m_ui.coverActive || m_held.empty()) {
    for (std::size_t i = 0; i < m_textures.size(); ++i) {
      if (!m_textures[i].resource) {
        m_textures[i] = std::move(entry);
        // Ids are the index plus one, which leaves 0 to mean failure.
        return static_cast<int>(i + 1);
      }
    }
  }
  m_textures.push_back(std::move(entry));
  return static_cast<int>(m_textures.size());
}

// Needs m_texture_mutex held. Drops what the GPU has finished with: an entry goes once the
// completed fence value reaches its own, so one tagged 7 stays at 6 and goes at 7. Without a
// device the limit is the largest value and everything goes.
void RenderCore::ReleaseRetiredLocked() {
  if (m_retired.empty() && m_uploads_in_flight.empty()) return;
  const std::uint64_t completed = m_device ? m_device->GetCompletedFenceValue() : ~0ull;
  std::erase_if(m_retired, [&](const Retired& r) { return r.fence <= completed; });
  std::erase_if(m_uploads_in_flight, [&](const UploadInFlight& u) { return u.fence <= completed; });
}

void RenderCore::ReleaseRetiredResources() {
  std::lock_guard<std::mutex> lock(m_texture_mutex);
  ReleaseRetiredLocked();
}

void RenderCore::ReleaseFinishedUploads() {
  // The batch's staging buffers otherwise wait for the next batch: a still
  // screen would keep the last pictures' pixels twice, once as textures.
  if (!m_batch.open && m_batch.pendingFenceValue != 0 && m_batch.fence &&
      m_batch.fence->GetCompletedValue() >= m_batch.pendingFenceValue) {
    m_batch.buffers.clear();
    m_batch.pendingFenceValue = 0;
  }
  DropIdleOverlayUploads();
  if (!m_retired_overlays.empty()) {
    const std::uint64_t completed = m_device ? m_device->GetCompletedFenceValue() : ~0ull;
    std::erase_if(m_retired_overlays, [&](const RetiredOverlay& r) { return r.fence <= completed; });
  }
  ReleaseRetiredResources();
}

void RenderCore::NoteDeviceLost(GpuResult hr, const char* where) {
  if (!IsLostCode(hr)) return;
  m_lost_pending = 1;
  m_last_lost_hr = hr;
  if (m_multi_core.enabled) {
    m_multi_core.enabled = 0;
    if (m_scaler) m_scaler->SetMultiCoreOptions(m_multi_core);
    DebugPrintf("[RenderCore] DeviceLost: disabling MultiCore scaler (%s)\n", where);
  }
}

// Takes one of three routes: the thread that opened a batch records into its list; without
// m_device the copy is made and waited for; otherwise it is queued with a list of its own, kept
// until a fence passes. A failed recording in a batch is reported, not tried on another route.
bool RenderCore::UploadTexture(const std::uint8_t* pixels, int width, int height, int stride, GpuTexturePtr* out,
                               GpuResult* hr) {
  GpuDevice* gpu = GetD3D12Device();
  // The owner is compared first, so a thread that does not own the batch stops before it reads
  // m_batch.open.
  if (m_batch_owner.load() == std::this_thread::get_id() && m_batch.open && OpenUploadBatchList()) {
    GpuBufferPtr upload;
    if (RecordTextureUploadBgra32(gpu, m_batch.list.get(), pixels, width, height, stride, out, &upload, hr)) {
      m_batch.buffers.push_back(std::move(upload));
      return true;
    }
    return false;
  }
  if (!m_device || !gpu) return CreateTextureFromBgra32(gpu, pixels, width, height, stride, out, hr);
  // The copy is queued ahead of every frame that can show the texture, so
  // nothing waits for it here: its list and staging buffer go once the
  // device fence has passed it.
  std::unique_ptr<GpuCommandList> list;
  GpuTexturePtr texture;
  GpuBufferPtr upload;
  if (!QueueTextureUploadBgra32(gpu, pixels, width, height, stride, &texture, &list, &upload, hr)) return false;
  const std::uint64_t fence = m_device->SignalFence();
  if (fence == 0) {
    gpu->WaitIdle();  // no fence to release them by: the copy ends first
  } else {
    std::lock_guard<std::mutex> lock(m_texture_mutex);
    m_uploads_in_flight.push_back(UploadInFlight{std::move(list), std::move(upload), fence});
  }
  *out = std::move(texture);
  return true;
}

int RenderCore::CreateSystemUiTextureFromBgra32(const std::uint8_t* pixels, int width, int height, int strideBytes) {
  EnsureInitialized();
  if (!m_device || !pixels || width <= 0 || height <= 0 || strideBytes <= 0) return 0;
  ReleaseRetiredResources();
  GpuTexturePtr texture;
  GpuResult hr = kGpuOk;
  if (!UploadTexture(pixels, width, height, strideBytes, &texture, &hr)) {
    {
      std::lock_guard<std::mutex> lock(g_create_fail_mutex);
      const std::uint64_t now = NowMs();
      if (!g_create_fail_logged || now - g_create_fail_log >= 500) {
        g_create_fail_logged = true;
        g_create_fail_log = now;
        DebugPrintf("[RenderCore] CreateSystemUiTextureFromBgra32: CreateTextureFromBgra32 failed hr=0x%08lX\n",
                    static_cast<unsigned long>(static_cast<std::uint32_t>(hr)));
      }
    }
    if (IsLostCode(hr)) NoteDeviceLost(hr, "system UI tex create");
    return 0;
  }
  const bool opaque = AllPixelsOpaqueBgra32(pixels, width, height, strideBytes);
  const bool one_colour = AllPixelsOneColourBgra32(pixels, width, height, strideBytes);
  const GpuRect shown = ShownBoundsBgra32(pixels, strideBytes, GpuRect{0, 0, width, height});
  return StoreTexture(std::move(texture), static_cast<std::uint32_t>(width), height, 0, opaque ? 1 : 0,
                      one_colour ? 1 : 0, &shown);
}

int RenderCore::RegisterTexture(GpuTexturePtr resource, int width, int height) {
  EnsureInitialized();
  if (!resource || width < 1 || height < 1) return 0;
  // No pixels are at hand to check, so the opaque and one-colour flags and the shown rectangle
  // stay at their defaults. StoreTexture locks m_texture_mutex itself, hence the lock only after
  // it.
  const int id = StoreTexture(std::move(resource), static_cast<std::uint32_t>(width), height, 0);
  // Its owner draws into it behind our back: frames showing it always draw.
  std::lock_guard<std::mutex> lock(m_texture_mutex);
  m_textures[static_cast<std::size_t>(id - 1)].external = 1;
  return id;
}

// The GPU may still read the texture, so it is not freed here: it moves to m_retired with a fence
// value signalled after the work queued so far, and ReleaseRetiredLocked frees it later. The
// emptied slot makes the id invalid and lets StoreTexture give it out again. Releasing an id whose
// slot is already empty retires nothing.
void RenderCore::ReleaseTexture(int id) {
  EnsureInitialized();
  NoteFrameChange();
  if (id < 1) return;
  // The fence value is taken before the lock: signalling touches the queue.
  const std::uint64_t fence = m_device ? m_device->SignalFence() : 0;
  std::lock_guard<std::mutex> lock(m_texture_mutex);
  ReleaseRetiredLocked();
  if (static_cast<std::size_t>(id) > m_textures.size()) return;
  TextureEntry& e = m_textures[static_cast<std::size_t>(id - 1)];
  if (!e.resource) return;
  m_retired.push_back(Retired{std::move(e.resource), fence});
  e = TextureEntry{};
}

// The pointer carries no ownership and is good only while something keeps the resource; TextureRef
// hands out a reference that outlives ReleaseTexture. On nullptr the two outputs are left
// untouched.
GpuTexture* RenderCore::GetTextureResource(int id, std::uint32_t* outWidth, std::int32_t* outHeight) {
  std::lock_guard<std::mutex> lock(m_texture_mutex);
  if (id < 1 || static_cast<std::size_t>(id) > m_textures.size()) return nullptr;
  const TextureEntry& e = m_textures[static_cast<std::size_t>(id - 1)];
  if (!e.resource) return nullptr;
  if (outWidth) *outWidth = e.width;
  if (outHeight) *outHeight = e.height;
  return e.resource.get();
}

GpuTexturePtr RenderCore::TextureRef(int id) {
  std::lock_guard<std::mutex> lock(m_texture_mutex);
  if (id < 1 || static_cast<std::size_t>(id) > m_textures.size()) return nullptr;
  return m_textures[static_cast<std::size_t>(id - 1)].resource;
}

void RenderCore::SetTextureOpaque(int id, bool opaque) {
  std::lock_guard<std::mutex> lock(m_texture_mutex);
  if (id < 1 || static_cast<std::size_t>(id) > m_textures.size()) return;
  TextureEntry& e = m_textures[static_cast<std::size_t>(id - 1)];
  if (e.resource) e.opaque = opaque ? 1 : 0;
}

// Everything in m_ui returns to its default except the two fade lengths, which are settings rather
// than state.
void RenderCore::ResetSystemUiLocked() {
  const int in = m_ui.fadeInMs, out = m_ui.fadeOutMs;
  m_ui = SystemUiState{};
  m_ui.fadeInMs = in;
  m_ui.fadeOutMs = out;
}

// Needs m_texture_mutex held and a GPU that is done with the textures, since m_textures and
// m_retired are dropped without a look at any fence. Ids then start again from 1, so the raised
// generation is what tells an old id from a new one. m_uploads_in_flight stays and is swept by its
// fences.
void RenderCore::ReleaseAllTexturesLocked() {
  NoteFrameChange();
  m_current.clear();
  m_held.clear();
  m_textures.clear();
  m_retired.clear();
  m_texture_generation.fetch_add(1);
  ResetSystemUiLocked();
}

void RenderCore::ReleaseAllTextures() {
  EnsureInitialized();
  if (m_device) m_device->WaitForGpu();
  std::lock_guard<std::mutex> lock(m_texture_mutex);
  ReleaseAllTexturesLocked();
}

int RenderCore::LiveTextureCount() {
  std::lock_guard<std::mutex> lock(m_texture_mutex);
  return static_cast<int>(std::count_if(m_textures.begin(), m_textures.end(),
                                        [](const TextureEntry& e) { return e.resource != nullptr; }));
}

std::size_t RenderCore::RetiredCount() {
  std::lock_guard<std::mutex> lock(m_texture_mutex);
  return m_retired.size();
}

std::size_t RenderCore::UploadsInFlightCount() {
  std::lock_guard<std::mutex> lock(m_texture_mutex);
  return m_uploads_in_flight.size();
}

// ---------------------------------------------------------------------------
// Upload paths

bool WaitQueueIdle(GpuDevice* device, GpuResult* outHr, const char* operationName) {
  auto fail = [&](GpuResult hr, const char* what) {
    if (outHr) *outHr = hr;
    DebugOut(std::string("[RenderCore] ") + operationName + what);
    return false;
  };
  // A fence of its own, signalled behind the work already queued: value 1 means the GPU has passed
  // that work. A false return does not mean it has, so a caller must not yet free what the GPU may
  // use; CreateTextureFromBgra32 waits once more in that case.
  std::unique_ptr<GpuFence> fence;
  GpuResult hr = device->CreateFence(0, &fence);
  if (GpuFailed(hr)) return fail(hr, ": CreateFence failed\n");
  hr = device->Signal(fence.get(), 1);
  if (GpuFailed(hr)) return fail(hr, ": queue Signal failed\n");
  if (fence->GetCompletedValue() >= 1) return true;
  if (!fence->Wait(1, 5000)) return fail(static_cast<GpuResult>(0x80070102u), ": WaitForSingleObject timeout\n");
  return true;
}

namespace {

// A texture and its staging buffer, made on the calling thread; the pixels
// go into the buffer on any thread, and the copy is recorded afterwards.
struct TextureUploadParts {
  GpuTexturePtr texture;
  GpuBufferPtr upload;
  std::uint8_t* staging = nullptr;
  GpuFootprint fp;
  int width = 0, height = 0;
};

bool MakeTextureUploadBgra32(GpuDevice* device, int width, int height, TextureUploadParts* parts,
                             GpuResult* outHr) {
  GpuTextureDesc desc;
  desc.width = static_cast<std::uint32_t>(width);
  desc.height = static_cast<std::uint32_t>(height);
  desc.format = GpuFormat::kB8G8R8A8Unorm;
  desc.initial_state = GpuState::kCopyDest;
  GpuResult hr = device->CreateTexture(desc, &parts->texture);
  if (GpuFailed(hr)) {
    if (outHr) *outHr = hr;
    DebugPrintf("[RenderCore] RecordTextureUploadBgra32: CreateCommittedResource(DEFAULT) failed hr=0x%08lX\n",
                static_cast<unsigned long>(static_cast<std::uint32_t>(hr)));
    return false;
  }
  // The footprint gives the row spacing the GPU copy expects, which can be wider than the pixels:
  // D3D12 wants multiples of 256 bytes, so a row of 100 texels has 400 bytes of pixels at a pitch
  // of 512.
  parts->fp = GetCopyableFootprint(desc.width, desc.height, desc.format);
  if (parts->fp.total == 0 || parts->fp.row_pitch == 0) {
    DebugOut("[RenderCore] CreateTextureFromBgra32: GetCopyableFootprints returned empty\n");
    return false;
  }
  hr = device->CreateBuffer(GpuBufferKind::kUpload, parts->fp.total, &parts->upload);
  if (GpuFailed(hr)) {
    if (outHr) *outHr = hr;
    DebugPrintf("[RenderCore] CreateTextureFromBgra32: CreateCommittedResource(UPLOAD) failed hr=0x%08lX\n",
                static_cast<unsigned long>(static_cast<std::uint32_t>(hr)));
    return false;
  }
  parts->staging = parts->upload->Data();
  if (!parts->staging) {
    if (outHr) *outHr = kGpuFail;
    DebugOut("[RenderCore] CreateTextureFromBgra32: upload Map failed\n");
    return false;
  }
  parts->width = width;
  parts->height = height;
  return true;
}

// Copies rows from first up to but not including end. parts is only read and each row has its own
// staging range, so separate bands can be filled on several threads at once.
void FillTextureUploadRows(const TextureUploadParts& parts, const std::uint8_t* pixels, int strideBytes, int first,
                           int end) {
  // Always 4 x width bytes a row, whatever the stride.
  const std::size_t row = static_cast<std::size_t>(parts.width) * 4;
  for (int y = first; y < end; ++y) {
    std::memcpy(parts.staging + parts.fp.offset + static_cast<std::size_t>(parts.fp.row_pitch) * y,
                pixels + static_cast<std::size_t>(strideBytes) * y, row);
  }
}

void FillTextureUploadBgra32(const TextureUploadParts& parts, const std::uint8_t* pixels, int strideBytes) {
  FillTextureUploadRows(parts, pixels, strideBytes, 0, parts.height);
}

// A large picture alone goes in by bands side by side: the staging pages
// are fresh.
void FillTextureUploadInBands(const TextureUploadParts& parts, const std::uint8_t* pixels, int strideBytes) {
  const std::size_t bytes = static_cast<std::size_t>(parts.width) * 4 * static_cast<std::size_t>(parts.height);
  WriteFreshRows(parts.height, bytes,
                 [&](int first, int end) { FillTextureUploadRows(parts, pixels, strideBytes, first, end); });
}

// Only records commands: the texture and the buffer must last until the GPU has run the list. The
// final transition leaves the texture ready for drawing.
void RecordFilledTextureUpload(GpuCommandList* list, const TextureUploadParts& parts) {
  list->CopyBufferToTexture(parts.texture.get(), parts.upload.get(), parts.fp.offset, parts.fp.row_pitch);
  list->Transition(parts.texture.get(), GpuState::kCopyDest, GpuState::kShaderResource);
}

}  // namespace

bool RecordTextureUploadBgra32(GpuDevice* device, GpuCommandList* list, const std::uint8_t* pixels, int width,
                               int height, int strideBytes, GpuTexturePtr* outTexture, GpuBufferPtr* outUpload,
                               GpuResult* outHr) {
  outTexture->reset();
  outUpload->reset();
  if (outHr) *outHr = kGpuOk;
  if (!device || !list || !pixels || width <= 0 || height <= 0 || strideBytes <= 0) return false;
  TextureUploadParts parts;
  if (!MakeTextureUploadBgra32(device, width, height, &parts, outHr)) return false;
  // The pixels are in the staging buffer once this returns, so the caller's memory is no longer
  // needed. The buffer is, until the GPU has run the list.
  FillTextureUploadInBands(parts, pixels, strideBytes);
  RecordFilledTextureUpload(list, parts);
  *outTexture = std::move(parts.texture);
  *outUpload = std::move(parts.upload);
  return true;
}

// Works in three passes: textures and staging buffers are made on this thread, filled and scanned
// side by side, then recorded and stored here in order, so ids[i] belongs to pictures[i]. That
// needs an open batch owned by this thread; otherwise made stays false throughout and each picture
// goes through the single upload.
void RenderCore::CreateSystemUiTexturesFromBgra32(const BgraPixelsView* pictures, int count, int* ids) {
  EnsureInitialized();
  if (count <= 0) return;
  std::fill(ids, ids + count, 0);
  GpuDevice* gpu = GetD3D12Device();
  const bool batch =
      m_device && gpu && m_batch_owner.load() == std::this_thread::get_id() && m_batch.open && OpenUploadBatchList();
  // Most of a picture's upload time is the first touch of its fresh staging
  // memory, which the threads share out among themselves.
  struct Part {
    TextureUploadParts upload;
    bool made = false, opaque = false, oneColour = false;
    GpuRect shown;
  };
  std::vector<Part> parts(static_cast<std::size_t>(count));
  if (batch) {
    ReleaseRetiredResources();
    for (int i = 0; i < count; ++i) {
      const BgraPixelsView& p = pictures[i];
      if (!p.pixels || p.width <= 0 || p.height <= 0 || p.strideBytes <= 0) continue;
      // The error code is not kept: a picture that fails here is tried again alone below, which
      // reports its own error.
      parts[static_cast<std::size_t>(i)].made = MakeTextureUploadBgra32(gpu, p.width, p.height,
                                                                         &parts[static_cast<std::size_t>(i)].upload,
                                                                         nullptr);
    }
    // Each call writes only to its own element of parts, so no lock is needed. Recording into the
    // shared list waits for the last pass, on this thread.
    RunSideBySide(parts.size(), [&](std::size_t i) {
      Part& part = parts[i];
      if (!part.made) return;
      const BgraPixelsView& p = pictures[i];
      FillTextureUploadBgra32(part.upload, p.pixels, p.strideBytes);
      part.opaque = AllPixelsOpaqueBgra32(p.pixels, p.width, p.height, p.strideBytes);
      part.oneColour = AllPixelsOneColourBgra32(p.pixels, p.width, p.height, p.strideBytes);
      part.shown = ShownBoundsBgra32(p.pixels, p.strideBytes, GpuRect{0, 0, p.width, p.height});
    });
  }
  for (int i = 0; i < count; ++i) {
    Part& part = parts[static_cast<std::size_t>(i)];
    const BgraPixelsView& p = pictures[i];
    if (!part.made) {
      // Alone, with the single upload's own reports.
      ids[i] = CreateSystemUiTextureFromBgra32(p.pixels, p.width, p.height, p.strideBytes);
      continue;
    }
    RecordFilledTextureUpload(m_batch.list.get(), part.upload);
    m_batch.buffers.push_back(std::move(part.upload.upload));
    ids[i] = StoreTexture(std::move(part.upload.texture), static_cast<std::uint32_t>(p.width), p.height, 0,
                          part.opaque ? 1 : 0, part.oneColour ? 1 : 0, &part.shown);
  }
}

// Submits the copy without waiting. On success the caller owns the list and the staging buffer and
// must keep both until the GPU is past them: UploadTexture does so by fence,
// CreateTextureFromBgra32 by waiting. On failure outTexture is empty and outList and outUpload are
// untouched.
bool QueueTextureUploadBgra32(GpuDevice* device, const std::uint8_t* pixels, int width, int height, int strideBytes,
                              GpuTexturePtr* outTexture, std::unique_ptr<GpuCommandList>* outList,
                              GpuBufferPtr* outUpload, GpuResult* outHr) {
  outTexture->reset();
  if (outHr) *outHr = kGpuOk;
  if (!device) return false;
  std::unique_ptr<GpuCommandList> list;
  GpuResult hr = device->CreateCommandList(&list);
  if (GpuFailed(hr) || GpuFailed(hr = list->Reset())) {
    if (outHr) *outHr = hr;
    DebugOut("[RenderCore] CreateTextureFromBgra32: CreateCommandList failed\n");
    return false;
  }
  GpuTexturePtr texture;
  GpuBufferPtr upload;
  if (!RecordTextureUploadBgra32(device, list.get(), pixels, width, height, strideBytes, &texture, &upload, outHr)) {
    return false;
  }
  hr = list->Close();
  if (GpuFailed(hr)) {
    if (outHr) *outHr = hr;
    DebugOut("[RenderCore] CreateTextureFromBgra32: Close failed\n");
    return false;
  }
  GpuCommandList* lists[] = {list.get()};
  hr = device->ExecuteCommandLists(lists, 1);
  if (GpuFailed(hr)) {
    if (outHr) *outHr = hr;
    return false;
  }
  *outTexture = std::move(texture);
  *outList = std::move(list);
  *outUpload = std::move(upload);
  return true;
}

// The blocking form: the list and the staging buffer are locals, so the queue has to be done with
// the copy before they go out of scope at return.
bool CreateTextureFromBgra32(GpuDevice* device, const std::uint8_t* pixels, int width, int height, int strideBytes,
                             GpuTexturePtr* outTexture, GpuResult* outHr) {
  std::unique_ptr<GpuCommandList> list;
  GpuTexturePtr texture;
  GpuBufferPtr upload;
  if (!QueueTextureUploadBgra32(device, pixels, width, height, strideBytes, &texture, &list, &upload, outHr)) {
    return false;
  }
  if (!WaitQueueIdle(device, outHr, "CreateTextureFromBgra32")) {
    device->WaitIdle();  // the list and the buffer go only after the GPU is done
    return false;
  }
  *outTexture = std::move(texture);
  return true;
}

// Only marks the batch open; the list is opened by the first upload, so an empty batch submits
// nothing. A second call before EndTextureUploadBatch changes nothing, and the first thread stays
// the owner.
void RenderCore::BeginTextureUploadBatch() {
  EnsureInitialized();
  if (m_device && !m_batch.open) {
    m_batch.open = true;
    m_batch.listOpen = false;
    m_batch_owner.store(std::this_thread::get_id());
  }
}

// Makes the list ready to record, once per batch. On false the callers fall back to uploads
// outside the batch.
bool RenderCore::OpenUploadBatchList() {
  if (m_batch.listOpen) return true;
  GpuDevice* gpu = GetD3D12Device();
  if (!gpu) return false;
  if (!m_batch.list && GpuFailed(gpu->CreateCommandList(&m_batch.list))) {
    m_batch.list.reset();
    return false;
  }
  if (!m_batch.fence) {
    if (GpuFailed(gpu->CreateFence(0, &m_batch.fence))) {
      m_batch.fence.reset();
      return false;
    }
    m_batch.fenceCounter = 0;
  }
  if (m_batch.pendingFenceValue != 0 && m_batch.fence->GetCompletedValue() < m_batch.pendingFenceValue) {
    // The last batch still waits on the queue behind the frames drawn since
    // (a software device may be a few frames behind): its list and buffers go
    // once the device fence passes it, and this batch records into a new list
    // instead of waiting for it. A few such lists at most.
    const std::uint64_t fence = m_device ? m_device->SignalFence() : 0;
    std::unique_ptr<GpuCommandList> fresh;
    std::lock_guard<std::mutex> lock(m_texture_mutex);
    // Handing the old batch over takes a fence value to release it by, room in m_uploads_in_flight
    // and a new command list. The room is checked once, before the list and each buffer add an
    // entry: a batch of three pictures adds four.
    if (fence != 0 && m_uploads_in_flight.size() < kMaxUploadsInFlight && !GpuFailed(gpu->CreateCommandList(&fresh))) {
      m_uploads_in_flight.push_back(UploadInFlight{std::move(m_batch.list), nullptr, fence});
      for (GpuBufferPtr& buffer : m_batch.buffers) m_uploads_in_flight.push_back(UploadInFlight{nullptr, std::move(buffer), fence});
      m_batch.list = std::move(fresh);
    } else {
      // Otherwise the old batch is waited for, as its list is about to be reused and its buffers
      // freed.
      m_batch.fence->Wait(m_batch.pendingFenceValue, 10000);
    }
  }
  m_batch.buffers.clear();
  m_batch.pendingFenceValue = 0;
  if (GpuFailed(m_batch.list->Reset())) return false;
  m_batch.listOpen = true;
  return true;
}

void RenderCore::EndTextureUploadBatch() {
  EnsureInitialized();
  NoteFrameChange();
  if (!m_batch.open) return;
  m_batch.open = false;
  m_batch_owner.store(std::thread::id());
  if (!m_batch.listOpen) return;
  m_batch.listOpen = false;
  GpuDevice* gpu = GetD3D12Device();
  if (!gpu || GpuFailed(m_batch.list->Close())) {
    m_batch.buffers.clear();
    return;
  }
  GpuCommandList* lists[] = {m_batch.list.get()};
  gpu->ExecuteCommandLists(lists, 1);
  ++m_batch.fenceCounter;
  // Without a signal no fence value tells when the copies end, so the GPU is waited for before the
  // buffers go.
  if (GpuFailed(gpu->Signal(m_batch.fence.get(), m_batch.fenceCounter))) {
    if (m_device) m_device->WaitForGpu();
    m_batch.buffers.clear();
    return;
  }
  // Ties the buffers to this batch: after the third submit the value is 3, and
  // ReleaseFinishedUploads frees them once the fence reaches 3, unless the next
  // OpenUploadBatchList deals with them first.
  m_batch.pendingFenceValue = m_batch.fenceCounter;
}

// Waits for the batch and the slots before dropping their objects, as the GPU may still read the
// staging memory. The counters return to 0 with the fences, because a new fence starts at 0 and an
// old higher value would look unreached.
void RenderCore::ReleaseUploadObjects() {
  if (m_batch.fence && m_batch.pendingFenceValue) m_batch.fence->Wait(m_batch.pendingFenceValue, 2000);
  m_batch.list.reset();
  m_batch.fence.reset();
  m_batch.buffers.clear();
  m_batch.listOpen = false;
  m_batch.pendingFenceValue = 0;
  m_batch.fenceCounter = 0;
  std::lock_guard<std::mutex> lock(m_texture_mutex);
  for (UploadSlot& slot : m_slots) {
    if (slot.fence && slot.fenceValue) slot.fence->Wait(slot.fenceValue, 2000);
    slot = UploadSlot{};
  }
}

// Rewrites a texture in place, so its id stays valid. Returns 0 when the copy is queued, 1 when
// the slot's last copy is still running and the texture was left alone, 2 on bad input or failure.
// Each slot has its own list, fence and staging buffer, so different slots can have copies under
// way together.
int RenderCore::UpdateTexturePixelsBgra32(int slotIndex, int textureId, const std::uint8_t* pixels, int width,
                                          int height, int strideBytes) {
  EnsureInitialized();
  GpuDevice* gpu = GetD3D12Device();
  if (slotIndex < 0 || slotIndex >= kUploadSlotCount || !gpu || !pixels || width <= 0 || height <= 0 ||
      strideBytes <= 0) {
    return 2;
  }
  // Held to the end: the entry must not be released, nor moved by a growing m_textures, while e
  // refers to it.
  std::lock_guard<std::mutex> lock(m_texture_mutex);
  if (textureId < 1 || static_cast<std::size_t>(textureId) > m_textures.size()) return 2;
  TextureEntry& e = m_textures[static_cast<std::size_t>(textureId - 1)];
  if (!e.resource || e.width != static_cast<std::uint32_t>(width) || e.height != height) return 2;
  UploadSlot& slot = m_slots[static_cast<std::size_t>(slotIndex)];
  if (!slot.list && GpuFailed(gpu->CreateCommandList(&slot.list))) {
    slot.list.reset();
    return 2;
  }
  if (!slot.fence) {
    if (GpuFailed(gpu->CreateFence(0, &slot.fence))) {
      slot.fence.reset();
      return 2;
    }
    slot.fenceValue = 0;
  }
  // The GPU may still be reading the staging buffer: with fenceValue 4 and 3 completed, the call
  // gives up instead of overwriting it. Replacing the buffer and resetting the list below both
  // rely on this check.
  if (slot.fence->GetCompletedValue() < slot.fenceValue) return 1;
  const GpuFootprint fp = GetCopyableFootprint(e.width, static_cast<std::uint32_t>(e.height), e.resource->Format());
  if (fp.total == 0) return 2;
  if (!slot.upload || slot.upload->Size() < fp.total) {
    slot.upload.reset();
    if (GpuFailed(gpu->CreateBuffer(GpuBufferKind::kUpload, fp.total, &slot.upload))) {
      slot.upload.reset();
      return 2;
    }
  }
  std::uint8_t* dst = slot.upload->Data();
  const std::size_t row = std::min<std::size_t>(fp.row_size, static_cast<std::size_t>(strideBytes));
  for (std::uint32_t y = 0; y < fp.rows; ++y) {
    std::memcpy(dst + fp.offset + static_cast<std::size_t>(fp.row_pitch) * y,
                pixels + static_cast<std::size_t>(strideBytes) * y, row);
  }
  GpuCommandList* list = slot.list.get();
  if (GpuFailed(list->Reset())) return 2;
  e.opaque = 0;  // unknown contents should the copy below fail
  e.oneColour = 0;
  e.shownKnown = 0;
  if (std::find(m_rewritten.begin(), m_rewritten.end(), e.resource.get()) == m_rewritten.end()) {
    m_rewritten.push_back(e.resource.get());
  }
  // Uploads leave textures in the shader state, so the copy is framed by a change to the copy
  // state and back, and the next update finds the texture as this one did.
  list->Transition(e.resource.get(), GpuState::kShaderResource, GpuState::kCopyDest);
  list->CopyBufferToTexture(e.resource.get(), slot.upload.get(), fp.offset, fp.row_pitch);
  list->Transition(e.resource.get(), GpuState::kCopyDest, GpuState::kShaderResource);
  if (GpuFailed(list->Close())) return 2;
  GpuCommandList* lists[] = {list};
  if (GpuFailed(gpu->ExecuteCommandLists(lists, 1))) return 2;
  ++slot.fenceValue;
  if (GpuFailed(gpu->Signal(slot.fence.get(), slot.fenceValue))) return 2;
  e.opaque = AllPixelsOpaqueBgra32(pixels, width, height, strideBytes) ? 1 : 0;
  e.oneColour = AllPixelsOneColourBgra32(pixels, width, height, strideBytes) ? 1 : 0;
  e.shown = ShownBoundsBgra32(pixels, strideBytes, GpuRect{0, 0, width, height});
  e.shownKnown = 1;
  NoteFrameChange();
  return 0;
}

// Works through slot 0 alone. true also covers a busy slot, where the texture keeps its old pixels
// and this call's are not taken.
bool RenderCore::UpdateTexturePixels(int textureId, const std::uint8_t* pixels, int width, int height,
                                     int strideBytes) {
  return UpdateTexturePixelsBgra32(0, textureId, pixels, width, height, strideBytes) != 2;
}

}  // namespace torvex
