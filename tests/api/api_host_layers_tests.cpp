// Backgrounds, characters, sprites, stand motion and the title buttons of
// the API host, against a texture sink without a GPU and a fake clock.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "api_host_test_util.h"
#include "platform/debug_output.h"
#include "runtime/api/host/background_layers.h"
#include "runtime/api/host/character_layers.h"
#include "runtime/api/host/host_images.h"
#include "runtime/api/host/message_aid_hooks.h"
#include "runtime/api/host/stand_motion.h"
#include "runtime/screens/character_state.h"
#include "runtime/api/host/title_screen.h"
#include "runtime/media/audio_channels.h"
#include "runtime/media/sound/audio_player_api.h"
#include "runtime/media/sound/sound_channels.h"
#include "runtime/media/movie/movie_surfaces.h"
#include "runtime/media/movie/transparent_movie.h"
#include "runtime/plugins/plugin_loader.h"
#include "platform/module.h"
#include "runtime/render/render_core.h"
#include "runtime/text/bg_movie.h"
#include "runtime/text/message_face.h"

namespace torvex::testing {
namespace {

using BackgroundLayers = HostTest;

// Three files share the base name bg and differ only in extension, so the file found shows which
// extension was tried first.
TEST_F(BackgroundLayers, ExtensionSearchOrder) {
  WritePng("bg.png");
  WritePng("bg.vkc");
  WritePng("bg.bmp");
  std::string resolved;
  // The configured extension first, then the fallback list without it.
  SetExtensionOfKind("image", "bmp");
  ASSERT_TRUE(FindImageFile("bg", &resolved));
  EXPECT_TRUE(resolved.ends_with("bg.bmp")) << resolved;
  EXPECT_EQ(ImageExtensionOrder(), (std::vector<std::string>{".bmp", ".vkc", ".png", ".jpg", ".jpeg"}));
  SetExtensionOfKind("image", "jpg");
  // The resolver is reset after each change of the configured extension, so the next lookup cannot
  // answer from what it resolved before.
  StorageResolver::Instance().Reset();
  ASSERT_TRUE(FindImageFile("bg", &resolved));
  // There is no bg.jpg on disk, so the configured extension misses and the search goes on to .vkc,
  // the head of the fallback list.
  EXPECT_TRUE(resolved.ends_with("bg.vkc")) << resolved;
  SetExtensionOfKind("image", "png");
  StorageResolver::Instance().Reset();
  ASSERT_TRUE(FindImageFile("bg", &resolved));
  EXPECT_TRUE(resolved.ends_with("bg.png")) << resolved;
  EXPECT_EQ(ImageExtensionOrder(), (std::vector<std::string>{".png", ".vkc", ".jpg", ".jpeg", ".bmp"}));
  // A name with a dot gets no extension appended.
  EXPECT_FALSE(FindImageFile("bg.x", &resolved));
  EXPECT_TRUE(Call("Bg", "show", {Arg("bg")}));
  // Bg.show takes the same path as Background.set and answers under that name; it fills layer 0.
  EXPECT_EQ(m_result, "[Line 1] Background.set ok");
  EXPECT_EQ(GetHostScreen().layers[0].name, "bg");
}

TEST_F(BackgroundLayers, LayerRangeAndAnswers) {
  WritePng("a.png");
  // Both ids lie outside the layer range. The empty sink below proves that the refused calls left
  // no texture behind.
  for (int id : {20, -1}) {
    EXPECT_FALSE(Call("Bg", "showLayer", {Arg(std::to_string(id)), Arg("a")}));
    EXPECT_EQ(m_result, "[Line 1] Bg.showLayer(" + std::to_string(id) + ") failed");
  }
  EXPECT_TRUE(m_sink.live.empty());
  // Too few arguments are answered with the usage text, while a bad id gets the plain "failed"
  // answer above.
  EXPECT_FALSE(Call("Bg", "showLayer", {Arg("1")}));
  EXPECT_EQ(m_result, "[Line 1] Bg.showLayer requires (id, path [, x, y])");
  // Background and Bg are two names for one command set; the answer uses the Bg spelling whichever
  // was called.
  EXPECT_TRUE(Call("Background", "showLayer", {Arg("3"), Arg("a"), Arg("10"), Arg("20")}));
  EXPECT_EQ(m_result, "[Line 1] Bg.showLayer(3) ok");
  const ImageLayer& l = GetHostScreen().layers[3];
  EXPECT_TRUE(l.shown);
  EXPECT_EQ(l.x, 10);
  EXPECT_EQ(l.y, 20);
  EXPECT_EQ(m_sink.live.size(), 1u);
  // A missing picture leaves the layer as it was.
  EXPECT_FALSE(ShowBgLayer(3, "missing", 0, 0));
  EXPECT_EQ(GetHostScreen().layers[3].name, "a");
  EXPECT_FALSE(Call("Background", "set"));
  EXPECT_EQ(m_result, "[Line 1] Background.set requires 1 argument (path)");
}

// The movie belongs to one layer, here 2. Only a picture shown on that same layer ends it, and a
// fade-in does so as it starts: no tick runs between the call and the checks.
TEST_F(BackgroundLayers, APictureOnTheMovieLayerEndsTheBackgroundMovie) {
  WritePng("a.png");
  // The movie state is shared by the whole process, so its change hook is put aside here and
  // handed back at the end of the test.
  auto saved = std::move(GetBgMovie().onChange);
  GetBgMovie().onChange = &BgMovieWinHook;
  BgMovie::Play("movie/sea", 2, true);
  ASSERT_TRUE(ShowBgLayer(1, "a", 0, 0));  // another layer: plays on
  EXPECT_EQ(GetBgMovie().movieName, "movie/sea");
  ASSERT_TRUE(ShowBgLayerFadeIn(2, "a", 0, 0, 10));
  EXPECT_EQ(GetBgMovie().movieName, "");
  EXPECT_FALSE(BgMovieLayer::State().playing);
  GetBgMovie().onChange = std::move(saved);
}

// Movie frames become numbered textures without a device.
class NumberedMovieTarget final : public MovieTextureTarget {
 public:
  // The counter is raised before it is returned, so the first texture gets id 501, the number the
  // test below looks for.
  int Create(const std::uint8_t*, int, int, int) override { return ++next; }
  void Update(int, int, const std::uint8_t*, int, int, int) override { ++updates; }
  void Release(int id) override { released.push_back(id); }
  int next = 500, updates = 0;
  std::vector<int> released;
};

// Follows one movie through its life: the first tick creates the texture, later ticks reuse it,
// and the tick after Stop releases it. TickBgMovieLayer returns true when the layer gains or loses
// its texture, and false when only the pixels changed.
TEST_F(BackgroundLayers, TheBackgroundMovieShowsOnItsLayerUntilItStops) {
  std::filesystem::create_directories(m_dir + "/DLL");
  std::filesystem::copy_file(TORVEX_FAKE_TXMOVIE, m_dir + "/DLL/" + MapLibraryFileName("txmovie.dll"));
  ResetPluginRegistryForTest();
  SetPluginExeFolderForTest(m_dir);
  NumberedMovieTarget target;
  SetMovieTextureTargetForTest(&target);
  Write("movie/sea.mp4", "movie");
  auto saved = std::move(GetBgMovie().onChange);
  GetBgMovie().onChange = &BgMovieWinHook;

  BgMovie::Play("movie/sea", 2, true);
  AwaitBgMovieStart();  // the file opens on a worker
  EXPECT_TRUE(TickBgMovieLayer());
  const ImageLayer& l = GetHostScreen().layers[2];
  EXPECT_TRUE(l.shown);
  EXPECT_EQ(l.texture, 501);
  // The layer only borrows the movie's texture. Its release goes through the movie target, which
  // is checked after the stop.
  EXPECT_TRUE(l.textureBorrowed);
  TickBgMovieLayer();  // the same frame again: the texture stays as it is
  EXPECT_EQ(target.updates, 0);
  using SetFillFn = void (*)(int);
  const auto set_fill =
      reinterpret_cast<SetFillFn>(GetProcAddressSafe(EnsurePluginLoaded("txmovie.dll"), "FakePlayer_SetFill"));
  ASSERT_NE(set_fill, nullptr);
  set_fill(0x41);
  EXPECT_FALSE(TickBgMovieLayer());  // the next frame is written in place
  EXPECT_EQ(target.updates, 1);

  BgMovie::Stop();
  EXPECT_TRUE(TickBgMovieLayer());
  EXPECT_EQ(l.texture, 0);
  EXPECT_FALSE(l.shown);
  // One entry means that the texture was released exactly once, and by the target that created it.
  EXPECT_EQ(target.released, std::vector<int>{501});

  GetBgMovie().onChange = std::move(saved);
  // The target is a local object, so the global pointer to it must be cleared before this function
  // returns.
  SetMovieTextureTargetForTest(nullptr);
  BgMovieHost::Instance() = BgMovieHost();
  ResetPluginRegistryForTest();
  SetPluginExeFolderForTest({});
}

TEST_F(BackgroundLayers, FadeInTimesAndCrossFades) {
  WritePng("a.png");
  WritePng("b.png");
  // A duration of 0 frames skips the transition: the picture stands at full opacity without a
  // tick.
  ASSERT_TRUE(ShowBgLayerFadeIn(2, "a", 0, 0, 0));
  EXPECT_EQ(GetHostScreen().layers[2].transition, 0);
  EXPECT_FLOAT_EQ(GetHostScreen().layers[2].opacity, 1.0f);
  // Over a settled picture the old one fades out underneath.
  ASSERT_TRUE(Call("Bg", "showLayerFadeIn", {Arg("2"), Arg("b"), Arg("0"), Arg("0"), Arg("30")}));
  EXPECT_EQ(m_result, "[Line 1] Bg.showLayerFadeIn(2, 30f) ok");
  ImageLayer& l = GetHostScreen().layers[2];
  EXPECT_EQ(l.transition, 1);
  // Durations are given in frames of 1/60 s: 30 frames are 30 x 1000 / 60 = 500 ms.
  EXPECT_NEAR(l.durationMs, 500.0f, 0.01f);
  EXPECT_NE(l.outgoingTexture, 0);
  // Two textures are alive during the cross-fade, the incoming b and the outgoing a.
  EXPECT_EQ(m_sink.live.size(), 2u);
  // Over a layer still fading in, the old pictures are released.
  ASSERT_TRUE(ShowBgLayerFadeIn(2, "a", 0, 0, 30));
  EXPECT_EQ(l.outgoingTexture, 0);
  EXPECT_EQ(m_sink.live.size(), 1u);
  TickAnimations(250.0);
  // 16 ms at the show and 250 ms since, in the fade-in easing (ease-out cubic).
  EXPECT_NEAR(l.opacity, 1.0 - std::pow(1.0 - 266.0 / 500.0, 3), 1e-3);
  // This brings the total to 566 ms, past the 500 ms duration, so the transition ends and the
  // opacity settles at exactly 1.
  TickAnimations(300.0);
  EXPECT_EQ(l.transition, 0);
  EXPECT_FLOAT_EQ(l.opacity, 1.0f);
}

// A rule image that cannot be loaded does not fail the command. The picture comes in with
// transition 1, the plain fade-in, and the answer still names the rule that was asked for; only
// the debug log tells of the replacement.
TEST_F(BackgroundLayers, MissingRuleImageFallsBackToAFadeIn) {
  WritePng("a.png");
  WritePng("rule.png");
  ASSERT_TRUE(Call("Bg", "showLayerRule", {Arg("1"), Arg("a"), Arg("0"), Arg("0"), Arg("norule"), Arg("30")}));
  EXPECT_EQ(m_result, "[Line 1] Bg.showLayerRule(1, norule, 30f) ok");
  EXPECT_EQ(GetHostScreen().layers[1].transition, 1);
  EXPECT_NE(ReadDebugLog().find("[背景] ルール画像が使えないのでフェードインで代替: norule"), std::string::npos);
  ASSERT_TRUE(ShowBgLayerRule(4, "a", 0, 0, "rule", 30, 300));
  const ImageLayer& l = GetHostScreen().layers[4];
  EXPECT_EQ(l.transition, 3);
  EXPECT_NE(l.ruleTexture, 0);
  // The vagueness was given as 300 and is held at 1.0.
  EXPECT_FLOAT_EQ(l.ruleVagueness, 1.0f);
  TickAnimations(250.0);
  // 250 of 500 ms give a progress of about 0.5, so the rule transition runs linearly; the fade-in
  // easing would already be at 0.875.
  EXPECT_NEAR(l.ruleProgress, 0.5f, 0.02f);
}

// The layer's fields are set by hand, without a picture, to show that scroll and move are driven
// by the elapsed time alone and run side by side.
TEST_F(BackgroundLayers, ScrollAndEasedMoveAdvanceWithTheFrame) {
  ImageLayer& l = GetHostScreen().layers[5];
  l.shown = true;
  l.scrolling = true;
  l.scrollVelocityX = 2.0f;
  l.scrollVelocityY = -1.0f;
  l.moving = true;
  // The first tick of 100 ms covers a quarter of this. On the linear curve 0, x goes from 0 to 101
  // x 0.25 = 25.25 and y from 10 to 10 - 20 x 0.25 = 5.
  l.moveDurationMs = 400;
  l.moveCurve = 0;
  l.moveFromX = 0;
  l.moveToX = 101;
  l.moveFromY = 10;
  l.moveToY = -10;
  TickAnimations(100.0);
  EXPECT_NEAR(l.scrollX, 12.0f, 0.01f);  // 2 px per 1/60 s
  EXPECT_NEAR(l.scrollY, -6.0f, 0.01f);
  EXPECT_EQ(l.x, 25);  // 25.25: the position floors, the rest stays behind
  EXPECT_NEAR(l.subX, 0.25f, 0.001f);
  EXPECT_EQ(l.y, 5);
  // An eased curve runs ahead of the linear one; the end snaps to the target.
  l.moveCurve = 1;
  TickAnimations(100.0);
  // 200 of 400 ms have passed. The linear curve would stand at 50.5 here, so a value above 51 can
  // only come from the easing.
  EXPECT_GT(l.x, 51);
  TickAnimations(500.0);
  EXPECT_FALSE(l.moving);
  EXPECT_EQ(l.x, 101);
  EXPECT_EQ(l.y, -10);
  EXPECT_FLOAT_EQ(l.subX, 0.0f);
  // A hidden layer holds still.
  l.shown = false;
  TickAnimations(100.0);
  // The scroll has no end time, so it also ran on after the move was over: 12 px from the first
  // tick and 72 px from the next 600 ms make 84. The 100 ms spent hidden would have added another
  // 12.
  EXPECT_NEAR(l.scrollX, 12.0f + 2.0f * 600.0f / 16.666666f, 0.05f);
}

// Every way of showing a picture starts it still: the scroll and the move
// of the picture before it end.
TEST_F(BackgroundLayers, ShowingANewPictureEndsTheScrollAndTheMove) {
  WritePng("bg/a.png");
  WritePng("bg/b.png");
  using Show = bool (*)(int layer, const std::string& name);
  // Lambdas without captures convert to plain function pointers, which gives the three calls with
  // their different parameters one common shape. No file called none exists, so the third one has
  // no rule image to load.
  const Show shows[] = {
      [](int layer, const std::string& name) { return ShowBgLayer(layer, name, 0, 0); },
      [](int layer, const std::string& name) { return ShowBgLayerFadeIn(layer, name, 0, 0, 10); },
      [](int layer, const std::string& name) { return ShowBgLayerRule(layer, name, 0, 0, "none", 10, 0); },
  };
  for (const Show show : shows) {
    ASSERT_TRUE(StartBgScroll(3, "bg/a.png", 0, 0, 2.0, 1.0));
    ASSERT_TRUE(MoveBackgroundLayer(3, 200, 100, 60));
    TickAnimations(100.0);
    ImageLayer& l = GetHostScreen().layers[3];
    // Both motions must really be running before the new picture is shown, or the checks after it
    // would prove nothing.
    ASSERT_TRUE(l.scrolling && l.moving);
    ASSERT_TRUE(show(3, "bg/b.png"));
    EXPECT_FALSE(l.scrolling);
    EXPECT_FALSE(l.tiled);
    EXPECT_FALSE(l.moving);
    EXPECT_EQ(l.scrollX, 0.0f);
    EXPECT_EQ(l.scrollY, 0.0f);
    // A move that had survived would pull the layer on towards 200, 100 during this tick, even if
    // its flags looked right just after the show.
    TickAnimations(500.0);
    EXPECT_EQ(l.x, 0);
    EXPECT_EQ(l.y, 0);
    HideAllBackgroundLayers();
  }
}

// At the halfway point kind 1 gives 0.5 squared = 0.25 and kind 2 gives 1 - 0.25 = 0.75. Kinds 0
// and 3 both pass through 0.5, and so does the unknown kind 9.
TEST(StandMotion, EaseAndTweens) {
  struct Case {
    EaseKind kind;
    float expected;
  } cases[] = {{0, 0.5f}, {1, 0.25f}, {2, 0.75f}, {3, 0.5f}, {9, 0.5f}};
  for (const Case& c : cases) EXPECT_FLOAT_EQ(Ease(c.kind, 0.5f), c.expected) << c.kind;
  // The input is limited to 0..1 before the curve is applied. Squaring the raw values would give 1
  // and 4 instead of 0 and 1.
  EXPECT_EQ(Ease(1, -1.0f), 0.0f);
  EXPECT_EQ(Ease(1, 2.0f), 1.0f);
  // The tween starts at 100 ms, lasts 200 ms and runs from 10 to 20. At 200 ms it is halfway, at
  // 15; before the start and after the end it holds its end values.
  TweenFloat t{true, 100.0, 200.0f, 10.0f, 20.0f, 0};
  EXPECT_FLOAT_EQ(t.ValueAt(0.0f, 50.0), 10.0f);
  EXPECT_FLOAT_EQ(t.ValueAt(0.0f, 200.0), 15.0f);
  EXPECT_FLOAT_EQ(t.ValueAt(0.0f, 400.0), 20.0f);
  t.active = false;
  // ValueAt answers with the caller's base value once the tween is inactive, while SampleAt
  // ignores the flag and still evaluates the curve.
  EXPECT_FLOAT_EQ(t.ValueAt(7.0f, 200.0), 7.0f);
  EXPECT_FLOAT_EQ(t.SampleAt(7.0f, 200.0), 15.0f);
}

TEST(StandMotion, HopAndShake) {
  // The motion record of a slot is shared state, so it is set back to its defaults before and
  // after use.
  StandMotion& m = GetStandMotion(5);
  m = StandMotion{};
  // Two hops of height 40 share 1000 ms, so each takes 500 ms: the peaks are at 250 and 750 ms,
  // with the ground between them at 500. Up is negative y.
  m.hop = {true, 0.0, 1000.0f, 40.0f, 2};
  EXPECT_NEAR(SampleStandMotion(5, 250.0).y, -40.0f, 0.01f);
  EXPECT_NEAR(SampleStandMotion(5, 500.0).y, 0.0f, 0.01f);
  EXPECT_NEAR(SampleStandMotion(5, 750.0).y, -40.0f, 0.01f);
  m.hop.active = false;
  EXPECT_NEAR(SampleStandMotion(5, 250.0).y, 0.0f, 0.01f);
  // SampleStandMotionAt evaluates the hop even though it is switched off, as SampleAt does for a
  // tween.
  EXPECT_NEAR(SampleStandMotionAt(5, 250.0).y, -40.0f, 0.01f);
  m = StandMotion{};
  m.shake = {true, 0.0, 1000.0f, 10.0f, 0};
  float early = 0, late = 0;
  // The shake swings around zero, so a single sample could be small by chance. The largest swing
  // within a window of 100 ms is compared instead.
  for (int t = 0; t < 100; ++t) early = std::max(early, std::fabs(SampleStandMotion(5, t).x));
  for (int t = 900; t < 1000; ++t) late = std::max(late, std::fabs(SampleStandMotion(5, t).x));
  EXPECT_GT(early, 8.0f);
  // The strength falls off over the duration: with a tenth of the time left, at most about a tenth
  // of the amplitude 10 remains.
  EXPECT_LT(late, 1.01f);
  EXPECT_FLOAT_EQ(SampleStandMotion(5, 1000.0).x, 0.0f);
  EXPECT_FLOAT_EQ(SampleStandMotion(16, 10.0).scale, 1.0f);
  m = StandMotion{};
}

TEST(StandMotion, SpeakerFocusAndNames) {
  struct Case {
    const char* key;
    const char* base;
  } names[] = {{"alice_smile", "alice"}, {"a_b_c", "a_b"}, {"_x", ""}, {"x_", ""}, {"plain", ""}};
  for (const Case& c : names) EXPECT_EQ(CharacterBaseName(c.key), c.base) << c.key;
  // Two equal keys do not count as sharing a base; the function is true only for different keys of
  // one character. Code that also wants the equal case must test for it separately.
  EXPECT_FALSE(SameCharacterBase("alice_smile", "alice_smile"));
  EXPECT_TRUE(SameCharacterBase("alice_smile", "alice_cry"));
  SpeakerFocus& f = SpeakerFocus::Get();
  f = SpeakerFocus{};
  f.enabled = f.lineActive = f.focusActive = true;
  f.percent = 60;
  f.fadeMs = 200;
  f.target = "alice_smile";
  // The target's own character keeps full brightness in whatever expression it is shown, and the
  // comparison ignores case.
  EXPECT_FLOAT_EQ(f.BrightnessFor(0, "Alice_Cry", 0.0), 1.0f);
  EXPECT_FLOAT_EQ(f.BrightnessFor(1, "bob_x", 0.0), 0.6f);  // first sight: no fade
  f.target = "bob_x";
  // BrightnessFor remembers a value for each slot, so the order and the times of these calls
  // matter. This call sees the new target first and starts the fade: 1.0 now, 0.8 after 100 of 200
  // ms, then 0.6.
  EXPECT_FLOAT_EQ(f.BrightnessFor(0, "alice_cry", 0.0), 1.0f);
  EXPECT_NEAR(f.BrightnessFor(0, "alice_cry", 100.0), 0.8f, 0.001f);
  EXPECT_NEAR(f.BrightnessFor(0, "alice_cry", 200.0), 0.6f, 0.001f);
  // Another character in the slot jumps to its value.
  EXPECT_FLOAT_EQ(f.BrightnessFor(0, "bob_y", 210.0), 1.0f);
  // A target without an underscore has no base name.
  f.target = "carol";
  // Without a base name only the exact key matches, so carol stays bright and carol_x is dimmed.
  EXPECT_FLOAT_EQ(f.BrightnessFor(5, "carol", 0.0), 1.0f);
  EXPECT_FLOAT_EQ(f.BrightnessFor(6, "carol_x", 0.0), 0.6f);
  f = SpeakerFocus{};

  // The compositor follows the script-side record: its settings and the
  // speaker of the line; an unnamed line dims only under the narration rule.
  SpeakerFocusState& settings = GetSpeakerFocus();
  const SpeakerFocusState saved = settings;
  settings = SpeakerFocusState{};
  EXPECT_EQ(settings.dim_percent, 60);
  EXPECT_EQ(settings.fade_ms, 200);
  settings.on = true;
  settings.dim_percent = 50;
  settings.speaker_set = settings.speaker_named = true;
  settings.speaker = "alice_smile";
  // Follow takes over the settings as they are at this moment, so it is called again after each
  // change below.
  f.Follow(settings);
  EXPECT_FLOAT_EQ(f.BrightnessFor(0, "alice_cry", 0.0), 1.0f);
  EXPECT_FLOAT_EQ(f.BrightnessFor(1, "bob_x", 0.0), 0.5f);
  settings.speaker_named = false;
  settings.speaker.clear();
  f.Follow(settings);
  // Each check from here on uses a slot not seen before, so the value appears at once and no fade
  // from an earlier check mixes in.
  EXPECT_FLOAT_EQ(f.BrightnessFor(2, "bob_x", 0.0), 1.0f);
  settings.narration = true;
  f.Follow(settings);
  EXPECT_FLOAT_EQ(f.BrightnessFor(3, "bob_x", 0.0), 0.5f);
  settings.on = false;
  f.Follow(settings);
  EXPECT_FLOAT_EQ(f.BrightnessFor(4, "bob_x", 0.0), 1.0f);
  settings = saved;
  f = SpeakerFocus{};
  // Offsets are limited to 2160 in both directions and found by name without regard to case; an
  // unknown name gives 0.
  SetFitOffset("Alice", 5000);
  EXPECT_EQ(GetFitOffset("ALICE"), 2160);
  SetFitOffset("bob", -9000);
  EXPECT_EQ(GetFitOffset("Bob"), -2160);
  EXPECT_EQ(GetFitOffset("nobody"), 0);
  GetFitOffsetTable().clear();
}

using CharacterLayers = HostTest;

TEST_F(CharacterLayers, PositionsAndRanges) {
  struct Case {
    const char* text;
    bool valid;
    int kind, x, y;
  } cases[] = {{"Center", true, 1, 0, 0}, {"10,20", true, 0, 10, 20}, {",30", true, 0, 0, 30},
               {"top", false, 1, 0, 0},   {"", true, 1, 0, 0},          {"MiddleRight", true, 5, 0, 0}};
  for (const Case& c : cases) {
    const CharacterPosition p = ParseCharacterPosition(c.text);
    EXPECT_EQ(p.valid, c.valid) << c.text;
    if (!c.valid) continue;
    EXPECT_EQ(p.kind, c.kind) << c.text;
    EXPECT_EQ(p.x, c.x) << c.text;
    EXPECT_EQ(p.y, c.y) << c.text;
  }
  WritePng("alice_smile.png");
  DebugCapture capture;
  EXPECT_FALSE(Call("Chara", "show", {Arg("10"), Arg("alice,smile"), Arg(""), Arg("0")}));
  EXPECT_TRUE(capture.Contains("[Character] Show: layer out of range"));
  EXPECT_FALSE(ShowCharacter(0, "alice,smile", "top", 0));
  EXPECT_TRUE(capture.Contains("[Character] Show: invalid position: top"));
  EXPECT_FALSE(Call("Chara", "show", {Arg("1"), Arg("x")}));
  EXPECT_EQ(m_result, "[Line 1] Chara.show requires 4 arguments (layer, charaSpec, position, frames)");
  ASSERT_TRUE(Call("Character", "show", {Arg("1"), Arg("alice,smile"), Arg("left"), Arg("30")}));
  EXPECT_EQ(m_result, "[Line 1] Chara.show ok");
  const CharacterSlot& s = GetHostScreen().characters[1];
  // The part of the spec before the comma becomes the id. The picture file joins the two parts
  // with an underscore, as in alice_smile.png.
  EXPECT_EQ(s.id, "alice");
  EXPECT_EQ(s.spec, "alice,smile");
  EXPECT_EQ(s.fading, 1);
  EXPECT_NEAR(s.fadeDurationMs, 500.0f, 0.01f);
  EXPECT_NE(ReadDebugLog().find("id=alice path=alice,smile pos=left frames=30"), std::string::npos);
  TickAnimations(600.0);
  EXPECT_EQ(s.fading, 0);
  EXPECT_FLOAT_EQ(s.alpha, 1.0f);
}

// With the face window following the stands, hiding the speaker's stand
// takes its face away at once, also when the stand fades out.
TEST_F(CharacterLayers, HidingTheSpeakersStandTakesItsFaceAway) {
  WritePng("alice_smile.png");
  InstallMessageAidHooks();
  MessageFace& face = GetMessageFace();
  face.ResetForTest();
  face.Bind("Alice", "face/", "alice");
  face.SetLink(true);
  // The face must go both for a hide with a fade and for one without.
  for (const char* frames : {"30", "0"}) {
    SCOPED_TRACE(frames);
    ASSERT_TRUE(ShowCharacter(0, "alice,smile", "center", 0));
    face.OnSpeaker("Alice");
    // The face file holds two candidates divided by a bar: the name with the expression first,
    // then the expression alone.
    ASSERT_EQ(face.faceFile, "face/alice_smile|face/smile");
    ASSERT_TRUE(Call("Chara", "hide", {Arg("0"), Arg(frames)}));
    // No tick has run since the hide, so the face is gone while the stand is only starting its
    // 30-frame fade.
    EXPECT_EQ(face.faceFile, "");
    TickAnimations(600.0);
  }
  face.ResetForTest();
}

// A voice sync point changes the stand when the playing voice reaches it:
// the position is the voice player's own (a stand-in of the voice library
// copied into the game).
TEST_F(CharacterLayers, VoiceSyncPointsFollowThePlayingVoice) {
  namespace fs = std::filesystem;
  fs::create_directories(fs::path(m_dir) / "DLL");
  fs::copy_file(TORVEX_FAKE_VELOPUS, fs::path(m_dir) / ("DLL/" + MapLibraryFileName("velopus.dll")));
  Write("voice/line.opus", "x");
  const fs::path old_dir = fs::current_path();
  // The voice file is named by a relative path, so the game folder becomes the working directory;
  // this holds for the whole process and is undone at the end.
  fs::current_path(m_dir);
  ResetSoundChannelsForTesting();
  AudioPlayerApi::Release(&OpusApi());
  ResetPluginRegistryForTest();
  SetPluginExeFolderForTest(m_dir);
  WritePng("alice_smile.png");
  WritePng("alice_angry.png");
  ASSERT_TRUE(ShowCharacter(0, "alice,smile", "center", 0));
  ASSERT_TRUE(Sound::Voice::Play("voice/line.opus"));
  ASSERT_TRUE(IsVoicePlaying());
  const auto set_position = reinterpret_cast<void (*)(void*, int)>(
      GetProcAddressSafe(PluginRegistry::Instance().modules.at("velopus.dll"), "FakeAudio_SetPositionMs"));
  ASSERT_NE(set_position, nullptr);
  ASSERT_TRUE(Call("Chara", "addVoiceSync", {Arg("0"), Arg("500"), Arg("alice,angry")}));
  const CharacterSlot& c = GetHostScreen().characters[0];
  // The sync point lies at 500 ms: 480 is still short of it and 510 is past it. The point is
  // noticed in the tick, so each new position is followed by one.
  set_position(OpusApi().voicePlayer, 480);
  TickAnimations(16.0);
  EXPECT_EQ(c.spec, "alice,smile") << "not yet at the point";
  set_position(OpusApi().voicePlayer, 510);
  TickAnimations(16.0);
  EXPECT_EQ(c.spec, "alice,angry");
  // A sync point is used up when it takes effect.
  EXPECT_TRUE(c.timedFaces.empty());
  ResetSoundChannelsForTesting();
  AudioPlayerApi::Release(&OpusApi());
  ResetPluginRegistryForTest();
  SetPluginExeFolderForTest({});
  fs::current_path(old_dir);
}

TEST_F(CharacterLayers, VisiblePercentFiltersAndTrails) {
  WritePng("c.png");
  struct Case {
    int given, stored;
  } clamps[] = {{0, 1}, {-5, 1}, {250, 100}, {60, 60}};
  for (const Case& c : clamps) {
    ASSERT_TRUE(SetCharacterVisiblePercent(2, c.given));
    EXPECT_EQ(GetHostScreen().characters[2].visiblePercent, c.stored) << c.given;
  }
  EXPECT_FALSE(SetCharacterVisiblePercent(10, 50));
  // Pending on an empty layer, taken by the next show and kept by a second.
  ASSERT_TRUE(SetCharacterVisiblePercent(3, 60));
  ASSERT_TRUE(ShowCharacter(3, "c", "", 0));
  EXPECT_EQ(GetHostScreen().characters[3].visiblePercent, 60);
  EXPECT_TRUE(GetHostScreen().pendingVisiblePercent.count(3) == 0);
  ASSERT_TRUE(ShowCharacter(3, "c", "", 0));
  EXPECT_EQ(GetHostScreen().characters[3].visiblePercent, 60);
  // The second show released the texture of the first, so only one is alive.
  EXPECT_EQ(m_sink.live.size(), 1u);
  EXPECT_TRUE(Call("Chara", "setTextureFilter", {Arg("3"), Arg("7")}));
  // An unknown filter value is accepted by the call but stored as -1.
  EXPECT_EQ(GetHostScreen().characters[3].textureFilter, -1);
  EXPECT_TRUE(Call("Character", "setFitOffset", {Arg("C"), Arg("-30")}));
  EXPECT_EQ(GetFitOffset("c"), -30);
  GetFitOffsetTable().clear();
  // Layer 4 is empty, and the filter is refused there; unlike the visible percentage, it does not
  // wait for the next show.
  EXPECT_FALSE(Call("Chara", "setTextureFilter", {Arg("4"), Arg("1")}));
  EXPECT_EQ(m_result, "[Line 1] Chara.setTextureFilter failed");
  // Values out of range are pulled to the nearest limit: count 12 becomes 8, spacing 5 becomes 16,
  // alpha 1.5 becomes 1 and fade -0.2 becomes 0. The spacing's upper limit is 200.
  const StandTrailSettings t = BuildStandTrailSettings(12, 5, 1.5, 1, -0.2);
  EXPECT_EQ(t.count, 8);
  EXPECT_EQ(t.spacingMs, 16);
  EXPECT_FLOAT_EQ(t.alpha, 1.0f);
  EXPECT_EQ(t.blend, 0);
  EXPECT_FLOAT_EQ(t.fade, 0.0f);
  EXPECT_EQ(BuildStandTrailSettings(-1, 500, -1, 2, 2).spacingMs, 200);
}

TEST_F(CharacterLayers, SpritesAndEventCg) {
  WritePng("logo.png", 100, 10);
  WritePng("cg.png");
  SetExtensionOfKind("image", "png");
  // The opacity is set before the show to prove that showing a sprite keeps what the slot already
  // had.
  GetHostScreen().sprites[0].alpha = 0.5f;
  ASSERT_TRUE(Call("Sprite", "show", {Arg("0"), Arg("logo")}));
  const SpriteSlot& sp = GetHostScreen().sprites[0];
  // When the script gives no position, x is stored as -1.
  EXPECT_EQ(sp.x, -1);
  EXPECT_FLOAT_EQ(sp.alpha, 0.5f);
  EXPECT_FALSE(ShowSprite(1, "logo.x", 0, 0));
  EXPECT_FALSE(ShowSprite(8, "logo", 0, 0));
  ASSERT_TRUE(ShowEventCg("cg", 0));
  const int shown = GetHostScreen().eventCg.texture;
  EXPECT_FALSE(Call("EventCG", "show", {Arg("none")}));
  EXPECT_EQ(m_result, "[Line 1] EventCG.show failed");
  // A failed show leaves the event picture alone: both the texture and its name are those of the
  // last success.
  EXPECT_EQ(GetHostScreen().eventCg.texture, shown);
  EXPECT_EQ(GetHostScreen().eventCg.baseName, "cg");
}

using TitleButtons = HostTest;

TEST_F(TitleButtons, ShowAnimationOpacity) {
  GetTitleState().animDurationMs = 300;
  GetTitleState().animStaggerMs = 100;
  GetTitleState().animOffsetX = 40;
  struct Case {
    double ms;
    float opacity;
  } cases[] = {{0, 0.0f}, {199, 0.0f}, {350, 0.875f}, {500, 1.0f}, {900, 1.0f}};
  for (const Case& c : cases) {
    EXPECT_NEAR(TitleButtonAnimation(2, c.ms).opacity, c.opacity, 1e-5) << c.ms;
  }
  // The offset shrinks with the same easing: 0.125 of the way is left, which is 5 of the 40
  // pixels.
  EXPECT_NEAR(TitleButtonAnimation(2, 350).offsetX, 0.125f * 40, 1e-4);
  // The same through the button pass at 350 ms of the fake clock.
  WritePng("b.png", 20, 10);
  WritePng("bg.png");
  // The test supplies the answer that a main window exists, and takes the function away again at
  // the end because the host screen is shared.
  GetHostScreen().surroundings.hasMainWindow = [] { return true; };
  for (const char* id : {"a", "b", "c"}) {
    TitleButtonSpec spec;
    spec.actionId = id;
    spec.normal = "b";
    ASSERT_TRUE(TitleAddButton(spec));
  }
  ASSERT_TRUE(TitleSetBackground("bg"));
  ASSERT_TRUE(Call("Title", "show")) << m_result;
  m_now += 350.0;
  std::vector<SystemUiSprite> sprites;
  AppendTitleButtonPass(false, 0, 0, 1.0f, &sprites);
  ASSERT_EQ(sprites.size(), 3u);
  EXPECT_NEAR(sprites[2].opacity, 0.875f, 1e-5);
  EXPECT_EQ(sprites[2].x, 5);  // r(0.125 x 40)
  GetHostScreen().surroundings.hasMainWindow = nullptr;
}

TEST_F(TitleButtons, StatesSegmentBarsAndSetters) {
  for (const char* name : {"n", "h", "vol_on_normal", "vol_off_normal", "bg"}) WritePng(std::string(name) + ".png");
  TitleButtonSpec spec;
  spec.normal = "n";
  spec.rollover = "h";
  for (int i = 0; i < 5; ++i) {
    spec.actionId = "vol" + std::to_string(i);
    ASSERT_TRUE(TitleAddButton(spec));
  }
  TitleState& t = GetTitleState();
  EXPECT_TRUE(SetTitleSegmentBar("vol", 3, "vol", 5));
  // The value is an index and counts itself in: 3 lights buttons 0 to 3, four in all. That is why
  // -1 is needed below to turn off the whole bar.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(t.buttons[i].normal, i <= 3 ? "vol_on_normal" : "vol_off_normal") << i;
  // The return value tells whether an image changed, so repeating the same setting gives false.
  EXPECT_FALSE(SetTitleSegmentBar("vol", 3, "vol", 5));
  EXPECT_TRUE(Call("Title", "setSegBar", {Arg("vol"), Arg("-1"), Arg("vol"), Arg("5")}));
  EXPECT_EQ(t.buttons[0].normal, "vol_off_normal");
  // An unknown button id is not a failed call: the script command succeeds and only its answer
  // says that nothing was found.
  EXPECT_TRUE(Call("Title", "setSegBar", {Arg("none"), Arg("1"), Arg("vol")}));
  EXPECT_EQ(m_result, "[Line 1] Title.setSegBar: not found");
  // A disabled button without an inactive image is drawn with its normal one;
  // a hovered one with its rollover image.
  ASSERT_TRUE(SetTitleButtonImages("vol0", "n", "h", "", ""));
  t.hoverIndex = 0;
  std::vector<SystemUiSprite> sprites;
  AppendTitleButtonPass(false, 0, 0, 1.0f, &sprites);
  EXPECT_EQ(sprites[0].textureId, t.textures[0].rollover);
  // Spaces around the id are dropped. The button is still hovered at this point, so the next pass
  // also shows that being disabled outranks the rollover image.
  EXPECT_TRUE(Call("Title", "setButtonEnabled", {Arg(" vol0 "), Arg("0")}));
  EXPECT_EQ(m_result, "[Line 1] Title.setButtonEnabled vol0 false");
  sprites.clear();
  AppendTitleButtonPass(false, 0, 0, 2.0f, &sprites);
  EXPECT_EQ(sprites[0].textureId, t.textures[0].normal);
  EXPECT_EQ(sprites[0].width, 8);  // natural width 4 at scale 2
  EXPECT_FALSE(SetTitleButtonEnabled("vol0", false));
  EXPECT_TRUE(Call("Title", "setButtonImages", {Arg("zzz"), Arg("n")}));
  EXPECT_EQ(m_result, "[Line 1] Title.setButtonImages: id not found");
  // What the curves do to the title's fades: api_title_pointer_tests.
  EXPECT_TRUE(Call("Title", "setFadeEasing", {Arg("7"), Arg("9")}));
  EXPECT_EQ(m_result, "[Line 1] Title.setFadeEasing(7, 9) ok");
  SetTitleFadeEasing(1, 2);
  EXPECT_FALSE(Call("Title", "show"));  // no background yet
  EXPECT_EQ(m_result, "[Line 1] Title.show failed");
}

TEST_F(TitleButtons, HoldOffMark) {
  EXPECT_FALSE(TitleHoldOffActive());
  BeginTitleHoldOff();
  m_now += 300.0;
  EXPECT_TRUE(TitleHoldOffActive());
  // Refreshing restarts the period from now. The mark is then still active at 350 ms and gone at
  // 450, whereas without the refresh 650 ms would have passed by the second check.
  RefreshTitleHoldOff();
  m_now += 350.0;
  EXPECT_TRUE(TitleHoldOffActive());
  m_now += 100.0;
  EXPECT_FALSE(TitleHoldOffActive());
  RefreshTitleHoldOff();  // a cleared mark stays cleared
  EXPECT_FALSE(TitleHoldOffActive());
}

}  // namespace
}  // namespace torvex::testing

