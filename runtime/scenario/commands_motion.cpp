// Character motion commands (move, zoom, fade, jump, shake, trails) and the
// ties of characters to their voices and lip-sync parts.
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <vector>

#include "runtime/api/host/character_layers.h"
#include "runtime/api/host/host_screen.h"
#include "runtime/api/scenario_host_services.h"
#include "runtime/core/user_config.h"
#include "runtime/effects/battle/hit_stop.h"
#include "runtime/media/audio_channels.h"
#include "runtime/scenario/chara_motion.h"
#include "runtime/media/lip_interval.h"
#include "runtime/scenario/scenario_commands.h"
#include "runtime/scenario/scenario_waits.h"
#include "runtime/scenario/service_calls.h"
#include "runtime/screens/character_services.h"
#include "runtime/text/message_window_services.h"

namespace torvex {
namespace {

// A text that reads wholly as a finite real number.
bool ReadReal(std::string_view text, double* value) {
  if (text.empty()) return false;
  if (text.front() == '+') text.remove_prefix(1);
  const auto r = std::from_chars(text.data(), text.data() + text.size(), *value);
  return r.ec == std::errc() && r.ptr == text.data() + text.size() && std::isfinite(*value);
}

// 0 linear, 1 in, 2 out, 3 in-out; -1 for another word.
int ParseEasingName(std::string_view w) {
  if (w == "linear" || w == "none") return 0;
  if (w == "in" || w == "easein" || w == "ease_in") return 1;
  if (w == "out" || w == "easeout" || w == "ease_out") return 2;
  if (w == "inout" || w == "easeinout" || w == "ease_inout" || w == "ease") return 3;
  return -1;
}

struct CharaMotionArgs {
  std::vector<double> numbers;
  bool wait = true;
  int axis = 0;
  int easing = 3;
  bool trail = false;
  double trail_count = 0, trail_ms = 40, trail_alpha = 50, trail_tint = 100;
  int trail_blend = 0;
  std::string unknown;  ///< the last unknown word, as written

