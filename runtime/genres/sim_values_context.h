// What sim-mode formulas and rules read: the sim state variables, the random
// draws of the sim mode, and the value of one sim name.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

namespace torvex {
struct SimData;
}

namespace torvex::sim {

/// The sim state variables: key text to 32-bit integer.
struct SimStateMap {
  /// The value under `key`, or `fallback` when the key is absent.
  int GetInt(const std::string& key, int fallback) const;

  std::unordered_map<std::string, std::int32_t> values;
};

class ISimRandom {
 public:
  virtual ~ISimRandom() = default;
  /// An int from lo to hi inclusive.
  virtual int Range(int lo, int hi) = 0;
};

/// The game definition and the random draws a sim value is read with (neither owned).
struct SimValueContext {
  /// lo when lo >= hi, else the random source's Range(lo, hi); lo without a source.
  int RandomRange(int lo, int hi) const;

  const SimData* game = nullptr;
  ISimRandom* random = nullptr;
};

/// A calendar component ("month", "year", "grade", "weekofmonth"; with the
/// extended calendar also "day", "period", "weekday") of turn `turn`; 0 for
/// any other name.
int SimCalendarValue(const SimData& game, int turn, std::string_view name);
/// The number of the tick that turn `turn` lies in.
int SimTickNumber(const SimData& game, int turn);

/// True with the value in `*out` when `name` is a sim value name; false
/// and `*out` untouched otherwise (also without a game).
bool ReadSimValue(const SimValueContext& context, const SimStateMap& state, const std::string& name, int* out);

}  // namespace torvex::sim
