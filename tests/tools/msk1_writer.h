// Writer of "MSK1" layer-state payloads for tests: versions 1 and 2, every
// field as given, counts that may differ from the records that follow, and
// payloads cut short or followed by extra bytes.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace torvex_test {

struct Msk1Item {
  std::string name = "pic.png";
  std::uint8_t mode = 0;
  float x = 0, y = 0, w = 0, h = 0, alpha = 1;
};

struct Msk1Mask {
  std::uint8_t number = 1;
  std::uint8_t kind = 2;  ///< 1 image, 2 shape
  std::uint8_t channel = 0, shape = 0, invert = 0, level = 0;
  std::string source;
  std::vector<std::pair<float, float>> points;
  float radius = 0, soft = 0;
  std::array<float, 6> geometry = {0, 0, 1280, 720, 0, 1};  ///< x, y, w, h, rot, opacity
  std::vector<Msk1Item> items;
};

struct Msk1Binding {
  std::uint8_t kind = 0, index = 0, mask = 1;
};

struct Msk1Movie {
  std::string name = "op.mp4";
  std::uint8_t kind = 2, mask = 0, loop = 1, volume = 100, order = 0;
  float x = 0, y = 0, w = 0, h = 0;
};

struct Msk1Payload {
  std::uint16_t version = 2;
  std::vector<Msk1Mask> masks;
  std::vector<Msk1Binding> bindings;
  std::vector<Msk1Movie> movies;
  std::string frontName;
  std::uint8_t frontLoop = 0;
  bool frontLoopByte = true;  ///< false: the payload ends after the front name
  bool fxBlock = true;
  std::string fxState = std::string("\x01\x00", 2);
  std::string extra;  ///< bytes after everything else
  /// Counts written in place of the record counts when not negative.
  int maskCount = -1, bindingCount = -1, movieCount = -1;
};

/// The payload bytes.
std::string WriteMsk1(const Msk1Payload& payload);

}  // namespace torvex_test
