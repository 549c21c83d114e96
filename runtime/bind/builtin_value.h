// The argument and result value of a built-in object method that the script
// language binds directly: a number or a text.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace torvex {

struct BuiltinValue {
  bool isText = false;
  double number = 0.0;
  std::string text;

  static BuiltinValue Number(double n) { return BuiltinValue{false, n, {}}; }
  static BuiltinValue Text(std::string t) { return BuiltinValue{true, 0.0, std::move(t)}; }

  /// A number truncated toward zero and clamped to 32 bits (NaN gives `def`);
  /// a text read as a leading base-10 integer (blanks and a sign allowed,
  /// clamped to 32 bits), `def` when it has no digit.
  static int ToIntClamped(const BuiltinValue& value, int def);
  /// A text unchanged, a number through "%g".
  static std::string ToString(const BuiltinValue& value);
};

using BuiltinArgs = std::vector<BuiltinValue>;

/// Argument `i` as ToIntClamped; `def` when missing.
int BuiltinArgInt(const BuiltinArgs& args, std::size_t i, int def);
/// Argument `i` as ToString; `def` when missing.
std::string BuiltinArgText(const BuiltinArgs& args, std::size_t i, const std::string& def = {});

/// One row of a built-in object's method table.
struct BuiltinMethod {
  std::string_view name;
  void (*fn)(const BuiltinArgs& args, BuiltinValue* result);
};
/// Runs the row named `method`; false when there is none.
bool RunBuiltinMethods(std::span<const BuiltinMethod> rows, std::string_view method, const BuiltinArgs& args,
                       BuiltinValue* result);

/// A built-in object binder: true when it handled object.method. The caller
/// gives the result's first value; a method that answers something sets it.
using BuiltinObjectBinder = bool (*)(std::string_view object, std::string_view method, const BuiltinArgs& args,
                                     BuiltinValue* result);
/// Whether a name is one of a binder's objects.
using BuiltinObjectNames = bool (*)(std::string_view object);
/// Adds the binder of the objects `names` accepts; full-language scripts ask
/// it for every method of those objects instead of the API dispatcher
/// (start-up; a binder already added is not added twice).
void AddBuiltinObjectBinder(BuiltinObjectNames names, BuiltinObjectBinder binder);
/// The binder of the object; null when no binder has it.
BuiltinObjectBinder FindBuiltinObjectBinder(std::string_view object);

}  // namespace torvex
