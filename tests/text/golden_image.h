// Comparison of a rendered image with a small golden PNG of our own (tests).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/image_codec.h"

namespace torvex {

// How far an image may stray from its golden: a pixel differs when one of
// its colour channels is more than `channel` steps off, and at most
// `fraction` of the pixels may differ. The default takes only the rounding
// noise of the software rasteriser (identical runs differ by 0 here), so a
// picture moved by one pixel or a region changed by 10/255 fails.
struct GoldenTolerance {
  int channel = 2;
  double fraction = 0.0;
};

// Compares with a small golden PNG of our own; writes the actual and a diff
// image into the build folder on a mismatch (TORVEX_UPDATE_GOLDEN=1 writes
// the golden instead).
inline ::testing::AssertionResult MatchesGoldenIn(const ImageBgra& actual, const std::string& golden_dir,
                                                  const std::string& diff_dir, const std::string& name,
                                                  GoldenTolerance tolerance = {}) {
  const std::string golden_path = golden_dir + "/" + name + ".png";
  std::vector<std::uint8_t> png;
  if (std::getenv("TORVEX_UPDATE_GOLDEN") != nullptr) {
    std::filesystem::create_directories(golden_dir);
    if (!EncodePng(actual, &png) || !WriteWholeFile(golden_path, png.data(), png.size())) {
      return ::testing::AssertionFailure() << "cannot write " << golden_path;
    }
    return ::testing::AssertionSuccess();
  }
  ImageBgra golden;
  if (DecodeImageFile(golden_path, &golden) != ImageCodecStatus::kOk) {
    return ::testing::AssertionFailure() << "missing golden " << golden_path;
  }
  if (golden.width != actual.width || golden.height != actual.height) {
    return ::testing::AssertionFailure() << "size differs from " << golden_path;
  }
  ImageBgra diff = actual;
  int far = 0;
  for (std::size_t i = 0; i < actual.pixels.size(); i += 4) {
    int d = 0;
    for (int c = 0; c < 3; ++c) d = std::max(d, std::abs(actual.pixels[i + c] - golden.pixels[i + c]));
    if (d > tolerance.channel) ++far;
    for (int c = 0; c < 3; ++c) diff.pixels[i + c] = static_cast<std::uint8_t>(std::min(255, d * 4));
    diff.pixels[i + 3] = 255;
  }
  const int allowed = static_cast<int>(static_cast<double>(actual.pixels.size() / 4) * tolerance.fraction);
  if (far <= allowed) return ::testing::AssertionSuccess();
  std::filesystem::create_directories(diff_dir);
  const std::string base = diff_dir + "/" + name;
  // Written on every mismatch, the expected ones of altered copies too:
  // packed quickly.
  if (EncodePng(actual, &png, PngPacking::kFast)) WriteWholeFile(base + "_actual.png", png.data(), png.size());
  if (EncodePng(diff, &png, PngPacking::kFast)) WriteWholeFile(base + "_diff.png", png.data(), png.size());
  return ::testing::AssertionFailure() << far << " pixels differ (allowed " << allowed << "), see " << base
                                       << "_diff.png";
}

// Altered copies that a golden comparison must reject: the whole picture
// moved right by one pixel.
inline ImageBgra MovedRightByOnePixel(const ImageBgra& image) {
  ImageBgra moved = image;
  for (int y = 0; y < image.height; ++y) {
    for (int x = image.width - 1; x > 0; --x) {
      std::copy_n(&image.pixels[y * image.stride + (x - 1) * 4], 4, &moved.pixels[y * moved.stride + x * 4]);
    }
  }
  return moved;
}

// The whole picture with its red and blue channels exchanged.
inline ImageBgra RedAndBlueSwapped(const ImageBgra& image) {
  ImageBgra swapped = image;
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      std::uint8_t* pixel = &swapped.pixels[y * swapped.stride + x * 4];
      std::swap(pixel[0], pixel[2]);
    }
  }
  return swapped;
}

// Every channel of a block of the middle 10 steps darker (or lighter where
// it is already dark).
inline ImageBgra RegionChangedByTenSteps(const ImageBgra& image) {
  ImageBgra changed = image;
  const int w = std::max(1, image.width / 4), h = std::max(1, image.height / 4);
  for (int y = image.height / 2 - h / 2; y < image.height / 2 + h / 2; ++y) {
    for (int x = image.width / 2 - w / 2; x < image.width / 2 + w / 2; ++x) {
      for (int c = 0; c < 3; ++c) {
        std::uint8_t& v = changed.pixels[y * changed.stride + x * 4 + c];
        v = static_cast<std::uint8_t>(v >= 10 ? v - 10 : v + 10);
      }
    }
  }
  return changed;
}

#ifdef TORVEX_TEXT_GOLDEN_DIR
// The same, under TORVEX_TEXT_GOLDEN_DIR with diffs in TORVEX_TEXT_DIFF_DIR.
inline ::testing::AssertionResult MatchesGolden(const ImageBgra& actual, const std::string& name,
                                                GoldenTolerance tolerance = {}) {
  return MatchesGoldenIn(actual, TORVEX_TEXT_GOLDEN_DIR, TORVEX_TEXT_DIFF_DIR, name, tolerance);
}
#endif

}  // namespace torvex
