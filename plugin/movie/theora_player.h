// The player for Ogg Theora movies: drives the Theora video library
// (libveltheora.so) through its Theora_* exports, and only when the process
// has already loaded that library (it is never loaded from here).
#pragma once

#include <cstdint>
#include <string>

#include "plugin/movie/movie_player.h"

namespace txmovie {

/// The callback table handed to Theora_SetCallbacks: started, stopped,
/// frame presented, end of stream, error, user data.
struct TheoraCallbackTable {
  void (*started)(void* user, std::uint64_t thread_id);
  void (*stopped)(void* user);
  void (*presented)(void* user, std::int64_t frame, double time);
  void (*end_of_stream)(void* user);
  void (*error)(void* user, int code, const char* text);
  void* user;
};

/// The already loaded Theora library, or null.
void* FindLoadedTheoraLibrary();

class TheoraMoviePlayer final : public IMoviePlayer {
 public:
  TheoraMoviePlayer() = default;
  ~TheoraMoviePlayer() override;

  bool Initialize() override { return BindTheoraApi(); }
  bool Play(const char16_t* path, void* window, int x, int y, int width, int height, bool loop) override;
  bool Preload(const char16_t* path) override;
  void SetSourceRange(std::uint64_t offset, std::uint64_t length, const char16_t*) override {
    m_pending_offset = offset;
    m_pending_length = length;
  }
  void Stop() override;
  void SetLoop(bool loop) override;
  bool SetVolume(int volume) override;
  bool SeekMs(std::int64_t ms) override;
  void UpdateViewport(int x, int y, int width, int height) override;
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

 private:
  bool BindTheoraApi();
  bool LoadMovieFile(const char16_t* path);
  void ApplyCallbacksAndVolume();
  static void OnEndOfStream(void* user);
  static void OnError(void* user, int code, const char* text);

  void* m_module = nullptr;
  void* (*m_create)() = nullptr;
  void (*m_destroy)(void*) = nullptr;
  int (*m_load_file)(void*, const char16_t*) = nullptr;
  int (*m_load_file_range)(void*, const char16_t*, std::uint64_t, std::uint64_t) = nullptr;
  int (*m_start)(void*, void*, int, int, int, int, int, int) = nullptr;
  void (*m_stop)(void*) = nullptr;
  int (*m_set_loop)(void*, int) = nullptr;
  int (*m_seek_ms)(void*, std::int64_t) = nullptr;
  int (*m_set_volume)(void*, float) = nullptr;
  int m_volume = 100;
  int (*m_set_target)(void*, void*, int, int, int, int) = nullptr;
  int (*m_on_resize)(void*, int, int) = nullptr;
  void (*m_set_callbacks)(void*, const TheoraCallbackTable*) = nullptr;
  int (*m_get_width)(void*) = nullptr;
  int (*m_get_height)(void*) = nullptr;
  std::int64_t (*m_get_frame_index)(void*) = nullptr;
  int (*m_copy_bgra)(void*, std::uint8_t*, int, int*, int*, int*) = nullptr;
  int (*m_copy_yuv)(void*, std::uint8_t*, int, std::uint8_t*, int, std::uint8_t*, int, int*, int*, int*, int*,
                    int*) = nullptr;
  int (*m_get_color_space)(void*) = nullptr;
  std::int64_t (*m_get_position_ms)(void*) = nullptr;
  std::int64_t (*m_get_duration_ms)(void*) = nullptr;
  std::u16string m_preloaded_path;
  bool m_preloaded = false;
  std::uint64_t m_pending_offset = 0;
  std::uint64_t m_pending_length = 0;
  void* m_handle = nullptr;
  void* m_target_window = nullptr;
  // The hidden window of the platform has no counterpart here: the library
  // gets a null window and frames leave by copy only.
  bool m_dummy_window = false;
  int m_x = 0;
  int m_y = 0;
  int m_width = 1;
  int m_height = 1;
  TheoraCallbackTable m_callbacks{};
};

}  // namespace txmovie
