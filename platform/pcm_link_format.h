// Chained Ogg streams may change channel count and rate from one link to
// the next. Their decoders (the audio library's and the runtime engine's)
// answer one output format, the first link's, and bring every later link to
// it here: channels mapped, rate converted by the shared stretcher's cubic
// resampler. No lock: the owning decoder serialises all calls.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <type_traits>
#include <vector>

#include "platform/tempo_pitch_stretch.h"

namespace torvex {

/// Appends `frames` interleaved frames of `in_channels` channels to `out` as
/// `out_channels` channels: a mono output takes the mean of the input's
/// channels; otherwise output channel i takes input channel i, or input
/// channel 0 where the input has fewer channels.
template <typename T>
void AppendMappedFrames(const T* in, int in_channels, std::size_t frames, int out_channels, std::vector<T>* out) {
  if (in_channels == out_channels) {
    out->insert(out->end(), in, in + frames * static_cast<std::size_t>(in_channels));
    return;
  }
  // Grown as insert grows it: a reserve of the exact size on each call would
  // copy the whole output again for every piece appended.
  const std::size_t need = out->size() + frames * static_cast<std::size_t>(out_channels);
  if (need > out->capacity()) out->reserve(std::max(need, 2 * out->capacity()));
  for (std::size_t f = 0; f < frames; ++f) {
    const T* frame = in + f * static_cast<std::size_t>(in_channels);
    if (out_channels == 1 && in_channels > 1) {
      double sum = 0.0;
      for (int c = 0; c < in_channels; ++c) sum += static_cast<double>(frame[c]);
      const double mean = sum / in_channels;
      if constexpr (std::is_integral_v<T>) {
        out->push_back(static_cast<T>(std::lround(mean)));
      } else {
        out->push_back(static_cast<T>(mean));
      }
      continue;
    }
    for (int c = 0; c < out_channels; ++c) out->push_back(frame[c < in_channels ? c : 0]);
  }
}

/// Converts the frames of a link whose rate differs from the output's.
/// History is kept between calls, so a link converts without seams; it is
/// dropped when the rates or the channel count change and by Reset (seeks).
class LinkRateConverter final {
 public:
  /// Replaces `out` with `frames` interleaved frames at `in_rate` brought to `out_rate`.
  void Convert(const float* in, std::size_t frames, int channels, int in_rate, int out_rate, std::vector<float>* out);
  void Reset() { m_in_rate = 0; }

 private:
  TempoPitchStretcher m_resampler;
  int m_in_rate = 0;
  int m_out_rate = 0;
  int m_channels = 0;
};

}  // namespace torvex
