// The NVL page's text bitmaps: a page that only grows draws just its new
// paragraphs and ends up with the pixels of a full redraw; anything else
// redraws; a bitmap that cannot be made fails the render.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/pump.h"
#include "runtime/api/host/message_text_cache.h"
#include "runtime/text/message_window.h"
#include "runtime/text/nvl_page.h"

namespace torvex {
namespace {

constexpr int kW = 320, kH = 200;

class MessageTextCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    if (!InitPump(nullptr, nullptr, &error)) GTEST_SKIP() << error;
    ResetMessageWindowForTest();
    MessageWindowState& s = GetMessageWindowState();
    s.messageFont = TextFontSpec{"IPAGothic", 22, 400, false, 5};
    s.boldFont = s.messageFont;
    s.textColour = 0x40E0FF;
    s.outlineOn = 1;
    s.outlineThick = 1;
    s.outlineColour = 0x802020;
    s.shadowOn = 1;
    s.shadowOffsetX = 3;
    s.shadowOffsetY = 3;
    NvlPageState& page = GetNvlPageState();
    page.nvlOn = true;
    page.areaX = 10;
    page.areaY = 8;
    page.areaW = 300;
    page.areaH = 180;
    page.paragraphGap = 0;  // neighbours touch: outlines and shadows overlap the paragraph above
    for (const char16_t* text :
         {u"一行目の文章ですよ", u"二行目、gjpqy の下がり", u"三行目は[color=#FF0000]赤[/color]"}) {
      NvlParagraph p;
      p.wideText = text;
      page.paragraphs.push_back(p);
    }
  }
  void TearDown() override { ResetMessageWindowForTest(); }

  // The key of the page's first `lines` paragraphs, as the page render makes it.
  static NvlPageKey Key(std::size_t lines) {
    const NvlPageState& page = GetNvlPageState();
    NvlPageKey key;
    key.width = kW;
    key.height = kH;
    key.textLeft = page.areaX;
    key.textTop = page.areaY;
    key.textWidth = page.areaW;
    key.spacing = page.Gap();
    key.pageColour = 0x00332211;
    key.backgroundAlpha = 0x80;
    for (std::size_t i = 0; i < lines; ++i) {
      key.lines.push_back(page.paragraphs[i].wideText);
      key.colours.push_back(GetMessageWindowState().textColour);
    }
    return key;
  }

  static std::vector<std::uint8_t> Pixels(const TextCanvas* canvas) {
    const std::uint8_t* p = canvas->Pixels();
    return {p, p + static_cast<std::size_t>(canvas->Stride()) * canvas->Height()};
  }
};

TEST_F(MessageTextCacheTest, AddedParagraphsDrawnOntoTheCacheEqualAFullRedraw) {
  MessageTextCache grown;
  ASSERT_TRUE(grown.Render(Key(1)));
  ASSERT_TRUE(grown.Render(Key(2)));
  EXPECT_EQ(grown.LastDrawn(), MessageTextCache::Drawn::kAdded);
  ASSERT_TRUE(grown.Render(Key(3)));
  EXPECT_EQ(grown.LastDrawn(), MessageTextCache::Drawn::kAdded);

  MessageTextCache full;
  ASSERT_TRUE(full.Render(Key(3)));
  EXPECT_EQ(full.LastDrawn(), MessageTextCache::Drawn::kRebuilt);
  const std::vector<std::uint8_t> a = Pixels(grown.TextBitmap()), b = Pixels(full.TextBitmap());
  ASSERT_EQ(a.size(), b.size());
  EXPECT_TRUE(a == b) << "the incremental page differs from a full redraw";
  EXPECT_EQ(grown.Cursor().y, full.Cursor().y);
  EXPECT_EQ(grown.Cursor().bottom, full.Cursor().bottom);
  EXPECT_GT(full.Cursor().y, Key(0).textTop + 3 * 20) << "three paragraphs were laid out";

  // The page background: the layout colour (0x00BBGGRR) at its alpha, B G R A
  // in memory (a unit off where the canvas stores premultiplied values).
  const std::uint8_t* corner = full.TextBitmap()->Pixels();
  EXPECT_NEAR(corner[0], 0x33, 1);
  EXPECT_NEAR(corner[1], 0x22, 1);
  EXPECT_NEAR(corner[2], 0x11, 1);
  EXPECT_EQ(corner[3], 0x80);
}

