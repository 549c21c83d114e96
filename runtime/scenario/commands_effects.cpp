// Screen effect commands: shakes, flashes and shape items; colour, gamma,
// camera and blend; background wipes and snapshot transitions.
#include <array>
#include <cstdio>
#include <cstdint>
#include <vector>

#include "platform/text.h"
#include "runtime/api/host/background_layers.h"
#include "runtime/api/host/character_layers.h"
#include "runtime/api/host/view_and_settings.h"
#include "runtime/api/scenario_host_services.h"
#include "runtime/effects/effect_commands.h"
#include "runtime/effects/fx/fx_shape_commands.h"
#include "runtime/api/host/script_host_helpers.h"
#include "runtime/effects/layers/scene_snapshot.h"
#include "runtime/effects/masks/mask_commands.h"
#include "runtime/effects/screen_effects.h"
#include "runtime/core/user_config.h"
#include "platform/clock.h"
#include "runtime/scenario/scenario_commands.h"
#include "runtime/scenario/scenario_waits.h"
#include "runtime/scenario/service_calls.h"
#include "runtime/core/debug_log.h"
#include "runtime/core/log_excerpt.h"
#include "runtime/core/run_mode.h"
#include "runtime/text/message_window_services.h"

namespace torvex {
namespace {

constexpr std::uint32_t kWhite = 0xFFFFFFFFu;

// ---- Screen filters and cut-ins ----

// filter, filter_clear, cutin, cutin_clear, cutin_split: run through the
// effect family; a requested wait is waited (a click ends it early) and then
// every filter and cut-in stands at its end.
bool EffectFamilyCommand(CommandContext& ctx) {
  std::vector<std::string> words;
  words.reserve(ctx.ArgCount());
  for (std::size_t i = 0; i < ctx.ArgCount(); ++i) words.push_back(ctx.Arg(i));
  std::string text;
  int wait = 0;
  const bool ok = RunEffectCommand(ctx.name, words, &text, &wait, EffectCommandNowMs(), EffectCommandsInstant());
  if (ok && wait > 0) {
    SERVICE(ScenarioWaitMs, wait);
    FinishFiltersAndCutins(EffectCommandNowMs());
  }
  return ctx.Reply(ok, text);
}

// The mask commands and the FX-movie commands they forward.
bool MaskFamilyCommand(CommandContext& ctx) {
  std::vector<std::string> words;
  words.reserve(ctx.ArgCount());
  for (std::size_t i = 0; i < ctx.ArgCount(); ++i) words.push_back(ctx.Arg(i));
  std::string text;
  const bool ok = RunMaskCommand(ctx.name, words, &text);
  return ctx.Reply(ok, text);
}

// ---- Shake and flash ----

// quake ms [strength] [dir=axis] [decay=curve] [nowait]
bool QuakeCommand(CommandContext& ctx) {
  if (ctx.ArgCount() < 1) return ctx.Reply(false, "quake requires at least 1 argument (ms)");
  const int ms = ctx.Int(0, 500);
  int strength = 8;
  int axis = 0;
  int decay = 0;
  bool no_wait = false;
  bool strength_read = false;
  for (std::size_t i = 1; i < ctx.ArgCount(); ++i) {
    const std::string word = ctx.LowerArg(i);
    if (word.starts_with("dir=")) {
      if (const int v = ParseShakeAxis(word.substr(4)); v >= 0) axis = v;
    } else if (word.starts_with("decay=")) {
      if (const int v = ParseDecayCurve(word.substr(6)); v >= 0) decay = v;
    } else if (word == "nowait") {
      no_wait = true;
    } else if (!strength_read) {
      strength = ctx.Int(i, 8);
      strength_read = true;
    }
  }
  SERVICE(SetPendingQuakeOptions, axis, decay);
  SERVICE(EffectQuake, ms, strength);
  if (!no_wait) SERVICE(ScenarioWaitMs, ms);
  return ctx.Ok();
}

bool ShakeCommand(CommandContext& ctx) {
  const int ms = ctx.Int(2, 500);
  SERVICE(EffectQuake, ms, ctx.Int(0, 8));
  SERVICE(ScenarioWaitMs, ms);
  return ctx.Ok();
}

bool FlashCommand(CommandContext& ctx) {
  if (ctx.ArgCount() < 1) return ctx.Reply(false, "flash requires at least 1 argument (ms)");
  const int ms = ctx.Int(0, 200);
  SERVICE(EffectFlash, ms, ctx.Int(1, 255), ctx.Int(2, 255), ctx.Int(3, 255));
  if (ctx.LowerArg(ctx.ArgCount() - 1) != "nowait") SERVICE(ScenarioWaitMs, ms);
  return ctx.Ok();
}

// ---- Shape items ----

// The hexadecimal digits of a "#" or "0x" colour when they are six (an
// alpha of 00, which an author rarely means); else empty.
std::string_view SixHexDigits(std::string_view text) {
  if (text.starts_with("#")) {
    text.remove_prefix(1);
  } else if (text.starts_with("0x") || text.starts_with("0X")) {
    text.remove_prefix(2);
  } else {
    return {};
  }
  std::size_t n = 0;
  const auto hex = [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); };
  while (n < text.size() && hex(text[n])) ++n;
  return n == 6 ? text.substr(0, 6) : std::string_view();
}

// A colour argument, read as the FX commands read colours. An item drawn in
// a six-digit colour is fully transparent and still answers ok: debug mode
// says so, with the eight-digit form of the colour meant.
std::uint32_t ReadFxColorArg(const CommandContext& ctx, std::size_t i, std::uint32_t d) {
  if (i >= ctx.ArgCount()) return d;
  const std::string& text = ctx.Arg(i);
  const std::string_view digits = SixHexDigits(text);
  if (!digits.empty() && IsDebugMode()) {
    const std::string prefix = text.substr(0, text[0] == '#' ? 1 : 2);
    std::string where = ctx.engine.scriptPath.empty() ? std::string() : LogExcerpt(ctx.engine.scriptPath, 80) + " ";
    where += "行 " + std::to_string(ctx.call.line);
    DebugLog("[シナリオ] " + ctx.name + " の色 " + LogExcerpt(text, 20) + " は不透明度 00 の 0xAARRGGBB なので見えません。" +
             "見せるなら " + prefix + "FF" + std::string(digits) + " と 8 桁で書いてください（" + where + "）\n");
  }
  return ParseFxColorText(text, d);
}

enum class FxKind : char { kReal, kInt, kColor };
struct FxParam {
  FxKind kind;
  double value;  ///< the default
};
constexpr FxParam R(double d) { return {FxKind::kReal, d}; }
constexpr FxParam I(double d) { return {FxKind::kInt, d}; }
constexpr FxParam C(double d = kWhite) { return {FxKind::kColor, d}; }

struct FxSpec {
  std::string_view name;
  std::string_view op;
  bool text_first;  ///< a text (or path) follows the id
  std::array<FxParam, 10> params;
  std::size_t count;
};

constexpr std::array<FxSpec, 16> kFxSpecs = {{
    {"fx_line", "FxLine", false, {R(0), R(0), R(0), R(0), R(4), C(), R(0.5)}, 7},
    {"fx_rect", "FxRect", false, {R(0), R(0), R(0), R(0), C(), R(0)}, 6},
    {"fx_circle", "FxCircle", false, {R(0), R(0), R(0), R(4), C(), R(0.5)}, 6},
    {"fx_radial", "FxRadial", false, {R(0), R(0), R(0), R(0), I(24), R(3), C(), R(0.6)}, 8},
    {"fx_arc", "FxArc", false, {R(0), R(0), R(0), R(0), R(0), R(8), C(), R(0.6), R(1)}, 9},
    {"fx_bolt", "FxBolt", false, {R(0), R(0), R(0), R(0), R(40), I(12), I(0), R(4), C(), R(0.6)}, 10},
    {"fx_zigzag", "FxZigzag", false, {R(0), R(0), R(0), R(12), I(24), R(0), R(3), C(), R(0.5)}, 9},
    {"fx_polygon", "FxPolygon", false, {R(0), R(0), R(0), I(5), I(2), R(-90), R(3), C(), R(0.5)}, 9},
    {"fx_heart", "FxHeart", false, {R(0), R(0), R(40), R(0), C(0xFFFF6090u), R(0.5)}, 6},
    {"fx_tri", "FxTri", false, {R(0), R(0), R(0), R(0), R(0), R(0), R(0), C(), R(0.3)}, 9},
    {"fx_text", "FxText", true, {R(640), R(360), R(48), R(0), C(), R(0.3), R(0)}, 7},
    {"fx_image", "FxImage", true, {R(0), R(0), R(0), R(0)}, 4},
    {"fx_anim", "FxSetAnim", false, {I(0), I(0), I(0), I(1), I(0)}, 5},
    {"fx_transform", "FxTransform", false, {R(1), R(1), R(0), R(0), I(0), I(1), I(0)}, 7},
    {"fx_spin", "FxSpin", false, {R(0), R(0)}, 2},
    {"fx_blend", "FxSetBlend", false, {I(0)}, 1},
}};

// fx_text: the last "font=" option from the third argument on, outer
// double quotes removed.
std::string FxFontOption(const CommandContext& ctx) {
  std::string font;
  for (std::size_t i = 2; i < ctx.ArgCount(); ++i) {
    if (AsciiToLower(ctx.Arg(i).substr(0, 5)) == "font=") font = ctx.Arg(i).substr(5);
  }
  if (font.size() >= 2 && font.front() == '"' && font.back() == '"') font = font.substr(1, font.size() - 2);
  return font;
}

bool FxShapeCommand(CommandContext& ctx) {
  const FxSpec* spec = nullptr;
  for (const FxSpec& s : kFxSpecs) {
    if (s.name == ctx.name) spec = &s;
  }
  const std::size_t first = spec->text_first ? 2 : 1;
  std::vector<double> values;
  for (std::size_t k = 0; k < spec->count; ++k) {
    const FxParam& p = spec->params[k];
    const std::size_t i = first + k;
    switch (p.kind) {
      case FxKind::kReal: values.push_back(ctx.Real(i, p.value)); break;
      case FxKind::kInt: values.push_back(ctx.Int(i, static_cast<int>(p.value))); break;
      case FxKind::kColor: values.push_back(ReadFxColorArg(ctx, i, static_cast<std::uint32_t>(p.value))); break;
    }
  }
  const std::string text = spec->text_first ? ctx.Arg(1) : std::string();
  const std::string font = ctx.name == "fx_text" ? FxFontOption(ctx) : std::string();
  if (ctx.name != "fx_image" || AcceptAssetName("fx_image", text)) {
    SERVICE(FxShape, std::string(spec->op), ctx.Arg(0), values, text, font);
  }
  return ctx.Ok();
}

bool FxClearCommand(CommandContext& ctx) {
  SERVICE(FxShape, std::string("FxClear"), ctx.Arg(0), std::vector<double>(), std::string(), std::string());
  return ctx.Ok();
}

bool FxClearAllCommand(CommandContext& ctx) {
  SERVICE(FxClearAll);
  return ctx.Ok();
}

bool FxDesignCommand(CommandContext& ctx) {
  SERVICE(SetFxDesignSize, std::max(0, ctx.Int(0, 1280)), std::max(0, ctx.Int(1, 720)));
  return ctx.Ok();
}

// ---- Colour, camera, blend ----

bool ColorToneCommand(CommandContext& ctx) {
  const double saturation = ctx.name == "color_restore" ? 1 : 0;
  const double sepia = ctx.name == "color_sepia" ? 1 : 0;
  SERVICE(ColorAdjustTo, 0.0, 1.0, saturation, sepia, ctx.Int(0, 400));
  return ctx.Ok();
}

bool ColorAdjustCommand(CommandContext& ctx) {
  const double brightness = ctx.Real(0, 0);
  const double contrast = ctx.Real(1, 1);
  const double saturation = ctx.Real(2, 1);
  const int ms = ctx.Int(3, 0);
  if (ms < 1) {
    SERVICE(SetColorAdjust, brightness, contrast, saturation);
  } else {
    SERVICE(ColorAdjustTo, brightness, contrast, saturation, 0.0, ms);
  }
  return ctx.Ok();
}

bool GammaCommand(CommandContext& ctx) {
  SERVICE(SetGamma, ctx.Real(0, 1));
  return ctx.Ok();
}

bool SharpnessCommand(CommandContext& ctx) {
  SERVICE(SetScreenSharpness, ctx.Real(0, 0));
  return ctx.Ok();
}

void TweenCamera(double x, double y, double zoom, double angle, int ms) {
  GetCameraTween().Start(static_cast<float>(x), static_cast<float>(y), static_cast<float>(zoom),
                         static_cast<float>(angle), ms);
}

// The given duration when it is 0 or more, else 1.2 ms per design pixel of
// the move, 250..2000 ms.
int CameraDuration(const CommandContext& ctx, std::size_t i, double x, double y) {
  const int given = i < ctx.ArgCount() ? ctx.Int(i, -1) : -1;
  return CameraCommandDurationMs(static_cast<float>(x), static_cast<float>(y), given);
}

bool CameraCommand(CommandContext& ctx) {
  const double x = ctx.Real(0, 0);
  const double y = ctx.Real(1, 0);
  const double angle = static_cast<float>(ctx.Real(3, 0)) * 0.017453292f;
  SERVICE(TweenCamera, x, y, ctx.Real(2, 1), angle, CameraDuration(ctx, 4, x, y));
  return ctx.Ok();
}

bool ResetCameraCommand(CommandContext& ctx) {
  SERVICE(TweenCamera, 0.0, 0.0, 1.0, 0.0, CameraDuration(ctx, 0, 0, 0));
  return ctx.Ok();
}

bool BlendModeCommand(CommandContext& ctx) {
  SERVICE(SetCurrentBlendMode, ctx.Int(0, 0));
  return ctx.Ok();
}

bool ResetBlendCommand(CommandContext& ctx) {
  SERVICE(SetCurrentBlendMode, 0);
  return ctx.Ok();
}

// ---- Background wipes and snapshot transitions ----

const char* ResultWord(bool ok) { return ok ? "ok" : "FAILED"; }

bool CrossfadeCommand(CommandContext& ctx) {
  if (ctx.ArgCount() < 2) return ctx.Reply(false, "crossfade requires 2 arguments (bgPath, durationMs)");
  const std::string& path = ctx.Arg(0);
  const int ms = ctx.Int(1, 500);
  DebugLog("[シナリオ] crossfade path=\"" + path + "\" ms=" + std::to_string(ms) + "\n");
  const bool ok = AcceptAssetName("crossfade", path) && SERVICE(TransitionCrossfade, path, ms);
  DebugLog(std::string("[シナリオ] crossfade result=") + ResultWord(ok) + "\n");
  return ctx.OkFailed(ok);
}

bool WipeCommand(CommandContext& ctx) {
  if (ctx.ArgCount() < 2) return ctx.Reply(false, "wipe requires at least 2 arguments (bgPath, durationMs)");
  const std::string& path = ctx.Arg(0);
  const int ms = ctx.Int(1, 500);
  int direction = 0;
  std::string rule;
  if (ctx.ArgCount() >= 3) {
    const std::string word = ctx.LowerArg(2);
    if (word == "left") {
      direction = 0;
    } else if (word == "right") {
      direction = 1;
    } else if (word == "up") {
      direction = 2;
    } else if (word == "down") {
      direction = 3;
    } else if (!word.empty() && word[0] >= '0' && word[0] <= '9' && word.size() <= 2) {
      direction = ctx.Int(2, 0);
    } else {
      rule = ctx.Arg(2);
    }
  }
  bool ok = false;
  const std::string head = "[シナリオ] wipe path=\"" + path + "\" ms=" + std::to_string(ms);
  if (!rule.empty()) {
    const int vague = ctx.Int(3, 64);
    DebugLog(head + " rule=" + rule + " vague=" + std::to_string(vague) + "\n");
    ok = AcceptAssetName("wipe", path) && AcceptAssetName("wipe", rule) &&
         SERVICE(TransitionRule, path, ms, rule, vague);
  } else {
    DebugLog(head + " dir=" + std::to_string(direction) + "\n");
    ok = AcceptAssetName("wipe", path) && SERVICE(WipeBackground, path, ms, direction);
  }
  DebugLog(std::string("[シナリオ] wipe result=") + ResultWord(ok) + "\n");
  return ctx.OkFailed(ok);
}

bool FadeThroughCommand(CommandContext& ctx) {
  if (ctx.ArgCount() < 2) return ctx.Reply(false, "fadethrough requires at least 2 arguments (bgPath, durationMs)");
  const std::string& path = ctx.Arg(0);
  const int ms = ctx.Int(1, 500);
  DebugLog("[シナリオ] fadethrough path=\"" + path + "\" ms=" + std::to_string(ms) + "\n");
  const bool ok = AcceptAssetName("fadethrough", path) &&
                  SERVICE(TransitionFadeThrough, path, ms, ctx.Int(2, 0), ctx.Int(3, 0), ctx.Int(4, 0));
  DebugLog(std::string("[シナリオ] fadethrough result=") + ResultWord(ok) + "\n");
  return ctx.OkFailed(ok);
}

bool ClearBgCommand(CommandContext& ctx) { return ctx.OkFailed(SERVICE(HideBackground)); }

bool TransBeginCommand(CommandContext& ctx) {
  const bool ok = SERVICE(TransitionBeginSnapshot);
  DebugLog(std::string("[シナリオ] trans_begin result=") + (ok ? "ok" : "skipped") + "\n");
  return ctx.Reply(true, ok ? "trans_begin ok" : "trans_begin skipped (no snapshot)");
}

// Scene fast-forward or skip mode, or Ctrl held while the game window is in
// front.
bool IsSkipRequestedNow() {
  if (IsSceneFastForward() || GetSkipMode()) return true;
  return IsGameWindowInFront() && IsScenarioCtrlDown();
}

bool TransCommand(CommandContext& ctx) {
  if (ctx.ArgCount() < 2) return ctx.Reply(false, "trans requires at least 2 arguments (rule, durationMs)");
  const std::string& rule = ctx.Arg(0);
  int ms = ctx.Int(1, 500);
  const int vague = ctx.Int(2, 64);
  if (!SERVICE(IsSnapshotHeld)) {
    DebugLog("[シナリオ] trans: 写しが無い（trans_begin 無し、または非対応）→ 何もしない\n");
    return ctx.Reply(true, "trans skipped (no snapshot)");
  }
  if (IsSkipRequestedNow()) {
    DebugLog("[シナリオ] trans: スキップ中なのですぐ替える\n");
    ms = 0;
  }
  DebugLog("[シナリオ] trans rule=" + rule + " ms=" + std::to_string(ms) + " vague=" + std::to_string(vague) + "\n");
  // An unusable rule name gives the plain crossfade, as an unloadable rule does.
  const std::string used = IsUsableAssetPath(rule) ? rule : std::string("crossfade");
  if (used != rule) AcceptAssetName("trans", rule);
  const bool ok = SERVICE(TransitionRunSnapshot, used, ms, vague);
  DebugLog(std::string("[シナリオ] trans result=") + ResultWord(ok) + "\n");
  return ctx.OkFailed(ok);
}

// 1..260 characters, and every part split at "|" and "+" a usable name.
bool IsUsableTransitionMovieName(std::string_view name) {
  if (name.empty() || name.size() > 260) return false;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = name.find_first_of("|+", start);
    if (!IsUsableAssetPath(name.substr(start, end == std::string_view::npos ? end : end - start))) return false;
    if (end == std::string_view::npos) return true;
    start = end + 1;
  }
}

