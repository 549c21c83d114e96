// The screen's self-running animations under the host's fake clock and a
// recording render core: the event CG's overlay fades and pan/zoom, lip sync,
// the screen colour's hand-over, timed FX items, the battle effect's screen
// copy, the speaker focus and the layer animator pass.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "api_host_test_util.h"
#include "platform/clock.h"
#include "render/recording_frame_target.h"
#include "runtime/api/host/character_layers.h"
#include "runtime/api/host/layer_animators.h"
#include "runtime/api/host/screen_camera.h"
#include "runtime/api/host/stand_motion.h"
#include "runtime/api/host/title_screen.h"
#include "runtime/api/scenario_host_services.h"
#include "runtime/effects/fx_items.h"
#include "runtime/media/audio_channels.h"
#include "runtime/effects/battle/hit_stop.h"
#include "runtime/render/battle_shatter.h"
#include "runtime/render/draw_canvas.h"
#include "runtime/media/lip_interval.h"
#include "runtime/screens/character_services.h"
#include "runtime/screens/character_state.h"
#include "runtime/screens/gallery_services.h"

namespace torvex::testing {
namespace {

class ScreenAnimation : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    UseFrameTarget(&m_target);
    SetExtensionOfKind("image", "png");
    GetHostScreen().surroundings.voice = [this] { return VoiceState{m_voice, 0}; };
  }
  void TearDown() override {
    GetHostScreen().surroundings.voice = nullptr;
    ClearLipSyncParts();
    ClearLipSyncActive();
    SetLipInterval(100);
    GetSpeakerFocus() = SpeakerFocusState{};
    SpeakerFocus::Get() = SpeakerFocus{};
    HostTest::TearDown();
    SetComposedFrameTargetForTest(nullptr);
  }
  int Compositions() const { return m_target.handOvers + m_target.clears; }
  RecordingFrameTarget m_target;
  bool m_voice = false;
};

TEST_F(ScreenAnimation, EventCgOverlaysFadeBetweenTheirStartAndTarget) {
  for (const char* name : {"cg", "diff", "face"}) WritePng(std::string(name) + ".png", 64, 36);
  const EventCgState& cg = GetHostScreen().eventCg;
  EXPECT_FALSE(ChangeEventCg("diff", 100, "crossfade"));  // no base showing
  EXPECT_FALSE(MoveEventCg(0, 0, 100, 0));
  EXPECT_FALSE(SetEventCgLayer("cg", "diff", 4, 255, 0));
  EXPECT_FALSE(SetEventCgLayer("cg", "diff", -1, 255, 0));
  EXPECT_FALSE(cg.shown);

  // A layer without a base shows the base at once; the layer fades 0 -> 1.
  ASSERT_TRUE(SetEventCgLayer("cg", "diff", 1, 255, 400));
  EXPECT_TRUE(cg.shown);
  EXPECT_EQ(cg.fading, 0);
  EXPECT_FLOAT_EQ(cg.alpha, 1.0f);
  const EventCgOverlay& o = cg.overlays[1];
  EXPECT_FLOAT_EQ(o.alpha, 0.0f);
  EXPECT_TRUE(IsEventCgLayerAnimating());
  EXPECT_TRUE(TickEventCg(100));
  EXPECT_FLOAT_EQ(o.alpha, 0.25f);
  TickEventCg(300);
  EXPECT_FLOAT_EQ(o.alpha, 1.0f);
  EXPECT_EQ(o.fading, 0);
  EXPECT_FALSE(IsEventCgLayerAnimating());
  EXPECT_FALSE(TickEventCg(16));  // nothing runs

  // Again on a shown layer: from where it stands to alpha / 255.
  ASSERT_TRUE(SetEventCgLayer("other-base-is-ignored", "diff", 1, 51, 200));
  TickEventCg(100);
  EXPECT_FLOAT_EQ(o.alpha, 0.6f);
  TickEventCg(100);
  EXPECT_FLOAT_EQ(o.alpha, 0.2f);

  // Change fades layer 0 in, or cuts.
  ASSERT_TRUE(ChangeEventCg("face", 300, "crossfade"));
  EXPECT_FLOAT_EQ(cg.overlays[0].alpha, 0.0f);
  TickEventCg(150);
  EXPECT_FLOAT_EQ(cg.overlays[0].alpha, 0.5f);
  ASSERT_TRUE(ChangeEventCg("diff", 300, "cut"));
  EXPECT_FLOAT_EQ(cg.overlays[0].alpha, 1.0f);
  EXPECT_EQ(cg.overlays[0].path, "diff");

  // A layer fading out is cleared with its texture at the end.
  GetHostScreen().eventCg.overlays[1].fading = 2;
  GetHostScreen().eventCg.overlays[1].fadeElapsedMs = 0;
  const int layer_texture = o.texture;
  TickEventCg(100);
  EXPECT_FLOAT_EQ(o.alpha, 0.5f);  // 1 - progress, whatever it stood at
  TickEventCg(100);
  EXPECT_FALSE(o.shown);
  EXPECT_EQ(m_sink.live.count(layer_texture), 0u);

  // The whole picture fading out takes its layers along.
  const std::vector<int> pictures = {cg.texture, cg.overlays[0].texture};
  HideEventCgLayerMs(100);
  TickEventCg(50);
  RebuildSystemUiSprites();
  const auto drawn = m_target.Drawn();
  ASSERT_EQ(drawn.size(), 2u);  // base and layer 0, both at half the overall alpha
  EXPECT_FLOAT_EQ(drawn[1].opacity, 0.5f);
  TickEventCg(50);
  EXPECT_FALSE(cg.shown);
  for (int id : pictures) EXPECT_EQ(m_sink.live.count(id), 0u) << id;
}

