// Frame composition of the host's layers through a recording render core:
// design-area fit and sampler hint, camera identity, filter slots, mask
// binding, character positions, the common-image fade and device recovery.
#include <gtest/gtest.h>

#include <filesystem>

#include "api_host_test_util.h"
#include "render/recording_frame_target.h"
#include "platform/debug_output.h"
#include "runtime/api/host/display_settings.h"
#include "runtime/api/host/layer_animators.h"
#include "runtime/api/host/mask_presenter.h"
#include "runtime/api/host/background_layers.h"
#include "runtime/api/host/character_layers.h"
#include "runtime/api/host/script_host_helpers.h"
#include "runtime/api/host/splash_and_text.h"
#include "runtime/api/host/stand_motion.h"
#include "runtime/api/host/title_screen.h"
#include "runtime/api/host/view_and_settings.h"
#include "runtime/core/user_config.h"
#include "runtime/effects/battle/hit_stop.h"
#include "runtime/effects/emotes/emote_host.h"
#include "runtime/effects/emotes/emote_show.h"
#include "runtime/effects/masks/mask_commands.h"
#include "runtime/effects/particle_slots.h"
#include "runtime/effects/screen_effects.h"
#include "runtime/input/gesture_ring.h"
#include "runtime/plugins/model_draw.h"
#include "runtime/render/cutin_filter_state.h"
#include "runtime/render/mask_layers.h"
#include "runtime/render/draw_canvas.h"
#include "runtime/render/menu_bar.h"
#include "runtime/render/script_sprites.h"
#include "runtime/render/ui_helpers.h"

namespace torvex::testing {
namespace {

// Fixture that sends the composed frame to a recording target and clears the shared filter, mask,
// movie and splash state around the tests. Particles, the draw canvas, the menu bar and the stand
// motions are not covered, so tests that use them reset them on their own.
class FrameComposition : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    UseFrameTarget(&m_target);
    GetFilterState() = FilterSlotState{};
    GetMaskLayers() = MaskLayers{};
    GetMaskTexture(2) = MaskTexture{};
  }
  void TearDown() override {
    GetFilterState() = FilterSlotState{};
    GetMaskLayers() = MaskLayers{};
    GetMovieLayerDrawCache().fill(MovieLayerDraw{});
    GetSplashState() = SplashState{};
    // The target is a member of this fixture, so the composer has to let go of it before the
    // fixture is destroyed.
    SetComposedFrameTargetForTest(nullptr);
    HostTest::TearDown();
  }
  // A filter slot 1..4 that blurs the items of a kind.
  static void EnableFilter(int slot, int kind, int index) {
    // Slots are numbered from 1 while the array starts at 0, so slot 0 is not a valid argument.
    FilterState& f = GetFilterState().slots[static_cast<std::size_t>(slot - 1)];
    f.enabled = 1;
    f.targetKind = kind;
    f.targetIndex = index;
    f.to[0] = 2.0f;
  }
  // Tests read the last frame from its sprite list and steer the composer through its fields:
  // scaleMode picks centred or top placement, and a changed deviceGeneration plays the part of a
  // lost device.
  RecordingFrameTarget m_target;
};

TEST_F(FrameComposition, ImageLayerFitLetterboxAndSamplerHint) {
  WritePng("plain.png", 1280, 720);
  WritePng("wide.png", 2560, 720);
  WritePng("tall.png", 640, 1280);
  // The first five values are the input and the last five the expected sprite. Sampler -1 is
  // expected where the client has exactly the design size of 1280x720; a single extra pixel of
  // width already gives 2.
  struct Case {
    int width, height, scale_mode;
    const char* image;
    int layer_x, layer_y;
    int x, y, w, h, sampler;
  } cases[] = {
      {1280, 720, 0, "plain", 0, 0, 0, 0, 1280, 720, -1},
      {1281, 720, 0, "plain", 0, 0, 0, 0, 1280, 720, 2},
      {1920, 1080, 0, "plain", 0, 0, 0, 0, 1920, 1080, 2},
      {1920, 1080, 0, "wide", 10, 20, 10, 20, 3840, 1080, 2},  // fitted by height, not centred
      {1920, 1080, 0, "tall", 0, 0, 0, 0, 1920, 3840, 2},      // fitted by width
      {1280, 1440, 0, "plain", 0, 0, 0, 360, 1280, 720, 2},    // letterboxed in the middle
      {1280, 1440, 1, "plain", 0, 0, 0, 0, 1280, 720, 2},      // at the top
  };
  // The picture covers the design area and is then scaled with the frame. At 1920x1080 the frame
  // scale is 1.5: the wide picture fits by height at 1 and becomes 2560 * 1.5 = 3840 wide; the
  // tall one is doubled to 1280x2560 and becomes 1920x3840. The layer offset of 10, 20 comes out
  // unscaled.
  for (const Case& c : cases) {
    // Client size and scale mode are set before the layer is shown, because showing it already
    // composes the frame that is read below.
    GetHostScreen().surroundings.SetCompositionSize(c.width, c.height);
    m_target.scaleMode = c.scale_mode;
    ASSERT_TRUE(ShowBgLayer(0, c.image, c.layer_x, c.layer_y));
    const std::vector<SystemUiSprite> drawn = m_target.Drawn();
    // Each round replaces the picture of layer 0, so one sprite is left however many rounds have
    // run.
    ASSERT_EQ(drawn.size(), 1u) << c.image;
    const SystemUiSprite& s = drawn[0];
    EXPECT_EQ(s.x, c.x) << c.width << "x" << c.height << " " << c.image;
    EXPECT_EQ(s.y, c.y) << c.width << "x" << c.height << " " << c.image;
    EXPECT_EQ(s.width, c.w) << c.image;
    EXPECT_EQ(s.height, c.h) << c.image;
    EXPECT_EQ(s.samplerMode, c.sampler) << c.width;
    EXPECT_EQ(s.colorAdjust, 1);
  }
  // A taller window clips layers to the design area only while it is centred.
  const SystemUiSprite s = m_target.Drawn()[0];
  // The last round left the top placement active. A left clip edge that is not below the right one
  // stands for no clipping.
  EXPECT_GE(s.clipLeft, s.clipRight);
  // Centred again, the design area starts at (1440 - 720) / 2 = 360 and ends at 360 + 720 = 1080,
  // which are the expected clip edges.
  GetHostScreen().surroundings.SetCompositionSize(1280, 1440);
  m_target.scaleMode = 0;
  RebuildSystemUiSprites();
  EXPECT_EQ(m_target.Drawn()[0].clipTop, 360);
  EXPECT_EQ(m_target.Drawn()[0].clipBottom, 1080);
}

