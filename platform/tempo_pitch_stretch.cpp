#include "platform/tempo_pitch_stretch.h"

#include <algorithm>
#include <cmath>

namespace torvex {

std::int64_t TempoPitchStretcher::RoundPosition(double position) const {
  return static_cast<std::int64_t>(ties_to_even ? std::nearbyint(position) : std::round(position));
}

void TempoPitchStretcher::Configure(int sample_rate, int channels) {
  m_rate = sample_rate > 0 ? sample_rate : 48000;
  m_channels = std::max(channels, 1);
  m_window_length = std::max(64, m_rate * 15 / 1000);
  m_search_range = std::max(16, m_rate * 8 / 1000);
  m_window.resize(static_cast<std::size_t>(m_window_length));
  const float pi = 3.14159265358979323846f;
  for (int i = 0; i < m_window_length; ++i)
    m_window[i] = 0.5f - 0.5f * std::cos((static_cast<float>(i) + 0.5f) * pi / static_cast<float>(m_window_length));
  Reset();
}

void TempoPitchStretcher::Reset() {
  m_input.clear();
  m_stretched.clear();
  m_input_base = 0;
  m_stretched_base = 0;
  m_analysis = 0.0;
  m_read_position = 0.0;
  m_previous_segment = -1;
  m_stretch_active = false;
  m_resample_active = false;
}

void TempoPitchStretcher::Process(const float* input, std::size_t frame_count, std::vector<float>* output) {
  output->clear();
  if (m_window_length <= 0) Configure(48000, 2);
  const std::size_t c = static_cast<std::size_t>(m_channels);
  const double s = tempo_ratio / pitch_factor;
  const bool need_stretch = std::fabs(s - 1.0) > 1e-9;
  if (need_stretch != m_stretch_active) {
    if (m_stretch_active) {
      std::int64_t from = m_input_base;
      if (m_previous_segment >= 0) from = std::max(m_input_base, m_previous_segment + m_window_length);
      const std::int64_t end = m_input_base + static_cast<std::int64_t>(m_input.size() / c);
      if (from < end)
        m_stretched.insert(m_stretched.end(), m_input.begin() + static_cast<std::ptrdiff_t>((from - m_input_base) * c),
                           m_input.end());
    }
    m_input.clear();
    m_previous_segment = -1;
    m_input_base = 0;
    m_analysis = 0.0;
    m_stretch_active = need_stretch;
  }
  const std::size_t count = input != nullptr ? frame_count * c : 0;
  if (m_stretch_active) {
    m_input.insert(m_input.end(), input, input + count);
    RunStretch(s, &m_stretched);
  } else if (count > 0) {
    m_stretched.insert(m_stretched.end(), input, input + count);
  }
  const bool need_resample = pitch_factor != 1.0;
  if (need_resample != m_resample_active) {
    m_resample_active = need_resample;
    m_read_position = static_cast<double>(m_stretched_base);
  }
  if (m_resample_active) {
    RunResampler(output);
  } else {
    output->swap(m_stretched);
    m_stretched.clear();
    m_stretched_base += static_cast<std::int64_t>(output->size() / c);
  }
}

void TempoPitchStretcher::RunStretch(double s, std::vector<float>* into) {
  const std::int64_t l = m_window_length;
  const std::int64_t r = m_search_range;
  const int c = m_channels;
  const std::int64_t avail = m_input_base + static_cast<std::int64_t>(m_input.size()) / c;
  if (m_previous_segment < 0) {
    if (avail < m_input_base + l) return;
    into->insert(into->end(), m_input.begin(), m_input.begin() + static_cast<std::ptrdiff_t>(l * c));
    m_analysis = static_cast<double>(m_input_base) + static_cast<double>(l) * s;
    m_previous_segment = m_input_base;
  }
  for (;;) {
    const std::int64_t p = RoundPosition(m_analysis);
    const std::int64_t natural = m_previous_segment + l;
    const std::int64_t lo = std::max(m_input_base, p - r);
    const std::int64_t hi = p + r;
    if (avail < p + r + l || avail < natural + l) break;
    const std::int64_t best = BestStart(natural, lo, hi);
    for (std::int64_t i = 0; i < l; ++i) {
      const float w = m_window[static_cast<std::size_t>(i)];
      for (int ch = 0; ch < c; ++ch)
        into->push_back((1.0f - w) * InputAt(natural + i, ch) + w * InputAt(best + i, ch));
    }
    m_analysis += static_cast<double>(l) * s;
    m_previous_segment = best;
  }
  const std::int64_t keep =
      std::min({m_previous_segment + l, RoundPosition(m_analysis) - r, avail});
  if (keep > m_input_base) {
    m_input.erase(m_input.begin(), m_input.begin() + static_cast<std::ptrdiff_t>((keep - m_input_base) * c));
    m_input_base = keep;
  }
}

std::int64_t TempoPitchStretcher::BestStart(std::int64_t natural, std::int64_t lo, std::int64_t hi) {
  const std::int64_t l = m_window_length;
  const int c = m_channels;
  auto mean = [&](std::int64_t frame) {
    float sum = 0.0f;
    for (int ch = 0; ch < c; ++ch) sum += InputAt(frame, ch);
    return sum / static_cast<float>(c);
  };
  if (hi < lo) return lo;
  m_target.resize(static_cast<std::size_t>(l));
  for (std::int64_t i = 0; i < l; ++i) m_target[static_cast<std::size_t>(i)] = mean(natural + i);
  const std::int64_t span = hi - lo;
  m_candidate.resize(static_cast<std::size_t>(span + l));
  for (std::int64_t j = 0; j < span + l; ++j) m_candidate[static_cast<std::size_t>(j)] = mean(lo + j);
  auto score = [&](std::int64_t j, int step) {
    double dot = 0.0, energy = 0.0;
    for (std::int64_t k = 0; k < l; k += step) {
      const double q = m_candidate[static_cast<std::size_t>(j + k)];
      dot += q * m_target[static_cast<std::size_t>(k)];
      energy += q * q;
    }
    return dot / std::sqrt(energy + 1e-9);
  };
  double best_score = -3e38;
  std::int64_t coarse = 0;
  for (std::int64_t j = 0; j <= span; j += 2) {
    const double sc = score(j, 2);
    if (sc > best_score) {
      best_score = sc;
      coarse = j;
    }
  }
  best_score = -3e38;
  std::int64_t fine = coarse;
  for (std::int64_t j = coarse - 1; j <= coarse + 1; ++j) {
    if (j < 0 || j > span) continue;
    const double sc = score(j, 1);
    if (sc > best_score) {
      best_score = sc;
      fine = j;
    }
  }
  return lo + fine;
}

void TempoPitchStretcher::RunResampler(std::vector<float>* output) {
  const int c = m_channels;
  const std::int64_t frames = static_cast<std::int64_t>(m_stretched.size()) / c;
  const std::int64_t avail = m_stretched_base + frames;
  if (frames > 0 && static_cast<std::int64_t>(std::floor(m_read_position)) + 2 < avail) {
    // Written in place: room for one frame per step while the frame after
    // next is held, and more if rounding takes one step further.
    const std::size_t at = output->size();
    const double room = std::max(static_cast<double>(avail - 2) - m_read_position, 0.0);
    output->resize(at + (static_cast<std::size_t>(room / pitch_factor) + 2) * c);
    std::size_t w = at;
    const float* held = m_stretched.data();
    // The curve through four frames at fraction t past the second.
    const auto curve = [](double p0, double p1, double p2, double p3, double t) {
      return static_cast<float>(
          p1 + 0.5 * t * ((p2 - p0) + t * ((2 * p0 - 5 * p1 + 4 * p2 - p3) + t * (3 * (p1 - p2) + p3 - p0))));
    };
    for (;;) {
      // The position never falls below the first frame kept, so it is not
      // negative: truncation is its floor.
      const std::int64_t n = m_read_position >= 0.0 ? static_cast<std::int64_t>(m_read_position)
                                                    : static_cast<std::int64_t>(std::floor(m_read_position));
      if (n + 2 >= avail) break;
      const double t = single_precision_phase ? static_cast<double>(static_cast<float>(m_read_position - static_cast<double>(n)))
                                              : m_read_position - static_cast<double>(n);
      // The four frames around the position; only the one before the first
      // held frame is missing (at the start), and the first stands in for it.
      const std::int64_t first = n - 1 - m_stretched_base;
      const float* f0 = held + std::max<std::int64_t>(first, 0) * c;
      const float* f1 = held + std::max<std::int64_t>(first + 1, 0) * c;
      const float* f2 = held + std::max<std::int64_t>(first + 2, 0) * c;
      const float* f3 = held + std::max<std::int64_t>(first + 3, 0) * c;
      if (w + c > output->size()) output->resize(output->size() + 16 * c);
      float* out = output->data() + w;
      if (c == 2) {
        // Both channels in one go: two independent chains of arithmetic.
        const float left = curve(f0[0], f1[0], f2[0], f3[0], t);
        const float right = curve(f0[1], f1[1], f2[1], f3[1], t);
        out[0] = left;
        out[1] = right;
      } else {
        for (int ch = 0; ch < c; ++ch) out[ch] = curve(f0[ch], f1[ch], f2[ch], f3[ch], t);
      }
      w += c;
      m_read_position += pitch_factor;
    }
    output->resize(w);
  }
  const std::int64_t drop_to = std::min(avail, static_cast<std::int64_t>(std::floor(m_read_position)) - 1);
  if (drop_to > m_stretched_base) {
    m_stretched.erase(m_stretched.begin(), m_stretched.begin() + static_cast<std::ptrdiff_t>((drop_to - m_stretched_base) * c));
    m_stretched_base = drop_to;
  }
}

}  // namespace torvex