bool TransMovieCommand(CommandContext& ctx) {
  if (ctx.ArgCount() < 1) return ctx.Reply(false, "trans_movie requires 1 argument (movie)");
  const std::string& movie = ctx.Arg(0);
  bool invert = false;
  for (std::size_t i = 1; i < ctx.ArgCount(); ++i) {
    const std::string word = ctx.LowerArg(i);
    invert = invert || word == "invert=1" || word == "invert=true" || word == "invert";
  }
  if (!SERVICE(IsSnapshotHeld)) {
    DebugLog("[シナリオ] trans_movie: 写しが無い（trans_begin 無し）→ 何もしない\n");
    return ctx.Reply(true, "trans_movie skipped (no snapshot)");
  }
  if (!IsUsableTransitionMovieName(movie)) {
    DebugLog("[シナリオ] trans_movie: 使えない名前です（演出なしで替える）: " + movie + "\n");
    SERVICE(TransitionMovie, std::string(), invert);
    return ctx.Reply(true, "trans_movie: bad name (plain switch)");
  }
  if (IsSkipRequestedNow()) {
    DebugLog("[シナリオ] trans_movie: スキップ中なのですぐ替える\n");
    SERVICE(TransitionMovie, std::string(), invert);
    return ctx.Reply(true, "trans_movie skipped (skip mode)");
  }
  DebugLog("[シナリオ] trans_movie " + movie + (invert ? " invert" : "") + "\n");
  return ctx.OkFailed(SERVICE(TransitionMovie, movie, invert));
}

