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
    // args: kind: int = 0 (0 snow, 1 rain, 2 petals), amount: int = 100; answer: "Particle.start ok"; does: starts the
    //   weather in the selected slot
    {"start", &ApiStart},
    // args: none; answer: "Particle.stop ok"; does: stops every slot's particles (not those the title holds)
    {"stop", &ApiStop},
    // args: ms: int = 0; answer: "Particle.fadeOut ok"; does: fades every slot's particles out over the time (0: stops
    //   them at once)
    {"fadeOut", &ApiFadeOut},
    // args: amount: int = 100; answer: "Particle.snow ok"; does: starts snow in the selected slot
    {"snow", &ApiSnow},
    // args: amount: int = 150; answer: "Particle.rain ok"; does: starts rain in the selected slot
    {"rain", &ApiRain},
    // args: amount: int = 80; answer: "Particle.sakura ok"; does: starts falling petals in the selected slot
    {"sakura", &ApiSakura},
    // args: x: real = 0, y: real = 0; answer: "Particle.setWind ok"; does: the wind that pushes the selected slot's
    //   particles
    {"setWind", &ApiSetWind},
    // args: speed: real = 1; answer: "Particle.setSpeed ok"; does: how fast the selected slot's particles move
    {"setSpeed", &ApiSetSpeed},
    // args: min: int = 2, max: int = 6; answer: "Particle.setSize ok"; does: the sizes of the selected slot's particles
    {"setSize", &ApiSetSize},
    // args: r: int = 255, g: int = 255, b: int = 255, a: int = 200; answer: "Particle.setColor ok"; does: the colour of
    //   the selected slot's particles
    {"setColor", &ApiSetColor},
    // args: definition: text; answer: "Particle.load ok" or "Particle.load failed"; does: loads a particle definition
    //   into the selected slot
    {"load", &ApiLoad},
    // args: amount: int = -1; answer: "Particle.play ok", or "Particle.play failed (load first)"; does: plays the
    //   loaded definition (below 1: its own amount)
    {"play", &ApiPlay},
    // args: definition: text, amount: int = -1; answer: "Particle.playAsset ok" or "Particle.playAsset failed"; does:
    //   loads the definition into the selected slot and plays it
    {"playAsset", &ApiPlayAsset},
    // args: none; answer: the definition's name; does: the definition loaded in the selected slot
    {"getLoaded", &ApiGetLoaded},
    // args: none; answer: "1" or "0"; does: whether any particles are running
    {"isActive", &ApiIsActive},
    // args: layer: text; answer: "Particle.setLayer ok: <layer>"; does: the layer the selected slot's particles are
    //   drawn on (an unknown word changes nothing)
    {"setLayer", &ApiSetLayer},
    // args: none; answer: the layer's word; does: the layer of the selected slot
    {"getLayer", &ApiGetLayer},
    // args: slot: int or name = "0"; answer: "Particle.select ok" or "Particle.select failed"; does: the slot (0-7, or
    //   a name of up to 32 letters, digits, "-" or "_", bound to a free slot) the other methods work on
    {"select", &ApiSelect},
    // args: slot: int or name = "0", fadeMs: int = 0; answer: "Particle.stopSlot ok"; does: stops or fades out one slot
    {"stopSlot", &ApiStopSlot},
    // args: slot: int or name = "0"; answer: "1" or "0"; does: whether the slot's particles are running
    {"isSlotActive", &ApiIsSlotActive},
};

}  // namespace particle_api
}  // namespace

bool ParticleApiObject(ApiCall& c) { return RunMethodTable(particle_api::kParticleMethods, c); }

}  // namespace torvex
