// The Particle object: weather presets, definition files, the eight slots
// by number or name, fade, colour, layer and the emitter parameters.
#include <string>

#include "runtime/api/dispatch/api_objects.h"
#include "runtime/effects/particle_slots.h"

namespace torvex {
namespace {
namespace particle_api {

bool Reply(ApiCall& c, const char* method, bool ok) {
  return c.Ok(std::string("Particle.") + method + (ok ? " ok" : " failed"));
}

bool ApiStart(ApiCall& c) {
  StartWeatherParticles(c.Int(0, 0), c.Int(1, 100));
  return Reply(c, "start", true);
}

bool ApiWeather(ApiCall& c, const char* method, int preset, int count) {
  StartWeatherParticles(preset, c.Int(0, count));
  return Reply(c, method, true);
}
bool ApiSnow(ApiCall& c) { return ApiWeather(c, "snow", 0, 100); }
bool ApiRain(ApiCall& c) { return ApiWeather(c, "rain", 1, 150); }
bool ApiSakura(ApiCall& c) { return ApiWeather(c, "sakura", 2, 80); }

bool ApiStop(ApiCall& c) {
  StopNonHeldParticles();
  return Reply(c, "stop", true);
}

bool ApiFadeOut(ApiCall& c) {
  FadeOutParticles(c.Int(0, 0));
  return Reply(c, "fadeOut", true);
}

bool ApiSetWind(ApiCall& c) {
  SetParticleWind(c.Real(0, 0), c.Real(1, 0));
  return Reply(c, "setWind", true);
}

bool ApiSetSpeed(ApiCall& c) {
  SetParticleSpeed(c.Real(0, 1));
  return Reply(c, "setSpeed", true);
}

bool ApiSetSize(ApiCall& c) {
  SetParticleSize(c.Int(0, 2), c.Int(1, 6));
  return Reply(c, "setSize", true);
}

bool ApiSetColor(ApiCall& c) {
  SetParticleColor(c.Int(0, 255), c.Int(1, 255), c.Int(2, 255), c.Int(3, 200));
  return Reply(c, "setColor", true);
}

bool ApiLoad(ApiCall& c) {
  if (!c.Has(0)) return c.Fail("Particle.load requires asset path/name");
  return Reply(c, "load", ParticleLoad(c.Text(0)));
}

bool ApiPlay(ApiCall& c) {
  return c.Ok(ParticlePlay(c.Int(0, -1)) ? "Particle.play ok" : "Particle.play failed (load first)");
}

bool ApiPlayAsset(ApiCall& c) {
  if (!c.Has(0)) return c.Fail("Particle.playAsset requires asset path/name");
  return Reply(c, "playAsset", ParticlePlayAsset(c.Text(0), c.Int(1, -1)));
}

bool ApiGetLoaded(ApiCall& c) { return c.Ok(GetParticleLoadedName()); }
bool ApiIsActive(ApiCall& c) { return c.Ok(IsAnyParticleActive() ? "1" : "0"); }

bool ApiSetLayer(ApiCall& c) {
  if (!c.Has(0)) return c.Fail("Particle.setLayer requires layer name");
  const std::string name = c.Text(0);
  SetParticleLayer(name);
  return c.Ok("Particle.setLayer ok: " + name);
}

bool ApiGetLayer(ApiCall& c) { return c.Ok(GetParticleLayerName()); }

bool ApiSelect(ApiCall& c) {
  const int slot = PickParticleSlot(c.Text(0, "0"), 1);
  SetCurrentParticleSlot(slot < 0 ? 0 : slot);
  return slot < 0 ? c.Fail("Particle.select failed") : c.Ok("Particle.select ok");
}

bool ApiStopSlot(ApiCall& c) {
  const int slot = PickParticleSlot(c.Text(0, "0"), 0);
  if (slot >= 0) StopParticleSlot(slot, c.Int(1, 0));
  return Reply(c, "stopSlot", true);
}

bool ApiIsSlotActive(ApiCall& c) {
  const int slot = PickParticleSlot(c.Text(0, "0"), 0);
  return c.Ok(slot >= 0 && IsParticleSlotActive(slot) ? "1" : "0");
}

constexpr ApiMethod kParticleMethods[] = {
    {"start", &ApiStart},         {"stop", &ApiStop},          {"fadeOut", &ApiFadeOut},
    {"snow", &ApiSnow},           {"rain", &ApiRain},          {"sakura", &ApiSakura},
    {"setWind", &ApiSetWind},     {"setSpeed", &ApiSetSpeed},  {"setSize", &ApiSetSize},
    {"setColor", &ApiSetColor},   {"load", &ApiLoad},          {"play", &ApiPlay},
    {"playAsset", &ApiPlayAsset}, {"getLoaded", &ApiGetLoaded}, {"isActive", &ApiIsActive},
    {"setLayer", &ApiSetLayer},   {"getLayer", &ApiGetLayer},  {"select", &ApiSelect},
    {"stopSlot", &ApiStopSlot},   {"isSlotActive", &ApiIsSlotActive},
};

}  // namespace particle_api
}  // namespace

bool ParticleApiObject(ApiCall& c) { return RunMethodTable(particle_api::kParticleMethods, c); }

}  // namespace torvex
