// Draws the player's current frame over a whole render target of a
// Dx12Context: one texture refreshed from the 32-bit surface, one triangle
// covering the target, point or linear sampling. Owns the recovery of a
// texture that cannot be refreshed (device made again, then the software
// rasteriser). Used by one thread at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/gpu.h"
#include "plugin/theora/present/texture_uploader.h"

namespace veltheora {

class Dx12Context;
class DibSurface;

// Draws the movie frame, here with a pipeline of the GPU layer over Vulkan.
class Dx12Presenter final {
 public:
  explicit Dx12Presenter(Dx12Context* context = nullptr) : context_(context) {}

  bool Create(torvex::GpuDevice* device);
  void ReleaseResources();
  void Destroy() { ReleaseResources(); }
  void SetScaleMode(int mode);
  bool EnsureTextureFrom(torvex::GpuDevice* device, torvex::GpuCommandList* list, const DibSurface* surface);
  bool TryEnsureTextureWithRecovery(const DibSurface* surface);
  /// Records the drawing of the texture over the whole target.
  void Draw(torvex::GpuCommandList* list, torvex::GpuTexture* target, int width, int height);
  /// Compiles one stage; false with the compiler's text in the log.
  bool CompileShader(const char* label, const std::string& source, const char* entry, const char* target,
                     std::vector<std::uint32_t>* out);
  void CreateSampler();
  static std::string FormatHr(std::uint32_t code);

  const torvex::GpuTexturePtr& texture() const { return texture_; }
  int scaleMode() const { return scaleMode_; }
  TextureUploader& uploader() { return uploader_; }

 private:
  torvex::GpuTexturePtr texture_;
  torvex::GpuFormat textureFormat_ = torvex::GpuFormat::kUnknown;
  std::unique_ptr<torvex::GpuDescriptorHeap> srvHeap_;
  std::unique_ptr<torvex::GpuDescriptorHeap> samplerHeap_;
  std::unique_ptr<torvex::GpuRootSignature> rootSignature_;
  std::unique_ptr<torvex::GpuPipelineState> pipelineState_;
  int scaleMode_ = 1;
  TextureUploader uploader_;
  torvex::GpuDevice* device_ = nullptr;
  Dx12Context* context_ = nullptr;
};

}  // namespace veltheora
