// The Scene3D view: all state of the Scene3D script object in one
// process-wide record. First its renderer, then the scene: camera and frame
// settings, lights, the items with their instance lists, the textures the
// scene made, the image layer that shows the renderer's target and the
// bookkeeping of the per-frame draw. The 2D side never waits for 3D: when
// 3D cannot start, scripts are told so and 2D keeps running.
// Main thread only (the texture list also takes its own mutex).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "runtime/scene3d/gpu_renderer3d.h"
#include "runtime/scene3d/table_cap.h"

namespace torvex {

class RenderCore;
struct Scene3DModel;

/// One drawable entry of the scene: a mesh with a material, its world
/// matrix, flags, levels of detail and instance list, as the renderer takes it.
using Scene3DItem = vk3d::DrawItem3D;

/// Where an item is, from which its world matrix is built.
struct Scene3DItemTransform {
  float position[3] = {0, 0, 0};
  float rotation[3] = {0, 0, 0};  ///< degrees
  float scale[3] = {1, 1, 1};
};

/// The progress curves of tweens: 1 ease-out cubic, 2 ease-in cubic,
/// 3 smooth step, anything else linear. t at or below 0 gives 0, at or
/// above 1 gives 1.
float ApplyEasing(float t, int easing);

struct Scene3DTransformTween {
  int item = 0;
  Scene3DItemTransform from, to;
  float elapsed = 0, duration = 0;
  int easing = 0;
};

struct Scene3DOpacityTween {
  int item = 0;
  float from = 1, to = 1;
  float elapsed = 0, duration = 0;
  int easing = 0;
};

struct Scene3DSpin {
  int item = 0;
  float speed[3] = {0, 0, 0};  ///< degrees per second
};

struct Scene3DLightTween {
  int light = 0;  ///< counted from 0
  float from[3] = {0, 0, 0}, to[3] = {0, 0, 0};
  float elapsed = 0, duration = 0;
  int easing = 0;
};

struct Scene3DCameraTween {
  bool active = false;
  float fromEye[3] = {0, 0, 0}, fromTarget[3] = {0, 0, 0};
  float toEye[3] = {0, 0, 0}, toTarget[3] = {0, 0, 0};
  float elapsed = 0, duration = 0;
  int easing = 0;
};

/// The longest step one drawn frame advances the tweens by, in seconds.
inline constexpr float kScene3DMaxFrameStep = 0.1f;

/// The most copies one instanced item can draw.
inline constexpr std::int32_t kScene3DMaxInstances = 200000;
inline constexpr int kScene3DLayerCount = 20;
/// The most lights a scene keeps.
inline constexpr std::size_t kScene3DMaxLights = 8;

/// What the view does to the 2D side's image layers; the program installs
/// the API host's (runtime/app). Unset members do nothing.
struct Scene3DLayerHooks {
  /// Shows the texture (borrowed, not released by the layer) on the layer
  /// at (0, 0), opaque, with nothing moving, and recomposes the frame.
  std::function<void(int layer, int texture, int width, int height)> bindTexture;
  /// Releases the layer's own textures, marks it unused and recomposes.
  std::function<void(int layer)> releaseLayer;
  /// Two 0/1 values of the 2D composition for the attach line.
  std::function<bool()> titleShowing;
  std::function<bool()> logoBackground;
  /// Tells a file a model asks for (the model or one of its buffers) that
  /// the game's files do not hold (the missing-resource notice).
  std::function<void(std::string_view name)> missingFile;
};
void SetScene3DLayerHooks(Scene3DLayerHooks hooks);

struct Scene3DView {
  /// The most items a scene is given until it is emptied (each is drawn
  /// every frame), the most models loaded at once by script and the most
  /// materials the scene keeps.
  static constexpr std::size_t kMaxItems = 16384;
  static constexpr std::size_t kMaxModels = 256;
  static constexpr std::size_t kMaxMaterials = 4096;

  Scene3DView();

