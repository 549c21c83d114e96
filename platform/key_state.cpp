#include "platform/key_state.h"

#include <array>
#include <cstring>

namespace torvex {
namespace {

std::array<std::uint8_t, 256> g_keys{};

}  // namespace

void SetKeyStateDown(int vk, bool down) {
  if (vk < 1 || vk > 255) return;
  g_keys[static_cast<std::size_t>(vk)] = down ? 0x80 : 0x00;
}

bool IsKeyStateDown(int vk) { return vk >= 1 && vk <= 255 && (g_keys[static_cast<std::size_t>(vk)] & 0x80) != 0; }

void ReadKeyStates(std::uint8_t out[256]) { std::memcpy(out, g_keys.data(), g_keys.size()); }

void ClearKeyStates() { g_keys.fill(0); }

}  // namespace torvex
