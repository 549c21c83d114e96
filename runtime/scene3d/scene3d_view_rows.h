// The Scene3D object's rows for the renderer, camera, lights and materials,
// the items, models, tweens and instances, and the 3D action mode's values,
// HUD and run: the dispatcher rows of scene3d_module.cpp call them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/bind/api_call.h"
#include "runtime/scene3d/view/scene3d_view.h"

namespace torvex::scene3d_rows {

int AddScene3DModel(int id);
bool PlayScene3DModelAnimation(int id, int clip, bool loop, float fade);
bool SetScene3DModelAnimationSpeed(int id, float speed);
bool SetScene3DModelTransform(int id, const float position[3], const float degrees[3], const float scale[3]);
float Scene3DModelSize(int id);
bool Scene3DOk(ApiCall& c, const char* method);
bool SetPlayerModel(ApiCall& c);
bool SetPlayerParams(ApiCall& c);
bool SetPlayerStart(ApiCall& c);
bool SetPlayerStats(ApiCall& c);
bool SetWeapon(ApiCall& c);
bool SetWeaponImpulse(ApiCall& c);
bool SetShadow(ApiCall& c);
bool SetSky(ApiCall& c);
bool SetFog(ApiCall& c);
bool SetFrustumCulling(ApiCall& c);
bool SetGravity(ApiCall& c);
bool SetGroup(ApiCall& c);
bool Scene3DBegin(ApiCall& c);
bool Scene3DEnd(ApiCall& c);
bool Scene3DAttach(ApiCall& c);
bool Scene3DSetActive(ApiCall& c);
bool Scene3DCreateInstances(ApiCall& c);
bool Scene3DSetHud(ApiCall& c);
bool Scene3DLoadModel(ApiCall& c);
bool Scene3DAddModel(ApiCall& c);
bool Scene3DSetModelTransform(ApiCall& c);
bool Scene3DSetModelVisible(ApiCall& c);
bool Scene3DPlayModelAnimation(ApiCall& c);
bool Scene3DPlayModelAnimationFade(ApiCall& c);
bool Scene3DSetModelAnimationSpeed(ApiCall& c);
bool Scene3DRunAction(ApiCall& c);
int CreateTerrainNoiseFrom(double resolution, double size_x, double size_z, double height, double chunk_cells, double material, double uv_scale, double seed, double persistence);
bool Scene3DCreateTerrainNoise(ApiCall& c);
bool Scene3DCreateTerrainFromImage(ApiCall& c);
float Channel(int value);
float RealF(const ApiCall& c, std::size_t i, double def);
bool Scene3DAnswer(ApiCall& c, const char* method, bool done);
Scene3DItemTransform TransformArgs(const ApiCall& c, std::size_t first);
bool SetItemTransform(ApiCall& c);
bool SetItemVisible(ApiCall& c);
bool SetItemOpacity(ApiCall& c);
bool SetItemShadow(ApiCall& c);
bool ApplyItemLod(int id, int lod1_mesh, float lod1_distance, int lod2_mesh, float lod2_distance);
bool SetItemLod(ApiCall& c);
bool ClearSceneItems(ApiCall& c);
bool TweenItem(ApiCall& c);
bool TweenItemOpacity(ApiCall& c);
bool SpinItem(ApiCall& c);
bool StopTweens(ApiCall& c);
bool ApplyInstance(int item, std::int32_t index, double x, double y, double z, double rx, double ry, double rz, double scale);
bool SetInstance(ApiCall& c);
bool SetInstanceCount(ApiCall& c);
bool SetCamera(ApiCall& c);
bool SetAmbient(ApiCall& c);
bool SetClearColor(ApiCall& c);
bool SetEnvironment(ApiCall& c);
bool SetMsaa(ApiCall& c);
bool SetBloom(ApiCall& c);
bool ClearLights(ApiCall& c);
bool AddLight(ApiCall& c);
bool SetMaterialUnlit(ApiCall& c);
bool SetMaterialEmissive(ApiCall& c);
bool SetMaterialTexture(ApiCall& c);
bool TweenCamera(ApiCall& c);
bool TweenLightDirection(ApiCall& c);

}  // namespace torvex::scene3d_rows
