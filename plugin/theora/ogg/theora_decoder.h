// Theora packets into Y'CbCr frames with a presentation time in seconds.
// Times come from the granule position when usable, else are extrapolated
// from recent intervals and bounded by known page times. After
// PrepareForSeek, packets are dropped until a keyframe. The mutex guards
// only the history and page list; DecodePacket must not overlap the other
// operations.
#pragma once

#include <theora/theoradec.h>

#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

namespace veltheora {

class TheoraDecoder final {
 public:
  TheoraDecoder();
  ~TheoraDecoder();
  TheoraDecoder(const TheoraDecoder&) = delete;
  TheoraDecoder& operator=(const TheoraDecoder&) = delete;

  /// Takes over the parsed headers (the comment's storage and the setup).
  void TakeHeaders(const th_info& info, const th_comment& comment, th_setup_info* setup);
  bool InitFromHeaders();
  void AutoDetectKeyframeGranuleShift();
  void ProvidePageGranuleBatch(const std::vector<std::int64_t>& granules);
  bool DecodePacket(const ogg_packet& packet, th_ycbcr_buffer* frame, double* ptsSec);
  void PrepareForSeek();
  bool SetGranulePos(std::int64_t granule);
  void NotifySeekOrLargeDiscontinuity();
  double GetFps() const;
  double GranuleToSeconds(std::int64_t granule) const;

  const th_info& info() const { return info_; }
  bool ready() const { return ready_; }
  std::int64_t granulePosition() const { return granulePos_; }
  int droppedFrameCount() const { return droppedFrameCount_; }
  int lastPtsMs() const { return lastPtsMs_; }
  int detectedGranuleShift() const { return detectedGranuleShift_; }
  bool waitingForKeyframe() const { return waitingForKeyframe_; }

  static double NominalFrameInterval(double fps);

 private:
  void ResetHistory();
  double MeanFrameInterval();
  double MeanFrameIntervalLocked() const;
  void PushInterval(double interval);
  void ReleaseCodec();

  th_info info_{};
  th_comment comment_{};
  th_setup_info* setup_ = nullptr;
  th_dec_ctx* context_ = nullptr;
  bool ready_ = false;
  std::int64_t granulePos_ = -1;
  double lastPtsSec_ = 0.0;
  double prevPtsSec = 0.0;
  bool takeNextTime = false;
  bool waitingForKeyframe_ = false;
  int droppedFrameCount_ = 0;
  int lastPtsMs_ = 0;
  int detectedGranuleShift_ = -1;
  int missingGranuleCount = 0;
  std::deque<double> intervalHistory;
  std::vector<std::int64_t> pageGranules;
  std::mutex mutex_;
};

}  // namespace veltheora
