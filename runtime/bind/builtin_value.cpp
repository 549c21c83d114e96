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
struct BinderEntry {
  BuiltinObjectNames names = nullptr;
  BuiltinObjectBinder binder = nullptr;
};
std::vector<BinderEntry>& Binders() {
  static std::vector<BinderEntry> binders;
  return binders;
}
}  // namespace

void AddBuiltinObjectBinder(BuiltinObjectNames names, BuiltinObjectBinder binder) {
  std::vector<BinderEntry>& binders = Binders();
  if (names == nullptr || binder == nullptr) return;
  const bool known = std::any_of(binders.begin(), binders.end(), [&](const BinderEntry& e) {
    return e.names == names && e.binder == binder;
  });
  if (!known) binders.push_back({names, binder});
}

BuiltinObjectBinder FindBuiltinObjectBinder(std::string_view object) {
  for (const BinderEntry& entry : Binders()) {
    if (entry.names(object)) return entry.binder;
  }
  return nullptr;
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
