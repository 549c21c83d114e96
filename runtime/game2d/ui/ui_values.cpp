/*
 * Looks a name up among the host's facts or among the game variables and gives back a finite float
 * or a failure. Names with the prefix lose it, are lower-cased and go to HostUiValue; all others
 * go to the variables as written. Both paths end in FiniteUiValue, and nothing is kept between
 * reads.
 */
#include "runtime/game2d/ui/ui_values.h"

#include <cmath>
#include <string_view>

#include "runtime/game2d/state/game_state.h"

namespace torvex {
namespace {

constexpr std::string_view kUiValuePrefix = "g2d:";
constexpr std::int32_t kUiShmup = 0, kUiPlatform = 1, kUiFree = 4;

// Changes only A to Z, so the bytes of other UTF-8 characters pass through untouched.
std::string LowerAsciiKey(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

bool FiniteUiValue(double number, float* value) {
  if (!std::isfinite(number)) return false;
  *value = static_cast<float>(number);
  return true;
}

// The host's keys; false for a key it has no value for.
bool HostUiValue(const std::string& key, const GameState& variables, const Game2DUiFacts& facts, double* out) {
  // At most one of the three is true, and none before a game is begun.
  const bool shmup = facts.begun && facts.mode == kUiShmup;
  const bool platform = facts.begun && facts.mode == kUiPlatform;
  const bool free = facts.begun && facts.mode == kUiFree;
  // Score, lives and elapsed succeed with 0 in modes that lack them; in mode 2 "score" reads as 0,
  // not as a failure.
  if (key == "score") {
    *out = platform ? facts.platformScore : free ? facts.freeScore : shmup ? facts.shmupScore : 0;
    return true;
  }
  if (key == "lives") {
    *out = platform ? facts.platformLives : shmup ? facts.shmupLives : 0;
    return true;
  }
  if (key == "elapsed") {
    *out = free ? facts.freeElapsed : platform ? facts.platformElapsed : shmup ? facts.shmupElapsed : 0;
    return true;
  }
  if (key == "bombs" || key == "graze") {
    // These keys fail outside their mode, so the caller can tell "no such value" from a real 0.
    if (!shmup) return false;
    *out = key == "bombs" ? facts.shmupBombs : facts.shmupGraze;
    return true;
  }
  if (key == "hp" || key == "maxhp" || key == "coins") {
    if (!platform) return false;
    // Coins come from the game variable of that name, unlike the other platform values, which come
    // from the facts.
    if (key == "coins") {
      *out = static_cast<double>(variables.GetInteger("coins", 0));
    } else {
      *out = key == "hp" ? facts.platformHp : facts.platformMaxHp;
    }
    return true;
  }
  // These are readable whether or not a game is begun. Names must be lower case here, because the
  // key arrives lower-cased.
  const struct {
    std::string_view name;
    double Game2DUiFacts::*field;
  } always[] = {{"timescale", &Game2DUiFacts::timeScale}, {"sprites", &Game2DUiFacts::sprites},
                {"pointerheld", &Game2DUiFacts::pointerHeld}, {"pointerx", &Game2DUiFacts::pointerX},
                {"pointery", &Game2DUiFacts::pointerY},     {"bgmpos", &Game2DUiFacts::bgmPosition}};
  for (const auto& row : always) {
    if (key == row.name) {
      *out = facts.*row.field;
      return true;
    }
  }
  return false;
}

}  // namespace

bool ReadGame2DUiValue(const std::string& key, const GameState& variables, const Game2DUiFacts& facts,
                       float* value) {
  *value = 0;
  if (key.empty()) return false;
  // "g2d:Score" finds the score, while "G2D:score" is taken as the name of a game variable.
  if (!std::string_view(key).starts_with(kUiValuePrefix)) {
    GameStateValue stored;
    if (!variables.Get(key, &stored)) return false;
    return FiniteUiValue(stored.ToNumber(), value);
  }
  double number = 0;
  if (!HostUiValue(LowerAsciiKey(std::string_view(key).substr(kUiValuePrefix.size())), variables, facts, &number)) {
    return false;
  }
  return FiniteUiValue(number, value);
}

}  // namespace torvex
