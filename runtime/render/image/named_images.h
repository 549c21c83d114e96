// Named images and textures: script image names -> pixels or system-UI
// textures, through the preload cache, with failure lines under the
// caller's tag; name helpers for motion and overlay images.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace torvex {

/// Pixels of a resolved path: from the preload cache when it holds them
/// (waiting up to 1500 ms for a decode under way), else decoded here.
bool LoadImageCachedBgra32(const std::string& path, std::vector<std::uint8_t>* pixels, int* width, int* height,
                           int* stride);
/// Pixels of a script image name; failures write "[tag] FAILED: ..." to the
/// script debug log.
bool LoadTaggedPixels(const std::string& name, const char* tag, std::vector<std::uint8_t>* pixels, int* width,
                      int* height, int* stride);
/// A system-UI texture of a script image name (tracked in the texture
/// registry when `track`); writes "[tag] OK: ..." or "[tag] FAILED: ...".
bool LoadTaggedTexture(const std::string& name, const char* tag, bool track, int* texture_id, int* width,
                       int* height);
/// A texture from image bytes embedded in a 3D model; 0 on failure.
int CreateEmbeddedImageTexture(const std::uint8_t* data, std::size_t size, int* width, int* height);

/// The name, the stem plus the extension (".vkc" when none is preferred),
/// and the stem alone when the name has an extension.
std::vector<std::string> ImageCandidateNames(const std::string& name, const std::string& preferred_extension);
/// True when the last '.' lies after the last separator and is not last.
bool HasFileExtension(std::string_view name);
/// Resolves a motion library image name; names outside the game are refused.
bool ResolveMotionImagePath(const std::string& name, std::string* path);
/// Looks an image name up in the overlay folder only.
bool ResolveOverlayImage(const std::string& name, std::string* path);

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

/// A UTF-16 line to the script debug log; null writes nothing.
void DebugLogWide(const char16_t* text);

}  // namespace torvex
