// TempoPitchProcessor: changes speed and pitch of interleaved float PCM in
// one streaming stage: a time stretch that splices windowed segments chosen
// by waveform similarity, then a four-point cubic resampler. No lock: the
// owner calls it and writes its settings under its own lock.
#pragma once

#include <cstdint>
#include <vector>

namespace velaudio {

/// The players' setting rules: volume 0..1 (NaN 0), pan -1..1 (NaN 0),
/// tempo 0.25..4 (not above 0: 1), pitch -24..24 semitones (NaN 0).
float ClampVolume(float volume);
float ClampPan(float pan);
float ClampTempo(float tempo);
float ClampPitch(float semitones);

class TempoPitchProcessor final {
 public:
  void Configure(int sample_rate, int channels);
  /// Appends `frame_count` frames and leaves every frame producible so far in `output`.
  void Process(const float* input, std::size_t frame_count, std::vector<float>* output);
  void Reset();

  // Settings the owner writes directly.
  double tempo_ratio = 1.0;  ///< input frames consumed per output frame
  double semitones = 0.0;
  double pitch_factor = 1.0;  ///< resampler step

  int sample_rate() const { return m_rate; }
  int channels() const { return m_channels; }
  int window_length() const { return m_window_length; }
  int search_range() const { return m_search_range; }

 private:
  void RunStretch(double s, std::vector<float>* into);
  std::int64_t BestStart(std::int64_t natural, std::int64_t lo, std::int64_t hi);
  void RunResampler(std::vector<float>* output);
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

}  // namespace velaudio
