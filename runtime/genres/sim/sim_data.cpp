/*
 * Looks up sim records by ID with a linear scan in list order, giving a 1-based position or a
 * pointer made from it.
 */
#include "runtime/genres/sim/sim_data.h"

namespace torvex {

namespace {

template <typename Record>
int SimPositionOf(const std::vector<Record>& list, std::string_view id) {
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (list[i].id == id) return static_cast<int>(i) + 1;
  }
  return 0;
}

}  // namespace

int SimData::FindSpot(std::string_view id) const { return SimPositionOf(spots, id); }

int SimData::FindCharacter(std::string_view id) const { return SimPositionOf(characters, id); }

// The pointer leads into the stats vector, so adding stats can invalidate it. Position 1 stands
// for stats[0].
const SimStat* SimData::LookupStat(std::string_view id) const {
  const int at = SimPositionOf(stats, id);
  return at == 0 ? nullptr : &stats[static_cast<std::size_t>(at) - 1];
}

const SimCharacter* SimData::LookupCharacter(std::string_view id) const {
  const int at = SimPositionOf(characters, id);
  return at == 0 ? nullptr : &characters[static_cast<std::size_t>(at) - 1];
}

}  // namespace torvex
