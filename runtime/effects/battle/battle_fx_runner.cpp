/*
 * Plays one preset line by line and stops what battle effects left on the screen. RunBattleFx
 * checks name, host, nesting and skipping, expands the preset, then runs waits, shakes, flashes
 * and hit-stops itself and hands other lines to the host's RunScript. Effect calls look first for
 * an override in the shared BattleFxServices and otherwise go to the real effect. The run depth is
 * shared with the preload, so neither can start inside the other.
 */
#include "runtime/effects/battle/battle_fx_runner.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdint>

#include "platform/clock.h"
#include "platform/text.h"
#include "runtime/api/scenario_host_services.h"
#include "runtime/core/debug_log.h"
#include "runtime/core/user_config.h"
#include "runtime/effects/battle/battle_fx_expand.h"
#include "runtime/effects/battle/battle_fx_presets.h"
#include "runtime/effects/battle/hit_stop.h"
#include "runtime/effects/common/whole_screen_effects.h"
#include "runtime/effects/particle_slots.h"
#include "runtime/effects/screen_effects.h"
#include "runtime/effects/battle/shatter_effect.h"
#include "runtime/text/message_window_services.h"

namespace torvex::battle {
namespace {

constexpr int kMaxFxMs = 10000;
constexpr int kMaxQuakePower = 200;
constexpr std::size_t kSlowestTextBytes = 48;

// Changed only through BattleFxDepthScope; a run or a preload refuses to start while it is 1 or
// more.
int g_run_depth = 0;

// One set for the whole process. A member left unset means the real effect is called.
BattleFxServices& RunnerServices() {
  static BattleFxServices services;
  return services;
}


void RunnerFlash(int ms, int red, int green, int blue) {
  const BattleFxServices& o = RunnerServices();
  o.flash ? o.flash(ms, red, green, blue) : EffectFlash(ms, red, green, blue);
}

// A duration as the runner reads it: through a float, NaN and negatives to 0,
// at most 10 s.
int FxDurationMs(double value) {
  float ms = static_cast<float>(std::clamp(value, -1.0, static_cast<double>(kMaxFxMs)));
  // Written as a negated >= because NaN fails every comparison; ms < 0 would let it through to the
  // int conversion.
  if (!(ms >= 0.0f)) ms = 0.0f;
  return static_cast<int>(ms);
}

class LineWords {
 public:
  explicit LineWords(const std::vector<std::string>& words) : m_words(words) {}
  // Word n counts the command as word 1; a missing or non-numeric word
  // gives the fallback.
  double Number(std::size_t n, double fallback) const {
    double value = 0;
    if (n < 1 || n > m_words.size() || !ParseFxNumber(m_words[n - 1], &value)) return fallback;
    return value;
  }