TEST_F(ScreenAnimation, EventCgPansAndZoomsWithSmoothstepAndSnapsAtTheEnd) {
  WritePng("cg.png", 64, 36);
  ASSERT_TRUE(ShowEventCg("cg", 0));
  ASSERT_TRUE(MoveEventCg(200, 100, 200, 1000));
  const EventCgState& cg = GetHostScreen().eventCg;
  EXPECT_FLOAT_EQ(cg.viewX, 0.0f);
  EXPECT_TRUE(IsEventCgLayerAnimating());
  struct Step {
    double ms;
    float x, y, zoom;
  } steps[] = {{250, 31.25f, 15.625f, 1.15625f}, {250, 100, 50, 1.5f}, {700, 200, 100, 2.0f}};
  for (const Step& s : steps) {
    TickEventCg(s.ms);
    EXPECT_FLOAT_EQ(cg.viewX, s.x) << s.ms;
    EXPECT_FLOAT_EQ(cg.viewY, s.y) << s.ms;
    EXPECT_FLOAT_EQ(static_cast<float>(cg.zoom), s.zoom) << s.ms;
  }
  EXPECT_FALSE(cg.moving);

  // The hub drives it with its own time step and composes the frame.
  ASSERT_TRUE(MoveEventCg(16, 0, 100, 32));
  const int before = Compositions();
  TickScreenAnimations();  // first call: 16 ms
  EXPECT_FLOAT_EQ(cg.viewX, 200.0f + (16.0f - 200.0f) * 0.5f);
  EXPECT_GT(Compositions(), before);
  m_now += 16;
  TickScreenAnimations();
  EXPECT_FLOAT_EQ(cg.viewX, 16.0f);
  // Drawn 20x the picture at zoom 1, moved left by 20 x 16 design pixels.
  const auto drawn = m_target.Drawn();
  ASSERT_EQ(drawn.size(), 1u);
  EXPECT_EQ(drawn[0].width, 1280);
  EXPECT_EQ(drawn[0].x, -320);

  // The zoom is clamped to 0.1..10 and set at once without a duration.
  for (const auto& [percent, zoom] : {std::pair{5.0, 0.1f}, std::pair{5000.0, 10.0f}}) {
    ASSERT_TRUE(MoveEventCg(0, 0, percent, 0));
    EXPECT_FLOAT_EQ(static_cast<float>(cg.zoom), zoom);
    EXPECT_FALSE(cg.moving);
  }
}

