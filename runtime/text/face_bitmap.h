// The picture a message face window shows: face images from the character
// loader and stand images cropped by the face window's crop.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace torvex {

/// Face picture `name` from the character loader ("Face"), as tight rows
/// of width x 4 bytes.
bool LoadFaceImageBgra32(const std::string& name, std::vector<std::uint8_t>* pixels, int* width, int* height);

struct StandCrop;
/// The face window's crop of a stand image, by the image's base file name;
/// false for none. Installed at start-up; none crops nothing.
using StandCropLookup = std::function<bool(const std::string& base_name, StandCrop* crop)>;
void SetStandCropLookup(StandCropLookup lookup);

/// The picture a message face window shows.
struct FaceBitmap {
  std::vector<std::uint8_t> pixels;  ///< BGRA, width x 4 bytes a row
  int width = 0;
  int height = 0;
  /// Replaces the picture by the stand image `name` (before any "+"),
  /// cropped by the face window's crop of it (the top square without one);
  /// unchanged on failure.
  bool LoadCroppedFaceBitmap(const std::string& name);
};

}  // namespace torvex
