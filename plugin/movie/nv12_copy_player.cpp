// The media-framework personality of the decode engine.
#include <chrono>
#include <cstdlib>

#include "platform/text.h"
#include "plugin/movie/frame_copy_players.h"
#include "plugin/movie/movie_log.h"
#include "plugin/movie/range_stream.h"

namespace txmovie {

// Takes the last dot and up to six characters after it, in lower case: "clip.MP4" gives ".mp4". A
// path without a dot gives an empty text.
std::u16string FirstFrameExtension(std::u16string_view path) {
  const std::size_t dot = path.rfind(u'.');
  if (dot == std::u16string_view::npos) return {};
  return torvex::AsciiToLowerWide(path.substr(dot, 7));
}

// Time in milliseconds that a start may wait for its first picture, used for fresh and preloaded
// sessions alike.
int FirstFrameLimitMs(std::u16string_view path) {
  const std::u16string ext = FirstFrameExtension(path);
  return (ext == u".mp4" || ext == u".m4v" || ext == u".mov") ? 15000 : 3000;
}

// On unless the variable holds one of the listed words in any case; unset, empty or longer than 31
// characters also counts as on. Here the answer just selects a log line in BuildSession.
bool IsDxgiManagerEnabled() {
  const char* value = std::getenv("TORVEX_MF_DXGI_MANAGER");
  if (value == nullptr) return true;
  const std::string_view text(value);
  if (text.empty() || text.size() > 31) return true;
  for (std::string_view off : {"0", "false", "off", "no"}) {
    if (torvex::EqualsNoCase(text, off)) return false;
  }
  return true;
}

MediaFoundationFrameCopyMoviePlayer::MediaFoundationFrameCopyMoviePlayer() = default;

MediaFoundationFrameCopyMoviePlayer::~MediaFoundationFrameCopyMoviePlayer() { Finalize(); }

bool MediaFoundationFrameCopyMoviePlayer::Initialize() { return true; }

// The range and hint wait here until the next BuildSession takes them, so this must be called
// before Play or Preload.
void MediaFoundationFrameCopyMoviePlayer::SetSourceRange(std::uint64_t offset, std::uint64_t length,
                                                         const char16_t* kind_hint) {
  m_range_offset = offset;
  m_range_length = length;
  m_kind_hint = WideOrEmpty(kind_hint);
}

// Must run before a new session starts: a leftover m_failed would end the next wait at once, and a
// leftover m_first_frame would report a picture that never came.
void MediaFoundationFrameCopyMoviePlayer::ResetStartFlags() {
  std::lock_guard lock(m_start_mutex);
  m_first_frame = false;
  m_failed = false;
  m_failure_code = 0;
}

// Blocks until the first picture is stored or the start fails. A session preloaded for the same
// path is started as it stands; otherwise, or if that start fails, a new session is built from
// scratch.
bool MediaFoundationFrameCopyMoviePlayer::Play(const char16_t* path, void*, int, int, int, int, bool loop) {
  m_loop = loop;
  if (!Initialize() || path == nullptr) return false;
  if (m_preloaded && m_preloaded_path == path && m_engine) {
    m_preloaded = false;
    m_preloaded_path.clear();
    if (StartPreloadedSession(path)) {
      m_playing = true;
      m_paused = false;
      MovieLog("[Quenmovie][MF(FrameCopy)] Play: 用意済みのセッションで開始\n");
      return true;
    }
    TearDownSession();
  }
  m_preloaded = false;
  m_preloaded_path.clear();
  Stop();
  TearDownSession();
  m_store.ResetForStart();
  ResetStartFlags();
  MovieLogf(512, "[Quenmovie][MF(FrameCopy)] Play url=%s\n", torvex::WideToUtf8Chars(path).c_str());
  // The start is made once: no device manager ever stands here, so the
  // platform's retry without one would repeat the same start.
  if (!StartSessionAttempt(path, loop)) {
    Finalize();
    return false;
  }
  m_playing = true;
  m_paused = false;
  MovieLog("[Quenmovie][MF(FrameCopy)] Play started\n");
  return true;
}

// Builds a session, runs it and waits for its first picture. On a timeout or cancel the code is
// logged and the session is torn down, so no engine is left behind.
bool MediaFoundationFrameCopyMoviePlayer::StartSessionAttempt(const char16_t* path, bool loop) {
  Stop();
  TearDownSession();
  // Stop has just cleared m_loop, so the wish of the caller is set again here.
  m_loop = loop;
  ResetStartFlags();
  if (!BuildSession(path)) {
    MovieLog("[Quenmovie][MF(FrameCopy)] BuildSession failed\n");
    return false;
  }
  m_engine->Run();
  SetVolume(m_volume);
  if (WaitForFirstFrame(FirstFrameLimitMs(path))) return true;
  std::uint32_t code;
  {
    // The engine's thread may still be running, so the code is read under the mutex that guards
    // the start flags.
    std::lock_guard lock(m_start_mutex);
    code = m_failure_code;
  }
  MovieLogf(256, "[Quenmovie][MF(FrameCopy)] Play failed before first frame (hr=0x%08X)\n", code);
  TearDownSession();
  return false;
}

// Runs the engine that Preload left attached but not started. A failure is left to Play, which
// tears the session down.
bool MediaFoundationFrameCopyMoviePlayer::StartPreloadedSession(const char16_t* path) {
  if (!m_engine) return false;
  m_engine->Run();
  SetVolume(m_volume);
  return WaitForFirstFrame(FirstFrameLimitMs(path));
}

bool MediaFoundationFrameCopyMoviePlayer::Preload(const char16_t* path) {
  if (path == nullptr || !Initialize()) return false;
  // A repeated request for the same path keeps the session already prepared.
  if (m_preloaded && m_preloaded_path == path) return true;
  Stop();
  TearDownSession();
  m_store.ResetForStart();
  ResetStartFlags();
  if (!BuildSession(path)) {
    MovieLog("[Quenmovie][MF(FrameCopy)] Preload: BuildSession failed\n");
    TearDownSession();
    return false;
  }
  // The engine has not been told to run; that happens when Play is called with an equal path.
  m_preloaded_path = path;
  m_preloaded = true;
  MovieLog("[Quenmovie][MF(FrameCopy)] Preload: セッションを用意した\n");
  return true;
}

// Opens the source and attaches it to a new engine without running it. A range goes through a
// stream, a length of 0 opens the whole file. The store is described before the engine exists,
// because OnFrame fills it.
bool MediaFoundationFrameCopyMoviePlayer::BuildSession(const char16_t* path) {
  if (path == nullptr || path[0] == 0) {
    MovieLogf(512, "[Quenmovie][MF(FrameCopy)] GetFullPathNameW failed file=%s\n",
              path != nullptr ? "" : "(null)");
    return false;
  }
  const std::string resolved = ResolveMoviePath(path);
  const std::uint64_t offset = m_range_offset;
  const std::uint64_t length = m_range_length;
  const std::u16string hint = m_kind_hint;
  // Range and hint serve one session: they are cleared before opening, so even a failed attempt
  // does not pass them on to the next movie.
  m_range_offset = m_range_length = 0;
  m_kind_hint.clear();

  auto reader = std::make_unique<MediaReader>();
  MediaReader::OpenResult opened;
  if (length != 0) {
    std::unique_ptr<RangeStream> stream = CreateRangeStream(resolved, offset, length);
    if (!stream) {
      MovieLog("[Quenmovie][MF(FrameCopy)] 範囲指定の読み込みに失敗\n");
      return false;
    }
    // The hint becomes the extension of a made-up name, so ".mp4" gives "movie.mp4".
    opened = reader->OpenStream(std::move(stream), "movie" + torvex::WideToUtf8(hint));
    if (opened == MediaReader::OpenResult::kOpenFailed) {
      LogFailure("Resolver.CreateObjectFromByteStream", static_cast<std::uint32_t>(kFail));
      MovieLog("[Quenmovie][MF(FrameCopy)] 範囲指定の読み込みに失敗\n");
      return false;
    }
    MovieLog("[Quenmovie][MF(FrameCopy)] 入れ物の中から直接読み込み\n");
  } else {
    opened = reader->OpenFile(resolved);
    if (opened == MediaReader::OpenResult::kOpenFailed) {
      LogFailure("Resolver.CreateObjectFromURL", static_cast<std::uint32_t>(kFail));
      return false;
    }
  }
  MovieLog(IsDxgiManagerEnabled() ? "[Quenmovie][MF(FrameCopy)] DXGI device manager requested but unavailable\n"
                                  : "[Quenmovie][MF(FrameCopy)] DXGI device manager disabled (software decode path)\n");
  if (opened == MediaReader::OpenResult::kNoVideo) {
    MovieLog("[Quenmovie][MF(FrameCopy)] No video stream found\n");
    return false;
  }
  // A negative duration is stored as 0, which GetDurationMs reports as not known.
  m_duration = static_cast<std::uint64_t>(std::max<std::int64_t>(reader->DurationMs(), 0));
  const int width = reader->Width();
  const int height = reader->Height();
  m_store.DescribeStream(width, height, reader->MatrixTag());
  if (width > 0 && height > 0) {
    MovieLogf(256, "[Quenmovie][MF(FrameCopy)] Video size detected (%dx%d)\n", width, height);
  } else {
    MovieLog("[Quenmovie][MF(FrameCopy)] Video size not detected (frames may be ignored)\n");
  }
  m_store.SetFormat(MfFrameStore::kNv12);
  // Both callbacks hold a bare this, so the engine must be gone before the player is; the
  // destructor ensures it through Finalize.
  m_engine = std::make_unique<PlaybackEngine>([this](MediaReader& r) { OnFrame(r); },
                                              [this](bool error) { return OnEnd(error); });
  m_engine->SetGain(static_cast<float>(m_volume) / 100.0f);
  m_engine->Attach(std::move(reader));
  return true;
}

// Called by the engine with a decoded frame. It converts into m_scratch, hands the bytes to the
// store and wakes WaitForFirstFrame when the store has accepted the first one.
void MediaFoundationFrameCopyMoviePlayer::OnFrame(MediaReader& reader) {
  // Decoders hand out rows padded to 16 bytes; the store infers the pitch.
  const int pitch = (reader.Width() + 15) & ~15;
  // The pitch is the width rounded up to a multiple of 16: 1918 gives 1920, and 1920 stays as it
  // is.
  if (!reader.LastFrameNv12(pitch, &m_scratch)) return;
  if (m_store.OnProcessSample(m_scratch.data(), m_scratch.size())) {
    std::lock_guard lock(m_start_mutex);
    if (!m_first_frame) {
      m_first_frame = true;
      m_start_signal.notify_all();
    }
  }
}

// The answer tells the engine whether to play the movie again: true when looping without an error,
// otherwise false after the flags are cleared and the end is reported.
bool MediaFoundationFrameCopyMoviePlayer::OnEnd(bool error) {
  // A picture that cannot be decoded ends the movie, looping or not: played
  // again, it would fail at the same place.
  if (m_loop && !error) return true;
  m_playing = false;
  m_paused = false;
  // A movie that ended before its first picture never played: its start
  // fails (at the first-frame limit or a stop), and no end is reported.
  bool played = false;
  {
    // The mutex is held just to read the flag and is released before NotifyPlaybackComplete, so
    // the facade is not called with it locked.
    std::lock_guard lock(m_start_mutex);
    played = m_first_frame;
  }
  if (error) MovieLogf(256, "[Quenmovie][MF(FrameCopy)] Event type=%u status=0x%08X error=0x%08X\n", 1u,
                       static_cast<unsigned>(kFail), static_cast<unsigned>(kFail));
  if (played) NotifyPlaybackComplete(this);
  return false;
}

// Ends on the first picture, a failure, a cancel or the deadline, tested in that order, so a
// picture that arrives right at the limit still counts. Cancel and timeout leave their code in
// m_failure_code for the caller to log.
bool MediaFoundationFrameCopyMoviePlayer::WaitForFirstFrame(int ms) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  std::unique_lock lock(m_start_mutex);
  for (;;) {
    if (m_first_frame) return !m_failed;
    if (m_failed) return false;
    if (m_start_cancel != nullptr && m_start_cancel->load()) {
      m_failed = true;
      m_failure_code = static_cast<std::uint32_t>(kAborted);
      m_start_signal.notify_all();
      return false;
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      m_failed = true;
      m_failure_code = kTimeout;
      m_start_signal.notify_all();
      return false;
    }
    // The wait releases the mutex so OnFrame can set its flag. It lasts 10 ms at most because
    // m_start_cancel is a plain flag that is polled here.
    m_start_signal.wait_until(lock, std::min(deadline, std::chrono::steady_clock::now() + std::chrono::milliseconds(10)));
  }
}

