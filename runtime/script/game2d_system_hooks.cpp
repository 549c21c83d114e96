/*
 * Joins the 2D game host to the system script engine. Data texts go straight to the script file
 * lookup, and settings are read from the engine's variables, the saved list and the author's
 * defaults, where the first source that has the name wins. InstallGame2DHostHooks is the entry
 * point: it hands the host pointers to function-local statics, so these objects must live as long
 * as the process. Calling it again hands over the same objects, but the script families and the
 * saved key bindings are set up on the first call only.
 */
#include "runtime/script/game2d_system_hooks.h"

#include <optional>
#include <string>

#include "runtime/core/dev_switches.h"
#include "runtime/core/work_key.h"
#include "runtime/game2d/game2d_log.h"
#include "runtime/game2d/platform/game2d_platform.h"
#include "runtime/game2d/host/game2d_host.h"
#include "runtime/game2d/game2d_script_binding.h"
#include "runtime/game2d/host/game2d_recorder.h"
#include "runtime/game2d/ui/ui_parts_layer.h"
#include "runtime/genres/genre_host_set.h"
#include "runtime/genres/tactics/tactics_script_methods.h"
#include "runtime/genres/rpg/rpg_script_handlers.h"
#include "runtime/plugins/genre_mode_steps.h"
#include "runtime/plugins/genre_plugin_loader.h"
#include "runtime/plugins/genre_script_methods.h"
#include "runtime/save/system/system_save_sections.h"
#include "runtime/script/author_config_defaults.h"
#include "runtime/script/system_script_engine.h"
#include "runtime/script/system_script_files.h"
#include "runtime/text/message_window.h"

namespace torvex {
namespace Game2DSystemHooks {

bool TextSource::ReadText(const std::string& name, std::string& text) { return LoadScriptFileText(name, text); }

bool TextSource::ReadTextUpTo(const std::string& name, std::uint64_t max_bytes, std::string& text, bool& too_large) {
  return LoadScriptFileText(name, text, max_bytes, &too_large);
}

std::string TextSource::PlacesOf(const std::string& name) { return ScriptFileTextPlaces(name); }

bool ConfigAccess::GetInt(const std::string& name, std::int32_t& value) {
  // Without an engine the lookup still goes on to the saved list and the author's defaults.
  if (const SystemScriptEngine* engine = SystemScriptEngine::Instance()) {
    const auto it = engine->intVars.find(name);
    if (it != engine->intVars.end()) {
      value = it->second;
      return true;
    }
  }
  // Reached only when the engine has no such variable; the saved list is asked for afresh on each
  // such lookup.
  std::vector<SavedVar> saved;
  if (LoadGameConfigVars(&saved)) {
    for (const SavedVar& entry : saved) {
      if (entry.name == name) {
        value = entry.value;
        return true;
      }
    }
  }
  for (const auto& [author_name, author_value] : AuthorConfigDefaults()) {
    if (author_name == name) {
      value = author_value;
      return true;
    }
  }
  // A name found nowhere leaves value as the caller set it.
  return false;
}

void ConfigAccess::SetInt(const std::string& name, std::int32_t value) {
  SystemScriptEngine* engine = SystemScriptEngine::Instance();
  // With no engine there is nowhere to keep a setting, so the write is dropped without a message.
  if (engine == nullptr) return;
  engine->SetVarInt(name, value);
  // 19 is the length of the prefix, so the two must change together; a shorter name compares
  // unequal and is not flushed.
  if (name.compare(0, 19, "config.g2d.persist.") == 0) engine->FlushConfigVars();
}

TextSource& GetTextSource() {
  static TextSource source;
  return source;
}

ConfigAccess& GetConfigAccess() {
  static ConfigAccess access;
  return access;
}

}  // namespace Game2DSystemHooks

bool Game2DDeveloperToolsAllowed() { return !IsDistributionBuild(); }

std::int64_t ReadIdleWallShiftTestSwitch() {
  constexpr std::int64_t kOneYearS = 31536000;
  const std::optional<std::string> text = GetDeveloperEnv("TORVEX_IC_TEST_WALL_SHIFT_S");
  if (!text || text->size() > 31) return 0;
  std::size_t i = 0;
  bool negative = false;
  // An empty text reads its terminating null here, keeps i at 0 and is turned away by the length
  // test below, as a lone sign is.
  if ((*text)[0] == '-' || (*text)[0] == '+') {
    negative = (*text)[0] == '-';
    i = 1;
  }
  if (i == text->size()) return 0;
  std::int64_t value = 0;
  for (; i < text->size(); ++i) {
    const char c = (*text)[i];
    if (c < '0' || c > '9') return 0;
    // Tested before the multiplication: from at most 100000000 the next value is at most
    // 1000000009, so no run of digits can overflow.
    if (value > 100000000) return 0;
    value = value * 10 + (c - '0');
  }
  // The limit is on the amount without its sign: "-3600" gives -3600, while "31536001" and
  // "-31536001" both give 0.
  if (value > kOneYearS) return 0;
  Game2DLog("テストの入口: 放置の壁の時計を " + std::string(negative ? "-" : "") + std::to_string(value) + " 秒ずらします");
  return negative ? -value : value;
}

void InstallGame2DScriptFamilies() {
  Game2DScriptBinding::FamilyHooks hooks;
  hooks.rpgRows = &game2d::RegisterRpgScriptFunctions;
  hooks.tacticsRows = &tac::RegisterTacticsMethods;
  hooks.genreRows = &AddGenreNamespaceRows;
  hooks.rpgBegin = &game2d::StartRpgMode;
  hooks.tacticsBegin = &tac::StartTacticsMode;
  hooks.rpgForward = &game2d::DispatchRpgSharedFunction;
  hooks.tacticsForward = &tac::TacticsMapAnswer;
  Game2DScriptBinding::InstallFamilyHooks(hooks);
}

void InstallGame2DHostHooks() {
  Game2DHost& host = Game2DHost::Instance();
  host.SetTextSource(&Game2DSystemHooks::GetTextSource());
  host.SetConfigAccess(&Game2DSystemHooks::GetConfigAccess());
  host.SetPlatform(&game2d::GetGame2DPlatform());
  // The 2D messages' reveal speed follows the player's text speed.
  host.UiLayer().SetMessageDelaySource([] { return GetTextSpeed(); });
  // Static because the host is given the addresses of its members.
  static GenreHostSet genres;
  host.AttachGenreHosts(&genres.rpg, &genres.tactics);
  game2d::Game2DRpgHost::InstallResolvers();
  genres.tactics.InstallResolvers(&host.GameVariables());
  static GenrePluginModeSteps genre_steps;
  host.SetGenreSteps(&genre_steps);
  host.InstallModeSteps();
  host.Recorder().SetGate(&Game2DDeveloperToolsAllowed);
  host.SetDeveloperGate(&Game2DDeveloperToolsAllowed);
  static bool methods_registered = false;
  if (!methods_registered) {
    // Set before the calls below, so entering this function again while they run would not repeat
    // them.
    methods_registered = true;
    InstallGame2DScriptFamilies();
    // The bindings the player saved, read once for the process.
    host.LoadKeys();
  }
  // The shift is only kept: the genre plug-in is loaded (and handed it) when
  // a game first asks for a 2D mode, so a game without one never looks for
  // the plug-in nor tells the player it is missing.
  KeepIdleClockShift(ReadIdleWallShiftTestSwitch());
}

}  // namespace torvex
