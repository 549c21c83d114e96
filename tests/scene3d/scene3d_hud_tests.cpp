// The 3D action HUD of the host: its layout scaled from 720 lines, the bar's
// colours, the status and prompt lines, keyed texts that expire on the
// world's clock and are rendered only when they change, and the colour and
// text textures across a lost device and a reset.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "render/recording_frame_target.h"
#include "runtime/scene3d/action/scene3d_action_host.h"
#include "tests/scene3d/scene3d_rows.h"

namespace torvex {
namespace {

// World values such as health, clock and damage time are set by hand, DrawHud is called with a
// client size, and the sprite list it rebuilds is compared with expected rectangles, colours and
// texts. Two recorders stand in for the output: the frame target notes the textures made and
// released, and the renderText hook notes the text drawings asked for. Comparing their counts
// before and after a draw shows what was kept, made again or released. Both are installed
// globally, so TearDown has to take them out.
class HudTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetComposedFrameTargetForTest(&m_target);
    Scene3DActionLoopHooks hooks;
    // The hook captures the fixture, so it must be replaced before the fixture is destroyed, as
    // TearDown does.
    hooks.renderText = [this](const HudTextDraw& draw) {
      m_draws.push_back(draw);
      // The draw is recorded first, so ids run 501, 502 and so on, and a failing draw still counts
      // as an attempt. 0 stands for failure.
      return m_fail_text ? 0 : 500 + static_cast<int>(m_draws.size());
    };
    SetScene3DActionLoopHooks(std::move(hooks));
  }
  void TearDown() override {
    // Comes first, while the recording target is still installed to take the releases.
    m_host.ReleaseHudTextures();
    SetScene3DActionLoopHooks({});
    SetComposedFrameTargetForTest(nullptr);
  }
  // The result points into the host's own list, so look the key up again after a call that may add
  // or remove texts.
  const HudText* Text(const std::string& key) const {
    for (const HudText& t : m_host.hudTexts) {
      if (t.key == key) return &t;
    }
    return nullptr;
  }
  // The sprite drawing the texture, or null.
  const SystemUiSprite* SpriteOf(int texture) const {
    // The pointer is good until the next DrawHud, which builds the list anew.
    for (const SystemUiSprite& s : m_host.hudSprites) {
      if (s.textureId == texture) return &s;
    }
    return nullptr;
  }

  testing::RecordingFrameTarget m_target;
  Scene3DActionHost m_host;
  std::vector<HudTextDraw> m_draws;
  bool m_fail_text = false;
};

// The defaulted comparison lets a test check a whole rectangle in one EXPECT_EQ.
struct HudRect {
  int x, y, width, height;
  bool operator==(const HudRect&) const = default;
};
HudRect RectOf(const SystemUiSprite& s) { return {s.x, s.y, s.width, s.height}; }

TEST_F(HudTest, AtTenEightyLinesEveryPartIsScaledByOneAndAHalf) {
  m_host.DrawHud(1920, 1080);
  const std::vector<SystemUiSprite>& sprites = m_host.hudSprites;
  ASSERT_EQ(sprites.size(), 5u) << "crosshair, bar backing, bar fill, status, prompt";
  EXPECT_EQ(sprites[0].textureId, m_host.crosshairTexture);
  // 32 * 1.5 = 48 pixels, centred: 960 - 24 = 936 and 540 - 24 = 516.
  EXPECT_EQ(RectOf(sprites[0]), (HudRect{936, 516, 48, 48}));
  EXPECT_FLOAT_EQ(sprites[0].opacity, 0.9f);
  // The backing reaches 2 pixels past the fill on all four sides: 390 + 4 = 394 wide and 27 + 4 =
  // 31 high.
  EXPECT_EQ(RectOf(sprites[1]), (HudRect{34, 1018, 394, 31}));
  EXPECT_EQ(sprites[1].textureId, m_host.colourTextures.at(0xC0101010u));
  EXPECT_EQ(RectOf(sprites[2]), (HudRect{36, 1020, 390, 27}));

  const HudText* stat = Text("__stat");
  ASSERT_NE(stat, nullptr);
  EXPECT_EQ(stat->x, 36);
  EXPECT_EQ(stat->y, 972);
  EXPECT_FLOAT_EQ(stat->size, 27.0f);
  EXPECT_EQ(stat->text, "HP 100/100   SCORE 0") << "unlimited ammunition shows no count";
  // 20 ASCII units of 0.62 em at 27 pixels, plus 32; 1.6 em plus 4.
  EXPECT_EQ(RectOf(sprites[3]), (HudRect{36, 972, 366, 47}));
  const HudText* prompt = Text("__prompt");
  ASSERT_NE(prompt, nullptr);
  EXPECT_EQ(prompt->text, "クリックで操作を始める（ESC でやめる）") << "the mouse is not captured";
  // The text starts at a fixed offset from the middle, 180 * 1.5 = 270 to the left and 40 * 1.5 =
  // 60 below, whatever its measured width.
  EXPECT_EQ(prompt->x, 960 - 270);
  EXPECT_EQ(prompt->y, 540 + 60);
  ASSERT_EQ(m_draws.size(), 2u);
  // The hook gets the colour without its alpha byte, the status line before the prompt.
  EXPECT_EQ(m_draws[0].rgb, 0xFFFFFFu);
  EXPECT_EQ(m_draws[1].rgb, 0xFFE080u);

  m_host.DrawHud(0, 1080);
  EXPECT_TRUE(m_host.hudSprites.empty()) << "no client area: nothing drawn, the list emptied";
}

