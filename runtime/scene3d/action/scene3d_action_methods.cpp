// What the Scene3D script methods do to the action host: static geometry
// with its colliders, the bodies and what shows them, the actors' values,
// the proximity groups, the walk grid, and the player, weapon and gravity
// values of the action world.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>

#include "runtime/core/diag_log.h"
#include "runtime/scene3d/action/scene3d_action_host.h"
#include "runtime/scene3d/procedural_meshes.h"
#include "runtime/scene3d/scene3d_model.h"
#include "runtime/scene3d/scene3d_action_values.h"
#include "runtime/scene3d/view/scene3d_view.h"

namespace torvex {

using vk3d::Vec3;

// Places one mesh and gives it a collider of the same shape, or returns 0. Room for both the item
// and the collider is checked before either is made, so a full table does not leave an item
// without a collider. The collider id is kept under the item id, which is how SetItemGroup later
// finds it.
int Scene3DActionHost::AddStaticItem(int mesh, int material, const Vec3& position, const Vec3& rotation,
                                     const Vec3& scale) {
  ForgetClearedItems();
  Scene3DView& view = GetScene3DView();
  // Only meshes kept with their CPU data can become colliders.
  const vk3d::MeshData3D* data = view.FindMeshData(mesh);
  if (data == nullptr || !view.HasItemRoom(1) || !world.colliders.HasRoom(1)) return 0;
  Scene3DItem item;
  item.mesh = mesh;
  item.material = material;
  const int id = view.AddItem(item);
  if (id == 0) return 0;
  Scene3DItemTransform* t = view.FindTransform(id);
  for (int i = 0; i < 3; ++i) {
    t->position[i] = position[i];
    t->rotation[i] = rotation[i];
    // NaN on an axis means "not given" and becomes 1; other values, 0 and negative ones included,
    // go through as they are. A scale of (NaN, 2, NaN) ends as (1, 2, 1).
    t->scale[i] = std::isnan(scale[i]) ? 1.0f : scale[i];
  }
  // This has to come before the collider is made, which is built from the item's world matrix and
  // not from the transform written above.
  view.UpdateItemTransform(id);
  const Scene3DItem* placed = view.FindItem(id);
  staticItemColliders[id] = world.AddStaticMesh(*view.FindMeshData(mesh), placed->world, 0, "item" + std::to_string(id));
  return id;
}

int Scene3DActionHost::AddStaticBox(const Vec3& position, const Vec3& size, int material, float uv_repeat) {
  Scene3DView& view = GetScene3DView();
  // The sizes are tested as "not greater than 0", so NaN is turned away along with 0 and negative
  // sizes.
  if (!view.IsRendererReady() || !(size.x > 0) || !(size.y > 0) || !(size.z > 0)) return 0;
  // No mesh is uploaded for a box that could not be added.
  if (!view.HasItemRoom(1) || !world.colliders.HasRoom(1)) return 0;
  const int mesh = view.AddMesh(vk3d::MakeBoxMesh(size.x, size.y, size.z, uv_repeat));
  if (mesh <= 0) return 0;
  // The size is already in the mesh's vertices, so the item itself goes in unturned and at scale
  // 1.
  return AddStaticItem(mesh, material, position, Vec3{}, Vec3{1, 1, 1});
}

// Ties a body to an item, a model or both; a second call for the same body replaces the first. The
// item and model ids are not checked here: SyncBodyVisuals looks them up each time and passes over
// those it cannot find.
bool Scene3DActionHost::SetBodyVisual(int body, int item, int model, const Vec3& scale) {
  if (world.physics.FindBody(body) == nullptr) return false;
  ForgetClearedItems();
  BodyVisual visual;
  visual.item = item;
  visual.model = model;
  // Each axis is judged alone, and one that is not above 0 becomes 1: (2, 0, -1) is kept as (2, 1,
  // 1).
  for (int i = 0; i < 3; ++i) visual.scale[i] = scale[i] > 0 ? scale[i] : 1.0f;
  bodyVisuals[body] = visual;
  // Puts the visual on the body at once instead of at the next frame of a run.
  SyncBodyVisuals();
  return true;
}

// The item and the model are hidden, not deleted, so a script's ids for them stay in use. A body
// without a visual skips that part and is still removed.
void Scene3DActionHost::RemoveBody(int body) {
  ForgetClearedItems();
  if (const auto it = bodyVisuals.find(body); it != bodyVisuals.end()) {
    Scene3DView& view = GetScene3DView();
    if (Scene3DItem* item = it->second.item > 0 ? view.FindItem(it->second.item) : nullptr) item->visible = false;
    if (Scene3DModel* model = view.FindModel(it->second.model)) model->SetVisible(false);
    bodyVisuals.erase(it);
  }
  world.physics.RemoveBody(body);
}

namespace {

// The placement of a model from a position, a turn and a scale.
void PlaceActionModel(Scene3DModel* model, const Vec3& position, const vk3d::Quaternion& rotation,
                      const Vec3& scale) {
  for (int i = 0; i < 3; ++i) {
    model->placement.translation[i] = position[i];
    model->placement.scale[i] = scale[i];
  }
  model->placement.rotation = rotation;
  model->ApplyPose();
}

// A turn about the Y axis as a quaternion in x, y, z, w order, which takes half the angle: 90
// degrees gives about (0, 0.707, 0, 0.707).
vk3d::Quaternion ActionYaw(float degrees) {
  const float half = degrees * 0.017453292f / 2;
  return vk3d::Quaternion{0, std::sin(half), 0, std::cos(half)};
}

// The clip names an actor's model is tried for, per animation state, in order.
constexpr const char* kActorClipNames[5][4] = {
    {"idle", "Idle", "stand", nullptr},
    {"walk", "Walk", "run", "Run"},
    {"attack", "Attack", "punch", nullptr},
    {"hit", "Hit", "hurt", "damage"},
    {"death", "Death", "die", "dead"},
};

constexpr float kActionClipBlend = 0.2f;

}  // namespace

void Scene3DActionHost::SyncBodyVisuals() {
  ForgetClearedItems();
  Scene3DView& view = GetScene3DView();
  for (const auto& [id, visual] : bodyVisuals) {
    const vk3d::RigidBody3D* body = world.physics.FindBody(id);
    // A body that is gone leaves its entry and its picture as they were; RemoveBody is what hides
    // them.
    if (body == nullptr) continue;
    if (Scene3DItem* item = visual.item > 0 ? view.FindItem(visual.item) : nullptr) {
      const float position[3] = {body->position.x, body->position.y, body->position.z};
      const float scale[3] = {visual.scale.x, visual.scale.y, visual.scale.z};
      // The matrix is written straight into the item from the body's quaternion. The item's
      // transform, which holds its turn as angles, is not touched and keeps its old values.
      item->world = vk3d::ComposeTrs(position, body->orientation, scale);
    }
    if (Scene3DModel* model = view.FindModel(visual.model)) {
      PlaceActionModel(model, body->position, body->orientation, visual.scale);
    }
  }
  SyncRagdollPoses();
}

// Brings one actor's model and item in line with its state. The model side goes through a cache of
// what was last shown, so visibility and clips are set only on a change; the item side is written
// in full on each call.
void Scene3DActionHost::SyncActorVisual(const vk3d::ActionActor3D& actor) {
  ForgetClearedItems();
  // An inactive or frozen actor is hidden whatever its kind. Of the dead, only enemies stay in
  // view, as bodies on the ground.
  const bool hidden =
      !actor.active || actor.frozen || (!actor.alive && actor.kind != vk3d::ActorKind::Enemy);
  Scene3DView& view = GetScene3DView();
  const auto [cached, first_use] = actorVisualCache.try_emplace(static_cast<std::int32_t>(actor.id));
  ActorVisualShown& shown = cached->second;
  const float yaw = actor.yawDegrees + actor.visualYawOffsetDegrees;
  if (Scene3DModel* model = view.FindModel(actor.visualModel)) {
    const float s = actor.visualScale;
    PlaceActionModel(model, actor.position + actor.visualOffset, ActionYaw(yaw), Vec3{s, s, s});
    // A fresh cache entry says nothing about how the model is shown now, so the first use sets the
    // visibility even when the flags happen to agree.
    if (first_use || shown.hidden != hidden) model->SetVisible(!hidden);
    const auto state = static_cast<std::int32_t>(actor.aiState);
    // Playing only on a change keeps the clip from being started again every frame. The range test
    // guards the table, which has five rows.
    if (shown.state != state && state >= 0 && state < 5) {
      // A model without a clip of the state keeps the clip it plays.
      for (const char* name : kActorClipNames[state]) {
        // The first name the model knows wins, so the order within a row is a preference. Empty
        // places in a row count as not found.
        const std::int32_t clip = name != nullptr ? model->FindAnimation(name) : -1;
        if (clip < 0) continue;
        model->Play(clip, actor.aiState != vk3d::ActorAiState::Dead, kActionClipBlend);
        break;
      }
    }
    // Remembered even when no clip was found, so the names are not searched again each frame. With
    // no model this is not reached, and a model that turns up later still gets its clip.
    shown.state = state;
  }
  shown.hidden = hidden;
  Scene3DItemTransform* t = actor.visualItem > 0 ? view.FindTransform(actor.visualItem) : nullptr;
  if (t == nullptr) return;
  const Vec3 at = actor.position + actor.visualOffset;
  for (int i = 0; i < 3; ++i) {
    t->position[i] = at[i];
    // Clearing all the angles also stands an enemy up again if it comes back to life after lying
    // at 90 degrees.
    t->rotation[i] = 0;
    t->scale[i] = actor.visualScale;
  }
  t->rotation[1] = yaw;
  if (actor.kind == vk3d::ActorKind::Enemy && !actor.alive) {
    // A dead enemy lies on its side, lifted by its radius.
    t->rotation[0] = 90;
    // This replaces the height set above, so the visual offset's y no longer counts. With the
    // actor at y 2, an offset of 0.9 and a radius of 0.4, the item is at 2.9 alive and 2.4 dead.
    t->position[1] = actor.position.y + actor.radius;
  }
  view.UpdateItemTransform(actor.visualItem);
  view.FindItem(actor.visualItem)->visible = !hidden;
}

void Scene3DActionHost::SyncActorVisuals() {
  for (const vk3d::ActionActor3D& actor : world.actors) {
    if (actor.visualModel > 0 || actor.visualItem > 0) SyncActorVisual(actor);
  }
  Scene3DModel* model = GetScene3DView().FindModel(playerModel);
  if (model == nullptr) return;
  // The player model is seen only from behind, in the follow view.
  const bool shown = world.camera.thirdPerson;
  model->SetVisible(shown);
  // In the first-person view the model is neither moved nor given a new clip; it catches up in the
  // first frame of the follow view.
  if (!shown) return;
  PlaceActionModel(model, world.player.position, ActionYaw(world.playerYaw + playerModelYawOffset), Vec3{1, 1, 1});
  const std::int32_t walking = world.PlayerHorizontalSpeed() > 0.3f ? 1 : 0;
  if (walking == playerWalkShown) return;
  const std::int32_t clip = model->FindAnimation(walking == 1 ? "walk" : "idle");
  // playerWalkShown is left alone here, so the old clip plays on and the search is made again next
  // frame.
  if (clip < 0) return;
  model->Play(clip, true, kActionClipBlend);
  playerWalkShown = walking;
}

// A value outside its range leaves the old one in place, so a caller can pass -1 for what it does
// not want to change. Speed and attack damage accept 0; the others must be above it.
bool Scene3DActionHost::SetActorParams(int actor_id, int hp, float speed, float sight_range, float attack_range,
                                       int attack_damage, float attack_interval, float radius, float height) {
  vk3d::ActionActor3D* actor = world.FindActor(actor_id);
  if (actor == nullptr) return false;
  // Sets the current hp as well as the maximum, so giving hp to a wounded actor also heals it
  // fully.
  if (hp > 0) actor->maxHp = actor->hp = hp;
  if (speed >= 0) actor->speed = speed;
  if (sight_range > 0) actor->sightRange = sight_range;
  if (attack_range > 0) actor->attackRange = attack_range;
  if (attack_damage >= 0) actor->attackDamage = attack_damage;
  if (attack_interval > 0) actor->attackInterval = attack_interval;
  if (radius > 0) actor->radius = radius;
  if (height > 0) actor->height = height;
  // An enemy's controller holds its own copy of the size, which must follow the actor's.
  if (actor->kind == vk3d::ActorKind::Enemy) {
    actor->controller.radius = actor->radius;
    actor->controller.height = actor->height;
  }
  if (vk3d::Collider3D* collider = world.colliders.Get(actor->collider); collider != nullptr && actor->collider > 0) {
    collider->radius = actor->radius;
    collider->height = actor->height;
    // The actor is handed its own position and yaw again, after the collider has taken its new
    // size.
    world.SetActorPosition(actor_id, actor->position, actor->yawDegrees);
  }
  return true;
}

bool Scene3DActionHost::SetActorVisual(int actor_id, int model, int item, float yaw_offset, const Vec3& offset,
                                       float scale) {
  vk3d::ActionActor3D* actor = world.FindActor(actor_id);
  if (actor == nullptr) return false;
  ForgetClearedItems();
  actor->visualModel = model;
  actor->visualItem = item;
  actor->visualYawOffsetDegrees = yaw_offset;
  actor->visualOffset = offset;
  actor->visualScale = scale > 0 ? scale : 1.0f;
  // Must come before the sync. With the old entry in place, a new model in the same state would
  // get neither its visibility nor its clip.
  actorVisualCache.erase(actor_id);
  SyncActorVisual(*actor);
  return true;
}

bool Scene3DActionHost::SetActorGroup(int actor_id, int group) {
  vk3d::ActionActor3D* actor = world.FindActor(actor_id);
  if (actor == nullptr || group == 0) return false;
  actor->group = group;
  // Creates the group if it is new, so members may be added before SetGroup gives it a centre and
  // a radius.
  groups[group].actors.push_back(actor_id);
  return true;
}

bool Scene3DActionHost::SetItemGroup(int item, int group) {
  ForgetClearedItems();
  if (group == 0 || GetScene3DView().FindItem(item) == nullptr) return false;
  ActionGroup& g = groups[group];
  g.items.push_back(item);
  // Only items made through AddStaticItem have an entry here. For others the group switches just
  // the visibility.
  if (const auto it = staticItemColliders.find(item); it != staticItemColliders.end()) {
    g.colliders.push_back(it->second);
  }
  return true;
}

void Scene3DActionHost::SetGroup(int group, const Vec3& centre, float radius) {
  if (group == 0) return;
  ActionGroup& g = groups[group];
  g.centre = centre;
  // A radius of 1 or less, or NaN, becomes 50. With a radius of 40, UpdateActionGroups enters the
  // group below 40 and leaves it at 46, which is 40 times the leave factor.
  g.radius = radius > 1 ? radius : 50.0f;
}

int Scene3DActionHost::BuildNavGrid(float cell, float min_x, float min_z, float max_x, float max_z, float min_y,
                                    float max_y) {
  vk3d::NavGridParams3D params;
  params.min = Vec3{min_x, min_y, min_z};
  params.max = Vec3{max_x, max_y, max_z};
  // Cells of 0.05 or smaller, 0 and NaN included, fall back to 0.5, which keeps the number of
  // cells from running away.
  params.cellSize = cell > 0.05f ? cell : 0.5f;
  // 0 takes the player's size and step.
  params.agentRadius = 0;
  params.agentHeight = 0;
  params.stepHeight = 0;
  params.maxSlopeDegrees = 50;
  params.layerMask = vk3d::kLayerStatic | vk3d::kLayerProp;
  const auto start = std::chrono::steady_clock::now();
  // The grid is built on the calling thread, so the time logged below is time the caller waits.
  const int count = world.BuildNavGrid(params);
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  DiagLog::Writef("[3D action] 経路の地図: 歩ける升目 %d（%.1f ms）\n", count, ms);
  return count;
}

void SetScene3DPlayerModel(int model, double yaw_offset) {
  Scene3DActionHost& host = GetScene3DActionHost();
  host.playerModel = model;
  host.playerModelYawOffset = static_cast<float>(yaw_offset);
  // Neither 0 nor 1, so the next SyncActorVisuals that shows the model starts a clip whether the
  // player walks or stands.
  host.playerWalkShown = -1;
}

// The order is radius, height, step height, steepest slope, gravity, jump speed. A step height of
// 0 is taken; in the other places 0 keeps the old value.
void SetScene3DPlayerParams(const double values[6]) {
  vk3d::ActionWorld3D& world = GetScene3DActionHost().world;
  vk3d::CharacterMover3D& player = world.player;
  if (values[0] > 0) player.radius = static_cast<float>(values[0]);
  if (values[1] > 0) player.height = static_cast<float>(values[1]);
  if (values[2] >= 0) player.stepHeight = static_cast<float>(values[2]);
  if (values[3] > 0) player.maxSlopeDegrees = static_cast<float>(values[3]);
  // The sign given does not matter: 9.8 and -9.8 both end as -9.8, a downward pull.
  if (values[4] != 0) player.gravity = -static_cast<float>(std::fabs(values[4]));
  if (values[5] > 0) player.jumpSpeed = static_cast<float>(values[5]);
  world.UpdatePlayerBody();
}

void SetScene3DPlayerStart(double x, double y, double z, double yaw_degrees) {
  GetScene3DActionHost().world.SetPlayerStart(
      Vec3{static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)}, static_cast<float>(yaw_degrees));
}

