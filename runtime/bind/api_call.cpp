// Result texts and method tables shared by the object files.
#include "runtime/bind/api_call.h"

#include <charconv>
#include <cmath>
#include <string>
#include <system_error>

#include "runtime/bind/store_cap.h"

namespace torvex {

// Ok and Fail both build their text here, so only the returned bool tells them apart; Bare skips
// the prefix. Each of them replaces the whole result, so the last one called wins.
std::string WithLinePrefix(const SimpleScript::Call& call, const std::string& text) {
  return "[Line " + std::to_string(call.line) + "] " + text;
}

bool ApiCall::Ok(std::string_view text) {
  result = WithLinePrefix(call, std::string(text));
  return true;
}

bool ApiCall::Bare(std::string_view text) {
  result = std::string(text);
  return true;
}

bool ApiCall::Fail(std::string_view text) {
  result = WithLinePrefix(call, std::string(text));
  return false;
}

bool ApiCall::FailStoreFull(const StoreCap& cap) {
  // A global command has an empty object, and joining regardless would start the name with a stray
  // dot.
  const std::string name = call.object.empty() ? call.method : call.object + "." + call.method;
  return Fail(name + ": " + std::string(cap.store) + " is full");
}

bool ApiCall::RefusePastCap(const StoreCap& cap) {
  TellStoreFull(cap);
  return FailStoreFull(cap);
}

bool ApiCall::FiniteReal(std::size_t i, double def, double* out) const {
  const double value = Real(i, def);
  if (!std::isfinite(value)) return false;
  *out = value;
  return true;
}

bool ApiCall::WholeInt(std::size_t i, int def, int* out) const {
  // Has comes first because args[i] must not be indexed past its end.
  if (!Has(i) || call.args[i].text.empty()) {
    *out = def;
    return true;
  }
  const std::string& text = call.args[i].text;
  std::size_t first = 0, last = text.size();
  while (first < last && (text[first] == ' ' || text[first] == '\t')) ++first;
  while (last > first && (text[last - 1] == ' ' || text[last - 1] == '\t')) --last;
  // from_chars takes a minus but no plus, so one plus is dropped: "+5" reads as 5. "+-5" and a
  // lone "+" keep theirs and are refused.
  if (last - first > 1 && text[first] == '+' && text[first + 1] != '-') ++first;
  int value = 0;
  const char* begin = text.data() + first;
  const char* end = text.data() + last;
  const auto [stop, ec] = std::from_chars(begin, end, value);
  // Stopping before the end refuses "12px" and "3.5", and ec catches values outside int. Text of
  // blanks alone is refused here, while empty text has already taken def.
  if (begin == end || ec != std::errc() || stop != end) return false;
  *out = value;
  return true;
}

bool ApiCall::FailArgument(std::size_t i) {
  const std::string text = Has(i) ? call.args[i].text : std::string();
  const std::string name = call.object.empty() ? call.method : call.object + "." + call.method;
  return Fail(name + ": argument " + std::to_string(i + 1) +
              " is not a usable number: " + text);
}

bool ApiCall::ReadFinite(std::size_t i, double def, double* out) {
  if (FiniteReal(i, def, out)) return true;
  FailArgument(i);
  return false;
}

bool ApiCall::ReadFiniteInt(std::size_t i, int def, int* out) {
  double value = def;
  // The double serves only as the finiteness check; the stored number comes from Int's own
  // conversion.
  if (!ReadFinite(i, def, &value)) return false;
  *out = Int(i, def);
  return true;
}

bool ApiCall::UnknownMethod() { return Fail("Unknown " + call.object + " method: " + call.method); }

bool RunMethodTable(std::span<const ApiMethod> table, ApiCall& c) {
  // Rows are tried in order, so with duplicate names the first one runs.
  for (const ApiMethod& row : table) {
    if (row.name == c.call.method) return row.fn(c);
  }
  return c.UnknownMethod();
}

}  // namespace torvex
