/*
 * Prefixes each line and sends it to the installed sink or, without one, to the debug output and a
 * bounded waiting list. One mutex guards the sink and that list, and is released before a sink
 * runs, so a sink may itself log without deadlocking.
 */
#include "runtime/game2d/game2d_log.h"

#include <mutex>
#include <string>
#include <vector>

#include "platform/debug_output.h"

namespace torvex {
namespace {

constexpr std::size_t kMaxPendingGame2DLines = 64;

struct Game2DLogState {
  std::mutex mutex;
  Game2DLogSink sink = nullptr;
  std::vector<std::string> pending;
};

Game2DLogState& Game2DLogShared() {
  static Game2DLogState* state = new Game2DLogState();  // outlives every static writer
  return *state;
}

}  // namespace

void Game2DLog(std::string_view text) {
  std::string line = "[Game2D] ";
  line.append(text);
  line.push_back('\n');
  Game2DLogState& state = Game2DLogShared();
  std::unique_lock<std::mutex> lock(state.mutex);
  if (Game2DLogSink sink = state.sink) {
    lock.unlock();
    sink(line.c_str());
    return;
  }
  if (state.pending.size() < kMaxPendingGame2DLines) state.pending.push_back(line);
  lock.unlock();
  DebugOutA(line.c_str());
}

void SetGame2DLogSink(Game2DLogSink sink) {
  Game2DLogState& state = Game2DLogShared();
  std::vector<std::string> kept;
  {
    std::lock_guard<std::mutex> lock(state.mutex);
    state.sink = sink;
    if (sink != nullptr) kept.swap(state.pending);
  }
  // A null sink leaves kept empty, so this loop never calls through null.
  for (const std::string& line : kept) sink(line.c_str());
}

void ResetGame2DLogForTest() {
  Game2DLogState& state = Game2DLogShared();
  std::lock_guard<std::mutex> lock(state.mutex);
  state.sink = nullptr;
  state.pending.clear();
}

// The set has no lock, so one object must not be used from two threads at once. After the clear at
// 256 texts, an earlier text can be written again.
bool Game2DOnceLog::Log(const std::string& text) {
  if (m_seen.count(text) != 0) return false;
  if (m_seen.size() >= kMaxTexts) m_seen.clear();
  m_seen.insert(text);
  Game2DLog(text);
  return true;
}

}  // namespace torvex
