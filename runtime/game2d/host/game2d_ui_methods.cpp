// The Game2D methods of the UI parts layer (gauges, message and choice
// windows, the notice, fades and wipes), as rows of the 2D script methods'
// registry. Every call succeeds; a refusal answers 0 and, where a script
// author needs to know why, logs one line.
#include <cmath>
#include <string>
#include <vector>

#include "runtime/game2d/game2d_log.h"
#include "runtime/game2d/game2d_script_binding.h"
#include "runtime/game2d/host/game2d_method_rows.h"
#include "runtime/game2d/host/game2d_host.h"
#include "runtime/game2d/host/host_method_args.h"
#include "runtime/game2d/ui/ui_parts_layer.h"

namespace torvex {
namespace {

using UiMethodValue = Game2DScriptBinding::Value;

void UiMethodLog(const char* name, const std::string& text) { Game2DLog(std::string(name) + ": " + text); }

// A script may stop after any argument: a name alone asks for a 200 by 16 gauge at 0, 0 with a max
// of 100. The layer decides whether to take it, and its error text is what gets logged.
bool Game2DAddGaugeMethod(const std::string& /*fullName*/, const std::vector<UiMethodValue>& args, UiMethodValue& out) {
  UiGauge gauge;
  gauge.name = HostArgText(args, 0);
  gauge.x = ArgFloat(args, 1, 0);
  gauge.y = ArgFloat(args, 2, 0);
  gauge.width = ArgFloat(args, 3, 200);
  gauge.height = ArgFloat(args, 4, 16);
  gauge.source = HostArgText(args, 5);
  gauge.max = ArgFloat(args, 6, 100);
  gauge.rgb = ArgColour(args, 7, 0x40C040);
  gauge.back = ArgColour(args, 8, 0x202020);
  std::string error;
  const bool added = Game2DHost::Instance().UiLayer().AddGauge(gauge, &error);
  if (!added) UiMethodLog("Game2D.addGauge", error);
  out = UiMethodValue::Number(added ? 1 : 0);
  return true;
}

bool Game2DSetGaugeMethod(const std::string& /*fullName*/, const std::vector<UiMethodValue>& args, UiMethodValue& out) {
  // Set first so that the early returns for an unknown gauge or key already answer 0; it turns to
  // 1 only once a field has been handled.
  out = UiMethodValue::Number(0);
  const std::string name = HostArgText(args, 0), key = HostArgText(args, 1);
  UiGauge* gauge = Game2DHost::Instance().UiLayer().FindGauge(name);
  if (gauge == nullptr) {
    UiMethodLog("Game2D.setGauge", "ゲージがありません: " + name);
    return true;
  }
  // Member pointers let one loop serve the float fields. A further float key needs a row here and
  // its name in the log text below.
  const struct {
    const char* key;
    float UiGauge::*field;
  } reals[] = {{"x", &UiGauge::x}, {"y", &UiGauge::y}, {"w", &UiGauge::width}, {"h", &UiGauge::height},
               {"max", &UiGauge::max}};
  for (const auto& row : reals) {
    if (key == row.key) {
      // The present value is the fallback, so a call without a usable third argument leaves the
      // field as it was and still answers 1.
      gauge->*row.field = ArgFloat(args, 2, gauge->*row.field);
      out = UiMethodValue::Number(1);
      return true;
    }
  }
  if (key == "rgb" || key == "back") {
    // The reference picks the colour once, so the same field supplies the fallback and receives
    // the result.
    std::int32_t& colour = key == "rgb" ? gauge->rgb : gauge->back;
    colour = ArgColour(args, 2, colour);
  } else if (key == "source") {
    gauge->source = HostArgText(args, 2);
  } else {
    UiMethodLog("Game2D.setGauge", "知らない名前です（x y w h max rgb back source）: " + key);
    return true;
  }
  out = UiMethodValue::Number(1);
  return true;
}

bool Game2DRemoveGaugeMethod(const std::string& /*fullName*/, const std::vector<UiMethodValue>& args, UiMethodValue& out) {
  // A failed removal is answered with 0 alone; unlike setGauge it logs nothing.
  out = UiMethodValue::Number(Game2DHost::Instance().UiLayer().RemoveGauge(HostArgText(args, 0)) ? 1 : 0);
  return true;
}

bool Game2DMessageMethod(const std::string& /*fullName*/, const std::vector<UiMethodValue>& args, UiMethodValue& out) {
  const bool queued = Game2DHost::Instance().UiLayer().Message(HostArgText(args, 0));
  if (!queued) UiMethodLog("Game2D.message", "文のウィンドウを出せません（並びがいっぱい）");
  out = UiMethodValue::Number(queued ? 1 : 0);
  return true;
}

// The items are the pieces between commas, untrimmed, empty ones included.
bool Game2DChooseMethod(const std::string& /*fullName*/, const std::vector<UiMethodValue>& args, UiMethodValue& out) {
  const std::string items = HostArgText(args, 0);
  std::vector<std::string> choices;
  std::size_t from = 0;
  for (;;) {
    const std::size_t comma = items.find(',', from);
    // The piece is stored before the test for the end, so the text after the last comma is not
    // lost. "Yes,,No" gives "Yes", an empty item and "No"; an empty text gives one empty item, so
    // the list passed on has at least one entry.
    choices.push_back(items.substr(from, comma == std::string::npos ? std::string::npos : comma - from));
    if (comma == std::string::npos) break;
    // After a trailing comma this equals the text's length, which find and substr both accept, and
    // the next round adds a last empty item.
    from = comma + 1;
  }
  const bool queued = Game2DHost::Instance().UiLayer().Choose(choices, HostArgText(args, 1));
  // Choose reports only success or failure, so the line names the possible reasons together and
  // repeats the items as the script wrote them.
  if (!queued) UiMethodLog("Game2D.choose", "一覧を出せません（項目が空・多すぎる・並びがいっぱい）: " + items);
  out = UiMethodValue::Number(queued ? 1 : 0);
  return true;
}

bool Game2DSetChooseTouchMethod(const std::string& /*fullName*/, const std::vector<UiMethodValue>& args, UiMethodValue& out) {
  // A call without arguments switches touch on, since the fallback is 1; only a value equal to 0
  // switches it off.
  Game2DHost::Instance().UiLayer().SetChooseTouch(ArgFloat(args, 0, 1) != 0);
  out = UiMethodValue::Number(1);
  return true;
}

bool Game2DNoticeMethod(const std::string& /*fullName*/, const std::vector<UiMethodValue>& args, UiMethodValue& out) {
  const bool shown = Game2DHost::Instance().UiLayer().Notice(HostArgText(args, 0), ArgFloat(args, 1, 2));
  out = UiMethodValue::Number(shown ? 1 : 0);
  return true;
}

bool Game2DFadeMethod(const std::string& /*fullName*/, const std::vector<UiMethodValue>& args, UiMethodValue& out) {
  // Kind 0 is the plain fade. The script's order is flag, number, colour, the reverse of what the
  // layer takes after the kind, hence the falling indexes.
  const bool started = Game2DHost::Instance().UiLayer().Fade(0, ArgColour(args, 2, 0), ArgFloat(args, 1, 0),
                                                             Game2DScriptBinding::ArgBool(args, 0, true));
  out = UiMethodValue::Number(started ? 1 : 0);
  return true;
}

bool Game2DWipeMethod(const std::string& /*fullName*/, const std::vector<UiMethodValue>& args, UiMethodValue& out) {
  const std::string shape = HostArgText(args, 0);
  UiFadeKind kind = 0;
  // An unknown shape has to end the call here: kind starts at 0, the value Game2D.fade passes, so
  // going on could run a plain fade in place of a wipe.
  if (!Game2DUiPartsLayer::ParseWipeKind(shape, &kind)) {
    UiMethodLog("Game2D.wipe", "知らない形です（wipe_left wipe_right wipe_up wipe_down）: " + shape);
    out = UiMethodValue::Number(0);
    return true;
  }
  // The same layer call as the fade, with each argument index one higher because the shape word
  // comes first.
  const bool started = Game2DHost::Instance().UiLayer().Fade(kind, ArgColour(args, 3, 0), ArgFloat(args, 2, 0),
                                                             Game2DScriptBinding::ArgBool(args, 1, true));
  out = UiMethodValue::Number(started ? 1 : 0);
  return true;
}

}  // namespace

std::span<const Game2DMethodRow> Game2DUiPartRows() {
  // Static storage keeps the returned span valid after the function ends; a plain local array
  // would leave it dangling. The names carry no object prefix, while the handlers' log lines spell
  // out "Game2D." themselves, so renaming a method means changing both places.
  static constexpr Game2DMethodRow kRows[] = {
    {"addGauge", &Game2DAddGaugeMethod},
    {"setGauge", &Game2DSetGaugeMethod},
    {"removeGauge", &Game2DRemoveGaugeMethod},
    {"message", &Game2DMessageMethod},
    {"choose", &Game2DChooseMethod},
    {"setChooseTouch", &Game2DSetChooseTouchMethod},
    {"notice", &Game2DNoticeMethod},
    {"fade", &Game2DFadeMethod},
    {"wipe", &Game2DWipeMethod},
  };
  return kRows;
}

}  // namespace torvex
