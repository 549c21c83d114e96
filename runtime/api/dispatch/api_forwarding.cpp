// Rows of objects whose other methods still answer through their stand-ins:
// the 3D action values, instanced items, HUD flags and run (Scene3D), the hover cursor (Window) and the title's
// skip-wait request (Title).
#include <string>

#include "runtime/api/dispatch/api_objects.h"
#include "runtime/api/host/forwarding_setters.h"
#include "runtime/core/diag_log.h"
#include "runtime/effects/screen_effects.h"
#include "runtime/input/cursor_service.h"
#include "runtime/scene3d/scene3d_action_host.h"

namespace torvex {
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

}  // namespace

bool Scene3DApiObject(ApiCall& c) { return RunMethodTableOrStandIn(kScene3DMethods, c); }

bool WindowSetHoverCursor(ApiCall& c) {
  const std::string name = c.Text(0);
  const bool ok = SetHoverCursor(name);
  return c.Ok(std::string("Window.setHoverCursor ") + (ok ? "ok: " : "failed: ") + (name.empty() ? "(off)" : name));
}

bool TitleSkipWait(ApiCall& c) {
  RequestTitleSkipWait();
  return c.Ok("Title.skipWait");
}

}  // namespace torvex