  double Number(std::size_t i, double d) const { return i < numbers.size() ? numbers[i] : d; }
  StandTrailSettings TrailParams() const {
    // Whole numbers of any size or none at all reach the clamps as ints.
    const auto whole = [](double v) { return std::isfinite(v) ? static_cast<int>(std::clamp(v, -1e6, 1e6)) : 0; };
    return BuildStandTrailSettings(whole(trail_count), whole(trail_ms), trail_alpha / 100.0, trail_blend,
                                   trail_tint / 100.0);
  }
};

// key=value words whose key begins "trail"; false for an unknown one.
bool ReadTrailOption(std::string_view word, CharaMotionArgs* a) {
  const std::size_t eq = word.find('=');
  const std::string_view key = word.substr(0, eq);
  const std::string_view value = word.substr(eq + 1);
  if (key == "trail_blend") {
    if (value == "add" || value == "additive") a->trail_blend = 2;
    else if (value == "normal" || value == "alpha") a->trail_blend = 0;
    else return false;
    return true;
  }
  double v = 0;
  if (!ReadReal(value, &v)) return false;
  if (key == "trail") {
    a->trail = true;
    a->trail_count = v;
  } else if (key == "trail_ms") {
    a->trail_ms = v;
  } else if (key == "trail_alpha") {
    a->trail_alpha = v;
  } else if (key == "trail_tint") {
    a->trail_tint = v;
  } else {
    return false;
  }
  return true;
}

CharaMotionArgs ReadMotionArgs(const CommandContext& ctx) {
  CharaMotionArgs a;
  for (std::size_t i = 0; i < ctx.ArgCount(); ++i) {
    const std::string w = ctx.LowerArg(i);
    double v = 0;
    if (ReadReal(w, &v)) {
      a.numbers.push_back(v);
    } else if (w == "nowait") {
      a.wait = false;
    } else if (w == "wait" || w == "sync") {
      a.wait = true;
    } else if (w == "h" || w == "x" || w == "horizontal") {
      a.axis = 0;
    } else if (w == "v" || w == "y" || w == "vertical") {
      a.axis = 1;
    } else if (w == "both" || w == "xy") {
      a.axis = 2;
    } else if (w.rfind("trail", 0) == 0 && w.find('=') != std::string::npos) {
      if (!ReadTrailOption(w, &a)) a.unknown = ctx.Arg(i);
    } else if (const int e = ParseEasingName(w); e >= 0) {
      a.easing = e;
    } else {
      a.unknown = ctx.Arg(i);
    }
  }
  return a;
}

enum class MotionKind { kMove, kZoom, kAlpha, kJump, kShake };

bool CharaMotionCommand(CommandContext& ctx, MotionKind kind, std::size_t needed) {
  const CharaMotionArgs a = ReadMotionArgs(ctx);
  if (a.numbers.size() < needed) {
    return ctx.Reply(false, ctx.name + " requires " + std::to_string(needed) + " numbers");
  }
  if (!a.unknown.empty()) return ctx.Reply(false, ctx.name + " failed: unknown word: " + a.unknown);
  const int slot = static_cast<int>(a.numbers[0]);
  if (slot < 0 || slot >= kStandSlotCount) return ctx.Reply(false, ctx.name + " failed: layer out of range");
  // Motions run on the effect clock, which stands still during a hit-stop.
  const double now = battle::ToFreezeAwareMs(SERVICE(HostClockMs));
  const bool animate = UserConfig::Instance().gameAnim;
  const auto duration = [&](std::size_t i, double d) { return animate ? static_cast<float>(a.Number(i, d)) : 0.0f; };
  switch (kind) {
    case MotionKind::kMove:
      CharaMotion::MoveTo(slot, static_cast<float>(a.numbers[1]), static_cast<float>(a.numbers[2]), duration(3, 500),
                          a.easing, now);
      break;
    case MotionKind::kZoom:
      CharaMotion::Zoom(slot, static_cast<float>(a.Number(1, 100) / 100.0), duration(2, 500), a.easing, now);
      break;
    case MotionKind::kAlpha:
      CharaMotion::SetAlpha(slot, static_cast<float>(a.Number(1, 100) / 100.0), duration(2, 500), a.easing, now);
      break;
    case MotionKind::kJump:
      if (animate) {
        CharaMotion::StartJump(slot, static_cast<float>(a.Number(1, 40)), static_cast<float>(a.Number(2, 400)),
                               static_cast<int>(a.Number(3, 1)), now);
      }
      break;
    case MotionKind::kShake:
      if (animate) {
        CharaMotion::StartShake(slot, static_cast<float>(a.Number(1, 12)), static_cast<float>(a.Number(2, 500)),
                                a.axis, now);
      }
      break;
  }
  if (a.trail) {
    const StandTrailSettings trail = a.TrailParams();
    const double until = std::max(now, CharaMotion::EndTime(slot)) + static_cast<double>(trail.spacingMs) * trail.count;
    CharaMotion::SetTrail(slot, trail, now, until);
  }
  RebuildSystemUiSprites();
  if (IsSceneFastForward() || GetSkipMode()) {
    CharaMotion::FinishAll(slot);
  } else if (a.wait) {
    const double left = CharaMotion::RemainingMs(slot, now);
    if (left > 0) SERVICE(ScenarioWaitMs, static_cast<int>(std::lround(left)));
  }
  RebuildSystemUiSprites();
  return ctx.Ok();
}

bool CharaMoveCommand(CommandContext& ctx) { return CharaMotionCommand(ctx, MotionKind::kMove, 3); }
bool CharaZoomCommand(CommandContext& ctx) { return CharaMotionCommand(ctx, MotionKind::kZoom, 2); }
bool CharaAlphaCommand(CommandContext& ctx) { return CharaMotionCommand(ctx, MotionKind::kAlpha, 2); }
bool CharaJumpCommand(CommandContext& ctx) { return CharaMotionCommand(ctx, MotionKind::kJump, 1); }
bool CharaShakeCommand(CommandContext& ctx) { return CharaMotionCommand(ctx, MotionKind::kShake, 1); }

bool CharaTrailCommand(CommandContext& ctx) {
  CharaMotionArgs a;
  for (std::size_t i = 0; i < ctx.ArgCount(); ++i) {
    const std::string w = ctx.LowerArg(i);
    double v = 0;
    if (ReadReal(w, &v)) {
      a.numbers.push_back(v);
    } else if (w == "add" || w == "additive") {
      a.trail_blend = 2;
    } else if (w == "normal" || w == "alpha") {
      a.trail_blend = 0;
    } else {
      return ctx.Reply(false, "chara_trail failed: unknown word: " + ctx.Arg(i));
    }
  }
  if (a.numbers.empty()) return ctx.Reply(false, "chara_trail requires a layer");
  const int slot = static_cast<int>(a.numbers[0]);
  if (slot < 0 || slot >= kStandSlotCount) return ctx.Reply(false, "chara_trail failed: layer out of range");
  a.trail_count = a.Number(1, 0);
  a.trail_ms = a.Number(2, 40);
  a.trail_alpha = a.Number(3, 50);
  a.trail_tint = a.Number(4, 100);
  CharaMotion::SetTrailStyle(slot, a.TrailParams());
  RebuildSystemUiSprites();
  return ctx.Ok();
}

bool CharaFitCommand(CommandContext& ctx) {
  if (ctx.ArgCount() < 2) return ctx.Reply(false, "chara_fit requires 2 args (layer, percent)");
  return ctx.OkFailed(SERVICE(SetCharacterVisiblePercent, ctx.Int(0, 0), std::clamp(ctx.Int(1, 100), 1, 100)));
}

bool CharaVoiceIdCommand(CommandContext& ctx) {
  if (ctx.ArgCount() < 1) return ctx.Reply(false, "chara_voice_id requires 2 args (layer, charaId)");
  return ctx.OkFailed(SERVICE(SetCharacterVoiceId, ctx.Int(0, 0), ctx.LowerArg(1)));
}

bool CharaLipSyncCommand(CommandContext& ctx) {
  if (ctx.ArgCount() < 2) return ctx.Reply(false, "chara_lipsync requires at least 2 args");
  std::vector<std::string> parts;
  for (std::size_t i = 1; i < ctx.ArgCount(); ++i) parts.push_back(ctx.Arg(i));
  SERVICE(RegisterLipSyncParts, ctx.LowerArg(0), parts);
  return ctx.Ok();
}

bool CharaLipStartCommand(CommandContext& ctx) {
  if (ctx.ArgCount() < 1) return ctx.Reply(false, "chara_lip_start requires 1 arg");
  SERVICE(StartLipSync, ctx.LowerArg(0));
  return ctx.Ok();
}

bool CharaLipStopCommand(CommandContext& ctx) {
  if (ctx.ArgCount() < 1) return ctx.Reply(false, "chara_lip_stop requires 1 arg");
  SERVICE(StopLipSync, ctx.LowerArg(0));
  return ctx.Ok();
}

bool CharaLipIntervalCommand(CommandContext& ctx) {
  if (ctx.ArgCount() < 1) return ctx.Reply(false, "chara_lip_interval requires 1 arg (ms)");
  SERVICE(SetLipInterval, std::clamp(ctx.Int(0, 100), 16, 1000));
  return ctx.Ok();
}

constexpr std::array<ScenarioCommandEntry, 12> kMotionCommands = {{
    // args: character: text, parts: text, one or more; answer: "chara_lipsync ok"; does: the mouth pictures the
    //   character's lips move through
    {"chara_lipsync", &CharaLipSyncCommand},
    // args: character: text; answer: "chara_lip_start ok"; does: starts the character's lips moving
    {"chara_lip_start", &CharaLipStartCommand},
    // args: layer: int = 0, percent: int = 100; answer: "chara_fit ok", else "chara_fit failed"; does: scales the
    //   character on the layer (0 to 9) to the percent (1 to 100)
    {"chara_fit", &CharaFitCommand},
    // args: layer: int, x: int, y: int, durationMs: int = 500, words; answer: "chara_move ok"; does: moves the
    //   character to x, y over the time
    {"chara_move", &CharaMoveCommand},
    // args: layer: int, percent: int = 100, durationMs: int = 500, words; answer: "chara_zoom ok"; does: zooms the
    //   character to the percent over the time
    {"chara_zoom", &CharaZoomCommand},
    // args: layer: int, percent: int = 100, durationMs: int = 500, words; answer: "chara_alpha ok"; does: changes the
    //   character's opacity to the percent over the time
    {"chara_alpha", &CharaAlphaCommand},
    // args: layer: int, height: int = 40, durationMs: int = 400, count: int = 1, words; answer: "chara_jump ok"; does:
    //   makes the character hop count times, height pixels high
    {"chara_jump", &CharaJumpCommand},
    // args: layer: int, amplitude: int = 12, durationMs: int = 500, words; answer: "chara_shake ok"; does: shakes the
    //   character by the amplitude for the time
    {"chara_shake", &CharaShakeCommand},
    // args: layer: int, count: int = 0, stepMs: int = 40, alpha: int = 50, tint: int = 100, blend: text = none; answer:
    //   "chara_trail ok"; does: draws count fading copies behind the moving character, stepMs apart ("add" blends them
    //   additively); 0 turns it off
    {"chara_trail", &CharaTrailCommand},
    // args: layer: int = 0, character: text = none; answer: "chara_voice_id ok", else "chara_voice_id failed"; does:
    //   which character's voice moves the lips of the character on the layer
    {"chara_voice_id", &CharaVoiceIdCommand},
    // args: ms: int = 100; answer: "chara_lip_interval ok"; does: how often the moving lips change picture (16 to 1000
    //   ms)
    {"chara_lip_interval", &CharaLipIntervalCommand},
    // args: character: text; answer: "chara_lip_stop ok"; does: stops the character's lips
    {"chara_lip_stop", &CharaLipStopCommand},
}};

}  // namespace

std::span<const ScenarioCommandEntry> MotionCommands() { return kMotionCommands; }

}  // namespace torvex
