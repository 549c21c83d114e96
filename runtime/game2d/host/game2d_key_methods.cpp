// The Game2D methods of the key configuration and the on-screen touch pad,
// as rows of the 2D script methods' registry. Action words are read without
// regard to ASCII case; an unknown word is the one refusal (logged, 0 or the
// empty text).
#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "runtime/game2d/game2d_log.h"
#include "runtime/game2d/game2d_script_binding.h"
#include "runtime/game2d/host/game2d_host.h"
#include "runtime/game2d/input/key_config.h"
#include "runtime/game2d/input/touch_pad.h"

namespace torvex {
namespace {

using KeyMethodValue = Game2DScriptBinding::Value;

std::int32_t KeyArgInt(const std::vector<KeyMethodValue>& args, std::size_t i, std::int32_t fallback) {
  if (i >= args.size() || args[i].isText || !std::isfinite(args[i].number)) return fallback;
  const double value = std::trunc(args[i].number);
  return static_cast<std::int32_t>(std::clamp(value, -2147483648.0, 2147483647.0));
}

float KeyArgReal(const std::vector<KeyMethodValue>& args, std::size_t i, float fallback) {
  if (i >= args.size() || args[i].isText || !std::isfinite(args[i].number)) return fallback;
  return static_cast<float>(std::clamp(args[i].number, -1.0e9, 1.0e9));
}

std::string KeyArgText(const std::vector<KeyMethodValue>& args, std::size_t i, const std::string& fallback) {
  return i < args.size() ? args[i].ToString() : fallback;
}

// The action of a word in any ASCII case; logs the word as given when none.
std::optional<int> KeyActionIndex(const std::string& full_name, const std::string& word) {
  std::string lower = word;
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  const std::optional<int> action = FindActionByName(lower);
  if (!action) Game2DLog(full_name + ": 知らない動作です: " + word);
  return action;
}

bool Game2DGetKeyMethod(const std::vector<KeyMethodValue>& args, KeyMethodValue* out) {
  const std::optional<int> action = KeyActionIndex("Game2D.getKey", KeyArgText(args, 0, ""));
  *out = KeyMethodValue::Number(
      action ? GetBinding(Game2DHost::Instance().KeyConfig(), *action, KeyArgInt(args, 1, 0)) : 0);
  return true;
}

bool Game2DSetKeyMethod(const std::vector<KeyMethodValue>& args, KeyMethodValue* out) {
  const std::optional<int> action = KeyActionIndex("Game2D.setKey", KeyArgText(args, 0, ""));
  if (action) SetBinding(Game2DHost::Instance().KeyConfig(), *action, KeyArgInt(args, 1, 0), KeyArgInt(args, 2, 0));
  *out = KeyMethodValue::Number(action ? 1 : 0);
  return true;
}

bool Game2DKeyNameMethod(const std::vector<KeyMethodValue>& args, KeyMethodValue* out) {
  const std::optional<int> action = KeyActionIndex("Game2D.keyName", KeyArgText(args, 0, ""));
  std::string name;
  if (action) {
    const int slot = KeyArgInt(args, 1, 0);
    const std::int32_t code = GetBinding(Game2DHost::Instance().KeyConfig(), *action, slot);
    if (slot == kGame2DSlotPad) {
      if (code >= 0) name = PadButtonName(code);
    } else if (code > 0) {
      name = KeyName(code);
    }
  }
  *out = KeyMethodValue::Text(std::move(name));
  return true;
}

bool Game2DResetKeysMethod(const std::vector<KeyMethodValue>& /*args*/, KeyMethodValue* out) {
  Game2DHost::Instance().ResetKeys();
  *out = KeyMethodValue::Number(1);
  return true;
}

bool Game2DLoadKeysMethod(const std::vector<KeyMethodValue>& /*args*/, KeyMethodValue* out) {
  Game2DHost::Instance().LoadKeys();
  *out = KeyMethodValue::Number(1);
  return true;
}

bool Game2DSaveKeysMethod(const std::vector<KeyMethodValue>& /*args*/, KeyMethodValue* out) {
  Game2DHost::Instance().SaveKeys();
  *out = KeyMethodValue::Number(1);
  return true;
}

bool Game2DCaptureKeyMethod(const std::vector<KeyMethodValue>& args, KeyMethodValue* out) {
  *out = KeyMethodValue::Number(Game2DHost::Instance().CaptureKey(KeyArgInt(args, 0, 10000)));
  return true;
}

bool Game2DSetTouchPadMethod(const std::vector<KeyMethodValue>& args, KeyMethodValue* out) {
  bool on = true;
  if (!args.empty()) on = args[0].isText ? args[0].text != "false" && args[0].text != "0" : args[0].number != 0;
  Game2DHost::Instance().TouchPad().enabled = on;
  *out = KeyMethodValue::Number(1);
  return true;
}

bool Game2DSetTouchStickMethod(const std::vector<KeyMethodValue>& args, KeyMethodValue* out) {
  Game2DHost::Instance().TouchPad().SetStick(KeyArgReal(args, 0, 160), KeyArgReal(args, 1, 560),
                                             KeyArgReal(args, 2, 96));
  *out = KeyMethodValue::Number(1);
  return true;
}

bool Game2DAddTouchButtonMethod(const std::vector<KeyMethodValue>& args, KeyMethodValue* out) {
  const std::optional<int> action = KeyActionIndex("Game2D.addTouchButton", KeyArgText(args, 1, "shot"));
  if (action) {
    Game2DHost::Instance().TouchPad().AddButton({KeyArgText(args, 0, ""), *action, KeyArgReal(args, 2, 1100),
                                                 KeyArgReal(args, 3, 600), KeyArgReal(args, 4, 56)});
  }
  *out = KeyMethodValue::Number(action ? 1 : 0);
  return true;
}

bool Game2DClearTouchButtonsMethod(const std::vector<KeyMethodValue>& /*args*/, KeyMethodValue* out) {
  Game2DHost::Instance().TouchPad().ClearButtons();
  *out = KeyMethodValue::Number(1);
  return true;
}

}  // namespace

void RegisterGame2DKeyMethods() {
  Game2DScriptBinding::Register("Game2D.getKey", &Game2DGetKeyMethod);
  Game2DScriptBinding::Register("Game2D.setKey", &Game2DSetKeyMethod);
  Game2DScriptBinding::Register("Game2D.keyName", &Game2DKeyNameMethod);
  Game2DScriptBinding::Register("Game2D.resetKeys", &Game2DResetKeysMethod);
  Game2DScriptBinding::Register("Game2D.loadKeys", &Game2DLoadKeysMethod);
  Game2DScriptBinding::Register("Game2D.saveKeys", &Game2DSaveKeysMethod);
  Game2DScriptBinding::Register("Game2D.captureKey", &Game2DCaptureKeyMethod);
  Game2DScriptBinding::Register("Game2D.setTouchPad", &Game2DSetTouchPadMethod);
  Game2DScriptBinding::Register("Game2D.setTouchStick", &Game2DSetTouchStickMethod);
  Game2DScriptBinding::Register("Game2D.addTouchButton", &Game2DAddTouchButtonMethod);
  Game2DScriptBinding::Register("Game2D.clearTouchButtons", &Game2DClearTouchButtonsMethod);
}

}  // namespace torvex
