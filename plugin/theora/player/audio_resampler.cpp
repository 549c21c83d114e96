/*
 * Resamples a stream block by block by fitting a cubic through four neighbouring input frames.
 * Process appends each block to history_, and position_ is the fractional input frame, counted
 * from the start of history_, where the next output frame falls. What the last output frames could
 * not yet use stays for the next block, so both values must change together. Configure has to set
 * the formats before Process gives any output.
 */
#include "plugin/theora/player/audio_resampler.h"

#include <algorithm>
#include <cmath>

namespace veltheora {

// Calling this again with the same formats keeps the stream going. A change discards the history,
// whose samples are laid out for the old channel count.
void AudioResampler::Configure(int ri, int ci, int ro, int co) {
  if (ri != inputRate_ || ci != inputChannels_ || ro != outputRate_ || co != outputChannels_) {
    position_ = 0.0;
    history_.clear();
  }
  inputRate_ = ri;
  inputChannels_ = ci;
  outputRate_ = ro;
  outputChannels_ = co;
}

float AudioResampler::SampleAt(std::uint64_t f, int c) const {
  const int ci = inputChannels_;
  const int co = outputChannels_;
  if (ci <= 0) return 0.0f;
  const std::uint64_t n = history_.size() / static_cast<std::size_t>(ci);
  // Mono input feeds both stereo outputs, and mono output averages the first two input channels.
  // Other layouts map channel to channel, with silence where the input has none.
  if (co == 2 && ci == 1) return f < n ? history_[f] : 0.0f;
  if (co == 1 && ci >= 2) {
    if (f >= n) return 0.0f;
    return (history_[f * ci] + history_[f * ci + 1]) * 0.5f;
  }
  if (f < n && c >= 0 && c < ci) return history_[f * ci + c];
  return 0.0f;
}

void AudioResampler::Process(const std::vector<float>& in, std::vector<float>* out) {
  out->clear();
  if (in.empty() || inputRate_ <= 0 || inputChannels_ <= 0 || outputRate_ <= 0 || outputChannels_ <= 0) return;
  if (inputRate_ == outputRate_ && inputChannels_ == outputChannels_) {
    *out = in;
    return;
  }
  history_.insert(history_.end(), in.begin(), in.end());
  const std::size_t n = history_.size() / static_cast<std::size_t>(inputChannels_);
  if (n == 0) return;
  const double h = static_cast<double>(inputRate_) / static_cast<double>(outputRate_);
  const double m = n >= 3 ? static_cast<double>(n - 2) : 0.0;
  if (position_ > m) position_ = m;
  if (m > position_) {
    out->reserve(static_cast<std::size_t>((m - position_) / h + 1) * static_cast<std::size_t>(outputChannels_));
  }
  const auto last = static_cast<std::int64_t>(n) - 1;
  // The condition guarantees that frame w + 2 exists, so the clamp in idx only matters for w - 1
  // at the very start, where frame 0 is used twice.
  while (static_cast<double>(n) > position_ + 2.0) {
    const auto w = static_cast<std::int32_t>(std::floor(position_));
    const float t = static_cast<float>(position_ - w);
    const auto idx = [&](std::int64_t i) { return static_cast<std::uint64_t>(std::clamp<std::int64_t>(i, 0, last)); };
    for (int i = 0; i < outputChannels_; ++i) {
      const float p0 = SampleAt(idx(w - 1), i);
      const float p1 = SampleAt(idx(w), i);
      const float p2 = SampleAt(idx(w + 1), i);
      const float p3 = SampleAt(idx(w + 2), i);
      float v = p1 + t * (0.5f * (p2 - p0) +
                          t * ((p0 - 2.5f * p1 + 2.0f * p2 - 0.5f * p3) +
                               t * (1.5f * p1 - 0.5f * p0 - 1.5f * p2 + 0.5f * p3)));
      out->push_back(std::clamp(v, -1.0f, 1.0f));
    }
    position_ += h;
    if (position_ > 1e12) {
      position_ = 0.0;
      history_.clear();
      return;
    }
  }
  // Keeps two frames before the current one for the next block's left neighbour and rebases
  // position_ by the same count: at 10.5, eight frames go and position_ becomes 2.5.
  const auto d = static_cast<std::int64_t>(std::floor(position_)) - 2;
  if (d > 0) {
    const std::size_t drop = static_cast<std::size_t>(d) * static_cast<std::size_t>(inputChannels_);
    if (drop < history_.size()) {
      history_.erase(history_.begin(), history_.begin() + static_cast<std::ptrdiff_t>(drop));
      position_ -= static_cast<double>(d);
    } else {
      history_.clear();
      position_ = 0.0;
    }
  }
}

}  // namespace veltheora
