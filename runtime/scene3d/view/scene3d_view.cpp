/*
 * Keeps the 3D scene and carries it from set-up to teardown. Begin starts the renderer and makes a
 * target, Attach shows that target on an image layer, DrawFrame steps the tweens and draws the
 * items into it, and End empties the scene again. An item id is its index in items plus 1, with
 * transforms kept at the same index, so a removed item is blanked in place and later ids keep
 * their meaning. Begin and DrawFrame first compare the device generation, because a new device
 * leaves the scene's meshes, materials and textures dead.
 */
#include "runtime/scene3d/view/scene3d_view.h"

#include <algorithm>

#include "platform/clock.h"
#include "runtime/scene3d/scene3d_model.h"
#include "runtime/scene3d/view/scene3d_tweens.h"
#include "runtime/core/debug_log.h"
#include "runtime/core/diag_log.h"
#include "runtime/core/log_excerpt.h"
#include "runtime/core/run_mode.h"
#include "runtime/render/render_core.h"
#include "runtime/render/texture_registry.h"
#include "runtime/storage/storage_resolver.h"

namespace torvex {
namespace {

// The static lives inside the function so that it is built on first use, whatever order the
// program's other statics are built in.
Scene3DLayerHooks& LayerHooks() {
  static Scene3DLayerHooks hooks;
  return hooks;
}

constexpr float kDegreesToRadians = 0.017453292f;

constexpr const char* kUnavailableLine = "[3D] 使えない環境（2D はそのまま動きます）\n";

}  // namespace

void SetScene3DLayerHooks(Scene3DLayerHooks hooks) { LayerHooks() = std::move(hooks); }

Scene3DView::Scene3DView() = default;

RenderCore* Scene3DView::Core() const { return renderCore != nullptr ? renderCore : &GetRenderCore(); }

bool Scene3DView::HasItemRoom(std::size_t count) {
  return !itemCap.Full(items.size(), count, kMaxItems, "[3D] アイテムの数");
}

// Both lists grow together, which keeps one id valid for both: the first item gets id 1 at index
// 0, and 0 stays free to mean refused. Growing may move the storage, so pointers from FindItem or
// FindTransform must not be kept across a call.
int Scene3DView::AddItem(const Scene3DItem& item) {
  if (!HasItemRoom(1)) return 0;
  items.push_back(item);
  transforms.emplace_back();
  return static_cast<int>(items.size());
}

int Scene3DView::AddMesh(const vk3d::MeshData3D& data) {
  if (!IsRendererReady()) return 0;
  const int id = renderer->CreateMesh(data);
  if (id > 0) RegisterMeshData(id, data);
  return id;
}

void Scene3DView::RegisterMeshData(int id, const vk3d::MeshData3D& data) {
  if (id > 0) meshData[id] = data;
}

const vk3d::MeshData3D* Scene3DView::FindMeshData(int id) const {
  const auto found = meshData.find(id);
  return found == meshData.end() ? nullptr : &found->second;
}

int Scene3DView::CreateMaterial(int r, int g, int b, int a, float metallic, float roughness) {
  if (!IsRendererReady() || materialCap.Full(materials.size(), 1, kMaxMaterials, "[3D] 材質の数")) return 0;
  vk3d::Material3D material;
  const int channels[4] = {r, g, b, a};
  // Channels are clamped before scaling: 300 becomes 255 and gives 1.0, -5 gives 0.0, 51 gives
  // 0.2.
  for (int i = 0; i < 4; ++i) material.baseColor[i] = static_cast<float>(std::clamp(channels[i], 0, 255)) / 255.0f;
  material.metallic = std::clamp(metallic, 0.0f, 1.0f);
  material.roughness = std::clamp(roughness, 0.04f, 1.0f);
  material.alphaMode = a < 255 ? 2 : 0;
  const int id = renderer->CreateMaterial(material);
  // The copy is kept because the setters edit single fields and UpdateMaterial then sends the
  // whole material again.
  if (id > 0) materials[id] = material;
  return id;
}

// The pointer leads into a map node, so adding other materials does not move it; End or a device
// change ends its life.
vk3d::Material3D* Scene3DView::FindMaterial(int id) {
  if (!IsRendererReady() || id <= 0) return nullptr;
  const auto found = materials.find(id);
  return found == materials.end() ? nullptr : &found->second;
}

// Edits made through FindMaterial reach the renderer only through this call.
void Scene3DView::UpdateMaterial(int id) {
  if (vk3d::Material3D* material = FindMaterial(id)) renderer->UpdateMaterial(id, *material);
}

Scene3DItem* Scene3DView::FindItem(int id) {
  if (id < 1 || static_cast<std::size_t>(id) > items.size()) return nullptr;
  return &items[static_cast<std::size_t>(id - 1)];
}

Scene3DItemTransform* Scene3DView::FindTransform(int id) {
  if (FindItem(id) == nullptr || static_cast<std::size_t>(id) > transforms.size()) return nullptr;
  return &transforms[static_cast<std::size_t>(id - 1)];
}

void Scene3DView::UpdateItemTransform(int id) {
  const Scene3DItemTransform* t = FindTransform(id);
  if (t == nullptr) return;
  float scale[3];
  // A scale of 0 on an axis would flatten the matrix and leave it without an inverse. Negative
  // scales pass unchanged and mirror the item.
  for (int i = 0; i < 3; ++i) scale[i] = t->scale[i] == 0 ? 0.0001f : t->scale[i];
  const vk3d::Quaternion q = vk3d::Quaternion::FromEuler(t->rotation[0] * kDegreesToRadians,
                                                         t->rotation[1] * kDegreesToRadians,
                                                         t->rotation[2] * kDegreesToRadians);
  items[static_cast<std::size_t>(id - 1)].world = vk3d::ComposeTrs(t->position, q, scale);
}

// Sets the capacity once: asking for 500000 copies gives 200000, and asking for 50 gives 50.
// SetInstance and SetInstanceCount later stay within it.
int Scene3DView::CreateInstances(int mesh, int material, std::int32_t count) {
  if (mesh <= 0 || count <= 0) return 0;
  Scene3DItem item;
  item.mesh = mesh;
  item.material = material;
  const int id = AddItem(item);
  if (id == 0) return 0;
  const std::int32_t limit = count < kScene3DMaxInstances ? count : kScene3DMaxInstances;
  std::vector<vk3d::Matrix4>& list = instances[id];
  // Reserving the full capacity now means that filling the list later does not move the matrices
  // the item points to.
  list.reserve(static_cast<std::size_t>(limit));
  instanceCapacity[id] = limit;
  // Looked up only after AddItem, whose push_back may have moved the items.
  Scene3DItem& added = items[static_cast<std::size_t>(id - 1)];
  added.instances = list.data();
  added.instanceCount = 0;
  return id;
}

bool Scene3DView::SetInstance(int item, std::int32_t index, const float position[3], const float rotation_degrees[3],
                              float scale) {
  const float s = scale > 0 ? scale : 1.0f;
  const float scales[3] = {s, s, s};
  const vk3d::Quaternion q = vk3d::Quaternion::FromEuler(
      rotation_degrees[0] * kDegreesToRadians, rotation_degrees[1] * kDegreesToRadians,
      rotation_degrees[2] * kDegreesToRadians);
  const auto list = instances.find(item);
  if (list == instances.end() || index < 0) return false;
  const auto capacity = instanceCapacity.find(item);
  if (capacity == instanceCapacity.end() || index >= capacity->second) return false;
  std::vector<vk3d::Matrix4>& matrices = list->second;
  // Writing index 5 into an empty list makes 6 entries, and all 6 count as drawn at once, so a
  // caller that fills out of order shows the unset ones too. A lower index never shortens the
  // list.
  if (static_cast<std::size_t>(index) >= matrices.size()) matrices.resize(static_cast<std::size_t>(index) + 1);
  matrices[static_cast<std::size_t>(index)] = vk3d::ComposeTrs(position, q, scales);
  PointItemAtInstances(item);
  return true;
}

bool Scene3DView::SetInstanceCount(int item, std::int32_t count) {
  const auto list = instances.find(item);
  if (list == instances.end() || count < 0) return false;
  const auto capacity = instanceCapacity.find(item);
  const std::int32_t limit = capacity == instanceCapacity.end() ? 0 : capacity->second;
  // With a capacity of 100, a count of 150 gives 100. Shrinking drops the matrices past the end,
  // so growing again brings back default entries and not the old placements.
  list->second.resize(static_cast<std::size_t>(std::min(count, limit)));
  PointItemAtInstances(item);
  return true;
}

void Scene3DView::PointItemAtInstances(int item) {
  Scene3DItem* drawn = FindItem(item);
  // A removed item has mesh 0. Leaving here also keeps the lookup below from creating an empty
  // list for it.
  if (drawn == nullptr || drawn->mesh == 0) return;
  std::vector<vk3d::Matrix4>& matrices = instances[item];
  drawn->instances = matrices.data();
  drawn->instanceCount = static_cast<std::int32_t>(matrices.size());
}

// The part lists go first because they hold item ids, and after the clear the same numbers are
// given out again from 1.
void Scene3DView::ClearItems() {
  for (const std::shared_ptr<Scene3DModel>& model : models) {
    if (model != nullptr) model->parts.clear();
  }
  items.clear();
  transforms.clear();
  transformTweens.clear();
  opacityTweens.clear();
  spins.clear();
  instances.clear();
  instanceCapacity.clear();
  itemCap = vk3d::TableCap3D{};
  // Code that keeps item ids can compare this count with the one it saw earlier to tell that its
  // ids are stale.
  ++itemClears;
}

// Erasing the entry would shift each later item down by one and make their ids name the wrong
// items, so the slot is emptied instead. It still counts toward kMaxItems until ClearItems.
void Scene3DView::RemoveItem(int id) {
  if (id < 1 || static_cast<std::size_t>(id) > items.size()) return;
  Scene3DItem& item = items[static_cast<std::size_t>(id - 1)];
  item.visible = false;
  item.mesh = item.lod1Mesh = item.lod2Mesh = 0;
  // The pointer is dropped before the erase below frees the matrices it leads to.
  item.instances = nullptr;
  item.instanceCount = 0;
  instances.erase(id);
  instanceCapacity.erase(id);
  auto of_item = [id](const auto& entry) { return entry.item == id; };
  std::erase_if(transformTweens, of_item);
  std::erase_if(opacityTweens, of_item);
  std::erase_if(spins, of_item);
}

// Can be called again while running: with the same size and a live target it only sets active, and
// with another size it makes a new target. A request of 0 x 9000 becomes 1280 x 8192.
bool Scene3DView::Begin(int width, int height) {
  if (width < 1) width = 1280;
  if (height < 1) height = 720;
  width = std::min(width, 8192);
  height = std::min(height, 8192);
  // Must come before the reuse test below, or a target that belonged to the old device could pass
  // as still usable.
  CheckDeviceRecreated();
  if (renderer == nullptr) {
    DiagLog::Write(kUnavailableLine);
    return false;
  }
  if (!(renderer->IsReady() && renderer->GetWidth() == width && renderer->GetHeight() == height &&
        renderer->GetTargetTextureId() != 0)) {
    const std::uint64_t start = NowUs();
    if (!renderer->IsReady() && !renderer->Initialize(Core())) {
      DiagLog::Write(kUnavailableLine);
      return false;
    }
    if (!renderer->CreateTarget(width, height)) {
      DiagLog::Write(kUnavailableLine);
      return false;
    }
    // A new target answers the loss, so the flag is cleared here; reusing the present target
    // leaves it as it was.
    deviceLost = false;
    DiagLog::Writef("[3D] 描画先を用意した（%.1fms）\n", static_cast<double>(NowUs() - start) / 1000.0);
    // A new size released the old target: the layer that showed it shows
    // the new one at once instead of keeping a freed id.
    if (layerIndex >= 0 && layerIndex < kScene3DLayerCount && LayerHooks().bindTexture) {
      LayerHooks().bindTexture(layerIndex, renderer->GetTargetTextureId(), renderer->GetWidth(),
                               renderer->GetHeight());
    }
  }
  active = true;
  DiagLog::Writef("[3D] 開始 %dx%d\n", width, height);
  return true;
}

// Needs a target from Begin. The layer number is remembered so that Begin can rebind a resized
// target and End can free the layer.
bool Scene3DView::Attach(int layer) {
  if (layer < 0 || layer >= kScene3DLayerCount) {
    DiagLog::Write("[3D] 層の番号が範囲外\n");
    return false;
  }
  const int id = renderer != nullptr ? renderer->GetTargetTextureId() : 0;
  if (id == 0) {
    DiagLog::Write("[3D] まだ描画先が無いので層へ載せられない\n");
    return false;
  }
  const Scene3DLayerHooks& hooks = LayerHooks();
  const int title = hooks.titleShowing && hooks.titleShowing() ? 1 : 0;
  const int logo = hooks.logoBackground && hooks.logoBackground() ? 1 : 0;
  DiagLog::Writef("[3D] 層 %d へ載せた（テクスチャ %d / %dx%d） タイトル表示中=%d ロゴ背景=%d\n", layer, id,
                  renderer->GetWidth(), renderer->GetHeight(), title, logo);
  // The view is set up: what its first frames would build is built now,
  // while the layers below still show the picture before it.
  PreparePipelines();
  if (hooks.bindTexture) hooks.bindTexture(layer, id, renderer->GetWidth(), renderer->GetHeight());
  layerIndex = layer;
  return true;
}

// Records a frame with the same calls as DrawFrame but finishes with PrepareFramePipelines in
// place of EndFrame. The two must stay alike, since something DrawFrame alone submits would have
// its pipeline built during a visible frame.
int Scene3DView::PreparePipelines() {
  if (!IsRendererReady() || items.empty()) return 0;
  const std::uint64_t start = NowUs();
  renderer->BeginFrame(camera, frameSettings);
  renderer->SetLights(lights.empty() ? nullptr : lights.data(), static_cast<int>(lights.size()));
  for (const Scene3DItem& item : items) renderer->Draw(item);
  const int built = renderer->PrepareFramePipelines();
  if (built > 0) {
    DiagLog::Writef("[3D] 描く前にパイプラインを %d 本作った（%.1fms）\n", built,
                    static_cast<double>(NowUs() - start) / 1000.0);
  }
  return built;
}

void Scene3DView::StartPipelineWarmUp() {
  // Limited to the view's own renderer before it starts; once it is ready, or another renderer is
  // set, the call does nothing.
  if (renderer == &ownRenderer && !ownRenderer.IsReady()) ownRenderer.StartPipelineWarmUp(Core());
}

Scene3DModel* Scene3DView::FindModel(int id) {
  if (id < 1 || static_cast<std::size_t>(id) > models.size()) return nullptr;
  return models[static_cast<std::size_t>(id - 1)].get();
}

// The model joins the list only after both reading and uploading succeed. On failure the local
// pointer is its only owner here, so what was half built goes with it, and no slot or id is used
// up.
int Scene3DView::LoadModel(const std::string& path) {
  if (path.empty() || !IsRendererReady()) return 0;
  // Streamed models that went leave empty slots, which do not count.
  const auto loaded = std::count_if(models.begin(), models.end(), [](const auto& m) { return m != nullptr; });
  if (modelCap.Full(static_cast<std::size_t>(loaded), 1, kMaxModels, "[3D] モデルの数")) return 0;
  auto model = std::make_shared<Scene3DModel>(this);
  // The reader stops at the first file it cannot read; one the game's
  // files do not hold is remembered for the notice.
  std::string missing;
  const GltfFileReader reader = [&missing](const std::string& name, std::vector<std::uint8_t>& bytes) {
    if (ReadStreamedModelFile(name, bytes)) return true;
    std::string resolved;
    // Only a name that does not resolve counts as missing. A file that is found but cannot be read
    // leaves this empty, and the failure is then reported through the debug log.
    if (!StorageResolver::Instance().ResolvePath(name, &resolved)) missing = name;
    return false;
  };
  const bool read = model->LoadGltf(path, reader);
  if (read && model->BuildRendererResources()) {
    models.push_back(std::move(model));
    return static_cast<int>(models.size());
  }
  if (!missing.empty() && LayerHooks().missingFile) LayerHooks().missingFile(missing);
  // A missing model file says all there is to say.
  if (IsDebugMode() && missing != path) {
    const std::string why = read ? std::string("描画の準備ができない") : model->lastError;
    DebugLog("[3D] モデルを読めない: " + LogExcerpt(path, 120) + "（" + LogExcerpt(why, 160) + "）\n");
  }
  return 0;
}

int Scene3DView::FindModelByPath(const std::string& path) const {
  if (path.empty()) return 0;
  for (std::size_t i = 0; i < models.size(); ++i) {
    if (models[i] != nullptr && models[i]->sourcePath == path) return static_cast<int>(i) + 1;
  }
  return 0;
}

// With no models the time is not noted, so the first call after a load only starts the clock.
// Afterwards a call 16 ms later steps 0.016 s, while one 4 s later steps the cap of 0.1 s.
void Scene3DView::AdvanceModels(std::uint64_t now_ms) {
  if (models.empty()) return;
  const std::uint64_t last = modelTickMs;
  modelTickMs = now_ms;
  if (last == 0) return;
  const float dt = std::min(static_cast<float>(now_ms - last) / 1000.0f, kScene3DMaxFrameStep);
  for (const std::shared_ptr<Scene3DModel>& model : models) {
    if (model != nullptr) model->Update(dt);
  }
}

void Scene3DView::ClearModels() {
  models.clear();
  modelCap = vk3d::TableCap3D{};
  // Back to 0, so models loaded later do not step over the time in which there were none.
  modelTickMs = 0;
}

void Scene3DView::End() {
  active = false;
  // The models destroy their own meshes and materials before the tables go.
  ClearModels();
  // Also stops the light and camera tweens, which ClearItems leaves running.
  Scene3DTween::StopAll(*this);
  ClearItems();
  lights.clear();
  meshData.clear();
  materials.clear();
  materialCap = vk3d::TableCap3D{};
  if (renderer != nullptr) renderer->Clear();
  std::vector<int> textures;
  {
    // The list is swapped out under the lock and released after it, so the mutex is not held
    // during the renderer and registry calls.
    std::lock_guard<std::mutex> lock(mutex);
    textures.swap(sceneTextures);
  }
  for (int id : textures) {
    if (id <= 0) continue;
    // The renderer is asked first; a texture it does not destroy is released by the render core
    // instead.
    if (renderer == nullptr || !renderer->DestroyTexture(id)) Core()->ReleaseTexture(id);
    UntrackTextureResource(id);
  }
  // The cache maps paths to texture ids, which would now name released textures.
  textureCache.clear();
  if (layerIndex >= 0 && layerIndex < kScene3DLayerCount && LayerHooks().releaseLayer) {
    LayerHooks().releaseLayer(layerIndex);
  }
  layerIndex = -1;
  DiagLog::Write("[3D] 終了\n");
}

// The new generation is stored at once, so one change is reported by one call only. Lights, camera
// and frame settings survive, but items, meshes and materials must be built again by the caller
// after Begin.
bool Scene3DView::CheckDeviceRecreated() {
  const std::uint32_t generation = Core()->GetDeviceGeneration();
  if (generation == deviceGenerationSeen) return false;
  deviceGenerationSeen = generation;
  // The models' meshes and materials died with the device: no GPU call.
  for (const std::shared_ptr<Scene3DModel>& model : models) {
    if (model != nullptr) model->AbandonRendererResources();
  }
  ClearModels();
  // With no renderer running there is no scene on the device to lose; the first Begin normally
  // passes through here and just notes the generation.
  if (!IsRendererReady()) return false;
  DiagLog::Write("[3D] デバイスが作り直された。場面を捨てて作り直しを待つ\n");
  ClearItems();
  meshData.clear();
  materials.clear();
  materialCap = vk3d::TableCap3D{};
  std::vector<int> textures;
  {
    std::lock_guard<std::mutex> lock(mutex);
    textures.swap(sceneTextures);
  }
  // The resources died with the device; only the registry forgets them.
  for (int id : textures) {
    if (id > 0) UntrackTextureResource(id);
  }
  textureCache.clear();
  renderer->AbandonDevice();
  // Stays set until TakeDeviceLost reads it or Begin makes a new target.
  deviceLost = true;
  return true;
}

void Scene3DView::DrawFrame() {
  if (!active) return;
  if (CheckDeviceRecreated() || !IsRendererReady()) return;
  const std::uint64_t now = NowMs();
  // The first frame steps nothing; a frame after a long pause at most the cap.
  const float step =
      lastTickMs == 0 ? 0.0f : std::min(static_cast<float>(now - lastTickMs) / 1000.0f, kScene3DMaxFrameStep);
  lastTickMs = now;
  // Runs before the empty check, so camera and light tweens keep moving even while the scene has
  // no items.
  if (step > 0) AdvanceTweens(step);
  if (items.empty()) {
    if (!emptyLogged) {
      emptyLogged = true;
      DiagLog::Write("[3D] 置いてある物が 0 件（描くものが無い）\n");
    }
    return;
  }
  renderer->BeginFrame(camera, frameSettings);
  renderer->SetLights(lights.empty() ? nullptr : lights.data(), static_cast<int>(lights.size()));
  for (const Scene3DItem& item : items) renderer->Draw(item);
  renderer->EndFrame();
  drawCount = renderer->GetDrawCount();
  // Logs only when the number drawn changes. The logged value starts at -1, so the first frame is
  // written even if it drew 0.
  if (drawCount != loggedDrawCount) {
    loggedDrawCount = drawCount;
    DiagLog::Writef("[3D] 描画: 置いた物 %d 件 / 実際に描いた %d 件 / 光 %d 個 / 層 %d\n",
                    static_cast<int>(items.size()), drawCount, static_cast<int>(lights.size()), layerIndex);
  }
}

Scene3DView& GetScene3DView() {
  static Scene3DView s_view;
  return s_view;
}

}  // namespace torvex
