// The run-time binding of the movie library's Movie_* interface: loaded by
// name through the plug-in loader on first use, entry points resolved by
// name, the start call run on the caller's thread or on a joinable worker
// watched by a second thread, the volume and looping flag the next start
// needs, and the shutdown at exit. Every operation but the worker's runs on
// the main thread; lines go to the debug output only.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

#include "platform/module.h"

namespace torvex {

class MovieDllBinding final {
 public:
  using PlayFn = int (*)(const char16_t* path, void* window, int x, int y, int width, int height, int loop);
  using VoidFn = void (*)();
  using IntArgFn = int (*)(int);
  using IntFn = int (*)();
  using SeekFn = int (*)(std::int64_t);
  using SpeedFn = int (*)(double);
  using PreloadFn = int (*)(const char16_t*);
  using PreloadExFn = std::int64_t (*)(const char16_t*);
  using Int64Fn = std::int64_t (*)();
  using RangeFn = void (*)(std::uint64_t offset, std::uint64_t length, const char16_t* extension);
  using CanRangeFn = int (*)(const char16_t* extension);
  using ViewportFn = void (*)(int x, int y, int width, int height);

  /// The window that hosts the movie and its client size; false when there
  /// is none. Replaceable for tests.
  using HostWindowSource = std::function<bool(void** window, int* width, int* height)>;

  static MovieDllBinding& Instance();

  /// Loads the library and resolves its entry points unless bound; true
  /// when bound afterwards.
  bool Bind();
  /// Bind only when the library is loaded already; false otherwise.
  bool BindIfLoaded();
  ModuleHandle Module() const { return m_module; }
  /// Empty means the older name. Stops a playing movie and forgets the
  /// module when one is bound, so the next operation binds afresh.
  void SetDllName(std::string_view name);

  /// Starts the movie at (x, y) with the host window's client size. An
  /// asynchronous start answers true once the worker runs ("started"). A
  /// synchronous one runs on the worker too while this thread waits, running
  /// the start-wait step: past the watchdog time, or when the step answers
  /// false (the player skipped the movie), the start is given up (false) and
  /// a late success of the library is stopped by the worker.
  bool PlayMovie(const std::string& path, int x, int y, bool async);
  /// Runs every few milliseconds while a synchronous start waits; false gives
  /// the start up. Empty: the wait only sleeps.
  using StartWaitStep = std::function<bool()>;
  void SetStartWaitStep(StartWaitStep step) { m_start_wait_step = std::move(step); }
  bool IsMoviePlaying();
  bool Stop();
  bool Pause();
  bool Resume();
  bool Seek(std::int64_t ms);
  bool SetRate(double rate);
  /// Keeps volume (clamped 0..100) for the next start; true when unbound.
  bool SetVolume(int volume);
  int Volume() const { return m_volume; }
  void SetLooping(bool loop) { m_looping = loop; }
  bool Looping() const { return m_looping; }
  void SetCancelMode(int mode);
  /// Duration (PreloadEx), 1 (Preload succeeded) or 0.
  std::int64_t Preload(const std::string& path);
  bool CanPlayRange(std::u16string_view extension);
  bool SetNextSourceRange(std::uint64_t offset, std::uint64_t length, std::u16string_view extension);
  std::int64_t GetDurationMs();
  std::int64_t GetPositionMs();
  void UpdateViewport(int x, int y, int width, int height);
  void Shutdown();

  void SetHostWindowSource(HostWindowSource source);
  /// Watchdog wait (5000 ms normally) and the bound on waiting for a start
  /// worker when stopping (tests shorten them).
  void SetTimingForTest(int watchdog_ms, int worker_wait_ms);
  /// Forgets everything (tests); waits for a running worker first.
  void ResetForTest();

  struct StopSignal;

 private:
  MovieDllBinding();
  void* ResolveExport(const char* name) const;
  void Forget();
  void ApplyPendingVolume();
  /// Signals the current start's stop event, stops a start still inside the
  /// library (Movie_Stop), and waits (bounded by `worker_wait_ms`, logged)
  /// for its worker, also one given up earlier, and for the watchdog.
  void EndAsyncStart(const char* who, int worker_wait_ms);
  /// A start's worker (the current one or one given up) is still inside Movie_Play.
  bool StartInsideLibrary() const;
  /// Runs Movie_Play on the worker (and the watchdog thread when `watched`);
  /// false when no thread could start.
  bool StartOnWorker(const std::string& path, std::u16string wide, void* window, int x, int y, int width,
                     int height, bool watched);

  std::string m_dll_name;
  ModuleHandle m_module = nullptr;
  bool m_looping = false;
  int m_volume = 100;
  bool m_volume_set = false;
  int m_watchdog_ms = 5000;
  int m_worker_wait_ms = 2000;
  HostWindowSource m_host_window;
  StartWaitStep m_start_wait_step;

  PlayFn m_play = nullptr;
  RangeFn m_next_range = nullptr;
  CanRangeFn m_can_range = nullptr;
  VoidFn m_stop = nullptr;
  IntArgFn m_pause = nullptr;
  IntFn m_is_playing = nullptr;
  IntArgFn m_set_volume = nullptr;
  SeekFn m_seek = nullptr;
  PreloadFn m_preload = nullptr;
  PreloadExFn m_preload_ex = nullptr;
  Int64Fn m_position = nullptr;
  Int64Fn m_duration = nullptr;
  SpeedFn m_speed = nullptr;
  ViewportFn m_viewport = nullptr;

  // Asynchronous start: a start generation keeps a late worker from
  // writing over a newer start's flags.
  std::atomic<bool> m_in_flight{false};
  std::atomic<bool> m_start_latch{false};
  std::atomic<bool> m_seen_playing{false};
  std::atomic<std::uint64_t> m_generation{0};
  std::shared_ptr<StopSignal> m_stop_signal;
  std::shared_ptr<std::atomic<bool>> m_worker_done;
  std::thread m_worker;
  std::thread m_watchdog;
};

/// Once per process: removes leftover temporary movie files of earlier
/// runs, then names the current movie library.
void EnsureMovieDllConfigured();

}  // namespace torvex
