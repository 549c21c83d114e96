// The game variables of the 2D modes: named integers, numbers and texts
// that a story sets while its 2D games run and that the games, the HUD and
// the story read back. Beside the variables the store has a resolver, asked
// first for names the RPG and tactics hosts compute themselves, and a seed
// pair that a loaded save may carry. One store serves the process (the 2D
// game host owns it); tests make their own. Main thread only, no lock.
//
// The saved form ("GST1"), all integers little-endian:
//   u16 version (written 1; 0 refused, any other read as 1)
//   u32 entry count
//   entries: u16 name length (1..65535), name bytes, u8 kind, then
//            kind 0: i64 | kind 1: IEEE 754 binary64 bits |
//            kind 2: u32 text length (at most 1 MiB), text bytes
//   u8 seed flag (0 none, 1 two u64 words follow)
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/bind/store_cap.h"

namespace torvex {

inline constexpr std::int32_t kGameStateInteger = 0, kGameStateNumber = 1, kGameStateString = 2;
/// The longest text a saved store holds.
inline constexpr std::size_t kGameStateMaxText = 1048576;
/// The longest name a saved store holds.
inline constexpr std::size_t kGameStateMaxName = 65535;
/// The store's caps: names and texts count their bytes; a save of a full
/// store stays far below a slot file's 16 MiB.
inline constexpr StoreCap kGameStateCap{"GameState", 65536, 4u << 20};
inline constexpr StoreCap kGameStateNameCap{"GameState の名前 1 つ", 0, kGameStateMaxName};
inline constexpr StoreCap kGameStateTextCap{"GameState のテキスト 1 つ", 0, kGameStateMaxText};

/// One variable's value; the fields of the other kinds are zero or empty.
struct GameStateValue {
  std::int32_t kind = kGameStateInteger;
  std::int64_t integer = 0;
  double number = 0;
  std::string text;

  static GameStateValue Integer(std::int64_t value);
  static GameStateValue Number(double value);
  static GameStateValue String(std::string value);
  /// Numbers truncated toward zero (NaN 0, clamped to 64 bits); texts
  /// through ParseTableInteger, 0 when they do not read.
  std::int64_t ToInteger() const;
  /// Texts through ParseTableNumber, 0 when they do not read.
  double ToNumber() const;
  /// Integers in decimal, numbers through FormatNumber, texts as they are.
  std::string ToString() const;
};

/// Answers a name the map does not hold: true when it filled `*value`.
using GameStateResolver = std::function<bool(const std::string& name, GameStateValue* value)>;

class GameState final {
 public:
  /// The store of the process (the 2D game host's).
  static GameState& Instance();

  /// The map's value; the resolver is not asked.
  bool Get(const std::string& name, GameStateValue* value) const;
  /// The resolver first when one is installed, then the map.
  bool Lookup(const std::string& name, GameStateValue* value) const;
  bool Has(const std::string& name) const;
  std::int64_t GetInteger(const std::string& name, std::int64_t fallback) const;
  std::string GetText(const std::string& name, const std::string& fallback) const;
  // Setters ignore an empty name. A write past the store's caps
  // (kGameStateCap, a name over kGameStateMaxName or a text over
  // kGameStateMaxText bytes, which a save could not keep) is refused with
  // its line (TellStoreFull) and answers false; the store keeps its values.
  bool SetInteger(const std::string& name, std::int64_t value);
  bool SetNumber(const std::string& name, double value);
  bool SetString(const std::string& name, std::string value);
  /// Creates a missing name as `delta`; a number stays a number (the integer
  /// reading of the sum is returned); integers and strings become the
  /// saturated integer sum. 0 for an empty name or a refused new name.
  std::int64_t AddInteger(const std::string& name, std::int64_t delta);
  void Remove(const std::string& name);
  /// Empties the map and drops the seed pair; the resolver stays.
  void Clear();
  bool SeedPair(std::uint64_t* first, std::uint64_t* second) const;
  void SetResolver(GameStateResolver resolver);

  /// Evaluates a condition over the variables (names asked of the resolver
  /// first). False with the first error's text; `*truth` is 1 when the
  /// value is true. The store is never changed.
  bool Evaluate(std::string_view text, std::int32_t* truth, std::string* error) const;
  /// The same language's value as a number (a text by its reading, 0 when
  /// it reads as none).
  bool EvaluateNumber(std::string_view text, double* number, std::string* error) const;

  /// Replaces the whole content from a saved form; a refused one changes
  /// nothing and answers false.
  bool Load(const std::uint8_t* data, std::size_t size);
  /// The saved form: names over 65535 bytes and texts over 1 MiB are left out.
  std::vector<std::uint8_t> Save() const;

  /// Names in byte order.
  const std::map<std::string, GameStateValue>& Values() const { return m_values; }

 private:
  bool Put(const std::string& name, GameStateValue value);

  std::map<std::string, GameStateValue> m_values;
  StoreBudget m_budget{kGameStateCap};
  bool m_has_seed = false;
  std::uint64_t m_seed_first = 0, m_seed_second = 0;
  GameStateResolver m_resolver;
};

// The process's store, for callers that do not hold it.
bool EvaluateGameStateExpression(std::string_view text, std::int32_t* truth, std::string* error);
bool EvaluateGameStateNumber(std::string_view text, double* number, std::string* error);
bool GameStateGet(const std::string& name, GameStateValue* value);
bool GameStateLookup(const std::string& name, GameStateValue* value);
std::int64_t GameStateGetInteger(const std::string& name, std::int64_t fallback);
std::string GameStateGetText(const std::string& name, const std::string& fallback);
bool GameStateSeedPair(std::uint64_t* first, std::uint64_t* second);
void GameStateSetInteger(const std::string& name, std::int64_t value);
void GameStateSetString(const std::string& name, const std::string& value);
bool LoadGameStatePayload(const std::uint8_t* data, std::size_t size);
std::vector<std::uint8_t> SaveGameStatePayload();
void ClearGameState();
// The given store, the process's when null.
bool GameStateEvaluateIn(const GameState* store, std::string_view text, std::int32_t* truth, std::string* error);
/// False when the map lacks the name.
bool GameStateTextIn(const GameState* store, const std::string& name, std::string* text);
std::int64_t GameStateIntegerIn(const GameState* store, const std::string& name, std::int64_t fallback);
void GameStateRemoveIn(GameState* store, const std::string& name);

}  // namespace torvex
