/*
 * Rewrites a chunk of samples so that it plays faster or slower, and keeps the bounds of a repeat
 * segment. Apply reads rate and mode once per call and passes the chunk to linear resampling,
 * which moves the pitch with the speed and keeps no state, or to overlap-add, which lays windowed
 * blocks closer or further apart. Overlap-add carries m_tail from one call to the next, so calls
 * must not overlap. The segment setters take a pair only when 0 <= a < b and otherwise leave the
 * old one standing.
 */
#include "plugin/velaudio/rate_repeat.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace velaudio {
namespace {

// Clamps before the cast because converting an out-of-range double is undefined; the fraction
// drops toward zero, so 99.9 gives 99 and -99.9 gives -99.
std::int16_t ClampTruncate(double v) {
  return static_cast<std::int16_t>(std::clamp(v, -32768.0, 32767.0));
}

}  // namespace

void PlaybackRateController::Apply(std::vector<std::int16_t>* chunk, int channels, int sample_rate) {
  const double rate = m_rate.load();
  if (std::fabs(rate - 1.0) <= 0.001 || chunk->empty()) return;
  const int mode = m_mode.load();
  // A mode other than 0, 1 or 2 leaves the chunk as it came.
  if (mode == 0)
    ApplyLinear(chunk, channels, rate);
  else if (mode == 1 || mode == 2)
    ApplyOverlapAdd(chunk, channels, sample_rate, rate);
}

void PlaybackRateController::ApplyLinear(std::vector<std::int16_t>* chunk, int channels, double rate) const {
  if (channels <= 0) return;
  const std::size_t c = static_cast<std::size_t>(channels);
  const std::size_t n = chunk->size() / c;
  if (n == 0) return;
  std::vector<std::int16_t> out;
  out.reserve(std::max<std::size_t>(1, static_cast<std::size_t>(static_cast<double>(n) / rate)) * c);
  // h is the read position in input frames. With 4 frames at rate 1.5 it takes 0, 1.5 and 3,
  // giving 3 frames, the second an even mix of frames 1 and 2.
  for (double h = 0.0;; h += rate) {
    const std::size_t m = static_cast<std::size_t>(std::floor(h));
    if (m >= n) break;
    const double f = h - static_cast<double>(m);
    // The last frame has no successor, so it is blended with itself.
    const std::size_t m2 = m + 1 < n ? m + 1 : m;
    for (std::size_t ch = 0; ch < c; ++ch)
      out.push_back(ClampTruncate((1.0 - f) * (*chunk)[m * c + ch] + f * (*chunk)[m2 * c + ch]));
  }
  chunk->swap(out);
}

