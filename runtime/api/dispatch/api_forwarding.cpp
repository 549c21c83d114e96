// Rows of objects whose other methods still answer through their stand-ins:
// the 3D action values (Scene3D), the placement and parts of motion and
// animation models (Motion, Anime), the hover cursor (Window) and the title's
// skip-wait request (Title).
#include <string>

#include "runtime/api/dispatch/api_objects.h"
#include "runtime/api/host/forwarding_setters.h"
#include "runtime/core/diag_log.h"
#include "runtime/effects/screen_effects.h"
#include "runtime/input/cursor_service.h"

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

constexpr ApiMethod kScene3DMethods[] = {
    {"setPlayerModel", &SetPlayerModel},   {"setPlayerParams", &SetPlayerParams},
    {"setPlayerStart", &SetPlayerStart},   {"setPlayerStats", &SetPlayerStats},
    {"setWeapon", &SetWeapon},             {"setWeaponImpulse", &SetWeaponImpulse},
    {"setShadow", &SetShadow},             {"setSky", &SetSky},
    {"setFog", &SetFog},                   {"setFrustumCulling", &SetFrustumCulling},
    {"setGravity", &SetGravity},           {"setGroup", &SetGroup},
};

// A row of at least `count` arguments that answers "<Object>.<method> ok".
template <int Count>
bool ModelRow(ApiCall& c, const char* requires_text, void (*apply)(ApiCall&)) {
  if (c.Count() < Count) return c.Fail(requires_text);
  apply(c);
  return c.Ok(c.call.object + "." + c.call.method + " ok");
}

bool MotionPosition(ApiCall& c) {
  return ModelRow<3>(c, "Motion.setPosition requires handle, x, y", [](ApiCall& a) {
    MotionSetPosition(a.Int(0, 0), static_cast<float>(a.Real(1, 0)), static_cast<float>(a.Real(2, 0)));
  });
}
bool MotionScale(ApiCall& c) {
  return ModelRow<3>(c, "Motion.setScale requires handle, sx, sy", [](ApiCall& a) {
    MotionSetScale(a.Int(0, 0), static_cast<float>(a.Real(1, 1)), static_cast<float>(a.Real(2, 1)));
  });
}
bool MotionVisible(ApiCall& c) {
  return ModelRow<2>(c, "Motion.setVisible requires handle, visible",
                     [](ApiCall& a) { MotionSetVisible(a.Int(0, 0), a.Bool(1, true)); });
}
bool MotionWind(ApiCall& c) {
  return ModelRow<3>(c, "Motion.setWind requires handle, wx, wy", [](ApiCall& a) {
    MotionSetWind(a.Int(0, 0), static_cast<float>(a.Real(1, 0)), static_cast<float>(a.Real(2, 0)));
  });
}
bool MotionPart(ApiCall& c) {
  return ModelRow<3>(c, "Motion.setPart requires handle, partId, 0/1",
                     [](ApiCall& a) { MotionSetPart(a.Int(0, 0), a.Text(1), a.Bool(2, true)); });
}
bool MotionPartOpacity(ApiCall& c) {
  return ModelRow<3>(c, "Motion.setPartOpacity requires handle, partId, alpha", [](ApiCall& a) {
    MotionSetPartOpacity(a.Int(0, 0), a.Text(1), static_cast<float>(a.Real(2, 1)));
  });
}
bool MotionVoiceLipSync(ApiCall& c) {
  return ModelRow<1>(c, "Motion.setVoiceLipSync requires handle (0 to clear)",
                     [](ApiCall& a) { SetVoiceLipSyncModel(a.Int(0, 0)); });
}

constexpr ApiMethod kMotionMethods[] = {
    {"setPosition", &MotionPosition}, {"setScale", &MotionScale}, {"setVisible", &MotionVisible},
    {"setWind", &MotionWind},         {"setPart", &MotionPart},   {"setPartOpacity", &MotionPartOpacity},
    {"setVoiceLipSync", &MotionVoiceLipSync},
};

bool AnimePosition(ApiCall& c) {
  return ModelRow<3>(c, "Anime.setPosition requires handle, x, y", [](ApiCall& a) {
    AnimeSetPosition(a.Int(0, 0), static_cast<float>(a.Real(1, 0)), static_cast<float>(a.Real(2, 0)));
  });
}
bool AnimeScale(ApiCall& c) {
  return ModelRow<3>(c, "Anime.setScale requires handle, sx, sy", [](ApiCall& a) {
    AnimeSetScale(a.Int(0, 0), static_cast<float>(a.Real(1, 1)), static_cast<float>(a.Real(2, 1)));
  });
}
bool AnimeVisible(ApiCall& c) {
  return ModelRow<2>(c, "Anime.setVisible requires handle, visible",
                     [](ApiCall& a) { AnimeSetVisible(a.Int(0, 0), a.Bool(1, true)); });
}
bool AnimeWind(ApiCall& c) {
  return ModelRow<3>(c, "Anime.setWind requires handle, wx, wy", [](ApiCall& a) {
    AnimeSetWind(a.Int(0, 0), static_cast<float>(a.Real(1, 0)), static_cast<float>(a.Real(2, 0)));
  });
}
bool AnimePartVisible(ApiCall& c) {
  if (c.Count() < 3) return c.Fail("Anime.setPartVisible requires handle, part, visible");
  const bool ok = AnimeSetPartVisible(c.Int(0, 0), c.Text(1), c.Int(2, 1) != 0);
  return ok ? c.Ok("Anime.setPartVisible ok") : c.Fail("Anime.setPartVisible failed");
}
bool AnimePartTexture(ApiCall& c) {
  if (c.Count() < 3) return c.Fail("Anime.setPartTexture requires handle, part, texture");
  const bool ok = AnimeSetPartTexture(c.Int(0, 0), c.Text(1), c.Text(2));
  return ok ? c.Ok("Anime.setPartTexture ok") : c.Fail("Anime.setPartTexture failed");
}

constexpr ApiMethod kAnimeMethods[] = {
    {"setPosition", &AnimePosition},         {"setScale", &AnimeScale},
    {"setVisible", &AnimeVisible},           {"setWind", &AnimeWind},
    {"setPartVisible", &AnimePartVisible},   {"setPartTexture", &AnimePartTexture},
};

}  // namespace

bool Scene3DApiObject(ApiCall& c) { return RunMethodTableOrStandIn(kScene3DMethods, c); }
bool MotionApiObject(ApiCall& c) { return RunMethodTableOrStandIn(kMotionMethods, c); }
bool AnimeApiObject(ApiCall& c) { return RunMethodTableOrStandIn(kAnimeMethods, c); }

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