TEST_F(ScreenAnimation, AScenarioSkipFinishesFadesAndPans) {
  WritePng("cg.png", 64, 36);
  WritePng("hero.png", 8, 16);
  ASSERT_TRUE(ShowEventCg("cg", 30));
  ASSERT_TRUE(MoveEventCg(40, 20, 150, 5000));
  ASSERT_TRUE(ShowCharacter(3, "hero", "left", 60));
  GetHostScreen().layers[2] = ImageLayer{};
  GetHostScreen().layers[2].shown = true;
  GetHostScreen().layers[2].transition = 1;
  GetHostScreen().layers[2].durationMs = 800;
  const int before = Compositions();
  TickBgLayers(100000.0f);
  TickCharaLayers(100000.0f);
  TickImageFades(100000.0f);
  EXPECT_EQ(Compositions(), before + 3);
  const EventCgState& cg = GetHostScreen().eventCg;
  EXPECT_EQ(cg.fading, 0);
  EXPECT_FLOAT_EQ(cg.viewX, 40.0f);
  EXPECT_FLOAT_EQ(static_cast<float>(cg.zoom), 1.5f);
  EXPECT_EQ(GetHostScreen().characters[3].fading, 0);
  EXPECT_EQ(GetHostScreen().layers[2].transition, 0);
  EXPECT_FALSE(IsEventCgLayerAnimating());
}

TEST_F(ScreenAnimation, LipSyncCyclesMouthsWhileTheVoicePlaysAndGivesTheFaceBack) {
  for (const char* name : {"hero_a", "hero_b", "m1", "m2", "m3"}) WritePng(std::string(name) + ".png", 8, 16);
  ASSERT_TRUE(ShowCharacter(0, "hero_a", "center", 0));
  ASSERT_TRUE(SetCharacterVoiceId(0, "Hero"));
  RegisterLipSyncParts("hero", {"m1", "m2", "m3"});
  StartLipSync("hero");
  const CharacterSlot& c = GetHostScreen().characters[0];

  // Without a voice the mouth stays shut and the lip sync stays armed.
  for (int i = 0; i < 3; ++i) TickAnimations(16);
  EXPECT_EQ(c.spec, "hero_a");
  EXPECT_EQ(c.lipFrame, -1);
  EXPECT_TRUE(IsLipSyncActive("hero"));

  // The first mouth on the voice's first tick, then the next one whenever
  // 100 ms have gathered since the last change (a frame's remainder is
  // dropped), round again after the third.
  m_voice = true;
  struct Step {
    double ms;
    const char* face;
  } steps[] = {{16, "m1"}, {50, "m1"}, {50, "m2"}, {99, "m2"}, {1, "m3"}, {60, "m3"}, {60, "m1"}, {99, "m1"}, {1, "m2"}};
  for (const Step& s : steps) {
    TickAnimations(s.ms);
    EXPECT_EQ(c.spec, s.face) << s.ms;
  }
  SetLipInterval(5);  // clamped to 16
  TickAnimations(16);
  EXPECT_EQ(c.spec, "m3");

  // A timed face firing meanwhile is the face given back.
  GetHostScreen().characters[0].timedFaces.push_back({1, 1, "hero_b", false});
  TickAnimations(17);
  m_voice = false;
  TickAnimations(16);
  EXPECT_EQ(c.spec, "hero_b");
  EXPECT_EQ(c.lipFrame, -1);
  EXPECT_FALSE(IsLipSyncActive("hero"));  // one voice only
  m_voice = true;
  TickAnimations(200);
  EXPECT_EQ(c.spec, "hero_b");
}

// Hiding a layer, at once or by a fade-out, takes its pictures away but
// keeps what the slot was given: the voice id drives the lip sync again
// once the layer is shown anew, and the last spec stays.
TEST_F(ScreenAnimation, HideKeepsTheVoiceIdAndTheLastSpec) {
  for (const char* name : {"hero_a", "m1"}) WritePng(std::string(name) + ".png", 8, 16);
  RegisterLipSyncParts("hero", {"m1"});
  const CharacterSlot& c = GetHostScreen().characters[3];
  ASSERT_TRUE(SetCharacterVoiceId(3, "hero"));
  for (const int frames : {0, 6}) {
    ASSERT_TRUE(ShowCharacter(3, "hero_a", "left", 0));
    ASSERT_TRUE(HideCharacterLayer(3, frames));
    TickAnimations(100);
    EXPECT_FALSE(c.shown) << frames;
    EXPECT_EQ(c.texture, 0) << frames;
    EXPECT_TRUE(c.id.empty()) << frames;
    EXPECT_EQ(c.spec, "hero_a") << frames;
    EXPECT_EQ(c.voiceId, "hero") << frames;
  }
  ASSERT_TRUE(ShowCharacter(3, "hero_a", "left", 0));
  StartLipSync("hero");
  m_voice = true;
  TickAnimations(16);
  EXPECT_EQ(c.spec, "m1");
}

