// Global functions, Math, argument readers and the method dispatch on values.
#include "runtime/script/script_builtins.h"

#include <cmath>
#include <limits>

#include "runtime/core/debug_log.h"
#include "runtime/core/engine_random.h"
#include "runtime/script/script_interpreter.h"

namespace torvex {

namespace {

// A repeat count past the copies made is cut without failing; the first cut
// of a run says so.
void NoteRepeatCut(ScriptInterpreter& interpreter, const ValueList& args, std::int64_t line) {
  // An absent count reads as 0, so it never gets as far as the log.
  const std::int32_t n = ArgIntOr0(args, 0);
  if (n <= kMaxRepeatCopies || interpreter.repeatCutLogged) return;
  interpreter.repeatCutLogged = true;
  DebugLog("[TScript] [Line " + std::to_string(line) + "] repeat(" + std::to_string(n) + ") は " +
           std::to_string(kMaxRepeatCopies) + " 回までなので " + std::to_string(kMaxRepeatCopies) +
           " 回にした（この実行で 1 度だけ書く）\n");
}

}  // namespace

// ---------------------------------------------------------------------------
// Argument readers

double ArgNumber(const ValueList& args, std::size_t i, double d) {
  // d stands in only for an argument that is absent. One that is present but converts to NaN is
  // handed on as NaN.
  return i < args.size() ? ValueToNumber(args[i]) : d;
}

std::int32_t ArgInt(const ValueList& args, std::size_t i, std::int32_t d) {
  return i < args.size() ? ToInt32Trunc(ValueToNumber(args[i])) : d;
}

std::int32_t ArgIntOr0(const ValueList& args, std::size_t i) { return ArgInt(args, i, 0); }

// The range test runs on the untruncated number, so 2147483647.5 gives d although its whole part
// would fit. It has to come before the cast, because casting a double outside the int32 range is
// undefined in C++.
std::int32_t ArgIntChecked(const ValueList& args, std::size_t i, std::int32_t d) {
  const double n = ArgNumber(args, i, d);
  if (std::isnan(n) || n < -2147483648.0 || n > 2147483647.0) return d;
  return static_cast<std::int32_t>(std::trunc(n));
}

TScriptValue TruthResult(bool value) { return MakeNumber(value ? 1.0 : 0.0); }

// ---------------------------------------------------------------------------
// Global functions

namespace {

// Reads the longest run of digits valid in the radix and ignores what follows: "12px" gives 12,
// "0x1F" gives 31, and "px" gives NaN because no digit was read.
TScriptValue ParseIntValue(const ValueList& args) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  if (args.empty()) return MakeNumber(nan);
  std::string text;
  if (args[0].tag == ValueTag::String) {
    text = args[0].text();
  } else {
    // A value that is not a string is cut to a whole number first and then read as decimal text,
    // so parseInt(3.9) reads "3" and parseInt(10, 2) reads "10" in base 2 and gives 2.
    text = std::to_string(ToInt64Trunc(ValueToNumber(args[0])));
  }
  int radix = 10;
  if (args.size() > 1) {
    radix = ToInt32Trunc(ValueToNumber(args[1]));
    // An explicit radix of 0 is refused like any other outside 2 to 36; ten applies only when the
    // argument is absent.
    if (radix < 2 || radix > 36) return MakeNumber(nan);
  }
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  if (i >= text.size()) return MakeNumber(nan);
  bool negative = false;
  if (text[i] == '-' || text[i] == '+') {
    negative = text[i] == '-';
    ++i;
  }
  // Tested after the sign, so "-0x10" gives -16. The prefix counts only in radix 10 or 16, since
  // in radix 36 the x is itself a digit. Its 0 is skipped without setting `any`, so a bare "0x"
  // gives NaN.
  if ((radix == 10 || radix == 16) && text.size() - i >= 2 && text[i] == '0' &&
      (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    i += 2;
    radix = 16;
  }
  // Unsigned, so that a digit run too long for 64 bits wraps in a defined way.
  std::uint64_t value = 0;
  bool any = false;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    // 99 is above every permitted radix, so a character that is neither digit nor letter ends the
    // loop through the same test as a digit that is too large: "789" in radix 8 stops at the 8 and
    // gives 7.
    int digit = 99;
    if (c >= '0' && c <= '9') digit = c - '0';
    else if (c >= 'a' && c <= 'z') digit = c - 'a' + 10;
    else if (c >= 'A' && c <= 'Z') digit = c - 'A' + 10;
    if (digit >= radix) break;
    value = value * static_cast<std::uint64_t>(radix) + static_cast<std::uint64_t>(digit);
    any = true;
  }
  if (!any) return MakeNumber(nan);
  // Negation modulo 2^64: 5 becomes 2^64 - 5, which the signed cast below reads as -5.
  if (negative) value = 0 - value;
  return MakeNumber(static_cast<double>(static_cast<std::int64_t>(value)));
}

}  // namespace

