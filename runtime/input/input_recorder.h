// Input recordings: a state machine (idle, recording, playing back) plus the
// "INPR" file. Nothing here appends frames while recording or consumes them
// while playing back, so a recording made here has no frames; frames read
// from a file are kept as opaque bytes and written back unchanged.
//
// File layout (little-endian, no padding):
//   offset  size  field
//        0     4  magic "INPR"
//        4     4  version (1 when made here; not tested on reading)
//        8     8  stopCounterA (0 at start and stop of a recording)
//       16     8  frameCount
//       24     8  stopCounterB (0 at start and stop of a recording)
//       32     8  userValue (int64, the startRecording argument)
//       40    32  name (at most 31 bytes, zero filled)
//       72    64  reserved
//      136  48*n  frames
// Bytes after the last frame are ignored. Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace torvex {

constexpr std::size_t kInputRecordingHeaderSize = 136;
constexpr std::size_t kInputRecordingFrameSize = 48;
/// More frames than this make a file unreadable.
constexpr std::uint64_t kInputRecordingMaxFrames = 16777216;

using InputRecordingFrame = std::array<std::uint8_t, kInputRecordingFrameSize>;

class InputRecorder final {
 public:
  enum State : std::int32_t { kIdle = 0, kRecording = 1, kPlayingBack = 2 };

  InputRecorder();
  /// False unless idle; clears the frames and prepares the header.
  bool Start(std::int64_t user_value);
  /// Only while recording: writes the counts into the header, back to idle.
  void Stop();
  /// False without frames or unless idle.
  bool StartPlayback();
  /// Back to idle from any state (a recording ends without its counts).
  void StopPlayback() { m_state = kIdle; }
  bool IsRecording() const { return m_state == kRecording; }
  bool IsPlayingBack() const { return m_state == kPlayingBack; }
  State state() const { return m_state; }
  /// Replaces the file atomically, so a failed save leaves the old one whole.
  bool Save(std::string_view path) const;
  /// A refused header leaves the recorder unchanged; a short frame list keeps
  /// the new header and the frames read, and answers false.
  bool Load(std::string_view path);

  const std::vector<InputRecordingFrame>& frames() const { return m_frames; }
  const std::array<std::uint8_t, kInputRecordingHeaderSize>& header() const { return m_header; }

 private:
  State m_state = kIdle;
  std::vector<InputRecordingFrame> m_frames;
  std::array<std::uint8_t, kInputRecordingHeaderSize> m_header{};
};

}  // namespace torvex