// Ends the engine and drops it, whereas Stop halts it and keeps it. Does nothing when there is no
// engine.
void MediaFoundationFrameCopyMoviePlayer::TearDownSession() {
  if (m_engine) m_engine->Shutdown();
  m_engine.reset();
}

void MediaFoundationFrameCopyMoviePlayer::Stop() {
  // Cleared before the halt, so an end reached meanwhile is not answered by OnEnd with another
  // round.
  m_loop = false;
  if (m_engine) m_engine->Halt();
  m_playing = false;
  m_paused = false;
}

// Clamps to 0..100 and keeps the value even without an engine; BuildSession then applies it to the
// next one. 150 becomes 100 and a gain of 1.0.
bool MediaFoundationFrameCopyMoviePlayer::SetVolume(int volume) {
  m_volume = std::clamp(volume, 0, 100);
  if (!m_engine) return true;
  m_engine->SetGain(static_cast<float>(m_volume) / 100.0f);
  MovieLogf(256, "[Quenmovie][MF(FrameCopy)] 音量 %d%% hr=0x%08X\n", m_volume.load(), 0u);
  return true;
}

bool MediaFoundationFrameCopyMoviePlayer::SeekMs(std::int64_t ms) {
  if (!m_engine) return false;
  // A negative position seeks to the start.
  return m_engine->Seek(std::max<std::int64_t>(ms, 0));
}

