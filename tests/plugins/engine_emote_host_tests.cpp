// The emote host's renderer side: textures through the texture owner,
// emote pictures looked for under their candidate names in order, one log
// line per missing picture, names that leave the game refused.
#include "runtime/plugins/engine_emote_host.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/debug_output.h"
#include "platform/image_codec.h"
#include "runtime/core/run_mode.h"
#include "runtime/render/image/image_loader.h"
#include "runtime/render/image/texture_sink.h"
#include "runtime/storage/storage_resolver.h"
#include "tests/platform/scratch_dir.h"

namespace torvex::testing {
namespace {

using ScriptSystemAPI::EmoteHostWin;
using ScriptSystemAPI::EmotePictureCandidates;

// Hands out ids and notes what it was asked.
class EmoteRecordingSink final : public ImageTextureSink {
 public:
  int CreateSystemUiTextureFromBgra32(const std::uint8_t*, int width, int height, int stride) override {
    // Notes the size and the bytes per row. The ids start at 1, as the count is taken after
    // adding, so an id never collides with the 0 by which the host reports failure.
    made.push_back(std::to_string(width) + "x" + std::to_string(height) + "/" + std::to_string(stride));
    return static_cast<int>(made.size());
  }
  void ReleaseTexture(int id) override { released.push_back(id); }
  std::vector<std::string> made;
  std::vector<int> released;
};

std::string EmoteTestPng(int width, int height) {
  ImageBgra image;
  image.width = width;
  image.height = height;
  image.stride = width * 4;
  // Every byte gets the same value, because the tests look only at whether the picture decodes and
  // with what size, never at its colours.
  image.pixels.assign(static_cast<std::size_t>(image.stride) * height, 0x80);
  std::vector<std::uint8_t> png;
  EXPECT_TRUE(EncodePng(image, &png));
  return std::string(png.begin(), png.end());
}

class EmoteHostWinTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetRunMode("debug");  // the host's lines go to the debug log
    // The sink is a raw pointer to a member, so TearDown must clear it before the fixture goes
    // away. The resolver's base folder and the extension setting are process-wide too and are
    // reset there for the same reason.
    SetImageTextureSink(&m_sink);
    StorageResolver::Instance().Reset();
    StorageResolver::Instance().SetBaseDir(m_game.path());
  }
  void TearDown() override {
    SetImageTextureSink(nullptr);
    StorageResolver::Instance().Reset();
    ResetExtensionsOfKinds();
    SetRunMode("release");
  }
  int MissingLines(const std::string& name) const {
    // The needle ends with the line break, so counting "emote/sweat" does not also count the line
    // for "emote/sweat.vkc".
    const std::string needle = "[漫符] 絵が見つからない: " + name + "\n";
    const std::string text = m_log.Text();
    int n = 0;
    for (std::size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++n;
    return n;
  }

  ScratchDir m_game;
  EmoteRecordingSink m_sink;
  DebugCapture m_log;
};

TEST_F(EmoteHostWinTest, PictureCandidatesFollowTheExtensionSetting) {
  struct Case {
    const char* setting;
    const char* name;
    std::vector<std::string> candidates;
  };
  // The configured extension comes first, then png and vkc; a duplicate is kept, so the setting
  // vkc lists sweat.vkc twice. A name with an extension is its own only candidate, and a name that
  // leaves the game has none.
  const Case cases[] = {
      {"vkc", "sweat", {"sweat.vkc", "sweat.png", "sweat.vkc"}},
      {"", "sweat", {"sweat.png", "sweat.vkc"}},
      {"vkc", "mark/sweat.png", {"mark/sweat.png"}},
      {"vkc", "", {".vkc", ".png", ".vkc"}},
      {"", "../sweat.png", {}},
      {"", "/etc/passwd", {}},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(SetExtensionOfKind("image", c.setting));
    EXPECT_EQ(EmotePictureCandidates(c.name), c.candidates) << c.setting << " " << c.name;
  }
}

TEST_F(EmoteHostWinTest, PicturesLoadUnderTheFirstCandidateThatExists) {
  ASSERT_TRUE(SetExtensionOfKind("image", "vkc"));
  m_game.Put("emote/sweat.png", EmoteTestPng(3, 2));
  EmoteHostWin& host = EmoteHostWin::Instance();
  int w = 0, h = 0;
  // sweat.vkc does not exist: the next candidate is taken.
  const std::uint32_t id = host.LoadImageTexture("emote/sweat", &w, &h);
  EXPECT_GT(id, 0u);
  EXPECT_EQ(w, 3);
  EXPECT_EQ(h, 2);
  // Three pixels of four bytes give the row length 12. A single entry shows that only the
  // candidate that was found became a texture.
  EXPECT_EQ(m_sink.made, (std::vector<std::string>{"3x2/12"}));
  EXPECT_TRUE(m_log.Contains("[Emote] OK: emote/sweat.png"));
  EXPECT_EQ(MissingLines("emote/sweat"), 0);
  // A name with its own extension is looked for only as written.
  EXPECT_EQ(host.LoadImageTexture("emote/sweat.vkc", &w, &h), 0u);
  // The width was 3 from the load before, so a zero here shows that a failed load clears the
  // sizes.
  EXPECT_EQ(w, 0);
  EXPECT_EQ(MissingLines("emote/sweat.vkc"), 1);
  EXPECT_EQ(m_sink.made.size(), 1u);
}

TEST_F(EmoteHostWinTest, MissingOrOutsidePicturesAnswerNothingWithOneLine) {
  m_game.Put("emote/.png", EmoteTestPng(1, 1));  // the empty name's candidate
  ScratchDir outside;
  outside.Put("secret.png", EmoteTestPng(1, 1));
  EmoteHostWin& host = EmoteHostWin::Instance();
  // Climbs out of the game folder and down into the other scratch folder by its last path part.
  // The loop also tries the same picture by its absolute path, so both ways out are covered.
  const std::string escape = "../" + outside.path().substr(outside.path().rfind('/') + 1) + "/secret.png";
  for (const std::string& name : {std::string("missing"), std::string(), escape, outside.Sub("secret.png")}) {
    m_log.Clear();
    // The sizes start at 7, so the zeros below must have been written by the host.
    int w = 7, h = 7;
    EXPECT_EQ(host.LoadImageTexture(name, &w, &h), 0u) << name;
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);
    EXPECT_EQ(MissingLines(name), 1) << name;
  }
  EXPECT_TRUE(m_sink.made.empty());
}

