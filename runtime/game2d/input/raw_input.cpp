/*
 * Turns a frame's key and pad states into an action mask, and finds a fresh press by comparing two
 * records. Both give nothing without focus.
 */
#include "runtime/game2d/input/raw_input.h"

#include "runtime/game2d/input/key_config.h"

namespace torvex {
namespace {

constexpr int kRawEscape = 0x1B;

// Codes that never become a binding.
bool IsSkippedBindingKey(int vk) {
  // The plain Shift, Ctrl and Alt codes (0x10..0x12) pass, so those keys can still be bound.
  return vk == 0x01 || vk == 0x02 || (vk >= 0x04 && vk <= 0x06) || (vk >= 0x15 && vk <= 0x1A) ||
         (vk >= 0x1C && vk <= 0x1F) || (vk >= 0x5B && vk <= 0x5D) || (vk >= 0xA0 && vk <= 0xA5) || vk == 0xE5 ||
         vk == 0xE7 || (vk >= 0xF0 && vk <= 0xF6) || vk == 0xFF;
}

}  // namespace

void Game2DRawInput::Clear() { *this = Game2DRawInput{}; }

void Game2DRawInput::CopyFrom(const Game2DRawInput& other) {
  keys = other.keys;
  padButtons = other.padButtons;
}

std::uint32_t Game2DRawInput::ActionBits(const Game2DKeyConfig& config) const {
  if (focus == 0) return 0;
  // Code 0 means unbound, so it must never count as down.
  const auto key_down = [this](std::int32_t vk) { return vk >= 1 && vk <= 255 && keys[static_cast<std::size_t>(vk)] != 0; };
  std::uint32_t bits = 0;
  for (int n = 0; n < kGame2DActionCount; ++n) {
    const Game2DKeyBinding& b = config.bindings[static_cast<std::size_t>(n)];
    const bool pad_down = b.pad >= 0 && b.pad < g2d_pad::kCount && padButtons[static_cast<std::size_t>(b.pad)] != 0;
    // With the default bindings, 0x5A alone sets bits 4, 7 and 12, giving 0x1090.
    if (key_down(b.key1) || key_down(b.key2) || pad_down) bits |= 1u << n;
  }
  return bits;
}

Game2DRawInput::NewPress Game2DRawInput::FirstNewPress(Game2DRawInput& previous, const Game2DRawInput& current) {
  // Releases are cleared before the focus test, so they count without focus too. New presses are
  // not added to previous, so a held key is found again until the caller updates that record.
  for (std::size_t i = 0; i < previous.keys.size(); ++i) {
    if (current.keys[i] == 0) previous.keys[i] = 0;
  }
  for (std::size_t i = 0; i < previous.padButtons.size(); ++i) {
    if (current.padButtons[i] == 0) previous.padButtons[i] = 0;
  }
  if (current.focus == 0) return {};
  // Tested ahead of the loop so that Esc wins over lower codes pressed in the same frame.
  if (current.keys[kRawEscape] != 0 && previous.keys[kRawEscape] == 0) return {3, kRawEscape};
  for (int vk = 1; vk < 256; ++vk) {
    const auto i = static_cast<std::size_t>(vk);
    if (current.keys[i] != 0 && previous.keys[i] == 0 && !IsSkippedBindingKey(vk)) return {1, vk};
  }
  for (int b = 0; b < g2d_pad::kCount; ++b) {
    const auto i = static_cast<std::size_t>(b);
    if (current.padButtons[i] != 0 && previous.padButtons[i] == 0) return {2, b};
  }
  return {};
}

}  // namespace torvex
