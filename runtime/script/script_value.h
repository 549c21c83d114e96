// The one value type of the script language and the conversions every
// built-in uses. Values behave as deep copies; storage is shared behind the
// scenes and copied only when a shared container is about to change.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace torvex {

struct ScriptStmt;
using StmtPtr = std::shared_ptr<ScriptStmt>;
using StmtList = std::vector<StmtPtr>;
using NameId = std::uint32_t;

enum class ValueTag : std::int32_t {
  Undefined = 0,
  Null = 1,
  Bool = 2,
  Number = 3,
  String = 4,
  Array = 5,
  Object = 6,
  NamedObject = 7,
  Function = 8,
  RegExp = 9,
};

class TScriptValue;
using ValueList = std::vector<TScriptValue>;
using ValueMap = std::map<std::string, TScriptValue>;

/// Arrays and objects nested deeper than this are refused: the operation that
/// would make one gives undefined and tells the author where
/// (ScriptInterpreter::TellValueTooDeep; LogValueTooDeep where no script
/// line is at hand).
inline constexpr std::uint32_t kMaxValueDepth = 1000;


class TScriptValue final {
 public:
  ValueTag tag = ValueTag::Undefined;
  bool boolValue = false;
  double number = 0.0;

  TScriptValue() = default;
  TScriptValue(const TScriptValue& other);
  TScriptValue(TScriptValue&& other) noexcept;
  TScriptValue& operator=(const TScriptValue& other);
  TScriptValue& operator=(TScriptValue&& other) noexcept;
  ~TScriptValue();

  /// String text, named-object name or regular-expression pattern.
  const std::string& text() const;
  std::string& MutableText();
  const ValueList& items() const;
  /// The elements for change; callers that insert must call NoteChild.
  ValueList& MutableItems();
  const ValueMap& members() const;
  ValueMap& MutableMembers();
  const std::vector<std::string>& params() const;
  const std::vector<NameId>& paramIds() const;
  const StmtList& body() const;
  const std::string& flags() const;
  std::string& MutableFlags();
  /// Makes the value the number n (as assigning MakeNumber(n) would).
  void SetNumber(double n) {
    Release();
    tag = ValueTag::Number;
    boolValue = false;
    number = n;
  }
  /// Sets the parameters and body of a function value.
  void SetFunction(std::vector<std::string> params, std::vector<NameId> param_ids, StmtList body);

  /// Nesting depth of arrays and objects (0 for every other value).
  std::uint32_t Depth() const;
  /// Records that child is now held by this array/object; false (nothing
  /// changed) when the nesting would pass kMaxValueDepth.
  [[nodiscard]] bool NoteChild(const TScriptValue& child);
  /// Sets the recorded depth (a bound taken from a source value); false
  /// (nothing changed) above kMaxValueDepth.
  [[nodiscard]] bool SetDepth(std::uint32_t depth);

 private:
  struct Payload;
  Payload* m_payload = nullptr;
  Payload& Unshare();
  void Release() noexcept;
  void ReleasePayload() noexcept;
  static void DestroyPayload(Payload* payload) noexcept;
};

// Container storage of a value: one block, shared by copies and copied before
// a change while shared. The reference count is atomic because parsed trees
// (and the literal values in them) may be read by several threads.
struct TScriptValue::Payload {
  std::atomic<std::uint32_t> refs{1};
  std::uint32_t depth = 0;  // nesting of arrays/objects held below the value
  std::string text;
  ValueList items;
  ValueMap members;
  std::string flags;
  std::vector<std::string> params;
  std::vector<NameId> param_ids;
  StmtList body;

  Payload() = default;
  Payload(const Payload& other)
      : depth(other.depth), text(other.text), items(other.items), members(other.members),
        flags(other.flags), params(other.params), param_ids(other.param_ids), body(other.body) {}
};

