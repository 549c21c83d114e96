// Helpers of the tactics host tests that run the sample's battle b1: its
// map text and the 2D log's lines as plain texts.
#pragma once

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/game2d/game2d_log.h"

namespace torvex::testing {

/// The sample's battle field game2d/map/tac_b1.txt.
inline std::string SampleTacticsBattleMap() {
  std::ifstream in(std::string(TORVEX_SAMPLE_TABLE_DIR) + "/../game2d/map/tac_b1.txt", std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

/// The 2D log's lines since the last take, without the family's
/// "[Game2D] " mark and the newline.
inline std::vector<std::string>& TacticsLogLines() {
  static std::vector<std::string> lines;
  return lines;
}

/// Sends the 2D log into TacticsLogLines, emptied.
inline void CaptureTacticsLog() {
  TacticsLogLines().clear();
  SetGame2DLogSink([](const char* line) {
    std::string text = line;
    if (text.rfind("[Game2D] ", 0) == 0) text.erase(0, 9);
    if (!text.empty() && text.back() == '\n') text.pop_back();
    TacticsLogLines().push_back(text);
  });
}

}  // namespace torvex::testing
