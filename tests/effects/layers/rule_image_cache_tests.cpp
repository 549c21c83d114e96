// The rule image cache: loading rule files from the rule folder or as named,
// least-recently-used eviction of loaded files, the generated '@' list, the
// pins of rules still drawn, and the popup transition names.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include <unistd.h>

#include "platform/image_codec.h"
#include "runtime/api/api_host_settings.h"
#include "runtime/effects/layers/rule_image_cache.h"
#include "runtime/media/media_folders.h"
#include "runtime/render/cutin_filter_state.h"
#include "runtime/render/image/image_loader.h"
#include "runtime/render/image/texture_sink.h"
#include "runtime/render/texture_registry.h"
#include "runtime/storage/storage_resolver.h"

namespace torvex {
namespace {

namespace fs = std::filesystem;

class CountingSink final : public ImageTextureSink {
 public:
  int CreateSystemUiTextureFromBgra32(const std::uint8_t*, int width, int, int) override {
    last_width = width;
    live.insert(++next);
    return next;
  }
  void ReleaseTexture(int id) override { live.erase(id); }
  std::set<int> live;
  int next = 0, last_width = 0;
};

class RuleImages : public ::testing::Test {
 protected:
  void SetUp() override {
    m_dir = fs::temp_directory_path() / ("torvex_rules_" + std::to_string(::getpid()));
    fs::remove_all(m_dir);
    fs::create_directories(m_dir / "data7" / "rule");
    StorageResolver::SetExeDirectoryForTesting(m_dir.string());
    StorageResolver::Instance().Reset();
    ResetApiHostSettings();
    ResetExtensionsOfKinds();
    ResetMediaFolders();
    SetKindExtension("image", "png");
    SetImageTextureSink(&m_sink);
    Cache().Clear();
  }
  void TearDown() override {
    Cache().SetPinProbe(nullptr);
    Cache().Clear();
    SetImageTextureSink(nullptr);
    ResetApiHostSettings();
    ResetExtensionsOfKinds();
    ResetMediaFolders();
    StorageResolver::SetExeDirectoryForTesting("");
    StorageResolver::Instance().Reset();
    fs::remove_all(m_dir);
  }
  static RuleImageCache& Cache() { return RuleImageCache::Instance(); }
  // A horizontal grey ramp, dark on the left, as rule pictures are drawn.
  void WriteRamp(const std::string& relative, int width, int height = 4) {
    ImageBgra image;
    image.width = width;
    image.height = height;
    image.stride = width * 4;
    image.pixels.resize(static_cast<std::size_t>(image.stride) * height);
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        std::uint8_t* p = &image.pixels[static_cast<std::size_t>(y) * image.stride + x * 4];
        p[0] = p[1] = p[2] = static_cast<std::uint8_t>(width > 1 ? x * 255 / (width - 1) : 0);
        p[3] = 255;
      }
    }
    std::vector<std::uint8_t> png;
    ASSERT_TRUE(EncodePng(image, &png));
    const fs::path path = m_dir / relative;
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(png.data()),
                                                 static_cast<std::streamsize>(png.size()));
    StorageResolver::Instance().Reset();
  }
  fs::path m_dir;
  CountingSink m_sink;
};

TEST_F(RuleImages, CandidatePaths) {
  EXPECT_EQ(RuleImageCandidates("swirl"), (std::vector<std::string>{"data7/rule/swirl.png", "swirl.png"}));
  EXPECT_EQ(RuleImageCandidates("fx/swirl"), (std::vector<std::string>{"fx/swirl.png"}));
  EXPECT_EQ(RuleImageCandidates("fx\\swirl.bmp"), (std::vector<std::string>{"fx\\swirl.bmp"}));
  EXPECT_EQ(RuleImageCandidates("swirl.jpg"), (std::vector<std::string>{"data7/rule/swirl.jpg", "swirl.jpg"}));
  SetFolderOfKind("rule", "rules");
  EXPECT_EQ(RuleImageCandidates("swirl")[0], "rules/swirl.png");
  SetKindExtension("image", "");
  EXPECT_TRUE(RuleImageCandidates("swirl").empty());
  ResetExtensionsOfKinds();
  EXPECT_EQ(RuleImageCandidates("swirl")[1], "swirl.png");  // png unless set otherwise
}

TEST_F(RuleImages, RuleFolderFirstThenTheBareName) {
  WriteRamp("swirl.png", 8);
  std::int32_t w = 0, h = 0;
  ASSERT_NE(Cache().GetTexture("swirl", &w, &h), 0);
  EXPECT_EQ(w, 8);
  EXPECT_EQ(h, 4);
  // With a copy in the rule folder that one is taken.
  Cache().Clear();
  WriteRamp("data7/rule/swirl.png", 16);
  ASSERT_NE(Cache().GetTexture("swirl", &w), 0);
  EXPECT_EQ(w, 16);
  // A name with a path never looks in the rule folder.
  WriteRamp("data7/rule/fx/wave.png", 16);
  EXPECT_EQ(Cache().GetTexture("fx/wave"), 0);
  WriteRamp("fx/wave.png", 32);
  ASSERT_NE(Cache().GetTexture("fx/wave", &w), 0);
  EXPECT_EQ(w, 32);
  EXPECT_EQ(GetTrackedTextures()[Cache().GetTexture("fx/wave")].name, "rule:fx/wave");
}

