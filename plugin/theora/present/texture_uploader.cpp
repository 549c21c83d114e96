/*
 * Carries the pixels of a surface to the GPU in two stages: the CPU copies rows into an upload
 * buffer, then a buffer-to-texture copy is recorded into the caller's list. One entry point makes
 * the texture, the other refills the presenter's; both share MakeUploadBuffer and the retry count.
 * After a recorded copy the texture is left in the shader resource state, which the refill expects
 * on entry. The buffer moves to pending_, because the copy reads it only when the list executes.
 */
#include "plugin/theora/present/texture_uploader.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <exception>
#include <thread>

#include "plugin/theora/core/dib_surface.h"
#include "plugin/theora/core/library_log.h"
#include "plugin/theora/present/frame_presenter.h"

namespace veltheora {

namespace {

// Counts all tries, not the extra ones. The pause also follows the last failure, so giving up
// costs about 4 ms of sleep on the calling thread.
constexpr int kAttempts = 2;

void PauseBeforeRetry() { std::this_thread::sleep_for(std::chrono::milliseconds(2)); }

// The layout comes from the texture, not from the surface, so a refill is laid out for the
// texture's size even if the surface has another.
torvex::GpuFootprint FootprintOf(const torvex::GpuTexture& texture) {
  return torvex::GetCopyableFootprint(texture.Width(), texture.Height(), texture.Format());
}

std::uint32_t Code(torvex::GpuResult r) { return static_cast<std::uint32_t>(r); }

// Records the copy of the buffer's rows into the texture (in kCopyDest).
void RecordCopy(torvex::GpuCommandList* list, torvex::GpuTexture* texture, torvex::GpuBuffer* buffer,
                const torvex::GpuFootprint& footprint) {
  list->CopyBufferToTexture(texture, buffer, footprint.offset, footprint.row_pitch);
}

}  // namespace

// Returns null after the second failed attempt. The existing flag only picks the wording of the
// log lines.
torvex::GpuBufferPtr TextureUploader::MakeUploadBuffer(torvex::GpuDevice* device, const DibSurface& surface,
                                                       const torvex::GpuFootprint& footprint, bool existing) {
  torvex::GpuBufferPtr buffer;
  for (int attempt = 1; attempt <= kAttempts; ++attempt) {
    const torvex::GpuResult r = device->CreateBuffer(torvex::GpuBufferKind::kUpload, footprint.total, &buffer);
    if (!torvex::GpuFailed(r) && buffer) break;
    buffer.reset();
    if (existing) {
      Log(kLogWarn, "UploadToExistingTexture: upload heap attempt ", attempt, " failed, hr=0x", Hex8(Code(r)));
    } else {
      Log(kLogWarn, "Upload heap creation attempt ", attempt, " failed, hr=0x", Hex8(Code(r)));
    }
    PauseBeforeRetry();
    if (attempt == kAttempts) {
      if (existing) {
        Log(kLogError, "UploadToExistingTexture: upload heap failed, hr=0x", Hex8(Code(r)));
      } else {
        Log(kLogError, "Upload heap creation failed permanently, hr=0x", Hex8(Code(r)));
      }
      return nullptr;
    }
  }
  // Rows of the surface at its stride into the padded rows of the buffer.
  const std::uint32_t rows = std::min<std::uint32_t>(footprint.rows, static_cast<std::uint32_t>(surface.height));
  // The smaller of the two sizes keeps memcpy inside both rows. For a texture 640 pixels wide and
  // a surface with a stride of 1280, row_size is 2560 and 1280 bytes are copied per row.
  const std::size_t rowBytes =
      std::min<std::size_t>(footprint.row_size, static_cast<std::size_t>(surface.stride));
  // Source and destination step differently. With a stride of 400 and a row_pitch of 512, row 3 is
  // read from byte 1200 and written at offset + 1536.
  for (std::uint32_t y = 0; y < rows; ++y) {
    std::memcpy(buffer->Data() + footprint.offset + static_cast<std::size_t>(y) * footprint.row_pitch,
                surface.bits() + static_cast<std::size_t>(y) * surface.stride, rowBytes);
  }
  return buffer;
}

// On false, *out keeps what it held, so the caller's earlier texture survives a failed upload.
bool TextureUploader::UploadToD3D12Texture(torvex::GpuDevice* device, torvex::GpuCommandList* list,
                                           const DibSurface* surface, torvex::GpuTexturePtr* out) {
  if (surface == nullptr || !surface->HasBitmap()) return false;
  if (!enabled) {
    Log(kLogInfo, "UploadToD3D12Texture: DX12 disabled by owner, skipping upload");
    return false;
  }
  if (device == nullptr || list == nullptr || out == nullptr) return false;
  Log(kLogInfo, "UploadToD3D12Texture: surface size = ", surface->width, "x", surface->height,
      ", bpp=", surface->bitsPerPixel, ", stride=", surface->stride);
  // Sampled B8G8R8A8 textures are guaranteed by the layer's devices.
  Log(kLogInfo, "FormatSupport: TEX2D=", 1, ", SRV=", 1);
  torvex::GpuTextureDesc desc;
  desc.width = static_cast<std::uint32_t>(surface->width);
  desc.height = static_cast<std::uint32_t>(surface->height);
  desc.format = torvex::GpuFormat::kB8G8R8A8Unorm;
  // Created ready to receive the copy, so no barrier is needed before it.
  desc.initial_state = torvex::GpuState::kCopyDest;
  torvex::GpuTexturePtr texture;
  const torvex::GpuResult created = device->CreateTexture(desc, &texture);
  if (torvex::GpuFailed(created) || !texture) {
    // Counts failed texture creations in a row; buffer and copy failures don't add to it, and one
    // created texture sets it back to 0. The advice below is logged from the fourth failure on.
    ++consecutiveFailures;
    Log(kLogError, "CreateCommittedResource failed, hr=0x", Hex8(Code(created)),
        ", reason=0x", Hex8(Code(device->GetDeviceRemovedReason())));
    if (consecutiveFailures > 3) Log(kLogWarn, "DX12 upload failed repeatedly; recommend device recreate or fallback");
    return false;
  }
  consecutiveFailures = 0;
  const torvex::GpuFootprint footprint = FootprintOf(*texture);
  if (footprint.total == 0) {
    Log(kLogWarn, "UploadToD3D12Texture: uploadSize==0, skipping upload");
    *out = std::move(texture);
    return true;
  }
  torvex::GpuBufferPtr buffer = MakeUploadBuffer(device, *surface, footprint, false);
  if (!buffer) return false;
  bool copied = false;
  for (int attempt = 1; attempt <= kAttempts && !copied; ++attempt) {
    // RecordCopy returns no result, so an exception is the only sign of failure that leads to a
    // second try.
    try {
      RecordCopy(list, texture.get(), buffer.get(), footprint);
      copied = true;
    } catch (const std::exception&) {
      Log(kLogWarn, "UpdateSubresources threw exception on attempt ", attempt);
      PauseBeforeRetry();
    } catch (...) {
      Log(kLogWarn, "UpdateSubresources unknown exception on attempt ", attempt);
      PauseBeforeRetry();
    }
  }
  if (!copied) {
    Log(kLogError, "UpdateSubresources failed permanently, hr=0x", Hex8(Code(torvex::kGpuFail)),
        ", devRemovedReason=0x", Hex8(Code(device->GetDeviceRemovedReason())));
    return false;
  }
  // Recorded behind the copy, so the GPU finishes writing before a later draw in the list samples
  // the texture.
  list->Transition(texture.get(), torvex::GpuState::kCopyDest, torvex::GpuState::kShaderResource);
  // This frees the buffer of the previous upload, so the list that read it must have finished by
  // now. The fence wait in Dx12Context::Present provides that between frames.
  pending_ = std::move(buffer);
  *out = std::move(texture);
  return true;
}

// The presenter is used only to reach its texture, which must already exist and be in the shader
// resource state.
bool TextureUploader::UploadToExistingTexture(torvex::GpuDevice* device, torvex::GpuCommandList* list,
                                              const DibSurface* surface, Dx12Presenter* presenter) {
  if (surface == nullptr || !surface->HasBitmap() || presenter == nullptr || !presenter->texture()) return false;
  if (!enabled) {
    Log(kLogInfo, "UploadToExistingTexture: DX12 disabled by owner, skipping upload");
    return false;
  }
  if (device == nullptr || list == nullptr) {
    Log(kLogError, "UploadToExistingTexture: failed to GetDevice");
    return false;
  }
  torvex::GpuTexture* texture = presenter->texture().get();
  const torvex::GpuFootprint footprint = FootprintOf(*texture);
  // Nothing to copy counts as success; the texture keeps its content and state, and no command is
  // recorded.
  if (footprint.total == 0) {
    Log(kLogWarn, "UploadToExistingTexture: uploadSize==0, skipping upload");
    return true;
  }
  // Nothing waits here; the caller must have seen the previous frame finish before it refills the
  // texture.
  Log(kLogInfo, "UploadToExistingTexture: ensure resource is free on GPU before upload (caller may wait on fence)");
  torvex::GpuBufferPtr buffer = MakeUploadBuffer(device, *surface, footprint, true);
  if (!buffer) return false;
  // Comes after the buffer is made, so a failed allocation returns with no barrier recorded and
  // the texture still ready for sampling.
  list->Transition(texture, torvex::GpuState::kShaderResource, torvex::GpuState::kCopyDest);
  bool copied = false;
  for (int attempt = 1; attempt <= kAttempts && !copied; ++attempt) {
    try {
      RecordCopy(list, texture, buffer.get(), footprint);
      copied = true;
    } catch (...) {
      Log(kLogWarn, "UploadToExistingTexture: UpdateSubresources attempt ", attempt, " failed");
      PauseBeforeRetry();
    }
  }
  // The texture goes back to the sampled state either way, so the next
  // frame finds it where it expects it.
  list->Transition(texture, torvex::GpuState::kCopyDest, torvex::GpuState::kShaderResource);
  if (!copied) {
    Log(kLogError, "UploadToExistingTexture: update failed, hr=0x", Hex8(Code(torvex::kGpuFail)));
    return false;
  }
  // Reached only when the copy was recorded; on failure pending_ still holds the buffer of the
  // last good upload.
  pending_ = std::move(buffer);
  return true;
}

}  // namespace veltheora
