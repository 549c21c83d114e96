// The particle emitters of the screen effects as scenario commands drive
// them: 8 slots, a current slot the operations act on, weather and asset
// emitters. The emitters are not built yet: starting logs its first call and
// nothing runs; the current slot and the slot names are kept.
#pragma once

#include <string>

#include "runtime/effects/effect_settings.h"  // kParticleSlotCount

namespace torvex {

int GetCurrentParticleSlot();
void SetCurrentParticleSlot(int slot);
/// A slot for `text`: a number 0..7 of at most two digits, or a name of up
/// to 32 characters; mode 1 binds a free slot to a new name, mode 0 only
/// finds one. -1 when none.
int PickParticleSlot(const std::string& text, int mode);
bool IsParticleSlotActive(int slot);
bool IsAnyParticleActive();
/// Stops the slot's emitter over `fade`; an idle slot forgets its name.
void StopParticles(int slot, int fade);
void FadeOutAllParticles(int fade);
/// Clears the current slot before a new emitter starts.
void ResetCurrentParticleSlot();
/// Weather 0 snow, 1 rain, 2 sakura on the current slot.
void StartWeatherParticles(int kind, int amount);
bool ParticleLoad(const std::string& asset);
/// The loaded definition; an amount below 1 uses the definition's own.
bool ParticlePlay(int amount);
bool ParticlePlayAsset(const std::string& asset, int amount);
/// The origin of the next emitter only.
void SetParticleOriginOverride(float x, float y);
void ClearParticleOriginOverride();

}  // namespace torvex
