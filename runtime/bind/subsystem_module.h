// A subsystem as one module: its name and the rows by which it joins the
// engine (script objects with their method tables and the engine-query rows
// that answer inside expressions, scenario commands, frame steps) and its
// start and stop. The composition root lists the modules once and hands the
// list to the dispatcher, the script languages, the scenario player and the
// frame tick; each reads the modules' rows after its own built-in rows.
// Rows are data; what a module keeps between calls lives in objects the
// module owns. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "runtime/bind/api_call.h"
#include "runtime/bind/api_stand_in.h"
#include "runtime/bind/builtin_value.h"
#include "runtime/core/shell/run_loop.h"

namespace torvex {

/// Which argument counts an engine-query row takes.
enum class QueryGuard : std::uint8_t { Any, AtLeast, Exactly, Between };
/// Whether `count` arguments pass the guard (low: AtLeast/Exactly count,
/// Between lower bound; high: Between upper bound).
bool QueryGuardHolds(QueryGuard guard, std::uint8_t low, std::uint8_t high, std::size_t count);

/// One argument of an expression call as a module's query row reads it,
/// converted by the script language.
struct ModuleQueryArg {
  double number = 0.0;       ///< the value as a number
  std::int32_t integer = 0;  ///< that number truncated to 32 bits (NaN and out of range -2^31)
  bool isString = false;
  std::string text;          ///< a string's text, else empty
};

/// One expression call on a module's object.
struct ModuleQuery {
  std::string_view object;
  std::string_view method;
  std::span<const ModuleQueryArg> args;

  std::size_t Count() const { return args.size(); }
  double Num(std::size_t i, double d = 0.0) const { return i < args.size() ? args[i].number : d; }
  std::int32_t Int(std::size_t i, std::int32_t d = 0) const { return i < args.size() ? args[i].integer : d; }
  /// The text of a string argument; empty for any other value.
  std::string Text(std::size_t i) const { return i < args.size() ? args[i].text : std::string(); }
};

/// A query row's answer (a number or a text); no value lets the search go
/// on, to the next row of the name and then to the host call.
using ModuleQueryFn = std::optional<BuiltinValue> (*)(const ModuleQuery& query);

/// The answers of a query row whose owner is not built yet: 0, or -1 (a
/// thing not found); each logs the first call of its object and method.
std::optional<BuiltinValue> QueryStandInZero(const ModuleQuery& query);
std::optional<BuiltinValue> QueryStandInMinusOne(const ModuleQuery& query);

struct ModuleQueryRow {
  std::string_view method;
  ModuleQueryFn fn;
  QueryGuard guard = QueryGuard::Any;
  std::uint8_t low = 0;   ///< AtLeast/Exactly count, Between lower bound
  std::uint8_t high = 0;  ///< Between upper bound
};

/// One script object of a module. Calls of both script languages that no
/// query row answers reach `methods` through the dispatcher; a method
/// without a row goes to `standIn` when there is one.
struct ModuleObject {
  std::string_view name;
  std::span<const ApiMethod> methods = {};
  std::span<const ModuleQueryRow> queries = {};
  const ApiStandInObject* standIn = nullptr;
  /// Answers every method `methods` does not hold, for an object whose
  /// methods are registered at run time; null for none.
  bool (*anyMethod)(ApiCall& c) = nullptr;
};

/// What a module's scenario command may do in the running scenario; the
/// scenario player implements it and hands it in with each command.
class ScenarioCommandHost {
 public:
  virtual ~ScenarioCommandHost() = default;
  virtual void SetVar(const std::string& name, int value) = 0;
  /// False when the variable does not exist.
  virtual bool GetVar(const std::string& name, int* value) const = 0;
  /// False with an error text when the target cannot be resolved.
  virtual bool Jump(const std::string& target, std::string* error) = 0;
  /// Runs a system-script file by name.
  virtual bool RunScript(const std::string& script) = 0;
};

/// One scenario command as a module's handler sees it.
struct ModuleCommand {
  const SimpleScript::Call& call;
  const std::string& name;  ///< the command name, lower-cased
  std::string& result;
  ScenarioCommandHost& host;

  std::size_t Count() const { return call.args.size(); }
  int Int(std::size_t i, int d) const { return i < call.args.size() ? call.args[i].ToInt(d) : d; }
  double Real(std::size_t i, double d) const { return i < call.args.size() ? call.args[i].ToDouble(d) : d; }
  std::string Text(std::size_t i) const { return i < call.args.size() ? call.args[i].ToText() : std::string(); }
  /// Stores the result text with the line prefix and answers `ok`.
  bool Reply(bool ok, std::string_view text) {
    result = WithLinePrefix(call, std::string(text));
    return ok;
  }
};

struct ModuleCommandRow {
  std::string_view name;  ///< lower case
  bool (*fn)(ModuleCommand& command);
};

/// A step of the frame tick. With `inWaits` it also runs in the frames drawn
/// inside a script's or scenario's wait; either way it is handed the time
/// since its own last run (clamped like a frame's time), never the zero a
/// frame drawn inside a wait carries.
struct ModuleFrameStep {
  FrameStage stage;
  std::string_view name;
  void (*fn)(const FrameTime& time);
  bool inWaits = false;
};

struct SubsystemModule {
  std::string_view name;
  std::span<const ModuleObject> objects = {};
  std::span<const ModuleCommandRow> commands = {};
  std::span<const ModuleFrameStep> frameSteps = {};
};

/// The modules in the composition root's order, with the lookups the
/// readers share. Holds pointers only; the modules outlive it.
class SubsystemModules final {
 public:
  SubsystemModules() = default;
  explicit SubsystemModules(std::span<const SubsystemModule* const> modules) : m_modules(modules) {}

  std::span<const SubsystemModule* const> modules() const { return m_modules; }
  /// The first module object of that name, or null.
  const ModuleObject* FindObject(std::string_view name) const;
  /// The first command row of that (lower-case) name, or null.
  const ModuleCommandRow* FindCommand(std::string_view name) const;
  /// Answers the call with the first row of the object and method whose
  /// guard holds and whose handler answers; false when none does.
  bool AnswerQuery(const ModuleQuery& query, BuiltinValue* result) const;

 private:
  std::span<const SubsystemModule* const> m_modules;
};

}  // namespace torvex