// *result is written only when the name is known; on false it is left as it was. Without arguments
// the answers differ by name: NaN for parseInt and parseFloat, true for isNaN, false for isFinite
// and Boolean, 0 for Number, an empty string for String.
bool GlobalFunctionCall(std::string_view name, const ValueList& args, TScriptValue* result) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  if (name == "parseInt") {
    *result = ParseIntValue(args);
  } else if (name == "parseFloat") {
    if (args.empty()) {
      *result = MakeNumber(nan);
    } else if (args[0].tag == ValueTag::Number) {
      *result = MakeNumber(args[0].number);
    } else {
      double value = 0;
      bool range = false;
      // A prefix that parses but is flagged as out of range gives NaN, not infinity or a clamped
      // value.
      const bool ok = ParseNumberPrefix(args[0].text(), &value, &range);
      *result = MakeNumber(ok && !range ? value : nan);
    }
  } else if (name == "isNaN") {
    *result = MakeBool(args.empty() || std::isnan(ValueToNumber(args[0])));
  } else if (name == "isFinite") {
    *result = MakeBool(!args.empty() && std::isfinite(ValueToNumber(args[0])));
  } else if (name == "Number") {
    *result = MakeNumber(args.empty() ? 0.0 : ValueToNumber(args[0]));
  } else if (name == "String") {
    if (args.empty()) {
      *result = MakeString(std::string());
    } else {
      const TScriptValue& a = args[0];
      switch (a.tag) {
        case ValueTag::String: *result = a; break;
        case ValueTag::Number: *result = MakeString(NumberToText(a.number)); break;
        case ValueTag::Bool: *result = MakeString(a.boolValue ? "true" : "false"); break;
        case ValueTag::Null: *result = MakeString("null"); break;
        // Every tag without a case of its own lands here, so an array or an object also reads as
        // "undefined".
        default: *result = MakeString("undefined"); break;
      }
    }
  } else if (name == "Boolean") {
    *result = MakeBool(!args.empty() && IsTruthy(args[0]));
  } else {
    return false;
  }
  return true;
}

// ---------------------------------------------------------------------------
// Math

namespace {

// Seeds of randomSeed and seedAll: the number as an unsigned 64-bit integer.
std::uint64_t SeedFromNumber(double n) {
  // 2^63 and 2^64 are exact as doubles, so the comparisons below have no rounding at the borders.
  constexpr double kTwo63 = 9223372036854775808.0;
  constexpr double kTwo64 = 18446744073709551616.0;
  // NaN and numbers too large for 64 bits share one fixed seed, bit 63 alone, as do those below
  // -2^63 further down. No cast is reached with a value it cannot hold.
  if (std::isnan(n) || n >= kTwo64) return std::uint64_t{1} << 63;
  const double t = std::trunc(n);
  if (t >= kTwo63) return static_cast<std::uint64_t>(t);
  if (t < -kTwo63) return std::uint64_t{1} << 63;
  // A negative number goes through the signed type, because casting a negative double straight to
  // unsigned is undefined. -1 becomes 2^64 - 1.
  return static_cast<std::uint64_t>(static_cast<std::int64_t>(t));
}

}  // namespace

