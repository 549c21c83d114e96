// Script values: makers, conversions, number text and equality.
#include "runtime/script/script_value.h"

#include <pthread.h>

#include <algorithm>
#include <atomic>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <stdexcept>

#include "runtime/core/diag_log.h"

namespace torvex {

namespace script_detail {
// This and the functions below each hand out one shared empty object by reference. Being static,
// it outlives the call and costs no allocation per use.
const std::string& EmptyText() {
  static const std::string empty;
  return empty;
}
const ValueList& EmptyItems() {
  static const ValueList empty;
  return empty;
}
const ValueMap& EmptyMembers() {
  static const ValueMap empty;
  return empty;
}
const std::vector<std::string>& EmptyParams() {
  static const std::vector<std::string> empty;
  return empty;
}
const std::vector<NameId>& EmptyParamIds() {
  static const std::vector<NameId> empty;
  return empty;
}
const StmtList& EmptyBody() {
  static const StmtList empty;
  return empty;
}
}  // namespace script_detail

// Replaces all three parts of a function through one Unshare() call. The tag is not touched here.
void TScriptValue::SetFunction(std::vector<std::string> params, std::vector<NameId> param_ids,
                               StmtList body) {
  Payload& payload = Unshare();
  payload.params = std::move(params);
  payload.param_ids = std::move(param_ids);
  payload.body = std::move(body);
}

// Raises the stored depth so that it stays at least one above the child's: a parent of depth 1
// given a child of depth 3 becomes 4. It never lowers the depth. On false nothing has changed, so
// the caller can still refuse the child.
bool TScriptValue::NoteChild(const TScriptValue& child) {
  const std::uint32_t needed = child.Depth() + 1;
  if (needed <= Depth()) return true;
  if (needed > kMaxValueDepth) return false;
  Unshare().depth = needed;
  return true;
}

// Unlike NoteChild, this sets the exact depth, lower ones included. An equal depth returns without
// calling Unshare().
bool TScriptValue::SetDepth(std::uint32_t depth) {
  if (depth > kMaxValueDepth) return false;
  if (depth != Depth()) Unshare().depth = depth;
  return true;
}

void LogValueTooDeep() {
  DiagLog::Write("[TScript] Value nesting too deep (limit " + std::to_string(kMaxValueDepth) +
                 "): the result is undefined");
}

// Needs a payload, as m_payload is not tested for null. fetch_sub returns the count before the
// decrement, so 1 means this was the last holder. The acquire-release order makes writes by other
// holders visible before the payload is destroyed.
void TScriptValue::ReleasePayload() noexcept {
  if (m_payload->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) DestroyPayload(m_payload);
  m_payload = nullptr;
}

// Nested arrays and objects are freed level by level from a list, not by
// recursion, so that freeing a deep value needs little stack.
void TScriptValue::DestroyPayload(Payload* payload) noexcept {
  // A payload without children needs no list, which spares the common scalar case the vector.
  if (payload->items.empty() && payload->members.empty()) {
    delete payload;
    return;
  }
  std::vector<Payload*> pending{payload};
  // Moves the child's reference out of the child. Clearing m_payload first means that deleting the
  // parent finds nothing left to release there, so no reference is dropped twice. A payload still
  // held elsewhere only loses one count and stays off the list.
  auto take = [&pending](TScriptValue& child) {
    Payload* held = child.m_payload;
    if (!held) return;
    child.m_payload = nullptr;
    if (held->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) pending.push_back(held);
  };
  while (!pending.empty()) {
    Payload* next = pending.back();
    pending.pop_back();
    for (TScriptValue& item : next->items) take(item);
    for (auto& member : next->members) take(member.second);
    // Must follow the two loops: by now the children hold no payloads, so this delete can't
    // descend into them.
    delete next;
  }
}

TScriptValue MakeString(std::string text) {
  TScriptValue value;
  value.tag = ValueTag::String;
  // Empty text is left unset, so MutableText() is not called for it.
  if (!text.empty()) value.MutableText() = std::move(text);
  return value;
}

TScriptValue MakeNamedObject(std::string name) {
  TScriptValue value;
  value.tag = ValueTag::NamedObject;
  if (!name.empty()) value.MutableText() = std::move(name);
  return value;
}

namespace {
// Atomic because the caps can be changed while other threads check them. Relaxed order is enough,
// as each cap is a lone number that guards no other data.
std::atomic<std::size_t> g_array_cap{kMaxArrayItems};
std::atomic<std::size_t> g_member_cap{kMaxObjectMembers};
}  // namespace

// Takes the size the array is about to have, so callers can check before they grow it. A size
// equal to the cap passes.
void CheckArrayLength(std::size_t items) {
  if (items > g_array_cap.load(std::memory_order_relaxed)) throw std::length_error("Array too long");
}

void CheckMemberCount(std::size_t members) {
  if (members > g_member_cap.load(std::memory_order_relaxed)) {
    throw std::length_error("Object has too many members");
  }
}

// Zero restores the built-in limit, so a cap of zero can't be set.
void SetContainerCapsForTesting(std::size_t items, std::size_t members) {
  g_array_cap.store(items == 0 ? kMaxArrayItems : items, std::memory_order_relaxed);
  g_member_cap.store(members == 0 ? kMaxObjectMembers : members, std::memory_order_relaxed);
}

// The depth is one more than that of the deepest item, and 1 for an empty array: [[]] has depth 2.
// If that passes the limit, the items are dropped and a default value comes back with only a log
// line, so callers get no exception.
TScriptValue MakeArray(ValueList items) {
  TScriptValue value;
  value.tag = ValueTag::Array;
  std::uint32_t depth = 1;
  for (const TScriptValue& item : items) depth = std::max(depth, item.Depth() + 1);
  if (!value.SetDepth(depth)) {
    LogValueTooDeep();
    return TScriptValue();
  }
  if (!items.empty()) value.MutableItems() = std::move(items);
  return value;
}

TScriptValue MakeObject() {
  TScriptValue value;
  value.tag = ValueTag::Object;
  // The result can be ignored, since a depth of 1 fails only if the limit is 0.
  static_cast<void>(value.SetDepth(1));
  return value;
}

// Numbers closer to zero than 1e-7 count as false, in step with the tolerance in ValuesEqual, and
// so does NaN, for which the comparison fails. The string "0" is true because only empty text is
// false; arrays and objects are true even when empty.
bool IsTruthy(const TScriptValue& value) {
  switch (value.tag) {
    case ValueTag::Undefined:
    case ValueTag::Null:
      return false;
    case ValueTag::Bool:
      return value.boolValue;
    case ValueTag::Number:
      return std::fabs(value.number) > 1e-7;
    case ValueTag::String:
      return !value.text().empty();
    default:
      return true;
  }
}

namespace {

bool IsCSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool IsHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

}  // namespace

// Reads the longest number at the start and ignores the rest: " 12px" gives 12 with consumed 3, as
// leading space and sign are included. Without a number it returns false with *value 0 and leaves
// *consumed alone. A number out of range still returns true, so callers must look at *out_of_range
// too.
bool ParseNumberPrefix(std::string_view text, double* value, bool* out_of_range,
                       std::size_t* consumed) {
  *value = 0;
  *out_of_range = false;
  std::size_t i = 0;
  while (i < text.size() && IsCSpace(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  // The sign is already taken, but from_chars accepts a minus of its own, so without this test
  // "--5" would be read as a number.
  if (i >= text.size() || text[i] == '+' || text[i] == '-') return false;
  const char* begin = text.data() + i;
  const char* end = text.data() + text.size();
  double result = 0;
  std::from_chars_result parsed{};
  bool hex = false;
  // Hex needs a digit after the prefix. Otherwise "0x" or "0xg" is read as decimal: the value is 0
  // and the x stays unread. The prefix is skipped by hand because from_chars does not accept it.
  if (end - begin >= 3 && begin[0] == '0' && (begin[1] == 'x' || begin[1] == 'X') &&
      (IsHexDigit(begin[2]) || (begin[2] == '.' && end - begin >= 4 && IsHexDigit(begin[3])))) {
    parsed = std::from_chars(begin + 2, end, result, std::chars_format::hex);
    hex = parsed.ec != std::errc::invalid_argument;
  }
  // The general format also accepts "inf" and "nan", so a parse can succeed with a result that
  // isn't finite and without a range error.
  if (!hex) parsed = std::from_chars(begin, end, result, std::chars_format::general);
  if (parsed.ec == std::errc::invalid_argument) return false;
  // from_chars leaves result unchanged in this case and does not say whether the number was too
  // big or too small, so that has to be worked out here.
  if (parsed.ec == std::errc::result_out_of_range) {
    *out_of_range = true;
    // Overflow reads as infinity, underflow as zero, as strtod answers.
    const char* p = hex ? begin + 2 : begin;
    bool big = false;
    // Decide by re-reading as long double: a huge exponent overflows.
    long double wide = 0;
    const auto wide_parsed =
        std::from_chars(p, parsed.ptr, wide, hex ? std::chars_format::hex : std::chars_format::general);
    if (wide_parsed.ec == std::errc()) {
      big = std::fabs(wide) > 1;
    } else {
      // Still out of range in long double: look at the exponent sign.
      for (const char* q = p; q < parsed.ptr; ++q) {
        // "1e99999" has no minus after the e and becomes infinity; "1e-99999" becomes zero.
        if (*q == 'e' || *q == 'E' || *q == 'p' || *q == 'P') {
          big = !(q + 1 < parsed.ptr && q[1] == '-');
          break;
        }
      }
    }
    result = big ? std::numeric_limits<double>::infinity() : 0.0;
  } else if (result != 0 && std::isfinite(result) && std::fabs(result) < std::numeric_limits<double>::min()) {
    *out_of_range = true;  // subnormal: strtod reports a range error
  }
  *value = negative ? -result : result;
  if (consumed) *consumed = static_cast<std::size_t>(parsed.ptr - text.data());
  return true;
}

// A string counts by its leading number, so "12px" is 12 and "abc" is 0. A number out of range is
// also 0 here, not the infinity that ParseNumberPrefix stores.
double ValueToNumber(const TScriptValue& value) {
  switch (value.tag) {
    case ValueTag::Bool:
      return value.boolValue ? 1.0 : 0.0;
    case ValueTag::Number:
      return value.number;
    case ValueTag::String: {
      double n = 0;
      bool range = false;
      if (!ParseNumberPrefix(value.text(), &n, &range) || range) return 0.0;
      return n;
    }
    default:
      return 0.0;
  }
}

// Casting NaN or a double that doesn't fit is undefined in C++, so those all give the smallest
// int32 instead. The range is tested after truncation: 2147483647.9 still fits as 2147483647,
// while 3e9 gives the minimum.
std::int32_t ToInt32Trunc(double value) {
  if (std::isnan(value)) return std::numeric_limits<std::int32_t>::min();
  const double t = std::trunc(value);
  if (t < -2147483648.0 || t > 2147483647.0) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(t);
}

std::int64_t ToInt64Trunc(double value) {
  if (std::isnan(value)) return std::numeric_limits<std::int64_t>::min();
  const double t = std::trunc(value);
  // The upper test is >= because the largest int64 has no exact double; the nearest one is 2^63,
  // which is already too big. The lower bound is exact and allowed.
  if (t < -9223372036854775808.0 || t >= 9223372036854775808.0) {
    return std::numeric_limits<std::int64_t>::min();
  }
  return static_cast<std::int64_t>(t);
}

std::string NumberToText(double x) {
  if (std::isnan(x)) return "NaN";
  if (std::isinf(x)) return x > 0 ? "Infinity" : "-Infinity";
  char buffer[64];
  // Whole numbers below 1e15 fit an int64 exactly and print without point or exponent. Negative
  // zero goes this way too and prints as "0".
  if (x == std::floor(x) && std::fabs(x) < 1e15) {
    const auto r = std::to_chars(buffer, buffer + sizeof(buffer), static_cast<std::int64_t>(x));
    return std::string(buffer, r.ptr);
  }
  // Fifteen significant digits hide binary rounding: 0.1 + 0.2 prints as "0.3".
  const auto r = std::to_chars(buffer, buffer + sizeof(buffer), x, std::chars_format::general, 15);
  std::string text(buffer, r.ptr);
  // to_chars writes at least two exponent digits. The steps below keep the sign and drop leading
  // zeros, so 1e-07 becomes "1e-7" and 1e+15 stays as it is.
  const std::size_t e = text.find('e');
  if (e == std::string::npos) return text;
  std::string mantissa = text.substr(0, e);
  std::string exponent = text.substr(e + 1);
  char sign = '+';
  if (!exponent.empty() && (exponent[0] == '+' || exponent[0] == '-')) {
    sign = exponent[0];
    exponent.erase(0, 1);
  }
  while (exponent.size() > 1 && exponent[0] == '0') exponent.erase(0, 1);
  return mantissa + "e" + sign + exponent;
}

// Escapes just these five characters; other control bytes and UTF-8 pass through as they are. The
// surrounding quotes are left to the caller.
std::string EscapeQuotedText(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  for (char c : text) {
    switch (c) {
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      default: out += c; break;
    }
  }
  return out;
}

namespace {

void AppendScalarDisplayText(const TScriptValue& value, std::string* out) {
  switch (value.tag) {
    case ValueTag::Undefined: *out += "undefined"; break;
    case ValueTag::Null: *out += "null"; break;
    case ValueTag::Bool: *out += value.boolValue ? "true" : "false"; break;
    case ValueTag::Number: *out += NumberToText(value.number); break;
    case ValueTag::String:
      *out += '"';
      *out += EscapeQuotedText(value.text());
      *out += '"';
      break;
    case ValueTag::NamedObject: *out += value.text(); break;
    case ValueTag::Function: *out += "function(){}"; break;
    case ValueTag::RegExp:
      *out += '/';
      *out += value.text();
      *out += '/';
      *out += value.flags();
      break;
    default: *out += "undefined"; break;
  }
}

}  // namespace

// Walks the tree with its own stack instead of recursion. Each round writes one scalar or opens
// one container, then the inner loop closes finished containers until it finds the next value.
// With ", " as separator, [1,[2]] gives "[1, [2]]". A null keep_member keeps all members.
void AppendValueText(const TScriptValue& root, std::string_view separator, ScalarTextWriter scalar,
                     bool (*keep_member)(const std::string& name), std::string* out) {
  // Points into the tree being written, so the tree must not change during the walk. For an array
  // next_member is unused, for an object next_item.
  struct Level {
    const TScriptValue* container;
    std::size_t next_item;
    ValueMap::const_iterator next_member;
    bool first;
  };
  std::vector<Level> open;
  const TScriptValue* value = &root;
  for (;;) {
    if (value->tag == ValueTag::Array) {
      *out += '[';
      open.push_back(Level{value, 0, {}, true});
    } else if (value->tag == ValueTag::Object) {
      *out += '{';
      open.push_back(Level{value, 0, value->members().begin(), true});
    } else {
      scalar(*value, out);
    }
    value = nullptr;
    while (!value && !open.empty()) {
      // The reference dies with pop_back, which is why both closing branches continue at once. New
      // levels are pushed only in the next round, when it is no longer used.
      Level& level = open.back();
      if (level.container->tag == ValueTag::Array) {
        const ValueList& items = level.container->items();
        if (level.next_item == items.size()) {
          *out += ']';
          open.pop_back();
          continue;
        }
        if (!level.first) *out += separator;
        value = &items[level.next_item++];
      } else {
        const ValueMap& members = level.container->members();
        // Skipping comes before the end test and the separator, so a dropped last member leaves no
        // dangling separator.
        while (keep_member && level.next_member != members.end() && !keep_member(level.next_member->first)) {
          ++level.next_member;
        }
        if (level.next_member == members.end()) {
          *out += '}';
          open.pop_back();
          continue;
        }
        if (!level.first) *out += separator;
        *out += '"';
        *out += EscapeQuotedText(level.next_member->first);
        *out += "\":";
        value = &level.next_member->second;
        // Moved on before the member's value is written, so that the walk resumes at the next
        // member after a nested container closes.
        ++level.next_member;
      }
      level.first = false;
    }
    if (!value) return;
  }
}

// Strings are quoted and escaped at the top level too, so the text "a" shows with its quotes;
// ValueToConcatText gives it bare.
std::string ValueToDisplayText(const TScriptValue& value) {
  std::string out;
  AppendValueText(value, ", ", AppendScalarDisplayText, nullptr, &out);
  return out;
}

// Undefined, null, arrays, objects and the other remaining kinds add nothing to a concatenation,
// not even their names.
std::string ValueToConcatText(const TScriptValue& value) {
  switch (value.tag) {
    case ValueTag::Bool: return value.boolValue ? "true" : "false";
    case ValueTag::Number: return NumberToText(value.number);
    case ValueTag::String: return value.text();
    default: return std::string();
  }
}

namespace {

std::size_t Utf8SequenceLength(unsigned char lead) {
  if ((lead & 0xE0) == 0xC0) return 2;
  if ((lead & 0xF0) == 0xE0) return 3;
  if ((lead & 0xF8) == 0xF0) return 4;
  return 1;
}

}  // namespace

// A sequence cut off at the end still counts as one character: i jumps past the size and the loop
// stops. SplitUtf8Chars therefore returns exactly this many pieces.
std::size_t Utf8CharCount(std::string_view text) {
  std::size_t count = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    i += Utf8SequenceLength(static_cast<unsigned char>(text[i]));
    ++count;
  }
  return count;
}

std::vector<std::string> SplitUtf8Chars(std::string_view text) {
  std::vector<std::string> chars;
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t n =
        std::min(Utf8SequenceLength(static_cast<unsigned char>(text[i])), text.size() - i);
    chars.emplace_back(text.substr(i, n));
    i += n;
  }
  return chars;
}

// Different tags are never equal and nothing is converted: true and 1 differ. The number tolerance
// makes 0.1 + 0.2 equal 0.3, but also means that a = b and b = c do not prove a = c. NaN equals
// nothing.
bool ValuesEqual(const TScriptValue& a, const TScriptValue& b) {
  if (a.tag != b.tag) return false;
  switch (a.tag) {
    case ValueTag::Undefined:
    case ValueTag::Null:
      return true;
    case ValueTag::Bool:
      return a.boolValue == b.boolValue;
    case ValueTag::Number:
      return std::fabs(a.number - b.number) < 1e-7;
    case ValueTag::String:
      return a.text() == b.text();
    default:
      return false;
  }
}

// Gives an address in the middle of the thread's stack, for comparison with the current frame: the
// stack grows down, so a frame below it has used more than half. Worked out once per thread and
// then kept, as each thread has its own stack.
const char* ScriptStackLimit() {
  thread_local const char* limit = nullptr;
  if (limit) return limit;
  const auto here = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
  void* low = nullptr;
  std::size_t size = 0;
  pthread_attr_t attr;
  if (pthread_getattr_np(pthread_self(), &attr) == 0) {
    if (pthread_attr_getstack(&attr, &low, &size) != 0) size = 0;
    pthread_attr_destroy(&attr);
  }
  const auto bottom = reinterpret_cast<std::uintptr_t>(low);
  std::uintptr_t address = 0;
  // Also rejects a reported range that does not contain the current frame, as its middle would say
  // nothing about the stack in use.
  if (size == 0 || here <= bottom || here > bottom + size) {
    constexpr std::uintptr_t kFallback = 256u << 10;  // stack unknown: a small budget
    // Allows 256 KiB below the current frame. The test keeps the unsigned subtraction from
    // wrapping to a huge address.
    address = here > kFallback ? here - kFallback : 0;
  } else {
    address = bottom + size / 2;
  }
  limit = reinterpret_cast<const char*>(address);
  return limit;
}

}  // namespace torvex
