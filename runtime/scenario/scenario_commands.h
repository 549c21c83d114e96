// The frame shared by the scenario command families: the context a handler
// gets, the result-line helpers, and each family's name -> handler table.
// A family lives in its own commands_<family>.cpp; the dispatcher lists the
// families once, in chain order (scenario_dispatch.cpp).
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "runtime/scenario/scenario_engine.h"

namespace torvex {

/// "[Line <line>] <text>".
std::string FormatCommandResult(std::size_t line, std::string_view text);
/// Any byte of 0x80 or above.
bool ContainsNonAscii(std::string_view text);
/// The filter chain of every displayed message text: game-state tags,
/// player names, rating alternatives, tips, reading aids.
std::string ApplyTextFilters(std::string_view text);
/// Exactly "default" in any letter case.
bool IsDefaultWord(std::string_view text);
/// Without leading and trailing spaces and tabs.
std::string TrimSpacesTabs(std::string_view text);
/// Frames at 60 per second as whole milliseconds (30 -> 499, 60 -> 999).
int FramesToMs(int frames);
/// A name a command may hand to a loader: 1 to 260 bytes, none of
/// | + " * ? < >, relative, without a ".." part.
bool IsUsableAssetPath(std::string_view name);
/// IsUsableAssetPath, logging a refused name under the command's name.
bool AcceptAssetName(std::string_view command, std::string_view name);
/// An optional sign and 1 to 10 digits, nothing else; false otherwise.
bool ParseDefinitionInt(std::string_view text, int* value);

/// Two process-wide slots (0 text speed, 1 auto delay) that keep the value
/// in force before the scenario first changed the setting.
struct ScenarioSavedSettings final {
  /// Stores `value` only while the slot is empty.
  static void SaveSettingOnce(int slot, int value);
  /// The stored value, or `d` when the slot is empty.
  static int GetSavedSetting(int slot, int d);
  static bool TryGetSavedSetting(int slot, int* value);
  static void ResetForTesting();
};

struct CommandContext {
  ScenarioScriptEngine& engine;
  const SimpleScript::Call& call;
  std::string name;  ///< the command name, lower-cased
  std::string& result;