// Tries the one-argument table, then min and max, then the two-argument functions, then the random
// generators. CallMethod takes an undefined result as an unknown method, so a known name with too
// few arguments, such as pow(2), is reported the same way.
TScriptValue MathCall(const std::string& method, const ValueList& args) {
  const std::size_t count = args.size();
  const double x = count > 0 ? ValueToNumber(args[0]) : 0.0;
  const double y = count > 1 ? ValueToNumber(args[1]) : 0.0;
  if (count >= 1) {
    // Arguments after the first are ignored by these. std::round takes halves away from zero, so
    // round(-2.5) gives -3, and sign gives 0 for NaN because both of its comparisons fail.
    static const std::pair<const char*, double (*)(double)> kOne[] = {
        {"floor", [](double v) { return std::floor(v); }},
        {"ceil", [](double v) { return std::ceil(v); }},
        {"round", [](double v) { return std::round(v); }},
        {"abs", [](double v) { return std::fabs(v); }},
        {"sqrt", [](double v) { return std::sqrt(v); }},
        {"cbrt", [](double v) { return std::cbrt(v); }},
        {"sin", [](double v) { return std::sin(v); }},
        {"cos", [](double v) { return std::cos(v); }},
        {"tan", [](double v) { return std::tan(v); }},
        {"asin", [](double v) { return std::asin(v); }},
        {"acos", [](double v) { return std::acos(v); }},
        {"atan", [](double v) { return std::atan(v); }},
        {"exp", [](double v) { return std::exp(v); }},
        {"log", [](double v) { return std::log(v); }},
        {"log2", [](double v) { return std::log2(v); }},
        {"log10", [](double v) { return std::log10(v); }},
        {"trunc", [](double v) { return std::trunc(v); }},
        {"sign", [](double v) { return v > 0 ? 1.0 : (v < 0 ? -1.0 : 0.0); }},
    };
    for (const auto& [name, function] : kOne) {
      if (method == name) return MakeNumber(function(x));
    }
    if (method == "min" || method == "max") {
      const bool is_min = method == "min";
      double result = x;
      for (std::size_t i = 1; i < count; ++i) {
        const double v = ValueToNumber(args[i]);
        // Comparisons with NaN are false, so a later NaN is passed over while a leading one stays:
        // min(1, NaN) gives 1 and min(NaN, 1) gives NaN.
        if (is_min ? v < result : v > result) result = v;
      }
      return MakeNumber(result);
    }
  }
  if (count >= 2) {
    if (method == "pow") return MakeNumber(std::pow(x, y));
    if (method == "atan2") return MakeNumber(std::atan2(x, y));
    // Only the first two arguments count: hypot(3, 4, 12) gives 5.
    if (method == "hypot") return MakeNumber(std::sqrt(x * x + y * y));
  }
  EngineRandom& random = GetEngineRandom();
  if (method == "random") {
    // The argument count picks the form: none for a double, one for an integer with 0 as the lower
    // argument, two for both bounds. mtRandom below follows the same pattern on the Mt methods.
    if (count == 0) return MakeNumber(random.NextDouble());
    if (count == 1) return MakeNumber(random.NextInt(0, ArgIntOr0(args, 0)));
    return MakeNumber(random.NextInt(ArgIntOr0(args, 0), ArgIntOr0(args, 1)));
  }
  if (method == "mtRandom") {
    if (count == 0) return MakeNumber(random.MtNextDouble());
    if (count == 1) return MakeNumber(random.MtNextInt(0, ArgIntOr0(args, 0)));
    return MakeNumber(random.MtNextInt(ArgIntOr0(args, 0), ArgIntOr0(args, 1)));
  }
  if (method == "randomSeed") {
    // The seeding methods answer 1 when they seeded and 0 when no seed was given, in which case
    // the generator is left alone.
    if (count == 0) return MakeNumber(0);
    random.PcgSeed(SeedFromNumber(x), 1);
    return MakeNumber(1);
  }
  if (method == "mtRandomSeed") {
    if (count == 0) return MakeNumber(0);
    // Keeps the low 32 bits of the signed 64-bit value, so a seed of -1 becomes 4294967295.
    random.MtSeed(static_cast<std::uint32_t>(static_cast<std::uint64_t>(ToInt64Trunc(x))));
    return MakeNumber(1);
  }
  if (method == "seedAll") {
    if (count == 0) return MakeNumber(0);
    random.Reseed(SeedFromNumber(x));
    return MakeNumber(1);
  }
  return TScriptValue();
}