TEST_F(FrameComposition, ParticleSlotsSitOnTheirLayerWithTheirBlend) {
  // Particle slots outlive a test, so they are reset here and again at the end.
  ResetParticlesForTest();
  WritePng("plain.png", 1280, 720);
  GetHostScreen().surroundings.SetCompositionSize(1920, 1080);
  ASSERT_TRUE(ShowBgLayer(0, "plain", 0, 0));
  const int background = m_target.Drawn()[0].textureId;
  // Slot 2 in front (normal), slot 5 behind everything with blend add.
  SetCurrentParticleSlot(2);
  StartWeatherParticles(0, 10);
  // The layer and the weather started next go to the current slot, so the slot has to be chosen
  // first.
  SetCurrentParticleSlot(5);
  ASSERT_TRUE(SetParticleLayer("behind"));
  StartWeatherParticles(1, 10);
  // A slot's blend of 1 arrives in the sprite as blend mode 2, and a blend of 0 stays 0.
  GetParticleSlot(5).blend = 1;
  RebuildSystemUiSprites();
  std::vector<SystemUiSprite> drawn = m_target.Drawn();
  ASSERT_EQ(drawn.size(), 3u);
  EXPECT_EQ(drawn[0].textureId, GetParticleSlot(5).textureId);
  EXPECT_EQ(drawn[0].blendMode, 2);
  EXPECT_EQ(drawn[1].textureId, background);
  EXPECT_EQ(drawn[2].textureId, GetParticleSlot(2).textureId);
  EXPECT_EQ(drawn[2].blendMode, 0);
  // The slot's texture is stretched over the whole client, whatever size the slot drew it in.
  EXPECT_EQ(drawn[2].width, 1920);
  EXPECT_EQ(drawn[2].height, 1080);
  // Held slots do not appear.
  HoldParticlesForTitle();
  RebuildSystemUiSprites();
  // Holding takes both slots out of the frame and leaves the background; resuming brings both back
  // without starting them anew.
  EXPECT_EQ(m_target.Drawn().size(), 1u);
  ResumeHeldParticles();
  RebuildSystemUiSprites();
  EXPECT_EQ(m_target.Drawn().size(), 3u);
  ResetParticlesForTest();
}

TEST_F(FrameComposition, MarginWallpaperCoversTheClientBehindTheScene) {
  WritePng("wall.png", 400, 300);
  WritePng("plain.png", 1280, 720);
  GetHostScreen().surroundings.SetCompositionSize(1600, 720);
  EXPECT_TRUE(Call("Window", "setMarginWallpaper", {Arg("wall")}));
  EXPECT_EQ(m_result, "[Line 1] Window.setMarginWallpaper ok");
  ASSERT_TRUE(ShowBgLayer(0, "plain", 0, 0));
  std::vector<SystemUiSprite> drawn = m_target.Drawn();
  ASSERT_EQ(drawn.size(), 2u);
  // Covering 1600x720 from 400x300: scale 4, 1600x1200, centred vertically.
  EXPECT_EQ(drawn[0].textureId, GetMarginWallpaperTexture());
  EXPECT_EQ(drawn[0].x, 0);
  // The larger of 1600 / 400 = 4 and 720 / 300 = 2.4 is used so that no margin stays bare. The
  // overhang is split evenly: (720 - 1200) / 2 = -240.
  EXPECT_EQ(drawn[0].y, -240);
  EXPECT_EQ(drawn[0].width, 1600);
  EXPECT_EQ(drawn[0].height, 1200);
  // A new device: the wallpaper is made again.
  const int old_id = GetMarginWallpaperTexture();
  // The composer compares this number with the one it last saw, so raising it makes the next
  // rebuild run the recovery.
  m_target.deviceGeneration += 1;
  RebuildSystemUiSprites();
  EXPECT_NE(GetMarginWallpaperTexture(), old_id);
  EXPECT_EQ(m_target.Drawn()[0].textureId, GetMarginWallpaperTexture());
  // A picture that cannot be found is still a handled call: it reports failure in its text and
  // removes the old wallpaper. A call without an argument is refused instead.
  EXPECT_TRUE(Call("Window", "setMarginWallpaper", {Arg("missing")}));
  EXPECT_EQ(m_result, "[Line 1] Window.setMarginWallpaper failed");
  EXPECT_EQ(GetMarginWallpaperTexture(), 0);
  EXPECT_EQ(m_target.Drawn().size(), 1u);
  EXPECT_FALSE(Call("Window", "setMarginWallpaper"));
}

TEST_F(FrameComposition, TiledLayerRepeatsAcrossTheClient) {
  WritePng("tile.png", 640, 360);
  ASSERT_TRUE(ShowBgLayer(0, "tile", 0, 0));
  // The fields are written straight into the layer, which composes nothing by itself, so a rebuild
  // has to follow.
  ImageLayer& l = GetHostScreen().layers[0];
  l.tiled = true;
  l.scale = 0.5f;
  // The 640x360 tile is fitted to 1280x720 and halved by the scale, so a copy is 640 wide and the
  // centred one starts at 320. Scrolling by 320 puts the column edges on multiples of 640, which
  // leaves two columns, at 0 and 640.
  l.scrollX = 320;
  RebuildSystemUiSprites();
  std::vector<SystemUiSprite> drawn = m_target.Drawn();
  // 640x360 copies from (0, -180): the centred copy's row at y 180 and the
  // rows above and below it, so the whole client is covered.
  ASSERT_EQ(drawn.size(), 6u);
  EXPECT_EQ(drawn[0].x, 0);
  EXPECT_EQ(drawn[0].y, -180);
  EXPECT_EQ(drawn[1].x, 640);
  // Copies are listed row by row with two to a row, so indexes 2 and 4 begin the second and third
  // rows.
  EXPECT_EQ(drawn[2].y, 180);
  EXPECT_EQ(drawn[4].y, 540);
  EXPECT_EQ(drawn[5].width, 640);
  // A scroll of a whole drawn width draws the columns of scroll 0, still tiled.
  l.scale = 1.0f;
  l.scrollX = 1280;
  RebuildSystemUiSprites();
  drawn = m_target.Drawn();
  ASSERT_EQ(drawn.size(), 1u);
  EXPECT_EQ(drawn[0].x, 0);
  EXPECT_EQ(drawn[0].width, 1280);
}

TEST_F(FrameComposition, CameraZoomNearOneIsTheIdentity) {
  WritePng("plain.png", 1280, 720);
  ASSERT_TRUE(ShowBgLayer(0, "plain", 0, 0));
  const SystemUiSprite plain = m_target.Drawn()[0];
  // 1.0004 is close enough to 1 to count as no zoom, so the sprite must match the one drawn
  // before, without a fractional offset.
  EXPECT_TRUE(Call("Camera", "set", {Arg("0", false), Arg("0", false), Arg("1.0004", false)}));
  EXPECT_EQ(m_result, "[Line 1] Camera.set ok");
  RebuildSystemUiSprites();
  SystemUiSprite s = m_target.Drawn()[0];
  EXPECT_EQ(s.width, plain.width);
  EXPECT_EQ(s.x, plain.x);
  EXPECT_EQ(s.offsetX, 0.0f);
  // The first zoom that takes effect: 1280 * 1.0005 = 1280.64 is drawn 1281 wide, and the left
  // edge 640 - 640.32 = -0.32 is rounded down to -1.
  GetCameraTween().zoom = 1.0005f;
  RebuildSystemUiSprites();
  s = m_target.Drawn()[0];
  EXPECT_EQ(s.width, 1281);
  EXPECT_EQ(s.x, -1);
  GetCameraTween().zoom = 2.0f;
  GetCameraTween().x = 100.0f;
  RebuildSystemUiSprites();
  s = m_target.Drawn()[0];
  EXPECT_EQ(s.width, 2560);
  EXPECT_EQ(s.x, -840);  // centre 640 - 200, minus half the width
  // Unlike the direct writes above, the reset composes the frame itself, so the sprite can be read
  // without a rebuild.
  EXPECT_TRUE(Call("Camera", "reset"));
  EXPECT_EQ(m_target.Drawn()[0].width, 1280);
}

