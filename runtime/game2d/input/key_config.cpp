/*
 * Packs each action's two keys and pad button into one integer for the configuration and unpacks
 * it again, and turns key and button codes into display names. A config starts from the default
 * table, LoadKeyConfig overrides the actions that have a stored value, SetBinding edits single
 * slots, and SaveKeyConfig writes all actions back. The tables are indexed by action number, so
 * their rows must stay in the same order.
 */
#include "runtime/game2d/input/key_config.h"

#include <cstdio>

#include "runtime/game2d/game2d_system_access.h"
#include "runtime/game2d/input/raw_input.h"

namespace torvex {
namespace {

// The position is the action's bit in the masks and the word is the end of its configuration key,
// so changing a word leaves values stored under the old one unread.
constexpr std::string_view kActionWords[kGame2DActionCount] = {
    "up",   "down", "left",     "right",   "shot",   "bomb",  "slow",  "jump",
    "attack", "dash", "guard", "interact", "confirm", "cancel", "pause", "menu"};

// Each row is key1, key2, pad. A 0 means no key in the first two columns but button A in the
// third. Actions may share a code: 0x5A serves shot, jump and confirm.
constexpr Game2DKeyBinding kDefaultBindings[kGame2DActionCount] = {
    {0x26, 0x57, 12}, {0x28, 0x53, 13}, {0x25, 0x41, 14}, {0x27, 0x44, 15}, {0x5A, 0, 0},    {0x58, 0, 1},
    {0x10, 0, 5},     {0x5A, 0x20, 0},  {0x58, 0, 2},     {0x43, 0, 7},     {0x56, 0, 4},    {0x0D, 0, 3},
    {0x0D, 0x5A, 0},  {0x58, 0x08, 1},  {0x1B, 0x50, 9},  {0x09, 0x4D, 8}};

constexpr std::string_view kPadButtonNames[g2d_pad::kCount] = {
    "A", "B", "X", "Y", "LB", "RB", "LT", "RT", "Back", "Start", "LS", "RS", "PadUp", "PadDown", "PadLeft", "PadRight",
    "Home"};

bool IsBindingAction(int action) { return action >= 0 && action < kGame2DActionCount; }

// Out-of-range values become unbound, not the nearest limit: key 300 gives 0, and pad 17 gives -1.
void ClampBinding(Game2DKeyBinding& b) {
  if (b.key1 < 0 || b.key1 > 255) b.key1 = 0;
  if (b.key2 < 0 || b.key2 > 255) b.key2 = 0;
  if (b.pad < -1 || b.pad >= g2d_pad::kCount) b.pad = -1;
}

struct NamedKey {
  int vk;
  const char* name;
};
constexpr NamedKey kNamedKeys[] = {
    {0x01, "MouseL"}, {0x02, "MouseR"},    {0x04, "MouseM"},   {0x05, "Mouse4"},   {0x06, "Mouse5"},
    {0x08, "Backspace"}, {0x09, "Tab"},    {0x0D, "Enter"},    {0x10, "Shift"},    {0x11, "Ctrl"},
    {0x12, "Alt"},    {0x13, "Pause"},     {0x14, "CapsLock"}, {0x1B, "Esc"},      {0x20, "Space"},
    {0x21, "PageUp"}, {0x22, "PageDown"},  {0x23, "End"},      {0x24, "Home"},     {0x25, "Left"},
    {0x26, "Up"},     {0x27, "Right"},     {0x28, "Down"},     {0x2D, "Insert"},   {0x2E, "Delete"},
    {0x6A, "Num*"},   {0x6B, "Num+"},      {0x6D, "Num-"},     {0x6E, "Num."},     {0x6F, "Num/"},
    {0xA0, "LShift"}, {0xA1, "RShift"},    {0xA2, "LCtrl"},    {0xA3, "RCtrl"},    {0xA4, "LAlt"},
    {0xA5, "RAlt"},   {0xBA, ";"},         {0xBB, "="},        {0xBC, ","},        {0xBD, "-"},
    {0xBE, "."},      {0xBF, "/"},         {0xC0, "`"},        {0xDB, "["},        {0xDC, "\\"},
    {0xDD, "]"},      {0xDE, "'"}};

}  // namespace

std::string_view Game2DActionName(int action) { return IsBindingAction(action) ? kActionWords[action] : ""; }

std::optional<int> FindActionByName(std::string_view word) {
  for (int i = 0; i < kGame2DActionCount; ++i) {
    if (kActionWords[i] == word) return i;
  }
  return std::nullopt;
}

std::string Game2DActionConfigKey(int action) { return "config.g2d.key." + std::string(Game2DActionName(action)); }

void Game2DKeyConfig::SetDefaults() {
  for (int i = 0; i < kGame2DActionCount; ++i) bindings[static_cast<std::size_t>(i)] = kDefaultBindings[i];
}

Game2DKeyBinding GetBindingEntry(const Game2DKeyConfig& config, int action) {
  return IsBindingAction(action) ? config.bindings[static_cast<std::size_t>(action)] : Game2DKeyBinding{};
}

// An action out of range reads as unbound, so its pad slot gives -1 and its key slots 0.
std::int32_t GetBinding(const Game2DKeyConfig& config, int action, int slot) {
  const Game2DKeyBinding b = GetBindingEntry(config, action);
  switch (slot) {
    case kGame2DSlotKey1: return b.key1;
    case kGame2DSlotKey2: return b.key2;
    case kGame2DSlotPad: return b.pad;
    default: return 0;
  }
}

void SetBinding(Game2DKeyConfig& config, int action, int slot, std::int32_t value) {
  if (!IsBindingAction(action) || slot < kGame2DSlotKey1 || slot > kGame2DSlotPad) return;
  Game2DKeyBinding& b = config.bindings[static_cast<std::size_t>(action)];
  (slot == kGame2DSlotKey1 ? b.key1 : slot == kGame2DSlotKey2 ? b.key2 : b.pad) = value;
  ClampBinding(b);
}

void LoadKeyConfig(Game2DKeyConfig& config, game2d::IGame2DConfigAccess& access) {
  for (int i = 0; i < kGame2DActionCount; ++i) {
    std::int32_t value = 0;
    // Zero can stand for "nothing stored" because SaveKeyConfig sets bit 24 even for an action
    // with no keys and no button. Skipping it keeps the binding already in the config, normally
    // the default.
    if (!access.GetInt(Game2DActionConfigKey(i), value) || value == 0) continue;
    const auto bits = static_cast<std::uint32_t>(value);
    Game2DKeyBinding& b = config.bindings[static_cast<std::size_t>(i)];
    b.key1 = static_cast<std::int32_t>(bits & 0xFFu);
    b.key2 = static_cast<std::int32_t>((bits >> 8) & 0xFFu);
    const auto pad = static_cast<std::int32_t>((bits >> 16) & 0xFFu);
    // The byte holds pad + 1, so 0 is no button and 1..17 are buttons 0..16; anything from 0x12 up
    // loads as unbound. The keys need no such check, as their masks already limit them to 0..255.
    b.pad = pad < 0x12 ? pad - 1 : -1;
  }
}

void SaveKeyConfig(const Game2DKeyConfig& config, game2d::IGame2DConfigAccess& access) {
  for (int i = 0; i < kGame2DActionCount; ++i) {
    const Game2DKeyBinding& b = config.bindings[static_cast<std::size_t>(i)];
    // With the defaults, "up" (0x26, 0x57, pad 12) becomes 0x010D5726. The + 1 turns an unbound
    // pad of -1 into 0, so it fits the byte.
    const std::uint32_t bits = (1u << 24) | ((static_cast<std::uint32_t>(b.pad + 1) & 0xFFu) << 16) |
                               ((static_cast<std::uint32_t>(b.key2) & 0xFFu) << 8) |
                               (static_cast<std::uint32_t>(b.key1) & 0xFFu);
    access.SetInt(Game2DActionConfigKey(i), static_cast<std::int32_t>(bits));
  }
}

std::string KeyName(int vk) {
  if (vk == 0) return {};
  // Virtual-key codes of letters and digits equal their ASCII characters, so the code itself is
  // the name.
  if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9')) return std::string(1, static_cast<char>(vk));
  if (vk >= 0x60 && vk <= 0x69) return "Num" + std::string(1, static_cast<char>('0' + (vk - 0x60)));
  // 0x70 gives F1 and 0x87 gives F24.
  if (vk >= 0x70 && vk <= 0x87) return "F" + std::to_string(vk - 0x6F);
  for (const NamedKey& k : kNamedKeys) {
    if (k.vk == vk) return k.name;
  }
  // "Key", two hex digits and the terminator take six bytes; the mask below keeps it to two digits
  // for any vk.
  char text[8];
  std::snprintf(text, sizeof text, "Key%02X", static_cast<unsigned>(vk) & 0xFFu);
  return text;
}

std::string_view PadButtonName(int button) {
  return button >= 0 && button < g2d_pad::kCount ? kPadButtonNames[button] : "";
}

}  // namespace torvex