inline TScriptValue::TScriptValue(const TScriptValue& other)
    : tag(other.tag), boolValue(other.boolValue), number(other.number), m_payload(other.m_payload) {
  if (m_payload) m_payload->refs.fetch_add(1, std::memory_order_relaxed);
}
inline TScriptValue::TScriptValue(TScriptValue&& other) noexcept
    : tag(other.tag), boolValue(other.boolValue), number(other.number), m_payload(other.m_payload) {
  other.m_payload = nullptr;
}
inline TScriptValue& TScriptValue::operator=(const TScriptValue& other) {
  if (other.m_payload) other.m_payload->refs.fetch_add(1, std::memory_order_relaxed);
  Release();
  tag = other.tag;
  boolValue = other.boolValue;
  number = other.number;
  m_payload = other.m_payload;
  return *this;
}
inline TScriptValue& TScriptValue::operator=(TScriptValue&& other) noexcept {
  if (this != &other) {
    Payload* taken = other.m_payload;
    other.m_payload = nullptr;
    Release();
    tag = other.tag;
    boolValue = other.boolValue;
    number = other.number;
    m_payload = taken;
  }
  return *this;
}
inline TScriptValue::~TScriptValue() { Release(); }
inline void TScriptValue::Release() noexcept {
  if (m_payload) ReleasePayload();  // scalars hold no storage: no call
}
inline TScriptValue::Payload& TScriptValue::Unshare() {
  if (!m_payload) {
    m_payload = new Payload();
  } else if (m_payload->refs.load(std::memory_order_acquire) != 1) {
    Payload* copy = new Payload(*m_payload);
    Release();
    m_payload = copy;
  }
  return *m_payload;
}

/// Strings longer than this are refused (std::length_error "String too
/// long") instead of exhausting memory.
inline constexpr std::size_t kMaxStringBytes = std::size_t{512} << 20;

/// Arrays of more elements, and objects of more members, are refused
/// (std::length_error "Array too long", "Object has too many members"), so
/// that a loop that adds without end stops near a hundred megabytes of one
/// container's own storage, not at the machine's last page: an element is
/// 24 bytes (a full array of numbers is 96 MiB; a grid of 2048 x 2048 cells
/// fits), a member about a hundred with its name and tree node.
inline constexpr std::size_t kMaxArrayItems = std::size_t{1} << 22;
inline constexpr std::size_t kMaxObjectMembers = std::size_t{1} << 20;
/// Throw std::length_error when a container would hold more than its cap.
void CheckArrayLength(std::size_t items);
void CheckMemberCount(std::size_t members);
/// Smaller caps for tests (0: the normal one).
void SetContainerCapsForTesting(std::size_t items, std::size_t members);

namespace script_detail {
const std::string& EmptyText();
const ValueList& EmptyItems();
const ValueMap& EmptyMembers();
const std::vector<std::string>& EmptyParams();
const std::vector<NameId>& EmptyParamIds();
const StmtList& EmptyBody();
}  // namespace script_detail

inline const std::string& TScriptValue::text() const {
  return m_payload ? m_payload->text : script_detail::EmptyText();
}
inline std::string& TScriptValue::MutableText() { return Unshare().text; }
inline const ValueList& TScriptValue::items() const {
  return m_payload ? m_payload->items : script_detail::EmptyItems();
}
inline ValueList& TScriptValue::MutableItems() { return Unshare().items; }
inline const ValueMap& TScriptValue::members() const {
  return m_payload ? m_payload->members : script_detail::EmptyMembers();
}
inline ValueMap& TScriptValue::MutableMembers() { return Unshare().members; }
inline const std::vector<std::string>& TScriptValue::params() const {
  return m_payload ? m_payload->params : script_detail::EmptyParams();
}
inline const std::vector<NameId>& TScriptValue::paramIds() const {
  return m_payload ? m_payload->param_ids : script_detail::EmptyParamIds();
}
inline const StmtList& TScriptValue::body() const {
  return m_payload ? m_payload->body : script_detail::EmptyBody();
}
inline const std::string& TScriptValue::flags() const {
  return m_payload ? m_payload->flags : script_detail::EmptyText();
}
inline std::string& TScriptValue::MutableFlags() { return Unshare().flags; }
inline std::uint32_t TScriptValue::Depth() const { return m_payload ? m_payload->depth : 0; }

/// Thrown by a script `throw`; carries the thrown value only.
struct ScriptException {
  TScriptValue value;
};