// Stops before tearing down and clears the store last, when no engine is left to deliver frames
// into it. May be called repeatedly, as Play does on a failed start and the destructor does again.
void MediaFoundationFrameCopyMoviePlayer::Finalize() {
  Stop();
  TearDownSession();
  m_store.ClearOnFinalize();
  m_playing = false;
  m_paused = false;
  m_duration = 0;
}

bool MediaFoundationFrameCopyMoviePlayer::GetCurrentFrameSize(int* width, int* height) {
  return m_store.GetCurrentFrameSize(width, height);
}

bool MediaFoundationFrameCopyMoviePlayer::CopyCurrentFrameBgra32(std::uint8_t* dst, int dst_stride, int* width,
                                                                 int* height, int* stride) {
  // SIZE_MAX switches the capacity limit off, so the caller must provide room for the whole
  // picture.
  return m_store.CopyCurrentFrameBgra32Cap(dst, dst_stride, SIZE_MAX, width, height, stride);
}

bool MediaFoundationFrameCopyMoviePlayer::CopyCurrentFrameBgra32Cap(std::uint8_t* dst, int dst_stride,
                                                                    std::size_t dst_capacity, int* width,
                                                                    int* height, int* stride) {
  return m_store.CopyCurrentFrameBgra32Cap(dst, dst_stride, dst_capacity, width, height, stride);
}

