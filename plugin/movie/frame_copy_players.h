// The two frame-copy personalities of the FFmpeg decode engine. They keep
// the observable differences of the platform players they stand for:
// MediaFoundationFrameCopyMoviePlayer stores NV12 frames in its frame store
// (colour matrix from the stream's tag, else the size rule; linear volume;
// waits for the first frame up to 15 s for .mp4/.m4v/.mov, 3 s otherwise;
// reports its end from the engine thread). DirectShowFrameCopyMoviePlayer
// stores BGRA rows bottom-up (size rule only; volume in hundredths of a
// decibel; plays without waiting for a frame; handles its end only when
// IsPlaying or IsPaused is polled).
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "plugin/movie/frame_store.h"
#include "plugin/movie/movie_player.h"
#include "plugin/movie/playback_engine.h"

namespace txmovie {

/// Extension from the last "." (lower-cased, at most 7 characters); empty
/// when there is none.
std::u16string FirstFrameExtension(std::u16string_view path);
/// Milliseconds the media-framework personality waits for a first frame.
int FirstFrameLimitMs(std::u16string_view path);
/// The TORVEX_MF_DXGI_MANAGER switch: off only for "0", "false", "off", "no".
bool IsDxgiManagerEnabled();

// The NV12 personality of the FFmpeg decode engine (nv12_copy_player.cpp).
class MediaFoundationFrameCopyMoviePlayer final : public IMoviePlayer {
 public:
  MediaFoundationFrameCopyMoviePlayer();
  ~MediaFoundationFrameCopyMoviePlayer() override;

  bool Initialize() override;
  bool Play(const char16_t* path, void* window, int x, int y, int width, int height, bool loop) override;
  bool Preload(const char16_t* path) override;
  void SetSourceRange(std::uint64_t offset, std::uint64_t length, const char16_t* kind_hint) override;
  void Stop() override;
  void SetLoop(bool loop) override { m_loop = loop; }
  bool SetVolume(int volume) override;
  bool SeekMs(std::int64_t ms) override;
  void UpdateViewport(int, int, int, int) override {}
  void Finalize() override;
  bool IsFrameCopy() override { return true; }
  bool GetCurrentFrameSize(int* width, int* height) override;
  bool CopyCurrentFrameBgra32(std::uint8_t* dst, int dst_stride, int* width, int* height, int* stride) override;
  bool CopyCurrentFrameBgra32Cap(std::uint8_t* dst, int dst_stride, std::size_t dst_capacity, int* width,
                                 int* height, int* stride) override;
  bool CopyCurrentFrameYuv420(std::uint8_t* y, int y_stride, std::uint8_t* u, int u_stride, std::uint8_t* v,
                              int v_stride, int* width, int* height, int* y_stride_out, int* u_stride_out,
                              int* v_stride_out) override;
  int GetCurrentFrameColorSpace() override { return m_store.GetCurrentFrameColorSpace(); }
  bool GetCurrentFrameIndex(std::uint64_t* index) override { return m_store.GetCurrentFrameIndex(index); }

  bool GetDurationMs(std::int64_t* ms);
  bool GetPositionMs(std::int64_t* ms);
  bool Pause(bool pause);
  bool IsPaused() const { return m_paused; }
  bool IsPlaying() const { return m_playing && !m_paused; }
  bool SetSpeed(double rate);
  int Volume() const { return m_volume; }
  /// A flag another thread may raise while Play waits for the first frame:
  /// the wait then ends at once, as a failed start. Null = none.
  void SetStartCancel(const std::atomic<bool>* cancel) { m_start_cancel = cancel; }

 private:
  bool BuildSession(const char16_t* path);
  bool StartSessionAttempt(const char16_t* path, bool loop);
  bool StartPreloadedSession(const char16_t* path);
  bool WaitForFirstFrame(int ms);
  void ResetStartFlags();
  void TearDownSession();
  void OnFrame(MediaReader& reader);
  bool OnEnd(bool error);