bool TransCancelCommand(CommandContext& ctx) {
  SERVICE(TransitionCancelSnapshot);
  return ctx.Reply(true, "trans_cancel ok");
}

constexpr std::array<ScenarioCommandEntry, 60> kEffectCommands = {{
    // args: ms: int = 500, strength: int = 8, dir=axis (both, h or v) = both, decay=curve (linear, none or fast) =
    //   linear, "nowait" = none; answer: "quake ok"; does: shakes the screen for the time (the strength scaled by the
    //   player's shake setting) and waits for it unless "nowait"
    {"quake", &QuakeCommand},
    // args: ms: int = 200, r: int = 255, g: int = 255, b: int = 255, "nowait" = none (last); answer: "flash ok"; does:
    //   flashes the screen in the colour (not when the player turned flashes off) and waits the time unless the last
    //   word is "nowait"
    {"flash", &FlashCommand},
    // args: strength: int = 8, unused: int = none, ms: int = 500; answer: "shake ok"; does: shakes the screen on both
    //   axes for the time and waits for it
    {"shake", &ShakeCommand},
    // args: id: text, x1: real = 0, y1: real = 0, x2: real = 0, y2: real = 0, thickness: real = 4, color: colour =
    //   white, softness: real = 0.5; answer: "fx_line ok"; does: draws a line item over the scene (in the FX design
    //   size, 1280 x 720 unless fx_design changes it); an item of the same id is replaced. Colours are #AARRGGBB,
    //   0xAARRGGBB or a decimal number: a six-digit #FF0000 has alpha 00 and draws nothing, the answer still ok (debug
    //   mode says so); opaque red is #FFFF0000
    {"fx_line", &FxShapeCommand},
    // args: id: text, x: real = 0, y: real = 0, w: real = 0, h: real = 0, color: colour = white, softness: real = 0;
    //   answer: "fx_rect ok"; does: draws a filled rectangle item. The colour is 0xAARRGGBB: a six-digit #FF0000 has
    //   alpha 00 and draws nothing, the answer still ok (debug mode says so); opaque red is #FFFF0000
    {"fx_rect", &FxShapeCommand},
    // args: id: text, cx: real = 0, cy: real = 0, radius: real = 0, thickness: real = 4, color: colour = white,
    //   softness: real = 0.5; answer: "fx_circle ok"; does: draws a ring item. The colour is 0xAARRGGBB: a six-digit
    //   #FF0000 has alpha 00 and draws nothing, the answer still ok (debug mode says so); opaque red is #FFFF0000
    {"fx_circle", &FxShapeCommand},
    // args: id: text, cx: real = 0, cy: real = 0, innerR: real = 0, outerR: real = 0, count: int = 24, thickness: real
    //   = 3, color: colour = white, softness: real = 0.6; answer: "fx_radial ok"; does: draws a burst of lines out from
    //   the centre. The colour is 0xAARRGGBB: a six-digit #FF0000 has alpha 00 and draws nothing, the answer still ok
    //   (debug mode says so); opaque red is #FFFF0000
    {"fx_radial", &FxShapeCommand},
    // args: id: text, cx: real = 0, cy: real = 0, radius: real = 0, startDeg: real = 0, endDeg: real = 0, thickness:
    //   real = 8, color: colour = white, softness: real = 0.6, taper: real = 1; answer: "fx_arc ok"; does: draws an arc
    //   item. The colour is 0xAARRGGBB: a six-digit #FF0000 has alpha 00 and draws nothing, the answer still ok (debug
    //   mode says so); opaque red is #FFFF0000
    {"fx_arc", &FxShapeCommand},
    // args: id: text, x1: real = 0, y1: real = 0, x2: real = 0, y2: real = 0, amp: real = 40, segs: int = 12, seed: int
    //   = 0, thickness: real = 4, color: colour = white, softness: real = 0.6; answer: "fx_bolt ok"; does: draws a
    //   lightning bolt between the two points. The colour is 0xAARRGGBB: a six-digit #FF0000 has alpha 00 and draws
    //   nothing, the answer still ok (debug mode says so); opaque red is #FFFF0000
    {"fx_bolt", &FxShapeCommand},
    // args: id: text, cx: real = 0, cy: real = 0, radius: real = 0, amp: real = 12, teeth: int = 24, rotDeg: real = 0,
    //   thickness: real = 3, color: colour = white, softness: real = 0.5; answer: "fx_zigzag ok"; does: draws a toothed
    //   ring. The colour is 0xAARRGGBB: a six-digit #FF0000 has alpha 00 and draws nothing, the answer still ok (debug
    //   mode says so); opaque red is #FFFF0000
    {"fx_zigzag", &FxShapeCommand},
    // args: id: text, degPerSec: real = 0, startDeg: real = 0; answer: "fx_spin ok"; does: turns the item steadily (an
    //   unknown id changes nothing)
    {"fx_spin", &FxShapeCommand},
    // args: id: text, cx: real = 0, cy: real = 0, radius: real = 0, sides: int = 5, skip: int = 2, rotDeg: real = -90,
    //   thickness: real = 3, color: colour = white, softness: real = 0.5; answer: "fx_polygon ok"; does: draws a
    //   polygon, or a star when skip is above 1. The colour is 0xAARRGGBB: a six-digit #FF0000 has alpha 00 and draws
    //   nothing, the answer still ok (debug mode says so); opaque red is #FFFF0000
    {"fx_polygon", &FxShapeCommand},
    // args: id: text, cx: real = 0, cy: real = 0, radius: real = 40, thickness: real = 0, color: colour = #FFFF6090,
    //   softness: real = 0.5; answer: "fx_heart ok"; does: draws a heart (filled when thickness is 0). The colour is
    //   0xAARRGGBB: a six-digit #FF0000 has alpha 00 and draws nothing, the answer still ok (debug mode says so);
    //   opaque red is #FFFF0000
    {"fx_heart", &FxShapeCommand},
    // args: id: text, x1: real = 0, y1: real = 0, x2: real = 0, y2: real = 0, x3: real = 0, y3: real = 0, thickness:
    //   real = 0, color: colour = white, softness: real = 0.3; answer: "fx_tri ok"; does: draws a triangle (filled when
    //   thickness is 0). The colour is 0xAARRGGBB: a six-digit #FF0000 has alpha 00 and draws nothing, the answer still
    //   ok (debug mode says so); opaque red is #FFFF0000
    {"fx_tri", &FxShapeCommand},
    // args: id: text, text: text, cx: real = 640, cy: real = 360, height: real = 48, thickness: real = 0, color: colour
    //   = white, softness: real = 0.3, slant: real = 0, font=name = none; answer: "fx_text ok"; does: draws the text as
    //   an item. Quote the text ("カーン"): a line whose words hold bare Japanese is story text, shown whole in the
    //   message window (debug mode says so with its file and line). Plain ASCII letters are drawn in capitals ("star"
    //   shows STAR). The colour is 0xAARRGGBB: a six-digit #FF0000 has alpha 00 and draws nothing, the answer still ok
    //   (debug mode says so); opaque red is #FFFF0000
    {"fx_text", &FxShapeCommand},
    // args: id: text, path: text, x: real = 0, y: real = 0, w: real = 0, h: real = 0; answer: "fx_image ok"; does:
    //   draws the picture as an item
    {"fx_image", &FxShapeCommand},
    // args: id: text, fadeInMs: int = 0, holdMs: int = 0, fadeOutMs: int = 0, easing: int = 1, delayMs: int = 0;
    //   answer: "fx_anim ok"; does: gives the item a fade in, a hold and a fade out with the easing curve, after the
    //   delay (an unknown id changes nothing)
    {"fx_anim", &FxShapeCommand},
    // args: id: text, scaleFrom: real = 1, scaleTo: real = 1, dx: real = 0, dy: real = 0, durationMs: int = 0, easing:
    //   int = 1, delayMs: int = 0; answer: "fx_transform ok"; does: grows and moves the item over the time
    {"fx_transform", &FxShapeCommand},
    // args: id: text, mode: int = 0; answer: "fx_blend ok"; does: draws the item with the screen blend (2) or the
    //   normal one (anything else)
    {"fx_blend", &FxShapeCommand},
    // args: id: text; answer: "fx_clear ok"; does: removes the item
    {"fx_clear", &FxClearCommand},
    // args: none; answer: "fx_clearall ok"; does: removes every item
    {"fx_clearall", &FxClearAllCommand},
    // args: width: int = 1280, height: int = 720; answer: "fx_design ok"; does: the design size the items' coordinates
    //   are given in (0: not scaled)
    {"fx_design", &FxDesignCommand},
    // args: ms: int = 400; answer: "color_monochrome ok"; does: turns the screen's colours grey over the time
    {"color_monochrome", &ColorToneCommand},
    // args: ms: int = 400; answer: "color_sepia ok"; does: turns the screen sepia over the time
    {"color_sepia", &ColorToneCommand},
    // args: ms: int = 400; answer: "color_restore ok"; does: brings the screen's colours back over the time
    {"color_restore", &ColorToneCommand},
    // args: brightness: real = 0, contrast: real = 1, saturation: real = 1, ms: int = 0; answer: "coloradjust ok";
    //   does: changes the screen's colours, at once (sepia kept) or over the time
    {"coloradjust", &ColorAdjustCommand},
    // args: value: real = 1; answer: "gamma ok"; does: the screen's gamma
    {"gamma", &GammaCommand},
    // args: value: real = 0; answer: "sharpness ok"; does: how much the screen is sharpened
    {"sharpness", &SharpnessCommand},
    // args: x: real = 0, y: real = 0, zoom: real = 1, angle: real = 0, ms: int = by the distance; answer: "camera ok";
    //   does: moves, zooms and turns the view (angle in degrees) over the time; without one, 1.2 ms a pixel of the
    //   move, 250 to 2000 ms
    {"camera", &CameraCommand},
    // args: ms: int = by the distance; answer: "resetcamera ok"; does: moves the view back to its plain place, size and
    //   angle
    {"resetcamera", &ResetCameraCommand},
    // args: mode: int = 0; answer: "blendmode ok"; does: the blend the layers drawn next use
    {"blendmode", &BlendModeCommand},
    // args: none; answer: "resetblend ok"; does: back to the normal blend
    {"resetblend", &ResetBlendCommand},
    // args: background: text, durationMs: int = 500; answer: "crossfade ok" or "crossfade failed"; does: changes the
    //   background with a crossfade
    {"crossfade", &CrossfadeCommand},
    // args: background: text, durationMs: int = 500, direction ("left", "right", "up", "down", 0-3) or rule picture:
    //   text = left, vague: int = 64; answer: "wipe ok" or "wipe failed"; does: changes the background with a wipe in
    //   the direction, or through the rule picture's shades with that softness
    {"wipe", &WipeCommand},
    // args: none; answer: "trans_begin ok", or "trans_begin skipped (no snapshot)"; does: takes a picture of the
    //   screen, which the next trans or trans_movie changes from
    {"trans_begin", &TransBeginCommand},
    // args: none; answer: as trans_begin; does: as trans_begin
    {"backlay", &TransBeginCommand},
    // args: rule: text, durationMs: int = 500, vague: int = 64; answer: "trans ok" or "trans failed", or "trans skipped
    //   (no snapshot)"; does: changes from the picture trans_begin took to the screen as it is now through the rule
    //   picture ("crossfade" for a plain crossfade); at once while skipping
    {"trans", &TransCommand},
    // args: movie: text, "invert" = none; answer: "trans_movie ok" or "trans_movie failed", or "trans_movie skipped (no
    //   snapshot)", "trans_movie skipped (skip mode)" or "trans_movie: bad name (plain switch)"; does: changes from the
    //   picture trans_begin took to the screen as it is now through the movie's shades
    {"trans_movie", &TransMovieCommand},
    // args: none; answer: "trans_cancel ok"; does: drops the picture trans_begin took
    {"trans_cancel", &TransCancelCommand},
    // args: background: text, durationMs: int = 500, r: int = 0, g: int = 0, b: int = 0; answer: "fadethrough ok" or
    //   "fadethrough failed"; does: fades to the colour and from it to the new background
    {"fadethrough", &FadeThroughCommand},
    // args: none; answer: "clearbg ok" or "clearbg failed"; does: hides the background
    {"clearbg", &ClearBgCommand},
    // args: slot: int = 1, target=scene|screen|bg|sprite[:n]|chara[:n]|cg|cutin[:n] = the slot's,
    //   preset=flashback|dream|broken|old|mono|none = none, blur, chroma, chroma_angle, chroma_wobble, chroma_hz,
    //   glitch, glitch_rate, glitch_len, glitch_bands, dark, mono, sepia, vignette, noise: real = none, tint=#RRGGBB =
    //   none, tint_amount: percent = 50, glow=#RRGGBB = none, glow_size: real = none, glow_strength: percent = 80, ms
    //   (or time): real = 0, ease = linear, "reset" = none, "wait" = none; answer: "filter <slot> target=<target>
    //   blur=<b> chroma=<c> glitch=<g> ms=<ms>"; does: sets one of four screen filters, changing to it over the time;
    //   "reset" starts from no filter, "wait" waits for the change
    {"filter", &EffectFamilyCommand},
    // args: slot: int or "all" = all, ms: real = 0, "wait" = none; answer: "filter_clear <slot>" or "filter_clear all";
    //   does: takes the filter away over the time
    {"filter_clear", &EffectFamilyCommand},
    // args: slot: int = 1 (1-8), picture: text (or image=), pos=x,y[,w,h] = none, crop=x,y,w,h = none, border=#RRGGBB =
    //   none, in and out (none, fade, slide_left, slide_right, slide_up, slide_down) = none, ms, in_ms, out_ms, z,
    //   opacity, delay: int = none, back=#RRGGBB, zoom: percent, pan=x,y, drift=dx,dy,zoom%,ms = none, ease = none,
    //   "above" = none, "wait" = none; answer: "cutin <slot> <picture>"; does: shows a cut-in picture in a frame over
    //   the scene; "wait" waits until it has come in
    {"cutin", &EffectFamilyCommand},
    // args: slot: int or "all" = all, out = the cut-in's, ms: int = none, "wait" = none; answer: "cutin_clear <slot>"
    //   or "cutin_clear all"; does: takes the cut-in away, with its way out
    {"cutin_clear", &EffectFamilyCommand},
    // args: slot: int = 1, pictures: text (2 or 3), area=x,y,w,h = 0,0,1280,720, angle: real = none, line=#colour,width
    //   = none, in (slide, line, fade, none) = none, out = none, "wait" = none; answer: "cutin_split <slot> <n> 枚";
    //   does: shows two or three cut-in panels side by side in the slots from that one on, cut apart by slanted lines
    {"cutin_split", &EffectFamilyCommand},
    // args: mask: int (1-8), picture: text, x, y, w, h, rot, opacity: real = 0, 0, 1280, 720, 0, 1, z=bg|stand|chara|cg
    //   = bg, invert: bool = false, channel=alpha|brightness = brightness; answer: "mask_image: <picture>"; does: makes
    //   the mask from the picture; what the mask is bound to shows only where the picture lets it
    {"mask_image", &MaskFamilyCommand},
    // args: mask: int (1-8), shape: rect|round|circle|ellipse, x, y, w, h, rot, opacity: real = as mask_image, r: real
    //   = 0, soft: real = 0, z = bg, invert: bool = false; answer: "mask_shape: <shape>"; does: makes the mask from the
    //   shape
    {"mask_shape", &MaskFamilyCommand},
    // args: mask: int (1-8), points: x,y ... (3 or more, or points=), soft: real = 0, opacity: real = none, z = bg,
    //   invert: bool = false; answer: "mask_polygon"; does: makes the mask from the polygon
    {"mask_polygon", &MaskFamilyCommand},
    // args: mask: int (1-8), picture: text, x, y, w, h: real = none (fit), alpha: real = 1; answer: "mask_add:
    //   <picture>"; does: adds a picture to the existing mask, fitted to it or in the rectangle
    {"mask_add", &MaskFamilyCommand},
    // args: mask: int (1-8), stand: text, x: real = none, at=left|ml|center|mr|right = center, alpha: real = 1; answer:
    //   "mask_stand: <stand>"; does: adds a standing picture to the existing mask at the place
    {"mask_stand", &MaskFamilyCommand},
    // args: mask: int (1-8), movie: text, x, y, w, h: real = 0, volume: int = 100, loop: bool = true; answer:
    //   "mask_movie: <movie>"; does: plays the movie inside the mask (drawn only while the mask exists)
    {"mask_movie", &MaskFamilyCommand},
    // args: mask: int (1-8), x, y, w, h, rot, opacity: real = the mask's, time: real = 0, ease: int = 0 (0 linear, 1
    //   in, 2 out, 3 in-out); answer: "mask_move"; does: moves the existing mask over the time
    {"mask_move", &MaskFamilyCommand},
    // args: mask: int (1-8), bg: int = none, chara: int = none, sprite: int = none, cg = none; answer: "mask_bind";
    //   does: binds the background layer, character, sprite or event picture to the mask, so that it shows only through
    //   it
    {"mask_bind", &MaskFamilyCommand},
    // args: bg: int = none, chara: int = none, sprite: int = none, cg = none; answer: "mask_unbind"; does: takes those
    //   bindings away
    {"mask_unbind", &MaskFamilyCommand},
    // args: mask: int = all, items: bool = false; answer: "mask_clear: <mask>" or "mask_clear: all"; does: removes the
    //   mask (or only its added pictures), or every mask
    {"mask_clear", &MaskFamilyCommand},
    // args: mask: int (1-8), movie: text, x, y, w, h, rot, opacity: real = as mask_image, z = bg, loop: bool = false,
    //   invert: bool = false; answer: "mask_video: <movie>"; does: makes the mask from the movie's frames
    {"mask_video", &MaskFamilyCommand},
    // args: layer: int (1-8), movie: text, x, y, w, h: real = none, opacity: real = none, fade: int = none, loop: bool
    //   = none, z: int = none, layer=name = none, blend=name = none, alpha=name = none; answer: "fxmovie <movie>" or
    //   "fxmovie failed: <movie>"; does: plays an effect movie on a layer of its own over the scene
    {"fxmovie", &MaskFamilyCommand},
    // args: layer: int (1-8), x, y, w, h, opacity: real = the layer's, time: int = 0, ease = linear; answer:
    //   "fxmovie_move", or "fxmovie_move: 層 <layer> は流れていません"; does: moves the playing effect movie over the time
    {"fxmovie_move", &MaskFamilyCommand},
    // args: layer: int or "all" = all, fade=ms = 0; answer: "fxmovie_stop: <layer>" or "fxmovie_stop: all"; does: stops
    //   the effect movie, fading it out over the time
    {"fxmovie_stop", &MaskFamilyCommand},
}};

}  // namespace

std::span<const ScenarioCommandEntry> EffectCommands() { return kEffectCommands; }

}  // namespace torvex
