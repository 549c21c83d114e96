// The sample's walk on the hill (examples/sample/script/system/HillWalk.txt):
// the walkable cells of its walk grid, as the scene3d tests build the same
// terrain and grid; the sample's end-to-end run finds the count in its log.
#pragma once

namespace torvex::test {

inline constexpr int kHillWalkWalkableCells = 3590;

}  // namespace torvex::test
