// Built-in functions and objects of the script language: global functions,
// Math, strings, arrays, JSON, regular expressions and the method dispatch.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/script/script_value.h"

namespace torvex {

class ScriptInterpreter;

/// JSON texts nested deeper than this read as undefined.
inline constexpr int kMaxJsonDepth = 1000;

/// Method call on a value: Math, Array, JSON, regular expressions, strings,
/// arrays, class instances, then the engine-object step and its host call.
TScriptValue CallMethod(ScriptInterpreter& interpreter, const TScriptValue& receiver,
                        const std::string& method, const ValueList& args, std::int64_t line,
                        std::string& output);

/// Argument readers: argument i's number (d when absent), truncated to 32 bits.
double ArgNumber(const ValueList& args, std::size_t i, double d);
std::int32_t ArgInt(const ValueList& args, std::size_t i, std::int32_t d);
std::int32_t ArgIntOr0(const ValueList& args, std::size_t i);
/// As ArgInt, but d when the number lies outside the 32-bit range or is NaN.
std::int32_t ArgIntChecked(const ValueList& args, std::size_t i, std::int32_t d);
/// The numbers 1 and 0.
TScriptValue TruthResult(bool value);

/// parseInt, parseFloat, isNaN, isFinite, Number, String, Boolean; false for
/// any other name.
bool GlobalFunctionCall(std::string_view name, const ValueList& args, TScriptValue* result);

/// Math methods; undefined when not answered (unknown or too few arguments).
TScriptValue MathCall(const std::string& method, const ValueList& args);

/// String methods on s; undefined for unknown names.
/// `repeat` makes at most this many copies.
inline constexpr std::int32_t kMaxRepeatCopies = 10000;
TScriptValue StringCall(const std::string& s, const std::string& method, const ValueList& args);
std::size_t Utf8ByteOffset(std::string_view text, std::int64_t n);
std::string Utf8Substr(std::string_view text, std::int64_t start, std::int64_t count);
std::uint32_t Utf8CodePointAt(std::string_view text, std::int64_t n);

/// Array methods on a copy (value path); `line` is the call's, for the
/// line that tells of a value nested too deep.
TScriptValue ArrayCall(ScriptInterpreter& interpreter, const TScriptValue& array,
                       const std::string& method, const ValueList& args, std::int64_t line,
                       std::string& output);
/// push/pop/shift/unshift/splice/reverse/sort on the array held by the
/// variable `name` (as ScriptInterpreter::VariableRef finds it), in place.
TScriptValue MutateArrayVariable(ScriptInterpreter& interpreter, NameId name,
                                 const std::string& method, const ValueList& args, std::int64_t line,
                                 std::string& output);
/// Elements in sort order: the comparator's order when it is a function or a
/// string, else the default order. Stays inside the array whatever the
/// comparator answers; an exception of the comparator leaves `items` as is.
ValueList SortedItems(ScriptInterpreter& interpreter, const ValueList& items,
                      const TScriptValue* comparator, std::string& output);
/// True for the seven methods that change an array variable in place.
bool IsArrayMutator(const std::string& method);

std::string JsonStringify(const TScriptValue& value);
/// Lenient JSON reading of the first value; *too_deep set when the nesting
/// passed kMaxJsonDepth (the result is then undefined).
TScriptValue JsonParse(std::string_view text, bool* too_deep = nullptr);

TScriptValue MakeRegExpValue(std::string pattern, std::string flags);
bool HasGlobalFlag(const TScriptValue& regexp);
/// test, exec and toString of a regular-expression value.
TScriptValue RegExpCall(const TScriptValue& regexp, const std::string& method, const ValueList& args);
/// match and search with a regular expression or a pattern string.
TScriptValue StringMatch(const std::string& s, const TScriptValue& pattern);
TScriptValue StringSearch(const std::string& s, const TScriptValue& pattern);
/// replace/replaceAll with a regular expression (global forces all matches).
std::string RegexReplaceText(const std::string& s, const TScriptValue& regexp,
                             const std::string& replacement, bool global);
TScriptValue RegexSplitText(const std::string& s, const TScriptValue& regexp);

}  // namespace torvex
