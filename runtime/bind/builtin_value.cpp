#include "runtime/bind/builtin_value.h"

#include <cmath>
#include <cstdint>
#include <charconv>
#include <algorithm>
#include <limits>

namespace torvex {

int BuiltinValue::ToIntClamped(const BuiltinValue& value, int def) {
  constexpr std::int64_t kMin = std::numeric_limits<std::int32_t>::min();
  constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();
  if (!value.isText) {
    if (std::isnan(value.number)) return def;
    const double t = std::trunc(value.number);
    if (t <= static_cast<double>(kMin)) return static_cast<int>(kMin);
    if (t >= static_cast<double>(kMax)) return static_cast<int>(kMax);
    return static_cast<int>(t);
  }
  const std::string& s = value.text;
  std::size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\n' || s[i] == '\r' || s[i] == '\f' ||
                          s[i] == '\v')) {
    ++i;
  }
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  std::int64_t n = 0;
  bool digit = false;
  for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
    digit = true;
    if (n <= kMax + 1) n = n * 10 + (s[i] - '0');
  }
  if (!digit) return def;
  if (negative) n = -n;
  if (n < kMin) return static_cast<int>(kMin);
  if (n > kMax) return static_cast<int>(kMax);
  return static_cast<int>(n);
}

std::string BuiltinValue::ToString(const BuiltinValue& value) {
  if (value.isText) return value.text;
  // "%g" without the locale's decimal mark.
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, value.number, std::chars_format::general, 6);
  return std::string(buf, r.ptr);
}

int BuiltinArgInt(const BuiltinArgs& args, std::size_t i, int def) {
  return i < args.size() ? BuiltinValue::ToIntClamped(args[i], def) : def;
}

std::string BuiltinArgText(const BuiltinArgs& args, std::size_t i, const std::string& def) {
  return i < args.size() ? BuiltinValue::ToString(args[i]) : def;
}

namespace {
std::vector<BuiltinObjectBinder>& Binders() {
  static std::vector<BuiltinObjectBinder> binders;
  return binders;
}
}  // namespace

void AddBuiltinObjectBinder(BuiltinObjectBinder binder) {
  std::vector<BuiltinObjectBinder>& binders = Binders();
  if (binder != nullptr && std::find(binders.begin(), binders.end(), binder) == binders.end()) {
    binders.push_back(binder);
  }
}

bool CallBuiltinObjectBinders(std::string_view object, std::string_view method, const BuiltinArgs& args,
                              BuiltinValue* result) {
  for (BuiltinObjectBinder binder : Binders()) {
    *result = BuiltinValue::Number(1);
    if (binder(object, method, args, result)) return true;
  }
  return false;
}

bool RunBuiltinMethods(std::span<const BuiltinMethod> rows, std::string_view method, const BuiltinArgs& args,
                       BuiltinValue* result) {
  for (const BuiltinMethod& row : rows) {
    if (row.name == method) {
      row.fn(args, result);
      return true;
    }
  }
  return false;
}

}  // namespace torvex
