// The rules context of a running sim: the loaded definition, the random
// source and the log, and every operation on the sim state. The state itself
// is the scenario engine's integer variables ("sim_*"), reached through
// SimVars; nothing here keeps state of its own. A SimRules is built for one
// operation and never stored. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "runtime/genres/sim/sim_data.h"

namespace torvex::sim {

/// The scenario variables: name to 32-bit integer.
class SimVars {
 public:
  virtual ~SimVars() = default;
  /// False (value untouched) when the name is absent; never creates it.
  virtual bool Get(const std::string& name, std::int32_t* value) const = 0;
  /// Creates the name when absent.
  virtual void Set(const std::string& name, std::int32_t value) = 0;
  /// Erases every name for which `doomed` answers true.
  virtual void EraseIf(const std::function<bool(const std::string&)>& doomed) = 0;
};

/// Variables kept in a plain map: the empty set of the name checks, and tests.
class SimVarMap final : public SimVars {
 public:
  bool Get(const std::string& name, std::int32_t* value) const override;
  void Set(const std::string& name, std::int32_t value) override { values[name] = value; }
  void EraseIf(const std::function<bool(const std::string&)>& doomed) override;

  std::unordered_map<std::string, std::int32_t> values;
};

/// The value of `name`, or `fallback` when it is absent.
int GetVarOr(const SimVars& vars, const std::string& name, int fallback);

class ISimRandom {
 public:
  virtual ~ISimRandom() = default;
  /// A uniform integer from lo to hi, both included.
  virtual int NextInt(int lo, int hi) = 0;
};

/// Draws nothing: every range answers its low end.
class SimNoRandom final : public ISimRandom {
 public:
  int NextInt(int lo, int /*hi*/) override { return lo; }
};

class ISimLog {
 public:
  virtual ~ISimLog() = default;
  /// One log text, its trailing newline included.
  virtual void Print(const std::string& text) = 0;
};

/// printf into a 2048-byte buffer; longer output is cut there.
std::string FormatSimText(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

/// Every occurrence of `key` replaced, searching on after each insertion.
void ReplaceAllText(std::string* text, std::string_view key, std::string_view replacement);
void ReplaceAllNumber(std::string* text, std::string_view key, int number);

class SimRules final {
 public:
  SimRules(const SimData& data, ISimRandom& random, ISimLog& log) : data(data), random(random), log(log) {}

  /// Erases every "sim_" variable, then writes the start values: turn 1,
  /// each stat's init, zeros for every character and event.
  void ResetState(SimVars& vars) const;
  /// lo when lo >= hi, else the random source's draw from lo to hi.
  int RandomInt(int lo, int hi) const;

  // The calendar: pure functions of a turn number and the definition.

  /// "month", "year", "grade", "weekofmonth"; in the extended calendar also
  /// "day", "period", "weekday". 0 for any other name.
  int CalendarValue(int turn, std::string_view name) const;
  int DayNumber(int turn) const;
  /// The tick the turn lies in: turns, days or weeks by the "tick" setting.
  int TickNumber(int turn) const;
  /// True when the turn is the last of its tick.
  bool IsTickBoundary(int turn) const;
  /// "週", "日" or "ターン".
  std::string UnitName() const;
  /// The units from `turn` to the last turn, both included; 0 past the end.
  int RemainingUnits(int turn) const;
  /// "12 週", or in a day calendar with periods "3 日（放課後）".
  std::string TurnLabel(int turn) const;
  /// date_format with its placeholders filled in.
  std::string FormatDate(int turn) const;

  /// Evaluates a sim expression in the definition's dialect; false with the
  /// first error text. With `no_random`, rand answers its lower bound.
  bool Evaluate(const SimVars& vars, const std::string& text, int* value, std::string* error,
                bool no_random) const;

  // The turn end, and the changes it shares with dates, calls and effects.

  /// Bombs, the weekly heart and the sickness on a tick boundary, the turn's
  /// log line, then the next turn; true when this call passed the last turn.
  bool AdvanceTurn(SimVars& vars) const;
  /// sim_aff_ / sim_heart_ + delta, kept within 0 .. max / heart_max.
  void AddAffection(SimVars& vars, const SimCharacter& character, std::int64_t delta) const;
  void AddHeart(SimVars& vars, const SimCharacter& character, std::int64_t delta) const;
  /// A contact: the last contact is this turn and a lit bomb goes out.
  void TouchContact(SimVars& vars, const SimCharacter& character) const;

  // Conditions, contacts, the phone and the ending.

  /// `fallback` for a blank text; an unreadable one is logged and false.
  bool EvalCondition(const SimVars& vars, const std::string& text, bool fallback) const;
  bool IsCommandAvailable(const SimVars& vars, const SimCommand& command) const;
  /// sim_contact: false with the error for an unknown or unmet character.
  bool Contact(SimVars& vars, const std::string& id, std::string* error) const;
  bool CanPhone(const SimVars& vars) const;
  /// The first ending whose condition holds: its label, sim_ending its
  /// index; empty and 0 when none holds.
  std::string ChooseEnding(SimVars& vars) const;

  // The scenes of a turn.

  /// The first meeting of a character not met yet; false for an unknown ID.
  bool Meet(SimVars& vars, const std::string& id, std::string* error) const;
  /// The next scene label of this turn, empty when nothing is left.
  std::string NextScene(SimVars& vars) const;

  // Effects and assignments.

  /// A command's or the date's effects; stat changes also go to sim_res_.
  void ApplyEffects(SimVars& vars, const std::vector<SimEffect>& effects) const;
  /// sim_set / sim_add of one named value within its limits; false with
  /// the error for a name it refuses.
  bool SetValue(SimVars& vars, const std::string& name, std::int32_t value, bool add, std::string* error) const;

  const SimData& data;
  ISimRandom& random;
  ISimLog& log;
};

/// The highest count of dates and of event showings.
inline constexpr std::int32_t kSimCountMax = 1000000;

/// The current turn: sim_week, 1 when absent.
int SimCurrentTurn(const SimVars& vars);

}  // namespace torvex::sim
