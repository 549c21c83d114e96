#include "platform/pcm_link_format.h"

namespace torvex {

void LinkRateConverter::Convert(const float* in, std::size_t frames, int channels, int in_rate, int out_rate,
                                std::vector<float>* out) {
  if (in_rate != m_in_rate || out_rate != m_out_rate || channels != m_channels) {
    m_resampler.Configure(out_rate, channels);
    // Equal tempo and pitch factors: no time stretch, only the resampler,
    // stepping through the input at in_rate / out_rate frames per output frame.
    m_resampler.tempo_ratio = m_resampler.pitch_factor = static_cast<double>(in_rate) / out_rate;
    m_in_rate = in_rate;
    m_out_rate = out_rate;
    m_channels = channels;
  }
  m_resampler.Process(in, frames, out);
}

}  // namespace torvex