TEST_F(EmoteHostWinTest, TexturesGoThroughTheTextureOwner) {
  EmoteHostWin& host = EmoteHostWin::Instance();
  const std::uint8_t pixels[2 * 2 * 4] = {};
  // Null pixels, a zero width and a negative height are each refused before the texture owner is
  // asked, which the empty record confirms.
  EXPECT_EQ(host.CreateTextureFromBgra32(nullptr, 2, 2), 0u);
  EXPECT_EQ(host.CreateTextureFromBgra32(pixels, 0, 2), 0u);
  EXPECT_EQ(host.CreateTextureFromBgra32(pixels, 2, -1), 0u);
  EXPECT_TRUE(m_sink.made.empty());
  const std::uint32_t id = host.CreateTextureFromBgra32(pixels, 2, 2);
  EXPECT_EQ(m_sink.made, (std::vector<std::string>{"2x2/8"}));
  // Id 0 stands for no texture and is not passed on; the record below holds only the real id.
  host.ReleaseTexture(0);
  host.ReleaseTexture(id);
  EXPECT_EQ(m_sink.released, (std::vector<int>{static_cast<int>(id)}));

  // Cleared first, so that the check below proves AttachEngineEmoteHost itself set the pointer.
  emote::EmoteRegistry::Instance().host = nullptr;
  emote::AttachEngineEmoteHost();
  EXPECT_EQ(emote::EmoteRegistry::Instance().host, &host);
}

}  // namespace
}  // namespace torvex::testing
