// The eight particle slots of the screen effects: a selected slot the
// operations act on, slot names, definition loading (parsed once per file),
// play, stop, fade-out, colour, layer and blend, holding while the title
// covers the scene, the per-frame step and the CPU drawing of each playing
// slot into one texture. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "runtime/effects/effect_settings.h"  // kParticleSlotCount
#include "runtime/effects/particles/particle_canvas.h"

namespace torvex {

struct ParticleSlot {
  bool active = false;
  bool held = false;  ///< paused while the title covers the scene
  ParticleEmitter emitter;
  ParticleCanvas canvas;
  int blend = 0;  ///< 0 normal, 1 add, 2 screen
  ParticleSettings loaded;
  bool isLoaded = false;
  std::string loadedName;
  int textureId = 0, previousTextureId = 0;
  int textureWidth = 0, textureHeight = 0;
  ParticleSprite sprite;
  int layer = 5;        ///< 0 behind all .. 5 front
  int scriptLayer = 5;  ///< Particle.setLayer; used when a definition names none
  bool budgetNoted = false;  ///< this play has logged a frame over the painting budget
};

/// Slot 0..7 (slot 0 for any other index).
ParticleSlot& GetParticleSlot(int slot);

int GetCurrentParticleSlot();
/// Selects the slot (0 for an index outside 0..7).
void SetCurrentParticleSlot(int slot);
/// A slot for `text`: a number 0..7 of at most two digits, or a name of up
/// to 32 letters, digits, '-' or '_' (any case); mode 1 binds a free slot to
/// a new name, mode 0 only finds one. An empty text is slot 0; -1 when none.
int PickParticleSlot(const std::string& text, int mode);
bool IsParticleSlotActive(int slot);
bool IsAnyParticleActive();

/// The selected slot's emitter: preset 0 snow, 1 rain, 2 sakura with built-in
/// shapes, `amount` particles (below 1: 50, at most 500).
void StartWeatherParticles(int kind, int amount);
/// Loads a definition into the selected slot; the slot is left as it was on failure.
bool ParticleLoad(const std::string& asset);
/// Plays the loaded definition; an amount below 1 uses the definition's own.
bool ParticlePlay(int amount);
bool ParticlePlayAsset(const std::string& asset, int amount);
/// The position of the next play only (scenario commands with x=/y=), in
/// design pixels; the play reads it once.
struct ParticleSpawnPoint {
  bool set = false;
  float x = 0, y = 0;
};
/// Both finite: stored clamped to -4096..4096 and set; otherwise nothing changes.
void SetParticleSpawnPoint(float x, float y);
/// Clears the set flag (the point stays for inspection).
void ClearParticleSpawnPoint();
const ParticleSpawnPoint& GetParticleSpawnPoint();

/// Particle.fadeOut: ms 0 or less stops every slot not held; else every
/// active slot not held fades over ms.
void FadeOutParticles(int ms);
/// The scenario's fade: ms 0 or less stops all; else every running slot that
/// is not already fading fades (held ones too).
void FadeOutAllParticles(int fade);
/// Stops a slot (ms 0 or less, forgetting its name) or fades it out.
void StopParticles(int slot, int fade);
/// As StopParticles, but a held slot is left alone.
void StopParticleSlot(int slot, int fade);
void StopAllParticles();
/// Particle.stop: every slot that is not held.
void StopNonHeldParticles();
/// Returns a slot to idle; its loaded definition, name and layers stay.
void ResetParticleSlot(int slot);
/// The selected slot's emitter parameters back to their defaults.
void ResetCurrentParticleSlot();

void SetParticleColor(int r, int g, int b, int a);
void SetParticleWind(double x, double y);
void SetParticleSpeed(double speed);
void SetParticleSize(int minimum, int maximum);
/// False (and nothing changes) for an unknown layer word.
bool SetParticleLayer(const std::string& name);
std::string GetParticleLayerName();
std::string GetParticleLoadedName();

/// The title covers the running scene: every active slot is held. Holding
/// and resuming leave the frame rebuild to the title, which rebuilds anyway.
void HoldParticlesForTitle();
void ResumeHeldParticles();

/// Steps every active slot that is not held by `ms` and draws them (at most
/// once per presented frame unless 100 ms have passed).
void TickParticles(float ms);
/// Draws the slot into its canvas and uploads it; true when its texture id changed.
bool RenderParticleSlot(int slot);
/// As RenderParticleSlot, painting within what is left of `budget`; the
/// first frame of a play that leaves particles undrawn logs one line.
bool RenderParticleSlotWithin(int slot, ParticlePaintBudget* budget);
/// After a device loss: texture ids are void; the next render creates new ones.
void ForgetParticleTextures();

/// What the slots need of the layers above them: the frame rebuild after a
/// visible change and the count of presented frames. Unset hooks do nothing.
struct ParticleHooks {
  std::function<void()> recompose;
  std::function<std::uint64_t()> presented_frames;
};
void SetParticleHooks(ParticleHooks hooks);

/// Every slot, name, cached definition and counter back to its start (tests).
void ResetParticlesForTest();

}  // namespace torvex
