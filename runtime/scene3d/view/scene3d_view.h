// The 3D view: its renderer, the textures the 3D scene owns, its fog and
// culling switches, and the scene items with their instance lists.
#pragma once

#include <array>
#include <cstdint>
#include <map>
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

/// A 4 x 4 matrix of one drawn copy, column-major.
using Scene3DMatrix = std::array<float, 16>;

/// One drawable entry of the scene: a mesh with a material and a transform.
struct Scene3DItem {
  int mesh = 0;
  int material = 0;
  float position[3] = {0, 0, 0};
  float rotation[3] = {0, 0, 0};  ///< degrees
  float scale[3] = {1, 1, 1};
  bool visible = true;
  float opacity = 1;
  /// An instanced item draws its mesh once per matrix in use; null for an
  /// item drawn once.
  const std::vector<Scene3DMatrix>* instances = nullptr;
  std::size_t instancesInUse = 0;
};

/// The most copies one instanced item can draw.
inline constexpr std::int32_t kScene3DMaxInstances = 200000;

struct Scene3DView {
  std::mutex mutex;  ///< guards texture_ids
  Dx12Renderer3D* renderer = nullptr;
  /// Textures released when the 3D scene ends.
  std::vector<int> texture_ids;
  bool fog = false;
  float fogColour[3] = {160 / 255.0f, 180 / 255.0f, 210 / 255.0f};  ///< 0..1
  float fogStart = 20, fogEnd = 120;
  bool frustumCulling = true;
  /// Set by a script (and by the action mode's run); the view draws only
  /// while set.
  bool active = false;
  std::vector<Scene3DItem> items;
  /// Per item id: the instance matrices and the largest count allowed.
  std::map<int, std::vector<Scene3DMatrix>> instances;
  std::map<int, std::int32_t> instanceCapacity;

  /// Appends the item; its 1-based id.
  int AddItem(const Scene3DItem& item);
  /// An item of (mesh, material) with room for `count` copies (at most
  /// kScene3DMaxInstances), none of them in use yet; its id, or 0 without
  /// a mesh or a count.
  int CreateInstances(int mesh, int material, std::int32_t count);
  /// Empties the items and their instance tables.
  void ClearItems();

  bool IsRendererReady() const { return renderer != nullptr && renderer->IsReady(); }
  void AddTexture(int id) {
    std::lock_guard<std::mutex> lock(mutex);
    texture_ids.push_back(id);
  }
};

/// The process-wide 3D view.
Scene3DView& GetScene3DView();

}  // namespace torvex
