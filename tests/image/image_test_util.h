// Helpers shared by the image tests: the test data folder, packs of image
// entries and resets of the process-wide loader state.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/pack_writer.h"

namespace torvex::testing {

/// tests/data (TORVEX_TEST_DATA), or the source tree's copy.
std::string TestDataDir();
/// The PngSuite picture names (".png" files of tests/data/pngsuite), sorted.
std::vector<std::string> PngSuiteNames();
std::vector<std::uint8_t> ReadTestFile(const std::string& path);
/// A PNG of w x h (8-bit RGBA) whose one data chunk holds an empty stream:
/// a few bytes that declare many pixels.
std::vector<std::uint8_t> TinyPng(std::uint32_t w, std::uint32_t h);
/// Deterministic R G B (A) pixels with gradients, edges and noise.
std::vector<std::uint8_t> MakeTestPixels(int width, int height, int channels, std::uint32_t seed);
/// Writes a plain (unencrypted) data pack holding the entries and mounts its
/// folder; the archive is shut down first.
bool MountPack(const std::string& folder, const std::vector<TestPackEntry>& entries);
TestPackEntry BytesEntry(std::u16string name, std::vector<std::uint8_t> content);
/// Shuts the archive down and forgets the resolver's settings and caches.
void ResetStorage();

}  // namespace torvex::testing
