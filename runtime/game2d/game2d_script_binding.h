// The registry of the 2D game script methods ("Game2D.begin", "Table.getInt",
// "Puzzle.swap", ...) that the script language and the API dispatcher call
// by full name, the value those methods take and answer, the argument
// readers and conversions they share, their log line, the mode guard and
// the hand-over of shared Game2D methods to the RPG and tactics modes.
// Calls come from the main thread; the registry is built once on first use
// and only read afterwards.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace torvex {

namespace Game2DScriptBinding {

/// A number or a text; booleans travel as 1 and 0. The default value is the
/// number 0 with empty text.
struct Value {
  bool isString = false;
  double number = 0;
  std::string text;

  static Value Number(double value);
  static Value Text(std::string value);

  bool SetNumber(double value);
  bool SetBool(bool value);
  bool SetString(const std::string& value);
  /// Numbers truncated toward zero and held to the int range (the default
  /// when not finite); texts by their leading number, the default when none.
  int ToInt(int fallback) const;
  /// Numbers as they are; texts by their leading number, else the default.
  double ToNumber(double fallback) const;
  /// Texts as they are; whole numbers below 1e15 without a fraction ("%.0f"),
  /// others by "%.15g".
  std::string ToString() const;
};

/// (full name, arguments, out) -> false only when the call cannot be served.
using Handler = bool (*)(const std::string& fullName, const std::vector<Value>& args, Value& out);

/// Full method name (exact, case-sensitive) to handler.
class Registry final {
 public:
  /// The process's registry, filled by BuildRegistry on the first call.
  static Registry& Instance();
  /// Tests: the next Instance builds the registry again.
  static void ResetForTest();

  /// Inserts the name, replacing an earlier handler of the same name.
  void Insert(const std::string& fullName, Handler handler);
  /// The handler of the name; null when none is registered.
  Handler Find(const std::string& fullName) const;
  std::size_t Size() const { return m_handlers.size(); }
  /// The names in the order they were first inserted.
  const std::vector<std::string>& Names() const { return m_order; }

 private:
  std::unordered_map<std::string, Handler> m_handlers;
  std::vector<std::string> m_order;
};

/// A method of the RPG or tactics mode that a Game2D call is handed to under
/// its short name ("mapWidth", "setSavePolicy", ...).
using ForwardHandler = bool (*)(const char* shortName, const std::string& fullName, const std::vector<Value>& args,
                                Value& out);
/// Adds the rows of one method family to the registry.
using FamilyRows = void (*)(Registry& registry);

/// What the layers above the 2D host add: the families of the RPG and
/// tactics modes and of the genre plug-ins, and the modes' begin and
/// forward handlers. Any member may be null.
struct FamilyHooks {
  FamilyRows rpgRows = nullptr;
  FamilyRows tacticsRows = nullptr;
  FamilyRows genreRows = nullptr;
  Handler rpgBegin = nullptr;
  Handler tacticsBegin = nullptr;
  ForwardHandler rpgForward = nullptr;
  ForwardHandler tacticsForward = nullptr;
};

/// Installed once while the program starts; a registry built before is
/// built again with the new families.
void InstallFamilyHooks(const FamilyHooks& hooks);
const FamilyHooks& InstalledFamilyHooks();

/// Fills an empty registry: the core Game2D methods, the RPG family, the
/// tactics family, the free-mode methods, the genre plug-in namespaces and
/// the Table methods, the Grid and List methods and the GameState methods,
/// in that order.
void BuildRegistry(Registry& registry);

/// Calls object + "." + method; false when the name is not registered (out
/// unchanged) or its handler cannot serve the call.
bool Call(const std::string& object, const std::string& method, const std::vector<Value>& args, Value& out);

/// The fifteen objects whose methods live in the registry.
inline constexpr std::string_view kBindingObjects[] = {"Game2D",  "Table",  "GameState", "Rpg",   "Tactics",
                                                       "Grid",    "List",   "Puzzle",    "Cards", "Defense",
                                                       "Dungeon", "Rhythm", "Explore",   "Idle",  "Physics2D"};
/// True for exactly the names of kBindingObjects (case-sensitive).
inline bool IsBindingObject(std::string_view object) {
  for (std::string_view name : kBindingObjects) {
    if (name == object) return true;
  }
  return false;
}

/// Text when forced or empty; a number when strtod reads the whole text;
/// otherwise text.
Value ValueFromText(const std::string& text, bool forceString);

int ArgInt(const std::vector<Value>& args, std::size_t i, int fallback);
double ArgNumber(const std::vector<Value>& args, std::size_t i, double fallback);
/// The texts "true" and "false" (exact) and the empty text; otherwise the
/// argument's number is not 0.
bool ArgBool(const std::vector<Value>& args, std::size_t i, bool fallback);
std::string ArgString(const std::vector<Value>& args, std::size_t i, const std::string& fallback);

/// Writes fullName + ": " + message through the 2D family's log.
void Log(const std::string& fullName, const std::string& message);

/// A method called in a 2D mode it does not serve: logs its message once per
/// name and process, then answers the empty text (textResult) or 0; true.
bool ModeGuard(const std::string& fullName, bool platformFunction, Value& out, bool textResult);
/// ModeGuard of a method that more than one mode answers: its message names
/// every mode of `modes` ("platform", "rpg", ...), in that order.
bool SharedModeGuard(const std::string& fullName, const std::vector<std::string_view>& modes, Value& out,
                     bool textResult);
/// A free-mode method called outside the free mode: logs why once per
/// name and process, then answers the empty text (wantText) or 0; true.
bool FreeModeGuard(const std::string& fullName, Value& out, bool wantText);
/// True the first time the name meets a mode guard in this process; the
/// set of names only grows (under its own mutex).
bool NoteModeWarning(const std::string& fullName);
/// Tests: every name may log its mode message again.
void ResetModeGuardForTest();

/// The RPG and tactics modes' versions of a shared Game2D method; without
/// the mode's handler, or for a name the mode does not serve, out is 0 and
/// the answer false.
bool ForwardToRpg(const char* shortName, const std::string& fullName, const std::vector<Value>& args, Value& out);
bool ForwardToTactics(const char* shortName, const std::string& fullName, const std::vector<Value>& args,
                      Value& out);
/// Begins the RPG or tactics mode through the installed handler; without one
/// the answer is false.
bool BeginRpg(const std::string& fullName, const std::vector<Value>& args, Value& out);
bool BeginTactics(const std::string& fullName, const std::vector<Value>& args, Value& out);

}  // namespace Game2DScriptBinding

}  // namespace torvex