TEST_F(RuleImages, FifthFileEvictsTheLeastRecentlyUsed) {
  for (const char* name : {"a", "b", "c", "d", "e"}) WriteRamp(std::string("data7/rule/") + name + ".png", 8);
  const std::int32_t a = Cache().GetTexture("a");
  const std::int32_t b = Cache().GetTexture("b");
  Cache().GetTexture("c");
  Cache().GetTexture("d");
  EXPECT_EQ(Cache().GetTexture("a"), a);  // a is now newer than b
  ASSERT_NE(Cache().GetTexture("e"), 0);
  EXPECT_EQ(Cache().Loaded().size(), 4u);
  EXPECT_EQ(m_sink.live.count(b), 0u);
  EXPECT_EQ(m_sink.live.count(a), 1u);
  EXPECT_EQ(GetTrackedTextures().count(b), 0u);
  // Asked again, the evicted one loads again (and c goes).
  const std::int32_t b2 = Cache().GetTexture("b");
  EXPECT_NE(b2, 0);
  EXPECT_NE(b2, b);
  EXPECT_EQ(Cache().Loaded().size(), 4u);
  // A failed load is not remembered and evicts nothing.
  EXPECT_EQ(Cache().GetTexture("missing"), 0);
  EXPECT_EQ(Cache().Loaded().size(), 4u);
}

TEST_F(RuleImages, PinnedRulesAreNotEvicted) {
  for (const char* name : {"a", "b", "c", "d", "e", "f"}) WriteRamp(std::string("data7/rule/") + name + ".png", 8);
  const std::int32_t a = Cache().GetTexture("a");
  Cache().GetTexture("b");
  Cache().GetTexture("c");
  Cache().GetTexture("d");
  std::set<std::int32_t> held{a};
  Cache().SetPinProbe([&](std::int32_t id) { return held.count(id) != 0; });
  ASSERT_NE(Cache().GetTexture("e"), 0);
  EXPECT_EQ(m_sink.live.count(a), 1u);  // b went in its place
  EXPECT_EQ(Cache().GetTexture("a"), a);
  // Everything pinned: the list grows rather than pull a rule from under a layer.
  for (const auto& e : Cache().Loaded()) held.insert(e.texture);
  ASSERT_NE(Cache().GetTexture("f"), 0);
  EXPECT_EQ(Cache().Loaded().size(), 5u);
}

TEST_F(RuleImages, GeneratedRules) {
  const std::vector<std::uint8_t> pixels(4097 * 4, 200);
  EXPECT_FALSE(RegisterGeneratedRuleImage("plain", pixels.data(), 4, 4));
  EXPECT_FALSE(RegisterGeneratedRuleImage("@wide", pixels.data(), 4097, 1));
  EXPECT_FALSE(RegisterGeneratedRuleImage("@none", pixels.data(), 0, 1));
  EXPECT_FALSE(RegisterGeneratedRuleImage("@null", nullptr, 4, 4));
  EXPECT_TRUE(m_sink.live.empty());
  // An unregistered '@' name loads nothing and leaves the use counter alone.
  WriteRamp("data7/rule/@x.png", 8);
  EXPECT_EQ(Cache().GetTexture("@x"), 0);
  EXPECT_EQ(Cache().UseCounter(), 0u);

  for (int i = 0; i < 17; ++i) {
    ASSERT_TRUE(RegisterGeneratedRuleImage("@r" + std::to_string(i), pixels.data(), 4, 4));
  }
  EXPECT_EQ(Cache().Registered().size(), 16u);
  EXPECT_EQ(Cache().GetTexture("@r0"), 0);
  EXPECT_NE(Cache().GetTexture("@r1"), 0);
  EXPECT_EQ(m_sink.live.size(), 16u);
  // Registering an existing name replaces it and moves it to the end.
  const std::int32_t old = Cache().GetTexture("@r5");
  ASSERT_TRUE(RegisterGeneratedRuleImage("@r5", pixels.data(), 2, 2));
  EXPECT_EQ(Cache().Registered().back().name, "@r5");
  EXPECT_EQ(m_sink.live.count(old), 0u);
  std::int32_t w = 0;
  Cache().GetTexture("@r5", &w);
  EXPECT_EQ(w, 2);
  // Released while pinned: gone from the list, the texture waits for its user.
  bool pinned = true;
  const std::int32_t r6 = Cache().GetTexture("@r6");
  Cache().SetPinProbe([&](std::int32_t id) { return pinned && id == r6; });
  ReleaseRuleImage("@r6");
  EXPECT_EQ(Cache().GetTexture("@r6"), 0);
  EXPECT_EQ(m_sink.live.count(r6), 1u);
  pinned = false;
  Cache().ReleaseUnpinned();
  EXPECT_EQ(m_sink.live.count(r6), 0u);
  // After a device loss both lists are forgotten without a release.
  const std::size_t live = m_sink.live.size();
  Cache().Forget();
  EXPECT_TRUE(Cache().Registered().empty());
  EXPECT_EQ(m_sink.live.size(), live);
}

TEST_F(RuleImages, TransitionNames) {
  const struct {
    const char* text;
    int kind;
  } kinds[] = {{" FADE ", 0}, {"slide", 1}, {"Sca_le", 2}, {"Slide-Scale", 3}, {"zoom", 3}, {"", 3}};
  for (const auto& k : kinds) EXPECT_EQ(ParsePopupTransitionKind(k.text), k.kind) << k.text;
  EXPECT_EQ(GetBuiltinSceneTransTypes().size(), 18u);
  EXPECT_TRUE(IsBuiltinSceneTransType("lines"));
  EXPECT_TRUE(IsBuiltinSceneTransType("rule"));
  EXPECT_FALSE(IsBuiltinSceneTransType("Fade"));
}

}  // namespace
}  // namespace torvex
