// The Scene3D script object as the scene3d module: its dispatcher rows (the
// 3D action values, instanced items, HUD flags and run), the engine-query
// rows that answer inside expressions, the stand-in table of the methods
// whose scene and action world are not built yet, and the frame step that
// draws the 3D picture. The query rows but the view's life (begin, attach,
// readiness, draw count, device loss), the instanced items, the action run,
// the actor names and the recorded action events answer their neutral value (0, -1 for a clip
// that is not found), with the argument guards that send short calls on to
// the host call.
#include "runtime/scene3d/scene3d_module.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "runtime/bind/api_call.h"
#include "runtime/bind/api_stand_in.h"
#include "runtime/scene3d/action_settings.h"
#include "runtime/scene3d/scene3d_action_values.h"
#include "runtime/scene3d/scene3d_action_host.h"
#include "runtime/scene3d/view/scene3d_view.h"

namespace torvex {

void SetScene3DPlayerModel(int model, double value) {
  Scene3DActionSettings& s = GetScene3DActionSettings();
  s.playerModel = model;
  s.playerModelValue = value;
}

void SetScene3DPlayerParams(const double values[6]) {
  Scene3DActionSettings& s = GetScene3DActionSettings();
  for (int i : {0, 1, 3, 5}) {
    if (values[i] > 0) s.playerParams[i] = values[i];
  }
  if (values[2] >= 0) s.playerParams[2] = values[2];
  if (values[4] != 0) s.playerParams[4] = -std::fabs(values[4]);
  ++s.playerRevision;
}

void SetScene3DPlayerStart(double x, double y, double z, double angle) {
  Scene3DActionSettings& s = GetScene3DActionSettings();
  s.startX = x;
  s.startY = y;
  s.startZ = z;
  s.startAngle = angle;
}

void SetScene3DPlayerStats(double health, double max_health, double factor1, double factor2) {
  Scene3DActionSettings& s = GetScene3DActionSettings();
  if (max_health > 0) s.maxHealth = max_health;
  if (health > 0) s.health = std::min(health, s.maxHealth);
  if (factor1 > 0) s.statFactors[0] = factor1;
  if (factor2 > 0) s.statFactors[1] = factor2;
  s.playerAlive = s.health > 0;
}

void SetScene3DWeapon(int kind, double v1, double v2, double v3, bool flag, int number) {
  Scene3DActionSettings& s = GetScene3DActionSettings();
  if (kind > 0) s.weaponKind = kind;
  if (v1 > 0) s.weaponValues[0] = v1;
  if (v2 > 0) s.weaponValues[1] = v2;
  s.weaponValues[2] = std::max(v3, 0.0);
  s.weaponFlag = flag;
  s.weaponNumber = number;
}

void SetScene3DWeaponImpulse(double impulse) { GetScene3DActionSettings().weaponImpulse = std::max(impulse, 0.0); }

void SetScene3DShadow(bool enabled, int map_size, double value, double strength) {
  Scene3DActionSettings& s = GetScene3DActionSettings();
  s.shadowEnabled = enabled;
  if (map_size >= 256) s.shadowMapSize = std::min(map_size, 4096);
  if (value > 1) s.shadowValue = value;
  if (strength >= 0) s.shadowStrength = std::min(strength, 1.0);
}

void SetScene3DSky(bool enabled, const int components[9], double value) {
  Scene3DActionSettings& s = GetScene3DActionSettings();
  s.skyEnabled = enabled;
  for (int i = 0; i < 9; ++i) s.skyColors[i] = static_cast<float>(std::clamp(components[i], 0, 255)) / 255.0f;
  s.skyValue = std::max(value, 0.0);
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

void SetScene3DGravity(double x, double y, double z) {
  double* g = GetScene3DActionSettings().gravity;
  g[0] = x;
  g[1] = y;
  g[2] = z;
}

void SetScene3DGroup(int group, double x, double y, double z, double radius) {
  if (group == 0) return;
  GetScene3DActionSettings().groups[group] = {x, y, z, radius > 1 ? radius : 50.0};
}

namespace {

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

bool Scene3DRunAction(ApiCall& c) {
  return c.Ok("Scene3D.runAction -> " + GetScene3DActionHost().RunAction(c.Int(0, 0)));
}

constexpr ApiMethod kScene3DMethods[] = {
    {"begin", &Scene3DBegin},              {"end", &Scene3DEnd},
    {"attach", &Scene3DAttach},            {"setActive", &Scene3DSetActive},
    {"setPlayerModel", &SetPlayerModel},   {"setPlayerParams", &SetPlayerParams},
    {"setPlayerStart", &SetPlayerStart},   {"setPlayerStats", &SetPlayerStats},
    {"setWeapon", &SetWeapon},             {"setWeaponImpulse", &SetWeaponImpulse},
    {"setShadow", &SetShadow},             {"setSky", &SetSky},
    {"setFog", &SetFog},                   {"setFrustumCulling", &SetFrustumCulling},
    {"setGravity", &SetGravity},           {"setGroup", &SetGroup},
    {"createInstances", &Scene3DCreateInstances},
    {"setHud", &Scene3DSetHud},
    {"runAction", &Scene3DRunAction},
};

std::optional<BuiltinValue> Scene3DQueryIsReady(const ModuleQuery&) {
  return BuiltinValue::Number(GetScene3DView().IsReadyWithTarget() ? 1 : 0);
}

std::optional<BuiltinValue> Scene3DQueryBegin(const ModuleQuery& q) {
  return BuiltinValue::Number(GetScene3DView().Begin(q.Int(0, 1280), q.Int(1, 720)) ? 1 : 0);
}

std::optional<BuiltinValue> Scene3DQueryAttach(const ModuleQuery& q) {
  return BuiltinValue::Number(GetScene3DView().Attach(q.Int(0, 0)) ? 1 : 0);
}

std::optional<BuiltinValue> Scene3DQueryDrawCount(const ModuleQuery&) {
  return BuiltinValue::Number(GetScene3DView().drawCount);
}

std::optional<BuiltinValue> Scene3DQueryTakeDeviceLost(const ModuleQuery&) {
  return BuiltinValue::Number(GetScene3DView().TakeDeviceLost() ? 1 : 0);
}

void Scene3DDrawStep(const FrameTime&) { GetScene3DView().DrawFrame(); }

std::optional<BuiltinValue> Scene3DQueryCreateInstances(const ModuleQuery& q) {
  return BuiltinValue::Number(CreateSceneInstances(q.Int(0, 0), q.Int(1, 0), q.Int(2, 100)));
}

std::optional<BuiltinValue> Scene3DQueryRunAction(const ModuleQuery& q) {
  return BuiltinValue::Text(GetScene3DActionHost().RunAction(q.Int(0, 0)));
}

std::optional<BuiltinValue> Scene3DQueryFindActor(const ModuleQuery& q) {
  return BuiltinValue::Number(FindScene3DActor(q.Text(0)));
}

std::optional<BuiltinValue> Scene3DQueryActionEventCount(const ModuleQuery&) {
  return BuiltinValue::Number(static_cast<double>(GetScene3DActionSettings().actionEvents.size()));
}

std::optional<BuiltinValue> Scene3DQueryActionEvent(const ModuleQuery& q) {
  const std::vector<std::string>& events = GetScene3DActionSettings().actionEvents;
  const std::int32_t index = q.Int(0, 0);
  if (index < 0 || static_cast<std::size_t>(index) >= events.size()) return BuiltinValue::Text(std::string());
  return BuiltinValue::Text(events[static_cast<std::size_t>(index)]);
}

constexpr ModuleQueryRow kScene3DQueries[] = {
    {"begin", Scene3DQueryBegin, QueryGuard::AtLeast, 2},
    {"isReady", Scene3DQueryIsReady},
    {"drawCount", Scene3DQueryDrawCount},
    {"attach", Scene3DQueryAttach, QueryGuard::AtLeast, 1},
    {"createBox", QueryStandInZero},
    {"createPlane", QueryStandInZero},
    {"createQuad", QueryStandInZero},
    {"createSphere", QueryStandInZero},
    {"createCylinder", QueryStandInZero},
    {"createAnnulus", QueryStandInZero},
    {"createRing", QueryStandInZero},
    {"createMaterial", QueryStandInZero},
    {"addItem", QueryStandInZero, QueryGuard::AtLeast, 1},
    {"loadModel", QueryStandInZero, QueryGuard::AtLeast, 1},
    {"addModel", QueryStandInZero, QueryGuard::AtLeast, 1},
    {"modelAnimationCount", QueryStandInZero, QueryGuard::AtLeast, 1},
    {"findModelAnimation", QueryStandInMinusOne, QueryGuard::AtLeast, 2},
    {"modelPartCount", QueryStandInZero, QueryGuard::AtLeast, 1},
    {"modelSize", QueryStandInZero, QueryGuard::AtLeast, 1},
    {"playModelAnimation", QueryStandInZero, QueryGuard::AtLeast, 2},
    {"playModelAnimationFade", QueryStandInZero},
    {"setModelAnimationSpeed", QueryStandInZero},
    {"modelAnimationTime", QueryStandInZero},
    {"findModelByPath", QueryStandInZero},
    {"addStreamedModel", QueryStandInZero},
    {"streamedModelHandle", QueryStandInZero},
    {"streamedLoadedCount", QueryStandInZero},
    {"createInstances", Scene3DQueryCreateInstances},
    {"setInstance", QueryStandInZero},
    {"setInstanceCount", QueryStandInZero},
    {"addInstanceColliders", QueryStandInZero},
    {"setItemLod", QueryStandInZero},
    {"setItemGroup", QueryStandInZero},
    {"takeDeviceLost", Scene3DQueryTakeDeviceLost},
    {"addStaticItem", QueryStandInZero},
    {"addStaticBox", QueryStandInZero},
    {"addModelCollider", QueryStandInZero},
    {"addActor", QueryStandInZero},
    {"setActorParams", QueryStandInZero},
    {"setActorEvent", QueryStandInZero},
    {"setActorPickup", QueryStandInZero},
    {"setActorVisual", QueryStandInZero},
    {"setActorActive", QueryStandInZero},
    {"setActorPosition", QueryStandInZero},
    {"setActorGroup", QueryStandInZero},
    {"runAction", Scene3DQueryRunAction},
    {"playerHp", QueryStandInZero},
    {"playerScore", QueryStandInZero},
    {"playerKills", QueryStandInZero},
    {"aliveEnemyCount", QueryStandInZero},
    {"playerX", QueryStandInZero},
    {"playerY", QueryStandInZero},
    {"playerZ", QueryStandInZero},
    {"playerYaw", QueryStandInZero},
    {"findActor", Scene3DQueryFindActor},
    {"actorAlive", QueryStandInZero},
    {"actorActive", QueryStandInZero},
    {"actorHp", QueryStandInZero},
    {"actorX", QueryStandInZero},
    {"actorY", QueryStandInZero},
    {"actorZ", QueryStandInZero},
    {"lastActionEventCount", Scene3DQueryActionEventCount},
    {"lastActionEvent", Scene3DQueryActionEvent},
    {"createTerrainNoise", QueryStandInZero},
    {"createTerrainFromImage", QueryStandInZero},
    {"terrainHeight", QueryStandInZero},
    {"terrainSlope", QueryStandInZero},
    {"buildNavGrid", QueryStandInZero},
    {"addBody", QueryStandInZero},
    {"setBodyVisual", QueryStandInZero},
    {"applyImpulse", QueryStandInZero},
    {"setBodyVelocity", QueryStandInZero},
    {"setBodyPosition", QueryStandInZero},
    {"bodyX", QueryStandInZero},
    {"bodyY", QueryStandInZero},
    {"bodyZ", QueryStandInZero},
    {"bodyAwake", QueryStandInZero},
    {"addJoint", QueryStandInZero},
    {"lastShotBody", QueryStandInZero},
    {"addRagdoll", QueryStandInZero},
    {"removeRagdoll", QueryStandInZero},
};

constexpr ApiStandInMethod kScene3DStandInMethods[] = {
    {"setCamera"}, {"setAmbient"}, {"setClearColor"},
    {"setEnvironment"}, {"setMsaa"}, {"setBloom"}, {"clearLights"}, {"addLight"}, {"tweenCamera"},
    {"tweenLightDirection"}, {"setMaterialTexture"}, {"setMaterialUnlit"}, {"setMaterialEmissive"},
    {"setItemTransform"}, {"setItemVisible"}, {"setItemOpacity"}, {"clearItems"}, {"tweenItem"},
    {"tweenItemOpacity"}, {"spinItem"}, {"stopTweens"}, {"loadModel"}, {"addModel"}, {"setModelTransform"},
    {"setModelVisible"}, {"playModelAnimation"}, {"playModelAnimationFade"}, {"setModelAnimationSpeed"},
    {"setItemShadow"}, {"setItemLod"}, {"setItemGroup"}, {"setInstance"}, {"setInstanceCount"},
    {"addInstanceColliders"}, {"actionReset"}, {"setCameraMode"}, {"setLookSensitivity"}, {"setHudText"},
    {"pushActionEvent"}, {"setClearedEvent"}, {"setActorGroup"}, {"buildNavGrid"},
    {"createTerrainNoise"}, {"createTerrainFromImage"}, {"addStreamedModel"}, {"removeBody"}, {"impulseRagdoll"},
    {"applyImpulse"}, {"setBodyVisual"}, {"setBodyVelocity"}, {"setBodyPosition"}, {"addBody"}, {"addJoint"},
    {"removeRagdoll"}, {"addRagdoll"}, {"addStaticItem"}, {"addStaticBox"}, {"addModelCollider"}, {"addActor"},
    {"setActorParams"}, {"setActorEvent"}, {"setActorPickup"}, {"setActorVisual"}, {"setActorActive"},
    {"setActorPosition"},
};

constexpr ApiStandInObject kScene3DStandIn = {"Scene3D", "Scene3D", kScene3DStandInMethods};

constexpr ModuleObject kScene3DObjects[] = {
    {"Scene3D", kScene3DMethods, kScene3DQueries, &kScene3DStandIn},
};

// The 3D picture is drawn after the models have advanced, in waits too.
constexpr ModuleFrameStep kScene3DFrameSteps[] = {
    {FrameStage::kAnimators, "Scene3DView::DrawFrame", &Scene3DDrawStep, true},
};

}  // namespace

const SubsystemModule kScene3DModule = {"scene3d", kScene3DObjects, {}, kScene3DFrameSteps};

}  // namespace torvex