TEST_F(FrameComposition, CharacterFilterSlotsAndPositions) {
  WritePng("c.png", 100, 200);
  // Slot 2 is aimed at character 3 alone, while index -1 in slot 1 means any character.
  EnableFilter(2, 4, 3);
  EnableFilter(1, 4, -1);
  ASSERT_TRUE(ShowCharacter(0, "c", "left", 0));
  ASSERT_TRUE(ShowCharacter(3, "c", "center", 0));
  ASSERT_TRUE(ShowCharacter(5, "c", "right", 0));
  std::vector<std::pair<int, int>> commands;
  std::vector<int> centres;
  for (const SystemUiSprite& s : m_target.sprites) {
    // Entries with a command carry no picture: they open and close a filter around the sprites
    // between them, and their argument is the slot number.
    if (s.command != 0) {
      commands.emplace_back(s.command, s.commandArg);
    } else {
      centres.push_back(s.x + s.width / 2);
      EXPECT_EQ(s.y + s.height, 720);
    }
  }
  // Character 3 gets slot 2 although slot 1 also matches and has the lower number: a slot aimed at
  // one character goes before the one for all. Characters 0 and 5 fall back to slot 1.
  const std::vector<std::pair<int, int>> expected = {{1, 1}, {2, 1}, {1, 2}, {2, 2}, {1, 1}, {2, 1}};
  EXPECT_EQ(commands, expected);
  // The positions are one sixth, one half and five sixths of 1280. For the left one 213.33 - 50 =
  // 163.33 is stored as 163, and adding half the width gives 213.
  EXPECT_EQ(centres, (std::vector<int>{213, 640, 1066}));
  // A slot away from neutral only while fading wraps nothing once settled.
  GetFilterState() = FilterSlotState{};
  RebuildSystemUiSprites();
  // Equal counts mean that no filter commands are left among the sprites.
  EXPECT_EQ(m_target.Drawn().size(), m_target.sprites.size());
  // Height percentage 50: twice the content height, aligned to the top.
  ASSERT_TRUE(SetCharacterVisiblePercent(3, 50));
  for (const SystemUiSprite& s : m_target.Drawn()) {
    // Character 3 is recognised by its centre at 640, which the other two do not share.
    if (s.x + s.width / 2 == 640) {
      EXPECT_EQ(s.height, 1440);
      EXPECT_EQ(s.y, 0);
    }
  }
}

TEST_F(FrameComposition, AfterimagesFollowTheMotionTrail) {
  for (int i = 0; i < kCharacterLayerCount; ++i) GetStandMotion(i) = StandMotion{};  // left by earlier runs
  WritePng("c.png", 100, 200);
  ASSERT_TRUE(ShowCharacter(1, "c", "center", 0));
  StandMotion& motion = GetStandMotion(1);
  // Two afterimages at a base opacity of 0.5. They fade towards the older one: 0.5 * 1/3 for the
  // first and 0.5 * 2/3 for the second.
  motion.trailBase = BuildStandTrailSettings(2, 40, 0.5, 0, 1.0);
  motion.trailStart = m_now - 10;
  TweenFloat& tween = motion.tweens[0];
  tween.active = true;
  // Half of the 1000 ms have passed, so the move to 100 stands at 50 in this frame.
  tween.start = m_now - 500;
  tween.duration = 1000;
  tween.to = 100;
  RebuildSystemUiSprites();
  std::vector<SystemUiSprite> drawn = m_target.Drawn();
  // Two afterimages and then the stand itself, oldest first, so that newer images cover older
  // ones.
  ASSERT_EQ(drawn.size(), 3u);
  EXPECT_NEAR(drawn[0].opacity, 0.5f / 3, 1e-5);
  EXPECT_NEAR(drawn[1].opacity, 1.0f / 3, 1e-5);
  EXPECT_LT(drawn[0].x, drawn[1].x);
  EXPECT_LT(drawn[1].x, drawn[2].x);  // the current image, moved by its offset
  // With game animations off the trail is dropped. The flag is shared by the whole process and is
  // put back right after the rebuild, before an assertion can leave the test.
  UserConfig::Instance().gameAnim = false;
  RebuildSystemUiSprites();
  UserConfig::Instance().gameAnim = true;
  drawn = m_target.Drawn();
  ASSERT_EQ(drawn.size(), 1u);
  EXPECT_EQ(drawn[0].x, 640 - 50 + 50);  // the offset still applies
  GetStandMotion(1) = StandMotion{};
}

TEST_F(FrameComposition, MaskWithoutTextureHidesTheBoundLayer) {
  WritePng("plain.png", 1280, 720);
  MaskLayers& masks = GetMaskLayers();
  // The mask covers the top-left quarter of the client, 640x360 from the origin, with opacity 0.5.
  masks.SetImage(2, "mask", 0, false, MaskGeometry{0, 0, 640, 360, 0, 0.5f}, MaskLevel::Background);
  // Only background 0 is bound, so background 1 serves as the unmasked comparison.
  masks.Bind(2, MaskBindKind::Bg, 0);
  ASSERT_TRUE(ShowBgLayer(0, "plain", 0, 0));
  ASSERT_TRUE(ShowBgLayer(1, "plain", 0, 0));
  std::vector<SystemUiSprite> drawn = m_target.Drawn();
  ASSERT_EQ(drawn.size(), 2u);
  EXPECT_EQ(drawn[0].opacity, 0.0f);  // not loaded yet: invisible, not unmasked
  EXPECT_EQ(drawn[1].opacity, 1.0f);
  // No presenter loads the picture here; writing an id by hand takes its place. The layer then
  // appears with the mask's own opacity of 0.5.
  GetMaskTexture(2).id = 77;
  RebuildSystemUiSprites();
  drawn = m_target.Drawn();
  EXPECT_FLOAT_EQ(drawn[0].opacity, 0.5f);
  EXPECT_EQ(drawn[0].maskTextureId, 77);
  EXPECT_EQ(drawn[0].maskMode, 1);
  // Client (640, 360) is the mask's bottom-right corner.
  EXPECT_NEAR(drawn[0].mask[0] * 640 + drawn[0].mask[1] * 360 + drawn[0].mask[2], 1.0f, 1e-5);
  EXPECT_NEAR(drawn[0].mask[3] * 640 + drawn[0].mask[4] * 360 + drawn[0].mask[5], 1.0f, 1e-5);
  EXPECT_EQ(drawn[1].maskTextureId, 0);
}

// A bare mask picture name found nowhere else is taken from the rule
// pictures' folder, for the mask and for its group pictures; a name found as
// it is wins.
TEST_F(FrameComposition, MaskPicturesFallBackToTheRuleFolder) {
  WritePng("data7/rule/wipe.png", 64, 32);
  // Placed in both folders with different sizes, so that the loaded size tells which file was
  // taken: 8x8 from the rule folder or 100x50 from the plain name.
  WritePng("data7/rule/card.png", 8, 8);
  WritePng("card.png", 100, 50);
  InstallMaskPresenter();
  std::string message;
  ASSERT_TRUE(RunMaskCommand("mask_image", {"1", "wipe"}, &message)) << message;
  ASSERT_TRUE(RunMaskCommand("mask_add", {"1", "wipe"}, &message)) << message;
  ASSERT_TRUE(RunMaskCommand("mask_add", {"1", "card"}, &message)) << message;
  EXPECT_GT(GetMaskTexture(1).id, 0);
  ASSERT_EQ(GetMaskTexture(1).items.size(), 2u);
  EXPECT_GT(GetMaskTexture(1).items[0].id, 0);
  // Width and height are packed into one number to compare them together, here 64032. This is
  // unambiguous while the height stays below 1000.
  EXPECT_EQ(GetMaskTexture(1).items[0].width * 1000 + GetMaskTexture(1).items[0].height, 64 * 1000 + 32);
  EXPECT_EQ(GetMaskTexture(1).items[1].width * 1000 + GetMaskTexture(1).items[1].height, 100 * 1000 + 50);
}