  vk3d::Dx12Renderer3D ownRenderer;
  /// The renderer in use: the view's own, or a stand-in a test puts there.
  vk3d::IRenderer3D* renderer = &ownRenderer;
  vk3d::Camera3D camera;
  vk3d::FrameSettings3D frameSettings;
  std::vector<vk3d::Light3D> lights;
  std::vector<Scene3DItem> items;
  /// Per item, same index: the transform its world matrix comes from.
  std::vector<Scene3DItemTransform> transforms;
  std::vector<Scene3DTransformTween> transformTweens;
  std::vector<Scene3DOpacityTween> opacityTweens;
  std::vector<Scene3DSpin> spins;
  std::vector<Scene3DLightTween> lightTweens;
  Scene3DCameraTween cameraTween;
  std::uint64_t lastTickMs = 0;
  /// The per-frame draw runs only while set (scripts and the action run set it).
  bool active = false;
  int layerIndex = -1;
  int drawCount = 0;
  int loggedDrawCount = -1;
  bool emptyLogged = false;  ///< never reset: written once per process
  std::mutex mutex;          ///< guards sceneTextures
  /// Every texture made for the scene, released when it ends.
  std::vector<int> sceneTextures;
  std::unordered_map<std::string, int> textureCache;
  std::uint32_t deviceGenerationSeen = 0;
  bool deviceLost = false;
  /// Per item id: the instance matrices and the largest count allowed.
  std::map<int, std::vector<vk3d::Matrix4>> instances;
  std::map<int, std::int32_t> instanceCapacity;
  /// Per renderer material id: the copy the material setters change.
  std::map<int, vk3d::Material3D> materials;
  /// Per renderer mesh id: the CPU copy of a mesh the scene built, for colliders.
  std::map<int, vk3d::MeshData3D> meshData;
  /// Counts ClearItems calls: item ids kept from before a clear name other
  /// items (or none) after it.
  std::uint32_t itemClears = 0;
  /// The render core the renderer binds to; null: the process-wide one.
  RenderCore* renderCore = nullptr;
  /// The loaded models, model id i + 1 in slot i; only appended to, and
  /// emptied with the scene.
  std::vector<std::shared_ptr<Scene3DModel>> models;
  /// When the models last stepped their clips (0: not yet).
  std::uint64_t modelTickMs = 0;
  vk3d::TableCap3D itemCap, modelCap, materialCap;

  /// The model of a 1-based id; null for any other id.
  Scene3DModel* FindModel(int id);
  /// Loads, uploads and appends the model file; its id, 0 when the path is
  /// empty, the renderer not ready, the file unreadable or kMaxModels
  /// models are loaded. A file it asks for that is not there goes to the
  /// missing-resource notice; in debug mode any other refusal writes the
  /// reader's reason with the model's name to the debug log.
  int LoadModel(const std::string& path);
  /// The first model loaded from exactly this path; 0 when none.
  int FindModelByPath(const std::string& path) const;
  /// Every model steps its clip by the time since the last call (at most
  /// kScene3DMaxFrameStep; the first call only notes the time).
  void AdvanceModels(std::uint64_t now_ms);
  /// Destroys every model and its renderer objects.
  void ClearModels();
  /// The texture of a picture file for a model or a material, one per path;
  /// 0 when it cannot be read.
  int LoadModelTexture(const std::string& path);
  /// Takes the item out of the drawing for good: its meshes and instances
  /// are cleared and its tweens and spin dropped; the id stays taken.
  /// Unknown ids do nothing.
  void RemoveItem(int id);

