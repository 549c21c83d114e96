// Puts a picture's changed rectangles into an X window over the window's own
// xcb connection: the frames of a software device reach the X server as
// the pixels that changed only, through shared memory when the server
// offers it, else inside the requests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/gpu.h"

namespace torvex {

class X11ImagePut {
 public:
  /// Null when the window cannot take 32-bit pixels in B, G, R, X byte
  /// order (a depth-24 or depth-32 true-colour window of a little-endian
  /// server) or the connection failed. `connection` is an xcb_connection_t*;
  /// the window stays the caller's. Without `shared_memory` the pixels go
  /// inside the requests whatever the server offers.
  static std::unique_ptr<X11ImagePut> Create(void* connection, std::uint32_t window, bool shared_memory = true);
  virtual ~X11ImagePut() = default;
  /// Puts `rects` (inside the picture) of a width x height picture whose
  /// rows lie `stride` bytes apart into the window at the same places, and
  /// sends the requests; false when the connection has failed.
  virtual bool Put(const std::uint8_t* pixels, std::uint32_t width, std::uint32_t height, std::uint32_t stride,
                   const std::vector<GpuRect>& rects) = 0;
  /// The pixels go through a shared-memory segment.
  virtual bool SharedMemory() const = 0;
  /// The shared-memory segment, at least `bytes` long (0: as it is), once
  /// the server is done with the pixels of the last put, for the caller to
  /// write a picture into (rows edge to edge) and put with PutShared; null
  /// without shared memory. A larger size replaces the segment.
  virtual std::uint8_t* SharedPixels(std::size_t bytes) = 0;
  /// Puts `rects` of the width x height picture written into SharedPixels.
  virtual bool PutShared(std::uint32_t width, std::uint32_t height, const std::vector<GpuRect>& rects) = 0;
};

}  // namespace torvex
