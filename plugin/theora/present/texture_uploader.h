// Puts one 32-bit surface into the presenter's texture: a new texture with
// its first copy, or a copy into the existing one. Both only record into the
// caller's open command list; the upload buffer lives until the next call,
// after the owner's per-frame fence wait.
#pragma once

#include <cstdint>

#include "platform/gpu.h"

namespace veltheora {

class DibSurface;
class Dx12Presenter;

class TextureUploader final {
 public:
  bool UploadToD3D12Texture(torvex::GpuDevice* device, torvex::GpuCommandList* list, const DibSurface* surface,
                            torvex::GpuTexturePtr* out);
  bool UploadToExistingTexture(torvex::GpuDevice* device, torvex::GpuCommandList* list, const DibSurface* surface,
                               Dx12Presenter* presenter);
  /// Drops the buffer of the last upload (its copy has run).
  void ReleasePending() { pending_.reset(); }

  bool enabled = true;
  std::int32_t consecutiveFailures = 0;

 private:
  /// An upload buffer filled with the surface's rows, two attempts.
  torvex::GpuBufferPtr MakeUploadBuffer(torvex::GpuDevice* device, const DibSurface& surface,
                                        const torvex::GpuFootprint& footprint, bool existing);
  torvex::GpuBufferPtr pending_;
};

}  // namespace veltheora
