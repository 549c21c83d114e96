#include "runtime/media/movie/movie_playback.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/clock.h"
#include "platform/key_state.h"
#include "platform/pump.h"
#include "platform/text.h"
#include "platform/window.h"
#include "runtime/api/api_message_text.h"
#include "runtime/core/diag_log.h"
#include "runtime/core/prefetch_hooks.h"
#include "runtime/core/run_mode.h"
#include "runtime/core/shell/main_window.h"
#include "runtime/core/shell/message_pump.h"
#include "runtime/core/shell/run_loop.h"
#include "runtime/dialogs/missing_resource_notice.h"
#include "runtime/media/audio_channels.h"
#include "runtime/media/movie/movie_dll_binding.h"
#include "runtime/media/movie/movie_overlay.h"
#include "runtime/media/movie/movie_surfaces.h"
#include "runtime/media/movie/transparent_movie.h"
#include "runtime/plugins/plugin_loader.h"
#include "runtime/render/image/image_loader.h"
#include "runtime/render/render_core.h"
#include "runtime/script/system_script_engine.h"
#include "runtime/storage/path_forms.h"
#include "runtime/storage/storage_resolver.h"
#include "runtime/text/message_window_services.h"

namespace torvex {
namespace {

constexpr std::uint32_t kSeekHoldMs = 1500;
constexpr int kMaxViewportAnimationMs = 10000;
constexpr int kDesignWidth = 1280;
constexpr int kDesignHeight = 720;
// A playing movie that brings no new picture for its whole length (and this
// much more) has failed; without a known length, this long for the first.
constexpr std::uint64_t kSilentMovieGraceMs = 1000;
constexpr std::uint64_t kFirstFrameFallbackMs = 5000;

struct MoviePlaybackState {
  bool playing = false;
  std::string currentName;
  MovieViewport viewport;
  std::int32_t seekTarget = 0;
  std::uint64_t seekDeadline = 0;  // 0: no hold
  std::int64_t lastLoggedDuration = 0;
  int cancelMode = 0;
  int waitCancelMode = 0;
  bool configured = false;
  std::uint32_t cancelInputs = 0;  // movies stopped by HandleMovieCancelInput
  // A synchronous start in progress, and whether the player skipped it.
  bool starting = false;
  bool startSkipped = false;
  // Watching the playing movie for pictures: since when (0: not watching),
  // the last frame index seen and when it came, pause and rate.
  std::uint64_t watchSinceMs = 0;
  std::uint64_t lastFrameIndex = UINT64_MAX;
  std::uint64_t lastFrameMs = 0;
  bool paused = false;
  double rate = 1.0;
};

MoviePlaybackState& State() {
  static MoviePlaybackState state;
  return state;
}

void (*g_animation_step)() = nullptr;

void Configure() {
  EnsureMovieDllConfigured();
  State().configured = true;
}

/// Lower-case extension from the last "." of the whole path.
std::string LowerExtension(const std::string& path) { return MovieNameExtension(path); }

/// Extension from the last "." after the last separator.
std::string FileExtension(const std::string& path) {
  const std::size_t slash = path.find_last_of("/\\");
  const std::size_t dot = path.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  return AsciiToLower(path.substr(dot));
}

void EnsureTheoraForOgv(const std::string& path) {
  if (FileExtension(path) != ".ogv") return;
  if (EnsurePluginLoaded("veltheora.dll") == nullptr) {
    DiagLog::Write(
        "[Movie] WARNING: veltheora.dll を読み込めない — OGV は再生・下ごしらえとも不可。Initialize.txt の "
        "setAllowedPlugins に入っているか確認すること。");
  }
}

/// The movie extension setting completes a path that has no "." at all.
std::string CompleteExtension(const std::string& path) {
  if (path.find('.') != std::string::npos) return path;
  const std::string& extension = GetExtensionOfKind("movie");
  return extension.empty() ? path : path + "." + extension;
}

/// Plays `path` (already prepared); when the library cannot read a pack
/// range (`entry` set), once more from an extracted copy.
bool PlayPrepared(const std::string& path, const std::string& entry, int x, int y, bool async, bool log) {
  MovieDllBinding& binding = MovieDllBinding::Instance();
  bool ok = binding.PlayMovie(path, x, y, async);
  if (log) DiagLog::Write(std::string("[Movie] PlayMovie returned: ") + (ok ? "ok" : "failed"));
  if (ok || entry.empty()) return ok;
  if (log) DiagLog::Write("[Movie] 直接再生できず → 一時ファイルへ取り出して再試行");
  std::string temp;
  if (!ExtractPackedMovie(entry, &temp)) return false;
  ok = binding.PlayMovie(temp, x, y, async);
  if (log) DiagLog::Write(std::string("[Movie] 取り出して再試行: ") + (ok ? "ok" : "failed"));
  return ok;
}

bool TryAlternateExtension(const std::string& path, const char* extension, int x, int y, bool async) {
  const std::size_t dot = path.rfind('.');
  std::string candidate = path.substr(0, dot) + extension;
  std::string resolved;
  if (!StorageResolver::Instance().ResolvePath(candidate, &resolved)) return false;
  std::string entry;
  PreparePackedMovie(&resolved, &entry, true);
  return PlayPrepared(resolved, entry, x, y, async, false);
}

/// Hides the message window for the movie; true when it was shown.
bool HideMessageWindow() {
  if (!IsMessageWindowVisible()) return false;
  SetMessageWindowVisible(false);
  return true;
}

void OverlayRectForViewport(const MovieViewport& v) {
  RenderCore& core = GetRenderCore();
  if (v.width > 0 && v.height > 0) {
    int cw = kDesignWidth;
    int ch = kDesignHeight;
    if (MainWindow* main = GetMainWindow(); main != nullptr && main->platform() != nullptr) {
      main->platform()->GetClientSize(&cw, &ch);
    }
    float s = std::min(static_cast<float>(cw) / kDesignWidth, static_cast<float>(ch) / kDesignHeight);
    if (!(s > 0.0f)) s = 1.0f;
    const int ox = static_cast<int>((static_cast<float>(cw) - kDesignWidth * s) / 2.0f);
    const int oy = static_cast<int>((static_cast<float>(ch) - kDesignHeight * s) / 2.0f);
    auto scaled = [s](int value) { return static_cast<int>(static_cast<float>(value) * s + 0.5f); };
    core.SetOverlayRect(scaled(v.x) + ox, scaled(v.y) + oy, scaled(v.width), scaled(v.height));
    core.SetOverlayWithSystemUi(true);
  } else {
    core.SetOverlayRect(0, 0, 0, 0);
    core.SetOverlayWithSystemUi(false);
  }
}

void StartWatchingPictures(MoviePlaybackState& state) {
  const std::uint64_t now = NowMs();
  state.watchSinceMs = now == 0 ? 1 : now;
  state.lastFrameIndex = UINT64_MAX;
  state.lastFrameMs = 0;
  state.paused = false;
}

/// True when the playing movie has shown no new frame for longer than its
/// length: a damaged movie the library opened but cannot decode, or one
/// whose decoding failed while it played. The scene gets no end otherwise.
bool MovieStoppedBringingPictures(MoviePlaybackState& state) {
  if (state.watchSinceMs == 0 || state.paused) return false;
  std::uint64_t index = 0;
  const int known = MovieOverlay::CurrentFrameIndex(&index);
  if (known < 0) return false;
  const std::uint64_t now = NowMs();
  if (known == 1 && index != state.lastFrameIndex) {
    state.lastFrameIndex = index;
    state.lastFrameMs = now;
    return false;
  }
  const std::int64_t duration = MovieDllBinding::Instance().GetDurationMs();
  std::uint64_t limit = 0;
  if (duration > 0) {
    limit = static_cast<std::uint64_t>(duration);
    if (state.rate > 0.0 && state.rate < 1.0) limit = static_cast<std::uint64_t>(static_cast<double>(limit) / state.rate);
  } else if (state.lastFrameMs == 0) {
    limit = kFirstFrameFallbackMs;
  } else {
    return false;  // pictures came and the length is unknown: nothing to measure against
  }
  const std::uint64_t since = state.lastFrameMs != 0 ? state.lastFrameMs : state.watchSinceMs;
  if (now < since || now - since < limit + kSilentMovieGraceMs) return false;
  char line[1200];
  std::snprintf(line, sizeof line, "[Movie] %lld ms のあいだ%s絵が出ないので、終わったものとして止めます: %s",
                static_cast<long long>(now - since), state.lastFrameMs == 0 ? "" : "新しい",
                state.currentName.c_str());
  DiagLog::Write(line);
  return true;
}

/// The library's playing answer, with a movie that brings no pictures
/// ended as at its end (the overlay and the temporary file go).
bool LibraryPlays(MoviePlaybackState& state) {
  MovieDllBinding& binding = MovieDllBinding::Instance();
  bool now = binding.IsMoviePlaying();
  if (now && MovieStoppedBringingPictures(state)) {
    binding.Stop();
    now = false;
  }
  if (!now) state.watchSinceMs = 0;
  return now;
}

/// While a synchronous start waits: input is taken (a skip gives the start
/// up) and, outside the frame clock, frames go on.
bool MovieStartWaitStep() {
  // Under the frame clock every frame moves time: frames drawn while the
  // start runs would make what follows depend on how long it took, and
  // whether the movie's first picture is drawn before the start returns.
  // The animation timer's ticks in the drain draw none either.
  {
    NestedPump pump;
    const TimerFramesTaken taken(IsFrameClock() ? GetMainWindow() : nullptr);
    PumpPendingMessages();
  }
  if (!IsFrameClock()) {
    const bool ticking = IsMainLoopTicking();
    SetMainLoopTicking(false);
    KeepAliveIfStalled(16);
    SetMainLoopTicking(ticking);
  }
  return !State().startSkipped && !IsQuitRequested();
}

void DefaultAnimationStep() {
  KeepAliveIfStalled(0);
  NestedPump pump;
  PumpPendingMessages();
}

}  // namespace

bool Movie::Play(const std::string& path, int x, int y, int /*reserved*/, bool async) {
  MoviePlaybackState& state = State();
  if (!IsSafeRelativePath(path) && !StorageResolver::Instance().IsPathAllowed(path)) {
    ReportRefusedAssetName("動画", path);
    state.playing = false;
    state.currentName.clear();
    return false;
  }
  Configure();
  std::string target = CompleteExtension(path);
  MovieDllBinding& binding = MovieDllBinding::Instance();
  binding.SetDllName("txmovie.dll");
  if (LowerExtension(target) == ".ogv") {
    DiagLog::Write(EnsurePluginLoaded("veltheora.dll") != nullptr
                       ? "[Movie] veltheora.dll ready"
                       : "[Movie] WARNING: veltheora.dll を読み込めない — OGV 再生は不可。Initialize.txt の "
                         "setAllowedPlugins に入っているか確認すること。");
  }
  const std::string requested = target;
  if (std::string resolved; StorageResolver::Instance().ResolvePath(target, &resolved)) {
    target = resolved;
    // A movie of the start (a logo) is read ahead on the next one.
    if (PrefetchPathHook record = RecordPrefetchFile.load()) record(Utf8ToWide(resolved).c_str(), nullptr);
  }
  EnsureTheoraForOgv(target);
  std::string entry;
  PreparePackedMovie(&target, &entry, true);
  char line[1024];
  std::snprintf(line, sizeof line, "[Movie] PlayMovie called: path=%s, x=%d, y=%d, async=%d", target.c_str(), x, y,
                async ? 1 : 0);
  DiagLog::Write(line);
  const bool hid_message_window = HideMessageWindow();
  GetRenderCore().ClearOverlayTiming();
  GetRenderCore().ReleaseOverlay();
  DiagLog::Write("[Movie] DisableOverlayTiming + ClearOverlayTexture done, calling PlayMovie...");
  LoadMovieLibraryAhead();
  state.starting = !async;
  state.startSkipped = false;
  if (!async) binding.SetStartWaitStep(&MovieStartWaitStep);
  bool ok = PlayPrepared(target, entry, x, y, async, true);
  std::string unused;
  if (!ok && !StorageResolver::Instance().ResolvePath(requested, &unused)) {
    const std::string extension = LowerExtension(requested);
    if (extension == ".mp4" || extension == ".m4v" || extension == ".mov") {
      for (const char* other : {".wmv", ".mpg", ".ogv"}) {
        if (state.startSkipped) break;
        if ((ok = TryAlternateExtension(requested, other, x, y, async))) break;
      }
    }
  }
  binding.SetStartWaitStep(nullptr);
  state.starting = false;
  if (ok && state.startSkipped) {
    // Skipped in the last moments of a start that still succeeded.
    binding.Stop();
    DiagLog::Write("[Movie] 始まる間に飛ばされたので止めました: " + path);
  }
  if (!ok && IsDebugMode() && !state.startSkipped) {
    if (std::string resolved; StorageResolver::Instance().ResolvePath(requested, &resolved)) {
      ShowMessageBox(HostWindow::GetOrActive(), "Torvex - Movie Error",
                     "[Debug] 指定ムービーの再生に失敗しました:\n" + resolved +
                         "\n\n(指定ファイルは存在します。デコーダ/コーデック未対応などが疑われます)",
                     MessageBoxIcon::kWarning);
    } else {
      ShowMissingResourceNotice(requested);
    }
  }
  if (!ok && hid_message_window) SetMessageWindowVisible(true);
  if (ok) UpdateMovieViewportToClient();
  state.playing = ok;
  state.currentName = ok ? path : std::string();
  if (ok) StartWatchingPictures(state);
  return ok;
}

std::int64_t Movie::Preload(const std::string& path) {
  Configure();
  std::string target = CompleteExtension(path);
  if (std::string resolved; StorageResolver::Instance().ResolvePath(target, &resolved)) target = resolved;
  EnsureTheoraForOgv(target);
  std::string entry;
  PreparePackedMovie(&target, &entry, false);
  MovieDllBinding& binding = MovieDllBinding::Instance();
  std::int64_t result = binding.Preload(target);
  if (result <= 0 && !entry.empty()) {
    DiagLog::Write("[Movie] Preload: 直接読めず → 一時ファイルへ取り出して再試行");
    if (std::string temp; ExtractPackedMovie(entry, &temp)) {
      target = temp;
      result = binding.Preload(temp);
    }
  }
  DiagLog::Write(std::string("[Movie] Preload -> ") + (result > 0 ? "ok" : "failed") + " dur=" +
                 std::to_string(result) + "ms : " + target);
  return result;
}

// The first movie loads the library (and the media libraries behind it) on a
// worker while frames go on; a program that never plays one never holds
// them.
void LoadMovieLibraryAhead() {
  LoadPluginAhead("txmovie.dll", 0);
  // Under the frame clock the load ends where the library is first used.
  if (IsFrameClock()) return;
  WaitWithFramesWhile([] { return PluginLoadingAhead("txmovie.dll"); });
}

void WaitWithFramesWhile(bool (*pending)()) {
  // Under the frame clock the start is waited for whatever was asked.
  if (IsFrameClock()) {
    while (pending()) SleepMs(1);
    return;
  }
  if (!pending()) return;
  WaitWithFrames([pending] { return !IsQuitRequested() && pending(); });
}

bool PauseMovie() {
  Configure();
  const bool ok = MovieDllBinding::Instance().Pause();
  if (ok) State().paused = true;
  return ok;
}

bool ResumeMovie() {
  Configure();
  const bool ok = MovieDllBinding::Instance().Resume();
  MoviePlaybackState& state = State();
  if (ok && state.paused && state.watchSinceMs != 0) {
    // The time paused is no time without pictures.
    state.paused = false;
    const std::uint64_t now = NowMs();
    if (state.lastFrameMs != 0) state.lastFrameMs = now;
    state.watchSinceMs = now == 0 ? 1 : now;
  }
  return ok;
}

bool StopMovie() {
  Configure();
  MoviePlaybackState& state = State();
  MovieDllBinding::Instance().Stop();
  state.playing = false;
  state.currentName.clear();
  state.viewport = {};
  state.seekDeadline = 0;
  state.watchSinceMs = 0;
  CleanupMovieTempFiles();
  GetRenderCore().SetOverlayRect(0, 0, 0, 0);
  return true;  // nothing left playing
}

bool SetMovieVolume(int volume) {
  PlayerVolumes& player = GetPlayerVolumes();
  player.movie = std::clamp(volume, 0, 100);
  player.movie_volume_set = true;
  return SendMovieGain();
}

bool SendMovieGain() {
  Configure();
  return MovieDllBinding::Instance().SetVolume(MovieGain());
}

bool SeekMovie(int ms) {
  Configure();
  if (!MovieDllBinding::Instance().Seek(ms)) return false;
  State().seekTarget = std::max(ms, 0);
  State().seekDeadline = NowMs() + kSeekHoldMs;
  if (State().watchSinceMs != 0 && State().lastFrameMs != 0) State().lastFrameMs = NowMs();
  return true;
}

bool SetMovieRate(double rate) {
  Configure();
  const bool ok = MovieDllBinding::Instance().SetRate(rate);
  if (ok) State().rate = rate;
  return ok;
}

void SetMovieLoop(bool loop) {
  Configure();
  MovieDllBinding::Instance().SetLooping(loop);
}

void SetMovieCancelMode(int mode) {
  Configure();
  const int clamped = std::clamp(mode, 0, 3);
  State().cancelMode = clamped;
  State().waitCancelMode = clamped;
  MovieDllBinding::Instance().SetCancelMode(clamped);
}

int GetMovieCancelMode() { return State().cancelMode; }
int GetMovieWaitCancelMode() { return State().waitCancelMode; }

bool PollQuenmoviePlaying() {
  Configure();
  MoviePlaybackState& state = State();
  const bool was = state.playing;
  state.playing = LibraryPlays(state);
  if (was && !state.playing) CleanupMovieTempFiles();
  return state.playing;
}

std::uint32_t GetMovieDurationMs() {
  const std::int64_t duration = MovieDllBinding::Instance().GetDurationMs();
  if (duration != State().lastLoggedDuration) {
    State().lastLoggedDuration = duration;
    DiagLog::Write("[Movie] GetDurationMs -> " + std::to_string(duration));
  }
  return duration > 0 ? static_cast<std::uint32_t>(duration) : 0;
}

std::uint32_t GetMoviePositionMs() {
  MoviePlaybackState& state = State();
  const std::int64_t p = MovieDllBinding::Instance().GetPositionMs();
  if (state.seekDeadline != 0) {
    if (NowMs() >= state.seekDeadline) {
      state.seekDeadline = 0;
    } else if (p <= 0 || std::llabs(p - state.seekTarget) >= kSeekHoldMs) {
      return static_cast<std::uint32_t>(state.seekTarget);
    } else {
      state.seekDeadline = 0;
    }
  }
  return p > 0 ? static_cast<std::uint32_t>(p) : 0;
}

const std::string& GetCurrentMovieName() { return State().currentName; }

void EnsureMovieBinding() { Configure(); }

void SetMovieViewport(int x, int y, int width, int height) {
  State().viewport = {x, y, width, height};
  ApplyMovieOverlayRect();
}

MovieViewport GetMovieViewport() { return State().viewport; }

void ApplyMovieOverlayRect() {
  Configure();
  MoviePlaybackState& state = State();
  const bool was = state.playing;
  const bool now = LibraryPlays(state);
  state.playing = now;
  if (!now) {
    if (was) CleanupMovieTempFiles();
    GetRenderCore().SetOverlayRect(0, 0, 0, 0);
    return;
  }
  OverlayRectForViewport(state.viewport);
}

void UpdateMovieViewportToClient() {
  Configure();
  int cw = 0;
  int ch = 0;
  if (MainWindow* main = GetMainWindow(); main != nullptr && main->platform() != nullptr) {
    main->platform()->GetClientSize(&cw, &ch);
  }
  if (cw > 0 && ch > 0) MovieDllBinding::Instance().UpdateViewport(0, 0, cw, ch);
  ApplyMovieOverlayRect();
}

void AnimateMovieViewport(int x, int y, int width, int height, int duration_ms) {
  MoviePlaybackState& state = State();
  const MovieViewport target{x, y, width, height};
  if (duration_ms <= 0 || (state.viewport.width <= 0 && state.viewport.height <= 0)) {
    state.viewport = target;
    ApplyMovieOverlayRect();
    return;
  }
  const int total = std::min(duration_ms, kMaxViewportAnimationMs);
  const MovieViewport start = state.viewport;
  const bool ticking = IsMainLoopTicking();
  SetMainLoopTicking(false);
  const std::uint64_t begun = NowMs();
  for (;;) {
    const std::uint64_t elapsed = NowMs() - begun;
    if (elapsed >= static_cast<std::uint64_t>(total) || IsQuitRequested()) break;
    const double p = static_cast<double>(elapsed) / total;
    const double e = 1.0 - (1.0 - p) * (1.0 - p);
    auto mix = [e](int from, int to) { return from + static_cast<int>((to - from) * e); };
    state.viewport = {mix(start.x, x), mix(start.y, y), mix(start.width, width), mix(start.height, height)};
    ApplyMovieOverlayRect();
    (g_animation_step != nullptr ? g_animation_step : DefaultAnimationStep)();
  }
  state.viewport = target;
  ApplyMovieOverlayRect();
  if (g_animation_step == nullptr) KeepAliveIfStalled(0);
  SetMainLoopTicking(ticking);
}

bool HandleMovieCancelInput(MovieInput input, int key) {
  MoviePlaybackState& state = State();
  if (!state.configured || !(state.playing || state.starting) || state.cancelMode == 0) return false;
  bool stop = false;
  switch (input) {
    case MovieInput::kLeftButtonDown: stop = (state.cancelMode & 1) != 0; break;
    case MovieInput::kRightButtonDown: stop = (state.cancelMode & 2) != 0; break;
    case MovieInput::kKeyDown: stop = key == kVkEscape; break;
  }
  if (!stop) return false;
  ++state.cancelInputs;
  if (state.starting) {
    state.startSkipped = true;  // the waiting start gives up
    return true;
  }
  StopMovie();
  return true;
}

std::uint32_t GetMovieCancelInputCount() { return State().cancelInputs; }

bool WasMovieStartSkipped() { return State().startSkipped; }

void ShutdownMovie() {
  static bool done = false;
  if (done) return;
  done = true;
  State().playing = false;
  State().cancelMode = 0;
  // The layer players read from the library and from files in the private
  // folder: they close before the library goes and the folder is removed.
  TransparentMovie::Instance().CloseAll();
  MovieSurfaces::Instance().CloseAll();
  StopBgMovie();
  SettleBgMovieOpenings();
  MovieDllBinding::Instance().Shutdown();
  RemoveMovieTempFolder();
}

void SetMovieAnimationStepForTest(void (*step)()) { g_animation_step = step; }

}  // namespace torvex
