// Title labels: placement in the design space, one texture per distinct
// text and style, and the eviction of the 257th distinct label.
#include <gtest/gtest.h>

#include "api_host_test_util.h"
#include "runtime/api/host/title_screen.h"
#include "runtime/render/render_core.h"

namespace torvex::testing {
namespace {

// The labels and the texture cache are shared state outside the fixture, so each test must leave
// both empty. A draw pass gives a label its texture, and m_sink.live tells which textures still
// exist.
class TitleLabelTest : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    EnsureTestPump();  // text is drawn through the GUI application
  }
  void TearDown() override {
    // The cache goes first, while the labels still exist, because clearing it also sets their
    // texture to 0.
    ClearLabelTextureCache();
    ClearTitle();
    HostTest::TearDown();
  }
  static TitleLabel Label(const std::string& id, const std::string& text, bool front = false) {
    TitleLabel label;
    label.id = id;
    label.x = 100;
    label.y = 50;
    label.w = 64;
    label.h = 20;
    label.text = text;
    label.front = front;
    return label;
  }
};

TEST_F(TitleLabelTest, PlacedByScaleAndSharedByKey) {
  ASSERT_TRUE(TitleAddLabel(Label("a", "Start")));
  ASSERT_TRUE(TitleAddLabel(Label("b", "Start")));
  ASSERT_TRUE(TitleAddLabel(Label("c", "Start", true)));
  TitleLabel empty = Label("d", "");
  ASSERT_TRUE(TitleAddLabel(empty));
  EXPECT_FALSE(TitleAddLabel(Label("", "x")));
  std::vector<SystemUiSprite> back;
  AppendTitleLabelPass(false, 10.0f, 5.0f, 0.5f, &back);
  // Only a and b count: c is in front, and d is stored but has no text to draw. With the scale of
  // 0.5, x is 10 + 100 x 0.5 = 60 and the width 64 x 0.5 = 32.
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(back[0].x, 10 + 50);
  EXPECT_EQ(back[0].y, 5 + 25);
  EXPECT_EQ(back[0].width, 32);
  EXPECT_EQ(back[0].height, 10);
  EXPECT_EQ(back[0].textureId, back[1].textureId);
  std::vector<SystemUiSprite> front;
  AppendTitleLabelPass(true, 0, 0, 1, &front);
  ASSERT_EQ(front.size(), 1u);
  EXPECT_EQ(front[0].textureId, back[0].textureId) << "front and back share the key";
  EXPECT_EQ(LabelTextureCacheSize(), 1u);
  EXPECT_EQ(m_sink.live.size(), 1u);
  // A second addLabel with the id rewrites the label.
  TitleLabel bold = Label("a", "Start");
  bold.bold = true;
  ASSERT_TRUE(TitleAddLabel(bold));
  // The rewrite replaces a and adds no fifth label, so the back pass now draws a bold a and a
  // plain b.
  EXPECT_EQ(GetTitleState().labels.size(), 4u);
  back.clear();
  AppendTitleLabelPass(false, 0, 0, 1, &back);
  EXPECT_NE(back[0].textureId, back[1].textureId);
  EXPECT_NE(TitleLabelCacheKey(bold), TitleLabelCacheKey(Label("a", "Start")));
}

TEST_F(TitleLabelTest, TheCacheEvictsATextureNoLabelShows) {
  ASSERT_TRUE(TitleAddLabel(Label("keep", "shown")));
  std::vector<SystemUiSprite> sprites;
  AppendTitleLabelPass(false, 0, 0, 1, &sprites);
  const std::int32_t shown = GetTitleState().labels[0].texture;
  // 256 more distinct texts through one label id: the cache stays at 256.
  for (int i = 0; i < 256; ++i) {
    ASSERT_TRUE(TitleAddLabel(Label("moving", "t" + std::to_string(i))));
    sprites.clear();
    // The pass runs after each rewrite so that every text enters the cache, with "keep" drawn
    // alongside it.
    AppendTitleLabelPass(false, 0, 0, 1, &sprites);
  }
  EXPECT_EQ(LabelTextureCacheSize(), 256u);
  EXPECT_EQ(GetTitleState().labels[0].texture, shown);
  EXPECT_TRUE(m_sink.live.count(shown)) << "the texture a label shows is never evicted";
  // "shown" and t0 to t255 make 257 texts, so one texture had to go; the live count shows that it
  // was released and not merely forgotten.
  EXPECT_EQ(m_sink.live.size(), 256u);
  ClearLabelTextureCache();
  EXPECT_TRUE(m_sink.live.empty());
  EXPECT_EQ(GetTitleState().labels[0].texture, 0);
}

}  // namespace
}  // namespace torvex::testing