TEST_F(HudTest, TheBarTurnsRedAtThreeTenthsAndTheAmmunitionShowsWhenCounted) {
  // A full bar is 260 pixels at 720 lines. 30 of 100 gives 78 and is still red; 31 gives 80.6, cut
  // to 80, and is green. Ammunition of -1 means unlimited and hides the count, while 0 is a real
  // count and shows.
  const struct {
    int hp, ammo;
    std::uint32_t colour;
    int fill;
    const char* line;
  } cases[] = {
      {30, -1, 0xFFD03030u, 78, "HP 30/100   SCORE 0"},
      {31, 12, 0xFF48C048u, 80, "HP 31/100   SCORE 0   AMMO 12"},
      {31, 0, 0xFF48C048u, 80, "HP 31/100   SCORE 0   AMMO 0"},
  };
  for (const auto& c : cases) {
    m_host.world.hp = c.hp;
    m_host.world.ammo = c.ammo;
    m_host.DrawHud(1280, 720);
    const SystemUiSprite* fill = SpriteOf(m_host.colourTextures[c.colour]);
    ASSERT_NE(fill, nullptr) << c.hp;
    EXPECT_EQ(fill->width, c.fill) << c.hp;
    EXPECT_EQ(Text("__stat")->text, c.line);
  }
  m_host.world.hp = 0;
  m_host.statsEnabled = false;
  m_host.crosshairEnabled = false;
  m_host.DrawHud(1280, 720);
  EXPECT_EQ(m_host.hudSprites.size(), 2u) << "only the status line and the prompt";
}

TEST_F(HudTest, TheFlashFadesAndThePromptFollowsTheCaptureAndTheTarget) {
  m_host.world.clock = 10;
  m_host.world.lastDamageTime = 9.9f;
  m_host.mouseLook = true;
  // A script may write to the HUD's own key, but the next draw decides about it again and removes
  // it here.
  m_host.SetHudText("__prompt", "mine", 0, 0, 20, 0xFFFFFFFFu, 0);
  m_host.DrawHud(1280, 720);
  // The flash comes first in the list and covers the whole client area. Its age is 10 - 9.9 = 0.1
  // seconds. The reference must not be used after the next DrawHud.
  const SystemUiSprite& flash = m_host.hudSprites.at(0);
  EXPECT_EQ(RectOf(flash), (HudRect{0, 0, 1280, 720}));
  EXPECT_NEAR(flash.opacity, 0.36f, 1e-5f);
  EXPECT_EQ(Text("__prompt"), nullptr) << "captured without a target: the HUD's own key is taken back";

  m_host.world.interactTarget = 3;
  m_host.world.lastDamageTime = 9.5f;
  m_host.DrawHud(1280, 720);
  // The flash's colour texture stays in the map from the first draw, so at() finds it although no
  // flash is drawn now.
  EXPECT_NE(m_host.hudSprites.at(0).textureId, m_host.colourTextures.at(0xFFB01818u)) << "half a second after: no flash";
  ASSERT_NE(Text("__prompt"), nullptr);
  EXPECT_EQ(Text("__prompt")->text, "E: 調べる");
  EXPECT_EQ(Text("__prompt")->x, 640 - 60);

  m_host.world.camera.thirdPerson = true;
  m_host.DrawHud(1280, 720);
  EXPECT_EQ(SpriteOf(m_host.crosshairTexture), nullptr) << "no crosshair in third person";
}