  /// Appends the item with a transform at the origin; its 1-based id, 0
  /// (nothing added) when the items are full.
  int AddItem(const Scene3DItem& item);
  /// Whether `count` more items fit; the first refusal is logged.
  bool HasItemRoom(std::size_t count);
  /// Uploads the mesh and keeps its CPU copy; its id, 0 when the renderer
  /// is not ready or the upload failed.
  int AddMesh(const vk3d::MeshData3D& data);
  /// Keeps a copy of the mesh under an id above 0.
  void RegisterMeshData(int id, const vk3d::MeshData3D& data);
  const vk3d::MeshData3D* FindMeshData(int id) const;
  /// A material of the colour (0..255 each; below 255 alpha blends), metallic
  /// 0..1 and roughness 0.04..1, kept in the materials; 0 when the renderer
  /// is not ready or the materials are full.
  int CreateMaterial(int r, int g, int b, int a, float metallic, float roughness);
  /// The kept material of a ready renderer; null for ids not above 0 or unknown.
  vk3d::Material3D* FindMaterial(int id);
  /// Hands the kept material to the renderer again.
  void UpdateMaterial(int id);
  /// An item whose id lies within the item list.
  Scene3DItem* FindItem(int id);
  /// The transform of an id within both lists.
  Scene3DItemTransform* FindTransform(int id);
  /// Rebuilds the item's world matrix from its transform (a scale of
  /// exactly 0 draws as 0.0001); nothing for an id without either.
  void UpdateItemTransform(int id);
  /// One step of every tween and spin by dt seconds.
  void AdvanceTweens(float dt);
  /// An item of (mesh, material) with room for `count` copies (at most
  /// kScene3DMaxInstances), none of them in use yet; its id, or 0 without
  /// a mesh or a count.
  int CreateInstances(int mesh, int material, std::int32_t count);
  /// Instance `index` of an instanced item := the placement (uniform scale,
  /// 1 when not above 0); the list grows with identity entries up to it.
  /// False without an instance list or for an index outside its capacity.
  bool SetInstance(int item, std::int32_t index, const float position[3], const float rotation_degrees[3],
                   float scale);
  /// The list's length := count, at most its capacity; false without a
  /// list or for a negative count.
  bool SetInstanceCount(int item, std::int32_t count);
  /// Empties the items with their transforms, tweens, spins and instance
  /// tables, and the models' part lists (their ids would name later items);
  /// lights, their tweens and the camera tween stay.
  void ClearItems();

  bool IsRendererReady() const { return renderer != nullptr && renderer->IsReady(); }
  /// Ready with a target texture (the script getter isReady).
  bool IsReadyWithTarget() const { return IsRendererReady() && renderer->GetTargetTextureId() != 0; }
  void AddTexture(int id) {
    std::lock_guard<std::mutex> lock(mutex);
    sceneTextures.push_back(id);
  }

  /// Makes a target of the size (width below 1: 1280, height below 1: 720,
  /// each at most 8192) and starts drawing; false when 3D cannot start.
  bool Begin(int width, int height);
  /// Shows the target on image layer 0..19, after building the pipelines
  /// that the scene's items draw through (PreparePipelines).
  bool Attach(int layer);
  /// Builds every pipeline the items as they are now would draw through,
  /// in sight or not, so that the frame that first shows one does not build
  /// it; the number built.
  int PreparePipelines();
  /// Before the game's first 3D view (the program calls it once the story
  /// has left the title): the view's own renderer, not yet started, builds
  /// the pipelines of a first view on a thread of its own, so that the
  /// first set-up finds them made (see Dx12Renderer3D::StartPipelineWarmUp).
  void StartPipelineWarmUp();
  void SetActive(bool on) { active = on; }
  /// Stops drawing, empties the scene and frees the layer; the target,
  /// camera and settings stay.
  void End();
  /// True when this call found a new device generation and dropped the scene.
  bool CheckDeviceRecreated();
  /// The per-frame draw: advances the tweens by the time since the last
  /// drawn frame (at most kScene3DMaxFrameStep) and draws the items.
  void DrawFrame();
  /// Answers and clears the device-lost flag.
  bool TakeDeviceLost() {
    const bool lost = deviceLost;
    deviceLost = false;
    return lost;
  }

 private:
  RenderCore* Core() const;
  /// The item's instance array and count := its list's.
  void PointItemAtInstances(int item);
};

/// The process-wide 3D view.
Scene3DView& GetScene3DView();

}  // namespace torvex