TEST_F(ScreenAnimation, TimedFxItemsExpireAndOthersStay) {
  ManualClock clock;
  std::vector<std::int32_t> released;
  FxTextureFactory factory;
  factory.release = [&](std::int32_t id) { released.push_back(id); };
  SetFxTextureFactory(factory);
  FxItem& timed = FxItemCreate("flash", 7, 8, 8);
  timed.animated = true;
  timed.delay = timed.fadeIn = timed.hold = timed.fadeOut = 100;
  FxItem& batch = FxItemCreate("batch", 8, 8, 8);
  batch.animated = batch.inOpenBatch = true;  // its clock starts when the batch closes
  FxItemCreate("still", 9, 8, 8);

  clock.AdvanceMs(399);
  int before = Compositions();
  TickScreenAnimations();
  EXPECT_NE(FxItemFind("flash"), nullptr);
  EXPECT_GT(Compositions(), before);  // items remain: composed every frame
  clock.AdvanceMs(1);
  TickScreenAnimations();
  EXPECT_EQ(FxItemFind("flash"), nullptr);
  EXPECT_EQ(released, std::vector<std::int32_t>{7});
  EXPECT_EQ(FxItems().size(), 2u);
  FxItemDestroy("batch");
  FxItemDestroy("still");
  before = Compositions();
  TickScreenAnimations();
  EXPECT_EQ(Compositions(), before);  // nothing left, nothing composed
  SetFxTextureFactory({});
}

TEST_F(ScreenAnimation, BattleSnapshotEndsWithItsTimeAndSpeakerFocusRecomposes) {
  ManualClock clock;
  BattleFxScreenState& b = GetBattleFxScreenState();
  b = BattleFxScreenState{};  // no backdrop, no pieces: only the copy is held
  const std::uint8_t px[4] = {};
  b.snapshotTexture = m_target.CreateSystemUiTextureFromBgra32(px, 1, 1, 4);
  b.active = true;
  // The shatter runs on the freeze-aware clock: a hit-stop of 50 ms holds it.
  battle::ResetHitStopForTesting();
  b.startMs = battle::GetFreezeAwareClockMs();
  b.endMs = b.startMs + 100;
  int before = Compositions();
  TickScreenAnimations();
  EXPECT_TRUE(b.active);
  EXPECT_GT(Compositions(), before);
  battle::HitStop(50, nullptr);
  // Steps stop short of and just past the end: the clock is fractional
  // milliseconds, so landing exactly on it may fall either side.
  clock.AdvanceMs(100);
  TickScreenAnimations();
  EXPECT_TRUE(b.active);
  clock.AdvanceMs(49);
  TickScreenAnimations();
  EXPECT_TRUE(b.active);
  clock.AdvanceMs(2);
  TickScreenAnimations();
  EXPECT_FALSE(b.active);
  battle::ResetHitStopForTesting();
  EXPECT_TRUE(m_target.live.empty());
  before = Compositions();
  TickScreenAnimations();
  EXPECT_EQ(Compositions(), before);

  // A changed focus setting is composed once.
  GetSpeakerFocus().dirty = true;
  TickScreenAnimations();
  EXPECT_EQ(Compositions(), before + 1);
  EXPECT_FALSE(GetSpeakerFocus().dirty);
  TickScreenAnimations();
  EXPECT_EQ(Compositions(), before + 1);
  // A slot dimming towards its level is composed until it is there.
  SpeakerFocus& f = SpeakerFocus::Get();
  f.fadeMs = 200;
  f.BrightnessFor(0, "hero", m_now);
  f.enabled = f.lineActive = f.focusActive = true;
  f.percent = 50;
  f.target = "guide";
  f.BrightnessFor(0, "hero", m_now);
  m_now += 150;
  TickScreenAnimations();
  EXPECT_EQ(Compositions(), before + 2);
  m_now += 50;
  TickScreenAnimations();
  EXPECT_EQ(Compositions(), before + 2);
}

