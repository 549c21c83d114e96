// PlaybackRateController changes the speed of 16-bit chunks (linear
// resampling, or a windowed overlap-add that keeps its tail across calls);
// RepeatSegmentController holds an A-B segment in ms and in 48 kHz frames.
// Neither has a lock: values are single words set by callers and read by
// the owning player's playback thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace velaudio {

class PlaybackRateController final {
 public:
  void SetRate(float x) { m_rate = x > 2.0f ? 2.0f : (x < 0.5f ? 0.5f : x); }
  void SetMode(int mode) { m_mode = mode; }
  float rate() const { return m_rate.load(); }
  int mode() const { return m_mode.load(); }
  void Apply(std::vector<std::int16_t>* chunk, int channels, int sample_rate);

 private:
  void ApplyLinear(std::vector<std::int16_t>* chunk, int channels, double rate) const;
  void ApplyOverlapAdd(std::vector<std::int16_t>* chunk, int channels, int sample_rate, double rate);

  std::atomic<float> m_rate{1.0f};
  std::atomic<int> m_mode{0};
  const int m_window_ms = 20;
  const int m_hop_ms = 10;
  const int m_search_ms = 8;
  std::vector<std::int16_t> m_tail;
};

class RepeatSegmentController final {
 public:
  void SetMs(int a, int b);
  void SetFrames(std::int64_t a, std::int64_t b);
  void Clear();
  void SetSeamless(bool on) { m_seamless = on; }
  bool MsActive() const { return m_a_ms >= 0 && m_a_ms < m_b_ms; }
  bool FramesActive() const { return m_a_frame >= 0 && m_a_frame < m_b_frame; }
  bool PassedMs(std::int64_t t) const { return MsActive() && t >= m_b_ms; }
  bool PassedFrames(std::int64_t p) const { return FramesActive() && p >= m_b_frame; }
  int a_ms() const { return m_a_ms; }
  std::int64_t a_frame() const { return m_a_frame; }
  std::string Dump() const;

 private:
  std::atomic<int> m_a_ms{-1};
  std::atomic<int> m_b_ms{-1};
  std::atomic<std::int64_t> m_a_frame{-1};
  std::atomic<std::int64_t> m_b_frame{-1};
  std::atomic<bool> m_seamless{false};
  const bool m_zero_cross = false;
};

}  // namespace velaudio
