// Recording and replaying of 2D runs: TORVEX_G2D_RECORD names the log a run
// writes, TORVEX_G2D_REPLAY the log a run plays instead of the player's
// input. Both are developer switches: the gate installed at start-up (false
// in a distribution build) is asked at every run start. The host owns one
// recorder for the process; main thread only. A log reproduces a run only
// when nothing in it depends on wall-clock time: the tactics automatic
// control's thinking budget must be off (a clock that never advances)
// while recording or replaying.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "runtime/game2d/host/game2d_host.h"
#include "runtime/game2d/worlds/replay_log.h"

namespace torvex {

/// The value of an environment variable of at most 1023 UTF-16 units;
/// nullopt when it is absent, empty or longer.
std::optional<std::string> ReadEnvUtf8(const char* name);
/// n <= 0: the path itself; else "_n" before the extension (a '.' after the
/// last separator that is not that name's first character), or at the end.
std::string MakeRecordPath(const std::string& path, std::int32_t n);

class Game2DRecorder final : public IGame2DRecorder {
 public:
  using Gate = bool (*)();
  static constexpr std::size_t kReadLimit = 536870912;

  void SetGate(Gate gate) { m_gate = gate; }

  /// Before the first frame of a shoot-'em-up, platform or free run.
  /// `header`: the run's header fields with the game hash of the state it
  /// starts from; its steps are not looked at. A log is replayed by the
  /// first run whose world, seed and step rate are the log's and, when the
  /// log names its start, that starts from the same state.
  void BeginRun(const ReplayLog2D& header);
  /// Replay: the frame becomes the recorded one (false when none is left);
  /// recording: the frame is quantised and logged.
  bool Step(Game2DInputFrame* frame) override;
  /// After a run that recorded or replayed.
  void EndRun(std::uint64_t game_hash);

  bool Recording() const { return m_recording; }
  bool Replaying() const { return m_replaying; }
  bool Active() const { return m_recording || m_replaying; }
  const std::string& LastWrittenPath() const { return m_lastWritten; }
  std::uint64_t LastStepCount() const { return m_lastSteps; }
  std::uint64_t LastGameHash() const { return m_lastGameHash; }

 private:
  bool TryReplay(const std::string& path);

  Gate m_gate = nullptr;
  bool m_recording = false;
  bool m_replaying = false;
  ReplayLog2D m_log;
  ReplayPlayer2D m_cursor;
  std::string m_recordPath;
  std::int32_t m_recordCount = 0;
  std::string m_lastWritten;
  bool m_replayUsed = false;
  bool m_replayEnded = false;
  bool m_capReached = false;
  std::uint64_t m_lastSteps = 0;
  std::uint64_t m_lastGameHash = 0;
};

/// The platform mode's game hash: score, lives, hit points, the player's
/// position and the play time.
std::uint64_t MixPlatformGameHash(std::int32_t score, std::int32_t lives, std::int32_t hp, float x, float y,
                                  double play_seconds);

/// Whether the host's recorder feeds this run from a log.
bool Game2DIsReplaying();

}  // namespace torvex
