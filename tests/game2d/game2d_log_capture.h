// Keeps the 2D host's log lines for a test, without their "[Game2D] " tag
// and line feed.
#pragma once

#include <string>
#include <vector>

#include "runtime/game2d/game2d_log.h"

namespace torvex::testing {

inline std::vector<std::string>& CapturedGame2DLines() {
  static std::vector<std::string> lines;
  return lines;
}

/// Empties the kept lines and keeps every later one. Lines that earlier
/// tests wrote while no sink was installed are dropped, not handed over.
inline void CaptureGame2DLog() {
  ResetGame2DLogForTest();
  CapturedGame2DLines().clear();
  SetGame2DLogSink([](const char* line) {
    std::string text(line);
    if (text.rfind("[Game2D] ", 0) == 0) text.erase(0, 9);
    if (!text.empty() && text.back() == '\n') text.pop_back();
    CapturedGame2DLines().push_back(text);
  });
}

}  // namespace torvex::testing