  std::uint64_t m_range_offset = 0;
  std::uint64_t m_range_length = 0;
  std::u16string m_kind_hint;
  std::atomic<bool> m_loop{false};
  std::atomic<int> m_volume{100};
  std::unique_ptr<PlaybackEngine> m_engine;
  std::u16string m_preloaded_path;
  bool m_preloaded = false;
  std::mutex m_start_mutex;
  std::condition_variable m_start_signal;
  bool m_first_frame = false;
  bool m_failed = false;
  std::uint32_t m_failure_code = 0;
  const std::atomic<bool>* m_start_cancel = nullptr;
  MfFrameStore m_store;
  std::vector<std::uint8_t> m_scratch;
  std::atomic<bool> m_playing{false};
  std::atomic<bool> m_paused{false};
  std::uint64_t m_duration = 0;
};

// The bottom-up BGRA personality of the FFmpeg decode engine (bgra_copy_player.cpp).
class DirectShowFrameCopyMoviePlayer final : public IMoviePlayer {
 public:
  DirectShowFrameCopyMoviePlayer();
  ~DirectShowFrameCopyMoviePlayer() override;

  bool Initialize() override;
  bool Play(const char16_t* path, void* window, int x, int y, int width, int height, bool loop) override;
  bool Preload(const char16_t* path) override;
  void SetSourceRange(std::uint64_t offset, std::uint64_t length, const char16_t* kind_hint) override;
  void Stop() override;
  void SetLoop(bool loop) override { m_loop = loop; }
  bool SetVolume(int volume) override;
  bool SeekMs(std::int64_t ms) override;
  void UpdateViewport(int, int, int, int) override {}
  void Finalize() override;
  bool IsFrameCopy() override { return true; }
  bool GetCurrentFrameSize(int* width, int* height) override;
  bool CopyCurrentFrameBgra32(std::uint8_t* dst, int dst_stride, int* width, int* height, int* stride) override;
  bool CopyCurrentFrameBgra32Cap(std::uint8_t* dst, int dst_stride, std::size_t dst_capacity, int* width,
                                 int* height, int* stride) override;
  bool CopyCurrentFrameYuv420(std::uint8_t* y, int y_stride, std::uint8_t* u, int u_stride, std::uint8_t* v,
                              int v_stride, int* width, int* height, int* y_stride_out, int* u_stride_out,
                              int* v_stride_out) override;
  int GetCurrentFrameColorSpace() override;
  bool GetCurrentFrameIndex(std::uint64_t* index) override;

  bool GetDurationMs(std::int64_t* ms);
  bool GetPositionMs(std::int64_t* ms);
  bool Pause(bool pause);
  bool IsPaused();
  bool IsPlaying();
  bool SetSpeed(double rate);
  int Volume() const { return m_volume; }
  /// The level handed to the sound output, in hundredths of a decibel.
  int VolumeLevel() const { return m_level; }

 private:
  bool BuildGraph(const char16_t* path);
  bool BuildAttempt(const std::string& resolved, std::uint64_t offset, std::uint64_t length,
                    const std::u16string& hint, const char* failure_step);
  bool DetermineFrameFormat();
  void ClearFrame();
  void ReleaseGraph();
  void PumpEvents();
  void OnFrame(MediaReader& reader);
  // The frame fields, copied under the frame lock; conversions use the copy.
  struct FrameSnapshot {
    int width, height, stride;
    bool bottom_up;
    std::vector<std::uint8_t> bytes;
  };
  FrameSnapshot Snapshot();

  std::uint64_t m_range_offset = 0;
  std::uint64_t m_range_length = 0;
  std::u16string m_range_hint;
  std::unique_ptr<PlaybackEngine> m_engine;
  int m_source_width = 0;
  int m_source_height = 0;
  std::atomic<bool> m_loop{false};
  std::atomic<bool> m_ended{false};
  std::atomic<bool> m_complete_pending{false};
  // The pending end came from a picture that could not be decoded.
  std::atomic<bool> m_abort_pending{false};
  int m_volume = 100;
  int m_level = 0;
  std::mutex m_frame_lock;
  std::vector<std::uint8_t> m_frame_bytes;
  int m_width = 0;
  int m_height = 0;
  int m_stride = 0;
  bool m_bottom_up = false;
  std::int64_t m_frame_index = -1;
  std::vector<std::uint8_t> m_scratch;
  std::u16string m_preloaded_path;
  bool m_preloaded = false;
  bool m_format_logged = false;
};

}  // namespace txmovie
