// The spawns an action world refused because it held as many actors as it
// keeps, noted by where they came from, so that the host writes one line
// for each source or timetable row and not one for each refused actor.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace torvex {

enum class SpawnSource2D : std::int32_t { Script = 0, Timetable, Drop, EventAction, Map };
inline constexpr std::size_t kSpawnSources = 5;

struct SpawnRefusals2D {
  /// Timetable rows kept per drain; the rest are counted only.
  static constexpr std::size_t kMaxRows = 64;

  std::array<std::int32_t, kSpawnSources> bySource{};
  /// The timetable rows (as the host numbered them) with a refused copy.
  std::vector<std::int32_t> rows;

  void Note(SpawnSource2D source, std::int32_t row) {
    std::int32_t& n = bySource[static_cast<std::size_t>(source)];
    if (n < INT32_MAX) ++n;
    if (source == SpawnSource2D::Timetable && rows.size() < kMaxRows &&
        std::find(rows.begin(), rows.end(), row) == rows.end()) {
      rows.push_back(row);
    }
  }
  bool Any() const {
    return std::any_of(bySource.begin(), bySource.end(), [](std::int32_t n) { return n > 0; });
  }
  void Clear() {
    bySource.fill(0);
    rows.clear();
  }
};

}  // namespace torvex
