// Shared by the API host tests: a texture sink that hands out ids without a
// GPU and counts the live ones, small PNG files, and a fixture that points
// the storage resolver at the temporary game folder.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "api_test_util.h"
#include "platform/file_handle.h"
#include "platform/image_codec.h"
#include "runtime/api/host/host_screen.h"
#include "runtime/dialogs/confirm_dialog.h"
#include "render/recording_frame_target.h"
#include "runtime/render/frame_composition.h"
#include "runtime/render/image/image_loader.h"
#include "runtime/render/image/texture_sink.h"
#include "runtime/save/location/save_location.h"
#include "runtime/save/system/system_save.h"
#include "runtime/storage/storage_resolver.h"

namespace torvex::testing {

class FakeTextureSink final : public ImageTextureSink {
 public:
  int CreateSystemUiTextureFromBgra32(const std::uint8_t* pixels, int width, int height, int stride) override {
    last.width = width;
    last.height = height;
    last.pixels.clear();
    for (int row = 0; pixels != nullptr && row < height; ++row) {
      const std::uint8_t* from = pixels + static_cast<std::size_t>(row) * stride;
      last.pixels.insert(last.pixels.end(), from, from + static_cast<std::size_t>(width) * 4);
    }
    live.insert(++next);
    return next;
  }
  void ReleaseTexture(int id) override { live.erase(id); }
  /// The pixels of the last texture made, 4 x width bytes a row.
  struct Upload {
    int width = 0, height = 0;
    std::vector<std::uint8_t> pixels;
    /// 0xAARRGGBB of the pixel.
    std::uint32_t At(int x, int y) const {
      const std::uint8_t* p = pixels.data() + (static_cast<std::size_t>(y) * width + x) * 4;
      return static_cast<std::uint32_t>(p[3]) << 24 | p[2] << 16 | p[1] << 8 | p[0];
    }
  };
  Upload last;
  std::set<int> live;
  int next = 0;
};

/// A PNG of one colour (BGRA bytes).
inline std::vector<std::uint8_t> SolidPng(int width, int height, std::uint8_t b, std::uint8_t g, std::uint8_t r,
                                          std::uint8_t a = 255) {
  ImageBgra image;
  image.width = width;
  image.height = height;
  image.stride = width * 4;
  image.pixels.resize(static_cast<std::size_t>(image.stride) * height);
  for (std::size_t i = 0; i < image.pixels.size(); i += 4) {
    image.pixels[i] = b;
    image.pixels[i + 1] = g;
    image.pixels[i + 2] = r;
    image.pixels[i + 3] = a;
  }
  std::vector<std::uint8_t> png;
  EncodePng(image, &png);
  return png;
}

/// How often `part` occurs in `text` (overlapping occurrences count).
inline std::size_t CountOf(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

/// The host keeps the device generation it saw last, and a test before may
/// have lost a device or drawn into a target of its own: the host catches up
/// with the current target's generation, as at a device change, so that a
/// test's first frame is no recovery.
inline void CatchUpWithTheDevice() { RecoverTexturesAfterDeviceChange(); }
/// Composes the host's frames into `target` from now on, from a recording
/// that starts empty.
inline void UseFrameTarget(RecordingFrameTarget* target) {
  SetComposedFrameTargetForTest(target);
  CatchUpWithTheDevice();
  // What the catch-up cleared or handed over is no part of the test.
  *target = RecordingFrameTarget{};
}

class HostTest : public ApiTest {
 protected:
  void SetUp() override {
    ApiTest::SetUp();
    CatchUpWithTheDevice();
    // The system save goes to the temporary game folder.
    ResetSaveLocationForTests();
    SetProgramFolderForTests(m_dir);
    ResetSystemSaveStateForTests();
    StorageResolver::SetExeDirectoryForTesting(m_dir);
    StorageResolver::Instance().Reset();
    ResetExtensionsOfKinds();
    SetImageTextureSink(&m_sink);
    GetHostScreen().surroundings.SetCompositionSize(1280, 720);
    GetHostScreen().surroundings.UseClock([this] { return m_now; });
    InstallRulePinProbe();
  }
  void TearDown() override {
    ShutdownApiHost();
    // The scripts of one test (the sample's too) leave no question settings
    // for the next.
    ResetConfirmSettingsForTests();
    GetHostScreen().surroundings.UseClock(nullptr);
    GetHostScreen().surroundings.SetCompositionSize(0, 0);
    SetImageTextureSink(nullptr);
    ResetExtensionsOfKinds();
    StorageResolver::SetExeDirectoryForTesting("");
    StorageResolver::Instance().Reset();
    ResetSystemSaveStateForTests();
    ResetSaveLocationForTests();
    SetProgramFolderForTests("");
    ApiTest::TearDown();
  }
  void WritePng(const std::string& relative, int width = 4, int height = 2, std::uint8_t shade = 200) {
    const std::vector<std::uint8_t> png = SolidPng(width, height, shade, shade, shade);
    Write(relative, std::string(png.begin(), png.end()));
  }
  FakeTextureSink m_sink;
  double m_now = 1000.0;
};

}  // namespace torvex::testing