  /// Stores the prefixed result text and answers `ok`.
  bool Reply(bool ok, std::string_view text) {
    result = FormatCommandResult(call.line, text);
    return ok;
  }
  std::size_t ArgCount() const { return call.args.size(); }
  /// The argument's text; empty when absent.
  const std::string& Arg(std::size_t i) const;
  /// The argument's lower-cased text; empty when absent.
  std::string LowerArg(std::size_t i) const;
  int Int(std::size_t i, int d) const { return i < call.args.size() ? call.args[i].ToInt(d) : d; }
  double Real(std::size_t i, double d) const { return i < call.args.size() ? call.args[i].ToDouble(d) : d; }
  bool Switch(std::size_t i, bool d) const { return i < call.args.size() ? call.args[i].ToBool(d) : d; }
  /// "<name> ok" or "<name> failed" by `ok`; answers `ok`.
  bool OkFailed(bool ok) { return Reply(ok, name + (ok ? " ok" : " failed")); }
  /// The fixed success text "<name> ok".
  bool Ok() { return Reply(true, name + " ok"); }
};

using ScenarioCommandHandler = bool (*)(CommandContext& ctx);

struct ScenarioCommandEntry {
  std::string_view name;  ///< lower case
  ScenarioCommandHandler handler;
};

/// An object-qualified call; object and method compared as written.
struct ObjectCommandEntry {
  std::string_view object;
  std::string_view method;
  ScenarioCommandHandler handler;
};

// The families, each defined in its own file.
std::span<const ScenarioCommandEntry> FlowCommands();      // commands_flow.cpp
std::span<const ScenarioCommandEntry> VariableCommands();  // commands_vars.cpp
std::span<const ScenarioCommandEntry> MessageCommands();   // commands_message.cpp
std::span<const ScenarioCommandEntry> ChoiceCommands();    // commands_choice.cpp
std::span<const ScenarioCommandEntry> DisplayCommands();   // commands_display.cpp
std::span<const ScenarioCommandEntry> WindowCommands();    // commands_window.cpp
std::span<const ScenarioCommandEntry> ModeCommands();      // commands_modes.cpp
std::span<const ScenarioCommandEntry> GalleryCommands();   // commands_gallery.cpp
std::span<const ScenarioCommandEntry> EffectCommands();    // commands_effects.cpp
std::span<const ScenarioCommandEntry> BattleFxCommands();  // commands_battle_fx.cpp
std::span<const ScenarioCommandEntry> EmoteCommands();     // commands_emote.cpp
std::span<const ScenarioCommandEntry> SoundCommands();     // commands_sound.cpp
std::span<const ScenarioCommandEntry> MotionCommands();    // commands_motion.cpp
std::span<const ScenarioCommandEntry> MovieCommands();     // commands_movie.cpp
std::span<const ScenarioCommandEntry> Live2DCommands();    // commands_live2d.cpp
std::span<const ScenarioCommandEntry> ModelCommands();     // commands_models.cpp
std::span<const ScenarioCommandEntry> SimCommands();       // commands_modes2d.cpp
std::span<const ScenarioCommandEntry> HandoverCommands();  // commands_handover.cpp
std::span<const ScenarioCommandEntry> PendingCommands();   // commands_pending.cpp
// The object-qualified calls of the families.
std::span<const ObjectCommandEntry> MovieObjectCommands();    // commands_movie.cpp
std::span<const ObjectCommandEntry> SoundObjectCommands();    // commands_sound.cpp
std::span<const ObjectCommandEntry> PendingObjectCommands();  // commands_pending.cpp

/// The `*name` label line (commands_flow.cpp).
bool LabelLineCommand(CommandContext& ctx);
/// An object-qualified call of the scenario (`Movie.play`, `Sound.stop`);
/// false when the object and method are not scenario calls
/// (scenario_dispatch.cpp).
bool FindObjectCommand(const SimpleScript::Call& call, ScenarioCommandHandler* handler);
/// A line of story text that the parser split at its spaces (commands_message.cpp).
bool ShowTextLine(CommandContext& ctx);
/// The handler of a command name (lower case); null when none.
ScenarioCommandHandler FindCommandHandler(std::string_view name);
/// An author's mistake that the run steps over (an unknown command, a jump
/// to no label), told at once: the debug-log line "[シナリオ] <what>（<file>
/// 行 <line>。<after>）" and, in debug mode, the screen's debug notice with
/// "（<file> 行 <line>）" on its second line. Each
/// source line of a run is told once, at most 64 lines a run
/// (scenario_dispatch.cpp). `notify` false: the log line only.
void ReportScenarioMistake(ScenarioScriptEngine& engine, std::size_t line, std::string_view what,
                           std::string_view after, bool notify = true);
/// A jump from another file whose label this file lacks, told as
/// ReportScenarioMistake tells it at the jump's file and line (kept by
/// ReceiveVarSnapshot); nothing when the run did not come by such a jump.
void ReportJumpOriginMistake(ScenarioScriptEngine& engine, std::string_view what, std::string_view after);
/// A mistake a loader meets while a scenario command runs (a picture too
/// large to show), told as ReportScenarioMistake tells it, at the running
/// command's line; false when no scenario command is being carried out
/// (scenario_dispatch.cpp).
bool TellAtRunningScenarioCommand(std::string_view what, std::string_view after);
/// A jump whose target is missing (a label the file lacks, a file not
/// found; jump, gosub, the choices): the error as the result, told at once
/// as a mistake; answers false
/// (commands_flow.cpp).
bool JumpFailedReply(CommandContext& ctx, const std::string& error);
/// The loaded-data check every "sim_" name passes first; false with the
/// command's error result when no sim data is loaded.
bool SimPrefixCheck(CommandContext& ctx);

}  // namespace torvex
