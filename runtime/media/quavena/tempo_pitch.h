// Tempo and pitch of the background music, changed independently by the
// shared stretcher (platform/tempo_pitch_stretch.h) under this engine's
// setting rules, with a 16-bit wrapper; and the two render procedures the
// engine's worker thread runs.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "platform/audio_mixer.h"
#include "platform/tempo_pitch_stretch.h"

namespace torvex::QuavenaAudio {

/// Tempo 0 or less (or not a number) counts as 1, then 0.25..4.
double ClampTempo(double tempo);
/// -24..24 semitones; not a number counts as -24.
double ClampSemitones(double semitones);

/// One per render; not shared between threads. The shared stretcher with
/// this engine's rules: segment positions round halves away from zero and
/// the resampler's fraction is taken in single precision.
class TempoPitchProcessor final {
 public:
  TempoPitchProcessor();
  /// Rate 0 or less means 48000, channels 0 or less mean 1; resets both stages.
  void Init(std::int32_t rate, std::int32_t channels);
  void SetTempoPitch(double tempo, double semitones);
  /// Feeds `frames` frames and replaces `out` with the frames that are ready.
  void Process(const float* input, std::int32_t frames, std::vector<float>* out);
  /// The same on 16-bit samples; answers the number of output samples.
  std::size_t ProcessInt16(const std::int16_t* input, std::uint32_t frames, std::vector<std::int16_t>* out);

  std::int32_t SegmentLength() const { return m_core.window_length(); }
  std::int32_t SearchRadius() const { return m_core.search_range(); }
  double Tempo() const { return m_core.tempo_ratio; }
  double Semitones() const { return m_core.semitones; }
  double PitchRatio() const { return m_core.pitch_factor; }

 private:
  TempoPitchStretcher m_core;
  std::vector<float> m_float_in, m_float_out;
};

/// What a whole-song render works from: a copy of the music's file image
/// with its format and where its samples lie, and the wanted tempo and pitch.
struct BgmRenderSettings {
  std::vector<std::uint8_t> image;
  PcmFormat format;
  std::uint32_t data_offset = 0;
  std::uint32_t sample_bytes = 0;
  float tempo = 1.0f;
  float pitch = 0.0f;
};

/// Renders the whole song: 16-bit PCM through the processor (its length
/// source frames / tempo); other widths change tempo only, by the nearest
/// earlier frame. The image keeps the source's header bytes. True always.
bool RenderWhole(const BgmRenderSettings& settings, std::vector<std::uint8_t>* image, std::uint32_t* sample_bytes);

/// A streamed render of 16-bit music, shared by the engine (main thread) and
/// its worker. Every plain field is written before the worker starts, except
/// `seam`, which the worker writes and the main thread reads only once
/// `complete` is set. The output image is sized in full before the worker
/// starts and never resized while it runs.
struct BgmStreamJob {
  std::vector<std::uint8_t> source;
  std::uint32_t source_offset = 0;
  std::uint32_t source_frames = 0;
  std::uint32_t rate = 0;
  std::uint32_t channels = 0;
  float tempo = 1.0f;
  float pitch = 0.0f;
  std::vector<std::uint8_t> output;
  std::uint32_t output_offset = 0;
  std::uint32_t out_frames = 0;
  std::uint32_t out_start_frame = 0;
  std::uint32_t in_start_frame = 0;
  std::vector<std::int16_t> seam;
  std::atomic<std::uint32_t> frames_rendered{0};
  std::atomic<std::uint8_t> tail_done{0};
  std::atomic<std::uint8_t> complete{0};
  std::atomic<std::uint8_t> cancel{0};

  /// The worker body: the tail from the in start frame to the end, then the
  /// head before it and the seam past the out start frame.
  void Render();
};

}  // namespace torvex::QuavenaAudio
