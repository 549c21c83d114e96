// Converts interleaved float blocks to the output's rate (four-point
// Catmull-Rom) and channel count, keeping a short history between blocks so
// that a stream converts without seams. Not locked.
#pragma once

#include <cstdint>
#include <vector>

namespace veltheora {

class AudioResampler final {
 public:
  void Configure(int inputRate, int inputChannels, int outputRate, int outputChannels);
  /// Replaces out with the converted samples of in.
  void Process(const std::vector<float>& in, std::vector<float>* out);
  float SampleAt(std::uint64_t frame, int channel) const;

  double position() const { return position_; }
  std::size_t historySize() const { return history_.size(); }

 private:
  int inputRate_ = 0;
  int inputChannels_ = 0;
  int outputRate_ = 0;
  int outputChannels_ = 0;
  double position_ = 0.0;
  std::vector<float> history_;
};

}  // namespace veltheora