/// Thrown at a script function's call once the engine's quit request is
/// seen there: it passes every script `try` and ends the run, which the
/// engine counts as ended by the quit.
struct ScriptQuitUnwind {};

inline TScriptValue MakeUndefined() { return TScriptValue(); }
inline TScriptValue MakeNull() {
  TScriptValue value;
  value.tag = ValueTag::Null;
  return value;
}
inline TScriptValue MakeBool(bool b) {
  TScriptValue value;
  value.tag = ValueTag::Bool;
  value.boolValue = b;
  return value;
}
inline TScriptValue MakeNumber(double n) {
  TScriptValue value;
  value.tag = ValueTag::Number;
  value.number = n;
  return value;
}
/// Writes the log line of a refused nesting (see kMaxValueDepth) that no
/// script line is known for.
void LogValueTooDeep();

TScriptValue MakeString(std::string text);
TScriptValue MakeNamedObject(std::string name);
/// An array of the items; undefined (logged) when they nest too deep.
TScriptValue MakeArray(ValueList items = {});
TScriptValue MakeObject();

/// Truthiness: numbers need a magnitude above 1e-7; containers are true.
bool IsTruthy(const TScriptValue& value);
/// Booleans 1/0, numbers as they are, strings by their leading number, else 0.
double ValueToNumber(const TScriptValue& value);
/// Script number text: integers plainly, others as %.15g with a short exponent.
std::string NumberToText(double value);
/// Text of any value for host-call arguments and messages.
std::string ValueToDisplayText(const TScriptValue& value);
/// Writes the text of a value that is no array or object.
using ScalarTextWriter = void (*)(const TScriptValue& value, std::string* out);
/// Appends the text of a value, walking arrays and objects without recursion:
/// [elements] and {"name":member, ...} joined by `separator`, every other
/// value through `scalar`; members whose name `keep_member` (when given)
/// refuses are left out.
void AppendValueText(const TScriptValue& value, std::string_view separator, ScalarTextWriter scalar,
                     bool (*keep_member)(const std::string& name), std::string* out);
/// Text appended by string concatenation (empty for non-scalars).
std::string ValueToConcatText(const TScriptValue& value);
/// Escapes tab, LF, CR, double quote and backslash with a backslash.
std::string EscapeQuotedText(std::string_view text);
/// Characters of UTF-8 text counted by lead byte.
std::size_t Utf8CharCount(std::string_view text);
/// The text cut at the same character boundaries.
std::vector<std::string> SplitUtf8Chars(std::string_view text);
/// Equality of the language: same tag, numbers within 1e-7, containers never.
bool ValuesEqual(const TScriptValue& a, const TScriptValue& b);

/// The C library's string-to-double reading of the longest numeric prefix
/// (white space, sign, decimal, 0x hexadecimal, inf/nan words), without the
/// locale. Returns false when no prefix is a number; *out_of_range is set when
/// the value overflows or underflows a double.
bool ParseNumberPrefix(std::string_view text, double* value, bool* out_of_range,
                       std::size_t* consumed = nullptr);
/// Truncation toward zero to 32 bits; NaN and out-of-range give INT32_MIN.
std::int32_t ToInt32Trunc(double value);
/// Truncation toward zero to 64 bits; NaN and out-of-range give INT64_MIN.
std::int64_t ToInt64Trunc(double value);

/// The lowest stack address that nested parsing, evaluation and script calls
/// may reach on the calling thread: the lower half of the thread's stack
/// stays free for the work they call (host calls, printing deep values).
const char* ScriptStackLimit();
/// Whether the calling code has passed ScriptStackLimit() (`limit`). The
/// stack pointer is read directly where possible: taking the frame address
/// would give every caller a frame pointer.
inline bool StackPast(const char* limit) {
  const char* here;
#if defined(__x86_64__)
  asm("mov %%rsp, %0" : "=r"(here));
#elif defined(__aarch64__)
  asm("mov %0, sp" : "=r"(here));
#else
  here = static_cast<const char*>(__builtin_frame_address(0));
#endif
  return here < limit;
}

}  // namespace torvex
