// The scene checkpoints the scenario records as a story advances (oldest
// first, at most 512; the start of the run always stays), used for going
// back and for jumps. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace torvex {

struct SceneCheckpoint {
  std::string scriptPath;
  std::string label;
  std::unordered_map<std::string, int> variables;
  std::uint64_t index = 0;
  std::vector<std::uint8_t> visual;        ///< visual-state snapshot, may be empty
  std::vector<std::uint64_t> returnStack;  ///< call-return positions, bottom first
};

class SceneCheckpoints final {
 public:
  /// Appends a copy unless the newest entry has the same script, index and
  /// label; when full, the second-oldest entry makes room.
  static void Record(const SceneCheckpoint& checkpoint);
  static std::vector<SceneCheckpoint>& List();
  static void Clear();
};

}  // namespace torvex
