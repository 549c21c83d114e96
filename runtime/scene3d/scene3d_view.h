// The 3D view: its renderer, the textures the 3D scene owns, and its fog
// and culling switches.
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

namespace torvex {

/// The renderer of the 3D view. Until the 3D scene is built it is never
/// ready and makes no textures.
class Dx12Renderer3D {
 public:
  virtual ~Dx12Renderer3D() = default;
  virtual bool IsReady() const { return false; }
  /// A texture of the 3D renderer from BGRA32 pixels; 0 on failure.
  virtual int CreateTextureFromBgra32(const std::uint8_t* pixels, int width, int height, int stride, int flags) {
    (void)pixels, (void)width, (void)height, (void)stride, (void)flags;
    return 0;
  }
};

struct Scene3DView {
  std::mutex mutex;  ///< guards texture_ids
  Dx12Renderer3D* renderer = nullptr;
  /// Textures released when the 3D scene ends.
  std::vector<int> texture_ids;
  bool fog = false;
  float fogColour[3] = {160 / 255.0f, 180 / 255.0f, 210 / 255.0f};  ///< 0..1
  float fogStart = 20, fogEnd = 120;
  bool frustumCulling = true;

  bool IsRendererReady() const { return renderer != nullptr && renderer->IsReady(); }
  void AddTexture(int id) {
    std::lock_guard<std::mutex> lock(mutex);
    texture_ids.push_back(id);
  }
};

/// The process-wide 3D view.
Scene3DView& GetScene3DView();

}  // namespace torvex