// ---------------------------------------------------------------------------
// Method dispatch

namespace {

TScriptValue ClassMethodCall(ScriptInterpreter& interpreter, const TScriptValue& receiver,
                             const std::string& method, const ValueList& args, std::string& output) {
  const ValueMap& members = receiver.members();
  const auto klass_member = members.find("__class");
  // A plain object has no usable "__class" text, so a method call on it gives undefined without
  // any message.
  if (klass_member == members.end() || klass_member->second.tag != ValueTag::String) {
    return TScriptValue();
  }
  // The shared pointer is held until the call returns, which keeps the method found below alive
  // while its body runs.
  const std::shared_ptr<const ScriptClass> klass = interpreter.FindClass(klass_member->second.text());
  if (!klass) return TScriptValue();
  const auto found = klass->methods.find(method);
  if (found == klass->methods.end()) return TScriptValue();
  ValueList copies = args;
  // The callee gets the address of this local value, so `self` does not depend on the storage
  // behind `receiver` while script code runs.
  const TScriptValue self = receiver;
  return interpreter.CallFunction(found->second, copies, &self, output);
}

}  // namespace

TScriptValue CallMethod(ScriptInterpreter& interpreter, const TScriptValue& receiver,
                        const std::string& method, const ValueList& args, std::int64_t line,
                        std::string& output) {
  switch (receiver.tag) {
    case ValueTag::NamedObject: {
      const std::string& name = receiver.text();
      if (name == "Math") {
        TScriptValue result = MathCall(method, args);
        // Undefined is MathCall's only sign of failure, so a Math method that could rightly answer
        // undefined would be reported as unknown here.
        if (result.tag == ValueTag::Undefined) {
          AppendRunOutput(output, "[Line " + std::to_string(line) + "] Unknown Math method: " + method);
        }
        return result;
      }
      if (name == "Array") {
        if (method == "isArray") return MakeBool(!args.empty() && args[0].tag == ValueTag::Array);
        return TScriptValue();
      }
      if (name == "JSON") {
        if (method == "stringify") {
          return MakeString(args.empty() ? std::string("undefined") : JsonStringify(args[0]));
        }
        if (method == "parse") {
          // Arguments that are not strings are not converted to text first: JSON.parse(5) gives
          // undefined.
          if (args.empty() || args[0].tag != ValueTag::String) return TScriptValue();
          // The answer stays quiet (no message, no exception); the author
          // learns of the cut in the logs.
          bool too_deep = false;
          TScriptValue result = JsonParse(args[0].text(), &too_deep);
          if (too_deep) {
            interpreter.TellFault(line, "JSON nesting too deep (limit " + std::to_string(kMaxJsonDepth) + ")",
                                  "JSON.parse は undefined を返しました");
          }
          return result;
        }
        return TScriptValue();
      }
      TScriptValue result;
      // The hook is optional and sees the call first; the host call runs only when the hook is
      // unset or answers false. Math, Array and JSON have returned by now, so neither step can
      // replace them.
      if (interpreter.engineObjectCall &&
          interpreter.engineObjectCall(interpreter, receiver, method, args, line, output, &result)) {
        return result;
      }
      return interpreter.NamedObjectHostCall(receiver, method, args, line, output);
    }
    case ValueTag::RegExp:
      return RegExpCall(receiver, method, args);
    case ValueTag::String:
      // The note is made here because StringCall receives neither the interpreter nor the line.
      if (method == "repeat") NoteRepeatCut(interpreter, args, line);
      return StringCall(receiver.text(), method, args);
    case ValueTag::Array:
      return ArrayCall(interpreter, receiver, method, args, line, output);
    case ValueTag::Object:
      return ClassMethodCall(interpreter, receiver, method, args, output);
    default:
      return TScriptValue();
  }
}

}  // namespace torvex
