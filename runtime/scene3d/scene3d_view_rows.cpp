// The bodies of the Scene3D rows that reach the view (renderer, camera,
// lights, materials, items, models, tweens, instances) and the 3D action
// mode's settings, declared in scene3d_view_rows.h.
#include "runtime/scene3d/scene3d_module.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "runtime/bind/api_call.h"
#include "runtime/scene3d/procedural_meshes.h"
#include "runtime/scene3d/scene3d_action_values.h"
#include "runtime/scene3d/action/scene3d_action_host.h"
#include "runtime/scene3d/scene3d_model.h"
#include "runtime/core/diag_log.h"
#include "runtime/scene3d/view/scene3d_tweens.h"
#include "runtime/scene3d/view/scene3d_view.h"

#include "runtime/scene3d/scene3d_view_rows.h"

namespace torvex {

void SetScene3DShadow(bool enabled, int map_size, double distance, double strength) {
  vk3d::FrameSettings3D& s = GetScene3DView().frameSettings;
  s.shadows = enabled;
  if (map_size >= 256) s.shadowMapSize = std::min(map_size, 4096);
  if (distance > 1) s.shadowDistance = static_cast<float>(distance);
  if (strength >= 0) s.shadowStrength = static_cast<float>(std::min(strength, 1.0));
}

void SetScene3DSky(bool enabled, const int components[9], double sun_size) {
  vk3d::FrameSettings3D& s = GetScene3DView().frameSettings;
  s.sky = enabled;
  float* colours[3] = {s.skyTop, s.skyHorizon, s.skyBottom};
  for (int i = 0; i < 9; ++i) colours[i / 3][i % 3] = static_cast<float>(std::clamp(components[i], 0, 255)) / 255.0f;
  s.sunSize = static_cast<float>(std::max(sun_size, 0.0));
}

void SetScene3DFog(bool enabled, int red, int green, int blue, double start, double end) {
  vk3d::FrameSettings3D& s = GetScene3DView().frameSettings;
  s.fog = enabled;
  const int components[3] = {red, green, blue};
  for (int i = 0; i < 3; ++i) s.fogColor[i] = static_cast<float>(std::clamp(components[i], 0, 255)) / 255.0f;
  if (start >= 0) s.fogStart = static_cast<float>(start);
  if (end > s.fogStart) s.fogEnd = static_cast<float>(end);
}

void SetScene3DFrustumCulling(bool enabled) { GetScene3DView().frameSettings.frustumCulling = enabled; }

namespace scene3d_rows {


// The model operations of the rows below, each answering its failure value
// for an id that names no model.
int AddScene3DModel(int id) {
  Scene3DModel* model = GetScene3DView().FindModel(id);
  if (model == nullptr) return 0;
  const int count = model->Place();
  const auto skinned = std::count_if(model->parts.begin(), model->parts.end(), [](const ModelPart& p) { return p.skin >= 0; });
  char line[160];
  std::snprintf(line, sizeof line, "[3D] モデルを置いた（部品 %d 件 / うち骨あり %d 件）\n", count, static_cast<int>(skinned));
  DiagLog::Write(line);
  return count;
}

bool PlayScene3DModelAnimation(int id, int clip, bool loop, float fade) {
  Scene3DModel* model = GetScene3DView().FindModel(id);
  return model != nullptr && model->Play(clip, loop, fade);
}

bool SetScene3DModelAnimationSpeed(int id, float speed) {
  Scene3DModel* model = GetScene3DView().FindModel(id);
  if (model == nullptr) return false;
  model->speed = speed >= 0 ? speed : 0;
  return true;
}

bool SetScene3DModelTransform(int id, const float position[3], const float degrees[3], const float scale[3]) {
  Scene3DModel* model = GetScene3DView().FindModel(id);
  if (model == nullptr) return false;
  constexpr float kRadiansPerDegree = 0.017453292f;
  vk3d::NodeTransform& t = model->placement;
  for (int i = 0; i < 3; ++i) {
    t.translation[i] = position[i];
    t.scale[i] = scale[i] == 0 ? 1.0f : scale[i];
  }
  t.rotation = vk3d::Quaternion::FromEuler(degrees[0] * kRadiansPerDegree, degrees[1] * kRadiansPerDegree,
                                           degrees[2] * kRadiansPerDegree);
  model->ApplyPose();
  return true;
}

float Scene3DModelSize(int id) {
  const Scene3DModel* model = GetScene3DView().FindModel(id);
  if (model == nullptr) return 0;
  float sum = 0;
  for (int k = 0; k < 3; ++k) {
    const float d = model->document.boundsMax[k] - model->document.boundsMin[k];
    sum += d * d;
  }
  return std::sqrt(sum);
}

bool Scene3DOk(ApiCall& c, const char* method) { return c.Ok(std::string("Scene3D.") + method + " ok"); }

bool SetPlayerModel(ApiCall& c) {
  SetScene3DPlayerModel(c.Int(0, 0), c.Real(1, 0));
  return Scene3DOk(c, "setPlayerModel");
}

bool SetPlayerParams(ApiCall& c) {
  constexpr double kDefaults[6] = {0, 0, -1, 0, 0, 0};
  double values[6];
  for (int i = 0; i < 6; ++i) values[i] = c.Real(static_cast<std::size_t>(i), kDefaults[i]);
  SetScene3DPlayerParams(values);
  return Scene3DOk(c, "setPlayerParams");
}

bool SetPlayerStart(ApiCall& c) {
  SetScene3DPlayerStart(c.Real(0, 0), c.Real(1, 0), c.Real(2, 0), c.Real(3, 0));
  return Scene3DOk(c, "setPlayerStart");
}

bool SetPlayerStats(ApiCall& c) {
  SetScene3DPlayerStats(c.Int(0, 0), c.Int(1, 0), c.Real(2, 0), c.Real(3, 0));
  return Scene3DOk(c, "setPlayerStats");
}

bool SetWeapon(ApiCall& c) {
  SetScene3DWeapon(c.Int(0, 0), c.Real(1, 0), c.Real(2, 0), c.Real(3, 0), c.Bool(4, true), c.Int(5, -1));
  return Scene3DOk(c, "setWeapon");
}

bool SetWeaponImpulse(ApiCall& c) {
  SetScene3DWeaponImpulse(c.Real(0, 6));
  return Scene3DOk(c, "setWeaponImpulse");
}

bool SetShadow(ApiCall& c) {
  SetScene3DShadow(c.Bool(0, true), c.Int(1, 0), c.Real(2, 0), c.Real(3, -1));
  return Scene3DOk(c, "setShadow");
}

bool SetSky(ApiCall& c) {
  constexpr int kDefaults[9] = {77, 128, 217, 184, 204, 235, 115, 107, 102};
  int components[9];
  for (int i = 0; i < 9; ++i) components[i] = c.Int(static_cast<std::size_t>(i) + 1, kDefaults[i]);
  SetScene3DSky(c.Bool(0, true), components, c.Real(10, 0.02));
  return Scene3DOk(c, "setSky");
}

bool SetFog(ApiCall& c) {
  SetScene3DFog(c.Int(0, 1) != 0, c.Int(1, 160), c.Int(2, 180), c.Int(3, 210), c.Real(4, 20.0), c.Real(5, 120.0));
  return Scene3DOk(c, "setFog");
}

bool SetFrustumCulling(ApiCall& c) {
  SetScene3DFrustumCulling(c.Int(0, 1) != 0);
  return Scene3DOk(c, "setFrustumCulling");
}

bool SetGravity(ApiCall& c) {
  SetScene3DGravity(c.Real(0, 0.0), c.Real(1, -9.81), c.Real(2, 0.0));
  return Scene3DOk(c, "setGravity");
}

bool SetGroup(ApiCall& c) {
  SetScene3DGroup(c.Int(0, 0), c.Real(1, 0.0), c.Real(2, 0.0), c.Real(3, 0.0), c.Real(4, 50.0));
  return Scene3DOk(c, "setGroup");
}

bool Scene3DBegin(ApiCall& c) {
  return c.Ok(GetScene3DView().Begin(c.Int(0, 1280), c.Int(1, 720)) ? "Scene3D.begin ok" : "Scene3D.begin unavailable");
}

bool Scene3DEnd(ApiCall& c) {
  GetScene3DView().End();
  GetScene3DActionHost().Reset();
  return Scene3DOk(c, "end");
}

bool Scene3DAttach(ApiCall& c) {
  return c.Ok(GetScene3DView().Attach(c.Int(0, 0)) ? "Scene3D.attach ok" : "Scene3D.attach failed");
}

bool Scene3DSetActive(ApiCall& c) {
  GetScene3DView().SetActive(c.Bool(0, true));
  return Scene3DOk(c, "setActive");
}

bool Scene3DCreateInstances(ApiCall& c) {
  CreateSceneInstances(c.Int(0, 0), c.Int(1, 0), c.Int(2, 100));
  return Scene3DOk(c, "createInstances");
}

bool Scene3DSetHud(ApiCall& c) {
  SetScene3DHud(c.Bool(0, true), c.Bool(1, true));
  return Scene3DOk(c, "setHud");
}

bool Scene3DLoadModel(ApiCall& c) {
  const int id = GetScene3DView().LoadModel(c.Text(0));
  return c.Ok(id < 1 ? std::string("Scene3D.loadModel failed") : "Scene3D.loadModel -> " + std::to_string(id));
}

bool Scene3DAddModel(ApiCall& c) {
  return c.Ok("Scene3D.addModel -> " + std::to_string(AddScene3DModel(c.Int(0, 0))));
}

bool Scene3DSetModelTransform(ApiCall& c) {
  float position[3], degrees[3], scale[3];
  for (std::size_t i = 0; i < 3; ++i) {
    position[i] = static_cast<float>(c.Real(1 + i, 0));
    degrees[i] = static_cast<float>(c.Real(4 + i, 0));
    scale[i] = static_cast<float>(c.Real(7 + i, 1));
  }
  const bool done = SetScene3DModelTransform(c.Int(0, 0), position, degrees, scale);
  return c.Ok(done ? "Scene3D.setModelTransform ok" : "Scene3D.setModelTransform failed");
}

bool Scene3DSetModelVisible(ApiCall& c) {
  if (Scene3DModel* model = GetScene3DView().FindModel(c.Int(0, 0))) model->SetVisible(c.Bool(1, true));
  return Scene3DOk(c, "setModelVisible");
}

bool Scene3DPlayModelAnimation(ApiCall& c) {
  const bool done = PlayScene3DModelAnimation(c.Int(0, 0), c.Int(1, -1), c.Bool(2, true), 0);
  return c.Ok(done ? "Scene3D.playModelAnimation ok" : "Scene3D.playModelAnimation failed");
}

bool Scene3DPlayModelAnimationFade(ApiCall& c) {
  PlayScene3DModelAnimation(c.Int(0, 0), c.Int(1, -1), c.Bool(2, true), static_cast<float>(c.Real(3, 0.2)));
  return Scene3DOk(c, "playModelAnimationFade");
}

bool Scene3DSetModelAnimationSpeed(ApiCall& c) {
  SetScene3DModelAnimationSpeed(c.Int(0, 0), static_cast<float>(c.Real(1, 1)));
  return Scene3DOk(c, "setModelAnimationSpeed");
}

bool Scene3DRunAction(ApiCall& c) {
  return c.Ok("Scene3D.runAction -> " + GetScene3DActionHost().RunAction(c.Int(0, 0)));
}

// The terrain calls; their arguments, with the defaults of both forms.
int CreateTerrainNoiseFrom(double resolution, double size_x, double size_z, double height, double chunk_cells,
                           double material, double uv_scale, double seed, double persistence) {
  return GetScene3DActionHost().CreateTerrainNoise(
      static_cast<int>(resolution), static_cast<float>(size_x), static_cast<float>(size_z),
      static_cast<float>(height), static_cast<int>(chunk_cells), static_cast<int>(material),
      static_cast<float>(uv_scale), static_cast<int>(seed), static_cast<float>(persistence));
}

bool Scene3DCreateTerrainNoise(ApiCall& c) {
  CreateTerrainNoiseFrom(c.Int(0, 129), c.Real(1, 256), c.Real(2, 256), c.Real(3, 30), c.Int(4, 32), c.Int(5, 0),
                         c.Real(6, 0.5), c.Int(7, 1), c.Real(8, 0.5));
  return Scene3DOk(c, "createTerrainNoise");
}

bool Scene3DCreateTerrainFromImage(ApiCall& c) {
  GetScene3DActionHost().CreateTerrainFromImage(c.Text(0), static_cast<float>(c.Real(1, 256)),
                                                static_cast<float>(c.Real(2, 256)), static_cast<float>(c.Real(3, 30)),
                                                c.Int(4, 32), c.Int(5, 0), static_cast<float>(c.Real(6, 0.5)));
  return Scene3DOk(c, "createTerrainFromImage");
}

// Colour channels given as 0..255, stored as 0..1.
float Channel(int value) { return static_cast<float>(std::clamp(value, 0, 255)) / 255.0f; }

float RealF(const ApiCall& c, std::size_t i, double def) { return static_cast<float>(c.Real(i, def)); }

bool Scene3DAnswer(ApiCall& c, const char* method, bool done) {
  return c.Ok(std::string("Scene3D.") + method + (done ? " ok" : " failed"));
}

Scene3DItemTransform TransformArgs(const ApiCall& c, std::size_t first) {
  Scene3DItemTransform t;
  for (std::size_t i = 0; i < 3; ++i) {
    t.position[i] = RealF(c, first + i, 0);
    t.rotation[i] = RealF(c, first + 3 + i, 0);
    t.scale[i] = RealF(c, first + 6 + i, 1);
  }
  return t;
}

bool SetItemTransform(ApiCall& c) {
  Scene3DView& view = GetScene3DView();
  const int id = c.Int(0, 0);
  Scene3DItemTransform* t = view.FindTransform(id);
  if (t != nullptr) {
    *t = TransformArgs(c, 1);
    view.UpdateItemTransform(id);
  }
  return Scene3DAnswer(c, "setItemTransform", t != nullptr);
}

bool SetItemVisible(ApiCall& c) {
  Scene3DItem* item = GetScene3DView().FindItem(c.Int(0, 0));
  if (item != nullptr && item->mesh != 0) item->visible = c.Bool(1, true);
  return Scene3DOk(c, "setItemVisible");
}

bool SetItemOpacity(ApiCall& c) {
  Scene3DItem* item = GetScene3DView().FindItem(c.Int(0, 0));
  if (item != nullptr) item->opacity = std::clamp(RealF(c, 1, 1), 0.0f, 1.0f);
  return Scene3DOk(c, "setItemOpacity");
}

bool SetItemShadow(ApiCall& c) {
  Scene3DItem* item = GetScene3DView().FindItem(c.Int(0, 0));
  if (item != nullptr) {
    item->castsShadow = c.Bool(1, true);
    item->receivesShadow = c.Bool(2, true);
  }
  return Scene3DOk(c, "setItemShadow");
}

bool ApplyItemLod(int id, int lod1_mesh, float lod1_distance, int lod2_mesh, float lod2_distance) {
  Scene3DItem* item = GetScene3DView().FindItem(id);
  if (item == nullptr || item->mesh == 0) return false;
  item->lod1Mesh = lod1_mesh;
  item->lod1Distance = lod1_distance;
  item->lod2Mesh = lod2_mesh;
  item->lod2Distance = lod2_distance;
  return true;
}

bool SetItemLod(ApiCall& c) {
  ApplyItemLod(c.Int(0, 0), c.Int(1, 0), RealF(c, 2, 0), c.Int(3, 0), RealF(c, 4, 0));
  return Scene3DOk(c, "setItemLod");
}

bool ClearSceneItems(ApiCall& c) {
  GetScene3DView().ClearItems();
  return Scene3DOk(c, "clearItems");
}

bool TweenItem(ApiCall& c) {
  const bool done = Scene3DTween::Item(GetScene3DView(), c.Int(0, 0), TransformArgs(c, 1), c.Int(10, 0), c.Int(11, 0));
  return Scene3DAnswer(c, "tweenItem", done);
}

bool TweenItemOpacity(ApiCall& c) {
  const bool done = Scene3DTween::ItemOpacity(GetScene3DView(), c.Int(0, 0), RealF(c, 1, 1), c.Int(2, 0), c.Int(3, 0));
  return Scene3DAnswer(c, "tweenItemOpacity", done);
}

bool SpinItem(ApiCall& c) {
  const bool done =
      Scene3DTween::Spin(GetScene3DView(), c.Int(0, 0), RealF(c, 1, 0), RealF(c, 2, 0), RealF(c, 3, 0));
  return Scene3DAnswer(c, "spinItem", done);
}

bool StopTweens(ApiCall& c) {
  Scene3DTween::StopAll(GetScene3DView());
  return Scene3DOk(c, "stopTweens");
}

bool ApplyInstance(int item, std::int32_t index, double x, double y, double z, double rx, double ry, double rz,
                   double scale) {
  const float position[3] = {static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)};
  const float rotation[3] = {static_cast<float>(rx), static_cast<float>(ry), static_cast<float>(rz)};
  return GetScene3DView().SetInstance(item, index, position, rotation, static_cast<float>(scale));
}

bool SetInstance(ApiCall& c) {
  ApplyInstance(c.Int(0, 0), c.Int(1, 0), c.Real(2, 0), c.Real(3, 0), c.Real(4, 0), c.Real(5, 0), c.Real(6, 0),
                c.Real(7, 0), c.Real(8, 1));
  return Scene3DOk(c, "setInstance");
}

bool SetInstanceCount(ApiCall& c) {
  GetScene3DView().SetInstanceCount(c.Int(0, 0), c.Int(1, 0));
  return Scene3DOk(c, "setInstanceCount");
}

bool SetCamera(ApiCall& c) {
  vk3d::Camera3D& camera = GetScene3DView().camera;
  constexpr double kDefaults[6] = {0, 1.5, 3, 0, 0, 0};
  for (std::size_t i = 0; i < 3; ++i) {
    camera.eye[i] = RealF(c, i, kDefaults[i]);
    camera.target[i] = RealF(c, 3 + i, kDefaults[3 + i]);
  }
  camera.fovDegrees = std::clamp(RealF(c, 6, 40), 1.0f, 179.0f);
  return Scene3DOk(c, "setCamera");
}

bool SetAmbient(ApiCall& c) {
  float* ambient = GetScene3DView().frameSettings.ambient;
  ambient[0] = Channel(c.Int(0, 64));
  ambient[1] = Channel(c.Int(1, 68));
  ambient[2] = Channel(c.Int(2, 82));
  return Scene3DOk(c, "setAmbient");
}

bool SetClearColor(ApiCall& c) {
  float* clear = GetScene3DView().frameSettings.clearColor;
  for (std::size_t i = 0; i < 4; ++i) clear[i] = Channel(c.Int(i, 0));
  return Scene3DOk(c, "setClearColor");
}

bool SetEnvironment(ApiCall& c) {
  vk3d::FrameSettings3D& s = GetScene3DView().frameSettings;
  constexpr int kDefaults[6] = {194, 204, 230, 133, 128, 120};
  for (std::size_t i = 0; i < 3; ++i) {
    s.envSky[i] = Channel(c.Int(i, kDefaults[i]));
    s.envGround[i] = Channel(c.Int(3 + i, kDefaults[3 + i]));
  }
  s.envIntensity = std::max(RealF(c, 6, 1), 0.0f);
  return Scene3DOk(c, "setEnvironment");
}

bool SetMsaa(ApiCall& c) {
  const int samples = c.Int(0, 4);
  GetScene3DView().frameSettings.msaaSamples = samples >= 8 ? 8 : samples >= 4 ? 4 : samples >= 2 ? 2 : 1;
  return Scene3DOk(c, "setMsaa");
}

bool SetBloom(ApiCall& c) {
  vk3d::FrameSettings3D& s = GetScene3DView().frameSettings;
  s.bloom = c.Bool(0, true);
  s.bloomThreshold = std::clamp(RealF(c, 1, 0.75), 0.0f, 1.0f);
  s.bloomIntensity = std::max(RealF(c, 2, 0.8), 0.0f);
  s.bloomBlurPasses = std::clamp(c.Int(3, 2), 1, 6);
  return Scene3DOk(c, "setBloom");
}

bool ClearLights(ApiCall& c) {
  Scene3DView& view = GetScene3DView();
  view.lights.clear();
  view.lightTweens.clear();
  return Scene3DOk(c, "clearLights");
}

bool AddLight(ApiCall& c) {
  Scene3DView& view = GetScene3DView();
  if (view.lights.size() < kScene3DMaxLights) {
    vk3d::Light3D light;
    const int kind = c.Int(0, 0);
    light.type = kind == 1 || kind == 2 ? kind : 0;
    constexpr double kDefaults[6] = {0, 3, 3, 0, -1, -1};
    for (std::size_t i = 0; i < 3; ++i) {
      light.position[i] = RealF(c, 1 + i, kDefaults[i]);
      light.direction[i] = RealF(c, 4 + i, kDefaults[3 + i]);
      light.color[i] = Channel(c.Int(7 + i, 255));
    }
    light.intensity = std::max(RealF(c, 10, 1), 0.0f);
    light.range = 20;
    light.innerCone = 0.9f;
    light.outerCone = 0.7f;
    view.lights.push_back(light);
  }
  return Scene3DOk(c, "addLight");
}

bool SetMaterialUnlit(ApiCall& c) {
  Scene3DView& view = GetScene3DView();
  const int id = c.Int(0, 0);
  if (vk3d::Material3D* material = view.FindMaterial(id)) {
    material->unlit = c.Bool(1, true);
    view.UpdateMaterial(id);
  }
  return Scene3DOk(c, "setMaterialUnlit");
}

bool SetMaterialEmissive(ApiCall& c) {
  Scene3DView& view = GetScene3DView();
  const int id = c.Int(0, 0);
  if (vk3d::Material3D* material = view.FindMaterial(id)) {
    const float k = std::max(RealF(c, 4, 1), 0.0f);
    for (std::size_t i = 0; i < 3; ++i) material->emissive[i] = Channel(c.Int(1 + i, 255)) * k;
    view.UpdateMaterial(id);
  }
  return Scene3DOk(c, "setMaterialEmissive");
}

// A picture file on one texture slot of a kept material: 1 normal, 2
// occlusion-roughness-metallic, 3 emissive, any other the base colour.
bool SetMaterialTexture(ApiCall& c) {
  Scene3DView& view = GetScene3DView();
  const int id = c.Int(0, 0);
  const int slot = c.Int(2, 0);
  vk3d::Material3D* material = view.FindMaterial(id);
  if (material == nullptr) return c.Ok("Scene3D.setMaterialTexture failed");
  const std::string path = c.Text(1);
  const int texture = view.LoadModelTexture(path);
  if (texture < 1) {
    DiagLog::Write("[3D] 絵を読めなかった: " + path + "\n");
    return c.Ok("Scene3D.setMaterialTexture failed");
  }
  std::int32_t& target = slot == 1   ? material->normalTexture
                         : slot == 2 ? material->occlusionRoughnessMetallicTexture
                         : slot == 3 ? material->emissiveTexture
                                     : material->baseColorTexture;
  target = texture;
  view.UpdateMaterial(id);
  DiagLog::Writef("[3D] 素材 %d に絵を貼った（枠 %d / %dx%d）\n", id, slot, 0, 0);
  return Scene3DOk(c, "setMaterialTexture");
}

bool TweenCamera(ApiCall& c) {
  constexpr double kDefaults[6] = {0, 0, 5, 0, 0, 0};
  float eye[3], target[3];
  for (std::size_t i = 0; i < 3; ++i) {
    eye[i] = RealF(c, i, kDefaults[i]);
    target[i] = RealF(c, 3 + i, kDefaults[3 + i]);
  }
  Scene3DTween::Camera(GetScene3DView(), eye, target, c.Int(6, 0), c.Int(7, 0));
  return Scene3DOk(c, "tweenCamera");
}

bool TweenLightDirection(ApiCall& c) {
  const float direction[3] = {RealF(c, 1, 0), RealF(c, 2, -1), RealF(c, 3, 0)};
  const bool done = Scene3DTween::LightDirection(GetScene3DView(), c.Int(0, 0), direction, c.Int(4, 0), c.Int(5, 0));
  return Scene3DAnswer(c, "tweenLightDirection", done);
}


}  // namespace scene3d_rows
}  // namespace torvex