void PlaybackRateController::ApplyOverlapAdd(std::vector<std::int16_t>* chunk, int channels, int sample_rate,
                                             double rate) {
  if (channels <= 0 || sample_rate <= 0) return;
  const std::int64_t c = channels;
  // At 48000 Hz the window is 960 frames, the hop 480 and the search range 384. The floor of 1
  // matters at very low rates, where a hop of 0 would keep the block loop from advancing.
  const std::int64_t w_len = std::max(1, sample_rate * m_window_ms / 1000);
  const std::int64_t hop = std::max(1, sample_rate * m_hop_ms / 1000);
  const std::int64_t range = std::max(1, sample_rate * m_search_ms / 1000);
  std::vector<float> window(static_cast<std::size_t>(w_len));
  // Hann window, zero at both ends; a length of 1 is handled apart because the formula would
  // divide by zero.
  for (std::int64_t i = 0; i < w_len; ++i)
    window[i] = w_len == 1 ? 1.0f
                           : static_cast<float>(0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * static_cast<double>(i) /
                                                                     static_cast<double>(w_len - 1)));
  std::vector<std::int16_t> input = m_tail;
  input.insert(input.end(), chunk->begin(), chunk->end());
  const std::int64_t n = static_cast<std::int64_t>(input.size()) / c;
  if (n <= 0) return;
  std::vector<float> out;
  out.reserve(static_cast<std::size_t>(
      c * (std::max<std::int64_t>(1, static_cast<std::int64_t>(static_cast<double>(n) / std::max(rate, 1.0))) +
           w_len)));
  auto at = [&](std::int64_t frame, std::int64_t ch) { return static_cast<float>(input[frame * c + ch]); };
  // Mixes the windowed block at input frame s into the output at floor(v), growing the output with
  // zeros as needed and stopping at the end of the input.
  auto add_at = [&](std::int64_t s, double v) {
    const std::int64_t base = static_cast<std::int64_t>(std::floor(v));
    for (std::int64_t i = 0; i < w_len; ++i) {
      if (s + i < 0 || s + i >= n) break;
      const std::size_t need = static_cast<std::size_t>((base + i + 1) * c);
      if (out.size() < need) out.resize(need, 0.0f);
      for (std::int64_t ch = 0; ch < c; ++ch) out[(base + i) * c + ch] += at(s + i, ch) * window[i];
    }
  };
  // Finds the shift within the range whose block correlates best with the one at u; on a tie the
  // lowest shift stays. At 48000 Hz that is 769 shifts of 960 frames per hop, the main cost here.
  auto best_offset = [&](std::int64_t u) {
    float best = -1e30f;
    std::int64_t best_k = -range;
    for (std::int64_t k = -range; k <= range; ++k) {
      float sum = 0.0f;
      for (std::int64_t j = 0; j < w_len; ++j) {
        if (u + j < 0 || u + j >= n || u + k + j < 0 || u + k + j >= n) break;
        for (std::int64_t ch = 0; ch < c; ++ch) sum += at(u + j, ch) * at(u + k + j, ch);
      }
      if (sum > best) {
        best = sum;
        best_k = k;
      }
    }
    return best_k;
  };
  add_at(0, 0.0);
  double v = static_cast<double>(hop) / rate;
  // Input advances by hop and output by hop / rate: at rate 2, 480 frames in move 240 out.
  for (std::int64_t u = hop; u + w_len <= n; u += hop, v += static_cast<double>(hop) / rate) {
    std::int64_t s = std::max<std::int64_t>(0, u + best_offset(u));
    if (s + w_len > n) s = std::max<std::int64_t>(0, n - w_len);
    add_at(s, v);
  }
  chunk->resize(out.size());
  for (std::size_t i = 0; i < out.size(); ++i) (*chunk)[i] = ClampTruncate(out[i]);
  // An input shorter than one window is kept whole.
  const std::size_t keep = static_cast<std::size_t>(c * std::min(n, w_len));
  m_tail.assign(input.end() - static_cast<std::ptrdiff_t>(keep), input.end());
}

void RepeatSegmentController::SetMs(int a, int b) {
  if (a < 0 || a >= b) return;
  m_a_ms = a;
  m_b_ms = b;
}

void RepeatSegmentController::SetFrames(std::int64_t a, std::int64_t b) {
  if (a < 0 || a >= b) return;
  m_a_frame = a;
  m_b_frame = b;
}

// With -1 in each bound, both active checks fail.
void RepeatSegmentController::Clear() {
  m_a_ms = m_b_ms = -1;
  m_a_frame = m_b_frame = -1;
}

std::string RepeatSegmentController::Dump() const {
  const bool ms = MsActive(), frames = FramesActive();
  return "RepeatSegmentController { msA=" + std::to_string(m_a_ms.load()) + ", msB=" + std::to_string(m_b_ms.load()) +
         ", sA=" + std::to_string(m_a_frame.load()) + ", sB=" + std::to_string(m_b_frame.load()) +
         ", active=" + (ms || frames ? "true" : "false") +
         ", lengthMs=" + std::to_string(ms ? m_b_ms.load() - m_a_ms.load() : 0) +
         ", lengthSamples=" + std::to_string(frames ? m_b_frame.load() - m_a_frame.load() : 0) +
         ", seamless=" + (m_seamless.load() ? "true" : "false") + ", zeroCross=" + (m_zero_cross ? "true" : "false") +
         " }";
}

}  // namespace velaudio