// Glyphs drawn over the see-through page keep no see-through edges: in the
// band over the text area every pixel is the page's own (at its alpha) or
// opaque, on the cached paragraphs and on one added to them alike.
TEST_F(MessageTextCacheTest, TheTextBandHoldsOnlyThePageAndOpaquePixels) {
  for (const bool grown : {false, true}) {
    SCOPED_TRACE(grown);
    MessageTextCache cache;
    if (grown) ASSERT_TRUE(cache.Render(Key(2)));
    ASSERT_TRUE(cache.Render(Key(3)));
    const TextCanvas* text = cache.TextBitmap();
    const std::uint8_t* p = text->Pixels();
    int opaque = 0, other = 0;
    for (int y = 0; y < cache.Cursor().bottom + 8; ++y) {
      for (int x = 0; x < 10 + 300 + 16; ++x) {
        const std::uint8_t* px = p + static_cast<std::size_t>(y) * text->Stride() + x * 4;
        const bool page = std::memcmp(px, p, 4) == 0;
        opaque += px[3] == 255 ? 1 : 0;
        other += !page && px[3] != 255 ? 1 : 0;
      }
    }
    EXPECT_GT(opaque, 500) << "the glyphs were drawn";
    EXPECT_EQ(other, 0) << "see-through glyph edges";
  }
}

TEST_F(MessageTextCacheTest, OnlyAnUnchangedLayoutWithAddedParagraphsAvoidsARedraw) {
  using Drawn = MessageTextCache::Drawn;
  struct Case {
    const char* name;
    std::function<void(NvlPageKey*)> change;
    Drawn expected;
  };
  const std::vector<Case> cases = {
      {"same layout and runs", [](NvlPageKey*) {}, Drawn::kNothing},
      {"one paragraph added", [](NvlPageKey* k) { *k = Key(3); }, Drawn::kAdded},
      {"a paragraph fewer", [](NvlPageKey* k) { *k = Key(1); }, Drawn::kRebuilt},
      {"a cached text changed", [](NvlPageKey* k) { k->lines[1] += u"!"; }, Drawn::kRebuilt},
      {"a cached colour changed", [](NvlPageKey* k) { k->colours[0] = 0x123456; }, Drawn::kRebuilt},
      {"added, but the scale changed",
       [](NvlPageKey* k) {
         *k = Key(3);
         k->scale = 0.5f;
       },
       Drawn::kRebuilt},
      {"the background changed", [](NvlPageKey* k) { k->backgroundAlpha = 0xFF; }, Drawn::kRebuilt},
      {"the size changed", [](NvlPageKey* k) { k->width = kW + 2; }, Drawn::kRebuilt},
  };
  for (const Case& c : cases) {
    MessageTextCache cache;
    ASSERT_TRUE(cache.Render(Key(2)));
    const std::vector<std::uint8_t> before = Pixels(cache.TextBitmap());
    NvlPageKey key = Key(2);
    c.change(&key);
    ASSERT_TRUE(cache.Render(key)) << c.name;
    EXPECT_EQ(cache.LastDrawn(), c.expected) << c.name;
    EXPECT_EQ(cache.TextBitmap()->Width(), key.width) << c.name;
    if (c.expected == Drawn::kNothing) {
      EXPECT_TRUE(Pixels(cache.TextBitmap()) == before) << c.name;
    }
  }
}

TEST_F(MessageTextCacheTest, ABitmapThatCannotBeMadeFailsAndEmptiesTheCache) {
  MessageTextCache cache;
  ASSERT_TRUE(cache.Render(Key(2)));
  NvlPageKey huge = Key(2);
  huge.width = 100000;
  EXPECT_FALSE(cache.Render(huge));
  EXPECT_EQ(cache.TextBitmap(), nullptr);
  EXPECT_EQ(cache.OutputBitmap(), nullptr);
  ASSERT_TRUE(cache.Render(Key(2)));
  EXPECT_EQ(cache.LastDrawn(), MessageTextCache::Drawn::kRebuilt) << "nothing is kept from before the failure";
}

}  // namespace
}  // namespace torvex