void SetScene3DPlayerStats(int hp, int max_hp, double walk_speed, double run_speed) {
  vk3d::ActionWorld3D& world = GetScene3DActionHost().world;
  // The maximum goes first because hp is cut to it on the next line: hp 150 with a maximum of 120
  // gives 120.
  if (max_hp > 0) world.maxHp = max_hp;
  if (hp > 0) world.hp = std::min(world.maxHp, hp);
  if (walk_speed > 0) world.walkSpeed = static_cast<float>(walk_speed);
  if (run_speed > 0) world.runSpeed = static_cast<float>(run_speed);
  // Follows from the hp, so giving a dead player hp above 0 also revives the player.
  world.playerAlive = world.hp > 0;
}

// Damage, range and interval keep their old value when 0 or less is passed. Spread, automatic fire
// and ammo are overwritten on every call, so a caller has to give them each time.
void SetScene3DWeapon(int damage, double range, double interval, double spread_degrees, bool auto_fire, int ammo) {
  vk3d::ActionWorld3D& world = GetScene3DActionHost().world;
  if (damage > 0) world.shotDamage = damage;
  if (range > 0) world.shotRange = static_cast<float>(range);
  if (interval > 0) world.fireInterval = static_cast<float>(interval);
  world.spreadDegrees = static_cast<float>(std::max(spread_degrees, 0.0));
  world.autoFire = auto_fire;
  world.ammo = ammo;
}

void SetScene3DWeaponImpulse(double impulse) {
  GetScene3DActionHost().world.shotImpulse = static_cast<float>(std::max(impulse, 0.0));
}

// This is the pull on the physics bodies, taken with its signs as given. The player falls by a
// value of its own, set in SetScene3DPlayerParams.
void SetScene3DGravity(double x, double y, double z) {
  GetScene3DActionHost().world.physics.gravity =
      Vec3{static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)};
}

void SetScene3DGroup(int group, double x, double y, double z, double radius) {
  GetScene3DActionHost().SetGroup(group, Vec3{static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)},
                                  static_cast<float>(radius));
}

}  // namespace torvex
