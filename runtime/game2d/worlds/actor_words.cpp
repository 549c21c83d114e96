/*
 * Maps the words authors write to the platformer's numeric kinds, slots and flags. The parsers
 * clean their input with NormalizeWord and then search a small constant table through
 * LookUpActorWord. Nothing is kept between calls.
 */
#include "runtime/game2d/worlds/actor_words.h"

#include <array>
#include <utility>

namespace torvex {
namespace {

// The comparison is exact and the tables are lower case, so the word must be normalized first.
// `value` is written only on a match.
template <typename T, std::size_t N>
bool LookUpActorWord(const std::array<std::pair<std::string_view, T>, N>& table, std::string_view word,
                     T& value) {
  for (const auto& [name, entry] : table) {
    if (name == word) {
      value = entry;
      return true;
    }
  }
  return false;
}

constexpr std::array<std::pair<std::string_view, std::int32_t>, 4> kActorKindWords = {{
    {"enemy", kPlatformActorEnemy},
    {"item", kPlatformActorItem},
    {"npc", kPlatformActorNpc},
    {"prop", kPlatformActorProp},
}};

// "still" is 0 and adds no bit, so "still+walk" equals "walk".
constexpr std::array<std::pair<std::string_view, std::uint32_t>, 6> kBehaviorWords = {{
    {"still", kEnemyStill},
    {"walk", kEnemyWalk},
    {"jump", kEnemyJump},
    {"chase", kEnemyChase},
    {"fly", kEnemyFly},
    {"shoot", kEnemyShoot},
}};

constexpr std::array<std::pair<std::string_view, std::int32_t>, 9> kAnimStateWords = {{
    {"idle", kAnimIdle},
    {"run", kAnimRun},
    {"jump", kAnimJump},
    {"fall", kAnimFall},
    {"climb", kAnimClimb},
    {"hurt", kAnimHurt},
    {"attack", kAnimAttack},
    {"dead", kAnimDead},
    {"on", kAnimOn},
}};

}  // namespace

std::string NormalizeWord(std::string_view text) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && (text[begin] == ' ' || text[begin] == '\t')) ++begin;
  while (end > begin && (text[end - 1] == ' ' || text[end - 1] == '\t')) --end;
  std::string word(text.substr(begin, end - begin));
  for (char& c : word) {
    // Only ASCII capitals change; other bytes pass through whatever the locale.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return word;
}

bool ParseActorKind(std::string_view text, std::int32_t& kind) {
  return LookUpActorWord(kActorKindWords, NormalizeWord(text), kind);
}

bool ParseAnimState(std::string_view text, std::int32_t& index) {
  return LookUpActorWord(kAnimStateWords, NormalizeWord(text), index);
}

// Ors the bits of the parts: "Walk + shoot" gives 1 | 16 = 17. One unknown part fails the whole
// text, and `flags` is written only after the last part is accepted.
bool ParseBehaviorFlags(std::string_view text, std::uint32_t& flags) {
  std::uint32_t result = 0;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t plus = text.find('+', start);
    if (plus == std::string_view::npos) plus = text.size();
    const std::string part = NormalizeWord(text.substr(start, plus - start));
    if (!part.empty()) {
      std::uint32_t bit = 0;
      if (!LookUpActorWord(kBehaviorWords, part, bit)) return false;
      result |= bit;
    }
    // After the last part this passes text.size() and ends the loop.
    start = plus + 1;
  }
  flags = result;
  return true;
}

}  // namespace torvex
