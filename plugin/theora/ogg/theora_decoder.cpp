/*
 * Builds a libtheora decoder from parsed headers, feeds it packets and puts a time on each decoded
 * picture. TakeHeaders comes first, then InitFromHeaders; until that succeeds, DecodePacket
 * refuses packets. Each new time is checked against the two before it and feeds the interval
 * history, from which times are estimated when a packet has no usable granule position.
 * PrepareForSeek drops that history and waits for a keyframe. The mutex is not recursive, so a
 * method that locks it must not be called while it is held.
 */
#include "plugin/theora/ogg/theora_decoder.h"

#include <algorithm>
#include <cmath>

#include "plugin/theora/core/library_log.h"

namespace veltheora {

TheoraDecoder::TheoraDecoder() {
  th_info_init(&info_);
  th_comment_init(&comment_);
}

TheoraDecoder::~TheoraDecoder() {
  ReleaseCodec();
  th_comment_clear(&comment_);
  th_info_clear(&info_);
}

// Clearing each pointer lets this run again without a double free, and ready_ falls together with
// the context, so DecodePacket turns packets away instead of using a freed decoder.
void TheoraDecoder::ReleaseCodec() {
  if (context_ != nullptr) th_decode_free(context_);
  context_ = nullptr;
  if (setup_ != nullptr) th_setup_free(setup_);
  setup_ = nullptr;
  ready_ = false;
}

void TheoraDecoder::TakeHeaders(const th_info& info, const th_comment& comment, th_setup_info* setup) {
  ReleaseCodec();
  ResetHistory();
  th_comment_clear(&comment_);
  // These are plain struct copies: comment_ now points at the caller's strings and setup_ at the
  // caller's setup. Both are freed by this class later, so the caller must not clear them. The old
  // comment had to be cleared before its pointers were overwritten.
  info_ = info;
  comment_ = comment;
  setup_ = setup;
  ResetHistory();
  AutoDetectKeyframeGranuleShift();
}

bool TheoraDecoder::InitFromHeaders() {
  if (ready_) {
    ReleaseCodec();
    ResetHistory();
  }
  if (info_.pic_width == 0 || info_.pic_height == 0 || info_.fps_numerator == 0 || info_.fps_denominator == 0) {
    Log(kLogError, "TheoraDecoder::InitFromHeaders: invalid header meta");
    return false;
  }
  context_ = th_decode_alloc(&info_, setup_);
  // Once allocated, the decoder no longer needs the setup, so it is freed whether or not the
  // allocation worked. Building another decoder takes a new setup from TakeHeaders.
  if (setup_ != nullptr) th_setup_free(setup_);
  setup_ = nullptr;
  ready_ = context_ != nullptr;
  if (ready_) {
    Log(kLogInfo, "TheoraDecoder initialized successfully");
    Log(kLogInfo, "Resolution: ", info_.pic_width, "x", info_.pic_height);
    Log(kLogInfo, "FPS: ", info_.fps_numerator, "/", info_.fps_denominator);
    AutoDetectKeyframeGranuleShift();
  } else {
    Log(kLogError, "Failed to allocate Theora decoder");
  }
  return ready_;
}

// Estimates the shift that splits a granule into keyframe number and offset: for each shift it
// counts neighbouring granules whose upper part does not fall. The best count must exceed 60
// percent of seq.size(), rounded down. Ten granules give nine pairs and a limit of 6, so at least
// 7 pairs must agree. On a tie the smaller shift stays. A shift already found is kept until
// ResetHistory.
void TheoraDecoder::AutoDetectKeyframeGranuleShift() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (detectedGranuleShift_ >= 1) return;
  if (pageGranules.empty()) {
    detectedGranuleShift_ = -1;
    return;
  }
  std::vector<std::uint64_t> seq;
  for (std::int64_t g : pageGranules) {
    if (g >= 0 && seq.size() < 64) seq.push_back(static_cast<std::uint64_t>(g));
  }
  if (seq.size() < 3) {
    detectedGranuleShift_ = -1;
    return;
  }
  int best = -1;
  int bestScore = -1;
  for (int s = 1; s <= 24; ++s) {
    int score = 0;
    for (std::size_t i = 1; i < seq.size(); ++i) {
      if ((seq[i] >> s) >= (seq[i - 1] >> s)) ++score;
    }
    if (score > bestScore) {
      bestScore = score;
      best = s;
    }
  }
  if (bestScore <= static_cast<int>(0.6 * static_cast<double>(seq.size()))) {
    detectedGranuleShift_ = -1;
    Log(kLogInfo, "TheoraDecoder: AutoDetectKeyframeGranuleShift -> not detected");
  } else {
    detectedGranuleShift_ = best;
    Log(kLogInfo, "TheoraDecoder: AutoDetectKeyframeGranuleShift -> shift=", best);
  }
}

