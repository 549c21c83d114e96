// The GameState script object: the game variables of the 2D modes' store
// and the persistent integers kept as "config.g2d.persist." + name, which
// the configuration access saves with the system save on every write.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "runtime/game2d/game2d_script_binding.h"
#include "runtime/game2d/game2d_system_access.h"
#include "runtime/game2d/host/game2d_host.h"
#include "runtime/game2d/host/game2d_method_rows.h"
#include "runtime/game2d/state/game_state.h"

namespace torvex {
namespace {

using StateValue = Game2DScriptBinding::Value;
namespace state_binding = Game2DScriptBinding;

constexpr std::size_t kPersistNameMax = 64;
constexpr std::int64_t kPersistLimit = 2147483647;

// A double that is a whole number, cast into int64 without leaving its range.
std::int64_t StateWholeToInt64(double x) {
  if (x >= 9.2233720368547758e18) return std::numeric_limits<std::int64_t>::max();
  if (x <= -9.2233720368547758e18) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(x);
}

bool StateIsWhole(double x) { return !std::isnan(x) && std::floor(x) == x; }

std::string StateName(const std::vector<StateValue>& args) { return state_binding::ArgString(args, 0, ""); }

bool GameStateSetMethod(const std::string& /*fullName*/, const std::vector<StateValue>& args, StateValue& out) {
  const std::string name = StateName(args);
  if (name.empty()) return out.SetNumber(0);
  GameState& store = GameState::Instance();
  bool stored = false;
  if (args.size() < 2) {
    stored = store.SetInteger(name, 0);
  } else if (args[1].isString) {
    stored = store.SetString(name, args[1].text);
  } else {
    const double x = args[1].number;
    if (std::isfinite(x) && std::floor(x) == x && std::fabs(x) < 9e15) {
      stored = store.SetInteger(name, static_cast<std::int64_t>(x));
    } else {
      stored = store.SetNumber(name, x);
    }
  }
  return out.SetNumber(stored ? 1 : 0);
}

bool GameStateGetMethod(const std::string& /*fullName*/, const std::vector<StateValue>& args, StateValue& out) {
  GameStateValue value;
  if (!GameState::Instance().Get(StateName(args), &value)) return out.SetNumber(0);
  switch (value.kind) {
    case kGameStateNumber: return out.SetNumber(value.number);
    case kGameStateString: return out.SetString(value.text);
    default: return out.SetNumber(static_cast<double>(value.integer));
  }
}

bool GameStateGetStrMethod(const std::string& /*fullName*/, const std::vector<StateValue>& args, StateValue& out) {
  GameStateValue value;
  if (!GameState::Instance().Get(StateName(args), &value)) return out.SetString("");
  if (value.kind == kGameStateString) return out.SetString(value.text);
  const double x = value.kind == kGameStateNumber ? value.number : static_cast<double>(value.integer);
  return out.SetString(StateValue::Number(x).ToString());
}

bool GameStateAddMethod(const std::string& /*fullName*/, const std::vector<StateValue>& args, StateValue& out) {
  const std::string name = StateName(args);
  const double amount = state_binding::ArgNumber(args, 1, 1);
  GameState& store = GameState::Instance();
  GameStateValue value;
  const bool exists = store.Get(name, &value);
  if (exists && value.kind == kGameStateNumber) {
    store.SetNumber(name, value.number + amount);
    return out.SetNumber(value.number + amount);
  }
  if (!StateIsWhole(amount)) {
    const double sum = static_cast<double>(exists ? value.ToInteger() : 0) + amount;
    store.SetNumber(name, sum);
    return out.SetNumber(sum);
  }
  return out.SetNumber(static_cast<double>(store.AddInteger(name, StateWholeToInt64(amount))));
}

bool GameStateHasMethod(const std::string& /*fullName*/, const std::vector<StateValue>& args, StateValue& out) {
  return out.SetBool(GameState::Instance().Has(StateName(args)));
}

bool GameStateRemoveMethod(const std::string& /*fullName*/, const std::vector<StateValue>& args, StateValue& out) {
  GameState::Instance().Remove(StateName(args));
  return out.SetNumber(1);
}

bool GameStateClearMethod(const std::string& /*fullName*/, const std::vector<StateValue>& /*args*/,
                          StateValue& out) {
  GameState::Instance().Clear();
  return out.SetNumber(1);
}

// The configuration access of the engine; null (logged) outside it.
game2d::IGame2DConfigAccess* GameStatePersistConfig(const std::string& fullName) {
  game2d::IGame2DConfigAccess* access = Game2DHost::Instance().ConfigAccess();
  if (access == nullptr) state_binding::Log(fullName, "残す場所がありません（エンジンの外では使えません）");
  return access;
}

// "config.g2d.persist." + name for a name of 1..64 letters, digits, "_" or
// "."; none (logged) otherwise.
std::optional<std::string> GameStatePersistKey(const std::string& fullName, const std::string& name) {
  if (name.empty() || name.size() > kPersistNameMax) {
    state_binding::Log(fullName, "名前が要ります（64 字まで）");
    return std::nullopt;
  }
  for (const char c : name) {
    const bool allowed = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
                         c == '.';
    if (!allowed) {
      state_binding::Log(fullName, "名前に使えるのは英数字・_・. だけです: " + name);
      return std::nullopt;
    }
  }
  return "config.g2d.persist." + name;
}

// The stored value, else the fallback; false when the access or the name is
// refused (the access is asked first).
bool GameStateGetPersist(const std::string& fullName, const std::string& name, std::int32_t fallback,
                         std::int32_t& value) {
  value = fallback;
  game2d::IGame2DConfigAccess* access = GameStatePersistConfig(fullName);
  if (access == nullptr) return false;
  const std::optional<std::string> key = GameStatePersistKey(fullName, name);
  if (!key) return false;
  std::int32_t stored = 0;
  if (access->GetInt(*key, stored)) value = stored;
  return true;
}

bool GameStateSetPersist(const std::string& fullName, const std::string& name, std::int32_t value) {
  game2d::IGame2DConfigAccess* access = GameStatePersistConfig(fullName);
  if (access == nullptr) return false;
  const std::optional<std::string> key = GameStatePersistKey(fullName, name);
  if (!key) return false;
  access->SetInt(*key, value);
  return true;
}

bool GameStateSetPersistMethod(const std::string& fullName, const std::vector<StateValue>& args, StateValue& out) {
  return out.SetBool(GameStateSetPersist(fullName, StateName(args), state_binding::ArgInt(args, 1, 0)));
}

bool GameStateGetPersistMethod(const std::string& fullName, const std::vector<StateValue>& args, StateValue& out) {
  std::int32_t value = 0;
  GameStateGetPersist(fullName, StateName(args), state_binding::ArgInt(args, 1, 0), value);
  return out.SetNumber(value);
}

bool GameStateAddPersistMethod(const std::string& fullName, const std::vector<StateValue>& args, StateValue& out) {
  const std::string name = StateName(args);
  std::int32_t current = 0;
  if (!GameStateGetPersist(fullName, name, 0, current)) return out.SetNumber(0);
  const std::int64_t sum = static_cast<std::int64_t>(current) + state_binding::ArgInt(args, 1, 1);
  const auto held = static_cast<std::int32_t>(std::clamp(sum, -kPersistLimit, kPersistLimit));
  GameStateSetPersist(fullName, name, held);
  return out.SetNumber(held);
}

bool GameStateMaxPersistMethod(const std::string& fullName, const std::vector<StateValue>& args, StateValue& out) {
  const std::string name = StateName(args);
  std::int32_t current = 0;
  const bool readable = GameStateGetPersist(fullName, name, 0, current);
  const std::int32_t candidate = state_binding::ArgInt(args, 1, 0);
  if (!readable || current >= candidate) return out.SetNumber(0);
  return out.SetBool(GameStateSetPersist(fullName, name, candidate));
}

}  // namespace

void AddGameStateRows(Game2DScriptBinding::Registry& registry) {
  static constexpr Game2DMethodRow kRows[] = {
      // args: name: text, value: number or text = 0; answer: 1 or 0; does: stores the value in the game state
      //   (saved with the game); 0 for an empty name or past the store's caps
      {"set", &GameStateSetMethod},
      // args: name: text; answer: number or text; does: the stored value, 0 when none
      {"get", &GameStateGetMethod},
      // args: name: text; answer: text; does: the stored value as a text, empty when none
      {"getStr", &GameStateGetStrMethod},
      // args: name: text, amount: number = 1; answer: number; does: adds the amount to the stored number and gives
      //   the sum
      {"add", &GameStateAddMethod},
      // args: name: text; answer: 1 or 0; does: whether a value is stored under the name
      {"has", &GameStateHasMethod},
      // args: name: text; answer: 1; does: forgets the value
      {"remove", &GameStateRemoveMethod},
      // args: none; answer: 1; does: forgets every value of the game state
      {"clear", &GameStateClearMethod},
      // args: name: text, value: int = 0; answer: 1 or 0; does: stores a whole number that outlives the saves (in
      //   the configuration); the name is 1 to 64 letters, digits, "_" or "."
      {"setPersist", &GameStateSetPersistMethod},
      // args: name: text, default: int = 0; answer: number; does: the lasting number, else the default
      {"getPersist", &GameStateGetPersistMethod},
      // args: name: text, amount: int = 1; answer: number; does: adds to the lasting number and gives the sum
      {"addPersist", &GameStateAddPersistMethod},
      // args: name: text, value: int = 0; answer: 1 or 0; does: stores the value when it is above the lasting
      //   number (a best score); 0 when not
      {"maxPersist", &GameStateMaxPersistMethod},
  };
  for (const Game2DMethodRow& row : kRows) registry.Insert("GameState." + std::string(row.method), row.handler);
}

}  // namespace torvex
