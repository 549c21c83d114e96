// Engine queries inside expressions: method calls on named engine objects
// (Sound, System, SaveSlot, Easing, ...) that are answered at once from engine
// state instead of through the host call. Each family keeps a table of
// (object, method, argument guard, handler); the first entry of a name pair
// whose guard holds answers. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "runtime/bind/subsystem_module.h"
#include "runtime/script/script_builtins.h"
#include "runtime/script/script_value.h"

namespace torvex {

class ScriptInterpreter;
class UserConfig;

/// One call as a query handler sees it, with the argument readers the
/// engine objects share.
struct QueryCall {
  ScriptInterpreter& interpreter;
  const std::string& object;
  const std::string& method;
  const ValueList& args;
  std::int64_t line;
  std::string& output;

  std::size_t Count() const { return args.size(); }
  /// ValueToNumber of argument i; d when missing.
  double Num(std::size_t i, double d = 0.0) const;
  /// Num narrowed to single precision.
  float Float(std::size_t i, float d = 0.0f) const;
  /// Num truncated toward zero to 32 bits (NaN and out of range -2^31).
  std::int32_t Int(std::size_t i, std::int32_t d = 0) const;
  /// The text of a string argument; empty for any other value.
  std::string Text(std::size_t i) const;
  /// The value's own text slot whatever its kind (string, name, pattern).
  std::string Raw(std::size_t i) const;
};

/// A handler answers the call; an undefined value means "not answered here"
/// (the search goes on, then to the host call).
using QueryFn = TScriptValue (*)(const QueryCall& call);

/// The short answers and the guard the families' tables write most; each
/// family's file takes them in with using-declarations.
namespace query_values {
inline TScriptValue Truth(bool b) { return TruthResult(b); }
inline TScriptValue Number(double n) { return MakeNumber(n); }
inline TScriptValue Text(std::string s) { return MakeString(std::move(s)); }
inline constexpr QueryGuard kAtLeast = QueryGuard::AtLeast;
}  // namespace query_values

struct QueryEntry {
  std::string_view object;
  std::string_view method;  ///< "*" takes every method of the object
  QueryFn fn;
  QueryGuard guard = QueryGuard::Any;
  std::uint8_t low = 0;   // AtLeast/Exactly count, Between lower bound
  std::uint8_t high = 0;  // Between upper bound
};

/// Entries for the families, each in its own file.
std::span<const QueryEntry> ModelQueries();
std::span<const QueryEntry> SoundQueries();
std::span<const QueryEntry> SystemQueries();
std::span<const QueryEntry> InputQueries();
std::span<const QueryEntry> SteamQueries();

/// The engine-object step: true with *result when a table entry answered.
bool AnswerEngineQuery(ScriptInterpreter& interpreter, const TScriptValue& receiver, const std::string& method,
                       const ValueList& args, std::int64_t line, std::string& output, TScriptValue* result);

/// The modules' query rows: true with *result when a row answered.
bool AnswerModuleQuery(const SubsystemModules& modules, const TScriptValue& receiver, const std::string& method,
                       const ValueList& args, TScriptValue* result);

/// Installs the step as the interpreter's engine-object call.
void InstallEngineQueries(ScriptInterpreter& interpreter);

/// Neutral answers of queries whose component is not built yet; each logs its
/// first call once.
TScriptValue StandInZero(const QueryCall& call);
TScriptValue StandInOne(const QueryCall& call);
TScriptValue StandInMinusOne(const QueryCall& call);
TScriptValue StandInEmptyText(const QueryCall& call);

/// File-name stem of a path: after the last '/' or '\', cut before the last
/// '.' unless there is none or it is the first character.
std::string FileStemForSeenMark(std::string_view path);
/// 1 when the system flag "<kind>.<stem>" equals 1 (0 without an engine or
/// for an empty kind or stem).
bool IsSeenFile(std::string_view kind, std::string_view path);

/// The eyecatch and scene-transition operations that the queries answer
/// with: the players and registries of the SceneTrans and Eyecatch objects
/// (tests may swap them). While one is empty its calls go on to the host call.
struct TransitionQueryBridges {
  /// Plays a named eyecatch (definition form or not); `second` is -1 when absent.
  std::function<bool(const std::string& name, bool definition, int second)> playEyecatch;
  std::function<bool(const std::string& name)> eyecatchExists;
  /// kind 0 play, 1 play in (cover), 2 play out.
  std::function<bool(const std::string& type, int kind)> playSceneTrans;
  std::function<bool(const std::string& name)> sceneTransExists;
  /// Refusals fill *refusal.
  std::function<bool(const std::string& name, const std::string& definition, std::string* refusal)> setPreset;
  std::function<bool(const std::string& name, const std::string& definition, std::string* refusal)> define;
};
TransitionQueryBridges& GetTransitionQueryBridges();

/// "message", "menubar", "message,menubar" or "none".
std::string FormatHideTargets(bool message, bool menubar);

/// The field of a local time: "" or "minutes" hour*60+minute, "hour",
/// "minute", "second", "weekday" (0 Sunday), "day", "month" (1..12), "year";
/// -1 for any other name.
int LocalTimeField(std::string_view field, const std::tm& time);

/// The replay mode of System.beginReplay / endReplay.
struct ReplayState {
  bool active = false;
  bool finished = false;  ///< set by the scene_end that ends the replay
  std::string scene;
};
ReplayState& GetReplayState();
/// Ends any scene replay, as System.endReplay does: the flags and the scene
/// name cleared.
void EndAnyReplay();
/// Settles the BGM silence latch when a replay begins (the latch's own
/// reset; tests may swap it, nothing while empty).
std::function<void()>& ReplayBgmReset();

/// ConfigState.get: the named player setting (flags 1/0, skip modes as
/// stored, "dlg.<name>" the dialog flag); 0 for any other key.
int UserConfigValueByName(const UserConfig& config, std::string_view key);

/// A VersionDialog argument as text: strings as they are, booleans 1/0,
/// integral numbers below 1e15 in decimal, other numbers with six decimals.
std::string VersionDialogArgText(const TScriptValue& value);

/// The easing curve of that name at t clamped to [0, 1] (NaN passes), in
/// single precision; *known false for a name that is not a curve.
float EaseCurve(std::string_view name, float t, bool* known);

}  // namespace torvex
