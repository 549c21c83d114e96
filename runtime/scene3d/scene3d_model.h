// A glTF or GLB model in the 3D scene: the file's document, the renderer's
// meshes and materials made from it, its scene items once placed, the pose
// of its nodes with the joint palettes of its skins, and the playback of
// one clip with an optional crossfade from the one before. The view keeps
// the models; a model's id is its 1-based place in the view's list.
// Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/scene3d/gltf_reader.h"
#include "runtime/scene3d/math3d.h"

namespace torvex {

struct Scene3DView;

/// One scene item the model made: the node it draws, the skin that bends
/// it (-1: none) and the item's id.
struct ModelPart {
  std::int32_t node = -1;
  std::int32_t skin = -1;
  std::int32_t item = 0;
};

/// The model file reader: resolves the name as the game's other files are
/// (packs, overlay, search folders, any separator and letter case) and
/// succeeds only with at least one byte.
bool ReadStreamedModelFile(const std::string& path, std::vector<std::uint8_t>& bytes);

struct Scene3DModel {
  explicit Scene3DModel(Scene3DView* view);
  ~Scene3DModel();
  Scene3DModel(const Scene3DModel&) = delete;
  Scene3DModel& operator=(const Scene3DModel&) = delete;

  GltfDocument document;
  std::string sourcePath;  ///< as given to LoadGltf
  std::vector<std::vector<int>> meshIds;  ///< per mesh, per primitive (0: not uploaded)
  std::vector<int> materialIds;
  int defaultMaterialId = 0;
  std::vector<ModelPart> parts;
  std::vector<vk3d::NodeTransform> restPose;
  std::vector<vk3d::NodeTransform> pose;
  std::vector<vk3d::Matrix4> globalMatrices;
  /// Per skin, one matrix per joint; items point into these lists, which
  /// keep their length once placed.
  std::vector<std::vector<vk3d::Matrix4>> jointPalettes;
  vk3d::NodeTransform placement;
  std::int32_t clip = -1;
  bool loop = true;
  float time = 0;  ///< seconds played, not wrapped
  float speed = 1;
  bool visible = true;
  std::int32_t fadeClip = -1;
  float fadeTime = 0;
  bool fadeLoop = true;
  float fadeDuration = 0;
  float fadeElapsed = 0;  ///< real seconds, whatever the speed
  std::vector<vk3d::NodeTransform> fadePose;
  bool loaded = false;
  std::string lastError;

  /// Reads the file through `reader`; false with lastError on failure.
  bool LoadGltf(const std::string& path, const GltfFileReader& reader);
  /// Textures, materials (and the model's default one) and meshes on the
  /// view's renderer, then the rest pose. False only when the model is not
  /// loaded or the renderer is not ready; a texture, material or mesh the
  /// renderer refuses stays 0.
  bool BuildRendererResources();
  /// Destroys the meshes and materials (with a ready renderer) and takes
  /// the model's items out of the drawing.
  void ReleaseRendererResources();
  /// Forgets the renderer's ids without a GPU call (the device is gone).
  void AbandonRendererResources();
  /// Makes one scene item a drawable primitive, once; the part count.
  int Place();
  void UpdateJointPalettes();
  /// The node matrices, palettes and item worlds from `pose`.
  void ApplyPose();
  /// Starts clip (-1 stops and shows the rest pose at once), fading from
  /// the clip playing over `fade` seconds when above 0; false for a clip
  /// out of range.
  bool Play(std::int32_t clip_index, bool loop_clip, float fade);
  /// One step of dt seconds of the playing clip and of a crossfade.
  void Update(float dt);
  void SetVisible(bool on);
  /// The first clip of that name, -1 when none.
  std::int32_t FindAnimation(const std::string& name) const;

  /// A node and where it stands in the scene.
  struct NodeWorld {
    std::int32_t node = -1;
    vk3d::Matrix4 world;
  };
  /// Drives the pose from outside (a ragdoll): playback stops, the given
  /// nodes take their world matrices (their scale stays) and the others
  /// follow their parents. An empty list changes nothing.
  void SetNodeWorldMatrices(const std::vector<NodeWorld>& nodes);

 private:
  Scene3DView* m_view;
};

}  // namespace torvex
