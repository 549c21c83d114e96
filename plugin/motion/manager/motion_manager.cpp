/*
 * Keeps the loaded models and the live instances that name them, advances the instances each
 * update, and draws them in software or on the GPU. Instances find their model by name on every
 * use, so unloading a model first destroys the instances made from it. Update() writes each
 * instance's parameter map in a fixed sequence; Render() turns that map into meshes, draws them
 * into a canvas or GPU target, and hands the resulting texture to the host's callbacks. The meshes
 * of the last render stay on the instance, where HitTest() reads them. Update() and Render() do
 * nothing before Init() or after Shutdown().
 */
#include "plugin/motion/manager/motion_manager.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/debug_output.h"

namespace velmotion {
namespace {

// Both renderers skip a drawable whose part opacity is at or below this, so a part at the very end
// of its fade is no longer drawn.
constexpr float kPartHidden = 0.002f;

void Log(const char* text) { torvex::DebugOut(text); }

template <typename... Args>
void LogF(const char* format, Args... args) {
  torvex::DebugPrintf(format, args...);
}

// Only all-lower and all-upper case match: "a.Mmd" returns false, and LoadModel() then takes the
// other loader.
bool EndsWithMmd(const std::string& path) {
  if (path.size() < 4) return false;
  const std::string tail = path.substr(path.size() - 4);
  return tail == ".mmd" || tail == ".MMD";
}

// Even-odd rule over the polygon's edges.
bool PolygonContains(const std::vector<Vec2>& polygon, float px, float py) {
  // Fewer than three points enclose no area. This also keeps polygon.size() - 1 below from
  // wrapping round on an empty list.
  if (polygon.size() < 3) return false;
  bool inside = false;
  for (std::size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++) {
    const Vec2 a = polygon[i];
    const Vec2 b = polygon[j];
    // An edge counts only if its ends lie on different sides of the line y = py, so horizontal
    // edges are skipped and the division never has a zero divisor. Each crossing to the right of
    // the point flips the answer. For the square (0,0)-(10,10) and the point (5,5), the edge at x
    // = 0 fails 5 < 0 and the edge at x = 10 passes: one flip, so inside.
    if ((py < a.y) != (py < b.y) && px < (py - a.y) * (b.x - a.x) / (b.y - a.y) + a.x) inside = !inside;
  }
  return inside;
}

// Takes the sign of the point's cross product with each edge. Mixed signs mean it lies outside;
// all of one sign, or zero, mean inside, so either winding works and points on an edge count as
// hits.
bool TriangleContains(Vec2 a, Vec2 b, Vec2 c, float px, float py) {
  const float d1 = (a.y - b.y) * (px - b.x) - (py - b.y) * (a.x - b.x);
  const float d2 = (b.y - c.y) * (px - c.x) - (b.x - c.x) * (py - c.y);
  const float d3 = (c.y - a.y) * (px - a.x) - (c.x - a.x) * (py - a.y);
  const bool negative = d1 < 0 || d2 < 0 || d3 < 0;
  const bool positive = d1 > 0 || d2 > 0 || d3 > 0;
  return !(negative && positive);
}

// Red goes in the lowest byte and alpha in the highest: r=255, g=128, b=0, a=255 gives 0xFF0080FF.
std::uint32_t PackColour(const Rgba8& c) {
  return static_cast<std::uint32_t>(c.r) | (static_cast<std::uint32_t>(c.g) << 8) |
         (static_cast<std::uint32_t>(c.b) << 16) | (static_cast<std::uint32_t>(c.a) << 24);
}

}  // namespace

namespace {
// Second pointer to the manager that Get() creates, so the unload function can reach it. It stays
// null if Get() was never called, and unloading then has nothing to free.
MotionManager* g_manager = nullptr;

// Runs when the library is unloaded (or the process ends). A manager the
// host has shut down refers to nothing of the host's any more and is freed,
// so loading and unloading the library leaks nothing; one still holding GPU
// resources is left alone, as the device they belong to may be gone already.
__attribute__((destructor)) void FreeManagerAtUnload() {
  if (g_manager != nullptr && g_manager->Idle()) {
    delete g_manager;
    g_manager = nullptr;
  }
}
}  // namespace

// Creates the manager on the first call. The static is a plain pointer, so the manager is not
// destroyed with the other statics at exit; FreeManagerAtUnload() decides whether to delete it.
MotionManager& MotionManager::Get() {
  static MotionManager* manager = g_manager = new MotionManager();
  return *manager;
}

// Copies the callbacks, so the caller's struct need not outlive the call. Null leaves them empty,
// which is allowed: release, upload and draw are each checked for null before use.
void MotionManager::Init(const DrawCallbacks* callbacks) {
  m_callbacks = callbacks != nullptr ? *callbacks : DrawCallbacks{};
  m_initialised = true;
  Log("[velmotion] MotionManager::Init — 初期化完了\n");
}

// The order matters. GPU textures and targets are released while the renderer still exists, and
// the instances give back their host textures before the callbacks are cleared. Handles start
// again at 1 afterwards.
void MotionManager::Shutdown() {
  ReleaseGpuResources();
  m_renderer.reset();
  for (auto& [handle, instance] : m_instances) ReleaseInstance(instance.get());
  m_instances.clear();
  m_models.clear();
  m_callbacks = {};
  m_gpu_output = nullptr;
  m_initialised = false;
  m_next_handle = 1;
  m_global_wind_x = m_global_wind_y = 0.0f;
  Log("[velmotion] MotionManager::Shutdown — 全リソース解放完了\n");
}

bool MotionManager::LoadModel(const char* name, const char* path) {
  if (name == nullptr || path == nullptr) return false;
  // Whatever was loaded under this name goes first, along with its instances, even if the new file
  // then fails to load. Callers must create their instances again after a reload.
  UnloadModel(name);
  auto model = std::make_unique<MotionModel>();
  const std::string file(path);
  const bool loaded = EndsWithMmd(file) ? model->LoadFromMmdFile(file) : model->LoadFromFile(file);
  if (!loaded) {
    LogF("[velmotion] モデルロード失敗: %s (%s)\n", name, path);
    return false;
  }
  m_models[name] = std::move(model);
  LogF("[velmotion] モデルロード成功: %s\n", name);
  return true;
}

bool MotionManager::LoadMotion(const char* model_name, const char* path) {
  const auto it = m_models.find(model_name != nullptr ? model_name : "");
  if (it == m_models.end()) return false;
  return it->second->LoadMotionFile(path != nullptr ? path : "");
}

bool MotionManager::LoadExpression(const char* model_name, const char* path) {
  const auto it = m_models.find(model_name != nullptr ? model_name : "");
  if (it == m_models.end()) return false;
  return it->second->LoadExpressionFile(path != nullptr ? path : "");
}

// Instances go before the model they refer to. The cached GPU textures must go too: they are keyed
// by model name, so a model loaded later under the same name would otherwise be drawn with the old
// images.
void MotionManager::UnloadModel(const char* name) {
  if (name == nullptr) return;
  for (auto it = m_instances.begin(); it != m_instances.end();) {
    if (it->second->modelName == name) {
      ReleaseInstance(it->second.get());
      it = m_instances.erase(it);
    } else {
      ++it;
    }
  }
  ReleaseModelGpuTextures(name);
  m_models.erase(name);
}

// Each pass of the loop erases one model's entry from the texture cache, so it ends when the cache
// is empty. The handle counter restarts, so a handle kept from before this call can later match a
// new instance.
void MotionManager::UnloadAll() {
  for (auto& [handle, instance] : m_instances) ReleaseInstance(instance.get());
  m_instances.clear();
  while (!m_gpu_textures.empty()) ReleaseModelGpuTextures(m_gpu_textures.begin()->first);
  m_models.clear();
  m_next_handle = 1;
}

const MotionModel* MotionManager::FindModel(const char* name) const {
  const auto it = m_models.find(name != nullptr ? name : "");
  return it == m_models.end() ? nullptr : it->second.get();
}

// Lists each part once, in the order the drawables first mention it: parts A, B, A give A, B.
// Drawables without a part are left out.
std::vector<std::string> MotionManager::PartIds(const MotionModel& model) {
  std::vector<std::string> ids;
  for (const Drawable& d : model.drawables) {
    if (!d.part.empty() && std::find(ids.begin(), ids.end(), d.part) == ids.end()) ids.push_back(d.part);
  }
  return ids;
}

// Returns 0 on failure, which is never a valid handle since counting starts at 1. The canvas takes
// the model's size, the parameters its defaults, and the physics list gets one state for each of
// the model's chains.
std::int32_t MotionManager::CreateInstance(const char* model_name) {
  if (model_name == nullptr) return 0;
  const MotionModel* model = FindModel(model_name);
  if (model == nullptr) {
    LogF("[velmotion] インスタンス作成失敗: モデル '%s' 未ロード\n", model_name);
    return 0;
  }
  auto instance = std::make_unique<MotionInstance>();
  instance->handle = m_next_handle++;
  instance->modelName = model_name;
  instance->canvas.Resize(model->width, model->height);
  ResetParametersToDefaults(instance.get(), *model);
  instance->physics.resize(model->physics.size());
  const std::int32_t handle = instance->handle;
  m_instances[handle] = std::move(instance);
  LogF("[velmotion] インスタンス作成: handle=%d model=%s\n", handle, model_name);
  return handle;
}

// Gives back the host texture and the GPU target but leaves the instance itself in place; callers
// erase it. The fields are reset to their "none" values (-1 for the texture, 0 for the target), so
// a second call releases nothing twice.
void MotionManager::ReleaseInstance(MotionInstance* instance) {
  if (instance->textureId >= 0 && m_callbacks.release != nullptr) m_callbacks.release(instance->textureId);
  instance->textureId = -1;
  if (m_renderer && instance->gpuTarget != 0) m_renderer->DestroyTarget(instance->gpuTarget);
  instance->gpuTarget = instance->gpuTargetWidth = instance->gpuTargetHeight = 0;
}

void MotionManager::ReleaseModelGpuTextures(const std::string& model_name) {
  const auto it = m_gpu_textures.find(model_name);
  if (it == m_gpu_textures.end()) return;
  if (m_renderer) {
    for (auto& [name, texture] : it->second) m_renderer->ReleaseTexture(texture);
  }
  m_gpu_textures.erase(it);
}

// Drops everything that belongs to the current renderer, and so must run before m_renderer is
// reset. Models and instances survive, and the next render builds what it needs again.
void MotionManager::ReleaseGpuResources() {
  if (m_renderer) {
    for (auto& [model, textures] : m_gpu_textures) {
      for (auto& [name, texture] : textures) m_renderer->ReleaseTexture(texture);
    }
    // The targets are destroyed here but gpuTarget keeps its value, because the second loop uses
    // it to tell which instances were drawn on the GPU.
    for (auto& [handle, instance] : m_instances) {
      if (instance->gpuTarget != 0) m_renderer->DestroyTarget(instance->gpuTarget);
    }
  }
  m_gpu_textures.clear();
  for (auto& [handle, instance] : m_instances) {
    // An instance without a GPU target was drawn in software. Its host texture does not depend on
    // the renderer, so it is kept and reused.
    if (instance->gpuTarget == 0) continue;
    instance->gpuTarget = instance->gpuTargetWidth = instance->gpuTargetHeight = 0;
    if (instance->textureId >= 0) {
      if (m_callbacks.release != nullptr) m_callbacks.release(instance->textureId);
      instance->textureId = -1;
    }
  }
}

// Returns true only when a GPU renderer is in use afterwards. A null description or backend 0
// selects software drawing.
bool MotionManager::SetGraphics(const MotionGraphicsDesc* desc) {
  if (desc == nullptr || desc->backend == 0) {
    ReleaseGpuResources();
    m_renderer.reset();
    Log("[velmotion] GPU 描画を切った（ソフト描画）\n");
    return false;
  }
  // The old renderer goes before a new one is made on the host's device.
  ReleaseGpuResources();
  m_renderer.reset();
  return InstallRenderer(CreateGpuRenderer(*desc));
}

// Takes ownership of the renderer. The previous one is removed before the new one is checked, so a
// null or unready renderer leaves the manager drawing in software rather than with the old one.
bool MotionManager::InstallRenderer(std::unique_ptr<IMotionGpuRenderer> renderer) {
  ReleaseGpuResources();
  m_renderer.reset();
  if (renderer && renderer->IsReady()) {
    m_renderer = std::move(renderer);
    LogF("[velmotion] GPU 描画に切り替えた（backend=%d）\n", m_renderer->GetBackend());
    return true;
  }
  Log("[velmotion] GPU 描画を作れなかった。ソフト描画のまま動く\n");
  return false;
}

// Tests the same three conditions as Render(), so the answer matches the path actually taken; 0
// stands for software. A ready renderer without m_gpu_output still counts as software, since there
// would be no way to pass the finished target to the host.
std::int32_t MotionManager::GetRenderBackend() const {
  return m_renderer && m_renderer->IsReady() && m_gpu_output != nullptr ? m_renderer->GetBackend() : 0;
}

void MotionManager::DestroyInstance(std::int32_t handle) {
  const auto it = m_instances.find(handle);
  if (it == m_instances.end()) return;
  ReleaseInstance(it->second.get());
  m_instances.erase(it);
}

void MotionManager::DestroyAllInstances() {
  for (auto& [handle, instance] : m_instances) ReleaseInstance(instance.get());
  m_instances.clear();
}

MotionInstance* MotionManager::FindInstance(std::int32_t handle) {
  const auto it = m_instances.find(handle);
  return it == m_instances.end() ? nullptr : it->second.get();
}

const MotionModel* MotionManager::ModelOf(const MotionInstance& instance) const {
  return FindModel(instance.modelName.c_str());
}

// Clears the map first, so values stored under ids the model does not list disappear as well.
void MotionManager::ResetParametersToDefaults(MotionInstance* instance, const MotionModel& model) const {
  instance->parameters.clear();
  for (const ModelParameter& p : model.parameters) instance->parameters[p.name] = p.defaultValue;
}

// Clamps to the range the model gives for the id: with a range of 0 to 1, a value of 1.7 is stored
// as 1. Ids the model does not list are stored unchanged.
void MotionManager::SetParameter(MotionInstance* instance, const char* id, float value) const {
  if (id == nullptr) return;
  if (const MotionModel* model = ModelOf(*instance)) {
    for (const ModelParameter& p : model->parameters) {
      if (p.name != id) continue;
      if (value < p.min) {
        value = p.min;
      } else if (value > p.max) {
        value = p.max;
      }
      break;
    }
  }
  instance->parameters[id] = value;
}

// Gives every pose group its starting state: the first part fully shown, the others hidden. It
// acts only while the opacity map is empty, so opacities already set are not overwritten.
void MotionManager::InitPoseGroups(MotionInstance* instance, const MotionModel& model) const {
  if (!instance->partOpacities.empty()) return;
  for (const PoseGroup& group : model.poseGroups) {
    for (std::size_t i = 0; i < group.parts.size(); ++i) {
      PartOpacity& entry = instance->partOpacities[group.parts[i]];
      entry.fadeMs = group.fadeMs;
      entry.current = entry.target = i == 0 ? 1.0f : 0.0f;
    }
  }
}

// Sets fade targets only; FadePartOpacities() moves the visible opacity towards them. Showing a
// part hides the rest of its group: in a group A, B, showing B sets A's target to 0 and B's to 1,
// and the two cross-fade. Hiding a part leaves the others as they are. Only the first group
// containing the part is used.
void MotionManager::SetPart(MotionInstance* instance, const char* part_id, bool visible) const {
  if (part_id == nullptr || *part_id == '\0') return;
  const MotionModel* model = ModelOf(*instance);
  if (model == nullptr) return;
  // Must come before the first write to partOpacities below. An entry added earlier would make the
  // map non-empty, and the groups' starting states would then never be filled in.
  InitPoseGroups(instance, *model);
  for (const PoseGroup& group : model->poseGroups) {
    if (std::find(group.parts.begin(), group.parts.end(), part_id) == group.parts.end()) continue;
    for (const std::string& part : group.parts) {
      PartOpacity& entry = instance->partOpacities[part];
      entry.fadeMs = group.fadeMs;
      if (part == part_id) {
        entry.target = visible ? 1.0f : 0.0f;
      } else if (visible) {
        entry.target = 0.0f;
      }
    }
    return;
  }
  instance->partOpacities[part_id].target = visible ? 1.0f : 0.0f;
}

// Sets current and target together, so the change shows at once and no fade follows.
void MotionManager::SetPartOpacity(MotionInstance* instance, const char* part_id, float opacity) {
  if (part_id == nullptr || *part_id == '\0') return;
  PartOpacity& entry = instance->partOpacities[part_id];
  entry.current = entry.target = std::clamp(opacity, 0.0f, 1.0f);
}

float MotionManager::GetPartOpacity(const MotionInstance& instance, const char* part_id) {
  if (part_id == nullptr) return 0.0f;
  const auto it = instance.partOpacities.find(part_id);
  // A part with no entry has never been faded or set, and counts as fully visible.
  return it == instance.partOpacities.end() ? 1.0f : it->second.current;
}

// Moves each opacity linearly towards its target. With fadeMs = 500 and an update of 100 ms the
// step is 0.2, so a full fade takes five updates. A fade time of zero or less gives a step of 1,
// which covers the whole range at once. min and max stop the step from passing the target.
void MotionManager::FadePartOpacities(MotionInstance* instance, float dt_ms) const {
  if (instance->partOpacities.empty()) {
    if (const MotionModel* model = ModelOf(*instance)) InitPoseGroups(instance, *model);
    return;
  }
  for (auto& [id, entry] : instance->partOpacities) {
    if (std::fabs(entry.current - entry.target) < 0.0005f) {
      entry.current = entry.target;
      continue;
    }
    const float step = entry.fadeMs > 0.0f ? dt_ms / entry.fadeMs : 1.0f;
    if (entry.current < entry.target) {
      entry.current = std::min(entry.target, entry.current + step);
    } else {
      entry.current = std::max(entry.target, entry.current - step);
    }
  }
}

// Returns the name of the hit area under the point, or an empty string. Areas are searched from
// last to first, so where two overlap the later one in the model wins.
std::string MotionManager::HitTest(std::int32_t handle, float x, float y) {
  MotionInstance* instance = FindInstance(handle);
  const MotionModel* model = instance != nullptr ? ModelOf(*instance) : nullptr;
  if (model == nullptr || model->hitAreas.empty()) return {};
  // Undoes the placement used when drawing, to get from host to model coordinates: an instance at
  // x = 100 with scale 2 maps a click at 300 to (300 - 100) / 2 = 100. A scale of 0 is treated as
  // 1 to avoid dividing by zero.
  const float sx = instance->scaleX == 0.0f ? 1.0f : instance->scaleX;
  const float sy = instance->scaleY == 0.0f ? 1.0f : instance->scaleY;
  const float px = (x - instance->x) / sx;
  const float py = (y - instance->y) / sy;
  for (auto area = model->hitAreas.rbegin(); area != model->hitAreas.rend(); ++area) {
    // An area with its own polygon is decided by that alone; its drawable is not tried when the
    // polygon misses.
    if (!area->polygon.empty()) {
      if (PolygonContains(area->polygon, px, py)) return area->name;
      continue;
    }
    if (area->drawable.empty()) continue;
    const auto drawable = std::find_if(model->drawables.begin(), model->drawables.end(),
                                       [&](const Drawable& d) { return d.name == area->drawable; });
    if (drawable == model->drawables.end() || drawable->triangles.empty()) continue;
    std::vector<Vec2> positions;
    const auto mesh = instance->evaluatedMeshes.find(drawable->name);
    // Uses the deformed mesh from the last render, so hits follow what is on screen. Before the
    // first render, or if the vertex counts differ, the model's undeformed vertices are used
    // instead.
    if (mesh != instance->evaluatedMeshes.end() && mesh->second.size() == drawable->vertices.size()) {
      positions = mesh->second;
    } else {
      for (const DrawableVertex& v : drawable->vertices) positions.push_back({v.x, v.y});
    }
    for (const Triangle& t : drawable->triangles) {
      if (t.index[0] >= positions.size() || t.index[1] >= positions.size() || t.index[2] >= positions.size()) {
        continue;
      }
      if (TriangleContains(positions[t.index[0]], positions[t.index[1]], positions[t.index[2]], px, py)) {
        return area->name;
      }
    }
  }
  return {};
}

// The steps share one parameter map, so their order matters: each later step works on what the
// earlier ones wrote. Motion comes first, and physics last, so the chains respond to this update's
// values and not the previous ones. Part fading touches only the opacity map.
void MotionManager::Update(float delta_ms) {
  if (!m_initialised) return;
  for (auto& [handle, instance] : m_instances) {
    const MotionModel* model = ModelOf(*instance);
    if (model == nullptr) continue;
    UpdateMotion(&instance->playback, *model, delta_ms, &instance->parameters);
    UpdateExpression(&instance->playback, *model, delta_ms, &instance->parameters);
    UpdateAutoBlink(&instance->blink, *model, delta_ms, &instance->parameters);
    UpdateLipSync(&instance->lipSync, *model, delta_ms, &instance->parameters);
    FadePartOpacities(instance.get(), delta_ms);
    UpdatePhysics(&instance->physics, *model, delta_ms, instance->windX + m_global_wind_x, &instance->parameters);
  }
}

// A handle of 1 or more draws just that instance, whatever its layer; otherwise all instances on
// the given layer are drawn. Hidden or almost transparent ones are skipped, so their stored meshes
// stay as they were at their last render.
void MotionManager::Render(std::int32_t layer, std::int32_t handle) {
  if (!m_initialised) return;
  std::vector<MotionInstance*> selected;
  for (auto& [h, instance] : m_instances) {
    if (handle >= 1 ? h != handle : instance->renderLayer != layer) continue;
    if (!instance->visible || instance->alpha <= 0.001f) continue;
    selected.push_back(instance.get());
  }
  // Lower drawOrder is drawn first and ends up underneath. The sort is not stable, so instances
  // with equal values have no guaranteed order.
  std::sort(selected.begin(), selected.end(),
            [](const MotionInstance* a, const MotionInstance* b) { return a->drawOrder < b->drawOrder; });
  for (MotionInstance* instance : selected) {
    const MotionModel* model = ModelOf(*instance);
    if (model == nullptr) continue;
    EvaluatedMeshes meshes;
    EvaluateModel(*model, instance->parameters, instance->depth, instance->perspective, &meshes);
    instance->canvas.Clear();
    const std::vector<DrawListEntry> list = BuildDrawList(*model, instance->parameters);
    if (m_renderer && m_renderer->IsReady() && m_gpu_output != nullptr) {
      RenderGpu(instance, instance->modelName, *model, list, meshes);
    } else {
      RenderSoftware(instance, *model, list, meshes);
    }
    // Kept for HitTest(). The move comes after drawing because both renderers read the meshes.
    instance->evaluatedMeshes = std::move(meshes);
  }
}

// Draws the list into the instance's canvas in order, then uploads the canvas and places it. The
// instance's own alpha is not applied to the meshes; PlaceInstance() passes it to the host for the
// whole picture.
void MotionManager::RenderSoftware(MotionInstance* instance, const MotionModel& model,
                                   const std::vector<DrawListEntry>& list, const EvaluatedMeshes& meshes) {
  std::unordered_map<std::string, const Drawable*> by_name;
  for (const Drawable& d : model.drawables) by_name[d.name] = &d;
  SoftwareCanvas& canvas = instance->canvas;
  for (const DrawListEntry& entry : list) {
    const Drawable& d = *entry.drawable;
    const auto mesh = meshes.find(d.name);
    const float part = d.part.empty() ? 1.0f : GetPartOpacity(*instance, d.part.c_str());
    const TextureImage* texture = model.FindTextureImage(d.texture);
    if (mesh == meshes.end() || part <= kPartHidden || texture == nullptr) continue;
    const bool masked = !d.masks.empty();
    if (masked) {
      canvas.BeginMask();
      // Masks are drawn with their own textures, and their part opacity is not checked, so a
      // drawable still masks others while its part is faded out.
      for (const std::string& mask_name : d.masks) {
        const auto m = by_name.find(mask_name);
        if (m == by_name.end()) continue;
        const auto m_mesh = meshes.find(mask_name);
        const TextureImage* m_texture = model.FindTextureImage(m->second->texture);
        if (m_mesh == meshes.end() || m_texture == nullptr) continue;
        canvas.DrawMaskMesh(m_mesh->second, m->second->vertices, m->second->triangles, m_texture->pixels.data(),
                            m_texture->width, m_texture->height, m_texture->stride);
      }
      canvas.UseMask(d.maskInverted);
    }
    // The drawable's alpha is multiplied by its part's opacity: 0.8 in a half-faded part draws at
    // 0.4.
    canvas.DrawMesh(mesh->second, d.vertices, d.triangles, texture->pixels.data(), texture->width, texture->height,
                    texture->stride, d.alpha * part, PackColour(d.multiplyColor), static_cast<std::int32_t>(d.blend));
    if (masked) canvas.EndMask();
  }
  if (canvas.Pixels() != nullptr && m_callbacks.upload != nullptr) {
    // The host receives the current id, negative if there is none yet, and returns the id to keep
    // for the next frame.
    instance->textureId =
        m_callbacks.upload(instance->textureId, canvas.Pixels(), canvas.Width(), canvas.Height(), canvas.Stride());
  }
  PlaceInstance(*instance, model);
}

// Scales the model's size to get the size on screen: 800 x 1200 at scale 0.5 is drawn as 400 x
// 600. A negative textureId means nothing has been uploaded, so nothing is drawn.
void MotionManager::PlaceInstance(const MotionInstance& instance, const MotionModel& model) {
  if (instance.textureId >= 0 && m_callbacks.draw != nullptr) {
    m_callbacks.draw(instance.textureId, instance.x, instance.y, static_cast<float>(model.width) * instance.scaleX,
                     static_cast<float>(model.height) * instance.scaleY, instance.alpha);
  }
}

// Textures are created on first use and shared by all instances of the model. A null result is
// cached too, so a missing image is looked up once and not every frame, until the model's textures
// are released.
void* MotionManager::GetGpuTexture(const std::string& model_name, const MotionModel& model,
                                   const std::string& texture_name) {
  if (!m_renderer) return nullptr;
  auto& cache = m_gpu_textures[model_name];
  const auto it = cache.find(texture_name);
  if (it != cache.end()) return it->second;
  const TextureImage* image = model.FindTextureImage(texture_name);
  void* texture = image != nullptr && !image->pixels.empty()
                      ? m_renderer->CreateTexture(image->pixels.data(), image->width, image->height, image->stride)
                      : nullptr;
  cache[texture_name] = texture;
  return texture;
}

namespace {

// The drawable's triangles over its first n vertices; false without any.
bool BuildGpuGeometry(const Drawable& d, const EvaluatedMesh& mesh, std::vector<GpuVertex>* vertices,
                      std::vector<std::uint16_t>* indices) {
  const std::size_t n = std::min(mesh.size(), d.vertices.size());
  // Indices are stored in 16 bits, so a larger mesh is refused rather than having its indices cut
  // short.
  if (n == 0 || n > 65535) return false;
  vertices->resize(n);
  for (std::size_t i = 0; i < n; ++i) (*vertices)[i] = {mesh[i].x, mesh[i].y, d.vertices[i].u, d.vertices[i].v};
  indices->clear();
  for (const Triangle& t : d.triangles) {
    // A triangle that refers past the usable vertices is dropped and the rest are kept: with n =
    // 4, the triangle 2, 3, 4 is skipped.
    if (t.index[0] >= n || t.index[1] >= n || t.index[2] >= n) continue;
    for (int k = 0; k < 3; ++k) indices->push_back(static_cast<std::uint16_t>(t.index[k]));
  }
  return !indices->empty();
}

// The item only points into the two vectors, so it must be drawn before they are refilled or
// destroyed. RenderGpu() reuses one pair of vectors for masks and meshes and draws each item
// before building the next.
GpuDrawItem MakeItem(const std::vector<GpuVertex>& vertices, const std::vector<std::uint16_t>& indices,
                     void* texture) {
  GpuDrawItem item;
  item.vertices = vertices.data();
  item.vertexCount = vertices.size();
  item.indices = indices.data();
  item.indexCount = indices.size();
  item.texture = texture;
  return item;
}

}  // namespace

// Requires m_renderer and m_gpu_output to be set, which Render() checks before choosing this path.
// The target is kept between frames and recreated only when the model's size no longer matches it.
void MotionManager::RenderGpu(MotionInstance* instance, const std::string& model_name, const MotionModel& model,
                              const std::vector<DrawListEntry>& list, const EvaluatedMeshes& meshes) {
  IMotionGpuRenderer& gpu = *m_renderer;
  if (instance->gpuTarget != 0 && (instance->gpuTargetWidth != model.width || instance->gpuTargetHeight != model.height)) {
    gpu.DestroyTarget(instance->gpuTarget);
    instance->gpuTarget = 0;
  }
  if (instance->gpuTarget == 0) {
    instance->gpuTarget = gpu.CreateTarget(model.width, model.height);
    if (instance->gpuTarget == 0) return;
    instance->gpuTargetWidth = model.width;
    instance->gpuTargetHeight = model.height;
  }
  std::unordered_map<std::string, const Drawable*> by_name;
  for (const Drawable& d : model.drawables) by_name[d.name] = &d;
  gpu.BeginTarget(instance->gpuTarget);
  std::string mask_key;
  std::vector<GpuVertex> vertices;
  std::vector<std::uint16_t> indices;
  for (const DrawListEntry& entry : list) {
    const Drawable& d = *entry.drawable;
    const auto mesh = meshes.find(d.name);
    const float part = d.part.empty() ? 1.0f : GetPartOpacity(*instance, d.part.c_str());
    if (mesh == meshes.end() || part <= kPartHidden) continue;
    void* texture = GetGpuTexture(model_name, model, d.texture);
    if (texture == nullptr) continue;
    const bool masked = !d.masks.empty();
    if (masked) {
      std::string key;
      for (const std::string& name : d.masks) key += name + "\n";
      // The mask is redrawn only when the list of mask names differs from the last one drawn, so
      // successive drawables with the same masks share it, even with unmasked ones in between. The
      // names are compared in order, so A, B and B, A count as different. The key starts empty on
      // each call, so no mask carries over from an earlier frame.
      if (key != mask_key) {
        gpu.BeginMask();
        for (const std::string& name : d.masks) {
          const auto m = by_name.find(name);
          if (m == by_name.end()) continue;
          const auto m_mesh = meshes.find(name);
          if (m_mesh == meshes.end()) continue;
          void* m_texture = GetGpuTexture(model_name, model, m->second->texture);
          if (m_texture == nullptr || !BuildGpuGeometry(*m->second, m_mesh->second, &vertices, &indices)) continue;
          gpu.DrawMask(MakeItem(vertices, indices, m_texture));
        }
        gpu.EndMask();
        mask_key = key;
      }
    }
    if (!BuildGpuGeometry(d, mesh->second, &vertices, &indices)) continue;
    GpuDrawItem item = MakeItem(vertices, indices, texture);
    item.mulColor[0] = static_cast<float>(d.multiplyColor.r) / 255.0f;
    item.mulColor[1] = static_cast<float>(d.multiplyColor.g) / 255.0f;
    item.mulColor[2] = static_cast<float>(d.multiplyColor.b) / 255.0f;
    // Alpha combines three factors: a colour alpha of 255, a drawable alpha of 0.8 and a part
    // opacity of 0.5 give 1.0 * 0.8 * 0.5 = 0.4.
    item.mulColor[3] = static_cast<float>(d.multiplyColor.a) / 255.0f * d.alpha * part;
    item.blend = static_cast<std::int32_t>(d.blend);
    item.useMask = masked;
    item.maskInverted = d.maskInverted;
    gpu.DrawMesh(item);
  }
  gpu.EndTarget();
  // Fetched only after EndTarget(), when drawing into the target is finished. If there is no
  // output, textureId keeps its value and the previous texture is placed again.
  if (void* output = gpu.GetTargetOutput(instance->gpuTarget)) {
    instance->textureId = m_gpu_output(instance->textureId, output, instance->gpuTargetWidth, instance->gpuTargetHeight);
  }
  PlaceInstance(*instance, model);
}

// Keeps the text in the manager so that a plain C string can be returned. The pointer is valid
// only until the next call replaces the text, so callers must copy what they want to keep.
const char* MotionManager::SetResultText(std::string text) {
  m_result_text = std::move(text);
  return m_result_text.c_str();
}

}  // namespace velmotion