// Expiry is world time: the clock is the action world's, which stands still
// between runs.
TEST_F(HudTest, ATimedTextLastsItsSecondsOfWorldTimeInItsColour) {
  m_host.world.clock = 5;
  // The expiry is fixed at this call as clock plus seconds, 5 + 2 = 7, so the clock has to be set
  // first. At 6.99 the text still shows; at exactly 7 it is gone.
  m_host.SetHudText("hit", "命中", 100, 50, 24, 0xFFFF0000u, 2);
  m_host.world.clock = 6.99f;
  m_host.DrawHud(1280, 720);
  const HudText* hit = Text("hit");
  ASSERT_NE(hit, nullptr);
  ASSERT_NE(SpriteOf(hit->texture), nullptr);
  // Width 2 * 1.05 * 24 + 32 = 82.4 and height 1.6 * 24 + 4 = 42.4, both cut to whole pixels.
  EXPECT_EQ(RectOf(*SpriteOf(hit->texture)), (HudRect{100, 50, 82, 42})) << "two wide units of 1.05 em";
  EXPECT_EQ(m_draws.at(0).text, "命中") << "drawn first, in insertion order";
  EXPECT_EQ(m_draws.at(0).rgb, 0xFF0000u);
  // The id is copied because the next draw removes the text that hit points to.
  const int texture = hit->texture;
  m_host.world.clock = 7;
  m_host.DrawHud(1280, 720);
  EXPECT_EQ(Text("hit"), nullptr);
  EXPECT_EQ(SpriteOf(texture), nullptr);
  EXPECT_EQ(m_target.released.back(), texture);
}

TEST_F(HudTest, ATextIsRenderedAgainOnlyWhenItChanges) {
  m_host.SetHudText("k", "score 10", 0, 0, 20, 0xFFFFFFFFu, 0);
  m_host.DrawHud(1280, 720);
  const std::size_t draws = m_draws.size();
  const int first = Text("k")->texture;
  // Just the position differs, which the sprite takes over without a new drawing.
  m_host.SetHudText("k", "score 10", 30, 40, 20, 0xFFFFFFFFu, 0);
  m_host.DrawHud(1280, 720);
  EXPECT_EQ(m_draws.size(), draws) << "the same text keeps its texture";
  EXPECT_EQ(RectOf(*SpriteOf(first)).x, 30) << "but moves";
  m_host.SetHudText("k", "score 11", 30, 40, 20, 0xFFFFFFFFu, 0);
  m_host.DrawHud(1280, 720);
  // One more drawing in all: the unchanged status line and prompt keep their textures too.
  EXPECT_EQ(m_draws.size(), draws + 1);
  EXPECT_EQ(m_target.released.back(), first);

  // A failed rendering waits for the next change of the text.
  m_fail_text = true;
  m_host.SetHudText("k", "score 12", 30, 40, 20, 0xFFFFFFFFu, 0);
  m_host.DrawHud(1280, 720);
  m_host.DrawHud(1280, 720);
  // The two are "score 11" and one attempt at "score 12"; the second DrawHud must not try again,
  // or a lasting failure would cost a drawing in every frame.
  EXPECT_EQ(m_draws.size(), draws + 2);
  m_fail_text = false;
  m_host.SetHudText("k", "score 13", 30, 40, 20, 0xFFFFFFFFu, 0);
  m_host.DrawHud(1280, 720);
  EXPECT_GT(Text("k")->texture, 0);

  m_host.SetHudText("k", "", 0, 0, 0, 0, 0);
  EXPECT_EQ(Text("k"), nullptr);
  // Removing a key that is not there must not add an empty entry.
  m_host.SetHudText("absent", "", 0, 0, 0, 0, 0);
  EXPECT_EQ(Text("absent"), nullptr);
}

