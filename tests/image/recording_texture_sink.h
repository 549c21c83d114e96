// A texture owner for tests: hands out ids from 1 and records uploads and
// releases.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "runtime/render/image/texture_sink.h"

namespace torvex::testing {

class RecordingTextureSink final : public ImageTextureSink {
 public:
  struct Texture {
    std::vector<std::uint8_t> pixels;
    int width = 0;
    int height = 0;
    int stride = 0;
  };
  int CreateSystemUiTextureFromBgra32(const std::uint8_t* pixels, int width, int height, int stride) override {
    if (fail_creates) return 0;
    Texture t{std::vector<std::uint8_t>(pixels, pixels + static_cast<std::size_t>(stride) * height), width, height,
              stride};
    textures[next_id] = std::move(t);
    ++create_count;
    return next_id++;
  }
  void ReleaseTexture(int id) override {
    released.push_back(id);
    textures.erase(id);
  }

  bool fail_creates = false;
  int next_id = 1;
  int create_count = 0;
  std::map<int, Texture> textures;
  std::vector<int> released;
};

}  // namespace torvex::testing
