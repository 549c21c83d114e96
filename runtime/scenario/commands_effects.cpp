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

// A colour argument, read as the FX commands read colours.
std::uint32_t ReadFxColorArg(const CommandContext& ctx, std::size_t i, std::uint32_t d) {
  return i < ctx.ArgCount() ? ParseFxColorText(ctx.Arg(i), d) : d;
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
    {"quake", &QuakeCommand},
    {"flash", &FlashCommand},
    {"shake", &ShakeCommand},
    {"fx_line", &FxShapeCommand},
    {"fx_rect", &FxShapeCommand},
    {"fx_circle", &FxShapeCommand},
    {"fx_radial", &FxShapeCommand},
    {"fx_arc", &FxShapeCommand},
    {"fx_bolt", &FxShapeCommand},
    {"fx_zigzag", &FxShapeCommand},
    {"fx_spin", &FxShapeCommand},
    {"fx_polygon", &FxShapeCommand},
    {"fx_heart", &FxShapeCommand},
    {"fx_tri", &FxShapeCommand},
    {"fx_text", &FxShapeCommand},
    {"fx_image", &FxShapeCommand},
    {"fx_anim", &FxShapeCommand},
    {"fx_transform", &FxShapeCommand},
    {"fx_blend", &FxShapeCommand},
    {"fx_clear", &FxClearCommand},
    {"fx_clearall", &FxClearAllCommand},
    {"fx_design", &FxDesignCommand},
    {"color_monochrome", &ColorToneCommand},
    {"color_sepia", &ColorToneCommand},
    {"color_restore", &ColorToneCommand},
    {"coloradjust", &ColorAdjustCommand},
    {"gamma", &GammaCommand},
    {"sharpness", &SharpnessCommand},
    {"camera", &CameraCommand},
    {"resetcamera", &ResetCameraCommand},
    {"blendmode", &BlendModeCommand},
    {"resetblend", &ResetBlendCommand},
    {"crossfade", &CrossfadeCommand},
    {"wipe", &WipeCommand},
    {"trans_begin", &TransBeginCommand},
    {"backlay", &TransBeginCommand},
    {"trans", &TransCommand},
    {"trans_movie", &TransMovieCommand},
    {"trans_cancel", &TransCancelCommand},
    {"fadethrough", &FadeThroughCommand},
    {"clearbg", &ClearBgCommand},
    {"filter", &EffectFamilyCommand},
    {"filter_clear", &EffectFamilyCommand},
    {"cutin", &EffectFamilyCommand},
    {"cutin_clear", &EffectFamilyCommand},
    {"cutin_split", &EffectFamilyCommand},
    {"mask_image", &MaskFamilyCommand},
    {"mask_shape", &MaskFamilyCommand},
    {"mask_polygon", &MaskFamilyCommand},
    {"mask_add", &MaskFamilyCommand},
    {"mask_stand", &MaskFamilyCommand},
    {"mask_movie", &MaskFamilyCommand},
    {"mask_move", &MaskFamilyCommand},
    {"mask_bind", &MaskFamilyCommand},
    {"mask_unbind", &MaskFamilyCommand},
    {"mask_clear", &MaskFamilyCommand},
    {"mask_video", &MaskFamilyCommand},
    {"fxmovie", &MaskFamilyCommand},
    {"fxmovie_move", &MaskFamilyCommand},
    {"fxmovie_stop", &MaskFamilyCommand},
}};

}  // namespace

std::span<const ScenarioCommandEntry> EffectCommands() { return kEffectCommands; }

}  // namespace torvex