 private:
  const std::vector<std::string>& m_words;
};

void RunQuakeLine(const std::vector<std::string>& words, bool shake) {
  const LineWords w(words);
  // The two commands order their numbers differently: "quake 300 12" and "shake 12 0 300" both
  // mean 300 ms at power 12.
  const double duration = shake ? w.Number(4, 500) : w.Number(2, 500);
  const double power = shake ? w.Number(2, 8) : w.Number(3, 8);
  int axis = 0, decay = 0;
  for (const std::string& word : words) {
    const std::string lower = AsciiToLower(word);
    // These options may stand anywhere on the line, and the last of each kind wins.
    if (lower.starts_with("dir=")) axis = ParseShakeAxis(lower.substr(4));
    if (lower.starts_with("decay=")) decay = ParseDecayCurve(lower.substr(6));
  }
  BattleFxQuake(axis, decay, FxTruncToInt(duration), FxTruncToInt(power));
}

// The lines that always mode passes over: timing, shakes, flashes, sounds,
// particles and shape effects.
bool IsPresentationLine(const std::string& command, const std::string& first_word) {
  static const char* const kNames[] = {"wait", "quake", "shake", "flash", "hitstop", "se", "se_play",
                                       "particle_playasset"};
  if (std::any_of(std::begin(kNames), std::end(kNames), [&](const char* n) { return command == n; })) return true;
  if (command.starts_with("fx_") || command.starts_with("bfx_")) return true;
  // Needs the word as written, since command is already lower-cased. The word can be empty, when
  // the line starts with a pair of quotes.
  return !first_word.empty() && first_word[0] >= 'A' && first_word[0] <= 'Z';
}

}  // namespace

bool IsBattleFxSkipping() { return IsSceneFastForward() || GetSkipMode() || !UserConfig::Instance().gameAnim; }

void BattleFxQuake(int axis, int decay, int ms, int power) {
  if (axis < 0 || axis > 2) axis = 0;
  if (decay < 0 || decay > 2) decay = 0;
  ms = std::clamp(ms, 0, kMaxFxMs);
  power = std::clamp(power, 0, kMaxQuakePower);
  const BattleFxServices& o = RunnerServices();
  // Set before the quake starts, since the quake call itself carries only time and power.
  o.quakeStyle ? o.quakeStyle(axis, decay) : SetPendingQuakeOptions(axis, decay);
  o.quake ? o.quake(ms, power) : EffectQuake(ms, power);
}

int BattleFxRunDepth() { return g_run_depth; }
BattleFxDepthScope::BattleFxDepthScope() { ++g_run_depth; }
BattleFxDepthScope::~BattleFxDepthScope() { --g_run_depth; }

std::vector<std::string> TokenizeFxLine(std::string_view line) {
  std::vector<std::string> words;
  std::size_t i = 0;
  while (i < line.size()) {
    if (line[i] == ' ' || line[i] == '\t') {
      ++i;
      continue;
    }
    // A quote opens a quoted word only where a word starts; inside a plain word it is an ordinary
    // byte. Two quotes together give an empty word, and an unclosed quote takes the rest of the
    // line.
    if (line[i] == '"') {
      const std::size_t close = line.find('"', i + 1);
      const std::size_t end = close == std::string_view::npos ? line.size() : close;
      words.emplace_back(line.substr(i + 1, end - i - 1));
      i = close == std::string_view::npos ? line.size() : close + 1;
      continue;
    }
    const std::size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
    words.emplace_back(line.substr(start, i - start));
  }
  return words;
}

bool RunBattleFx(std::string_view name, const std::vector<std::string>& args, BattleFxHost* host,
                 std::string& message) {
  const std::string key = AsciiToLower(TrimFxSpace(name));
  const BattleFxPreset* preset = FindBattleFxPreset(key);
  if (preset == nullptr) {
    message = "battle_fx: unknown name: " + key;
    return false;
  }
  if (host == nullptr) {
    message = "battle_fx: no scenario running";
    return false;
  }
  if (g_run_depth >= 1) {
    message = "battle_fx: cannot nest battle_fx";
    return false;
  }
  // Read from the header's attributes only, so always=1 among the call's arguments does not change
  // this.
  const auto always_it = preset->attributes.find("always");
  const bool always_allowed = always_it != preset->attributes.end() && always_it->second == "1";
  bool always_mode = false;
  if (IsBattleFxSkipping()) {
    if (!always_allowed) {
      message = "battle_fx skipped (skip / animation off): " + key;
      // Passing a preset over while skipping counts as success, unlike the refusals above.
      return true;
    }
    always_mode = true;
  }
  // Only the low 32 bits of the product are kept, which is enough for a seed that just has to
  // vary.
  const auto seed = static_cast<std::uint32_t>(NowUs() * 1000u);
  // The preset may be replaced while lines run (a delegated line can load
  // macros), so the run keeps its own copy of the lines.
  const std::vector<BattleFxRunLine> lines = ExpandBattleFxPreset(*preset, args, seed);
  // Raised after the refusals and lowered on every way out. A host line that calls RunBattleFx
  // again meets depth 1 and is refused.
  const BattleFxDepthScope depth;
  int count = 0;
  std::int64_t slowest_ms = 0;
  std::string slowest_text;
  // message comes in as well as out: text already in it is kept and closes the report, followed by
  // the errors of single lines.
  std::string fragments = message;
  for (const BattleFxRunLine& line : lines) {
    if (line.skip) continue;
    // Asked again before each line, as skipping may have begun during a wait or a host line.
    // always_mode is not cleared again, so the rest of the run stays in it.
    if (!always_mode && IsBattleFxSkipping()) {
      if (!always_allowed) break;
      always_mode = true;
    }
    const std::vector<std::string> words = TokenizeFxLine(line.text);
    if (words.empty()) continue;
    const std::string command = AsciiToLower(words[0]);
    if (always_mode && IsPresentationLine(command, words[0])) continue;
    ++count;
    const LineWords w(words);
    if (command == "wait") {
      host->WaitMs(FxDurationMs(w.Number(2, 0)));
    } else if (command == "quake" || command == "shake") {
      RunQuakeLine(words, command == "shake");
    } else if (command == "flash") {
      RunnerFlash(FxDurationMs(w.Number(2, 200)), FxTruncToInt(w.Number(3, 255)), FxTruncToInt(w.Number(4, 255)),
            FxTruncToInt(w.Number(5, 255)));
    } else if (command == "hitstop") {
      HitStop(FxTruncToInt(w.Number(2, 80)), host);
    } else if (command == "battle_fx" || command == "battle_fx_stop") {
      // A preset neither starts nor stops presets.
    } else {
      const std::uint64_t started_us = NowUs();
      std::string error;
      // A failing line is reported and the run goes on. Only lines handed to the host are timed,
      // so a wait does not show up as the slowest.
      if (!host->RunScript(line.text, error)) {
        fragments += "[" + line.text + ": " + error + "] ";
        DebugLog("[battlefx] " + key + ": " + line.text + ": " + error + "\n");
      }
      const auto elapsed = static_cast<std::int64_t>((NowUs() - started_us) / 1000u);
      // Counted in whole milliseconds: when each host line takes under 1 ms, the slowest stays 0
      // and its text empty.
      if (elapsed > slowest_ms) {
        slowest_ms = elapsed;
        slowest_text = line.text.substr(0, kSlowestTextBytes);
      }
    }
  }
  message = "battle_fx ok: " + key + " (" + std::to_string(count) + " lines, slowest " + std::to_string(slowest_ms) +
            " ms: " + slowest_text + ") " + fragments;
  return true;
}

void StopBattleFx() {
  if (IsHitStopFrozen()) EndHitStopNow();
  const BattleFxServices& o = RunnerServices();
  if (o.clearShatter) {
    o.clearShatter();
  } else {
    ClearScreenShatter();
  }
  o.clearShapes ? o.clearShapes() : FxClearAll();
  // Goes past BattleFxQuake, so no axis or decay is set for this quake of zero time and power.
  o.quake ? o.quake(0, 0) : EffectQuake(0, 0);
  for (int slot = 1; slot < kParticleSlotCount; ++slot) {
    const std::string name = o.particleName ? o.particleName(slot) : GetParticleSlot(slot).loadedName;
    // Particles whose loaded name does not begin with bfx, in upper or lower case, are left
    // running.
    if (name.size() < 3 || AsciiToLower(std::string_view(name).substr(0, 3)) != "bfx") continue;
    o.stopParticles ? o.stopParticles(slot, 120) : StopParticles(slot, 120);
  }
}

// Replaces the whole set, so passing one with nothing set brings the real effects back.
void SetBattleFxServicesForTesting(BattleFxServices services) { RunnerServices() = std::move(services); }

// A reference to the live set, so a later replacement shows through it.
const BattleFxServices& CurrentBattleFxServices() { return RunnerServices(); }

void EmitFxShape(const std::string& op, const std::string& id, const std::vector<double>& values,
                 const std::string& text) {
  const BattleFxServices& o = RunnerServices();
  o.shape ? o.shape(op, id, values, text) : FxShape(op, id, values, text, std::string());
}

}  // namespace torvex::battle