// Mask group pictures are loaded when the item list changes and drawn at
// their mask's level: Background above the backgrounds, Character above the
// stands, Cg above the event CG; each clipped by its mask, with item alpha times mask opacity. A
// picture that cannot be loaded is logged and left out.
TEST_F(FrameComposition, MaskGroupPicturesDrawAtTheirLevels) {
  WritePng("plain.png", 1280, 720);
  WritePng("card.png", 100, 50);
  WritePng("stand.png", 300, 600);
  std::string log;
  // The sink writes into a local string, so the previous one has to be restored before that string
  // goes away.
  const DebugSink previous = SetDebugSink([&log](std::string_view text) { log.append(text); });
  InstallMaskPresenter();
  std::string message;
  ASSERT_TRUE(ShowBgLayer(0, "plain", 0, 0));
  ASSERT_TRUE(ShowCharacter(0, "stand", "left", 0));
  for (const char* line : {"mask_shape 1 rect opacity=0.5", "mask_add 1 card x=100 y=40", "mask_add 1 missing",
                           "mask_shape 2 rect z=chara", "mask_stand 2 stand at=right alpha=0.25",
                           "mask_shape 3 rect z=cg", "mask_add 3 card"}) {
    std::vector<std::string> words;
    std::string word;
    // The added space at the end flushes the last word, which would otherwise never be pushed.
    for (const char ch : std::string(line) + " ") {
      if (ch != ' ') {
        word += ch;
      } else if (!word.empty()) {
        words.push_back(std::move(word));
        // A moved-from string has an unspecified value, so it is emptied before the next word is
        // collected.
        word.clear();
      }
    }
    // The first word is the command's name and the rest are its arguments, as RunMaskCommand takes
    // them separately.
    const std::string name = words.front();
    words.erase(words.begin());
    ASSERT_TRUE(RunMaskCommand(name, words, &message)) << line << ": " << message;
  }
  SetDebugSink(previous);
  EXPECT_NE(log.find("[マスク] 絵が見つからない: missing"), std::string::npos) << log;
  ASSERT_EQ(GetMaskTexture(1).items.size(), 2u);
  // The picture that failed keeps its place in the list with id 0, so the texture list stays in
  // step with the mask's items.
  EXPECT_EQ(GetMaskTexture(1).items[1].id, 0);
  const std::int32_t card = GetMaskTexture(1).items[0].id;
  const std::int32_t stand = GetMaskTexture(2).items[0].id;
  ASSERT_GT(card, 0);
  ASSERT_GT(stand, 0);

  RebuildSystemUiSprites();
  std::vector<SystemUiSprite> drawn = m_target.Drawn();
  // Background, card, character stand, the masked stand and the card at the CG level. The missing
  // picture adds no sprite.
  ASSERT_EQ(drawn.size(), 5u);
  EXPECT_EQ(drawn[1].textureId, card);  // right above the background
  EXPECT_EQ(drawn[1].x, 100);
  EXPECT_EQ(drawn[1].y, 40);
  EXPECT_EQ(drawn[1].width * 1000 + drawn[1].height, 100 * 1000 + 50);
  // The card has no alpha of its own, so the mask's 0.5 is left as it is.
  EXPECT_FLOAT_EQ(drawn[1].opacity, 0.5f);
  EXPECT_EQ(drawn[1].maskTextureId, GetMaskTexture(1).id);
  EXPECT_EQ(drawn[3].textureId, stand);  // above the character stand
  EXPECT_EQ(drawn[3].x, 916);  // centred on 1066.67, bottom-aligned
  EXPECT_NEAR(drawn[3].offsetX, 0.6667f, 1e-3f);
  // The picture is 600 high and stands on the lower edge: 720 - 600 = 120. Across, 1066.67 - 150 =
  // 916.67 is split into the whole pixel 916 and the offset 0.6667.
  EXPECT_EQ(drawn[3].y, 120);
  EXPECT_FLOAT_EQ(drawn[3].opacity, 0.25f);
  EXPECT_EQ(drawn[3].maskTextureId, GetMaskTexture(2).id);
  EXPECT_EQ(drawn[4].textureId, GetMaskTexture(3).items[0].id);  // the event CG's level, over all

  // A new device: the mask and its pictures are built again.
  const std::int32_t mask = GetMaskTexture(1).id;
  // Different from the generation seen so far, so the rebuild treats the old textures as lost.
  m_target.deviceGeneration = 1;
  RebuildSystemUiSprites();
  EXPECT_GT(GetMaskTexture(1).id, 0);
  EXPECT_NE(GetMaskTexture(1).id, mask);
  ASSERT_EQ(GetMaskTexture(1).items.size(), 2u);
  EXPECT_NE(GetMaskTexture(1).items[0].id, card);
  EXPECT_NE(GetMaskTexture(2).items[0].id, stand);
  ASSERT_EQ(m_target.Drawn().size(), 5u);
  EXPECT_EQ(m_target.Drawn()[1].textureId, GetMaskTexture(1).items[0].id);
  EXPECT_EQ(m_target.Drawn()[1].maskTextureId, GetMaskTexture(1).id);
  // The ids from before the device change are stale, so the current ones are noted for the release
  // checks below.
  const std::int32_t card_now = GetMaskTexture(1).items[0].id;
  const std::int32_t stand_now = GetMaskTexture(2).items[0].id;

  // A new item list reloads the pictures; clearing the mask releases them.
  ASSERT_TRUE(RunMaskCommand("mask_clear", {"1", "items=on"}, &message));
  EXPECT_TRUE(GetMaskTexture(1).items.empty());
  // The sink's live set holds the textures that have not been released, so a count of 0 shows that
  // the card was given back and not merely forgotten.
  EXPECT_EQ(m_sink.live.count(card_now), 0u);
  // Without a mask number the command clears all masks, which leaves the background and the
  // character stand in the frame.
  ASSERT_TRUE(RunMaskCommand("mask_clear", {}, &message));
  EXPECT_TRUE(GetMaskTexture(2).items.empty());
  EXPECT_EQ(m_sink.live.count(stand_now), 0u);
  EXPECT_EQ(m_target.Drawn().size(), 2u);
}

// Movie layer frames: Behind under the backgrounds, Bg right above them,
// a Mask layer inside its group before the picture at its item order (or
// after the last one), clipped by the mask; a rectangle places the frame,
// none fits it into the design area.
TEST_F(FrameComposition, MovieLayerFramesDrawAtTheirTargets) {
  WritePng("plain.png", 1280, 720);
  ASSERT_TRUE(ShowBgLayer(0, "plain", 0, 0));
  MaskLayers& masks = GetMaskLayers();
  masks.SetShape(2, MaskShape::Rect, MaskGeometry{}, 0, 0, false, MaskLevel::Background);
  masks.AddItem(2, MaskItem{"a", kMaskItemRect, 0, 0, 10, 10, 1.0f});
  masks.AddItem(2, MaskItem{"b", kMaskItemRect, 0, 0, 10, 10, 1.0f});
  // Texture ids are written by hand in place of loading, so that the expected drawing order can be
  // spelled out in ids.
  GetMaskTexture(2).id = 70;
  GetMaskTexture(2).items = {MaskItemTexture{71, 10, 10}, MaskItemTexture{72, 10, 10}};
  // The entries are filled as target, mask number, item order, texture, frame size and then the
  // rectangle. A rectangle of zeros counts as none.
  std::array<MovieLayerDraw, kMovieLayerCount>& movies = GetMovieLayerDrawCache();
  movies[0] = MovieLayerDraw{kMovieBg, 0, 0, 81, 640, 360, 0, 0, 0, 0};
  movies[1] = MovieLayerDraw{kMovieMask, 2, 1, 82, 320, 180, 100, 50, 200, 100};
  movies[2] = MovieLayerDraw{kMovieBehind, 0, 0, 83, 1280, 720, 0, 0, 0, 0};
  movies[3] = MovieLayerDraw{kMovieMask, 2, 9, 84, 320, 180, 0, 0, 0, 0};
  RebuildSystemUiSprites();
  std::vector<SystemUiSprite> drawn = m_target.Drawn();
  std::vector<int> order;
  for (const SystemUiSprite& s : drawn) order.push_back(s.textureId);
  ASSERT_EQ(order.size(), 7u);
  EXPECT_EQ(order[0], 83);
  EXPECT_EQ(order[2], 81);
  // The mask's items are 71 and 72. The movie with order 1 goes before item 1, between them; order
  // 9 is beyond the list, so that movie follows the last item.
  EXPECT_EQ((std::vector<int>(order.begin() + 3, order.end())), (std::vector<int>{71, 82, 72, 84}));
  EXPECT_EQ(drawn[2].width * 10000 + drawn[2].height, 1280 * 10000 + 720);  // fitted
  EXPECT_EQ(drawn[2].maskTextureId, 0);
  EXPECT_EQ(drawn[4].x * 10000 + drawn[4].y, 100 * 10000 + 50);
  EXPECT_EQ(drawn[4].width * 10000 + drawn[4].height, 200 * 10000 + 100);
  EXPECT_EQ(drawn[4].maskTextureId, 70);

  // A movie aimed at an absent mask, or without a frame yet, draws nothing.
  movies[1].mask = 5;
  movies[3].texture = 0;
  RebuildSystemUiSprites();
  // Two of the seven sprites are gone: the one aimed at mask 5, which does not exist, and the one
  // whose texture is 0.
  EXPECT_EQ(m_target.Drawn().size(), 5u);
}

