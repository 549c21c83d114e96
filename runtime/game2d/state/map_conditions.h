// The condition texts of a map's doors, spots and switches: game-variable
// expressions ("keys >= 2 && !gate_open"). A blank text holds without being
// read. A text that does not read is false, and the reader logs each such
// text once while it lives; it keeps at most 256 of them, so a map that
// makes texts up cannot grow the set without end.
#pragma once

#include <cstddef>
#include <functional>
#include <set>
#include <string>
#include <string_view>

namespace torvex {

class GameState;

class MapConditionReader {
 public:
  static constexpr std::size_t kMaxReported = 256;

  /// True when the text is blank or reads true in the store; a missing store
  /// reads nothing.
  bool Holds(std::string_view text, const GameState* state) const;

 private:
  mutable std::set<std::string, std::less<>> m_reported;
};

}  // namespace torvex
