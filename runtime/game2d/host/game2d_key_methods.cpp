// The Game2D methods of the key configuration and the on-screen touch pad,
// as rows of the 2D script methods' registry. Action words are read without
// regard to ASCII case; an unknown word is the one refusal (logged, 0 or the
// empty text).
#include <optional>
#include <string>
#include <vector>

#include "runtime/game2d/game2d_log.h"
#include "runtime/game2d/game2d_script_binding.h"
#include "runtime/game2d/host/game2d_method_rows.h"
#include "runtime/game2d/host/game2d_host.h"
#include "runtime/game2d/host/host_method_args.h"
#include "runtime/game2d/input/key_config.h"
#include "runtime/game2d/input/touch_pad.h"

namespace torvex {
namespace {

using KeyMethodValue = Game2DScriptBinding::Value;

// The action of a word in any ASCII case; logs the word as given when none.
std::optional<int> KeyActionIndex(const std::string& full_name, const std::string& word) {
  // Works on a copy so that the log can show the word as the script wrote it. Only A to Z are
  // changed, so "SHOT" becomes "shot" and the bytes of non-ASCII text pass through untouched.
  std::string lower = word;
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  const std::optional<int> action = FindActionByName(lower);
  if (!action) Game2DLog(full_name + ": 知らない動作です: " + word);
  return action;
}

// Arguments are the action word and the slot, which defaults to 0. An unknown word gives 0. Like
// the other methods here it returns true even then, because the refusal is carried in out.
bool Game2DGetKeyMethod(const std::string& /*fullName*/, const std::vector<KeyMethodValue>& args, KeyMethodValue& out) {
  const std::optional<int> action = KeyActionIndex("Game2D.getKey", HostArgText(args, 0, ""));
  out = KeyMethodValue::Number(
      action ? GetBinding(Game2DHost::Instance().KeyConfig(), *action, HostArgInt(args, 1, 0)) : 0);
  return true;
}

// Arguments are action word, slot and code, both numbers defaulting to 0. The result 1 says that
// the action word was known. The change is made in the live configuration only and needs saveKeys
// to be stored.
bool Game2DSetKeyMethod(const std::string& /*fullName*/, const std::vector<KeyMethodValue>& args, KeyMethodValue& out) {
  const std::optional<int> action = KeyActionIndex("Game2D.setKey", HostArgText(args, 0, ""));
  if (action) SetBinding(Game2DHost::Instance().KeyConfig(), *action, HostArgInt(args, 1, 0), HostArgInt(args, 2, 0));
  out = KeyMethodValue::Number(action ? 1 : 0);
  return true;
}

// Gives the readable name of a binding, or the empty text when the word is unknown or the slot is
// unbound.
bool Game2DKeyNameMethod(const std::string& /*fullName*/, const std::vector<KeyMethodValue>& args, KeyMethodValue& out) {
  const std::optional<int> action = KeyActionIndex("Game2D.keyName", HostArgText(args, 0, ""));
  std::string name;
  if (action) {
    const int slot = HostArgInt(args, 1, 0);
    const std::int32_t code = GetBinding(Game2DHost::Instance().KeyConfig(), *action, slot);
    // Unbound is marked differently in the two kinds of slot. Pad codes start at 0, so 0 is a real
    // button and only negative codes mean none, while for the other slots 0 already means none.
    if (slot == kGame2DSlotPad) {
      if (code >= 0) name = PadButtonName(code);
    } else if (code > 0) {
      name = KeyName(code);
    }
  }
  out = KeyMethodValue::Text(std::move(name));
  return true;
}

// Restores the defaults in memory only; stored settings stay as they are until saveKeys is called.
bool Game2DResetKeysMethod(const std::string& /*fullName*/, const std::vector<KeyMethodValue>& /*args*/, KeyMethodValue& out) {
  Game2DHost::Instance().ResetKeys();
  out = KeyMethodValue::Number(1);
  return true;
}

// Replaces all current bindings, including unsaved changes from setKey. The 1 only says that the
// call was made, since LoadKeys reports nothing back.
bool Game2DLoadKeysMethod(const std::string& /*fullName*/, const std::vector<KeyMethodValue>& /*args*/, KeyMethodValue& out) {
  Game2DHost::Instance().LoadKeys();
  out = KeyMethodValue::Number(1);
  return true;
}

bool Game2DSaveKeysMethod(const std::string& /*fullName*/, const std::vector<KeyMethodValue>& /*args*/, KeyMethodValue& out) {
  Game2DHost::Instance().SaveKeys();
  out = KeyMethodValue::Number(1);
  return true;
}

// Holds the script until CaptureKey returns, by default for at most 10000 ms. Passing 0 or less
// removes the time limit. The number is handed on unchanged, so the script has to tell apart key
// codes, 1000 and up, -1 and -2.
bool Game2DCaptureKeyMethod(const std::string& /*fullName*/, const std::vector<KeyMethodValue>& args, KeyMethodValue& out) {
  out = KeyMethodValue::Number(Game2DHost::Instance().CaptureKey(HostArgInt(args, 0, 10000)));
  return true;
}

bool Game2DSetTouchPadMethod(const std::string& /*fullName*/, const std::vector<KeyMethodValue>& args, KeyMethodValue& out) {
  // Called without an argument it switches the pad on.
  Game2DHost::Instance().TouchPad().enabled = Game2DScriptBinding::ArgBool(args, 0, true);
  out = KeyMethodValue::Number(1);
  return true;
}

// The three numbers go to SetStick in the order given, and each one left out takes its own
// default, so a script may pass just the first or the first two.
bool Game2DSetTouchStickMethod(const std::string& /*fullName*/, const std::vector<KeyMethodValue>& args, KeyMethodValue& out) {
  Game2DHost::Instance().TouchPad().SetStick(HostArgReal(args, 0, 160), HostArgReal(args, 1, 560),
                                             HostArgReal(args, 2, 96));
  out = KeyMethodValue::Number(1);
  return true;
}

// The button's text comes first and the action word second, defaulting to "shot"; the last three
// numbers default to 1100, 600 and 56. The result is 1 only when the button was really added.
bool Game2DAddTouchButtonMethod(const std::string& /*fullName*/, const std::vector<KeyMethodValue>& args, KeyMethodValue& out) {
  const std::optional<int> action = KeyActionIndex("Game2D.addTouchButton", HostArgText(args, 1, "shot"));
  bool added = false;
  if (action) {
    added = Game2DHost::Instance().TouchPad().AddButton({HostArgText(args, 0, ""), *action, HostArgReal(args, 2, 1100),
                                                         HostArgReal(args, 3, 600), HostArgReal(args, 4, 56)});
    // Reached only with a known action, so a failed call logs one message: either the unknown word
    // from KeyActionIndex or the button limit here.
    if (!added) {
      Game2DScriptBinding::Log("Game2D.addTouchButton",
                               "タッチのボタンは " + std::to_string(TouchPad2D::kMaxButtons) + " 個までです");
    }
  }
  out = KeyMethodValue::Number(added ? 1 : 0);
  return true;
}

bool Game2DClearTouchButtonsMethod(const std::string& /*fullName*/, const std::vector<KeyMethodValue>& /*args*/, KeyMethodValue& out) {
  Game2DHost::Instance().TouchPad().ClearButtons();
  out = KeyMethodValue::Number(1);
  return true;
}

}  // namespace

// The names carry no "Game2D." prefix, while the log texts above spell it out, so renaming a
// method means changing both.
std::span<const Game2DMethodRow> Game2DKeyRows() {
  // The table must be static, because the returned span only points at it and would dangle if the
  // rows were a plain local array.
  static constexpr Game2DMethodRow kRows[] = {
    {"getKey", &Game2DGetKeyMethod},
    {"setKey", &Game2DSetKeyMethod},
    {"keyName", &Game2DKeyNameMethod},
    {"resetKeys", &Game2DResetKeysMethod},
    {"loadKeys", &Game2DLoadKeysMethod},
    {"saveKeys", &Game2DSaveKeysMethod},
    {"captureKey", &Game2DCaptureKeyMethod},
    {"setTouchPad", &Game2DSetTouchPadMethod},
    {"setTouchStick", &Game2DSetTouchStickMethod},
    {"addTouchButton", &Game2DAddTouchButtonMethod},
    {"clearTouchButtons", &Game2DClearTouchButtonsMethod},
  };
  return kRows;
}

}  // namespace torvex