TEST_F(FrameComposition, EmptyListAfterCommonImageFadesOut) {
  SplashState& splash = GetSplashState();
  // The splash picture is set directly, without loading a file. Its 640x360 are doubled to fill
  // the design width of 1280.
  splash.textureId = 5;
  splash.width = 640;
  splash.height = 360;
  RebuildSystemUiSprites();
  ASSERT_EQ(m_target.sprites.size(), 1u);
  EXPECT_EQ(m_target.sprites[0].width, 1280);
  // Image layers are drawn with this flag at 1; the common image leaves it at 0.
  EXPECT_EQ(m_target.sprites[0].colorAdjust, 0);
  EXPECT_TRUE(m_target.visible);
  splash.textureId = 0;
  RebuildSystemUiSprites();
  EXPECT_TRUE(m_target.sprites.empty());
  // An empty list also turns the target invisible, so the last picture does not stay on screen.
  EXPECT_FALSE(m_target.visible);
}

TEST_F(FrameComposition, RecoveryReloadsLayersAndHidesFailures) {
  WritePng("plain.png", 1280, 720);
  WritePng("c.png", 100, 200);
  WritePng("gone.png", 100, 200);
  ASSERT_TRUE(ShowBgLayer(0, "plain", 0, 0));
  ASSERT_TRUE(ShowCharacter(1, "c", "left", 0));
  ASSERT_TRUE(ShowCharacter(2, "gone", "right", 0));
  // A borrowed texture belongs to someone else and the layer has no picture of its own to reload,
  // so recovery hides the layer and sets its id to 0.
  ImageLayer& borrowed = GetHostScreen().layers[4];
  borrowed.shown = true;
  borrowed.textureBorrowed = true;
  borrowed.texture = 900;
  borrowed.width = 1280;
  borrowed.height = 720;
  // Removed after it was shown, so the picture is on screen but its reload after the device change
  // fails.
  std::filesystem::remove(m_dir + "/gone.png");
  const int old_bg = GetHostScreen().layers[0].texture;
  m_target.deviceGeneration = 1;
  RebuildSystemUiSprites();
  const HostScreen& screen = GetHostScreen();
  EXPECT_TRUE(screen.layers[0].shown);
  EXPECT_NE(screen.layers[0].texture, 0);
  EXPECT_NE(screen.layers[0].texture, old_bg);
  EXPECT_FALSE(screen.layers[4].shown);
  EXPECT_EQ(screen.layers[4].texture, 0);
  EXPECT_TRUE(screen.characters[1].shown);
  EXPECT_FALSE(screen.characters[2].shown);
  // Each recovery clears the target's transition once, and the second recovery below brings the
  // count to 2.
  EXPECT_EQ(m_target.transitionClears, 1);
  EXPECT_EQ(m_target.Drawn().size(), 2u);  // background and the reloaded character
  // A second loss runs again; the failed layer stays hidden.
  WritePng("gone.png", 100, 200);
  m_target.deviceGeneration = 2;
  RebuildSystemUiSprites();
  EXPECT_EQ(m_target.transitionClears, 2);
  EXPECT_FALSE(screen.characters[2].shown);
  EXPECT_EQ(m_target.Drawn().size(), 2u);
}

// Colour textures of the old device are not handed out after a recovery.
TEST_F(FrameComposition, RecoveryForgetsTheSolidColourTextures) {
  // The cache is shared by the process; a red made by an earlier test would be returned without
  // creating anything on this target.
  ClearSolidColourCache();
  const int red = GetSolidColourTexture(0xFFFF0000u);
  EXPECT_EQ(GetSolidColourTexture(0xFFFF0000u), red);
  // The second request came from the cache, so one texture exists after two calls.
  EXPECT_EQ(m_target.live.size(), 1u);
  // Stands for the textures that vanish with the old device. The cache still remembers the red one
  // at this point.
  m_target.live.clear();
  m_target.deviceGeneration = 1;
  RebuildSystemUiSprites();
  const int again = GetSolidColourTexture(0xFFFF0000u);
  EXPECT_NE(again, 0);
  // The id alone proves little, since a stale cached id would not be 0 either. A live texture
  // shows that a new one was really created.
  EXPECT_EQ(m_target.live.size(), 1u) << "made anew on the new device";
  ClearSolidColourCache();
}

TEST_F(FrameComposition, ScriptSpritesInClientPixels) {
  WritePng("s.png", 40, 20);
  ASSERT_TRUE(Call("Sprite", "show", {Arg("2"), Arg("s")})) << m_result;
  // Centred in client pixels: (1280 - 40) / 2 = 620. At a width of 1920 it is (1920 - 40) / 2 =
  // 940, and the size stays at 40 where a background layer would be scaled by 1.5.
  EXPECT_EQ(m_target.Drawn()[0].x, 620);
  GetHostScreen().surroundings.SetCompositionSize(1920, 1080);
  RebuildSystemUiSprites();
  EXPECT_EQ(m_target.Drawn()[0].x, 940);  // still centred after a resize
  EXPECT_EQ(m_target.Drawn()[0].width, 40);
  struct Case {
    const char* alpha;
    float stored;
  } alphas[] = {{"150", 1.0f}, {"-20", 0.0f}, {"50", 0.5f}};
  // The percentage is limited to 0 to 100 before it is stored as a fraction, so 150 becomes 1 and
  // -20 becomes 0.
  for (const Case& c : alphas) {
    EXPECT_TRUE(Call("Sprite", "setAlpha", {Arg("2"), Arg(c.alpha, false)}));
    EXPECT_FLOAT_EQ(GetHostScreen().sprites[2].alpha, c.stored) << c.alpha;
  }
  // Nothing is shown in slot 3. Setting its alpha fails, whereas hiding an empty slot succeeds.
  EXPECT_FALSE(Call("Sprite", "setAlpha", {Arg("3"), Arg("50", false)}));
  EXPECT_EQ(m_result, "[Line 1] Sprite.setAlpha failed");
  EXPECT_TRUE(Call("Sprite", "moveTo", {Arg("2"), Arg("100", false), Arg("50", false), Arg("0", false)}));
  EXPECT_EQ(m_result, "[Line 1] Sprite.moveTo ok");
  EXPECT_EQ(m_target.Drawn()[0].x, 100);
  EXPECT_EQ(m_target.Drawn()[0].y, 50);
  EXPECT_TRUE(Call("Sprite", "hide", {Arg("5")}));  // an empty slot hides fine
  // Slot 8 lies outside the range and is refused, unlike slot 5, which is valid but empty.
  EXPECT_FALSE(Call("Sprite", "hide", {Arg("8")}));
  EXPECT_FALSE(Call("Sprite", "hide"));
  EXPECT_EQ(m_result, "[Line 1] Sprite.hide requires 1 argument (layer)");
  EXPECT_TRUE(Call("Sprite", "clearAll"));
  EXPECT_FALSE(GetHostScreen().sprites[2].shown);
  EXPECT_TRUE(m_target.Drawn().empty());
  SetCamera(5, 6, 1.5f, 0);
  GetCameraTween().Start(50, 60, 2, 0, 1000);
  float x = 0, y = 0, zoom = 0, angle = 0;
  // While a tween runs, the camera reports where it is heading and not where it is now: 50 and 2
  // straight after the start.
  GetCamera(&x, &y, &zoom, &angle);
  EXPECT_EQ(x, 50.0f);
  EXPECT_EQ(zoom, 2.0f);
  // Setting the camera directly replaces the running tween, so the old target of 50 is no longer
  // reported.
  SetCamera(0, 0, 1, 0);
  GetCamera(&x, &y, &zoom, &angle);
  EXPECT_EQ(x, 0.0f);
}

