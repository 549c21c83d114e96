#include "runtime/effects/particle_slots.h"

#include <array>

#include "runtime/core/stand_in_log.h"

namespace torvex {
namespace {

struct Slots {
  int current = 0;
  std::array<std::string, kParticleSlotCount> names;
};

Slots& State() {
  static Slots slots;
  return slots;
}

}  // namespace

int GetCurrentParticleSlot() { return State().current; }

void SetCurrentParticleSlot(int slot) {
  if (slot >= 0 && slot < kParticleSlotCount) State().current = slot;
}

int PickParticleSlot(const std::string& text, int mode) {
  if (text.empty() || text.size() > 32) return -1;
  if (text.size() <= 2 && text.find_first_not_of("0123456789") == std::string::npos) {
    const int slot = std::stoi(text);
    return slot < kParticleSlotCount ? slot : -1;
  }
  auto& names = State().names;
  for (int i = 1; i < kParticleSlotCount; ++i) {
    if (names[static_cast<std::size_t>(i)] == text) return i;
  }
  if (mode != 1) return -1;
  for (int i = 1; i < kParticleSlotCount; ++i) {
    if (names[static_cast<std::size_t>(i)].empty()) {
      names[static_cast<std::size_t>(i)] = text;
      return i;
    }
  }
  return -1;
}

bool IsParticleSlotActive(int /*slot*/) { return false; }

bool IsAnyParticleActive() {
  for (int slot = 0; slot < kParticleSlotCount; ++slot) {
    if (IsParticleSlotActive(slot)) return true;
  }
  return false;
}

void StopParticles(int slot, int /*fade*/) {
  if (slot > 0 && slot < kParticleSlotCount) State().names[static_cast<std::size_t>(slot)].clear();
}

void FadeOutAllParticles(int /*fade*/) { LogStandInOnce("FadeOutAllParticles"); }
void ResetCurrentParticleSlot() {}
void StartWeatherParticles(int /*kind*/, int /*amount*/) { LogStandInOnce("StartWeatherParticles"); }

bool ParticleLoad(const std::string& /*asset*/) {
  LogStandInOnce("ParticleLoad");
  return false;
}

bool ParticlePlay(int /*amount*/) {
  LogStandInOnce("ParticlePlay");
  return false;
}

bool ParticlePlayAsset(const std::string& /*asset*/, int /*amount*/) {
  LogStandInOnce("ParticlePlayAsset");
  return false;
}

void SetParticleOriginOverride(float /*x*/, float /*y*/) {}
void ClearParticleOriginOverride() {}

}  // namespace torvex
