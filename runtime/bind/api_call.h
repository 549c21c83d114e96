// Shared by the dispatcher's object files: one call being answered, its
// argument conversions and result texts, and the method tables.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/bind/script_variable_store.h"
#include "runtime/bind/simple_script_call.h"

namespace torvex {

struct ApiStandInObject;
struct StoreCap;

/// One call with the variables it stores into and its result text.
struct ApiCall {
  ScriptVariableStore& variables;
  const SimpleScript::Call& call;
  std::string& result;

  std::size_t Count() const { return call.args.size(); }
  bool Has(std::size_t i) const { return i < call.args.size(); }
  int Int(std::size_t i, int def) const { return Has(i) ? call.args[i].ToInt(def) : def; }
  double Real(std::size_t i, double def) const { return Has(i) ? call.args[i].ToDouble(def) : def; }
  /// Real(i, def) into *out; false, leaving *out alone, when it is NaN or
  /// infinite.
  bool FiniteReal(std::size_t i, double def, double* out) const;
  /// The argument as a whole number into *out (def when absent or empty);
  /// false, leaving *out alone, when its text is anything else than blanks,
  /// a sign and decimal digits in the int range.
  bool WholeInt(std::size_t i, int def, int* out) const;
  /// Fails the call with the argument text: object + "." + method (the
  /// method alone for a global command) + ": argument " + (i + 1) +
  /// " is not a usable number: " + the text.
  bool FailArgument(std::size_t i);
  /// FiniteReal, or FailArgument when the value is not finite: the one
  /// reader of opacities, volumes and ratios given as reals.
  bool ReadFinite(std::size_t i, double def, double* out);
  /// Int(i, def) into *out after the same refusal of a value that reads as
  /// a non-finite number: the reader of volumes given as whole numbers.
  bool ReadFiniteInt(std::size_t i, int def, int* out);
  bool Bool(std::size_t i, bool def) const { return Has(i) ? call.args[i].ToBool(def) : def; }
  std::string Text(std::size_t i, std::string_view def = {}) const {
    return Has(i) ? call.args[i].ToText() : std::string(def);
  }
  /// The argument's `text` unchanged.
  std::string AsWritten(std::size_t i, std::string_view def = {}) const {
    return Has(i) ? call.args[i].text : std::string(def);
  }
  std::uint32_t Color(std::size_t i, std::uint32_t def) const { return Has(i) ? call.args[i].ToColor(def) : def; }

  /// Result text with the line prefix; answers true.
  bool Ok(std::string_view text);
  /// Result text without the prefix; answers true.
  bool Bare(std::string_view text);
  /// Error text with the line prefix; answers false.
  bool Fail(std::string_view text);
  /// "Unknown " + object + " method: " + method; answers false.
  bool UnknownMethod();
  /// The answer of a call its store refused past the cap (the store has
  /// told the line): object + "." + method + ": " + store + " is full";
  /// answers false.
  bool FailStoreFull(const StoreCap& cap);
  /// TellStoreFull, then FailStoreFull: the refusal of a call its handler
  /// finds past the cap.
  bool RefusePastCap(const StoreCap& cap);
  /// Stores into the int variable (a plain store).
  void StoreInt(const std::string& name, int value) { variables.StoreInt(name, value); }
};

using ApiMethodFn = bool (*)(ApiCall& c);

/// One row of an object's method table.
struct ApiMethod {
  std::string_view name;
  ApiMethodFn fn;
};

/// Runs the row whose name matches the method exactly, else the unknown
/// method text.
bool RunMethodTable(std::span<const ApiMethod> table, ApiCall& c);

/// Runs the matching row; a method without a row goes to the object's
/// stand-in table (methods whose bodies are not built yet).
bool RunMethodTableOrStandIn(std::span<const ApiMethod> table, ApiCall& c);

/// Answers a stand-in object's call: the neutral result, the first call of
/// each method logged; unknown methods as any object's.
bool AnswerStandIn(const ApiStandInObject& object, ApiCall& c);
/// Lets every stand-in method log its next call again (tests).
void ForgetLoggedStandInCalls();
/// The stand-in table entry of the object name, or null.
const ApiStandInObject* FindStandInObject(std::string_view object);

/// "true" or "false".
inline const char* TrueFalse(bool on) { return on ? "true" : "false"; }
inline const char* OneZero(bool on) { return on ? "1" : "0"; }

}  // namespace torvex
