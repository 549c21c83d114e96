// The frame tickers under a manual clock: BGM ducking, the per-frame hub's
// time step, the screen camera (shake, bound view) and the menu bar slide.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "api_host_test_util.h"
#include "runtime/api/host/bgm_ducking.h"
#include "runtime/api/host/character_layers.h"
#include "runtime/api/host/screen_camera.h"
#include "runtime/api/host/script_host_helpers.h"
#include "runtime/api/host/title_screen.h"
#include "runtime/api/host/view_and_settings.h"
#include "runtime/media/sound_settings.h"
#include "runtime/effects/screen_effects.h"
#include "runtime/render/menu_bar.h"
#include "runtime/render/script_sprites.h"
#include "runtime/text/reading_settings.h"

namespace torvex::testing {
namespace {

TEST(ValueFadeTest, InterpolatesAndRestartsFromTheCurrentValue) {
  VolumeFade fade;
  VolumeFade::StartTo(&fade, 0.2f, 1000, 400);
  EXPECT_FLOAT_EQ(VolumeFade::ValueAt(fade, 900), 1.0f);
  EXPECT_FLOAT_EQ(VolumeFade::ValueAt(fade, 1200), 0.6f);
  EXPECT_FLOAT_EQ(VolumeFade::ValueAt(fade, 1400), 0.2f);
  // Turning back halfway starts from where the fade stood.
  VolumeFade::StartTo(&fade, 1.0f, 1200, 100);
  EXPECT_FLOAT_EQ(fade.from, 0.6f);
  EXPECT_FLOAT_EQ(VolumeFade::ValueAt(fade, 1250), 0.8f);
  // Out-of-range targets are clamped; no duration jumps at once.
  VolumeFade::StartTo(&fade, 3.0f, 2000, 0);
  EXPECT_FLOAT_EQ(fade.from, 1.0f);
  EXPECT_FLOAT_EQ(VolumeFade::ValueAt(fade, 2000), 1.0f);
  VolumeFade::StartTo(&fade, -1.0f, 2000, 0);
  EXPECT_FLOAT_EQ(VolumeFade::ValueAt(fade, 1999), 0.0f);
}

TEST(BgmDuckingTest, DucksWhileAVoicePlaysAndReleasesAfter) {
  // The gains are scaled by the master volume: full, as in a fresh run,
  // whatever an earlier test set.
  GetPlayerVolumes() = PlayerVolumes{};
  BgmVolumeState d;
  d.duckingEnabled = true;
  d.duckingFadeInMs = 100;
  d.duckingFadeOutMs = 200;
  d.lastApplied = 1.0f;
  std::vector<float> applied;
  auto apply = [&](float level) {
    applied.push_back(level);
    d.lastApplied = level;
  };
  StepBgmDucking(&d, false, 30, 0, apply);
  EXPECT_TRUE(applied.empty());  // nothing moves without a voice
  StepBgmDucking(&d, true, 30, 1000, apply);
  StepBgmDucking(&d, true, 30, 1050, apply);
  StepBgmDucking(&d, true, 30, 1100, apply);
  ASSERT_EQ(applied.size(), 2u);
  EXPECT_FLOAT_EQ(applied[0], 0.65f);
  EXPECT_FLOAT_EQ(applied[1], 0.3f);
  StepBgmDucking(&d, true, 30, 1150, apply);
  EXPECT_EQ(applied.size(), 2u);  // a steady level is not sent again
  StepBgmDucking(&d, false, 30, 2000, apply);
  StepBgmDucking(&d, false, 30, 2200, apply);
  EXPECT_FLOAT_EQ(applied.back(), 1.0f);
  // Switched off, a voice leaves the BGM alone.
  d.duckingEnabled = false;
  applied.clear();
  StepBgmDucking(&d, true, 30, 3000, apply);
  StepBgmDucking(&d, true, 30, 3500, apply);
  EXPECT_TRUE(applied.empty());
}

using FrameHub = HostTest;

TEST_F(FrameHub, StepsSixteenFirstAndAtMostHundredAfterAStall) {
  ImageLayer& l = GetHostScreen().layers[0];
  l.shown = true;
  l.transition = 1;
  l.fadeCurve = 1;
  l.durationMs = 500;
  ImageLayer& s = GetHostScreen().layers[1];
  s.shown = s.scrolling = true;
  s.scrollVelocityX = 2;
  TickScreenAnimations();  // no previous tick: 16 ms
  EXPECT_FLOAT_EQ(l.elapsedMs, 16.0f);
  m_now += 5000.0;  // a stall moves by 100 ms only
  TickScreenAnimations();
  EXPECT_FLOAT_EQ(l.elapsedMs, 116.0f);
  TickScreenAnimations();  // the clock stood still
  EXPECT_FLOAT_EQ(l.elapsedMs, 132.0f);
  for (int i = 0; i < 2; ++i) {
    m_now += 59.0;
    TickScreenAnimations();
  }
  EXPECT_FLOAT_EQ(l.elapsedMs, 250.0f);
  EXPECT_NEAR(l.opacity, 0.875f, 1e-5);  // ease-out cubic halfway
  s.scrollX = 0;
  m_now += 33.333332;  // two frames' worth of scroll in one
  TickScreenAnimations();
  EXPECT_NEAR(s.scrollX, 4.0f, 1e-3);
}

TEST(CameraShakeTest, DecayModesAndDirections) {
  CameraShake shake;
  shake.on = true;
  shake.durationMs = 400;
  shake.amplitude = 10;
  float dx = 0, dy = 0, peak_none = 0;
  for (int direction : {0, 1, 2}) {
    shake.direction = direction;
    for (double e = 200; e < 400; e += 1) {
      shake.decay = 2;  // cubed: at most 10 x 0.125 from half-way on
      CameraShakeOffset(shake, e, &dx, &dy);
      ASSERT_LE(std::fabs(dx), 1.25f + 1e-4f);
      ASSERT_LE(std::fabs(dy), 1.25f + 1e-4f);
      if (direction == 1) {
        ASSERT_EQ(dy, 0.0f);
      }
      if (direction == 2) {
        ASSERT_EQ(dx, 0.0f);
      }
      shake.decay = 1;  // no decay
      CameraShakeOffset(shake, e, &dx, &dy);
      peak_none = std::max({peak_none, std::fabs(dx), std::fabs(dy)});
    }
  }
  EXPECT_GT(peak_none, 9.0f);
  shake.decay = 0;
  CameraShakeOffset(shake, 200, &dx, &dy);  // linear: half the amplitude
  EXPECT_LE(std::fabs(dx), 5.0f);
  CameraShakeOffset(shake, 400, &dx, &dy);
  EXPECT_EQ(dx, 0.0f);
  EXPECT_EQ(dy, 0.0f);
}

TEST(CameraBoundTest, WorldSizeAndClamp) {
  struct WorldCase {
    int w, h;
    float ww, wh;
  } worlds[] = {{0, 0, 1280, 720},      {2560, 720, 2560, 720}, {1000, 1000, 1280, 720},
                {720, 2000, 1280, 3555.5557f}, {1280, 720, 1280, 720}};
  for (const WorldCase& c : worlds) {
    float ww = 0, wh = 0;
    CameraWorldSize(c.w, c.h, &ww, &wh);
    EXPECT_FLOAT_EQ(ww, c.ww) << c.w << "x" << c.h;
    EXPECT_FLOAT_EQ(wh, c.wh) << c.w << "x" << c.h;
  }
  struct ClampCase {
    float x, zoom, expect;
  } clamps[] = {{-500, 1, 0}, {5000, 1, 1280}, {700, 1, 700}, {-500, 2, -320}, {5000, 2, 1600}, {900, 0.25f, 640}};
  for (const ClampCase& c : clamps) {
    CameraView v{c.x, 50, c.zoom, 0};
    ClampCameraToWorld(2560, 720, &v);
    EXPECT_FLOAT_EQ(v.x, c.expect) << c.x << " at zoom " << c.zoom;
  }
  CameraView v{0, 500, 1, 0};  // a 720-high world keeps y at rest
  ClampCameraToWorld(2560, 720, &v);
  EXPECT_FLOAT_EQ(v.y, 0.0f);
  CameraView bad{5000, 0, std::nanf(""), 0};  // left alone without a usable zoom
  ClampCameraToWorld(2560, 720, &bad);
  EXPECT_FLOAT_EQ(bad.x, 5000.0f);
}

TEST_F(FrameHub, PublishesTheBoundShakenViewAndResets) {
  ImageLayer& bg = GetHostScreen().layers[0];
  bg.shown = true;
  bg.width = 2560;
  bg.height = 720;
  SetCameraClampToBackground(true);
  SetCamera(5000, 0, 2, 0);
  EXPECT_FLOAT_EQ(GetPublishedCameraView().x, 1600.0f);
  EXPECT_FLOAT_EQ(GetPublishedCameraView().zoom, 2.0f);
  const std::uint64_t generation = GetCameraViewGeneration();
  TickScreenAnimations();
  EXPECT_EQ(GetCameraViewGeneration(), generation);  // unchanged view: not published again
  StartCameraShake(300, 10, 1, 0);
  m_now += 10;
  TickScreenAnimations();
  EXPECT_NE(GetPublishedCameraView().x, 1600.0f);
  EXPECT_GT(GetCameraViewGeneration(), generation);
  m_now += 300;
  TickScreenAnimations();
  EXPECT_FALSE(GetScreenCameraExtras().shake.on);
  EXPECT_FLOAT_EQ(GetPublishedCameraView().x, 1600.0f);
  GetCameraTween().Start(0, 0, 40, 0, 1000);
  StartCameraShake(1000, 5, 0, 0);
  ResetScreenCamera();
  SetCameraClampToBackground(false);
  const CameraView rest = GetPublishedCameraView();
  EXPECT_FALSE(GetCameraTween().active);
  EXPECT_FALSE(GetScreenCameraExtras().shake.on);
  EXPECT_EQ(rest.x, 0.0f);
  EXPECT_EQ(rest.y, 0.0f);
  EXPECT_EQ(rest.zoom, 1.0f);
}

TEST_F(FrameHub, QuakeShakesTheCameraScaledByTheShakeSetting) {
  SetQuakeSink(StartScreenQuake);
  ReadingSettings& settings = ReadingSettings::Instance();
  const int kept = settings.fxShake;
  settings.fxShake = 50;
  const CameraShake& shake = GetScreenCameraExtras().shake;
  SetPendingQuakeOptions(1, 2);
  EffectQuake(300, 13);
  EXPECT_TRUE(shake.on);
  EXPECT_FLOAT_EQ(shake.amplitude, 7.0f);  // 6.5 rounded
  EXPECT_EQ(shake.direction, 1);
  EXPECT_EQ(shake.decay, 2);
  EffectQuake(300, 12);  // the options were used once
  EXPECT_EQ(shake.direction, 0);
  EXPECT_EQ(shake.decay, 0);
  settings.fxShake = 0;  // shaking switched off stops the running one
  EffectQuake(300, 12);
  EXPECT_FALSE(shake.on);
  settings.fxShake = kept;
  SetQuakeSink(nullptr);
}

TEST_F(FrameHub, TimedFacesFireWithTheVoiceAndAreDroppedWithout) {
  WritePng("alice_smile.png");
  WritePng("alice_angry.png");
  WritePng("alice_sad.png");
  ASSERT_TRUE(ShowCharacter(0, "alice,smile", "center", 0));
  CharacterSlot& c = GetHostScreen().characters[0];
  const VoiceState voice{true, -1};
  c.timedFaces = {{30, 1, "alice,angry"}};
  GetHostScreen().surroundings.voice = [&] { return voice; };
  for (int i = 0; i < 4; ++i) TickAnimations(100.0);  // through the frame tick
  EXPECT_EQ(c.spec, "alice,smile");
  ASSERT_EQ(c.timedFaces.size(), 1u);
  TickAnimations(100.0);  // 30 frames = 500 ms
  EXPECT_EQ(c.spec, "alice,angry");
  EXPECT_TRUE(c.timedFaces.empty());
  GetHostScreen().surroundings.voice = nullptr;
  // No voice: the schedule is dropped once its counter passes 100 ms.
  c.timedFaces = {{30, 1, "alice,sad"}};
  TickTimedFaces(60.0, VoiceState{});
  EXPECT_EQ(c.timedFaces.size(), 1u);
  TickTimedFaces(60.0, VoiceState{});
  EXPECT_TRUE(c.timedFaces.empty());
  TickTimedFaces(600.0, VoiceState{true, -1});
  EXPECT_EQ(c.spec, "alice,angry");
  // At a voice position: the first fires, the second waits for its time.
  c.timedFaces = {{1000, 0, "alice,sad"}, {2000, 0, "alice,smile"}};
  TickTimedFaces(16.0, VoiceState{true, 900});
  EXPECT_EQ(c.spec, "alice,angry");
  TickTimedFaces(16.0, VoiceState{true, 1200});
  EXPECT_EQ(c.spec, "alice,sad");
  EXPECT_EQ(c.timedFaces.size(), 2u);
  TickTimedFaces(16.0, VoiceState{true, 2000});
  EXPECT_EQ(c.spec, "alice,smile");
  EXPECT_TRUE(c.timedFaces.empty());
}

TEST_F(FrameHub, MenuBarSlidesInAndOut) {
  GetMenuBarLook().active = true;
  MenuBarState& m = GetMenuBarState();
  m = MenuBarState{};
  ShowMenuBarSlide();
  TickMenuBarSlide();
  EXPECT_EQ(m.slideDirection, 1) << "a tick in the instant the slide began does not end it";
  m_now += 125;
  EXPECT_TRUE(TickMenuBarSlide());
  EXPECT_FLOAT_EQ(m.slide, 0.75f);
  m_now += 200;
  TickMenuBarSlide();
  EXPECT_FLOAT_EQ(m.slide, 1.0f);
  EXPECT_EQ(m.slideDirection, 0);
  EXPECT_FALSE(TickMenuBarSlide());
  m.slideDirection = -1;
  m.slideStartValue = 1;
  m.slideStartTick = m_now;
  m_now += 125;
  TickMenuBarSlide();
  EXPECT_FLOAT_EQ(m.slide, 0.25f);
  m_now += 124;  // below 0.001 snaps to 0
  TickMenuBarSlide();
  EXPECT_EQ(m.slide, 0.0f);
  EXPECT_EQ(m.slideDirection, 0);
  m.slideDurationMs = 0;  // no duration: done at once
  ShowMenuBarSlide();
  TickMenuBarSlide();
  EXPECT_EQ(m.slide, 1.0f);
  m = MenuBarState{};
  GetMenuBarLook() = MenuBarLook{};
}

}  // namespace
}  // namespace torvex::testing
