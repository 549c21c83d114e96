// Stand-in of the Scene3D script object until the 3D scene API is built.
#include "runtime/bind/api_stand_in.h"

namespace torvex {
namespace {

// Each entry gives a method's name and nothing else, so the table records which names exist, not
// what they take or return. The array length is deduced, so a name is added or removed here
// without a count to keep in step.
constexpr ApiStandInMethod kScene3DMethods[] = {
    {"begin"}, {"end"}, {"attach"}, {"setActive"}, {"setCamera"}, {"setAmbient"}, {"setClearColor"},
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

// Ties the method table to the Scene3D object; kScene3DMethods has to be defined above it.
constexpr ApiStandInObject kObjects[] = {
    {"Scene3D", "Scene3D", kScene3DMethods},
};

}  // namespace

// The span views kObjects, which has static storage, so it stays valid for the whole run and the
// caller owns nothing.
std::span<const ApiStandInObject> Scene3DApiStandIns() { return kObjects; }

}  // namespace torvex
