// LoopPcmCache: the decoded samples of one short loop, kept from a whole pass
// so that later passes are copied instead of decoded again. A decoder wraps
// at its loop's end by seeking back to the start and decodes the very same
// samples each time round; a loop that fits in kMaxBytes is decoded once
// more after the first wrap, then served from here. Longer loops, and passes
// broken by a seek or a hole, decode as before. No lock: the owning decoder
// serialises.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace velaudio {

template <typename Sample>
class LoopPcmCache {
 public:
  /// About 6 s of 44.1 kHz stereo as float, 11 s of 48 kHz stereo as 16-bit.
  static constexpr std::size_t kMaxBytes = std::size_t{2} << 20;

  /// Forgets the samples (the loop or the stream changed).
  void Reset() {
    m_samples.clear();
    m_samples.shrink_to_fit();
    m_state = State::kEmpty;
    m_position = 0;
  }

  /// The decoder has just sought to the start of the loop [start, end) of a
  /// stream of `channels`: the pass is recorded when the loop fits and no
  /// copy exists yet.
  void BeginPass(std::int64_t start, std::int64_t end, int channels) {
    if (m_state == State::kComplete || m_state == State::kServing) return;
    const std::int64_t frames = end - start;
    if (channels <= 0 || frames <= 0 ||
        static_cast<std::uint64_t>(frames) * static_cast<std::uint64_t>(channels) > kMaxBytes / sizeof(Sample)) {
      Reset();
      return;
    }
    m_channels = channels;
    m_total = static_cast<std::size_t>(frames) * static_cast<std::size_t>(channels);
    m_samples.clear();
    m_samples.reserve(m_total);
    m_state = State::kRecording;
  }

  /// Interleaved samples of the pass in progress, in the order decoded.
  void Record(const Sample* samples, std::size_t count) {
    if (m_state != State::kRecording) return;
    if (count > m_total - m_samples.size()) {
      Reset();
      return;
    }
    m_samples.insert(m_samples.end(), samples, samples + count);
  }

  /// Drops a pass in progress (a seek, a hole, a change of stream layout).
  void AbortPass() {
    if (m_state == State::kRecording) Reset();
  }

  /// The decoder reached the loop's end (`stream_end`: the stream ended
  /// first, so its last sample ends the loop). Answers whether a whole copy
  /// is there to serve.
  bool FinishPass(bool stream_end) {
    if (m_state == State::kRecording) {
      const bool whole = m_samples.size() == m_total || (stream_end && !m_samples.empty());
      if (!whole || m_samples.size() % static_cast<std::size_t>(m_channels) != 0) {
        Reset();
        return false;
      }
      m_total = m_samples.size();
      m_state = State::kComplete;
    }
    return m_state == State::kComplete || m_state == State::kServing;
  }

  bool Serving() const { return m_state == State::kServing; }
  /// Serving starts at the loop's first frame.
  void StartServing() {
    if (m_state != State::kComplete) return;
    m_state = State::kServing;
    m_position = 0;
  }
  /// The decoder goes back to its stream; the copy stays for the next wrap.
  void StopServing() {
    if (m_state == State::kServing) m_state = State::kComplete;
  }
  /// Frames into the loop of the next frame served.
  std::int64_t Position() const { return static_cast<std::int64_t>(m_position / static_cast<std::size_t>(m_channels)); }

  /// Appends up to `frames` frames from the serving position, going round at
  /// the loop's end; answers the frames appended and adds the wraps to `wraps`.
  std::size_t Take(std::vector<Sample>* out, std::size_t frames, std::int64_t* wraps) {
    if (m_state != State::kServing || m_total == 0) return 0;
    const std::size_t channels = static_cast<std::size_t>(m_channels);
    std::size_t left = frames * channels;
    while (left > 0) {
      const std::size_t n = std::min(left, m_total - m_position);
      out->insert(out->end(), m_samples.begin() + static_cast<std::ptrdiff_t>(m_position),
                  m_samples.begin() + static_cast<std::ptrdiff_t>(m_position + n));
      m_position += n;
      left -= n;
      if (m_position == m_total) {
        m_position = 0;
        if (wraps != nullptr) ++*wraps;
      }
    }
    return frames;
  }

 private:
  enum class State { kEmpty, kRecording, kComplete, kServing };
  State m_state = State::kEmpty;
  std::vector<Sample> m_samples;
  std::size_t m_total = 0;     ///< samples of the loop (frames × channels)
  std::size_t m_position = 0;  ///< next sample served
  int m_channels = 1;
};

}  // namespace velaudio