TEST_F(FrameComposition, RuleTransitionWithoutTimeShowsAtOnce) {
  WritePng("plain.png", 1280, 720);
  WritePng("rule.png", 16, 16);
  EXPECT_TRUE(Call("Transition", "rule", {Arg("plain"), Arg("0", false), Arg("rule")}));
  EXPECT_EQ(m_result, "[Line 1] Transition.rule ok");
  // With a duration of 0 no transition is left running, and the picture is already shown.
  EXPECT_EQ(GetHostScreen().layers[0].transition, 0);
  EXPECT_TRUE(GetHostScreen().layers[0].shown);
  // Hidden first, so that the second way of showing it at once starts from an empty layer.
  HideBackgroundLayer(0);
  // With animations off even a duration of 500 is skipped. The flag is restored before the layer
  // is checked.
  UserConfig::Instance().gameAnim = false;
  EXPECT_TRUE(TransitionRule("plain", 500, "rule", 0));
  UserConfig::Instance().gameAnim = true;
  EXPECT_EQ(GetHostScreen().layers[0].transition, 0);
  EXPECT_EQ(m_target.Drawn().size(), 1u);
  EXPECT_FALSE(Call("Transition", "rule", {Arg("plain")}));
}

// Particles started on the shown title fall on it in their layers (behind
// its background, in front of its buttons), and what Draw puts on the
// canvas covers the title's background; a later change of the canvas is
// composed by the title's rebuild.
TEST_F(FrameComposition, TheTitleShowsItsParticlesAndTheCanvas) {
  // Particles, the canvas and its texture cache are not reset by the fixture, so what earlier
  // tests left would add sprites to the counts below.
  ResetParticlesForTest();
  GetDrawCanvas() = DrawCanvas{};
  GetCanvasTextureCache() = CanvasTextureCache{};
  WritePng("bg.png", 1280, 720);
  WritePng("b.png", 20, 10);
  GetHostScreen().surroundings.hasMainWindow = [] { return true; };
  GetHostScreen().surroundings.SetCompositionSize(1920, 1080);
  TitleButtonSpec spec;
  spec.actionId = "start";
  spec.normal = "b";
  ASSERT_TRUE(TitleAddButton(spec));
  ASSERT_TRUE(TitleSetBackground("bg"));
  ASSERT_TRUE(Call("Title", "show")) << m_result;
  const std::size_t bare = m_target.Drawn().size();
  // The title alone consists of its background and one button, which are the reference for the
  // order checked later.
  ASSERT_EQ(bare, 2u);
  const int background = m_target.Drawn()[0].textureId;
  const int button = m_target.Drawn()[1].textureId;

  SetCurrentParticleSlot(2);
  StartWeatherParticles(0, 10);
  SetCurrentParticleSlot(5);
  ASSERT_TRUE(SetParticleLayer("behind"));
  StartWeatherParticles(1, 10);
  ASSERT_TRUE(Call("Draw", "fillRect"));
  RebuildSystemUiSprites();
  const std::vector<SystemUiSprite> drawn = m_target.Drawn();
  // Five sprites from back to front: the particles behind, the title's background, the canvas, the
  // button and the particles in front.
  ASSERT_EQ(drawn.size(), 5u);
  EXPECT_EQ(drawn[0].textureId, GetParticleSlot(5).textureId);
  EXPECT_EQ(drawn[1].textureId, background);
  EXPECT_EQ(drawn[2].textureId, GetCanvasTextureCache().screen.texture);
  EXPECT_EQ(drawn[2].width, 1920);
  EXPECT_EQ(drawn[2].height, 1080);
  EXPECT_EQ(drawn[3].textureId, button);
  EXPECT_EQ(drawn[4].textureId, GetParticleSlot(2).textureId);
  EXPECT_EQ(drawn[4].width, 1920);

  // Another shape: the title's rebuild takes it in.
  SetTitleRebuildCostForTest(0);
  const int revision = GetDrawCanvas().revision;
  ASSERT_TRUE(Call("Draw", "fillCircle", {Arg("10", false), Arg("10", false), Arg("5", false)}));
  ASSERT_NE(GetDrawCanvas().revision, revision);
  // The clock is moved on by hand, so the change is judged at a later time than the last
  // composition.
  m_now += 1000;
  // The canvas revision differs from the one last composed, and that is the reason reported. The
  // tick composes the title, the two revisions agree again and the reason becomes empty.
  EXPECT_EQ(TitleRebuildReason(), "Draw の画布が変わった");
  TickLayerAnimators();
  EXPECT_EQ(GetCanvasTextureCache().composedRevision, GetDrawCanvas().revision);
  EXPECT_EQ(TitleRebuildReason(), "");
  SetTitleRebuildCostForTest(-1);
  ResetParticlesForTest();
  GetDrawCanvas() = DrawCanvas{};
  GetHostScreen().surroundings.hasMainWindow = nullptr;
}

