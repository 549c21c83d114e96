// The sixteen actions of the 2D modes, each bound to two keyboard keys
// (virtual-key codes) and one pad button, with their defaults, their stored
// form in the configuration and the display names of keys and pad buttons.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace torvex {

namespace game2d {
class IGame2DConfigAccess;
}  // namespace game2d

/// Action indexes: the bit of each action in every action mask.
inline constexpr int kGame2DActionCount = 16;
inline constexpr int kGame2DActionUp = 0, kGame2DActionDown = 1, kGame2DActionLeft = 2, kGame2DActionRight = 3;

/// "up", "down", ... "menu"; empty outside 0..15.
std::string_view Game2DActionName(int action);
/// The index of the action with exactly this word (case-sensitive).
std::optional<int> FindActionByName(std::string_view word);
/// "config.g2d.key." + the action's word.
std::string Game2DActionConfigKey(int action);

struct Game2DKeyBinding {
  std::int32_t key1 = 0;  ///< 0 none, 1..255 a virtual-key code
  std::int32_t key2 = 0;
  std::int32_t pad = -1;  ///< -1 none, 0..16 a pad button
};

struct Game2DKeyConfig {
  std::array<Game2DKeyBinding, kGame2DActionCount> bindings;

  Game2DKeyConfig() { SetDefaults(); }
  void SetDefaults();
};

/// Binding slots: 0 the first key, 1 the second key, 2 the pad button.
inline constexpr int kGame2DSlotKey1 = 0, kGame2DSlotKey2 = 1, kGame2DSlotPad = 2;

/// An unbound binding (keys 0, pad -1) for an action outside 0..15.
Game2DKeyBinding GetBindingEntry(const Game2DKeyConfig& config, int action);
/// The slot's value; 0 for a slot outside 0..2.
std::int32_t GetBinding(const Game2DKeyConfig& config, int action, int slot);
/// Puts the value in the slot, then keeps all three fields in range (keys
/// outside 0..255 become 0, a pad outside -1..16 becomes -1). Actions
/// outside 0..15 and slots outside 0..2 change nothing.
void SetBinding(Game2DKeyConfig& config, int action, int slot, std::int32_t value);

/// Each action read from "config.g2d.key.<word>"; a missing or zero value
/// leaves its binding as it is.
void LoadKeyConfig(Game2DKeyConfig& config, game2d::IGame2DConfigAccess& access);
/// Each action written as bit 24 | (pad + 1) << 16 | key2 << 8 | key1.
void SaveKeyConfig(const Game2DKeyConfig& config, game2d::IGame2DConfigAccess& access);

/// A key's name for option screens ("Enter", "A", "F5", "Key6C"...); empty
/// for 0.
std::string KeyName(int vk);
/// "A", "B", ... "Home" for 0..16; empty outside.
std::string_view PadButtonName(int button);

}  // namespace torvex
