// A shooter stage's timetable: spawn, event and end rows released on time,
// spawn rows repeated a counted number of times at an interval.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace torvex {

enum class WaveKind2D : std::int32_t { Spawn = 0, Event = 1, End = 2 };

struct WaveEntry2D {
  float time = 0.0f;
  WaveKind2D kind = WaveKind2D::Spawn;
  std::string type;
  float x = 0.0f;
  float y = 0.0f;
  std::string move;
  std::string event;
  std::int32_t count = 1;
  float interval = 0.0f;
  std::int32_t row = 0;  ///< the table row it came from, for messages (0: none)
};

class WaveTimetable2D {
 public:
  /// Copies one spawn row makes at most.
  static constexpr std::int32_t kMaxRowCopies = 256;
  /// Copies one Advance hands out at most; rows and repeats due beyond it
  /// come out in the next calls, with their own times.
  static constexpr std::size_t kMaxCopiesPerAdvance = 4096;

  void Reset();
  /// Appends without sorting; a count above kMaxRowCopies is cut to it,
  /// and then the answer is false.
  bool Add(const WaveEntry2D& entry);
  /// Sorts the rows by time (stable), then seeks to the current time.
  void Finalize();
  /// Moves to max(t, 0): earlier rows are skipped, never emitted.
  void Seek(float t);
  /// Moves time on by dt (when > 0) and appends each row and repeat due,
  /// count 1 and in schedule order; answers how many it appended.
  std::int32_t Advance(float dt, std::vector<WaveEntry2D>& out);
  bool IsFinished() const;

  float Time() const { return m_time; }
  bool Stopped() const { return m_stopped; }
  std::int32_t Revision() const { return m_revision; }
  std::size_t EntryCount() const { return m_entries.size(); }
  std::size_t PendingCount() const { return m_pending.size(); }

 private:
  struct Repeat {
    WaveEntry2D entry;
    std::int32_t remaining = 0;
    float due = 0.0f;
  };

  std::vector<WaveEntry2D> m_entries;
  std::uint64_t m_next = 0;
  float m_time = 0.0f;
  bool m_stopped = false;
  std::int32_t m_revision = 0;
  std::vector<Repeat> m_pending;
};

}  // namespace torvex