TEST_F(FrameComposition, DrawMethodsFillTheCanvasLayer) {
  GetDrawCanvas() = DrawCanvas{};
  GetCanvasTextureCache() = CanvasTextureCache{};
  EXPECT_TRUE(Call("Draw", "fillRect"));
  EXPECT_EQ(m_result, "[Line 1] Draw.fillRect ok");
  // Refers to an element of the shape list, so it must be read before the next Draw call adds a
  // shape and may move the list.
  const CanvasShape& shape = GetDrawCanvas().shapes.back();
  EXPECT_EQ(shape.v[2], 100.0f);
  EXPECT_EQ(shape.a, 255);
  // A negative radius is stored as 0 and not refused, so the call still succeeds.
  EXPECT_TRUE(Call("Draw", "fillCircle", {Arg("10", false), Arg("10", false), Arg("-5", false)}));
  EXPECT_EQ(GetDrawCanvas().shapes.back().v[2], 0.0f);
  RebuildSystemUiSprites();
  // All shapes share one canvas texture, which appears as a single sprite over the whole client.
  ASSERT_EQ(m_target.sprites.size(), 1u);
  EXPECT_EQ(m_target.sprites[0].width, 1280);
  EXPECT_EQ(m_target.sprites[0].colorAdjust, 0);
  EXPECT_TRUE(Call("Draw", "clear"));
  EXPECT_TRUE(GetDrawCanvas().shapes.empty());  // no arguments: transparent
  EXPECT_TRUE(Call("Draw", "clear", {Arg("0", false), Arg("0", false), Arg("0", false)}));
  // Three colour values without an alpha mean full alpha, so this clear records an opaque black
  // fill where the clear without arguments left the list empty.
  EXPECT_EQ(GetDrawCanvas().shapes.back().a, 255);
  // Too large a target is refused with the answer 0. The next call gets id 1, so the refused one
  // used up no number.
  EXPECT_FALSE(Call("RenderTarget", "create", {Arg("4096", false), Arg("2049", false)}));
  EXPECT_EQ(m_result, "[Line 1] 0");
  EXPECT_TRUE(Call("RenderTarget", "create", {Arg("64", false), Arg("32", false)}));
  EXPECT_EQ(m_result, "[Line 1] 1");
  EXPECT_TRUE(Call("RenderTarget", "setActive", {Arg("1", false)}));
  EXPECT_TRUE(Call("Draw", "line"));
  // While target 1 is active, shapes go to its own list and not to the screen canvas.
  EXPECT_EQ(GetDrawCanvas().targets.at(1)->shapes.size(), 1u);
  EXPECT_TRUE(Call("RenderTarget", "getTexture", {Arg("1", false)}));
  // The texture is handed out as the target's id plus a fixed base, which a script can pass on as
  // a handle.
  EXPECT_EQ(m_result, "[Line 1] " + std::to_string(1 + kRenderTargetHandleBase));
  EXPECT_TRUE(Call("RenderTarget", "destroy", {Arg("1", false)}));
  EXPECT_EQ(m_result, "[Line 1] RenderTarget.destroy ok");
  // Destroying the active target makes the screen canvas active again, so later Draw calls have
  // somewhere valid to go.
  EXPECT_EQ(&GetDrawCanvas().Active(), &GetDrawCanvas());
  GetDrawCanvas() = DrawCanvas{};
  GetCanvasTextureCache() = CanvasTextureCache{};
}

TEST_F(FrameComposition, MenuBarDrawsAboveTheOverlay) {
  // 7 is no known mode and is taken as both, which is stored as mode 3 with scope 2.
  EXPECT_TRUE(Call("MenuBar", "setActive", {Arg("7")}));
  EXPECT_EQ(m_result, "[Line 1] MenuBar.setActive mode=both");
  EXPECT_EQ(GetMenuBarState().mode, 3);
  EXPECT_EQ(GetMenuBarState().scope, 2);
  EXPECT_TRUE(Call("MenuBar", "hide"));
  EXPECT_EQ(GetMenuBarState().slideDirection, 0);  // hidden already: nothing changes
  // The look is filled in by hand from here on, with plain numbers as texture ids, so no pictures
  // have to be loaded.
  MenuBarLook& bar = GetMenuBarLook();
  bar.active = bar.applied = true;
  bar.background = 5;
  bar.backgroundWidth = 1280;
  bar.backgroundHeight = 40;
  MenuBarButton button;
  button.actionId = "save";
  button.x = 100;
  button.y = 4;
  button.normal = 6;
  button.rollover = 7;
  button.width = 60;
  button.height = 30;
  // Both start as copies of one button; the second is then given its own action and position.
  bar.buttons = {button, button};
  bar.buttons[1].actionId = "load";
  bar.buttons[1].x = 200;
  EXPECT_TRUE(Call("MenuBar", "setButtonEnabled", {Arg("load"), Arg("false", false)}));
  // The index of the button under the pointer. It is the disabled one, which still shows its
  // rollover texture 7 below.
  bar.hovered = 1;
  GetMenuBarState().slide = 1.0f;
  GetHostScreen().surroundings.SetCompositionSize(1920, 1080);
  RebuildSystemUiSprites();
  const std::vector<SystemUiSprite>& list = m_target.sprites;
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].width, 1920);
  // The bar is scaled with the frame: 40 * 1.5 = 60.
  EXPECT_EQ(list[0].height, 60);
  EXPECT_EQ(list[0].samplerMode, 2);
  EXPECT_EQ(list[0].aboveOverlay, 1);
  EXPECT_EQ(list[1].textureId, 6);
  EXPECT_EQ(list[2].textureId, 7);  // disabled without an inactive image: drawn as if enabled
  ASSERT_EQ(bar.hitRects.size(), 2u);
  // Hit rectangles are in client pixels like the sprites: 200 * 1.5 = 300 on the left, and a
  // bottom of 4 * 1.5 + 30 * 1.5 = 51.
  EXPECT_EQ(bar.hitRects[1].left, 300);
  EXPECT_EQ(bar.hitRects[1].bottom, 6 + 45);
  // Half way out of the slide.
  GetMenuBarState().slide = 0.5f;
  RebuildSystemUiSprites();
  // At slide 0.5 half of the 60 pixel height is above the upper edge, hence -30.
  EXPECT_EQ(m_target.sprites[0].y, -30);
  EXPECT_TRUE(Call("MenuBar", "clearButtons"));
  EXPECT_TRUE(bar.buttons.empty());
  GetMenuBarLook() = MenuBarLook{};
  GetMenuBarState() = MenuBarState{};
}

// The motion library's shown lists join the frame at their stages: render
// layer 1 with the characters, the main list at the stage the script chose
// (here the CG's), render layer 3 with the front stage.
TEST_F(FrameComposition, MotionModelListsDrawAtTheirStages) {
  WritePng("plain.png", 1280, 720);
  ASSERT_TRUE(ShowBgLayer(0, "plain", 0, 0));
  // The shown lists are filled directly: a texture, its rectangle in design pixels and an opacity.
  // Entry 0 of shownLayers is render layer 1 and entry 2 is render layer 3.
  MotionDrawTarget& motion = GetMotionDrawTarget();
  motion.ownedTextures = {901, 902, 903};
  motion.shownLayers[0] = {{901, 10, 20, 30, 40, 1}};
  motion.shownMain = {{902, 100, 50, 200, 100, 0.5f}};
  motion.shownLayers[2] = {{903, 0, 0, 64, 64, 1}};
  SetModelDrawStage(true, 1);
  GetHostScreen().surroundings.SetCompositionSize(1920, 1080);
  RebuildSystemUiSprites();
  const auto is_model = [](const SystemUiSprite& s) { return s.textureId >= 901 && s.textureId <= 903; };
  std::vector<SystemUiSprite> models;
  // Copies are collected, so the sprites can still be checked after the motion state has been
  // reset.
  for (const SystemUiSprite& s : m_target.Drawn()) {
    if (is_model(s)) models.push_back(s);
  }
  // The stage and the model state are put back before the first assertion, so a failure cannot
  // leave them to later tests.
  SetModelDrawStage(true, 0);
  ResetModelDrawForTest();
  ASSERT_EQ(models.size(), 3u);
  EXPECT_FALSE(is_model(m_target.Drawn().front())) << "the background stays below the models";
  EXPECT_EQ((std::vector<int>{models[0].textureId, models[1].textureId, models[2].textureId}),
            (std::vector<int>{901, 902, 903}));
  // The design rectangle 100, 50, 200, 100 is multiplied by the frame scale 1920 / 1280 = 1.5.
  EXPECT_EQ((std::vector<int>{models[1].x, models[1].y, models[1].width, models[1].height}),
            (std::vector<int>{150, 75, 300, 150}));
  EXPECT_EQ(models[1].opacity, 0.5f);
  EXPECT_EQ(models[1].samplerMode, 2) << "the main list takes the frame's filter";
  EXPECT_EQ(models[0].samplerMode, 1) << "render layers draw with filter 1";
  EXPECT_EQ(models[2].samplerMode, 1);
  EXPECT_EQ(models[0].requireSize, 1);
}

}  // namespace
}  // namespace torvex::testing

