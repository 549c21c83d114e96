#include "platform/key_state.h"

#include <array>
#include <cstring>

namespace torvex {
namespace {

std::array<std::uint8_t, 256> g_keys{};
// Keys pressed since the last read, and those of them released again: a
// tap between two reads still reads as down once, so no press is lost.
std::array<bool, 256> g_pressed_since_read{};
std::array<bool, 256> g_release_pending{};

}  // namespace

void SetKeyStateDown(int vk, bool down) {
  if (vk < 1 || vk > 255) return;
  const auto i = static_cast<std::size_t>(vk);
  if (down) {
    g_keys[i] = 0x80;
    g_pressed_since_read[i] = true;
    g_release_pending[i] = false;
  } else if (g_pressed_since_read[i]) {
    g_release_pending[i] = true;
  } else {
    g_keys[i] = 0x00;
  }
}

bool IsKeyStateDown(int vk) { return vk >= 1 && vk <= 255 && (g_keys[static_cast<std::size_t>(vk)] & 0x80) != 0; }

bool IsKeyHeldNow(int vk) {
  return IsKeyStateDown(vk) && !g_release_pending[static_cast<std::size_t>(vk)];
}

void ReadKeyStates(std::uint8_t out[256]) {
  std::memcpy(out, g_keys.data(), g_keys.size());
  for (std::size_t i = 0; i < g_keys.size(); ++i) {
    if (g_release_pending[i]) g_keys[i] = 0x00;
    g_release_pending[i] = false;
    g_pressed_since_read[i] = false;
  }
}

void ClearKeyStates() {
  g_keys.fill(0);
  g_pressed_since_read.fill(false);
  g_release_pending.fill(false);
}

namespace {
constexpr std::uint8_t kGateUp = 0, kGateHeldBefore = 1, kGatePressed = 2;
}  // namespace

FreshKeyGate::FreshKeyGate() {
  for (int vk = 1; vk < 256; ++vk) {
    if (g_keys[static_cast<std::size_t>(vk)] & 0x80) m_state[vk] = kGateHeldBefore;
  }
}

bool FreshKeyGate::Press(int vk, bool auto_repeat) {
  if (vk < 1 || vk > 255) return !auto_repeat;
  std::uint8_t& state = m_state[vk];
  if (state == kGatePressed) return true;
  // An auto-repeat without a press seen here belongs to a key held from
  // before the gate opened.
  if (state == kGateHeldBefore || auto_repeat) {
    state = kGateHeldBefore;
    return false;
  }
  state = kGatePressed;
  return true;
}

bool FreshKeyGate::Release(int vk, bool auto_repeat) {
  if (vk < 1 || vk > 255) return true;
  const bool counted = m_state[vk] == kGatePressed;
  if (!auto_repeat) m_state[vk] = kGateUp;
  return counted;
}

}  // namespace torvex
