/*
 * Keeps the game variables in one ordered map, converts them between integer, number and text, and
 * writes and reads their saved form. The setters go through Put, which checks name and text
 * lengths before the budget is asked; AddInteger, Remove, Clear and Load change the map themselves
 * and so adjust m_budget themselves. Only Lookup asks the resolver, while Get, Has, GetInteger and
 * GetText see the map alone. Load builds a separate map and replaces the content after its last
 * check, and it is the one place that sets the seed pair. The free functions at the end forward to
 * a given store or to the process's.
 */
#include "runtime/game2d/state/game_state.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "runtime/game2d/host/game2d_host.h"
#include "runtime/game2d/tables/table_numbers.h"

namespace torvex {
namespace {

// The name length is saved as a u16, so 65535 is the longest that fits.
constexpr std::size_t kMaxSavedName = kGameStateMaxName;

// Integers and numbers cost only their name, since their text is empty: "hp" as an integer is 2
// bytes, "name" holding "Rin" is 4 + 3 = 7.
std::size_t EntryBytes(const std::string& name, const GameStateValue& value) { return name.size() + value.text.size(); }

// The bytes of a whole map, as the budget counts them.
std::size_t MapBytes(const std::map<std::string, GameStateValue>& values) {
  std::size_t bytes = 0;
  for (const auto& [name, value] : values) bytes += EntryBytes(name, value);
  return bytes;
}

// Shifts out the lowest byte first, so the result does not depend on the machine's byte order:
// 0x1234 as a u16 gives 34 12.
template <typename T>
void PutLittleEndian(std::vector<std::uint8_t>* out, T value) {
  for (std::size_t i = 0; i < sizeof(T); ++i) out->push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// A bounded read of the saved form; every take checks its bytes first.
struct StateReader {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t pos = 0;

  // A failed take leaves both the position and *out as they were.
  template <typename T>
  bool Take(T* out) {
    // pos never passes size, so the subtraction cannot wrap, whereas pos + sizeof(T) could
    // overflow.
    if (size - pos < sizeof(T)) return false;
    T value = 0;
    // The inner cast widens the byte before the shift; as a plain int, a shift by 56 for a u64
    // would be undefined.
    for (std::size_t i = 0; i < sizeof(T); ++i) value |= static_cast<T>(static_cast<T>(data[pos + i]) << (8 * i));
    pos += sizeof(T);
    *out = value;
    return true;
  }
  // The length is passed along, so zero bytes inside a name or text survive.
  bool TakeBytes(std::size_t n, std::string* out) {
    if (size - pos < n) return false;
    out->assign(reinterpret_cast<const char*>(data + pos), n);
    pos += n;
    return true;
  }
};

}  // namespace

// The fields of the other kinds keep their defaults; the empty text is what makes the value weigh
// nothing in the budget.
GameStateValue GameStateValue::Integer(std::int64_t value) {
  GameStateValue v;
  v.kind = kGameStateInteger;
  v.integer = value;
  return v;
}

GameStateValue GameStateValue::Number(double value) {
  GameStateValue v;
  v.kind = kGameStateNumber;
  v.number = value;
  return v;
}

GameStateValue GameStateValue::String(std::string value) {
  GameStateValue v;
  v.kind = kGameStateString;
  v.text = std::move(value);
  return v;
}

std::int64_t GameStateValue::ToInteger() const {
  switch (kind) {
    case kGameStateInteger: return integer;
    case kGameStateNumber:
      // NaN fails both range tests below and would reach the cast, where converting it is
      // undefined.
      if (std::isnan(number)) return 0;
      // 9223372036854774784 is the largest double below 2^63.
      if (number >= 9223372036854774784.0) return std::numeric_limits<std::int64_t>::max();
      // -2^63 is exact as a double, so this bound can be compared directly.
      if (number <= -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
      // Within range the cast is defined and drops the fraction: 2.9 gives 2, -2.9 gives -2.
      return static_cast<std::int64_t>(number);
    case kGameStateString: {
      std::int64_t value = 0;
      return ParseTableInteger(text, &value) ? value : 0;
    }
    default: return 0;
  }
}

double GameStateValue::ToNumber() const {
  switch (kind) {
    // Past 2^53 a double no longer holds each integer: 9007199254740993 becomes 9007199254740992.
    case kGameStateInteger: return static_cast<double>(integer);
    case kGameStateNumber: return number;
    case kGameStateString: {
      double value = 0;
      return ParseTableNumber(text, &value) ? value : 0;
    }
    default: return 0;
  }
}

std::string GameStateValue::ToString() const {
  switch (kind) {
    case kGameStateInteger: return std::to_string(integer);
    case kGameStateNumber: return FormatNumber(number);
    case kGameStateString: return text;
    default: return {};
  }
}

GameState& GameState::Instance() { return Game2DHost::Instance().GameVariables(); }

// *value is left untouched when the name is missing.
bool GameState::Get(const std::string& name, GameStateValue* value) const {
  const auto it = m_values.find(name);
  if (it == m_values.end()) return false;
  *value = it->second;
  return true;
}

bool GameState::Lookup(const std::string& name, GameStateValue* value) const {
  // Calling an empty std::function throws, so an unset resolver has to be skipped.
  if (m_resolver) {
    // The resolver fills a local, so one that writes something and then answers false leaves
    // nothing in *value.
    GameStateValue resolved;
    if (m_resolver(name, &resolved)) {
      *value = std::move(resolved);
      return true;
    }
  }
  return Get(name, value);
}

bool GameState::Has(const std::string& name) const { return m_values.count(name) != 0; }

// The fallback stands only for a missing name; a stored text that does not read as an integer
// gives 0 instead.
std::int64_t GameState::GetInteger(const std::string& name, std::int64_t fallback) const {
  const auto it = m_values.find(name);
  return it == m_values.end() ? fallback : it->second.ToInteger();
}

std::string GameState::GetText(const std::string& name, const std::string& fallback) const {
  const auto it = m_values.find(name);
  return it == m_values.end() ? fallback : it->second.ToString();
}

// The one way in for the setters. The single-entry limits are tested first, each with its own cap
// to report, so the map holds nothing from here that Save would leave out.
bool GameState::Put(const std::string& name, GameStateValue value) {
  if (name.empty()) return false;
  if (name.size() > kGameStateNameCap.bytes) {
    TellStoreFull(kGameStateNameCap);
    return false;
  }
  if (value.text.size() > kGameStateTextCap.bytes) {
    TellStoreFull(kGameStateTextCap);
    return false;
  }
  // The lambda gives a value's weight as its text bytes, the same measure EntryBytes uses for
  // Remove and Load.
  return PutWithinCap(&m_values, &m_budget, name, std::move(value),
                      [](const GameStateValue& v) { return v.text.size(); });
}

bool GameState::SetInteger(const std::string& name, std::int64_t value) {
  return Put(name, GameStateValue::Integer(value));
}

bool GameState::SetNumber(const std::string& name, double value) { return Put(name, GameStateValue::Number(value)); }

bool GameState::SetString(const std::string& name, std::string value) {
  return Put(name, GameStateValue::String(std::move(value)));
}

std::int64_t GameState::AddInteger(const std::string& name, std::int64_t delta) {
  if (name.empty()) return 0;
  const auto it = m_values.find(name);
  // A new name goes through SetInteger, so the caps apply; a refusal is answered as 0, which a
  // delta of 0 also gives.
  if (it == m_values.end()) return SetInteger(name, delta) ? delta : 0;
  GameStateValue& value = it->second;
  // Numbers keep their fraction in the store though the answer is truncated: 1.5 plus 2 stores 3.5
  // and returns 3. No text is involved, so the budget stays.
  if (value.kind == kGameStateNumber) {
    value.number += static_cast<double>(delta);
    return value.ToInteger();
  }
  std::int64_t sum = 0;
  // Overflow can only happen in the direction of delta, so its sign picks the limit: the maximum
  // plus 1 stays the maximum.
  if (__builtin_add_overflow(value.ToInteger(), delta, &sum)) {
    sum = delta > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
  }
  // The assignment below drops the old text, so its bytes are given back first. A text "12" plus 3
  // becomes the integer 15 and frees 2 bytes.
  m_budget.Change(value.text.size(), 0);
  value = GameStateValue::Integer(sum);
  return sum;
}

void GameState::Remove(const std::string& name) {
  const auto it = m_values.find(name);
  if (it == m_values.end()) return;
  // Must precede the erase, which destroys the entry being measured.
  m_budget.Change(EntryBytes(it->first, it->second), 0);
  m_values.erase(it);
}

void GameState::Clear() {
  m_values.clear();
  m_budget.Reset();
  m_has_seed = false;
  m_seed_first = m_seed_second = 0;
}

// The outputs are written only when a pair is held.
bool GameState::SeedPair(std::uint64_t* first, std::uint64_t* second) const {
  if (!m_has_seed) return false;
  *first = m_seed_first;
  *second = m_seed_second;
  return true;
}

void GameState::SetResolver(GameStateResolver resolver) { m_resolver = std::move(resolver); }

bool GameState::Load(const std::uint8_t* data, std::size_t size) {
  // Six bytes are the version and the count, so the next two takes cannot fail and size - 6 below
  // cannot wrap.
  if (data == nullptr || size < 6) return false;
  StateReader in{data, size};
  std::uint16_t version = 0;
  std::uint32_t count = 0;
  in.Take(&version);
  in.Take(&count);
  // The smallest entry takes 8 bytes, so this loose bound refuses no valid save but stops absurd
  // counts before the loop: 30 bytes allow at most (30 - 6) / 4 = 6.
  if (version == 0 || count > (size - 6) / 4) return false;
  // Entries are gathered here, so a refusal halfway leaves the store as it was.
  std::map<std::string, GameStateValue> gathered;
  for (std::uint32_t i = 0; i < count; ++i) {
    std::uint16_t name_length = 0;
    std::string name;
    std::uint8_t kind = 0;
    // The || chain also fixes the reading order: length, name, kind.
    if (!in.Take(&name_length) || name_length == 0 || !in.TakeBytes(name_length, &name) || !in.Take(&kind)) {
      return false;
    }
    GameStateValue value;
    if (kind == kGameStateInteger) {
      std::uint64_t bits = 0;
      if (!in.Take(&bits)) return false;
      value = GameStateValue::Integer(static_cast<std::int64_t>(bits));
    } else if (kind == kGameStateNumber) {
      std::uint64_t bits = 0;
      if (!in.Take(&bits)) return false;
      double number = 0;
      std::memcpy(&number, &bits, sizeof(number));
      value = GameStateValue::Number(number);
    } else if (kind == kGameStateString) {
      std::uint32_t length = 0;
      std::string text;
      // The text limit is checked before any bytes are copied.
      if (!in.Take(&length) || length > kGameStateMaxText || !in.TakeBytes(length, &text)) return false;
      value = GameStateValue::String(std::move(text));
    } else {
      return false;
    }
    // When a name occurs twice, the later entry wins.
    gathered[std::move(name)] = std::move(value);
  }
  std::uint8_t seed_flag = 0;
  std::uint64_t first = 0, second = 0;
  // Bytes after the seed part are not looked at.
  if (!in.Take(&seed_flag) || seed_flag > 1) return false;
  if (seed_flag == 1 && (!in.Take(&first) || !in.Take(&second))) return false;
  // Nothing can be refused from here on. Clearing first drops the old seed pair and resets the
  // budget, so the new map's bytes are counted from zero.
  Clear();
  m_values = std::move(gathered);
  m_budget.Change(0, MapBytes(m_values));
  if (seed_flag == 1) {
    m_has_seed = true;
    m_seed_first = first;
    m_seed_second = second;
  }
  return true;
}

// Entries follow the map's order, so equal content gives equal bytes. An empty store without a
// seed is 7 bytes: 2 for the version, 4 for the count, 1 for the flag. An integer named "hp" adds
// 2 + 2 + 1 + 8 = 13.
std::vector<std::uint8_t> GameState::Save() const {
  std::vector<std::uint8_t> out;
  PutLittleEndian<std::uint16_t>(&out, 1);
  // The count is known only after the loop, because entries may be skipped; its place is held with
  // zero and filled in later.
  const std::size_t count_at = out.size();
  PutLittleEndian<std::uint32_t>(&out, 0);
  std::uint32_t count = 0;
  for (const auto& [name, value] : m_values) {
    if (name.size() > kMaxSavedName) continue;
    if (value.kind == kGameStateString && value.text.size() > kGameStateMaxText) continue;
    PutLittleEndian<std::uint16_t>(&out, static_cast<std::uint16_t>(name.size()));
    out.insert(out.end(), name.begin(), name.end());
    out.push_back(static_cast<std::uint8_t>(value.kind));
    if (value.kind == kGameStateInteger) {
      PutLittleEndian<std::uint64_t>(&out, static_cast<std::uint64_t>(value.integer));
    } else if (value.kind == kGameStateNumber) {
      std::uint64_t bits = 0;
      std::memcpy(&bits, &value.number, sizeof(bits));
      PutLittleEndian<std::uint64_t>(&out, bits);
    } else {
      PutLittleEndian<std::uint32_t>(&out, static_cast<std::uint32_t>(value.text.size()));
      out.insert(out.end(), value.text.begin(), value.text.end());
    }
    ++count;
  }
  for (std::size_t i = 0; i < 4; ++i) out[count_at + i] = static_cast<std::uint8_t>(count >> (8 * i));
  out.push_back(m_has_seed ? 1 : 0);
  if (m_has_seed) {
    PutLittleEndian<std::uint64_t>(&out, m_seed_first);
    PutLittleEndian<std::uint64_t>(&out, m_seed_second);
  }
  return out;
}

bool EvaluateGameStateExpression(std::string_view text, std::int32_t* truth, std::string* error) {
  return GameState::Instance().Evaluate(text, truth, error);
}
bool EvaluateGameStateNumber(std::string_view text, double* number, std::string* error) {
  return GameState::Instance().EvaluateNumber(text, number, error);
}
bool GameStateGet(const std::string& name, GameStateValue* value) { return GameState::Instance().Get(name, value); }
bool GameStateLookup(const std::string& name, GameStateValue* value) {
  return GameState::Instance().Lookup(name, value);
}
std::int64_t GameStateGetInteger(const std::string& name, std::int64_t fallback) {
  return GameState::Instance().GetInteger(name, fallback);
}
std::string GameStateGetText(const std::string& name, const std::string& fallback) {
  return GameState::Instance().GetText(name, fallback);
}
bool GameStateSeedPair(std::uint64_t* first, std::uint64_t* second) {
  return GameState::Instance().SeedPair(first, second);
}
// This setter and the text one drop the store's answer, so their callers do not learn of a refused
// write.
void GameStateSetInteger(const std::string& name, std::int64_t value) { GameState::Instance().SetInteger(name, value); }
void GameStateSetString(const std::string& name, const std::string& value) {
  GameState::Instance().SetString(name, value);
}
bool LoadGameStatePayload(const std::uint8_t* data, std::size_t size) { return GameState::Instance().Load(data, size); }
std::vector<std::uint8_t> SaveGameStatePayload() { return GameState::Instance().Save(); }
void ClearGameState() { GameState::Instance().Clear(); }

bool GameStateEvaluateIn(const GameState* store, std::string_view text, std::int32_t* truth, std::string* error) {
  return (store != nullptr ? *store : GameState::Instance()).Evaluate(text, truth, error);
}
// Reads the map only, so a name that only the resolver knows is missing here, though
// GameStateEvaluateIn can use it.
bool GameStateTextIn(const GameState* store, const std::string& name, std::string* text) {
  GameStateValue value;
  if (!(store != nullptr ? *store : GameState::Instance()).Get(name, &value)) return false;
  *text = value.ToString();
  return true;
}
std::int64_t GameStateIntegerIn(const GameState* store, const std::string& name, std::int64_t fallback) {
  return (store != nullptr ? *store : GameState::Instance()).GetInteger(name, fallback);
}
void GameStateRemoveIn(GameState* store, const std::string& name) {
  (store != nullptr ? *store : GameState::Instance()).Remove(name);
}

}  // namespace torvex