namespace torvex::testing {
namespace {

// Hands out the recording target's texture ids, so the frame shows them.
class TargetEmoteHost final : public emote::EmoteHost {
 public:
  explicit TargetEmoteHost(RecordingFrameTarget& target) : m_target(target) {}
  std::uint32_t CreateTextureFromBgra32(const std::uint8_t* pixels, int width, int height) override {
    // The row length is passed in bytes, with four bytes to a pixel.
    return static_cast<std::uint32_t>(m_target.CreateSystemUiTextureFromBgra32(pixels, width, height, width * 4));
  }
  // No picture file can be loaded through this host, so the emotes have to come through the pixel
  // call above.
  std::uint32_t LoadImageTexture(const std::string&, int*, int*) override { return 0; }
  void ReleaseTexture(std::uint32_t id) override { m_target.ReleaseTexture(static_cast<int>(id)); }
  void Log(const std::string&) override {}

 private:
  // Held by reference, so the target must outlive the host.
  RecordingFrameTarget& m_target;
};

// Returns null when the texture is not in the frame. The pointer leads into the given list and is
// good only until the next frame replaces it.
const SystemUiSprite* FindSprite(const std::vector<SystemUiSprite>& sprites, std::uint32_t texture) {
  for (const SystemUiSprite& s : sprites) {
    if (s.textureId == static_cast<std::int32_t>(texture)) return &s;
  }
  return nullptr;
}

TEST_F(FrameComposition, EmotesHangOnTheirStandAndComeBackAfterADeviceLoss) {
  emote::EmoteRegistry& registry = emote::EmoteRegistry::Instance();
  TargetEmoteHost host(m_target);
  // The registry is shared by the process but the host is a local of this test, so the pointer has
  // to be taken out again before the test ends.
  registry.host = &host;
  WritePng("c.png", 100, 200);
  ASSERT_TRUE(ShowCharacter(3, "c", "center", 0));  // drawn at (590, 520), 100 x 200
  const double now = battle::GetFreezeAwareClockMs();
  emote::EmoteShowArgs request;
  std::string message;
  ASSERT_TRUE(emote::ParseEmoteShowArgs({"heart", "chara=3", "at=head", "time=0", "size=50", "dx=0", "dy=0",
                                         "layer=chara", "anim=none"},
                                        &request, &message));
  // Started 2000 ms in the past, so the emote is well into its show when the first frame is
  // composed.
  ASSERT_TRUE(emote::ShowEmote(registry, request, now - 2000, false, false, &message)) << message;
  ASSERT_TRUE(emote::ParseEmoteShowArgs({"surprise", "layer=top", "time=0", "x=100", "y=100"}, &request, &message));
  ASSERT_TRUE(emote::ShowEmote(registry, request, now - 2000, false, false, &message)) << message;
  TickScreenAnimations();  // starts them and composes

  const std::uint32_t on_stand = registry.shown[0].texture;
  const SystemUiSprite* s = FindSprite(m_target.sprites, on_stand);
  ASSERT_NE(s, nullptr);
  // The default face box of a 100 x 200 picture puts the head point at
  // (50, 1) of the picture.
  EXPECT_EQ(s->x, 640 - 25);
  EXPECT_EQ(s->y, 521 - 25);
  EXPECT_EQ(s->width, 50);
  EXPECT_EQ(s->aboveOverlay, 0);
  // Right after the stand it hangs on.
  const std::ptrdiff_t at = s - m_target.sprites.data();
  ASSERT_GT(at, 0);
  EXPECT_EQ(m_target.sprites[static_cast<std::size_t>(at - 1)].y, 520);
  const SystemUiSprite* top = FindSprite(m_target.sprites, registry.shown[1].texture);
  ASSERT_NE(top, nullptr);
  EXPECT_EQ(top->aboveOverlay, 1);

  // The device goes: the next frame draws them again with new textures.
  ++m_target.deviceGeneration;
  TickScreenAnimations();
  EXPECT_NE(registry.shown[0].texture, on_stand);
  // Looked up again, since the pointer from the earlier frame is no longer good after the list was
  // rebuilt.
  s = FindSprite(m_target.sprites, registry.shown[0].texture);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->x, 640 - 25);
  EXPECT_NE(FindSprite(m_target.sprites, registry.shown[1].texture), nullptr);

  registry.host = nullptr;
  registry.Clear();
  // The cached textures belong to this test's target, so they must not be found by a later test.
  registry.textureCache.clear();
}

// The gesture ring is drawn below the message-window overlay; lighting the
// lit direction again composes nothing new, and hiding clears the frame once.
TEST_F(FrameComposition, GestureRingComposesBelowTheOverlayAndRebuildsOnChange) {
  GestureTextureService textures;
  std::int32_t next_ring_texture = 40;
  // Counts upwards from 41 so that every loaded picture gets its own id and the plate can be told
  // from its lit form.
  textures.load = [&next_ring_texture](const std::string&, GestureImage* out) {
    out->texture = ++next_ring_texture;
    out->width = 64;
    out->height = 64;
    return true;
  };
  textures.release = [](std::int32_t) {};
  textures.beginBatch = [] {};
  textures.endBatch = [] {};
  SetGestureTextureServiceForTest(textures);
  // Only the one direction: an earlier test may have run the sample's
  // start-up, which sets up all four.
  ClearGestureRing();
  UserConfig& config = UserConfig::Instance();
  config.SetGestureAction("down", "advance");
  config.SetGestureImage("down", "g/down.png");
  // Three of the five pictures are left out, so the ring has just the plate and its lit form as
  // decoration.
  SetGestureDecoration({"", "", "", "g/plate.png", "g/lit.png"});
  GetHostScreen().surroundings.SetCompositionSize(1280, 720);
  ShowGestureRing(400, 300);
  ASSERT_TRUE(IsGestureDecorationShown());
  // The plate and the picture for the down direction; directions without a picture add nothing.
  ASSERT_EQ(m_target.sprites.size(), 2u);
  const std::int32_t plate = GetGestureRing().decorations[kGesturePlate].texture;
  const std::int32_t lit = GetGestureRing().decorations[kGesturePlateHighlighted].texture;
  EXPECT_EQ(m_target.sprites[0].textureId, plate);
  EXPECT_EQ(m_target.sprites[1].x, 400 - 32);
  // The picture is centred 150 pixels below the point where the ring was opened, and 32 is half of
  // its height of 64.
  EXPECT_EQ(m_target.sprites[1].y, 300 + 150 - 32);
  EXPECT_EQ(m_target.sprites[1].aboveOverlay, 0);
  SetGestureHint("down");
  // The lit form takes the plate's place in the list, composed by the hint itself without a
  // separate rebuild.
  EXPECT_EQ(m_target.sprites[0].textureId, lit);
  const int hand_overs = m_target.handOvers;
  SetGestureHint("down");
  // The count of frames handed over stays the same when the hint does not change.
  EXPECT_EQ(m_target.handOvers, hand_overs);
  HideGestureDecoration();
  EXPECT_FALSE(IsGestureDecorationShown());
  EXPECT_TRUE(m_target.sprites.empty());
  EXPECT_EQ(GetGestureRing().highlight, "");
  const int clears = m_target.clears;
  HideGestureDecoration();
  // Hiding a ring that is already hidden must not clear the target once more.
  EXPECT_EQ(m_target.clears, clears);
  ClearGestureRing();
  // The service's load function refers to a counter local to this test, so the service is replaced
  // before the counter goes away.
  SetGestureTextureServiceForTest({});
  GetGestureRing() = GestureRingRecord{};
}

}  // namespace
}  // namespace torvex::testing
