// The caps of the stores that scripts, scenarios and game data add to and
// that outlive one script run (the game state, the system variables and
// flags, ...): each store keeps a StoreBudget, asks it before a write that
// adds an entry or grows one, and refuses the write past the cap with one
// line that names the script call, the store and its cap. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace torvex {

namespace SimpleScript {
struct Call;
}

/// A store's name as the refusal line gives it, and its two caps (0
/// entries: a cap on one value's bytes).
struct StoreCap {
  std::string_view store;
  std::size_t entries = 0;
  std::size_t bytes = 0;
};

/// The bytes a store holds (names and texts), against its cap.
class StoreBudget final {
 public:
  constexpr explicit StoreBudget(const StoreCap& cap) : m_cap(cap) {}
  const StoreCap& Cap() const { return m_cap; }
  std::size_t Bytes() const { return m_bytes; }
  /// Whether a store of `entries` entries may take a write that adds an
  /// entry (`adds`) and turns `old_bytes` of it into `new_bytes`; tells the
  /// refusal (TellStoreFull) when not.
  bool Admit(std::size_t entries, bool adds, std::size_t old_bytes, std::size_t new_bytes) const;
  /// Counts a write that was made.
  void Change(std::size_t old_bytes, std::size_t new_bytes) { m_bytes = m_bytes - old_bytes + new_bytes; }
  void Reset() { m_bytes = 0; }
  /// For a store whose entries' bytes are their names: true for a name the
  /// store holds (`held`), else Admit of a new entry of `bytes`, counted.
  bool AdmitName(std::size_t entries, bool held, std::size_t bytes) {
    if (held) return true;
    if (!Admit(entries, true, 0, bytes)) return false;
    Change(0, bytes);
    return true;
  }

 private:
  StoreCap m_cap;
  std::size_t m_bytes = 0;
};

/// Stores `value` under `name` in a map whose entries count their name and
/// `size_of(value)` against `budget`; false (told, the map unchanged) past
/// the cap.
template <typename Map, typename SizeOf>
bool PutWithinCap(Map* map, StoreBudget* budget, const typename Map::key_type& name,
                  typename Map::mapped_type value, SizeOf size_of) {
  const auto it = map->find(name);
  const bool adds = it == map->end();
  const std::size_t old_bytes = adds ? 0 : name.size() + size_of(it->second);
  const std::size_t new_bytes = name.size() + size_of(value);
  if (!budget->Admit(map->size(), adds, old_bytes, new_bytes)) return false;
  if (adds) {
    map->emplace(name, std::move(value));
  } else {
    it->second = std::move(value);
  }
  budget->Change(old_bytes, new_bytes);
  return true;
}

/// "[Script] 実行時エラー: <file> <line> 行目: <store> の上限（<entries> 件・
/// <bytes> バイト）を超えます（この呼び出しは断りました）", naming the script
/// call being answered (AnsweredCallScope), or the text alone outside one.
/// A cap of one value gives 0 entries: the entries part is left out. Only a
/// store's first refusal is told so; the later ones are counted until
/// TellStoreRefusalCounts.
void TellStoreFull(const StoreCap& cap);

/// One line for each store that refused more than once since the last call:
/// "[Script] <store> の上限を超える呼び出しを、最初の 1 回のあとにさらに <n>
/// 回断りました"; then each store's next refusal is told in full again. At
/// the end of the run.
void TellStoreRefusalCounts();

/// The script call the engine answers while this lives (its file or quoted
/// text and its line), for TellStoreFull; scopes nest.
class AnsweredCallScope final {
 public:
  AnsweredCallScope(std::string_view place, std::int64_t line);
  explicit AnsweredCallScope(const SimpleScript::Call& call);
  ~AnsweredCallScope();
  AnsweredCallScope(const AnsweredCallScope&) = delete;
  AnsweredCallScope& operator=(const AnsweredCallScope&) = delete;

  std::string_view place;
  std::int64_t line;

 private:
  const AnsweredCallScope* m_outer;
};

/// "<file> <line> 行目" of the script call or scenario command being
/// answered (AnsweredCallScope); empty outside one.
std::string AnsweredCallPlace();

/// "[Script] 実行時エラー: <place> <line> 行目: <what>（<outcome>）" in the
/// debug and diagnostic logs (no line part when `line` is 0; "スクリプト"
/// for an empty place): how a script's author is told a fault of the run.
void TellScriptFault(std::string_view place, std::int64_t line, std::string_view what, std::string_view outcome);

}  // namespace torvex
