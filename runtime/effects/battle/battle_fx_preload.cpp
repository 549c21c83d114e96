#include "runtime/effects/battle/battle_fx_preload.h"

#include <cstdint>
#include <cstdio>

#include "platform/clock.h"
#include "platform/text.h"
#include "runtime/effects/battle/battle_fx_expand.h"
#include "runtime/effects/battle/battle_fx_presets.h"
#include "runtime/effects/battle/battle_fx_runner.h"
#include "runtime/media/sound/sound_channels.h"

namespace torvex::battle {
namespace {

// The preload always expands with this seed, so {rand} reads the same in
// every preload.
constexpr std::uint32_t kPreloadSeed = 1;

// The FX preload mode and the run depth for the length of one preload,
// left again on every way out.
class PreloadScope {
 public:
  PreloadScope() { SetFxPreloadMode(true); }
  ~PreloadScope() { SetFxPreloadMode(false); }
  PreloadScope(const PreloadScope&) = delete;
  PreloadScope& operator=(const PreloadScope&) = delete;

 private:
  BattleFxDepthScope m_depth;
};

// Hands the effect lines of one expanded preset to the host and preloads
// its sounds; answers how many lines went to the host.
int PreloadLines(const std::vector<BattleFxRunLine>& lines, BattleFxHost& host, const BattleFxServices& services) {
  int count = 0;
  for (const BattleFxRunLine& line : lines) {
    if (line.skip) continue;
    const std::vector<std::string> words = TokenizeFxLine(line.text);
    if (words.empty()) continue;
    const std::string command = AsciiToLower(words[0]);
    if (command == "se" || command == "se_play") {
      if (words.size() >= 2) services.preloadSe ? services.preloadSe(words[1]) : static_cast<void>(PreloadSe(words[1]));
      continue;
    }
    if (command.starts_with("fx_") || (words[0][0] >= 'A' && words[0][0] <= 'Z')) {
      std::string ignored;
      host.RunEffectScript(line.text, ignored);
      ++count;
    }
  }
  return count;
}

}  // namespace

bool PreloadBattleFx(std::string_view name, const std::vector<std::string>& args, BattleFxHost* host,
                     std::string& message) {
  if (host == nullptr) {
    message = "battle_fx_preload: no scenario running";
    return false;
  }
  if (BattleFxRunDepth() >= 1) {
    message = "battle_fx_preload: cannot run inside battle_fx";
    return false;
  }
  const std::string key = AsciiToLower(TrimFxSpace(name));
  std::vector<std::string> names;
  if (key == "all") {
    names = BattleFxPresetTable::Get().Names();
  } else if (FindBattleFxPreset(key) == nullptr) {
    message = "battle_fx_preload: unknown name: " + key;
    return false;
  } else {
    names.push_back(key);
  }
  const BattleFxServices& services = CurrentBattleFxServices();
  const auto stats = [&] { return services.shapeCacheStats ? services.shapeCacheStats() : GetFxShapeCacheStats(); };
  const std::uint64_t started_us = NowUs();
  const FxShapeCacheStats before = stats();
  int count = 0;
  {
    const PreloadScope scope;
    for (const std::string& preset_name : names) {
      const BattleFxPreset* preset = FindBattleFxPreset(preset_name);
      if (preset == nullptr) continue;
      // A host line may load macros and so replace the preset: the lines
      // are expanded into a copy first.
      const std::vector<BattleFxRunLine> lines = ExpandBattleFxPreset(*preset, args, kPreloadSeed);
      count += PreloadLines(lines, *host, services);
    }
  }
  const FxShapeCacheStats after = stats();
  const auto elapsed_ms = static_cast<long long>((NowUs() - started_us) / 1000u);
  char line[200];
  std::snprintf(line, sizeof line,
                "battle_fx_preload ok: %zu presets, %d lines, %lld ms, new shapes %llu, cache %zu items %zu KB",
                names.size(), count, elapsed_ms,
                static_cast<unsigned long long>(after.shapesBuilt - before.shapesBuilt), after.items,
                after.bytes / 1024);
  message = line;
  return true;
}

}  // namespace torvex::battle
