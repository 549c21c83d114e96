// The movie-player interface that the three players implement. All of them
// are frame-copy players: they decode into memory they own and the caller
// pulls each new frame with a copy call. Wide texts are UTF-16 as the caller
// gave them; `window` is an opaque host window handle.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

namespace txmovie {

class IMoviePlayer {
 public:
  virtual ~IMoviePlayer() = default;
  virtual bool Initialize() = 0;
  virtual bool Play(const char16_t* path, void* window, int x, int y, int width, int height, bool loop) = 0;
  virtual bool Preload(const char16_t* path) = 0;
  /// The next Play or Preload reads bytes offset .. offset+length-1; 0 = whole file.
  virtual void SetSourceRange(std::uint64_t offset, std::uint64_t length, const char16_t* kind_hint) = 0;
  virtual void Stop() = 0;
  virtual void SetLoop(bool loop) = 0;
  virtual bool SetVolume(int volume) = 0;
  virtual bool SeekMs(std::int64_t ms) = 0;
  virtual void UpdateViewport(int x, int y, int width, int height) = 0;
  virtual void Finalize() = 0;
  virtual bool IsFrameCopy() = 0;
  virtual bool GetCurrentFrameSize(int* width, int* height) = 0;
  virtual bool CopyCurrentFrameBgra32(std::uint8_t* dst, int dst_stride, int* width, int* height, int* stride) = 0;
  virtual bool CopyCurrentFrameBgra32Cap(std::uint8_t* dst, int dst_stride, std::size_t dst_capacity, int* width,
                                         int* height, int* stride) = 0;
  virtual bool CopyCurrentFrameYuv420(std::uint8_t* y, int y_stride, std::uint8_t* u, int u_stride, std::uint8_t* v,
                                      int v_stride, int* width, int* height, int* y_stride_out, int* u_stride_out,
                                      int* v_stride_out) = 0;
  /// 0 = BT.601, 1 = BT.709 (the Theora player may pass 2).
  virtual int GetCurrentFrameColorSpace() = 0;
  /// All ones and false while there is no frame.
  virtual bool GetCurrentFrameIndex(std::uint64_t* index) = 0;
};

/// Serialises the facade's frame reads against the teardown of its player.
std::mutex& FrameLock();

/// Called by every player from its own thread when a movie ends without
/// looping; only the facade's current player is acted on.
void NotifyPlaybackComplete(IMoviePlayer* player);

/// Path as the caller gave it (UTF-16) -> resolved UTF-8 path for opening.
std::string ResolveMoviePath(const char16_t* path);
std::u16string WideOrEmpty(const char16_t* text);

}  // namespace txmovie
