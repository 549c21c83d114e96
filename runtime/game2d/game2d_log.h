// The one line writer of the 2D game family (genre host, 2D host, free
// world, genre script objects). Until the script engine installs its sink,
// lines go to the debug output and the first 64 wait for the sink.
#pragma once

#include <string>
#include <string_view>
#include <unordered_set>

namespace torvex {

/// Writes "[Game2D] " + text + "\n". Any thread.
void Game2DLog(std::string_view text);

/// The sink takes one complete line as a NUL-terminated UTF-8 text.
using Game2DLogSink = void (*)(const char* line);
/// Installs the sink (null removes it) and hands it the waiting lines in
/// order, outside the lock.
void SetGame2DLogSink(Game2DLogSink sink);

/// Lines that could come again every frame or every load: each distinct
/// text is written once. The memory holds at most 256 texts; a full memory
/// starts again empty.
class Game2DOnceLog final {
 public:
  static constexpr std::size_t kMaxTexts = 256;
  /// True when the text was written now.
  bool Log(const std::string& text);
  void Clear() { m_seen.clear(); }

 private:
  std::unordered_set<std::string> m_seen;
};

/// Tests: no sink and no waiting lines.
void ResetGame2DLogForTest();

}  // namespace torvex
