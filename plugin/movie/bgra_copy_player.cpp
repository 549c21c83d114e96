// The DirectShow personality of the decode engine.
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>

#include "platform/text.h"
#include "plugin/movie/frame_copy_players.h"
#include "plugin/movie/movie_log.h"
#include "plugin/movie/range_stream.h"

namespace txmovie {
namespace {

// Names the FFmpeg demuxer for a range whose container was recognised as AVI or MPEG system
// stream; null means that no demuxer is named.
const char* DemuxerFor(StreamSubtype subtype) {
  switch (subtype) {
    case StreamSubtype::kAvi: return "avi";
    case StreamSubtype::kMpeg1System: return "mpeg";
    default: return nullptr;
  }
}

// Both strings are only printed in the ConnectedMediaType log line; nothing here compares them.
constexpr const char* kRgb32Guid = "{E436EB7E-524F-11CE-9F53-0020AF0BA770}";
constexpr const char* kVideoInfoGuid = "{05589F80-C356-11CE-BF01-00AA0055595A}";

}  // namespace

DirectShowFrameCopyMoviePlayer::DirectShowFrameCopyMoviePlayer() = default;

// The engine has to go before the members are destroyed: its callbacks use this object, and
// m_frame_lock, m_frame_bytes and m_scratch are declared after m_engine, so they would be
// destroyed first.
DirectShowFrameCopyMoviePlayer::~DirectShowFrameCopyMoviePlayer() {
  Stop();
  ReleaseGraph();
  ClearFrame();
}

bool DirectShowFrameCopyMoviePlayer::Initialize() { return true; }

// Takes effect at the next BuildGraph, which uses the range once and resets it. A length of 0
// selects the whole file.
void DirectShowFrameCopyMoviePlayer::SetSourceRange(std::uint64_t offset, std::uint64_t length,
                                                    const char16_t* kind_hint) {
  m_range_offset = offset;
  m_range_length = length;
  m_range_hint = WideOrEmpty(kind_hint);
}

// A width of 0 makes OnFrame set up the layout again, and index -1 means that no frame has
// arrived. The lock is needed because OnFrame writes the same fields.
void DirectShowFrameCopyMoviePlayer::ClearFrame() {
  std::lock_guard lock(m_frame_lock);
  m_frame_bytes.clear();
  m_width = m_height = m_stride = 0;
  m_bottom_up = false;
  m_frame_index = -1;
}

void DirectShowFrameCopyMoviePlayer::ReleaseGraph() {
  if (m_engine) m_engine->Shutdown();
  m_engine.reset();
  // Cleared after the engine is gone, because its end callback can set them until then. A leftover
  // flag would make PumpEvents end the next movie at its first poll.
  m_complete_pending = false;
  m_abort_pending = false;
}

// Opens the source and, on success only, creates m_engine around it. A positive length reads
// through a range filter, otherwise the file is opened directly. The failure_step text is used
// just for the log.
bool DirectShowFrameCopyMoviePlayer::BuildAttempt(const std::string& resolved, std::uint64_t offset,
                                                  std::uint64_t length, const std::u16string& hint,
                                                  const char* failure_step) {
  auto reader = std::make_unique<MediaReader>();
  MediaReader::OpenResult opened;
  if (length > 0) {
    std::unique_ptr<CRangeFilter> filter =
        CreateRangeSourceFilter(resolved, offset, length, hint.empty() ? nullptr : hint.c_str());
    if (!filter) {
      MovieLog("[Quenmovie][DirectShow(FrameCopy)] 範囲つきソースを作れませんでした\n");
      return false;
    }
    MovieLog("[Quenmovie][DirectShow(FrameCopy)] 入れ物の中から直接読み込み\n");
    const char* demuxer = DemuxerFor(filter->Subtype());
    opened = reader->OpenFilter(std::move(filter), demuxer);
  } else {
    opened = reader->OpenFile(resolved);
  }
  if (opened != MediaReader::OpenResult::kOk || reader->Width() <= 0 || reader->Height() <= 0) {
    LogFailure(failure_step, static_cast<std::uint32_t>(kFail));
    return false;
  }
  m_source_width = reader->Width();
  m_source_height = reader->Height();
  // The end callback only raises flags; PumpEvents does the work when the player is polled. The
  // abort flag is stored first, so whoever sees the completion flag also sees the matching error
  // state.
  m_engine = std::make_unique<PlaybackEngine>([this](MediaReader& r) { OnFrame(r); },
                                              [this](bool error) {
                                                m_abort_pending = error;
                                                m_complete_pending = true;
                                                return false;
                                              });
  m_engine->Attach(std::move(reader));
  return true;
}

bool DirectShowFrameCopyMoviePlayer::BuildGraph(const char16_t* path) {
  if (path == nullptr) return false;
  const std::string resolved = ResolveMoviePath(path);
  const std::uint64_t offset = m_range_offset;
  const std::uint64_t length = m_range_length;
  const std::u16string hint = m_range_hint;
  // The range belongs to one build, so the next path does not inherit it. The local copies above
  // keep it available for the second attempt.
  m_range_offset = m_range_length = 0;
  m_range_hint.clear();
  // Two attempts, as the platform builds its graph: the second one rebuilds
  // everything from the same source.
  if (BuildAttempt(resolved, offset, length, hint,
                   length > 0 ? "Graph.AddFilter(RangeSource)" : "Graph.AddSourceFilter")) {
    return true;
  }
  ReleaseGraph();
  return BuildAttempt(resolved, offset, length, hint, length > 0 ? "Graph.Render(RangeSource)" : "Graph.RenderFile");
}

// Sets the layout of the stored frame from the source size: 1920 x 1080 gives a stride of 7680 and
// 8294400 bytes. Play and OnFrame both call it, and whichever comes second must return early, or
// it would wipe a frame already stored. Until the first frame arrives, copies succeed with zero
// bytes while GetCurrentFrameIndex returns false.
bool DirectShowFrameCopyMoviePlayer::DetermineFrameFormat() {
  if (m_source_width <= 0 || m_source_height <= 0) return false;
  {
    std::lock_guard lock(m_frame_lock);
    if (m_width == m_source_width && m_height == m_source_height) return true;
    m_bottom_up = true;
    m_width = m_source_width;
    m_stride = m_width * 4;
    m_height = m_source_height;
    m_frame_bytes.assign(static_cast<std::size_t>(m_stride) * m_height, 0);
    m_frame_index = -1;
  }
  if (!m_format_logged) {
    m_format_logged = true;
    MovieLogf(512,
              "[Quenmovie][DirectShow(FrameCopy)] ConnectedMediaType w=%d h=%d stride=%d bottomUp=%d subtype=%s "
              "formattype=%s\n",
              m_source_width, m_source_height, m_source_width * 4, 1, kRgb32Guid, kVideoInfoGuid);
  }
  return true;
}

// Converts into m_scratch without holding the lock, so readers wait just for the final copy. The
// layout is set up here when a frame arrives before Play has done it.
void DirectShowFrameCopyMoviePlayer::OnFrame(MediaReader& reader) {
  int width;
  int height;
  {
    std::lock_guard lock(m_frame_lock);
    width = m_width;
    height = m_height;
  }
  if (width <= 0 || height <= 0) {
    if (!DetermineFrameFormat()) return;
    width = reader.Width();
    height = reader.Height();
  }
  // The decoder converts with the coefficients the size rule names.
  if (!reader.LastFrameBgra(width >= 1280 && height >= 720, true, &m_scratch)) return;
  bool first = false;
  {
    std::lock_guard lock(m_frame_lock);
    const std::size_t need = static_cast<std::size_t>(m_height) * static_cast<std::size_t>(m_stride);
    // The size is read again under the lock because ClearFrame may have zeroed it during the
    // conversion; such a frame is dropped.
    if (need == 0 || m_scratch.size() < need) return;
    m_frame_bytes.assign(m_scratch.begin(), m_scratch.begin() + static_cast<std::ptrdiff_t>(need));
    first = m_frame_index < 0;
    ++m_frame_index;
  }
  if (first) MovieLogf(256, "[Quenmovie][DirectShow(FrameCopy)] First frame received (%dx%d)\n", width, height);
}

bool DirectShowFrameCopyMoviePlayer::Play(const char16_t* path, void*, int, int, int, int, bool loop) {
  if (path == nullptr) return false;
  m_loop = loop;
  if (!Initialize()) return false;
  // The engine is tested as well because Finalize releases it without clearing the preload mark;
  // in that case the graph is built again below.
  if (m_preloaded && m_preloaded_path == path && m_engine) {
    m_preloaded = false;
    m_preloaded_path.clear();
    // Hands the stored volume to the new engine, as SetVolume calls made without an engine only
    // record the value.
    SetVolume(m_volume);
    // Preload went through Stop, which set this flag; while it stays set, IsPlaying returns false
    // and PumpEvents sends no completion.
    m_ended = false;
    m_engine->Run();
    DetermineFrameFormat();
    MovieLog("[Quenmovie][DirectShow(FrameCopy)] Play: 用意済みのグラフで開始\n");
    return true;
  }
  m_preloaded = false;
  m_preloaded_path.clear();
  Stop();
  ReleaseGraph();
  // Set again because Stop has just cleared it.
  m_loop = loop;
  m_ended = false;
  ClearFrame();
  if (!BuildGraph(path)) {
    MovieLog("[Quenmovie][DirectShow(FrameCopy)] BuildGraph failed\n");
    Finalize();
    return false;
  }
  SetVolume(m_volume);
  m_engine->Run();
  DetermineFrameFormat();
  MovieLog("[Quenmovie][DirectShow(FrameCopy)] Run ok\n");
  return true;
}

// Builds the graph without running it, so that a later Play with the same path can start at once.
// Repeating the call for the prepared path does nothing.
bool DirectShowFrameCopyMoviePlayer::Preload(const char16_t* path) {
  if (path == nullptr || !Initialize()) return false;
  if (m_preloaded && m_preloaded_path == path) return true;
  Stop();
  ReleaseGraph();
  ClearFrame();
  if (!BuildGraph(path)) {
    MovieLog("[Quenmovie][DirectShow(FrameCopy)] Preload: BuildGraph failed\n");
    ReleaseGraph();
    return false;
  }
  m_preloaded_path = path;
  m_preloaded = true;
  MovieLog("[Quenmovie][DirectShow(FrameCopy)] Preload: グラフを用意した\n");
  return true;
}

// Clearing m_loop keeps a pending end from restarting the movie, and setting m_ended keeps
// PumpEvents from reporting a completion for a movie that was stopped. The engine is kept, so
// SeekMs can start it again.
void DirectShowFrameCopyMoviePlayer::Stop() {
  m_loop = false;
  m_ended = true;
  if (m_engine) m_engine->Halt();
}

bool DirectShowFrameCopyMoviePlayer::SetVolume(int volume) {
  m_volume = std::clamp(volume, 0, 100);
  // Maps 0..100 linearly to -10000..0 hundredths of a decibel, and the gain is 10^(level / 2000).
  // Volume 100 gives level 0 and gain 1.0; volume 90 gives -1000 and about 0.316; volume 50 gives
  // -5000 and about 0.003.
  m_level = std::max(m_volume * 100 - 10000, -10000);
  if (m_engine) {
    // Hundredths of a decibel; the lowest level is silence.
    m_engine->SetGain(m_level <= -10000 ? 0.0f : static_cast<float>(std::pow(10.0, m_level / 2000.0)));
  }
  return true;
}

bool DirectShowFrameCopyMoviePlayer::SeekMs(std::int64_t ms) {
  if (!m_engine) return false;
  if (!m_engine->Seek(std::max<std::int64_t>(ms, 0))) {
    MovieLogf(256, "[Quenmovie][DirectShow(FrameCopy)] Seeking.SetPositions not available. hr=0x%08X\n",
              static_cast<unsigned>(kFail));
    return false;
  }
  // A seek also restarts playback, even after the end or a Stop, so the next end is reported
  // again.
  m_ended = false;
  m_engine->Run();
  return true;
}

// The engine is released before the frame is cleared, so no late OnFrame can fill the store again.
void DirectShowFrameCopyMoviePlayer::Finalize() {
  Stop();
  ReleaseGraph();
  ClearFrame();
}

void DirectShowFrameCopyMoviePlayer::PumpEvents() {
  // The exchange consumes the flag, so one end is handled once even if several polls follow.
  if (!m_engine || !m_complete_pending.exchange(false)) return;
  // A picture that cannot be decoded aborts the movie, looping or not.
  const bool aborted = m_abort_pending.exchange(false);
  if (m_loop && !aborted) {
    m_engine->Seek(0);
    m_engine->Run();
    return;
  }
  // Only the change from running to ended notifies. After Stop the flag is already set and the end
  // passes silently.
  if (!m_ended.exchange(true)) {
    m_engine->Halt();
    NotifyPlaybackComplete(this);
  }
}

bool DirectShowFrameCopyMoviePlayer::IsPaused() {
  PumpEvents();
  return m_engine && m_engine->IsPaused();
}

bool DirectShowFrameCopyMoviePlayer::IsPlaying() {
  // Handles a waiting end first, so this same poll already reports it. The engine pointer is
  // tested after that call, since the completion notice may have led to its release.
  PumpEvents();
  return m_engine && m_engine->IsRunning() && !m_engine->IsPaused() && !m_ended;
}

bool DirectShowFrameCopyMoviePlayer::Pause(bool pause) {
  if (!m_engine) return false;
  return m_engine->Pause(pause);
}

bool DirectShowFrameCopyMoviePlayer::SetSpeed(double rate) {
  if (!m_engine || rate <= 0) return false;
  return m_engine->SetRate(rate);
}

bool DirectShowFrameCopyMoviePlayer::GetDurationMs(std::int64_t* ms) {
  // Zeroed up front so the caller gets a defined value on failure; a null pointer is accepted.
  // GetPositionMs works the same way.
  if (ms != nullptr) *ms = 0;
  if (!m_engine) return false;
  if (ms != nullptr) *ms = m_engine->DurationMs();
  return true;
}

bool DirectShowFrameCopyMoviePlayer::GetPositionMs(std::int64_t* ms) {
  if (ms != nullptr) *ms = 0;
  if (!m_engine) return false;
  if (ms != nullptr) *ms = m_engine->PositionMs();
  return true;
}

bool DirectShowFrameCopyMoviePlayer::GetCurrentFrameSize(int* width, int* height) {
  std::lock_guard lock(m_frame_lock);
  if (width != nullptr) *width = m_width;
  if (height != nullptr) *height = m_height;
  return m_width > 0 && m_height > 0;
}

int DirectShowFrameCopyMoviePlayer::GetCurrentFrameColorSpace() {
  std::lock_guard lock(m_frame_lock);
  // Returns 1 for BT.709 and 0 for BT.601, by the same size rule as the conversions. Both sides
  // must reach the limit: 1280 x 719 gives 0.
  return (m_width >= 1280 && m_height >= 720) ? 1 : 0;
}

bool DirectShowFrameCopyMoviePlayer::GetCurrentFrameIndex(std::uint64_t* index) {
  std::lock_guard lock(m_frame_lock);
  // Frames count from 0. Before the first one, -1 is written as the largest 64-bit value, so
  // callers must look at the return value.
  if (index != nullptr) *index = static_cast<std::uint64_t>(m_frame_index);
  return m_frame_index >= 0;
}

DirectShowFrameCopyMoviePlayer::FrameSnapshot DirectShowFrameCopyMoviePlayer::Snapshot() {
  std::lock_guard lock(m_frame_lock);
  return {m_width, m_height, m_stride, m_bottom_up, m_frame_bytes};
}

bool DirectShowFrameCopyMoviePlayer::CopyCurrentFrameBgra32(std::uint8_t* dst, int dst_stride, int* width,
                                                            int* height, int* stride) {
  // SIZE_MAX switches the capacity test off; the caller must then provide dst_stride * height
  // bytes.
  return CopyCurrentFrameBgra32Cap(dst, dst_stride, SIZE_MAX, width, height, stride);
}

bool DirectShowFrameCopyMoviePlayer::CopyCurrentFrameBgra32Cap(std::uint8_t* dst, int dst_stride,
                                                               std::size_t capacity, int* out_w, int* out_h,
                                                               int* out_stride) {
  if (dst == nullptr || dst_stride < 1) return false;
  const FrameSnapshot snap = Snapshot();
  const int width = snap.width, height = snap.height, stride = snap.stride;
  const bool bottom_up = snap.bottom_up;
  const std::vector<std::uint8_t>& frame = snap.bytes;
  // Dividing the capacity avoids an overflow in stride * height. The last row needs a full stride
  // too: with stride 8000 and height 1080, a capacity of 8639999 yields 1079 rows and is refused.
  if (width < 1 || height < 1 || stride < 1 || frame.empty() || dst_stride < width * 4 ||
      capacity / static_cast<std::size_t>(dst_stride) < static_cast<std::size_t>(height) ||
      frame.size() < static_cast<std::size_t>(stride) * height) {
    return false;
  }
  for (int i = 0; i < height; ++i) {
    // Output rows run top to bottom, so a bottom-up frame of height 720 supplies stored row 719
    // for output row 0. Padding beyond width * 4 in the destination is left untouched.
    const int src = bottom_up ? height - 1 - i : i;
    std::memcpy(dst + static_cast<std::size_t>(i) * dst_stride, frame.data() + static_cast<std::size_t>(src) * stride,
                static_cast<std::size_t>(width) * 4);
  }
  if (out_w != nullptr) *out_w = width;
  if (out_h != nullptr) *out_h = height;
  if (out_stride != nullptr) *out_stride = dst_stride;
  return true;
}

bool DirectShowFrameCopyMoviePlayer::CopyCurrentFrameYuv420(std::uint8_t* y, int y_stride, std::uint8_t* u,
                                                            int u_stride, std::uint8_t* v, int v_stride, int* out_w,
                                                            int* out_h, int* y_out, int* u_out, int* v_out) {
  // Cleared before any test, so a failed call leaves zeros here, whereas the BGRA copy leaves its
  // outputs unchanged on failure.
  for (int* p : {out_w, out_h, y_out, u_out, v_out}) {
    if (p != nullptr) *p = 0;
  }
  if (y == nullptr || u == nullptr || v == nullptr || y_stride <= 0 || u_stride <= 0 || v_stride <= 0) return false;
  const FrameSnapshot snap = Snapshot();
  const int width = snap.width, height = snap.height, stride = snap.stride;
  const bool bottom_up = snap.bottom_up;
  const std::vector<std::uint8_t>& frame = snap.bytes;
  // Chroma width rounds up, so a width of 5 needs 3 samples per row.
  const int n = (width + 1) / 2;
  if (width <= 0 || height <= 0 || stride <= 0 || frame.empty() || y_stride < width || u_stride < n ||
      v_stride < n || frame.size() < static_cast<std::size_t>(stride) * height) {
    return false;
  }
  const bool bt709 = width >= 1280 && height >= 720;
  auto pixel = [&](int row, int col) {
    const int stored = bottom_up ? height - 1 - row : row;
    return frame.data() + static_cast<std::size_t>(stored) * stride + static_cast<std::size_t>(col) * 4;
  };
  for (int r = 0; r < height; ++r) {
    for (int x = 0; x < width; ++x) {
      const std::uint8_t* p = pixel(r, x);
      const int b = p[0], g = p[1], rr = p[2];
      // Fixed-point conversion to limited-range luma, with 128 added for rounding. Both
      // coefficient sets sum to 220, so white gives (56100 + 128) >> 8 = 219, plus 16 is 235, and
      // black gives 16.
      const int luma = bt709 ? ((16 * b + 157 * g + 47 * rr + 128) >> 8) + 16 : ((25 * b + 129 * g + 66 * rr + 128) >> 8) + 16;
      y[static_cast<std::size_t>(r) * y_stride + x] = static_cast<std::uint8_t>(std::min(luma, 255));
    }
  }
  for (int k = 0; k < (height + 1) / 2; ++k) {
    for (int m = 0; m < n; ++m) {
      // On an odd size the last row or column is used twice, so four samples are always summed.
      // With height 5, k = 2 reads rows 4 and 4.
      const int rows[2] = {2 * k, 2 * k + 1 < height ? 2 * k + 1 : 2 * k};
      const int cols[2] = {2 * m, 2 * m + 1 < width ? 2 * m + 1 : 2 * m};
      int su = 0;
      int sv = 0;
      for (int rr : rows) {
        for (int cc : cols) {
          const std::uint8_t* p = pixel(rr, cc);
          const int b = p[0], g = p[1], r = p[2];
          // Centred on 128: with the BT.601 set, pure blue gives (28560 + 128) >> 8 = 112, so 240,
          // and pure yellow gives -112, so 16.
          const int uu = bt709 ? ((112 * b - 87 * g - 26 * r + 128) >> 8) + 128 : ((112 * b - 74 * g - 38 * r + 128) >> 8) + 128;
          const int vv = bt709 ? ((112 * r - 102 * g - 10 * b + 128) >> 8) + 128 : ((112 * r - 94 * g - 18 * b + 128) >> 8) + 128;
          su += std::clamp(uu, 0, 255);
          sv += std::clamp(vv, 0, 255);
        }
      }
      // Adding 2 rounds the mean of the four samples to nearest: a sum of 510 gives 128, where
      // plain truncation would give 127.
      u[static_cast<std::size_t>(k) * u_stride + m] = static_cast<std::uint8_t>((su + 2) >> 2);
      v[static_cast<std::size_t>(k) * v_stride + m] = static_cast<std::uint8_t>((sv + 2) >> 2);
    }
  }
  if (out_w != nullptr) *out_w = width;
  if (out_h != nullptr) *out_h = height;
  if (y_out != nullptr) *y_out = y_stride;
  if (u_out != nullptr) *u_out = u_stride;
  if (v_out != nullptr) *v_out = v_stride;
  return true;
}

}  // namespace txmovie