void TheoraDecoder::ProvidePageGranuleBatch(const std::vector<std::int64_t>& granules) {
  std::lock_guard<std::mutex> lock(mutex_);
  pageGranules.insert(pageGranules.end(), granules.begin(), granules.end());
  Log(kLogInfo, "TheoraDecoder: ProvidePageGranuleBatch received ", granules.size(), " entries");
}

double TheoraDecoder::NominalFrameInterval(double fps) {
  if (fps <= 0.0) return 1.0 / 30.0;
  return 1.0 / std::clamp(fps, 1.0, 120.0);
}

// The caller must hold mutex_. Only positive intervals are recorded, so the result is above zero.
double TheoraDecoder::MeanFrameIntervalLocked() const {
  if (!intervalHistory.empty()) {
    double sum = 0.0;
    for (double v : intervalHistory) sum += v;
    return sum / static_cast<double>(intervalHistory.size());
  }
  if (info_.fps_numerator == 0 || info_.fps_denominator == 0) return 1.0 / 30.0;
  return 1.0 / std::clamp(static_cast<double>(info_.fps_numerator) / info_.fps_denominator, 1.0, 120.0);
}

double TheoraDecoder::MeanFrameInterval() {
  std::lock_guard<std::mutex> lock(mutex_);
  return MeanFrameIntervalLocked();
}

void TheoraDecoder::PushInterval(double interval) {
  std::lock_guard<std::mutex> lock(mutex_);
  intervalHistory.push_back(interval);
  if (intervalHistory.size() > 8) intervalHistory.pop_front();
}

void TheoraDecoder::ResetHistory() {
  std::lock_guard<std::mutex> lock(mutex_);
  missingGranuleCount = 0;
  intervalHistory.clear();
  pageGranules.clear();
  granulePos_ = -1;
  lastPtsSec_ = prevPtsSec = 0.0;
  lastPtsMs_ = 0;
  detectedGranuleShift_ = -1;
}

void TheoraDecoder::NotifySeekOrLargeDiscontinuity() {
  // ResetHistory takes mutex_ itself, so it has to finish before the lock below; the other way
  // round would deadlock.
  ResetHistory();
  std::lock_guard<std::mutex> lock(mutex_);
  pageGranules.clear();
  Log(kLogInfo, "TheoraDecoder: NotifySeekOrLargeDiscontinuity called; history and pages cleared");
}

void TheoraDecoder::PrepareForSeek() {
  NotifySeekOrLargeDiscontinuity();
  // Delta frames build on earlier pictures that the seek has skipped, so packets are dropped up to
  // the next keyframe. takeNextTime then lets the first decoded picture set the time without being
  // compared with earlier ones.
  takeNextTime = true;
  waitingForKeyframe_ = true;
  droppedFrameCount_ = 0;
  lastPtsSec_ = prevPtsSec = 0.0;
}

