/*
 * Drives a movie library that is loaded at run time. Bind turns its exports into function pointers
 * and Forget clears them, and the other operations go through those pointers after a null check.
 * PlayMovie hands the start to StartOnWorker, whose thread makes the blocking library call and
 * reports back through the atomics m_start_latch and m_in_flight. EndAsyncStart is the one way a
 * start is ended early, used by Stop, Shutdown, the test reset and a synchronous start given up.
 * It raises m_generation, which tells a late worker that its result is no longer wanted.
 */
#include "runtime/media/movie/movie_dll_binding.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "platform/debug_output.h"
#include "platform/files.h"
#include "platform/module.h"
#include "platform/text.h"
#include "platform/clock.h"
#include "platform/window.h"
#include "runtime/core/shell/main_window.h"
#include "runtime/media/movie/packed_movie.h"
#include "runtime/plugins/plugin_loader.h"
#include "runtime/render/render_core.h"

namespace torvex {

/// A manual-reset event: set once, reset at the next start.
struct MovieDllBinding::StopSignal {
  std::mutex mutex;
  std::condition_variable cv;
  bool signalled = false;
  void Set() {
    {
      // The lock ends with the inner block, before notify_all, so a woken waiter does not run
      // straight into a mutex that is still held.
      std::lock_guard<std::mutex> lock(mutex);
      signalled = true;
    }
    cv.notify_all();
  }
  /// True when signalled within ms.
  bool WaitFor(int ms) {
    std::unique_lock<std::mutex> lock(mutex);
    // The predicate is tested before sleeping, so a signal set before the wait began returns at
    // once, and a spurious wake-up goes back to waiting.
    return cv.wait_for(lock, std::chrono::milliseconds(ms), [this] { return signalled; });
  }
};

namespace {

constexpr char kOlderDllName[] = "Quenmovie.dll";
// With the normal wait of 5000 ms, 24 waits make the watchdog log for about two minutes. After
// that its thread ends, even if the start is still blocked.
constexpr int kWatchdogWaits = 24;

void MovieBindingLog(const std::string& line) { DebugOut("[Quenmovie] " + line + "\n"); }

bool DefaultHostWindow(void** window, int* width, int* height) {
  WindowHandle handle = HostWindow::Get();
  if (handle != nullptr) {
    MovieBindingLog("Using main window for movie playback.");
  } else {
    // A window that is active but not the main window is accepted, provided the handle still names
    // a real window.
    handle = GetActiveWindowHandle();
    if (handle == nullptr || !IsWindowHandle(handle)) {
      MovieBindingLog("No valid window to host movie (main/foreground/active all failed).");
      return false;
    }
    MovieBindingLog("Main window not available, using fallback window.");
  }
  // The size comes from the main window object even when the handle is the fallback one. Without a
  // main window both stay 0 and are raised to 1, giving a 1x1 area.
  int w = 0;
  int h = 0;
  if (MainWindow* main = GetMainWindow(); main != nullptr && main->platform() != nullptr) {
    main->platform()->GetClientSize(&w, &h);
  }
  *window = handle;
  *width = std::max(w, 1);
  *height = std::max(h, 1);
  return true;
}

// The cast checks nothing: Fn has to match the export's real signature.
template <typename Fn>
Fn As(void* p) {
  return reinterpret_cast<Fn>(p);
}

}  // namespace

MovieDllBinding::MovieDllBinding() : m_dll_name(kOlderDllName), m_host_window(DefaultHostWindow) {}

MovieDllBinding& MovieDllBinding::Instance() {
  // The object is never destroyed. Destroying a std::thread that is still joinable would terminate
  // the program.
  static MovieDllBinding* binding = new MovieDllBinding();  // lives until exit
  return *binding;
}

// Tries the Movie_ name first and then the Theora_ one: "CanPlayRange" is looked up as
// "Movie_CanPlayRange", then as "Theora_CanPlayRange". It reads m_module, so that must be set
// before the call.
void* MovieDllBinding::ResolveExport(const char* name) const {
  if (void* p = GetProcAddressSafe(m_module, (std::string("Movie_") + name).c_str()); p != nullptr) return p;
  return GetProcAddressSafe(m_module, (std::string("Theora_") + name).c_str());
}

// Drops the handle and every entry point together, so that no pointer outlives the module it came
// from. It does not unload the library, and the name, volume and looping flag stay for the next
// Bind.
void MovieDllBinding::Forget() {
  m_module = nullptr;
  m_play = nullptr;
  m_next_range = nullptr;
  m_can_range = nullptr;
  m_stop = nullptr;
  m_pause = nullptr;
  m_is_playing = nullptr;
  m_set_volume = nullptr;
  m_seek = nullptr;
  m_preload = nullptr;
  m_preload_ex = nullptr;
  m_position = nullptr;
  m_duration = nullptr;
  m_speed = nullptr;
  m_viewport = nullptr;
}

bool MovieDllBinding::Bind() {
  if (m_module != nullptr) return true;
  ModuleHandle module = EnsurePluginLoaded(m_dll_name);
  if (module == nullptr) {
    MovieBindingLog(m_dll_name + " を読み込めない。Initialize.txt の setAllowedPlugins に入っているか確認すること。");
    return false;
  }
  // Stored before the lookups because ResolveExport reads the member, not the local handle.
  m_module = module;
  auto get = [module](const char* name) { return GetProcAddressSafe(module, name); };
  m_play = As<PlayFn>(get("Movie_Play"));
  m_next_range = As<RangeFn>(ResolveExport("SetNextSourceRange"));
  m_can_range = As<CanRangeFn>(ResolveExport("CanPlayRange"));
  m_stop = As<VoidFn>(get("Movie_Stop"));
  m_pause = As<IntArgFn>(get("Movie_Pause"));
  m_is_playing = As<IntFn>(get("Movie_IsPlaying"));
  m_set_volume = As<IntArgFn>(get("Movie_SetVolume"));
  m_seek = As<SeekFn>(get("Movie_SeekMs"));
  m_preload = As<PreloadFn>(get("Movie_Preload"));
  m_preload_ex = As<PreloadExFn>(get("Movie_PreloadEx"));
  m_position = As<Int64Fn>(ResolveExport("GetPositionMs"));
  m_duration = As<Int64Fn>(ResolveExport("GetDurationMs"));
  m_speed = As<SpeedFn>(get("Movie_SetSpeed"));
  m_viewport = As<ViewportFn>(get("Movie_UpdateViewport"));
  // Only play and stop are required. Any other export may be null, which is why each caller tests
  // its pointer first.
  if (m_play != nullptr && m_stop != nullptr) {
    MovieBindingLog("Found via plugin system: " + m_dll_name);
    return true;
  }
  // Clears m_module again, so a rejected library does not look bound and the next operation tries
  // afresh.
  Forget();
  MovieBindingLog("Movie_Play/Movie_Stop not exported -- DLL rejected");
  return false;
}

void MovieDllBinding::SetDllName(std::string_view name) {
  m_dll_name = name.empty() ? std::string(kOlderDllName) : std::string(name);
  MovieBindingLog("SetDllName: " + m_dll_name);
  if (m_module == nullptr) return;
  // The movie has to be stopped while the old pointers still exist, since Forget clears them next.
  if (m_is_playing != nullptr && m_is_playing() != 0 && m_stop != nullptr) m_stop();
  Forget();
}

// Until SetVolume has been called, nothing is sent and the library keeps its own volume.
void MovieDllBinding::ApplyPendingVolume() {
  if (m_volume_set && m_set_volume != nullptr) m_set_volume(m_volume);
}

// The flag is null before the first start and replaced by each new one. A single flag is enough
// because PlayMovie refuses a start while the previous one is still inside the library.
bool MovieDllBinding::StartInsideLibrary() const { return m_worker_done != nullptr && !m_worker_done->load(); }

void MovieDllBinding::EndAsyncStart(const char* who, int worker_wait_ms) {
  if (m_stop_signal) m_stop_signal->Set();
  m_start_latch.store(false);
  m_in_flight.store(false);
  ++m_generation;  // a late worker no longer writes the flags
  // A start still inside the library (this one, or one given up earlier) is
  // told to stop: the library then gives up waiting for its first picture.
  if (StartInsideLibrary() && m_stop != nullptr) m_stop();
  // The wait is a deadline in milliseconds. With worker_wait_ms 0 the loop body does not run, so a
  // blocked worker goes straight to the detach below.
  const std::uint64_t until = (RealNowUs() / 1000) + static_cast<std::uint64_t>(std::max(worker_wait_ms, 0));
  while (StartInsideLibrary() && (RealNowUs() / 1000) < until) SleepMs(5);
  // Joining is done only once the done flag is set, because a join on a worker stuck in the
  // library would block without limit. Detaching frees m_worker for a later start.
  if (m_worker.joinable()) {
    if (!StartInsideLibrary()) {
      m_worker.join();
    } else {
      MovieBindingLog(std::string(who) + ": start worker still inside Movie_Play; left running");
      m_worker.detach();
    }
  }
  if (m_watchdog.joinable()) m_watchdog.join();  // the signal ends it at once
}

bool MovieDllBinding::StartOnWorker(const std::string& path, std::u16string wide, void* window, int x, int y,
                                    int width, int height, bool watched) {
  // The previous start's threads have finished (in flight is clear).
  if (m_worker.joinable()) m_worker.join();
  // An earlier watchdog may be in the middle of a wait of several seconds. Signalling it first
  // keeps the join short.
  if (m_watchdog.joinable()) {
    if (m_stop_signal) m_stop_signal->Set();
    m_watchdog.join();
  }
  // The flags are set before the thread exists. Set afterwards, they could overwrite the result of
  // a worker that had already finished.
  m_in_flight.store(true);
  m_start_latch.store(true);
  m_seen_playing.store(false);
  // Each start gets its own signal, because a signal once set stays set. The old watchdog keeps
  // its own copy of the pointer.
  m_stop_signal = std::make_shared<StopSignal>();
  ApplyPendingVolume();
  const std::uint64_t generation = ++m_generation;
  m_worker_done = std::make_shared<std::atomic<bool>>(false);
  // The worker uses copies of the pointers and of the looping flag, as Forget may clear the
  // members while it is still running.
  PlayFn play = m_play;
  VoidFn stop = m_stop;
  const int loop = m_looping ? 1 : 0;
  // The worker holds the library itself: a start given up may still be
  // inside it when the program unloads its plug-ins.
  const ModuleHandle hold = m_module != nullptr ? LoadLibraryUtf8(GetModulePath(m_module)) : nullptr;
  try {
    m_worker = std::thread([this, play, stop, hold, wide = std::move(wide), window, x, y, width, height, loop,
                            generation, done = m_worker_done] {
      const int r = play(wide.c_str(), window, x, y, width, height, loop);
      MovieBindingLog(r != 0 ? "Movie_Play async ok" : "Movie_Play async failed");
      if (m_generation.load() == generation) {
        // The result is stored before m_in_flight is cleared. PlayMovie reads the latch as soon as
        // it sees the flag clear, so the reverse order could hand it the initial true for a failed
        // start.
        m_start_latch.store(r != 0);
        m_in_flight.store(false);
      } else if (r != 0 && stop != nullptr) {
        // Stopped or given up while the library opened it: nobody watches
        // this movie any more.
        stop();
        MovieBindingLog("Movie_Play returned after the start was ended; stopped");
      }
      // Set after the late stop() as well, so StartInsideLibrary stays true until the worker has
      // made its last call to the library's functions.
      done->store(true);
      FreeModule(hold);
    });
  } catch (const std::system_error&) {
    // No thread took over the extra hold on the library, so it is given back here.
    FreeModule(hold);
    m_in_flight.store(false);
    m_start_latch.store(false);
    return false;
  }
  // Synchronous starts are unwatched because PlayMovie measures the time itself while it waits.
  if (!watched) return true;
  const std::uint64_t start = (RealNowUs() / 1000);
  const int wait_ms = m_watchdog_ms;
  try {
    m_watchdog = std::thread([this, start, path, wait_ms, signal = m_stop_signal, generation] {
      for (int i = 0; i < kWatchdogWaits; ++i) {
        // The wait serves as the sleep between log lines and also as the way out: EndAsyncStart
        // sets the signal and the thread leaves without waiting out the interval.
        if (signal->WaitFor(wait_ms)) return;
        // Ends quietly when the start has finished or a newer generation has taken its place.
        if (!m_in_flight.load() || m_generation.load() != generation) return;
        MovieBindingLog("Movie_Play still blocking: " + std::to_string(((RealNowUs() / 1000) - start) / 1000) +
                        "s path=" + path);
      }
    });
  } catch (const std::system_error&) {
    // The start runs unwatched.
  }
  return true;
}

// Both kinds of start use the worker. The asynchronous one returns when the thread is running, so
// its true does not mean that the movie opened, while the synchronous one polls m_in_flight and
// returns the library's own answer.
bool MovieDllBinding::PlayMovie(const std::string& path, int x, int y, bool async) {
  MovieBindingLog("PlayMovie called: path=" + path + ", async=" + (async ? "1" : "0"));
  if (!Bind()) {
    MovieBindingLog("DLL not available, PlayMovie failed: " + path);
    return false;
  }
  MovieBindingLog("DLL loaded successfully.");
  std::u16string wide = Utf8ToWide(MakeLongPath(path));
  void* window = nullptr;
  int width = 1;
  int height = 1;
  if (!m_host_window || !m_host_window(&window, &width, &height)) return false;
  if (m_play == nullptr) return false;
  // The window source can be replaced and may report 0 or less, so the minimum of 1 is applied
  // here too.
  width = std::max(width, 1);
  height = std::max(height, 1);

  // One start at a time, also while a start given up is still inside the
  // library: it is not safe to enter it twice.
  const bool earlier_start_inside = StartInsideLibrary();
  if (async) {
    // Both tests are needed: giving up a start clears m_in_flight at once, although its worker may
    // still be inside Movie_Play.
    if (m_in_flight.load() || earlier_start_inside) {
      MovieBindingLog("async already in flight, PlayMovie ignored: " + path);
      return false;
    }
    if (!StartOnWorker(path, std::move(wide), window, x, y, width, height, true)) return false;
    MovieBindingLog("Movie_Play async started: " + path);
    return true;
  }

  DebugPrintf("[Quenmovie] Calling Movie_Play (sync): target=0x%p, x=%d, y=%d, w=%d, h=%d\n", window, x, y, width,
              height);
  if (m_in_flight.load() || earlier_start_inside) {
    MovieBindingLog("an earlier start is still inside Movie_Play, PlayMovie ignored: " + path);
    return false;
  }
  // The start runs on the worker so that a library that never answers
  // cannot hold the program: it gets the watchdog time, then it is given up.
  if (!StartOnWorker(path, std::move(wide), window, x, y, width, height, false)) return false;
  const std::uint64_t start = RealNowUs() / 1000;
  const char* given_up = nullptr;
  while (m_in_flight.load()) {
    const std::uint64_t elapsed = (RealNowUs() / 1000) - start;
    if (elapsed >= static_cast<std::uint64_t>(m_watchdog_ms)) {
      MovieBindingLog("Movie_Play still blocking: " + std::to_string(elapsed / 1000) + "s path=" + path);
      given_up = "watchdog";
      break;
    }
    // The step runs on the calling thread between polls, about every 2 ms. An empty step is
    // skipped, leaving only the watchdog time as a limit.
    if (m_start_wait_step && !m_start_wait_step()) {
      given_up = "skipped";
      break;
    }
    SleepMs(2);
  }
  if (given_up != nullptr) {
    // A wait of 0 returns to the caller without delay. The raised generation makes the worker stop
    // the movie itself if the library succeeds later.
    EndAsyncStart("Give up", 0);
    MovieBindingLog(std::string("Movie_Play (sync) given up (") + given_up + "): " + path);
    GetRenderCore().ReleaseOverlay();
    return false;
  }
  const bool r = m_start_latch.load();
  MovieBindingLog(std::string("Movie_Play returned: ") + (r ? "1" : "0"));
  MovieBindingLog(std::string("Movie_Play ") + (r ? "ok: " : "failed: ") + path);
  if (!r) GetRenderCore().ReleaseOverlay();
  return r;
}

// No movie plays through a library that was never loaded: the questions and
// updates that come before any start (the menu bar's first show, the viewport
// of a new window, the kept volume applied at start-up, the stop at shutdown)
// load nothing, which would cost the start-up the movie decoders' libraries.
bool MovieDllBinding::BindIfLoaded() {
  if (m_module != nullptr) return true;
  // Bind is reached only when the library is already in the process, so this call does not load
  // it.
  return GetLoadedModule(m_dll_name) != nullptr && Bind();
}

// While a start is in flight, the latch counts as playing until the library itself has reported
// playing once. From then on only the library's answer counts, so a movie that ends before
// Movie_Play returns reads as false.
bool MovieDllBinding::IsMoviePlaying() {
  BindIfLoaded();
  if (m_in_flight.load()) {
    if (m_is_playing != nullptr && m_is_playing() != 0) {
      m_seen_playing.store(true);
      return true;
    }
    return !m_seen_playing.load() && m_start_latch.load();
  }
  return m_is_playing != nullptr && m_is_playing() != 0;
}

// EndAsyncStart stops only a start still inside the library, so m_stop is called again here for a
// movie that is already running. Without a bound library the answer is false.
bool MovieDllBinding::Stop() {
  BindIfLoaded();
  EndAsyncStart("Stop", m_worker_wait_ms);
  if (m_module == nullptr || m_stop == nullptr) return false;
  m_stop();
  GetRenderCore().ReleaseOverlay();
  return true;
}

// Pause and Resume share one export, with 1 to pause and 0 to resume. Unlike IsMoviePlaying, this
// group uses Bind and may load the library.
bool MovieDllBinding::Pause() { return Bind() && m_pause != nullptr && m_pause(1) != 0; }
bool MovieDllBinding::Resume() { return Bind() && m_pause != nullptr && m_pause(0) != 0; }
bool MovieDllBinding::Seek(std::int64_t ms) { return Bind() && m_seek != nullptr && m_seek(ms) != 0; }
bool MovieDllBinding::SetRate(double rate) { return Bind() && m_speed != nullptr && m_speed(rate) != 0; }

bool MovieDllBinding::SetVolume(int volume) {
  BindIfLoaded();  // else kept for the next start
  m_volume_set = true;
  // Out-of-range values are clamped, not refused: 150 is kept as 100 and -5 as 0.
  m_volume = std::clamp(volume, 0, 100);
  if (m_set_volume == nullptr) return true;
  return m_set_volume(m_volume) != 0;
}

void MovieDllBinding::SetCancelMode(int mode) { MovieBindingLog("SetCancelMode: " + std::to_string(mode)); }

std::int64_t MovieDllBinding::Preload(const std::string& path) {
  Bind();
  if (m_module == nullptr || (m_preload == nullptr && m_preload_ex == nullptr)) {
    DebugPrintf("[Quenmovie] Preload 不可: dll=%d fn=%d\n", m_module != nullptr ? 1 : 0, m_preload != nullptr ? 1 : 0);
    return 0;
  }
  const std::u16string wide = Utf8ToWide(MakeLongPath(path));
  // PreloadEx is preferred and its value is passed on unchanged. The plain export only tells
  // success, which becomes 1 or 0.
  if (m_preload_ex != nullptr) return m_preload_ex(wide.c_str());
  return m_preload(wide.c_str()) != 0 ? 1 : 0;
}

bool MovieDllBinding::CanPlayRange(std::u16string_view extension) {
  if (!Bind() || m_can_range == nullptr) return false;
  // A string_view need not end in a null character, which the library's C interface expects, hence
  // the copy.
  const std::u16string text(extension);
  return m_can_range(text.c_str()) != 0;
}

bool MovieDllBinding::SetNextSourceRange(std::uint64_t offset, std::uint64_t length, std::u16string_view extension) {
  if (!Bind() || m_next_range == nullptr) return false;
  const std::u16string text(extension);
  // The export returns nothing, so true means only that the range was handed over.
  m_next_range(offset, length, text.c_str());
  return true;
}

// An answer of 0 also stands for a library that is not bound or lacks the export.
std::int64_t MovieDllBinding::GetDurationMs() { return Bind() && m_duration != nullptr ? m_duration() : 0; }
std::int64_t MovieDllBinding::GetPositionMs() { return Bind() && m_position != nullptr ? m_position() : 0; }

void MovieDllBinding::UpdateViewport(int x, int y, int width, int height) {
  // Every start hands the library its viewport and a start updates it once more.
  if (BindIfLoaded() && m_viewport != nullptr) m_viewport(x, y, width, height);
}

void MovieDllBinding::Shutdown() {
  MovieBindingLog("Shutdown");
  EndAsyncStart("Shutdown", m_worker_wait_ms);
  // Checked before anything is torn down: the pointers stay in place while a worker is still
  // inside the library.
  if (StartInsideLibrary()) {
    // Its thread holds the library loaded and is still using its player.
    MovieBindingLog("Shutdown: a start is still inside Movie_Play; skipping FreeLibrary");
    GetRenderCore().ReleaseOverlay();
    return;
  }
  if (m_module != nullptr) {
    if (m_stop != nullptr) m_stop();
    if (m_is_playing != nullptr) {
      // Gives the library at most 2000 ms to finish, asking every 10 ms, so that exit cannot hang
      // on it.
      const std::uint64_t until = (RealNowUs() / 1000) + 2000;
      while (m_is_playing() != 0 && (RealNowUs() / 1000) < until) SleepMs(10);
    }
  }
  GetRenderCore().ReleaseOverlay();
  if (m_module == nullptr) return;
  if (m_is_playing != nullptr && m_is_playing() != 0) {
    MovieBindingLog("Shutdown: still playing; skipping FreeLibrary");
    return;
  }
  // This export is optional and looked up only here. It must run before Forget, which clears the
  // handle used to find it.
  if (auto shutdown = As<VoidFn>(GetProcAddressSafe(m_module, "TXMovie_Shutdown")); shutdown != nullptr) shutdown();
  Forget();
}

// An empty source brings back the default one, so m_host_window stays callable.
void MovieDllBinding::SetHostWindowSource(HostWindowSource source) {
  m_host_window = source ? std::move(source) : HostWindowSource(DefaultHostWindow);
}

void MovieDllBinding::SetTimingForTest(int watchdog_ms, int worker_wait_ms) {
  m_watchdog_ms = watchdog_ms;
  m_worker_wait_ms = worker_wait_ms;
}

// The values repeat the initial ones in the class and must change together with them. m_generation
// is not reset, so a worker detached earlier still finds its number out of date.
void MovieDllBinding::ResetForTest() {
  EndAsyncStart("Reset", m_worker_wait_ms);
  if (m_worker.joinable()) m_worker.join();
  Forget();
  m_dll_name = kOlderDllName;
  m_looping = false;
  m_volume = 100;
  m_volume_set = false;
  m_watchdog_ms = 5000;
  m_worker_wait_ms = 2000;
  m_host_window = DefaultHostWindow;
  m_start_wait_step = nullptr;
  m_seen_playing.store(false);
}

// Replaces the constructor's default name. As it takes effect only once, a name set later through
// SetDllName is not overwritten by another call.
void EnsureMovieDllConfigured() {
  static bool configured = false;
  if (configured) return;
  configured = true;
  CleanupLeftoverMovieTempFiles();
  MovieDllBinding::Instance().SetDllName("txmovie.dll");
}

}  // namespace torvex
