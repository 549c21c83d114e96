// Plays an opened MediaReader in real time on a thread of its own: frames are
// handed to the sink when their presentation time is due on a steady clock,
// sound goes to an SDL2 audio device. Pause freezes the clock; seeks and
// restarts rebase it. The end handler decides whether to restart at 0.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "plugin/movie/media_reader.h"

namespace txmovie {

class PlaybackEngine final {
 public:
  /// Runs on the engine thread for every due frame.
  using FrameSink = std::function<void(MediaReader& reader)>;
  /// Runs on the engine thread at the end of the movie, or with `error` set
  /// when a picture cannot be decoded; true restarts at 0, false idles.
  using EndHandler = std::function<bool(bool error)>;

  PlaybackEngine(FrameSink sink, EndHandler on_end);
  ~PlaybackEngine();
  PlaybackEngine(const PlaybackEngine&) = delete;
  PlaybackEngine& operator=(const PlaybackEngine&) = delete;

  /// Takes an opened reader and starts the thread, idle until Run.
  void Attach(std::unique_ptr<MediaReader> reader);
  bool Attached() const { return m_thread.joinable(); }
  void Run();
  /// Idles the thread; the reader and the position stay. The audio device
  /// closes (a stopped or skipped movie leaves no output open); a later
  /// Run, Seek or Pause(false) opens it again.
  void Halt();
  bool Pause(bool pause);
  bool IsPaused() const { return m_paused; }
  bool IsRunning() const { return m_running && !m_ended; }
  bool Seek(std::int64_t ms);
  bool SetRate(double rate);
  void SetGain(float gain) { m_gain = gain; }
  std::int64_t PositionMs() const { return m_position_ms; }
  std::int64_t DurationMs() const { return m_duration_ms; }
  /// Joins the thread and frees the reader and the audio device. Never call
  /// it from the sink or the end handler.
  void Shutdown();

 private:
  using Clock = std::chrono::steady_clock;
  void ThreadMain();
  void OpenAudio(int rate);
  /// Opens the device again after a halt or the end, when the movie has sound.
  void ReopenAudio();
  void CloseAudio();
  /// At the end: lets the queued sound play out (up to two seconds, less
  /// when a quit, seek or halt comes), then closes the device.
  void CloseAudioAfterDrain(std::unique_lock<std::mutex>* lock);
  void ClearAudio();
  void QueueAudio(const std::int16_t* samples, std::size_t frames);

  FrameSink m_sink;
  EndHandler m_on_end;
  std::unique_ptr<MediaReader> m_reader;
  std::thread m_thread;
  mutable std::mutex m_mutex;
  std::condition_variable m_wake;
  bool m_quit = false;
  std::atomic<bool> m_running{false};
  std::atomic<bool> m_paused{false};
  std::atomic<bool> m_ended{false};
  bool m_seek_pending = false;
  std::int64_t m_seek_ms = 0;
  bool m_have_origin = false;
  Clock::time_point m_origin_clock;
  double m_origin_seconds = 0;
  Clock::time_point m_pause_start;
  double m_rate = 1.0;
  std::atomic<float> m_gain{1.0f};
  std::atomic<std::int64_t> m_position_ms{0};
  std::atomic<std::int64_t> m_duration_ms{0};
  // The device is opened, closed and fed from the engine thread and the
  // caller's thread: this lock guards it.
  std::mutex m_audio_mutex;
  std::uint32_t m_audio_device = 0;
  int m_audio_rate = 0;
  int m_reader_audio_rate = 0;  ///< 0: the movie has no sound
};

}  // namespace txmovie
