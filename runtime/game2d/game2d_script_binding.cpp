/*
 * Turns script calls into handler calls: Call joins object and method into a full name, finds it
 * in the lazily built registry and passes the arguments on as Values. The installed hooks decide
 * which mode families join that registry and where shared methods are forwarded, so they must be
 * in place before the handlers that rely on them are called. Mode guards answer methods used in
 * the wrong mode with a neutral value and share one set of names already warned about.
 */
#include "runtime/game2d/game2d_script_binding.h"

#include <atomic>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <set>

#include <locale.h>

#include "runtime/game2d/game2d_log.h"
#include "runtime/game2d/host/game2d_host.h"
#include "runtime/game2d/host/game2d_method_rows.h"

namespace torvex {

namespace Game2DScriptBinding {
namespace {

// Numbers are read and printed the same way whatever locale the process
// runs under (a "," decimal point must not turn "2.5" into text).
locale_t BindingCLocale() {
  // Created once and kept for the life of the process, since every number conversion here uses it.
  static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return c_locale;
}

// strtod under the C locale: the number and how many bytes it read.
double BindingStrtod(const std::string& text, std::size_t* read) {
  const char* begin = text.c_str();
  char* end = nullptr;
  // When no number starts the text, end stays at begin and the count is 0, which callers take as
  // "no number". "12abc" gives 12 with a count of 2.
  const double number = strtod_l(begin, &end, BindingCLocale());
  *read = static_cast<std::size_t>(end - begin);
  return number;
}

// The limits are checked before the cast because converting an out-of-range double to int is
// undefined. 3e9 becomes 2147483647, -2.7 becomes -2, and NaN or an infinity gives the fallback.
int BindingIntOf(double number, int fallback) {
  if (!std::isfinite(number)) return fallback;
  if (number >= 2147483647.0) return 2147483647;
  if (number <= -2147483648.0) return -2147483647 - 1;
  return static_cast<int>(number);
}

// The hooks have no lock of their own, so installing them must not overlap with calls that read
// them.
FamilyHooks& BindingHooks() {
  static FamilyHooks hooks;
  return hooks;
}

// Built once under the mutex, then read without it.
struct RegistryHolder {
  std::mutex mutex;
  std::atomic<Registry*> built{nullptr};
  std::unique_ptr<Registry> registry;
};

RegistryHolder& BindingRegistryHolder() {
  static RegistryHolder holder;
  return holder;
}

// The next Instance builds the registry again.
void DropBuiltRegistry();

// The names the mode guard has already warned about.
struct Game2DModeGuardSet {
  std::mutex mutex;
  std::set<std::string> names;
};

Game2DModeGuardSet& ModeGuardNames() {
  static Game2DModeGuardSet set;
  return set;
}

}  // namespace

Value Value::Number(double value) {
  Value v;
  v.SetNumber(value);
  return v;
}

Value Value::Text(std::string value) {
  Value v;
  v.isString = true;
  v.text = std::move(value);
  return v;
}

// Clears the text so that nothing stale stays behind the number. The setters always return true,
// which lets a handler set its answer and report success in one return statement.
bool Value::SetNumber(double value) {
  isString = false;
  number = value;
  text.clear();
  return true;
}

bool Value::SetBool(bool value) { return SetNumber(value ? 1.0 : 0.0); }

bool Value::SetString(const std::string& value) {
  isString = true;
  number = 0;
  text = value;
  return true;
}

// The text "3.9kg" gives 3 and "abc" gives the fallback.
int Value::ToInt(int fallback) const {
  if (!isString) return BindingIntOf(number, fallback);
  std::size_t read = 0;
  const double leading = BindingStrtod(text, &read);
  return read == 0 ? fallback : BindingIntOf(leading, fallback);
}

// The fallback serves only texts without a leading number; a stored NaN or infinity comes back
// unchanged.
double Value::ToNumber(double fallback) const {
  if (!isString) return number;
  std::size_t read = 0;
  const double leading = BindingStrtod(text, &read);
  return read == 0 ? fallback : leading;
}

std::string Value::ToString() const {
  if (isString) return text;
  // The 1e15 limit matches the 15 digits of the other format: 3.0 prints as "3", 2.5 as "2.5" and
  // 1e15 itself as "1e+15".
  const bool whole = std::isfinite(number) && std::floor(number) == number && std::fabs(number) < 1e15;
  char buffer[64];
  // uselocale switches the calling thread only, and the previous locale is put back right after
  // the print.
  const locale_t previous = uselocale(BindingCLocale());
  std::snprintf(buffer, sizeof(buffer), whole ? "%.0f" : "%.15g", number);
  uselocale(previous);
  return buffer;
}

Registry& Registry::Instance() {
  RegistryHolder& holder = BindingRegistryHolder();
  // This acquire load pairs with the release store below, so a non-null pointer always leads to a
  // completely filled registry without taking the mutex.
  if (Registry* built = holder.built.load(std::memory_order_acquire)) return *built;
  const std::lock_guard<std::mutex> lock(holder.mutex);
  if (holder.registry == nullptr) {
    auto registry = std::make_unique<Registry>();
    // Runs with the mutex held, so no row function may call Instance, which would lock the same
    // mutex again.
    BuildRegistry(*registry);
    holder.registry = std::move(registry);
    holder.built.store(holder.registry.get(), std::memory_order_release);
  }
  return *holder.registry;
}

void Registry::ResetForTest() { DropBuiltRegistry(); }

namespace {

// Destroys the registry, so a reference obtained from Instance must not be used after a drop.
void DropBuiltRegistry() {
  RegistryHolder& holder = BindingRegistryHolder();
  const std::lock_guard<std::mutex> lock(holder.mutex);
  holder.built.store(nullptr, std::memory_order_release);
  holder.registry.reset();
}

}  // namespace

void Registry::Insert(const std::string& fullName, Handler handler) {
  // A repeated name gets the new handler but keeps its first place in m_order, so the list holds
  // no duplicates.
  auto [it, inserted] = m_handlers.insert_or_assign(fullName, handler);
  if (inserted) m_order.push_back(it->first);
}

Handler Registry::Find(const std::string& fullName) const {
  const auto it = m_handlers.find(fullName);
  return it == m_handlers.end() ? nullptr : it->second;
}

void InstallFamilyHooks(const FamilyHooks& hooks) {
  // The hooks are stored before the drop, so the next build already sees the new families.
  BindingHooks() = hooks;
  DropBuiltRegistry();
}

const FamilyHooks& InstalledFamilyHooks() { return BindingHooks(); }

// The order matters beyond the listing: when two families insert the same name, the later one's
// handler wins.
void BuildRegistry(Registry& registry) {
  const FamilyHooks& hooks = BindingHooks();
  AddGame2DCoreRows(registry);
  if (hooks.rpgRows != nullptr) hooks.rpgRows(registry);
  if (hooks.tacticsRows != nullptr) hooks.tacticsRows(registry);
  AddGame2DFreeModeRows(registry);
  if (hooks.genreRows != nullptr) hooks.genreRows(registry);
  AddGame2DTableRows(registry);
  RegisterGridListMethods(registry);
  AddGameStateRows(registry);
}

bool Call(const std::string& object, const std::string& method, const std::vector<Value>& args, Value& out) {
  const std::string fullName = object + "." + method;
  const Handler handler = Registry::Instance().Find(fullName);
  if (handler == nullptr) return false;
  return handler(fullName, args, out);
}

Value ValueFromText(const std::string& text, bool forceString) {
  // Forced text stays text even when it looks like a number, so a quoted "12" is not converted.
  if (forceString || text.empty()) return Value::Text(text);
  std::size_t read = 0;
  const double number = BindingStrtod(text, &read);
  // The whole text must be consumed: "2.5" becomes a number, while "2.5x" and "12 " with a
  // trailing space stay text.
  if (read > 0 && read == text.size()) return Value::Number(number);
  return Value::Text(text);
}

int ArgInt(const std::vector<Value>& args, std::size_t i, int fallback) {
  return i < args.size() ? args[i].ToInt(fallback) : fallback;
}

double ArgNumber(const std::vector<Value>& args, std::size_t i, double fallback) {
  return i < args.size() ? args[i].ToNumber(fallback) : fallback;
}

// A missing argument gives the fallback, but an empty text that was passed is false. Other texts
// go by their leading number, so "2" is true while "yes" and "TRUE" are false.
bool ArgBool(const std::vector<Value>& args, std::size_t i, bool fallback) {
  if (i >= args.size()) return fallback;
  const Value& value = args[i];
  if (value.isString && value.text == "true") return true;
  if (value.isString && (value.text == "false" || value.text.empty())) return false;
  return value.ToNumber(0) != 0;
}

std::string ArgString(const std::vector<Value>& args, std::size_t i, const std::string& fallback) {
  return i < args.size() ? args[i].ToString() : fallback;
}

void Log(const std::string& fullName, const std::string& message) { Game2DLog(fullName + ": " + message); }

bool NoteModeWarning(const std::string& fullName) {
  Game2DModeGuardSet& set = ModeGuardNames();
  const std::lock_guard<std::mutex> lock(set.mutex);
  // The insert reports true only for a new name. All guards share this set, so a name warned about
  // by one guard stays silent in the others.
  return set.names.insert(fullName).second;
}

bool ModeGuard(const std::string& fullName, bool platformFunction, Value& out, bool textResult) {
  if (NoteModeWarning(fullName)) {
    const char* message =
        !platformFunction
            ? "この 2D のモードでは使えません（シューティングの関数。アクションのモードでは何もしません）"
        : Game2DHost::Instance().IsActive()
            ? "この 2D のモードでは使えません（アクションの関数。Game2D.begin の 4 つ目に \"platform\" を渡したモードで使います）"
            : "この 2D のモードでは使えません（アクションの関数。begin(…, \"platform\") の後で使います）";
    Log(fullName, message);
  }
  // Both setters return true, so the script sees a served call with an empty or zero answer rather
  // than an error.
  return textResult ? out.SetString(std::string()) : out.SetNumber(0);
}

bool SharedModeGuard(const std::string& fullName, const std::vector<std::string_view>& modes, Value& out,
                     bool textResult) {
  if (modes.size() < 2) return ModeGuard(fullName, true, out, textResult);
  if (NoteModeWarning(fullName)) {
    // "platform" か "rpg", or "platform"、"rpg" か "tactics".
    const bool active = Game2DHost::Instance().IsActive();
    std::string named;
    for (std::size_t i = 0; i < modes.size(); ++i) {
      // The last name is joined with " か " and earlier ones with "、", so two modes use only the
      // former.
      if (i > 0) named += i + 1 == modes.size() ? " か " : "、";
      const std::string word = "\"" + std::string(modes[i]) + "\"";
      // While the host is active the message lists bare mode names; otherwise each is shown inside
      // its begin call.
      named += active ? word : "begin(…, " + word + ")";
    }
    Log(fullName, active ? "この 2D のモードでは使えません（Game2D.begin の 4 つ目に " + named + " を渡したモードで使います）"
                         : "この 2D のモードでは使えません（" + named + " の後で使います）");
  }
  return textResult ? out.SetString(std::string()) : out.SetNumber(0);
}

bool FreeModeGuard(const std::string& fullName, Value& out, bool wantText) {
  if (NoteModeWarning(fullName)) {
    Log(fullName, Game2DHost::Instance().IsActive()
                      ? "この 2D のモードでは使えません（フリーモードの関数。Game2D.begin の 4 つ目に \"free\" を渡したモードで使います）"
                      : "この 2D のモードでは使えません（フリーモードの関数。begin(…, \"free\") の後で使います）");
  }
  return wantText ? out.SetString(std::string()) : out.SetNumber(0);
}

void ResetModeGuardForTest() {
  Game2DModeGuardSet& set = ModeGuardNames();
  const std::lock_guard<std::mutex> lock(set.mutex);
  set.names.clear();
}

// Without a handler, out is set to 0 before the call is refused, so the caller never reads an old
// value.
bool ForwardToRpg(const char* shortName, const std::string& fullName, const std::vector<Value>& args, Value& out) {
  const ForwardHandler forward = BindingHooks().rpgForward;
  if (forward != nullptr) return forward(shortName, fullName, args, out);
  out.SetNumber(0);
  return false;
}

bool ForwardToTactics(const char* shortName, const std::string& fullName, const std::vector<Value>& args,
                      Value& out) {
  static constexpr std::string_view kServed[] = {"mapWidth",   "mapHeight", "tileWidth",
                                                 "tileHeight", "mapName",   "setSavePolicy"};
  const ForwardHandler forward = BindingHooks().tacticsForward;
  bool served = false;
  // Comparing with a string_view compares characters, not pointers. A name outside the list is
  // refused even when a handler is installed.
  for (std::string_view name : kServed) served = served || name == shortName;
  if (served && forward != nullptr) return forward(shortName, fullName, args, out);
  out.SetNumber(0);
  return false;
}

bool BeginRpg(const std::string& fullName, const std::vector<Value>& args, Value& out) {
  const Handler begin = BindingHooks().rpgBegin;
  // Unlike the forwarders, a missing begin handler leaves out untouched.
  return begin != nullptr && begin(fullName, args, out);
}

bool BeginTactics(const std::string& fullName, const std::vector<Value>& args, Value& out) {
  const Handler begin = BindingHooks().tacticsBegin;
  return begin != nullptr && begin(fullName, args, out);
}

}  // namespace Game2DScriptBinding

}  // namespace torvex
