// The Scene3D script object as the scene3d module: its dispatcher rows (the
// renderer, camera, lights and materials, the items, models, tweens and
// instances, and the 3D action mode: its values, HUD and run, the action
// host's static geometry, bodies, joints, ragdolls, actors, groups and walk
// grid), the engine-query rows that answer inside expressions, and the
// frame step that draws the 3D picture.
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

namespace {

using namespace scene3d_rows;

// The action host's rows: one function per method computes the answer of
// the full language from either kind of call; the dispatcher's row answers
// "Scene3D.<method> ok" whatever it was.
// The arguments of one call of either form: exactly one pointer is set.
struct Scene3DArgs {
  const ApiCall* m_call = nullptr;
  const ModuleQuery* m_query = nullptr;

  int Int(std::size_t i, int def) const { return m_call ? m_call->Int(i, def) : m_query->Int(i, def); }
  float Real(std::size_t i, double def) const {
    return static_cast<float>(m_call ? m_call->Real(i, def) : m_query->Num(i, def));
  }
  bool Bool(std::size_t i, bool def) const {
    if (m_call) return m_call->Bool(i, def);
    return i < m_query->Count() ? m_query->Num(i) != 0 : def;
  }
  std::string Text(std::size_t i) const { return m_call ? m_call->Text(i) : m_query->Text(i); }
  vk3d::Vec3 Vec(std::size_t first, double def) const {
    return vk3d::Vec3{Real(first, def), Real(first + 1, def), Real(first + 2, def)};
  }
};

using ActionRowFn = double (*)(const Scene3DArgs& a);

template <ActionRowFn Fn, const char* Name>
bool ActionMethodRow(ApiCall& c) {
  Fn(Scene3DArgs{&c, nullptr});
  return c.Ok(std::string("Scene3D.") + Name + " ok");
}

template <ActionRowFn Fn>
std::optional<BuiltinValue> ActionQueryRow(const ModuleQuery& q) {
  return BuiltinValue::Number(Fn(Scene3DArgs{nullptr, &q}));
}

Scene3DActionHost& RowHost() { return GetScene3DActionHost(); }
vk3d::ActionWorld3D& RowWorld() { return GetScene3DActionHost().world; }
double RowFlag(bool value) { return value ? 1 : 0; }

// Key, text, x, y, size, red, green, blue, seconds.
double SetHudTextRow(const Scene3DArgs& a) {
  SetScene3DHudText(a.Text(0), a.Text(1), a.Int(2, 0), a.Int(3, 0), a.Real(4, 20), a.Int(5, 255), a.Int(6, 255),
                    a.Int(7, 255), a.Real(8, 0));
  return 1;
}

double ActionResetRow(const Scene3DArgs&) {
  RowHost().Reset();
  return 1;
}

double AddStaticBoxRow(const Scene3DArgs& a) {
  return RowHost().AddStaticBox(a.Vec(0, 0), vk3d::Vec3{a.Real(3, 1), a.Real(4, 1), a.Real(5, 1)}, a.Int(6, 0),
                             a.Real(7, 0));
}

double AddStaticItemRow(const Scene3DArgs& a) {
  return RowHost().AddStaticItem(a.Int(0, 0), a.Int(1, 0), a.Vec(2, 0), a.Vec(5, 0), a.Vec(8, 1));
}

double AddModelColliderRow(const Scene3DArgs& a) { return RowHost().AddModelCollider(a.Int(0, 0)).triangles; }

double AddStreamedModelRow(const Scene3DArgs& a) {
  return RowHost().AddStreamedModel(a.Text(0), a.Vec(1, 0), a.Real(4, 0), a.Real(5, 1), a.Real(6, 60),
                                    a.Bool(7, false));
}

double StreamedModelHandleRow(const Scene3DArgs& a) { return RowHost().StreamedModelHandle(a.Int(0, 0)); }
double StreamedLoadedCountRow(const Scene3DArgs&) { return RowHost().StreamedLoadedCount(); }

double AddBodyRow(const Scene3DArgs& a) {
  return RowWorld().physics.AddBody(
      vk3d::ScriptBodyDesc(a.Int(0, 1), a.Vec(1, 0), a.Vec(4, 0.5), a.Real(7, 1), a.Real(8, -1), a.Real(9, -1)));
}

double AddJointRow(const Scene3DArgs& a) {
  const vk3d::Vec3 axis{a.Real(10, 0), a.Real(11, 1), a.Real(12, 0)};
  return RowWorld().physics.AddJoint(
      vk3d::ScriptJointDesc(a.Int(0, 0), a.Int(1, 0), a.Int(2, 0), a.Vec(3, 0), a.Vec(6, 0), a.Real(9, 0), axis));
}

// Model, mass, shortest bone, cone limit in degrees, radius factor.
double AddRagdollRow(const Scene3DArgs& a) {
  return RowHost().AddRagdoll(a.Int(0, 0), a.Real(1, 60), a.Real(2, 0.15), a.Real(3, 50), a.Real(4, 0.22));
}

double RemoveRagdollRow(const Scene3DArgs& a) { return RowHost().RemoveRagdoll(a.Int(0, 0)); }

// Keyed by the model: every ragdoll of it gets the impulse.
double ImpulseRagdollRow(const Scene3DArgs& a) {
  RowHost().ImpulseRagdoll(a.Int(0, 0), a.Vec(1, 0));
  return 1;
}

double AddInstanceCollidersRow(const Scene3DArgs& a) {
  return RowHost().AddInstanceColliders(a.Int(0, 0), a.Int(1, 0), a.Real(2, 0), a.Real(3, 0));
}

double SetBodyVisualRow(const Scene3DArgs& a) {
  return RowFlag(RowHost().SetBodyVisual(a.Int(0, 0), a.Int(1, 0), a.Int(2, 0), a.Vec(3, 1)));
}

double RemoveBodyRow(const Scene3DArgs& a) {
  RowHost().RemoveBody(a.Int(0, 0));
  return 1;
}

double ApplyImpulseRow(const Scene3DArgs& a) {
  const int body = a.Int(0, 0);
  if (RowWorld().physics.FindBody(body) == nullptr) return 0;
  RowWorld().physics.ApplyImpulse(body, a.Vec(1, 0));
  return 1;
}

double SetBodyPositionRow(const Scene3DArgs& a) {
  const int body = a.Int(0, 0);
  const vk3d::RigidBody3D* found = RowWorld().physics.FindBody(body);
  if (found == nullptr) return 0;
  RowWorld().physics.SetBodyTransform(body, a.Vec(1, 0), found->orientation);
  return 1;
}

double SetBodyVelocityRow(const Scene3DArgs& a) {
  const int body = a.Int(0, 0);
  if (RowWorld().physics.FindBody(body) == nullptr) return 0;
  RowWorld().physics.SetBodyVelocity(body, a.Vec(1, 0), vk3d::Vec3{});
  return 1;
}

template <int Axis>
double BodyPositionRow(const Scene3DArgs& a) {
  const vk3d::RigidBody3D* body = RowWorld().physics.FindBody(a.Int(0, 0));
  return body != nullptr ? body->position[Axis] : 0.0;
}

double BodyAwakeRow(const Scene3DArgs& a) {
  const vk3d::RigidBody3D* body = RowWorld().physics.FindBody(a.Int(0, 0));
  return RowFlag(body != nullptr && body->awake);
}

double LastShotBodyRow(const Scene3DArgs&) { return RowWorld().lastShotBody; }

double AddActorRow(const Scene3DArgs& a) {
  return RowWorld().AddScriptActor(a.Text(0), a.Text(1), a.Vec(2, 0), a.Real(5, 0), a.Vec(6, 0));
}

double SetActorParamsRow(const Scene3DArgs& a) {
  return RowFlag(RowHost().SetActorParams(a.Int(0, 0), a.Int(1, 0), a.Real(2, -1), a.Real(3, 0), a.Real(4, 0),
                                    a.Int(5, -1), a.Real(6, 0), a.Real(7, 0), a.Real(8, 0)));
}

double SetActorEventRow(const Scene3DArgs& a) {
  vk3d::ActionActor3D* actor = RowWorld().FindActor(a.Int(0, 0));
  if (actor == nullptr) return 0;
  actor->tag = a.Text(1);
  actor->endsRun = a.Bool(2, true);
  actor->once = a.Bool(3, true);
  return 1;
}

double SetActorPickupRow(const Scene3DArgs& a) {
  vk3d::ActionActor3D* actor = RowWorld().FindActor(a.Int(0, 0));
  if (actor == nullptr) return 0;
  actor->score = a.Int(1, 0);
  actor->heal = a.Int(2, 0);
  actor->ammo = a.Int(3, 0);
  return 1;
}

double SetActorVisualRow(const Scene3DArgs& a) {
  return RowFlag(RowHost().SetActorVisual(a.Int(0, 0), a.Int(1, 0), a.Int(2, 0), a.Real(3, 0), a.Vec(4, 0), a.Real(7, 1)));
}

double SetActorActiveRow(const Scene3DArgs& a) { return RowFlag(RowWorld().SetActorActive(a.Int(0, 0), a.Bool(1, true))); }

double SetActorPositionRow(const Scene3DArgs& a) {
  return RowFlag(RowWorld().SetActorPosition(a.Int(0, 0), a.Vec(1, 0), a.Real(4, 0)));
}

double SetActorGroupRow(const Scene3DArgs& a) { return RowFlag(RowHost().SetActorGroup(a.Int(0, 0), a.Int(1, 0))); }

double SetItemGroupRow(const Scene3DArgs& a) { return RowFlag(RowHost().SetItemGroup(a.Int(0, 0), a.Int(1, 0))); }

double BuildNavGridRow(const Scene3DArgs& a) {
  return RowHost().BuildNavGrid(a.Real(0, 0.5), a.Real(1, -50), a.Real(2, -50), a.Real(3, 50), a.Real(4, 50),
                             a.Real(5, -10), a.Real(6, 50));
}

double PlayerHpRow(const Scene3DArgs&) { return RowWorld().hp; }
double PlayerScoreRow(const Scene3DArgs&) { return RowWorld().score; }
double PlayerKillsRow(const Scene3DArgs&) { return RowWorld().kills; }
double AliveEnemyCountRow(const Scene3DArgs&) { return RowWorld().AliveEnemyCount(); }

template <int Axis>
double PlayerPositionRow(const Scene3DArgs&) {
  return RowWorld().player.position[Axis];
}

// The camera's yaw, not the facing of the player model.
double PlayerYawRow(const Scene3DArgs&) { return RowWorld().camera.yaw * 57.295776f; }

const vk3d::ActionActor3D* RowActor(const Scene3DArgs& a) { return RowWorld().FindActor(a.Int(0, 0)); }
double ActorAliveRow(const Scene3DArgs& a) { return RowFlag(RowActor(a) != nullptr && RowActor(a)->alive); }
double ActorActiveRow(const Scene3DArgs& a) { return RowFlag(RowActor(a) != nullptr && RowActor(a)->active); }
double ActorHpRow(const Scene3DArgs& a) { return RowActor(a) != nullptr ? RowActor(a)->hp : 0; }

template <int Axis>
double ActorPositionRow(const Scene3DArgs& a) {
  return RowActor(a) != nullptr ? RowActor(a)->position[Axis] : 0.0;
}

double SetCameraModeRow(const Scene3DArgs& a) {
  vk3d::ActionCameraRig3D& rig = RowWorld().camera;
  rig.thirdPerson = a.Int(0, 0) == 1;
  if (const float eye = a.Real(1, 0); eye > 0) rig.eyeHeight = eye;
  if (const float distance = a.Real(2, 0); distance > 0) rig.distance = distance;
  if (const float target = a.Real(3, 0); target > 0) rig.targetHeight = target;
  if (const float fov = a.Real(4, 0); fov > 1) rig.fieldOfViewDegrees = std::min(fov, 150.0f);
  return 1;
}

double SetLookSensitivityRow(const Scene3DArgs& a) {
  vk3d::ActionCameraRig3D& rig = RowWorld().camera;
  rig.invertY = a.Bool(1, false);
  if (const float sensitivity = a.Real(0, 0); sensitivity > 0) rig.lookSensitivity = sensitivity;
  return 1;
}

double SetClearedEventRow(const Scene3DArgs& a) {
  RowWorld().clearedEnabled = a.Bool(0, true);
  RowWorld().clearedEndsRun = a.Bool(1, true);
  return 1;
}

double PushActionEventRow(const Scene3DArgs& a) {
  RowWorld().PushCustomEvent(a.Text(0), a.Bool(1, true));
  return 1;
}

constexpr char kActionReset[] = "actionReset";
constexpr char kAddStaticBox[] = "addStaticBox";
constexpr char kAddStaticItem[] = "addStaticItem";
constexpr char kAddModelCollider[] = "addModelCollider";
constexpr char kAddStreamedModel[] = "addStreamedModel";
constexpr char kAddBody[] = "addBody";
constexpr char kAddJoint[] = "addJoint";
constexpr char kSetBodyVisual[] = "setBodyVisual";
constexpr char kAddRagdoll[] = "addRagdoll";
constexpr char kRemoveRagdoll[] = "removeRagdoll";
constexpr char kImpulseRagdoll[] = "impulseRagdoll";
constexpr char kAddInstanceColliders[] = "addInstanceColliders";
constexpr char kRemoveBody[] = "removeBody";
constexpr char kApplyImpulse[] = "applyImpulse";
constexpr char kSetBodyPosition[] = "setBodyPosition";
constexpr char kSetBodyVelocity[] = "setBodyVelocity";
constexpr char kAddActor[] = "addActor";
constexpr char kSetActorParams[] = "setActorParams";
constexpr char kSetActorEvent[] = "setActorEvent";
constexpr char kSetActorPickup[] = "setActorPickup";
constexpr char kSetActorVisual[] = "setActorVisual";
constexpr char kSetActorActive[] = "setActorActive";
constexpr char kSetActorPosition[] = "setActorPosition";
constexpr char kSetActorGroup[] = "setActorGroup";
constexpr char kSetItemGroup[] = "setItemGroup";
constexpr char kBuildNavGrid[] = "buildNavGrid";
constexpr char kSetCameraMode[] = "setCameraMode";
constexpr char kSetLookSensitivity[] = "setLookSensitivity";
constexpr char kSetClearedEvent[] = "setClearedEvent";
constexpr char kPushActionEvent[] = "pushActionEvent";
constexpr char kSetHudText[] = "setHudText";

constexpr ApiMethod kScene3DMethods[] = {
    // args: width: int = 1280, height: int = 720; answer: "Scene3D.begin ok", or "Scene3D.begin unavailable" when the
    //   3D renderer cannot start; does: starts the 3D view with a picture of that size and makes it active
    {"begin", &Scene3DBegin},
    // args: none; answer: "Scene3D.end ok"; does: ends the 3D view and resets the 3D action mode
    {"end", &Scene3DEnd},
    // args: layer: int = 0; answer: "Scene3D.attach ok" or "Scene3D.attach failed"; does: shows the 3D picture on the
    //   display layer
    {"attach", &Scene3DAttach},
    // args: on: bool = true; answer: "Scene3D.setActive ok"; does: draws the 3D view each frame, or stops drawing it
    {"setActive", &Scene3DSetActive},
    // args: model: int = 0, yawOffset: real = 0; answer: "Scene3D.setPlayerModel ok"; does: the model drawn for the
    //   player in the action mode, turned by the offset in degrees
    {"setPlayerModel", &SetPlayerModel},
    // args: radius: real = 0, height: real = 0, step: real = -1, slope: real = 0, gravity: real = 0, jump: real = 0;
    //   answer: "Scene3D.setPlayerParams ok"; does: the player's body: radius, height, steepest slope (degrees) and
    //   jump speed when above 0, step height when 0 or more, gravity (always downwards) when not 0; the rest keep their
    //   values
    {"setPlayerParams", &SetPlayerParams},
    // args: x: real = 0, y: real = 0, z: real = 0, yaw: real = 0; answer: "Scene3D.setPlayerStart ok"; does: places the
    //   player, facing the yaw in degrees
    {"setPlayerStart", &SetPlayerStart},
    // args: hp: int = 0, maxHp: int = 0, walkSpeed: real = 0, runSpeed: real = 0; answer: "Scene3D.setPlayerStats ok";
    //   does: the player's hit points (at most the maximum) and speeds, each when above 0
    {"setPlayerStats", &SetPlayerStats},
    // args: damage: int = 0, range: real = 0, interval: real = 0, spread: real = 0, autoFire: bool = true, ammo: int =
    //   -1; answer: "Scene3D.setWeapon ok"; does: the player's weapon: damage, range and interval when above 0, spread
    //   in degrees (at least 0), ammunition (-1 unlimited)
    {"setWeapon", &SetWeapon},
    // args: impulse: real = 6; answer: "Scene3D.setWeaponImpulse ok"; does: the push a shot gives a body (at least 0)
    {"setWeaponImpulse", &SetWeaponImpulse},
    // args: on: bool = true, mapSize: int = 0, distance: real = 0, strength: real = -1; answer: "Scene3D.setShadow ok";
    //   does: turns shadows on or off; a map size of 256 or more (at most 4096), a distance above 1 and a strength of 0
    //   to 1 replace the stored ones
    {"setShadow", &SetShadow},
    // args: on: bool = true, top r, g, b: int = 77, 128, 217, horizon r, g, b: int = 184, 204, 235, bottom r, g, b: int
    //   = 115, 107, 102, sunSize: real = 0.02; answer: "Scene3D.setSky ok"; does: draws a sky of three colours behind
    //   the scene, or none
    {"setSky", &SetSky},
    // args: on: int = 1, r: int = 160, g: int = 180, b: int = 210, start: real = 20, end: real = 120; answer:
    //   "Scene3D.setFog ok"; does: fog of the colour from the start distance to the end (a negative start, or an end
    //   not beyond the start, keeps the stored one)
    {"setFog", &SetFog},
    // args: on: int = 1; answer: "Scene3D.setFrustumCulling ok"; does: leaves out of the drawing the items outside the
    //   camera's view (not 0), or draws them all
    {"setFrustumCulling", &SetFrustumCulling},
    // args: x: real = 0, y: real = -9.81, z: real = 0; answer: "Scene3D.setGravity ok"; does: the gravity of the rigid
    //   bodies
    {"setGravity", &SetGravity},
    // args: group: int = 0, x: real = 0, y: real = 0, z: real = 0, radius: real = 50; answer: "Scene3D.setGroup ok";
    //   does: makes or moves a group of items and actors with its centre and radius (group 0 is ignored; a radius of 1
    //   or less gives 50)
    {"setGroup", &SetGroup},
    // args: mesh: int = 0, material: int = 0, capacity: int = 100; answer: "Scene3D.createInstances ok"; does: adds an
    //   item that draws the mesh many times (up to the capacity, at most 200000); the value Scene3D.createInstances
    //   gives its id
    {"createInstances", &Scene3DCreateInstances},
    // args: crosshair: bool = true, stats: bool = true; answer: "Scene3D.setHud ok"; does: shows or hides the action
    //   mode's crosshair and its status line
    {"setHud", &Scene3DSetHud},
    // args: timeLimitMs: int = 0; answer: "Scene3D.runAction -> <reason>"; does: runs the 3D action mode until an
    //   ending event, "cancel", "timeout" (after the limit, when above 0) or "devicelost", and gives the reason
    {"runAction", &Scene3DRunAction},
    // args: resolution: int = 129, sizeX: real = 256, sizeZ: real = 256, height: real = 30, tiling: int = 32, material:
    //   int = 0, roughness: real = 0.5, seed: int = 1, persistence: real = 0.5; answer: "Scene3D.createTerrainNoise
    //   ok"; does: makes the ground from fractal noise (resolution 65 to 2048), which replaces the earlier ground
    {"createTerrainNoise", &Scene3DCreateTerrainNoise},
    // args: path: text, sizeX: real = 256, sizeZ: real = 256, height: real = 30, tiling: int = 32, material: int = 0,
    //   roughness: real = 0.5; answer: "Scene3D.createTerrainFromImage ok"; does: makes the ground from the picture's
    //   brightness
    {"createTerrainFromImage", &Scene3DCreateTerrainFromImage},
    // args: item: int = 0, x, y, z: real = 0, rotX, rotY, rotZ: real = 0 (degrees), scaleX, scaleY, scaleZ: real = 1;
    //   answer: "Scene3D.setItemTransform ok" or "Scene3D.setItemTransform failed"; does: places, turns and sizes the
    //   item
    {"setItemTransform", &SetItemTransform},
    // args: item: int = 0, on: bool = true; answer: "Scene3D.setItemVisible ok"; does: shows or hides the item
    {"setItemVisible", &SetItemVisible},
    // args: item: int = 0, opacity: real = 1; answer: "Scene3D.setItemOpacity ok"; does: the item's opacity, 0 to 1
    {"setItemOpacity", &SetItemOpacity},
    // args: item: int = 0, casts: bool = true, receives: bool = true; answer: "Scene3D.setItemShadow ok"; does: whether
    //   the item casts and receives shadows
    {"setItemShadow", &SetItemShadow},
    // args: item: int = 0, mesh1: int = 0, distance1: real = 0, mesh2: int = 0, distance2: real = 0; answer:
    //   "Scene3D.setItemLod ok"; does: the simpler meshes the item is drawn with beyond each distance
    {"setItemLod", &SetItemLod},
    // args: none; answer: "Scene3D.clearItems ok"; does: removes every item
    {"clearItems", &ClearSceneItems},
    // args: item: int = 0, x, y, z, rotX, rotY, rotZ, scaleX, scaleY, scaleZ: real = as setItemTransform, frames: int =
    //   0, easing: int = 0; answer: "Scene3D.tweenItem ok" or "Scene3D.tweenItem failed"; does: moves the item to that
    //   place, turn and size over the frames
    {"tweenItem", &TweenItem},
    // args: item: int = 0, opacity: real = 1, frames: int = 0, easing: int = 0; answer: "Scene3D.tweenItemOpacity ok"
    //   or "Scene3D.tweenItemOpacity failed"; does: changes the item's opacity over the frames
    {"tweenItemOpacity", &TweenItemOpacity},
    // args: item: int = 0, speedX, speedY, speedZ: real = 0 (degrees a second); answer: "Scene3D.spinItem ok" or
    //   "Scene3D.spinItem failed"; does: turns the item steadily
    {"spinItem", &SpinItem},
    // args: none; answer: "Scene3D.stopTweens ok"; does: stops every item, camera and light change and spin
    {"stopTweens", &StopTweens},
    // args: item: int = 0, index: int = 0, x, y, z: real = 0, rotX, rotY, rotZ: real = 0 (degrees), scale: real = 1;
    //   answer: "Scene3D.setInstance ok"; does: places one copy of an instanced item (index from 0, below the capacity)
    {"setInstance", &SetInstance},
    // args: item: int = 0, count: int = 0; answer: "Scene3D.setInstanceCount ok"; does: how many copies of the
    //   instanced item are drawn (at most its capacity)
    {"setInstanceCount", &SetInstanceCount},
    // args: eyeX: real = 0, eyeY: real = 1.5, eyeZ: real = 3, targetX: real = 0, targetY: real = 0, targetZ: real = 0,
    //   fov: real = 40; answer: "Scene3D.setCamera ok"; does: where the camera stands and looks, with its field of view
    //   in degrees (1 to 179)
    {"setCamera", &SetCamera},
    // args: r: int = 64, g: int = 68, b: int = 82; answer: "Scene3D.setAmbient ok"; does: the ambient light's colour
    {"setAmbient", &SetAmbient},
    // args: r: int = 0, g: int = 0, b: int = 0, a: int = 0; answer: "Scene3D.setClearColor ok"; does: the colour behind
    //   everything in the 3D picture
    {"setClearColor", &SetClearColor},
    // args: upper r, g, b: int = 194, 204, 230, lower r, g, b: int = 133, 128, 120, intensity: real = 1; answer:
    //   "Scene3D.setEnvironment ok"; does: the light from the sky above and the ground below
    {"setEnvironment", &SetEnvironment},
    // args: samples: int = 4; answer: "Scene3D.setMsaa ok"; does: the edge smoothing: 1, 2, 4 or 8 samples
    {"setMsaa", &SetMsaa},
    // args: on: bool = true, threshold: real = 0.75, strength: real = 0.8, passes: int = 2; answer: "Scene3D.setBloom
    //   ok"; does: the glow around bright parts (threshold 0 to 1, passes 1 to 6)
    {"setBloom", &SetBloom},
    // args: none; answer: "Scene3D.clearLights ok"; does: removes every light
    {"clearLights", &ClearLights},
    // args: kind: int = 0 (0 directional, 1 point, 2 spot), x: real = 0, y: real = 3, z: real = 3, dirX: real = 0,
    //   dirY: real = -1, dirZ: real = -1, r, g, b: int = 255, intensity: real = 1; answer: "Scene3D.addLight ok"; does:
    //   adds a light (at most 8)
    {"addLight", &AddLight},
    // args: eyeX: real = 0, eyeY: real = 0, eyeZ: real = 5, targetX, targetY, targetZ: real = 0, frames: int = 0,
    //   easing: int = 0; answer: "Scene3D.tweenCamera ok"; does: moves the camera over the frames
    {"tweenCamera", &TweenCamera},
    // args: light: int = 0 (from 0), dirX: real = 0, dirY: real = -1, dirZ: real = 0, frames: int = 0, easing: int = 0;
    //   answer: "Scene3D.tweenLightDirection ok" or "Scene3D.tweenLightDirection failed"; does: turns the light over
    //   the frames
    {"tweenLightDirection", &TweenLightDirection},
    // args: material: int = 0, on: bool = true; answer: "Scene3D.setMaterialUnlit ok"; does: draws the material without
    //   lighting
    {"setMaterialUnlit", &SetMaterialUnlit},
    // args: material: int = 0, r, g, b: int = 255, strength: real = 1; answer: "Scene3D.setMaterialEmissive ok"; does:
    //   the light the material gives off itself
    {"setMaterialEmissive", &SetMaterialEmissive},
    // args: material: int = 0, path: text, slot: int = 0; answer: "Scene3D.setMaterialTexture ok" or
    //   "Scene3D.setMaterialTexture failed"; does: puts the picture on the material
    {"setMaterialTexture", &SetMaterialTexture},
    // args: path: text; answer: "Scene3D.loadModel -> <model>", or "Scene3D.loadModel failed"; does: loads the model
    //   file (glTF)
    {"loadModel", &Scene3DLoadModel},
    // args: model: int = 0; answer: "Scene3D.addModel -> <parts>"; does: places the loaded model's parts in the scene
    {"addModel", &Scene3DAddModel},
    // args: model: int = 0, x, y, z: real = 0, rotX, rotY, rotZ: real = 0 (degrees), scaleX, scaleY, scaleZ: real = 1;
    //   answer: "Scene3D.setModelTransform ok" or "Scene3D.setModelTransform failed"; does: places, turns and sizes the
    //   model
    {"setModelTransform", &Scene3DSetModelTransform},
    // args: model: int = 0, on: bool = true; answer: "Scene3D.setModelVisible ok"; does: shows or hides the model
    {"setModelVisible", &Scene3DSetModelVisible},
    // args: model: int = 0, clip: int = -1, loop: bool = true; answer: "Scene3D.playModelAnimation ok" or
    //   "Scene3D.playModelAnimation failed"; does: plays the model's animation clip
    {"playModelAnimation", &Scene3DPlayModelAnimation},
    // args: model: int = 0, clip: int = -1, loop: bool = true, blendSeconds: real = 0.2; answer:
    //   "Scene3D.playModelAnimationFade ok"; does: plays the clip, blending into it from the pose over the time
    {"playModelAnimationFade", &Scene3DPlayModelAnimationFade},
    // args: model: int = 0, speed: real = 1; answer: "Scene3D.setModelAnimationSpeed ok"; does: how fast the model's
    //   animation plays (at least 0)
    {"setModelAnimationSpeed", &Scene3DSetModelAnimationSpeed},
    // args: none; answer: "Scene3D.actionReset ok"; does: empties the action mode: streamed models, groups, ground,
    //   ragdolls, player, actors, bodies, head-up texts and events
    {"actionReset", &ActionMethodRow<ActionResetRow, kActionReset>},
    // args: x, y, z: real = 0, width, height, depth: real = 1, material: int = 0, uvRepeat: real = 0; answer:
    //   "Scene3D.addStaticBox ok"; does: adds a solid box that is drawn and collided with, its texture repeated per
    //   metre when above 0 (nothing when a size is not above 0)
    {"addStaticBox", &ActionMethodRow<AddStaticBoxRow, kAddStaticBox>},
    // args: mesh: int = 0, material: int = 0, x, y, z: real = 0, rotX, rotY, rotZ: real = 0 (degrees), scaleX, scaleY,
    //   scaleZ: real = 1; answer: "Scene3D.addStaticItem ok"; does: places the mesh as an item that the action mode
    //   collides with
    {"addStaticItem", &ActionMethodRow<AddStaticItemRow, kAddStaticItem>},
    // args: model: int = 0; answer: "Scene3D.addModelCollider ok"; does: makes the placed model's triangles solid
    {"addModelCollider", &ActionMethodRow<AddModelColliderRow, kAddModelCollider>},
    // args: path: text, x, y, z: real = 0, yaw: real = 0, scale: real = 1, radius: real = 60, collider: bool = false;
    //   answer: "Scene3D.addStreamedModel ok"; does: a model loaded in the background when the player comes within the
    //   radius
    {"addStreamedModel", &ActionMethodRow<AddStreamedModelRow, kAddStreamedModel>},
    // args: shape: int = 1 (0, 1 or 2), x, y, z: real = 0, sizeX, sizeY, sizeZ: real = 0.5, mass: real = 1, bounce:
    //   real = -1, friction: real = -1; answer: "Scene3D.addBody ok"; does: adds a rigid body (mass 0: fixed; -1 keeps
    //   the defaults 0.2 and 0.6)
    {"addBody", &ActionMethodRow<AddBodyRow, kAddBody>},
    // args: kind: int = 0, bodyA: int = 0, bodyB: int = 0, anchorA x, y, z: real = 0, anchorB x, y, z: real = 0, limit:
    //   real = 0, axis x, y, z: real = 0, 1, 0; answer: "Scene3D.addJoint ok"; does: joins two bodies
    {"addJoint", &ActionMethodRow<AddJointRow, kAddJoint>},
    // args: body: int = 0, item: int = 0, model: int = 0, scaleX, scaleY, scaleZ: real = 1; answer:
    //   "Scene3D.setBodyVisual ok"; does: the item and model that move with the body
    {"setBodyVisual", &ActionMethodRow<SetBodyVisualRow, kSetBodyVisual>},
    // args: model: int = 0, mass: real = 60, shortestBone: real = 0.15, coneDegrees: real = 50, radiusFactor: real =
    //   0.22; answer: "Scene3D.addRagdoll ok"; does: makes bodies and joints from the placed model's skeleton, which
    //   then moves the model
    {"addRagdoll", &ActionMethodRow<AddRagdollRow, kAddRagdoll>},
    // args: model: int = 0; answer: "Scene3D.removeRagdoll ok"; does: takes every ragdoll of the model apart and shows
    //   the model's rest pose
    {"removeRagdoll", &ActionMethodRow<RemoveRagdollRow, kRemoveRagdoll>},
    // args: model: int = 0, x, y, z: real = 0; answer: "Scene3D.impulseRagdoll ok"; does: pushes every ragdoll of the
    //   model
    {"impulseRagdoll", &ActionMethodRow<ImpulseRagdollRow, kImpulseRagdoll>},
    // args: item: int = 0, kind: int = 0, radius: real = 0, height: real = 0; answer: "Scene3D.addInstanceColliders
    //   ok"; does: a solid collider for each copy of the instanced item: kind 1 a box around its mesh, else an upright
    //   capsule of the radius (0: 0.3) and height (0: 2)
    {"addInstanceColliders", &ActionMethodRow<AddInstanceCollidersRow, kAddInstanceColliders>},
    // args: body: int = 0; answer: "Scene3D.removeBody ok"; does: removes the body
    {"removeBody", &ActionMethodRow<RemoveBodyRow, kRemoveBody>},
    // args: body: int = 0, x, y, z: real = 0; answer: "Scene3D.applyImpulse ok"; does: pushes the body
    {"applyImpulse", &ActionMethodRow<ApplyImpulseRow, kApplyImpulse>},
    // args: body: int = 0, x, y, z: real = 0; answer: "Scene3D.setBodyPosition ok"; does: moves the body
    {"setBodyPosition", &ActionMethodRow<SetBodyPositionRow, kSetBodyPosition>},
    // args: body: int = 0, x, y, z: real = 0; answer: "Scene3D.setBodyVelocity ok"; does: sets how fast the body moves
    {"setBodyVelocity", &ActionMethodRow<SetBodyVelocityRow, kSetBodyVelocity>},
    // args: kind: text ("enemy", "pickup", "trigger", "npc", "static"), name: text, x, y, z: real = 0, yaw: real = 0,
    //   size x, y, z: real = 0; answer: "Scene3D.addActor ok"; does: adds an actor to the action mode
    {"addActor", &ActionMethodRow<AddActorRow, kAddActor>},
    // args: actor: int = 0, hp: int = 0, speed: real = -1, sightRange: real = 0, attackRange: real = 0, attackDamage:
    //   int = -1, attackInterval: real = 0, radius: real = 0, height: real = 0; answer: "Scene3D.setActorParams ok";
    //   does: the actor's values; hit points, ranges, interval and size when above 0, speed and damage when 0 or more
    {"setActorParams", &ActionMethodRow<SetActorParamsRow, kSetActorParams>},
    // args: actor: int = 0, event: text, endsRun: bool = true, once: bool = true; answer: "Scene3D.setActorEvent ok";
    //   does: the event the actor raises when touched or defeated, and whether it ends the run
    {"setActorEvent", &ActionMethodRow<SetActorEventRow, kSetActorEvent>},
    // args: actor: int = 0, score: int = 0, heal: int = 0, ammo: int = 0; answer: "Scene3D.setActorPickup ok"; does:
    //   what picking up the actor gives
    {"setActorPickup", &ActionMethodRow<SetActorPickupRow, kSetActorPickup>},
    // args: actor: int = 0, model: int = 0, item: int = 0, yawOffset: real = 0, x, y, z: real = 0, scale: real = 1;
    //   answer: "Scene3D.setActorVisual ok"; does: the model and item drawn for the actor, with their offset
    {"setActorVisual", &ActionMethodRow<SetActorVisualRow, kSetActorVisual>},
    // args: actor: int = 0, on: bool = true; answer: "Scene3D.setActorActive ok"; does: wakes or stills the actor
    {"setActorActive", &ActionMethodRow<SetActorActiveRow, kSetActorActive>},
    // args: actor: int = 0, x, y, z: real = 0, yaw: real = 0; answer: "Scene3D.setActorPosition ok"; does: moves the
    //   actor
    {"setActorPosition", &ActionMethodRow<SetActorPositionRow, kSetActorPosition>},
    // args: actor: int = 0, group: int = 0; answer: "Scene3D.setActorGroup ok"; does: puts the actor into the group
    {"setActorGroup", &ActionMethodRow<SetActorGroupRow, kSetActorGroup>},
    // args: item: int = 0, group: int = 0; answer: "Scene3D.setItemGroup ok"; does: puts the item into the group
    {"setItemGroup", &ActionMethodRow<SetItemGroupRow, kSetItemGroup>},
    // args: cell: real = 0.5, minX: real = -50, minZ: real = -50, maxX: real = 50, maxZ: real = 50, minY: real = -10,
    //   maxY: real = 50; answer: "Scene3D.buildNavGrid ok"; does: works out where the actors can walk, in cells of the
    //   size
    {"buildNavGrid", &ActionMethodRow<BuildNavGridRow, kBuildNavGrid>},
    // args: mode: int = 0 (1 follow, else first person), eyeHeight: real = 0, distance: real = 0, targetHeight: real =
    //   0, fov: real = 0; answer: "Scene3D.setCameraMode ok"; does: the action mode's camera; each value when above 0
    //   (the field of view above 1, at most 150)
    {"setCameraMode", &ActionMethodRow<SetCameraModeRow, kSetCameraMode>},
    // args: sensitivity: real = 0, invertY: bool = false; answer: "Scene3D.setLookSensitivity ok"; does: how fast the
    //   mouse turns the view (when above 0), and whether up and down are swapped
    {"setLookSensitivity", &ActionMethodRow<SetLookSensitivityRow, kSetLookSensitivity>},
    // args: enabled: bool = true, endsRun: bool = true; answer: "Scene3D.setClearedEvent ok"; does: whether defeating
    //   every enemy raises "cleared", and whether that ends the run
    {"setClearedEvent", &ActionMethodRow<SetClearedEventRow, kSetClearedEvent>},
    // args: name: text, endsRun: bool = true; answer: "Scene3D.pushActionEvent ok"; does: raises the event in the
    //   running action mode
    {"pushActionEvent", &ActionMethodRow<PushActionEventRow, kPushActionEvent>},
    // args: key: text, text: text, x: int = 0, y: int = 0, size: real = 20, r, g, b: int = 255, seconds: real = 0;
    //   answer: "Scene3D.setHudText ok"; does: shows or replaces a text of the head-up display for the seconds (0: it
    //   stays); an empty text removes it
    {"setHudText", &ActionMethodRow<SetHudTextRow, kSetHudText>},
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

// The models step their clips before the frame is drawn.
void Scene3DDrawStep(const FrameTime&) {
  Scene3DView& view = GetScene3DView();
  view.AdvanceModels(NowMs());
  view.DrawFrame();
}

std::optional<BuiltinValue> Scene3DQueryLoadModel(const ModuleQuery& q) {
  return BuiltinValue::Number(GetScene3DView().LoadModel(q.Text(0)));
}

std::optional<BuiltinValue> Scene3DQueryAddModel(const ModuleQuery& q) {
  return BuiltinValue::Number(AddScene3DModel(q.Int(0, 0)));
}

std::optional<BuiltinValue> Scene3DQueryModelAnimationCount(const ModuleQuery& q) {
  const Scene3DModel* model = GetScene3DView().FindModel(q.Int(0, 0));
  return BuiltinValue::Number(model == nullptr ? 0 : static_cast<double>(model->document.animations.size()));
}

std::optional<BuiltinValue> Scene3DQueryFindModelAnimation(const ModuleQuery& q) {
  const Scene3DModel* model = GetScene3DView().FindModel(q.Int(0, 0));
  return BuiltinValue::Number(model == nullptr ? -1 : model->FindAnimation(q.Text(1)));
}

std::optional<BuiltinValue> Scene3DQueryModelPartCount(const ModuleQuery& q) {
  const Scene3DModel* model = GetScene3DView().FindModel(q.Int(0, 0));
  return BuiltinValue::Number(model == nullptr ? 0 : static_cast<double>(model->parts.size()));
}

std::optional<BuiltinValue> Scene3DQueryModelSize(const ModuleQuery& q) {
  return BuiltinValue::Number(Scene3DModelSize(q.Int(0, 0)));
}

std::optional<BuiltinValue> Scene3DQueryPlayModelAnimation(const ModuleQuery& q) {
  const bool loop = q.Count() < 3 || q.Int(2, 1) != 0;
  return BuiltinValue::Number(PlayScene3DModelAnimation(q.Int(0, 0), q.Int(1, -1), loop, 0) ? 1 : 0);
}

std::optional<BuiltinValue> Scene3DQueryPlayModelAnimationFade(const ModuleQuery& q) {
  const bool loop = q.Count() < 3 || q.Int(2, 1) != 0;
  const bool done = PlayScene3DModelAnimation(q.Int(0, 0), q.Int(1, -1), loop, static_cast<float>(q.Num(3, 0.2)));
  return BuiltinValue::Number(done ? 1 : 0);
}

std::optional<BuiltinValue> Scene3DQuerySetModelAnimationSpeed(const ModuleQuery& q) {
  return BuiltinValue::Number(SetScene3DModelAnimationSpeed(q.Int(0, 0), static_cast<float>(q.Num(1, 1))) ? 1 : 0);
}

std::optional<BuiltinValue> Scene3DQueryModelAnimationTime(const ModuleQuery& q) {
  const Scene3DModel* model = GetScene3DView().FindModel(q.Int(0, 0));
  return BuiltinValue::Number(model == nullptr ? 0 : model->time);
}

std::optional<BuiltinValue> Scene3DQueryFindModelByPath(const ModuleQuery& q) {
  return BuiltinValue::Number(GetScene3DView().FindModelByPath(q.Text(0)));
}

std::optional<BuiltinValue> Scene3DQueryCreateInstances(const ModuleQuery& q) {
  return BuiltinValue::Number(CreateSceneInstances(q.Int(0, 0), q.Int(1, 0), q.Int(2, 100)));
}

std::optional<BuiltinValue> Scene3DQuerySetInstance(const ModuleQuery& q) {
  return BuiltinValue::Number(ApplyInstance(q.Int(0, 0), q.Int(1, 0), q.Num(2, 0), q.Num(3, 0), q.Num(4, 0),
                                            q.Num(5, 0), q.Num(6, 0), q.Num(7, 0), q.Num(8, 1))
                                  ? 1
                                  : 0);
}

std::optional<BuiltinValue> Scene3DQuerySetInstanceCount(const ModuleQuery& q) {
  return BuiltinValue::Number(GetScene3DView().SetInstanceCount(q.Int(0, 0), q.Int(1, 0)) ? 1 : 0);
}

std::optional<BuiltinValue> Scene3DQuerySetItemLod(const ModuleQuery& q) {
  return BuiltinValue::Number(ApplyItemLod(q.Int(0, 0), q.Int(1, 0), static_cast<float>(q.Num(2, 0)), q.Int(3, 0),
                                           static_cast<float>(q.Num(4, 0)))
                                  ? 1
                                  : 0);
}

constexpr float kMeshDegreesToRadians = 0.017453292f;

std::optional<BuiltinValue> MeshAnswer(const vk3d::MeshData3D& mesh) {
  return BuiltinValue::Number(GetScene3DView().AddMesh(mesh));
}

float QueryFloat(const ModuleQuery& q, std::size_t i, double def) { return static_cast<float>(q.Num(i, def)); }

std::optional<BuiltinValue> Scene3DQueryCreateBox(const ModuleQuery& q) {
  const float size = QueryFloat(q, 0, 1);
  return MeshAnswer(vk3d::MakeBoxMesh(size > 0 ? size : 1));
}

std::optional<BuiltinValue> Scene3DQueryCreatePlane(const ModuleQuery& q) {
  const float repeat = QueryFloat(q, 2, 1);
  return MeshAnswer(vk3d::MakePlaneMesh(QueryFloat(q, 0, 1), QueryFloat(q, 1, 1), repeat > 0 ? repeat : 1));
}

std::optional<BuiltinValue> Scene3DQueryCreateQuad(const ModuleQuery& q) {
  return MeshAnswer(vk3d::MakeQuadMesh(QueryFloat(q, 0, 1), QueryFloat(q, 1, 1)));
}

std::optional<BuiltinValue> Scene3DQueryCreateSphere(const ModuleQuery& q) {
  const float radius = QueryFloat(q, 0, 0.5);
  const std::int32_t segments = q.Int(1, 24), rings = q.Int(2, 12);
  return MeshAnswer(vk3d::MakeSphereMesh(radius > 0 ? radius : 0.5f, segments < 3 ? 24 : segments, rings < 2 ? 12 : rings));
}

std::optional<BuiltinValue> Scene3DQueryCreateCylinder(const ModuleQuery& q) {
  const float radius = QueryFloat(q, 0, 0.5);
  // The height counts whole units only, at least one.
  const std::int32_t height = q.Int(1, 1);
  const std::int32_t segments = q.Int(2, 24);
  return MeshAnswer(vk3d::MakeCylinderMesh(radius > 0 ? radius : 0.5f, static_cast<float>(std::max(height, 1)),
                                           segments < 3 ? 24 : segments));
}

std::optional<BuiltinValue> Scene3DQueryCreateAnnulus(const ModuleQuery& q) {
  const std::int32_t segments = q.Int(2, 64);
  return MeshAnswer(vk3d::MakeAnnulusMesh(QueryFloat(q, 0, 0.5), QueryFloat(q, 1, 1), segments < 3 ? 64 : segments,
                                          QueryFloat(q, 3, 0) * kMeshDegreesToRadians));
}

std::optional<BuiltinValue> Scene3DQueryCreateRing(const ModuleQuery& q) {
  const float thickness = QueryFloat(q, 2, 0.1);
  const std::int32_t segments = q.Int(3, 6);
  return MeshAnswer(vk3d::MakeRingMesh(QueryFloat(q, 0, 0.8), QueryFloat(q, 1, 1), thickness > 0 ? thickness : 0.1f,
                                       segments < 3 ? 6 : segments, QueryFloat(q, 4, 0) * kMeshDegreesToRadians));
}

std::optional<BuiltinValue> Scene3DQueryCreateMaterial(const ModuleQuery& q) {
  return BuiltinValue::Number(GetScene3DView().CreateMaterial(q.Int(0, 255), q.Int(1, 255), q.Int(2, 255),
                                                              q.Int(3, 255), QueryFloat(q, 4, 0), QueryFloat(q, 5, 0.8)));
}

std::optional<BuiltinValue> Scene3DQueryAddItem(const ModuleQuery& q) {
  const int mesh = q.Int(0, 0);
  if (mesh <= 0) return BuiltinValue::Number(0);
  Scene3DItem item;
  item.mesh = mesh;
  item.material = q.Int(1, 0);
  return BuiltinValue::Number(GetScene3DView().AddItem(item));
}

std::optional<BuiltinValue> Scene3DQueryRunAction(const ModuleQuery& q) {
  return BuiltinValue::Text(GetScene3DActionHost().RunAction(q.Int(0, 0)));
}

std::optional<BuiltinValue> Scene3DQueryFindActor(const ModuleQuery& q) {
  return BuiltinValue::Number(FindScene3DActor(q.Text(0)));
}

std::optional<BuiltinValue> Scene3DQueryCreateTerrainNoise(const ModuleQuery& q) {
  return BuiltinValue::Number(CreateTerrainNoiseFrom(q.Int(0, 129), q.Num(1, 256), q.Num(2, 256), q.Num(3, 30),
                                                     q.Int(4, 32), q.Int(5, 0), q.Num(6, 0.5), q.Int(7, 1),
                                                     q.Num(8, 0.5)));
}

std::optional<BuiltinValue> Scene3DQueryCreateTerrainFromImage(const ModuleQuery& q) {
  return BuiltinValue::Number(GetScene3DActionHost().CreateTerrainFromImage(
      q.Text(0), QueryFloat(q, 1, 256), QueryFloat(q, 2, 256), QueryFloat(q, 3, 30), q.Int(4, 32), q.Int(5, 0),
      QueryFloat(q, 6, 0.5)));
}

std::optional<BuiltinValue> Scene3DQueryTerrainHeight(const ModuleQuery& q) {
  return BuiltinValue::Number(GetScene3DActionHost().TerrainHeightAt(QueryFloat(q, 0, 0), QueryFloat(q, 1, 0)));
}

std::optional<BuiltinValue> Scene3DQueryTerrainSlope(const ModuleQuery& q) {
  return BuiltinValue::Number(GetScene3DActionHost().TerrainSlopeAt(QueryFloat(q, 0, 0), QueryFloat(q, 1, 0)));
}

std::optional<BuiltinValue> Scene3DQueryActionEventCount(const ModuleQuery&) {
  return BuiltinValue::Number(static_cast<double>(GetScene3DActionHost().eventLog.size()));
}

std::optional<BuiltinValue> Scene3DQueryActionEvent(const ModuleQuery& q) {
  const std::vector<std::string>& events = GetScene3DActionHost().eventLog;
  const std::int32_t index = q.Int(0, 0);
  if (index < 0 || static_cast<std::size_t>(index) >= events.size()) return BuiltinValue::Text(std::string());
  return BuiltinValue::Text(events[static_cast<std::size_t>(index)]);
}

constexpr ModuleQueryRow kScene3DQueries[] = {
    // args: width: int, height: int; answer: 1 when the view started, else 0; does: as the method Scene3D.begin
    {"begin", Scene3DQueryBegin, QueryGuard::AtLeast, 2},
    // args: none; answer: 1 or 0; does: whether the 3D view is started with a picture to draw into
    {"isReady", Scene3DQueryIsReady},
    // args: none; answer: a number; does: how many draws the last 3D frame made
    {"drawCount", Scene3DQueryDrawCount},
    // args: layer: int; answer: 1 or 0; does: as the method Scene3D.attach
    {"attach", Scene3DQueryAttach, QueryGuard::AtLeast, 1},
    // args: size: real = 1; answer: the mesh's id; does: makes a cube mesh
    {"createBox", Scene3DQueryCreateBox},
    // args: width: real = 1, depth: real = 1, repeat: real = 1; answer: the mesh's id; does: makes a flat ground mesh,
    //   its texture repeated
    {"createPlane", Scene3DQueryCreatePlane},
    // args: width: real = 1, height: real = 1; answer: the mesh's id; does: makes an upright rectangle mesh
    {"createQuad", Scene3DQueryCreateQuad},
    // args: radius: real = 0.5, segments: int = 24, rings: int = 12; answer: the mesh's id; does: makes a sphere mesh
    {"createSphere", Scene3DQueryCreateSphere},
    // args: radius: real = 0.5, height: int = 1, segments: int = 24; answer: the mesh's id; does: makes a cylinder mesh
    //   (the height in whole units, at least 1)
    {"createCylinder", Scene3DQueryCreateCylinder},
    // args: inner: real = 0.5, outer: real = 1, segments: int = 64, angle: real = 0; answer: the mesh's id; does: makes
    //   a flat ring mesh
    {"createAnnulus", Scene3DQueryCreateAnnulus},
    // args: inner: real = 0.8, outer: real = 1, thickness: real = 0.1, segments: int = 6, angle: real = 0; answer: the
    //   mesh's id; does: makes a ring mesh with thickness
    {"createRing", Scene3DQueryCreateRing},
    // args: r: int = 255, g: int = 255, b: int = 255, a: int = 255, metallic: real = 0, roughness: real = 0.8; answer:
    //   the material's id; does: makes a material of the colour
    {"createMaterial", Scene3DQueryCreateMaterial},
    // args: mesh: int, material: int = 0; answer: the item's id, 0 when refused; does: places the mesh with the
    //   material in the scene
    {"addItem", Scene3DQueryAddItem, QueryGuard::AtLeast, 1},
    // args: path: text; answer: the model's id, 0 when it failed; does: as the method Scene3D.loadModel
    {"loadModel", Scene3DQueryLoadModel, QueryGuard::AtLeast, 1},
    // args: model: int; answer: the number of parts placed; does: as the method Scene3D.addModel
    {"addModel", Scene3DQueryAddModel, QueryGuard::AtLeast, 1},
    // args: model: int; answer: a number; does: how many animation clips the model has
    {"modelAnimationCount", Scene3DQueryModelAnimationCount, QueryGuard::AtLeast, 1},
    // args: model: int, name: text; answer: the clip's index, -1 when there is none; does: finds the clip by its name
    {"findModelAnimation", Scene3DQueryFindModelAnimation, QueryGuard::AtLeast, 2},
    // args: model: int; answer: a number; does: how many parts the model has
    {"modelPartCount", Scene3DQueryModelPartCount, QueryGuard::AtLeast, 1},
    // args: model: int; answer: a number; does: the length of the model's bounding box's diagonal
    {"modelSize", Scene3DQueryModelSize, QueryGuard::AtLeast, 1},
    // args: model: int, clip: int, loop: int = 1; answer: 1 or 0; does: as the method Scene3D.playModelAnimation
    {"playModelAnimation", Scene3DQueryPlayModelAnimation, QueryGuard::AtLeast, 2},
    // args: model: int = 0, clip: int = -1, loop: int = 1, blendSeconds: real = 0.2; answer: 1 or 0; does: as the
    //   method Scene3D.playModelAnimationFade
    {"playModelAnimationFade", Scene3DQueryPlayModelAnimationFade},
    // args: model: int = 0, speed: real = 1; answer: 1 or 0; does: as the method Scene3D.setModelAnimationSpeed
    {"setModelAnimationSpeed", Scene3DQuerySetModelAnimationSpeed},
    // args: model: int = 0; answer: a number; does: the time of the model's clip in seconds
    {"modelAnimationTime", Scene3DQueryModelAnimationTime},
    // args: path: text; answer: the model's id, 0 when none is loaded from it; does: finds a loaded model by its file
    {"findModelByPath", Scene3DQueryFindModelByPath},
    // args: as the method; answer: the streamed model's number (from 1), 0 for an empty path; does: as the method
    //   Scene3D.addStreamedModel
    {"addStreamedModel", ActionQueryRow<AddStreamedModelRow>},
    // args: number: int = 0; answer: the model's id, 0 while it is not placed; does: the model a streamed entry (from
    //   1) placed
    {"streamedModelHandle", ActionQueryRow<StreamedModelHandleRow>},
    // args: none; answer: a number; does: how many streamed models are loaded
    {"streamedLoadedCount", ActionQueryRow<StreamedLoadedCountRow>},
    // args: mesh: int = 0, material: int = 0, capacity: int = 100; answer: the item's id; does: as the method
    //   Scene3D.createInstances
    {"createInstances", Scene3DQueryCreateInstances},
    // args: as the method; answer: 1 or 0; does: as the method Scene3D.setInstance
    {"setInstance", Scene3DQuerySetInstance},
    // args: item: int = 0, count: int = 0; answer: 1 or 0; does: as the method Scene3D.setInstanceCount
    {"setInstanceCount", Scene3DQuerySetInstanceCount},
    // args: as the method; answer: the number of colliders added; does: as the method Scene3D.addInstanceColliders
    {"addInstanceColliders", ActionQueryRow<AddInstanceCollidersRow>},
    // args: as the method; answer: 1 or 0; does: as the method Scene3D.setItemLod
    {"setItemLod", Scene3DQuerySetItemLod},
    // args: item: int = 0, group: int = 0; answer: 1 or 0; does: as the method Scene3D.setItemGroup
    {"setItemGroup", ActionQueryRow<SetItemGroupRow>},
    // args: none; answer: 1 or 0; does: whether the graphics device was lost since the last asking (asking clears it)
    {"takeDeviceLost", Scene3DQueryTakeDeviceLost},
    // args: as the method; answer: the item's id, 0 when refused; does: as the method Scene3D.addStaticItem
    {"addStaticItem", ActionQueryRow<AddStaticItemRow>},
    // args: as the method; answer: the box's item id, 0 when refused; does: as the method Scene3D.addStaticBox
    {"addStaticBox", ActionQueryRow<AddStaticBoxRow>},
    // args: model: int = 0; answer: the number of triangles made solid; does: as the method Scene3D.addModelCollider
    {"addModelCollider", ActionQueryRow<AddModelColliderRow>},
    // args: as the method; answer: the actor's id; does: as the method Scene3D.addActor
    {"addActor", ActionQueryRow<AddActorRow>},
    // args: as the method; answer: 1, or 0 for an unknown actor; does: as the method Scene3D.setActorParams
    {"setActorParams", ActionQueryRow<SetActorParamsRow>},
    // args: as the method; answer: 1, or 0 for an unknown actor; does: as the method Scene3D.setActorEvent
    {"setActorEvent", ActionQueryRow<SetActorEventRow>},
    // args: as the method; answer: 1, or 0 for an unknown actor; does: as the method Scene3D.setActorPickup
    {"setActorPickup", ActionQueryRow<SetActorPickupRow>},
    // args: as the method; answer: 1, or 0 for an unknown actor; does: as the method Scene3D.setActorVisual
    {"setActorVisual", ActionQueryRow<SetActorVisualRow>},
    // args: actor: int = 0, on: int = 1; answer: 1, or 0 for an unknown actor; does: as the method
    //   Scene3D.setActorActive
    {"setActorActive", ActionQueryRow<SetActorActiveRow>},
    // args: as the method; answer: 1, or 0 for an unknown actor; does: as the method Scene3D.setActorPosition
    {"setActorPosition", ActionQueryRow<SetActorPositionRow>},
    // args: actor: int = 0, group: int = 0; answer: 1 or 0; does: as the method Scene3D.setActorGroup
    {"setActorGroup", ActionQueryRow<SetActorGroupRow>},
    // args: timeLimitMs: int = 0; answer: the reason the run ended, a text; does: as the method Scene3D.runAction
    {"runAction", Scene3DQueryRunAction},
    // args: none; answer: a number; does: the player's hit points
    {"playerHp", ActionQueryRow<PlayerHpRow>},
    // args: none; answer: a number; does: the player's score
    {"playerScore", ActionQueryRow<PlayerScoreRow>},
    // args: none; answer: a number; does: how many enemies the player defeated
    {"playerKills", ActionQueryRow<PlayerKillsRow>},
    // args: none; answer: a number; does: how many enemies are alive
    {"aliveEnemyCount", ActionQueryRow<AliveEnemyCountRow>},
    // args: none; answer: a number; does: the player's x
    {"playerX", ActionQueryRow<PlayerPositionRow<0>>},
    // args: none; answer: a number; does: the player's y
    {"playerY", ActionQueryRow<PlayerPositionRow<1>>},
    // args: none; answer: a number; does: the player's z
    {"playerZ", ActionQueryRow<PlayerPositionRow<2>>},
    // args: none; answer: a number; does: the camera's yaw in degrees
    {"playerYaw", ActionQueryRow<PlayerYawRow>},
    // args: name: text; answer: the actor's id, 0 when there is none; does: finds an actor by its name
    {"findActor", Scene3DQueryFindActor},
    // args: actor: int = 0; answer: 1 or 0; does: whether the actor is alive
    {"actorAlive", ActionQueryRow<ActorAliveRow>},
    // args: actor: int = 0; answer: 1 or 0; does: whether the actor is active
    {"actorActive", ActionQueryRow<ActorActiveRow>},
    // args: actor: int = 0; answer: a number; does: the actor's hit points (0 for an unknown actor)
    {"actorHp", ActionQueryRow<ActorHpRow>},
    // args: actor: int = 0; answer: a number; does: the actor's x
    {"actorX", ActionQueryRow<ActorPositionRow<0>>},
    // args: actor: int = 0; answer: a number; does: the actor's y
    {"actorY", ActionQueryRow<ActorPositionRow<1>>},
    // args: actor: int = 0; answer: a number; does: the actor's z
    {"actorZ", ActionQueryRow<ActorPositionRow<2>>},
    // args: none; answer: a number; does: how many events the last run raised
    {"lastActionEventCount", Scene3DQueryActionEventCount},
    // args: index: int = 0; answer: the event's name, empty outside the list; does: an event of the last run, from 0
    {"lastActionEvent", Scene3DQueryActionEvent},
    // args: as the method; answer: 1; does: as the method Scene3D.setHudText
    {"setHudText", ActionQueryRow<SetHudTextRow>},
    // args: as the method; answer: the ground's item id, 0 when refused; does: as the method Scene3D.createTerrainNoise
    {"createTerrainNoise", Scene3DQueryCreateTerrainNoise},
    // args: as the method; answer: the ground's item id, 0 when refused; does: as the method
    //   Scene3D.createTerrainFromImage
    {"createTerrainFromImage", Scene3DQueryCreateTerrainFromImage},
    // args: x: real = 0, z: real = 0; answer: a number; does: the ground's height there
    {"terrainHeight", Scene3DQueryTerrainHeight},
    // args: x: real = 0, z: real = 0; answer: a number; does: the ground's slope there
    {"terrainSlope", Scene3DQueryTerrainSlope},
    // args: as the method; answer: the number of cells an actor can walk; does: as the method Scene3D.buildNavGrid
    {"buildNavGrid", ActionQueryRow<BuildNavGridRow>},
    // args: as the method; answer: the body's id; does: as the method Scene3D.addBody
    {"addBody", ActionQueryRow<AddBodyRow>},
    // args: as the method; answer: 1 or 0; does: as the method Scene3D.setBodyVisual
    {"setBodyVisual", ActionQueryRow<SetBodyVisualRow>},
    // args: body: int = 0, x, y, z: real = 0; answer: 1, or 0 for an unknown body; does: as the method
    //   Scene3D.applyImpulse
    {"applyImpulse", ActionQueryRow<ApplyImpulseRow>},
    // args: body: int = 0, x, y, z: real = 0; answer: 1, or 0 for an unknown body; does: as the method
    //   Scene3D.setBodyVelocity
    {"setBodyVelocity", ActionQueryRow<SetBodyVelocityRow>},
    // args: body: int = 0, x, y, z: real = 0; answer: 1, or 0 for an unknown body; does: as the method
    //   Scene3D.setBodyPosition
    {"setBodyPosition", ActionQueryRow<SetBodyPositionRow>},
    // args: body: int = 0; answer: a number; does: the body's x (0 for an unknown body)
    {"bodyX", ActionQueryRow<BodyPositionRow<0>>},
    // args: body: int = 0; answer: a number; does: the body's y
    {"bodyY", ActionQueryRow<BodyPositionRow<1>>},
    // args: body: int = 0; answer: a number; does: the body's z
    {"bodyZ", ActionQueryRow<BodyPositionRow<2>>},
    // args: body: int = 0; answer: 1 or 0; does: whether the body is still moving
    {"bodyAwake", ActionQueryRow<BodyAwakeRow>},
    // args: as the method; answer: the joint's id; does: as the method Scene3D.addJoint
    {"addJoint", ActionQueryRow<AddJointRow>},
    // args: none; answer: the body's id, 0 for none; does: the body the player's last shot hit
    {"lastShotBody", ActionQueryRow<LastShotBodyRow>},
    // args: as the method; answer: the number of bones made, 0 when refused; does: as the method Scene3D.addRagdoll
    {"addRagdoll", ActionQueryRow<AddRagdollRow>},
    // args: model: int = 0; answer: the number of bodies removed; does: as the method Scene3D.removeRagdoll
    {"removeRagdoll", ActionQueryRow<RemoveRagdollRow>},
};

constexpr ModuleObject kScene3DObjects[] = {
    {"Scene3D", kScene3DMethods, kScene3DQueries},
};

// The 3D picture is drawn after the models have advanced, in waits too.
constexpr ModuleFrameStep kScene3DFrameSteps[] = {
    {FrameStage::kAnimators, "Scene3DView::DrawFrame", &Scene3DDrawStep, true},
};

}  // namespace

const SubsystemModule kScene3DModule = {"scene3d", kScene3DObjects, {}, kScene3DFrameSteps};

}  // namespace torvex
