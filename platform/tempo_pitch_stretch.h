// Changes the speed and the pitch of interleaved float PCM independently in
// one streaming stage: a time stretch that splices 15 ms segments chosen by
// waveform similarity (overlap-add with a raised-cosine fade), then a
// four-point Catmull-Rom resampler. It keeps its state between calls, so
// input can be fed block by block; a final block of silence flushes what it
// holds back. Shared by the audio library's players and the runtime's audio
// engine, whose rules differ only in the two rounding options below. No lock:
// the owner calls it and writes its settings.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace torvex {

class TempoPitchStretcher final {
 public:
  /// Rate 0 or less means 48000, channels below 1 mean 1; then Reset.
  void Configure(int sample_rate, int channels);
  /// Empties both stages and starts counting frames at 0 again.
  void Reset();
  /// Appends `frame_count` frames and leaves every frame producible so far in `output`.
  void Process(const float* input, std::size_t frame_count, std::vector<float>* output);

  // Settings the owner writes directly.
  double tempo_ratio = 1.0;   ///< input frames consumed per output frame
  double semitones = 0.0;
  double pitch_factor = 1.0;  ///< resampler step; exactly 1 leaves the resampler off
  /// The segment position rounds ties to even (else halves away from zero).
  bool ties_to_even = true;
  /// The resampler's fraction is taken in single precision.
  bool single_precision_phase = false;

  int sample_rate() const { return m_rate; }
  int channels() const { return m_channels; }
  int window_length() const { return m_window_length; }
  int search_range() const { return m_search_range; }

 private:
  void RunStretch(double s, std::vector<float>* into);
  std::int64_t BestStart(std::int64_t natural, std::int64_t lo, std::int64_t hi);
  void RunResampler(std::vector<float>* output);
  std::int64_t RoundPosition(double position) const;
  float InputAt(std::int64_t frame, int channel) const {
    return m_input[static_cast<std::size_t>((frame - m_input_base) * m_channels + channel)];
  }

  int m_rate = 48000;
  int m_channels = 2;
  int m_window_length = 0;
  int m_search_range = 0;
  std::vector<float> m_window;
  std::vector<float> m_target;
  std::vector<float> m_candidate;
  bool m_stretch_active = false;
  std::vector<float> m_input;
  std::int64_t m_input_base = 0;
  double m_analysis = 0.0;
  std::int64_t m_previous_segment = -1;
  bool m_resample_active = false;
  std::vector<float> m_stretched;
  std::int64_t m_stretched_base = 0;
  double m_read_position = 0.0;
};

}  // namespace torvex
