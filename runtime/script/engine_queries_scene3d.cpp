// 3D scene calls from expressions. The 3D renderer and the action world are
// not built yet: every creating call and query but the readiness, the
// instanced items, the action run, the actor names and the recorded action
// events answers its neutral value (0, -1 for a clip that is not found, empty text), with the
// argument guards that send short calls on to the host call.
#include "runtime/scene3d/action_settings.h"
#include "runtime/scene3d/scene3d_action_host.h"
#include "runtime/scene3d/scene3d_view.h"
#include "runtime/script/engine_queries.h"
#include "runtime/script/script_builtins.h"

namespace torvex {
namespace {

// The view is asked on every call and nothing is cached here, so a script that polls this sees the
// renderer's state at that moment.
TScriptValue IsReady(const QueryCall&) { return TruthResult(GetScene3DView().IsRendererReady()); }

// The table row for this handler names no argument guard, so the fallbacks here cover short calls:
// createInstances(3, 5) passes on 3, 5 and 100, and a call with no arguments passes 0, 0 and 100.
TScriptValue Scene3DQueryCreateInstances(const QueryCall& c) {
  return query_values::Number(CreateSceneInstances(c.Int(0, 0), c.Int(1, 0), c.Int(2, 100)));
}

// Unlike the plain lookups, this query does work: evaluating the expression runs the action
// through the host, so evaluating it twice runs it twice. The host's answer goes back as text, and
// a missing argument becomes 0.
TScriptValue Scene3DQueryRunAction(const QueryCall& c) {
  return query_values::Text(GetScene3DActionHost().RunAction(c.Int(0, 0)));
}

// The number from the lookup is passed on unchanged, so what a script gets for an unknown name is
// decided in FindScene3DActor and not here.
TScriptValue Scene3DQueryFindActor(const QueryCall& c) { return query_values::Number(FindScene3DActor(c.Text(0))); }

// Gives the upper bound for ActionEvent, which reads the same list: with a count of 3, the indexes
// 0, 1 and 2 answer. The count is taken afresh on each call, so one kept by a script goes stale
// once the list changes.
TScriptValue ActionEventCount(const QueryCall&) {
  return query_values::Number(static_cast<double>(GetScene3DActionSettings().actionEvents.size()));
}

// Indexes start at 0, and a missing argument reads the first event. An index outside the list
// gives empty text instead of an error, which looks the same as an event whose text is empty; only
// the count tells the two apart.
TScriptValue ActionEvent(const QueryCall& c) {
  // Bound by reference, so reading one event does not copy the whole list.
  const std::vector<std::string>& events = GetScene3DActionSettings().actionEvents;
  const std::int32_t index = c.Int(0, 0);
  // The sign is tested before the cast because a negative index would turn into a huge unsigned
  // value. With an empty list even index 0 stops here, so the element access below is always in
  // range.
  if (index < 0 || static_cast<std::size_t>(index) >= events.size()) return query_values::Text(std::string());
  return query_values::Text(events[static_cast<std::size_t>(index)]);
}

const QueryEntry kScene3DQueries[] = {
    {"Scene3D", "begin", StandInZero, QueryGuard::AtLeast, 2},
    {"Scene3D", "isReady", IsReady},
    {"Scene3D", "drawCount", StandInZero},
    {"Scene3D", "attach", StandInZero, QueryGuard::AtLeast, 1},
    {"Scene3D", "createBox", StandInZero},
    {"Scene3D", "createPlane", StandInZero},
    {"Scene3D", "createQuad", StandInZero},
    {"Scene3D", "createSphere", StandInZero},
    {"Scene3D", "createCylinder", StandInZero},
    {"Scene3D", "createAnnulus", StandInZero},
    {"Scene3D", "createRing", StandInZero},
    {"Scene3D", "createMaterial", StandInZero},
    {"Scene3D", "addItem", StandInZero, QueryGuard::AtLeast, 1},
    {"Scene3D", "loadModel", StandInZero, QueryGuard::AtLeast, 1},
    {"Scene3D", "addModel", StandInZero, QueryGuard::AtLeast, 1},
    {"Scene3D", "modelAnimationCount", StandInZero, QueryGuard::AtLeast, 1},
    {"Scene3D", "findModelAnimation", StandInMinusOne, QueryGuard::AtLeast, 2},
    {"Scene3D", "modelPartCount", StandInZero, QueryGuard::AtLeast, 1},
    {"Scene3D", "modelSize", StandInZero, QueryGuard::AtLeast, 1},
    {"Scene3D", "playModelAnimation", StandInZero, QueryGuard::AtLeast, 2},
    {"Scene3D", "playModelAnimationFade", StandInZero},
    {"Scene3D", "setModelAnimationSpeed", StandInZero},
    {"Scene3D", "modelAnimationTime", StandInZero},
    {"Scene3D", "findModelByPath", StandInZero},
    {"Scene3D", "addStreamedModel", StandInZero},
    {"Scene3D", "streamedModelHandle", StandInZero},
    {"Scene3D", "streamedLoadedCount", StandInZero},
    {"Scene3D", "createInstances", Scene3DQueryCreateInstances},
    {"Scene3D", "setInstance", StandInZero},
    {"Scene3D", "setInstanceCount", StandInZero},
    {"Scene3D", "addInstanceColliders", StandInZero},
    {"Scene3D", "setItemLod", StandInZero},
    {"Scene3D", "setItemGroup", StandInZero},
    {"Scene3D", "takeDeviceLost", StandInZero},
    {"Scene3D", "addStaticItem", StandInZero},
    {"Scene3D", "addStaticBox", StandInZero},
    {"Scene3D", "addModelCollider", StandInZero},
    {"Scene3D", "addActor", StandInZero},
    {"Scene3D", "setActorParams", StandInZero},
    {"Scene3D", "setActorEvent", StandInZero},
    {"Scene3D", "setActorPickup", StandInZero},
    {"Scene3D", "setActorVisual", StandInZero},
    {"Scene3D", "setActorActive", StandInZero},
    {"Scene3D", "setActorPosition", StandInZero},
    {"Scene3D", "setActorGroup", StandInZero},
    {"Scene3D", "runAction", Scene3DQueryRunAction},
    {"Scene3D", "playerHp", StandInZero},
    {"Scene3D", "playerScore", StandInZero},
    {"Scene3D", "playerKills", StandInZero},
    {"Scene3D", "aliveEnemyCount", StandInZero},
    {"Scene3D", "playerX", StandInZero},
    {"Scene3D", "playerY", StandInZero},
    {"Scene3D", "playerZ", StandInZero},
    {"Scene3D", "playerYaw", StandInZero},
    {"Scene3D", "findActor", Scene3DQueryFindActor},
    {"Scene3D", "actorAlive", StandInZero},
    {"Scene3D", "actorActive", StandInZero},
    {"Scene3D", "actorHp", StandInZero},
    {"Scene3D", "actorX", StandInZero},
    {"Scene3D", "actorY", StandInZero},
    {"Scene3D", "actorZ", StandInZero},
    {"Scene3D", "lastActionEventCount", ActionEventCount},
    {"Scene3D", "lastActionEvent", ActionEvent},
    {"Scene3D", "createTerrainNoise", StandInZero},
    {"Scene3D", "createTerrainFromImage", StandInZero},
    {"Scene3D", "terrainHeight", StandInZero},
    {"Scene3D", "terrainSlope", StandInZero},
    {"Scene3D", "buildNavGrid", StandInZero},
    {"Scene3D", "addBody", StandInZero},
    {"Scene3D", "setBodyVisual", StandInZero},
    {"Scene3D", "applyImpulse", StandInZero},
    {"Scene3D", "setBodyVelocity", StandInZero},
    {"Scene3D", "setBodyPosition", StandInZero},
    {"Scene3D", "bodyX", StandInZero},
    {"Scene3D", "bodyY", StandInZero},
    {"Scene3D", "bodyZ", StandInZero},
    {"Scene3D", "bodyAwake", StandInZero},
    {"Scene3D", "addJoint", StandInZero},
    {"Scene3D", "lastShotBody", StandInZero},
    {"Scene3D", "addRagdoll", StandInZero},
    {"Scene3D", "removeRagdoll", StandInZero},
};

}  // namespace

// The span only views the table, which has static storage and so outlives every caller. Its length
// comes from the array type, so a new row needs no count changed here.
std::span<const QueryEntry> Scene3DQueries() { return kScene3DQueries; }

}  // namespace torvex