// A resize draws the HUD's own texts again at the new scale; a script's
// text keeps its client-pixel size and texture, and a new colour of the
// same words is drawn again.
TEST_F(HudTest, AResizeDrawsTheHudsOwnTextsAgainAtTheNewScale) {
  m_host.SetHudText("k", "gem", 10, 10, 20, 0xFFFFFFFFu, 0);
  m_host.DrawHud(1280, 720);
  const int stat = Text("__stat")->texture, prompt = Text("__prompt")->texture, own = Text("k")->texture;
  const std::size_t draws = m_draws.size();
  m_host.DrawHud(1920, 1080);
  ASSERT_EQ(m_draws.size(), draws + 2) << "the status line and the prompt, not the script's text";
  // The base sizes are 18 for the status line and 22 for the prompt: times 1.5 they give 27 and
  // 33.
  EXPECT_FLOAT_EQ(m_draws[draws].size, 27.0f);
  EXPECT_FLOAT_EQ(m_draws[draws + 1].size, 33.0f);
  EXPECT_EQ(Text("__stat")->height, 4 + static_cast<int>(1.6f * 27.0f));
  EXPECT_NE(SpriteOf(Text("__stat")->texture), nullptr);
  EXPECT_EQ(SpriteOf(stat), nullptr);
  EXPECT_EQ(SpriteOf(prompt), nullptr);
  EXPECT_EQ(Text("k")->texture, own);
  // Just the old status and prompt textures; one more would mean that the script's text lost its
  // own.
  EXPECT_EQ(m_target.released.size(), 2u);

  m_host.SetHudText("k", "gem", 10, 10, 20, 0xFFFF0000u, 0);
  m_host.DrawHud(1920, 1080);
  ASSERT_EQ(m_draws.size(), draws + 3);
  EXPECT_EQ(m_draws.back().rgb, 0xFF0000u);
  EXPECT_EQ(m_target.released.back(), own);
}

TEST_F(HudTest, ColourTexturesAreMadeOncePerColourAndAFailureIsTriedAgain) {
  const int red = m_host.GetColourTexture(0xFFFF0000u);
  EXPECT_NE(red, 0);
  EXPECT_EQ(m_host.GetColourTexture(0xFFFF0000u), red);
  EXPECT_NE(m_host.GetColourTexture(0x80FF0000u), red) << "alpha is part of the colour";
  m_target.failCreates = true;
  EXPECT_EQ(m_host.GetColourTexture(0xFF00FF00u), 0);
  // The two are the opaque red and the half-transparent red. Storing the failed 0 would keep green
  // from being made once the target works again.
  EXPECT_EQ(m_host.colourTextures.size(), 2u) << "a failure is not remembered";
  m_target.failCreates = false;
  EXPECT_NE(m_host.GetColourTexture(0xFF00FF00u), 0);
  // Adds a text, the crosshair and the bar's colours, so that the reset has more than plain colour
  // textures to let go.
  m_host.SetHudText("k", "a", 0, 0, 20, 0xFFFFFFFFu, 0);
  m_host.DrawHud(1280, 720);

  m_host.Reset();
  EXPECT_TRUE(m_target.live.empty()) << "a reset releases every HUD texture";
  EXPECT_TRUE(m_host.colourTextures.empty());
  EXPECT_TRUE(m_host.hudTexts.empty());
  EXPECT_EQ(m_host.crosshairTexture, 0);
}

TEST_F(HudTest, ANewDeviceForgetsEveryHudTextureWithoutReleasingIt) {
  m_host.SetHudText("k", "a", 0, 0, 20, 0xFFFFFFFFu, 0);
  m_host.DrawHud(1280, 720);
  const std::size_t draws = m_draws.size();
  const std::size_t live = m_target.live.size();
  const int crosshair = m_host.crosshairTexture;
  // The host notices the change of generation at its next DrawHud; nothing else tells it.
  m_target.deviceGeneration = 7;
  m_host.DrawHud(1280, 720);
  EXPECT_TRUE(m_target.released.empty()) << "the old ids died with their device";
  EXPECT_EQ(m_draws.size(), draws + 3) << "status, prompt and the script's text drawn again";
  EXPECT_NE(m_host.crosshairTexture, crosshair);
  // The recorder still counts the old textures as live because they were not released, so a full
  // second set doubles the number.
  EXPECT_EQ(m_target.live.size(), live * 2);
}