bool MediaFoundationFrameCopyMoviePlayer::CopyCurrentFrameYuv420(std::uint8_t* y, int y_stride, std::uint8_t* u,
                                                                 int u_stride, std::uint8_t* v, int v_stride,
                                                                 int* width, int* height, int* y_out, int* u_out,
                                                                 int* v_out) {
  return m_store.CopyCurrentFrameYuv420(y, y_stride, u, u_stride, v, v_stride, width, height, y_out, u_out, v_out);
}

// The value is written even when the result is false; it is then 0.
bool MediaFoundationFrameCopyMoviePlayer::GetDurationMs(std::int64_t* ms) {
  if (ms != nullptr) *ms = static_cast<std::int64_t>(m_duration);
  return m_duration > 0;
}

// Without an engine the position is set to 0 and the result is false.
bool MediaFoundationFrameCopyMoviePlayer::GetPositionMs(std::int64_t* ms) {
  if (ms != nullptr) *ms = 0;
  if (!m_engine) return false;
  if (ms != nullptr) *ms = m_engine->PositionMs();
  return true;
}

bool MediaFoundationFrameCopyMoviePlayer::Pause(bool pause) {
  if (!m_engine) return false;
  // The flags change after the engine has accepted the request, so a refusal leaves them as they
  // were.
  if (!m_engine->Pause(pause)) return false;
  if (pause) {
    m_paused = true;
  } else {
    m_paused = false;
    m_playing = true;
  }
  return true;
}

bool MediaFoundationFrameCopyMoviePlayer::SetSpeed(double rate) {
  // Written as a negated comparison so that NaN is refused along with zero and negative rates.
  if (!m_engine || !(rate > 0)) return false;
  return m_engine->SetRate(rate);
}

}  // namespace txmovie
