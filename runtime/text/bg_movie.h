// The request for the looping movie behind the scene on a background layer.
// Scripts, the movie commands and the visual-state load change only this
// record; `onChange` (installed at start-up) starts or stops the movie layer.
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace torvex {

class BgMovie final {
 public:
  std::string movieName;  ///< empty: no background movie
  std::int32_t layer = 0;  ///< 0..19
  bool loop = false;
  std::function<void()> onChange;

  /// A non-empty name is stored with the layer (clamped) and loop unless all
  /// three are unchanged; an empty name empties the request.
  static void Play(const std::string& name, int layer, bool loop);
  static void Stop();
};

BgMovie& GetBgMovie();

}  // namespace torvex