// The crosshair: a plus of 4-pixel arms (dark, white, white, dark) with a
// gap of 6 in the middle; a colour is one pixel of its own bytes.
TEST(HudTextures, TheCrosshairIsAPlusWithAGapAndAColourItsOwnPixel) {
  testing::RecordingFrameTarget target;
  // Without this the pixels compared below would not be at hand.
  target.keepPixels = true;
  SetComposedFrameTargetForTest(&target);
  Scene3DActionHost host;
  const int crosshair = host.GetCrosshairTexture();
  const int flash = host.GetColourTexture(0xFFB01818u);
  SetComposedFrameTargetForTest(nullptr);
  ASSERT_EQ(target.pixelsOf.size(), 2u);
  const std::vector<std::uint32_t>& px = target.pixelsOf.at(crosshair);
  ASSERT_EQ(px.size(), 32u * 32u);
  // Pixels are stored row by row, 32 to a row.
  auto at = [&px](int row, int column) { return px[row * 32 + column]; };
  // The arms take rows or columns 14 to 17 and the gap 13 to 18, so colour ends at 12 and starts
  // again at 19. The lines below check the horizontal arm and its neighbours, the vertical arm,
  // the gap, and points off the plus.
  const struct {
    int row, column;
    std::uint32_t value;
  } cases[] = {
      {14, 0, 0xC8000000u},  {15, 0, 0xFFFFFFFFu},  {16, 12, 0xFFFFFFFFu}, {17, 31, 0xC8000000u},
      {0, 14, 0xC8000000u},  {31, 15, 0xFFFFFFFFu}, {19, 16, 0xFFFFFFFFu}, {12, 17, 0xC8000000u},
      {14, 13, 0},           {15, 18, 0},           {13, 15, 0},           {18, 16, 0},
      {0, 0, 0},             {13, 13, 0},           {12, 18, 0},           {20, 13, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(at(c.row, c.column), c.value) << c.row << "," << c.column;
  EXPECT_EQ(target.pixelsOf.at(flash), (std::vector<std::uint32_t>{0xFFB01818u}));
}

// The script's row: its defaults, the channels clamped into one opaque
// colour, and an empty text taking the key away.
TEST(HudTextRow, TheRowClampsTheChannelsAndAnEmptyTextRemovesTheKey) {
  // The shared host, since that is the one script calls reach; the final Reset leaves nothing
  // behind for other tests.
  Scene3DActionHost& host = GetScene3DActionHost();
  host.Reset();
  host.world.clock = 3;
  // After key and text come x, y, size, red, green, blue and seconds. 300 is cut to FF, -5 to 00,
  // and 128 is 80, which gives 0xFFFF0080; the expiry is 3 + 2 = 5.
  EXPECT_EQ(test::Scene3DCall("setHudText", {"hit", "命中", "10", "20", "24", "300", "-5", "128", "2"}),
            "Scene3D.setHudText ok");
  EXPECT_EQ(test::Scene3DCall("setHudText", {"plain", "x"}), "Scene3D.setHudText ok");
  ASSERT_EQ(host.hudTexts.size(), 2u);
  const HudText& hit = host.hudTexts[0];
  EXPECT_EQ(hit.text, "命中");
  EXPECT_EQ(hit.colour, 0xFFFF0080u);
  EXPECT_EQ(hit.x, 10);
  EXPECT_EQ(hit.y, 20);
  EXPECT_FLOAT_EQ(hit.size, 24.0f);
  EXPECT_FLOAT_EQ(hit.expiry, 5.0f);
  const HudText& plain = host.hudTexts[1];
  EXPECT_EQ(plain.colour, 0xFFFFFFFFu);
  EXPECT_FLOAT_EQ(plain.size, 20.0f);
  EXPECT_EQ(plain.expiry, 0.0f) << "no seconds: it stays";
  // Shortens the list, so the references hit and plain must not be read from here on.
  test::Scene3DCall("setHudText", {"hit", ""});
  ASSERT_EQ(host.hudTexts.size(), 1u);
  EXPECT_EQ(host.hudTexts[0].key, "plain");
  host.Reset();
}

}  // namespace
}  // namespace torvex