namespace torvex::testing {
namespace {

TEST_F(TitleButtons, MenuBarFilterAndTag) {
  // The filter takes a name or a number: TITLE stands for 2, and a number is stored as given.
  EXPECT_TRUE(Call("MenuBar", "setSystemFilter", {Arg("TITLE")}));
  EXPECT_EQ(m_result, "[Line 1] MenuBar.setSystemFilter=2");
  EXPECT_TRUE(Call("MenuBar", "setSystemFilter", {Arg("5")}));
  EXPECT_EQ(GetMenuBarState().systemFilter, 5);
  EXPECT_TRUE(Call("MenuBar", "setScope", {Arg("both")}));
  EXPECT_EQ(m_result, "[Line 1] MenuBar.setScope both");
  EXPECT_TRUE(Call("MenuBar", "setScope", {Arg("7")}));
  EXPECT_EQ(m_result, "[Line 1] MenuBar.setScope unknown");
  MenuBarState& m = GetMenuBarState();
  m.mode = 2;
  // The filter works as a bit mask against the system tag: 2 and tag 1 share no bit, so the bar is
  // not allowed, while tag 3 contains the 2 and is.
  m.systemFilter = 2;
  m.slide = 0.5f;
  m.slideDirection = 1;
  EXPECT_TRUE(Call("MenuBar", "setSystemTag", {Arg("1")}));
  EXPECT_FALSE(m.allowed);
  // Losing permission cancels a slide in progress and puts the bar fully away, instead of letting
  // it slide out.
  EXPECT_EQ(m.slide, 0.0f);
  EXPECT_EQ(m.slideDirection, 0);
  SetMenuBarSystemTag(3);
  EXPECT_TRUE(m.allowed);
  m.slide = 1.0f;
  EXPECT_TRUE(Call("MenuBar", "show"));
  // The bar is already fully out at 1.0, so showing it starts no slide.
  EXPECT_EQ(m.slideDirection, 0);
  m.slide = 0.25f;
  ShowMenuBarSlide();
  EXPECT_EQ(m.slideDirection, 1);
  // A bar that is partly out slides on from where it stands, so it does not jump back to 0 first.
  EXPECT_FLOAT_EQ(m.slideStartValue, 0.25f);
  EXPECT_TRUE(Call("MenuBar", "setSlideDuration", {Arg("1")}));
  EXPECT_EQ(m.slideDurationMs, 1);
}

}  // namespace
}  // namespace torvex::testing