TEST_F(ScreenAnimation, LayerAnimatorsRunTheTickersAndResyncChangedCanvases) {
  GetDrawCanvas() = DrawCanvas{};
  GetCanvasTextureCache() = CanvasTextureCache{};
  WritePng("bg.png", 32, 18);
  ASSERT_TRUE(ShowEventCg("bg", 200));
  TickLayerAnimators();  // the screen tickers come first
  EXPECT_FLOAT_EQ(GetHostScreen().eventCg.fadeElapsedMs, 16.0f);

  const int id = GetDrawCanvas().CreateTarget(16, 16);
  ASSERT_GT(GetRenderTargetTexture(id), 0);
  const CanvasTextureEntry& entry = GetCanvasTextureCache().targets.at(id);
  const int texture = entry.texture;
  GetDrawCanvas().targets.at(id)->AddShape(1, 0, 0, 8, 8, 1, 255, 0, 0, 255);
  int updates = m_target.updates, before = Compositions();
  TickLayerAnimators();
  EXPECT_EQ(entry.revision, GetDrawCanvas().targets.at(id)->revision);
  EXPECT_EQ(m_target.updates, updates + 1);
  EXPECT_EQ(entry.texture, texture);
  EXPECT_EQ(Compositions(), before + 1);  // only the fade: rewritten in place needs no new list

  // Made under a lost device: left for its next use to make anew.
  ++m_target.deviceGeneration;
  GetDrawCanvas().targets.at(id)->AddShape(1, 0, 0, 4, 4, 1, 0, 255, 0, 255);
  updates = m_target.updates;
  TickLayerAnimators();
  EXPECT_EQ(m_target.updates, updates);
  EXPECT_NE(entry.revision, GetDrawCanvas().targets.at(id)->revision);

  // The screen canvas changed: composed; under the title by the title's
  // own rebuild, at its pace.
  m_now += 300;
  TickLayerAnimators();  // the fade ends
  GetDrawCanvas().AddShape(1, 0, 0, 8, 8, 1, 255, 0, 0, 255);
  EXPECT_TRUE(UpdateRenderTargets());
  EXPECT_FALSE(UpdateRenderTargets());
  SetTitleRebuildCostForTest(0);
  GetTitleState().showing = true;
  GetDrawCanvas().AddShape(1, 0, 0, 8, 8, 1, 255, 0, 0, 255);
  EXPECT_TRUE(UpdateRenderTargets());
  GetDrawCanvas().AddShape(1, 0, 0, 8, 8, 1, 255, 0, 0, 255);
  EXPECT_FALSE(UpdateRenderTargets()) << "not again within the title's interval";
  m_now += 40;
  EXPECT_TRUE(UpdateRenderTargets());
  GetTitleState().showing = false;
  SetTitleRebuildCostForTest(-1);
  EXPECT_FALSE(UpdateRenderTargets());

  // A destroyed target: composed again without its texture, once.
  GetDrawCanvas().DestroyTarget(id);
  EXPECT_TRUE(UpdateRenderTargets());
  EXPECT_FALSE(UpdateRenderTargets());
  GetDrawCanvas() = DrawCanvas{};
  GetCanvasTextureCache() = CanvasTextureCache{};
}

// A picture given a render target's handle (RenderTarget.getTexture) shows
// the target's canvas: the title's picture pass draws the canvas texture.
TEST_F(ScreenAnimation, ARenderTargetHandleShowsTheTargetsCanvas) {
  GetDrawCanvas() = DrawCanvas{};
  GetCanvasTextureCache() = CanvasTextureCache{};
  const int id = GetDrawCanvas().CreateTarget(16, 16);
  const int handle = GetRenderTargetTexture(id);
  ASSERT_EQ(handle, id + kRenderTargetHandleBase);
  const int texture = GetCanvasTextureCache().targets.at(id).texture;
  ASSERT_GT(texture, 0);
  TitleImage image;
  image.id = "canvas";
  image.texture = handle;
  image.width = image.height = 16;
  GetTitleState().images = {image};
  std::vector<SystemUiSprite> list;
  AppendTitleImagePass(false, 0.0f, 0.0f, 1.0f, &list);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].textureId, texture);
  GetTitleState().images.clear();
  GetDrawCanvas() = DrawCanvas{};
  GetCanvasTextureCache() = CanvasTextureCache{};
}

}  // namespace
}  // namespace torvex::testing
