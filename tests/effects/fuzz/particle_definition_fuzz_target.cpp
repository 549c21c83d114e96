// Fuzz entry of particle definitions: the settings reader, then one frame as
// the frame tick makes it (start, motion step, clearing and painting within
// the frame's budget), with the built-in shapes and, when the definition
// names a texture, with a small sprite, on the canvas of the input before.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/debug_output.h"
#include "runtime/effects/particles/particle_canvas.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace torvex;
  static const bool quiet = [] {
    SetDebugSink([](std::string_view) {});
    return true;
  }();
  (void)quiet;
  ParticleSettings settings;
  std::string error;
  if (!ParseParticleSettings(std::string_view(reinterpret_cast<const char*>(data), size), &settings, &error)) {
    return 0;
  }
  ParticleEmitter emitter;
  ApplyParticleSettings(emitter, settings);
  StartParticleEmitter(emitter, settings.preset, settings.count, 0x9E3779B9u ^ static_cast<std::uint32_t>(size));
  StepParticleEmitter(emitter, 16.0f);
  ParticleSprite sprite;
  if (!settings.texture.empty()) {
    sprite.width = 3;
    sprite.height = 2;
    sprite.stride = 16;  // wider than its row, as decoded pictures may be
    sprite.pixels.assign(32u, 0xC0);
    sprite.ready = true;
  }
  // One canvas for every input, as the frame tick keeps one from frame to
  // frame: each input clears what the one before painted (or the whole
  // canvas for a new clear colour) instead of making and clearing 3.5 MiB.
  static ParticleCanvas canvas;
  PrepareParticleCanvas(canvas, settings.blend > 0 ? settings.blend : 0, emitter.r, emitter.g, emitter.b);
  // An eighth of a frame's budget (a particle of 300 x 300 pixels still
  // fits): the painting of a full budget was most of an input's time, and
  // the particles left out for want of budget are reached sooner.
  ParticlePaintBudget budget;
  budget.left = kParticleFramePixelBudget / 8;
  PaintParticles(canvas, emitter, &sprite, &budget);
  if (budget.left < 0) __builtin_trap();  // the budget is never overdrawn
  return 0;
}
