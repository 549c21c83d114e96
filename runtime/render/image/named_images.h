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
/// (waiting up to 1500 ms for a decode under way), else decoded here. A
/// picture refused for its size is told (see SetOversizeImageReporter),
/// except on the program's worker threads, whose loads the main thread
/// repeats.
bool LoadImageCachedBgra32(const std::string& path, std::vector<std::uint8_t>* pixels, int* width, int* height,
                           int* stride);
/// Resolves a script image name: with the configured image extension first
/// when the name has no dot, then as written; false when neither is found.
bool ResolveScriptImageName(const std::string& name, std::string* resolved);
/// Pixels of a script image name; failures write "[tag] FAILED: ..." to the
/// script debug log.
bool LoadTaggedPixels(const std::string& name, const char* tag, std::vector<std::uint8_t>* pixels, int* width,
                      int* height, int* stride);
/// A system-UI texture of a script image name (tracked in the texture
/// registry when `track`); writes "[tag] OK: ..." or "[tag] FAILED: ...".
bool LoadTaggedTexture(const std::string& name, const char* tag, bool track, int* texture_id, int* width,
                       int* height);

/// The name, the stem plus the extension (".vkc" when none is preferred),
/// and the stem alone when the name has an extension.
std::vector<std::string> ImageCandidateNames(const std::string& name, const std::string& preferred_extension);
/// True when the last '.' lies after the last separator and is not last.
bool HasFileExtension(std::string_view name);
/// Resolves a motion library image name; names outside the game are refused.
bool ResolveMotionImagePath(const std::string& name, std::string* path);
/// Looks an image name up in the overlay folder only.
bool ResolveOverlayImage(const std::string& name, std::string* path);

/// Reports an image name that resolved to nothing (the missing-resource
/// notice, installed at start-up; none reports nothing).
using MissingImageReporter = std::function<void(std::string_view name)>;
void SetMissingImageReporter(MissingImageReporter reporter);

/// Tells a picture a loader could not show because it is too large (the
/// text of ImageTooLargeText, ": " and the picture's name): installed at
/// start-up, it tells it with the place of the scenario command that asked
/// for it and answers true; false (or none installed) leaves it to the line
/// "[画像] <text>" in the script debug log. Called on the pump's thread, or
/// where no pump runs.
using OversizeImageReporter = std::function<bool(const std::string& text)>;
void SetOversizeImageReporter(OversizeImageReporter reporter);

}  // namespace torvex
