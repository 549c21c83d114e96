// The Game2D methods of the pointer and its gestures, the key actions, the
// time control and the sound effects, as rows of the 2D script methods'
// registry. They serve every 2D mode; a refusal is a log line and a 0.
#include <cmath>
#include <string>
#include <vector>

#include "platform/text.h"
#include "runtime/game2d/common/pointer_gestures.h"
#include "runtime/game2d/game2d_script_binding.h"
#include "runtime/game2d/host/game2d_host.h"
#include "runtime/game2d/host/game2d_method_rows.h"
#include "runtime/game2d/host/host_method_args.h"
#include "runtime/game2d/worlds/step_clock.h"

namespace torvex {
namespace {

using PointerValue = Game2DScriptBinding::Value;
using Game2DScriptBinding::ArgString;

// Hands out the host's one recognizer as const, so the reading methods below share the same state
// and cannot change it; setPointerParam goes to the host itself because it has to write.
const GestureRecognizer2D& PointerTimeTracker() { return Game2DHost::Instance().PointerState().recognizer; }

bool Game2DPointerXMethod(const std::string&, const std::vector<PointerValue>&, PointerValue& out) {
  return out.SetNumber(PointerTimeTracker().current.x);
}
bool Game2DPointerYMethod(const std::string&, const std::vector<PointerValue>&, PointerValue& out) {
  return out.SetNumber(PointerTimeTracker().current.y);
}
bool Game2DPointerDownMethod(const std::string&, const std::vector<PointerValue>&, PointerValue& out) {
  return out.SetBool(PointerTimeTracker().current.down);
}
// Taken from the recognizer itself, while pointerDown reads the flag of the current sample.
bool Game2DPointerPressedMethod(const std::string&, const std::vector<PointerValue>&, PointerValue& out) {
  return out.SetBool(PointerTimeTracker().pressed);
}
bool Game2DPointerReleasedMethod(const std::string&, const std::vector<PointerValue>&, PointerValue& out) {
  return out.SetBool(PointerTimeTracker().released);
}
// Passes holdTime on without converting it, so its unit and its value while nothing is held are
// the recognizer's.
bool Game2DPointerHeldMethod(const std::string&, const std::vector<PointerValue>&, PointerValue& out) {
  return out.SetNumber(PointerTimeTracker().holdTime);
}
bool Game2DPointerCountMethod(const std::string&, const std::vector<PointerValue>&, PointerValue& out) {
  return out.SetNumber(PointerTimeTracker().current.touchCount);
}

// Sets one gesture threshold by name and answers 1, or logs and answers 0 when SetGestureParam
// refuses. A call without a value passes 0, which the log text counts among the refused values.
bool Game2DSetPointerParamMethod(const std::string& fullName, const std::vector<PointerValue>& args,
                                 PointerValue& out) {
  const std::string name = ArgString(args, 0, "");
  // The value is written into the host's own recognizer, so it holds for whatever reads that
  // recognizer afterwards, not for the calling script alone.
  if (!SetGestureParam(Game2DHost::Instance().PointerState().recognizer, name, ArgFloat(args, 1, 0))) {
    Game2DScriptBinding::Log(
        fullName, "知らない名前か 0 以下の値です（tap_move long_press swipe_min swipe_time drag_start）: " + name);
    return out.SetNumber(0);
  }
  return out.SetNumber(1);
}

// Looks the action word up without regard to ASCII case and asks the host about its index: "Jump"
// becomes "jump", found at index 7, so IsActionHeld(7) answers. An unknown word is logged and
// gives 0.
bool Game2DKeyHeldMethod(const std::string& fullName, const std::vector<PointerValue>& args, PointerValue& out) {
  // The position in this table is the action number handed to the host, so the order has to agree
  // with the numbering IsActionHeld uses; inserting a word in the middle would shift the later
  // ones to other actions.
  static constexpr const char* kActions[] = {"up",     "down",  "left",  "right",    "shot",    "bomb",
                                             "slow",   "jump",  "attack", "dash",    "guard",   "interact",
                                             "confirm", "cancel", "pause", "menu"};
  // Kept beside the lowered form so that the log shows the word as the script wrote it.
  const std::string written = ArgString(args, 0, "");
  const std::string action = AsciiToLower(written);
  // The bound has to equal the table's length: a larger one reads past its end, a smaller one
  // makes the last words unknown.
  for (std::int32_t i = 0; i < 16; ++i) {
    if (action == kActions[i]) return out.SetBool(Game2DHost::Instance().IsActionHeld(i));
  }
  Game2DScriptBinding::Log(fullName,
                           "知らない動作です（up down left right shot bomb slow jump attack dash guard interact "
                           "confirm cancel pause menu）: " +
                               written);
  return out.SetNumber(0);
}

// Stores the scale after ClampTimeScale and answers 1 even when the value was changed by it; a
// script can read the stored value back with timeScale. A missing argument means 1.
bool Game2DSetTimeScaleMethod(const std::string&, const std::vector<PointerValue>& args, PointerValue& out) {
  const double scale = Game2DScriptBinding::ArgNumber(args, 0, 1);
  Game2DHost::Instance().TimeControl().baseScale = ClampTimeScale(static_cast<float>(scale));
  return out.SetNumber(1);
}

bool Game2DTimeScaleMethod(const std::string&, const std::vector<PointerValue>&, PointerValue& out) {
  return out.SetNumber(Game2DHost::Instance().TimeControl().baseScale);
}

// A missing argument asks for a stop of 0 seconds. The answer is 1 whatever the length, so it does
// not tell whether the game paused.
bool Game2DHitStopMethod(const std::string&, const std::vector<PointerValue>& args, PointerValue& out) {
  HitStopSeconds(Game2DHost::Instance().TimeControl(), ArgDouble(args, 0, 0));
  return out.SetNumber(1);
}

// Four arguments or fewer: volume and pan; five or more: at a world point.
bool Game2DPlaySeMethod(const std::string&, const std::vector<PointerValue>& args, PointerValue& out) {
  // A missing or empty name answers 0 without a log line, unlike the unknown words of the methods
  // above.
  const std::string name = ArgString(args, 0, "");
  if (name.empty()) return out.SetNumber(0);
  Game2DHost& host = Game2DHost::Instance();
  // Held to 0..1, so 1.5 plays as 1 and -0.2 as 0; left out, it is 1.
  const auto volume = static_cast<float>(std::clamp(ArgDouble(args, 1, 1), 0.0, 1.0));
  // The arguments are name, volume, pan, x, y. With all five the pan at index 2 is ignored and the
  // point is taken from 3 and 4; with exactly four, the fourth is ignored.
  if (args.size() >= 5) {
    return out.SetBool(host.PlaySeAt(name, volume, static_cast<float>(ArgDouble(args, 3, 0)),
                                     static_cast<float>(ArgDouble(args, 4, 0))));
  }
  // The pan goes on as written, with no range applied here; left out, it is 0.
  return out.SetBool(host.PlaySe(name, volume, static_cast<float>(Game2DScriptBinding::ArgNumber(args, 2, 0))));
}

// Pairs each script name with its function. A method that is not listed here is not reached
// through this table.
constexpr Game2DMethodRow kGame2DPointerTimeRows[] = {
    {"pointerX", &Game2DPointerXMethod},
    {"pointerY", &Game2DPointerYMethod},
    {"pointerDown", &Game2DPointerDownMethod},
    {"pointerPressed", &Game2DPointerPressedMethod},
    {"pointerReleased", &Game2DPointerReleasedMethod},
    {"pointerHeld", &Game2DPointerHeldMethod},
    {"pointerCount", &Game2DPointerCountMethod},
    {"setPointerParam", &Game2DSetPointerParamMethod},
    {"keyHeld", &Game2DKeyHeldMethod},
    {"setTimeScale", &Game2DSetTimeScaleMethod},
    {"timeScale", &Game2DTimeScaleMethod},
    {"hitStop", &Game2DHitStopMethod},
    {"playSe", &Game2DPlaySeMethod},
};

}  // namespace

// The span refers to a constant array with static storage, so it stays valid for the whole process
// and callers need not copy the rows.
std::span<const Game2DMethodRow> Game2DPointerTimeRows() { return kGame2DPointerTimeRows; }

}  // namespace torvex
