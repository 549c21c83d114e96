// Test stand-ins the 2D host's tests share: data texts from a map, and a
// frame driver whose clock the test moves.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "runtime/game2d/input/frame_driver.h"
#include "runtime/game2d/game2d_system_access.h"

namespace torvex::testing {

/// Data texts by name; every name asked for is kept in order.
class MapTextSource final : public game2d::IDataTextSource {
 public:
  std::map<std::string, std::string> texts;
  std::vector<std::string> reads;
  bool ReadText(const std::string& name, std::string& text) override {
    reads.push_back(name);
    const auto it = texts.find(name);
    if (it == texts.end()) return false;
    text = it->second;
    return true;
  }
  /// A text past the cap is never copied, as a file past it is never read.
  bool ReadTextUpTo(const std::string& name, std::uint64_t max_bytes, std::string& text, bool& too_large) override {
    const auto it = texts.find(name);
    too_large = it != texts.end() && it->second.size() > max_bytes;
    if (!too_large) return ReadText(name, text);
    reads.push_back(name);
    text.clear();
    return false;
  }
};

/// A frame driver whose clock reads `now` and that presents nothing; the
/// test's driver says what each poll gives and how far the clock moves.
class ClockedFrameDriver : public IGame2DFrameDriver {
 public:
  explicit ClockedFrameDriver(double start) : now(start) {}
  double now;
  void BeginRun() override {}
  void PresentFrame() override {}
  void EndRun() override {}
  bool QuitRequested() override { return false; }
  double NowSeconds() override { return now; }
  std::uint32_t DisplayGeneration() override { return 0; }
};

}  // namespace torvex::testing
