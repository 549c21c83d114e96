// The part-composing image loader of characters. Until the screens compose
// character parts, the loader answers no picture (logged once per kind).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace torvex {

/// Part-composed pictures: BGRA bytes, straight alpha, rows from the top.
class PartImageLoader {
 public:
  virtual ~PartImageLoader() = default;
  /// The picture `name` of `kind` ("Face", ...); false when there is none.
  virtual bool Load(const std::string& name, const std::string& kind, std::vector<std::uint8_t>* pixels, int* width,
                    int* height, int* stride) = 0;
};

/// The character loader.
PartImageLoader& GetCharacterImageLoader();
/// Puts `loader` in place of the character loader; null restores the
/// built-in one. Not owned; main thread.
void SetCharacterImageLoader(PartImageLoader* loader);

}  // namespace torvex