bool TheoraDecoder::SetGranulePos(std::int64_t granule) {
  if (context_ == nullptr || granule < 0) return false;
  ogg_int64_t value = granule;
  const int r = th_decode_ctl(context_, TH_DECCTL_SET_GRANPOS, &value, sizeof value);
  if (r != 0) {
    Log(kLogWarn, "SetGranulePos: th_decode_ctl failed r=", r);
    return false;
  }
  granulePos_ = granule;
  return true;
}

double TheoraDecoder::GetFps() const {
  if (info_.fps_numerator == 0 || info_.fps_denominator == 0) return 0.0;
  return static_cast<double>(info_.fps_numerator) / static_cast<double>(info_.fps_denominator);
}

double TheoraDecoder::GranuleToSeconds(std::int64_t granule) const {
  if (context_ == nullptr || granule < 0) return 0.0;
  const double t = th_granule_time(context_, granule);
  return t > 0.0 ? t : 0.0;
}

// Saturates before the cast, because converting a double outside the int range is undefined. The
// upper limit is reached after nearly 25 days.
static void SetMs(int* out, double sec) {
  const double ms = sec * 1000.0;
  *out = ms >= 2147483647.0 ? 2147483647 : ms <= -2147483648.0 ? INT32_MIN : static_cast<int>(ms);
}

bool TheoraDecoder::DecodePacket(const ogg_packet& packet, th_ycbcr_buffer* frame, double* ptsSec) {
  if (!ready_) {
    Log(kLogWarn, "DecodePacket: decoder not ready");
    return false;
  }
  ogg_packet pkt = packet;
  if (waitingForKeyframe_) {
    // Zero means a delta frame and a negative value a packet that is not video data; both are
    // dropped and counted while waiting.
    if (th_packet_iskeyframe(&pkt) <= 0) {
      ++droppedFrameCount_;
      return false;
    }
    waitingForKeyframe_ = false;
    Log(kLogWarn, "DecodePacket: キーフレームが来たので復号を再開する 捨てた枚数=", droppedFrameCount_,
        " granule=", static_cast<std::int64_t>(packet.granulepos));
  }
  ogg_int64_t gp = -1;
  const int r = th_decode_packetin(context_, &pkt, &gp);
  granulePos_ = gp;
  // A positive result marks a repeated frame, not an error: the last picture is read out again and
  // gets its own time.
  if (r < 0) {
    Log(kLogWarn, "DecodePacket: th_decode_packetin failed (r=", r, ") granule=",
        static_cast<std::int64_t>(packet.granulepos), " bytes=", static_cast<long>(packet.bytes));
    return false;
  }
  if (th_decode_ycbcr_out(context_, *frame) != 0) {
    Log(kLogWarn, "DecodePacket: th_decode_ycbcr_out failed");
    return false;
  }
  const double nominal = NominalFrameInterval(GetFps());
  std::vector<std::int64_t> pages;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    pages = pageGranules;
  }
  double candidate = 0.0;
  bool haveTime = false;
  if (granulePos_ >= 0) {
    const double t = th_granule_time(context_, granulePos_);
    if (t >= 0.0) {
      candidate = t;
      haveTime = true;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        missingGranuleCount = 0;
      }
      if (prevPtsSec > 0.0 && t - prevPtsSec > 0.0 && t - prevPtsSec < 10.0) PushInterval(t - prevPtsSec);
    } else {
      Log(kLogInfo, "DecodePacket: th_granule_time returned negative for granule=", granulePos_,
          "; will attempt fallback");
    }
  }
  if (!haveTime) {
    int n = 0;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      n = missingGranuleCount++;
    }
    double v = MeanFrameInterval();
    if (v <= 0.0) v = nominal;
    candidate = prevPtsSec > 0.0 ? prevPtsSec + v : lastPtsSec_ + v;
    bool haveM = false;
    double m = 0.0;
    if (!pages.empty() && context_ != nullptr) {
      std::vector<double> times;
      for (std::int64_t g : pages) {
        if (g < 0) continue;
        const double t = th_granule_time(context_, g);
        if (t >= 0.0) times.push_back(t);
      }
      // Sorted so that the loop finds the earliest page time at or after the candidate; if all lie
      // before it, the latest is used. With pages at 1, 2 and 3 s, a candidate of 1.5 picks 2 and
      // one of 3.5 picks 3.
      std::sort(times.begin(), times.end());
      if (!times.empty()) {
        haveM = true;
        m = times.back();
        for (double t : times) {
          if (t >= candidate) {
            m = t;
            break;
          }
        }
      }
    }
    if (n > 0) {
      const int d = n + 1;
      if (prevPtsSec > 0.0) {
        candidate = prevPtsSec + (d > 8 ? 8 : d) * v;
      } else {
        candidate = lastPtsSec_ + d * v;
      }
    }
    if (haveM && candidate > m + 2 * v) {
      Log(kLogInfo, "DecodePacket: candidate clamped to nearest provided page time");
      candidate = m;
    }
    Log(kLogInfo, "DecodePacket: granule missing fallback (consec=", n + 1, ") ptsCandidate=", candidate);
  }
  // Returns before the limits below, which would pull the time back: at 30 fps, with both earlier
  // times at 0, a picture at 60 s would come out at 0.1 s.
  if (takeNextTime) {
    takeNextTime = false;
    lastPtsSec_ = prevPtsSec = candidate;
    *ptsSec = candidate;
    SetMs(&lastPtsMs_, candidate);
    Log(kLogWarn, "DecodePacket: 飛んだ直後なので granule をそのまま採用 pts=", candidate);
    return true;
  }
  if (candidate < lastPtsSec_) {
    Log(kLogWarn, "DecodePacket: ptsCandidate < lastPtsSec_, clamping from ", candidate, " to ", lastPtsSec_);
    candidate = lastPtsSec_;
  }
  double w = MeanFrameInterval();
  if (w <= 0.0) w = nominal;
  // A time more than four mean intervals past prevPtsSec is cut to three. With prevPtsSec at 2.0
  // and w at 0.04, a candidate of 3.0 exceeds 2.16 and becomes 2.12.
  if (candidate > prevPtsSec + 4 * w) {
    candidate = prevPtsSec + 3 * w;
    Log(kLogWarn, "DecodePacket: ptsCandidate clamped due to large jump");
  }
  bool discontinuity = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!(lastPtsSec_ <= 0.0 && prevPtsSec <= 0.0)) {
      const double mw = MeanFrameIntervalLocked();
      discontinuity = candidate > lastPtsSec_ + 30 * mw || lastPtsSec_ > candidate + 30 * mw;
    }
  }
  if (discontinuity) {
    Log(kLogInfo, "DecodePacket: likely seek/discontinuity detected; resetting history");
    NotifySeekOrLargeDiscontinuity();
    candidate = nominal;
  }
  *ptsSec = candidate;
  prevPtsSec = lastPtsSec_;
  lastPtsSec_ = candidate;
  SetMs(&lastPtsMs_, candidate);
  // A repeated time would pull the mean towards zero and a gap of ten seconds or more would
  // inflate it, so neither is recorded.
  if (prevPtsSec > 0.0 && candidate - prevPtsSec < 10.0 && candidate - prevPtsSec > 0.0) {
    PushInterval(candidate - prevPtsSec);
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Drops pages whose time lies more than two seconds behind this picture, and those without a
    // valid time, so later fallbacks search a short list.
    if (!pageGranules.empty() && context_ != nullptr) {
      std::vector<std::int64_t> kept;
      for (std::int64_t g : pageGranules) {
        if (g < 0) continue;
        const double t = th_granule_time(context_, g);
        if (t >= 0.0 && t >= lastPtsSec_ - 2.0) kept.push_back(g);
      }
      pageGranules.swap(kept);
    }
  }
  return true;
}

}  // namespace veltheora
