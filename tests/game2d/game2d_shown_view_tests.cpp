// The view the player sees in each 2D mode, once the mode's camera went far
// from the host's and the zoom is 2: a sound at the hero reaches the audio
// engine as a centred sound at full volume does, and the weather's flakes
// fall inside the part of the world the picture shows; in a zoomed free
// game a tap and Game2D.spriteAt find the object drawn under the point.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "game2d/draw_services_fake.h"
#include "game2d/picture_platform_stub.h"
#include "image/image_test_util.h"
#include "platform/audio_mixer.h"
#include "runtime/game2d/common/weather_particles.h"
#include "runtime/game2d/free_object_store.h"
#include "runtime/game2d/game2d_input_frame.h"
#include "runtime/game2d/game2d_log.h"
#include "runtime/game2d/host/game2d_host.h"
#include "runtime/game2d/host/game2d_se_gate.h"
#include "runtime/game2d/platform/game2d_platform.h"
#include "runtime/game2d/worlds/mode_worlds.h"
#include "runtime/game2d/worlds/world_request.h"
#include "runtime/genres/rpg/game2d_rpg_host.h"
#include "runtime/genres/tactics/game2d_tactics_host.h"
#include "runtime/genres/tactics/game2d_tactics_host_impl.h"
#include "runtime/genres/tactics/tactics_battle_screen.h"
#include "runtime/media/media_folders.h"
#include "runtime/media/quavena/engine.h"
#include "runtime/media/quavena/quavena.h"
#include "runtime/render/sprite_batch_2d.h"
#include "runtime/script/game2d_sound_hooks.h"
#include "runtime/storage/storage_resolver.h"
#include "storage/storage_test_util.h"
#include "tests/game2d/call_by_full_name.h"
#include "tests/game2d/game2d_test_sources.h"
#include "tests/media/quavena_test_data.h"

namespace torvex {
namespace {

constexpr std::int32_t kViewWidth = 320, kViewHeight = 180;

// Pictures into a batch that keeps them; sounds on the engine's own player.
class ShownViewPlatform final : public testing::PicturePlatformStub {
 public:
  testing_fakes::KeepingBatch* batch = nullptr;
  game2d::Game2DSePlayerWin se;
  std::unique_ptr<vk2d::ISpriteBatch2D> CreateSpriteBatch() override {
    auto made = std::make_unique<testing_fakes::KeepingBatch>();
    batch = made.get();
    return made;
  }
  game2d::IGame2DSePlayer* SePlayer() override { return &se; }
};

// What the audio engine's voice of a handle was given.
struct HeardVoice {
  bool found = false;
  float volume = 0;
  std::vector<float> matrix;
};

HeardVoice VoiceOf(std::int32_t handle) {
  QuavenaAudio::Engine* engine = GetQuavena();
  HeardVoice heard;
  for (int i = 0; i < QuavenaAudio::Engine::kPoolSize; ++i) {
    if (handle <= 0 || engine->PoolId(i) != handle) continue;
    heard.found = true;
    heard.volume = engine->Mixer()->GetVolume(engine->PoolVoice(i));
    heard.matrix = engine->Mixer()->GetOutputMatrix(engine->PoolVoice(i));
  }
  return heard;
}

// The handle of the voice the engine started last.
std::int32_t NewestVoiceId() {
  QuavenaAudio::Engine* engine = GetQuavena();
  std::int32_t newest = 0;
  for (int i = 0; i < QuavenaAudio::Engine::kPoolSize; ++i) newest = std::max(newest, engine->PoolId(i));
  return newest;
}

// The voice the engine started last, when one started after `before`.
HeardVoice NewestVoiceAfter(std::int32_t before) {
  const std::int32_t newest = NewestVoiceId();
  return newest > before ? VoiceOf(newest) : HeardVoice{};
}

// A point of the picture in normalised device coordinates (-1..1, y up)
// back in the world, through the sprite batch's own transform of the view.
struct WorldPoint {
  float x = 0, y = 0;
};
WorldPoint WorldAtDevice(const vk2d::SpriteView2D& view, float nx, float ny) {
  const vk2d::SpriteRunConstants2D c = vk2d::BuildSpriteTransform2D(kViewWidth, kViewHeight, &view);
  EXPECT_EQ(c.m[1], 0.0f) << "no rotation";
  EXPECT_EQ(c.m[2], 0.0f) << "no rotation";
  return {(nx - c.t[0]) / c.m[0], (ny - c.t[1]) / c.m[3]};
}

class Game2DShownViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetGame2DLogSink([](const char*) {});
    testing::ResetStorage();
    ResetMediaFolders();
    StorageResolver::Instance().SetBaseDir(m_game.path());
    testing::WavSpec second;
    second.frames = 8000;
    m_game.Write("hit.wav", testing::MakeWav(second));
    InstallGame2DSoundHooks();
    host().End();
    host().SetPlatform(&m_platform);
    host().SetTextSource(&m_texts);
    host().AttachGenreHosts(&m_rpg, &m_tactics);
  }
  void TearDown() override {
    host().End();
    host().AttachGenreHosts(nullptr, nullptr);
    host().SeGate().SetDefaultRule(Game2DSeGateRule{});
    host().SetTextSource(nullptr);
    host().SetPlatform(nullptr);
    game2d::SetGame2DBgmHooks({});
    game2d::SetGame2DSoundHooks({});
    ResetMediaFolders();
    testing::ResetStorage();
    ResetGame2DLogForTest();
  }
  static Game2DHost& host() { return Game2DHost::Instance(); }
  testing::TempDir m_game;
  ShownViewPlatform m_platform;
  testing::MapTextSource m_texts;
  game2d::Game2DRpgHost m_rpg;
  game2d::Game2DTacticsHost m_tactics;
};

// A row a mode: after a drawn frame its camera goes far from where it was
// and from the host's at 0, 0 (the host's own in the free and shoot-'em-up
// modes), over a hero the mode keeps in the middle of the picture (the
// platform world's player without a lead, the RPG field's player, the
// tactics board's centred cell). Steps later, with the batch's own
// transform of the view it drew the weather through: the hero is drawn at
// the picture's centre; Game2D.playSe at the hero and a world's sound
// request there each reach the audio engine as the same file played
// centred at full volume does, and Game2D.playSe at the view's right edge
// as one played fully right does; every flake is in the drawn view or the
// margin it wraps and falls in.
TEST_F(Game2DShownViewTest, EachModesSoundAtTheHeroIsCentredAndItsZoomedWeatherFallsInTheView) {
  QuavenaAudio::Engine* engine = GetQuavena();
  ASSERT_NE(engine, nullptr);
  ASSERT_TRUE(engine->HasOutput()) << "SDL's dummy audio output";
  m_texts.texts["game2d/snow"] = R"({"count":200,"size":[3,3]})";
  // 200 x 40 walkable cells of 16 pixels, the player at the top-left.
  const std::string field = "tmap 1\nsize 200 40\n[objects]\nplayer_start 24 32\nend\n";
  tac::TacticsBoardCamera* board_camera = nullptr;
  const auto middle_of_host_camera = [] { return WorldPoint{2000 + kViewWidth / 2.0f, 300 + kViewHeight / 2.0f}; };
  struct Case {
    const char* name;
    Game2DModeKind mode;
    std::function<void()> move;
    std::function<WorldPoint()> hero;
  };
  const Case cases[] = {
      {"free", kGame2DFree, [] { host().SetCamera(2000, 300); }, middle_of_host_camera},
      {"shoot-'em-up", kGame2DShmup, [] { host().SetCamera(2000, 300); }, middle_of_host_camera},
      {"platform", kGame2DPlatform,
       [] {
         PlatformWorld2D& world = host().PlatformHost().world;
         world.camera.SetTuning(0, 0, 0, 0, 0);
         world.PlacePlayer(2000, 300, 1);
       },
       [] {
         const PlatformActor* player = host().PlatformHost().world.Player();
         return player != nullptr ? WorldPoint{player->body.x, player->body.y} : WorldPoint{};
       }},
      {"RPG field", kGame2DRpg, [this] { ASSERT_TRUE(m_rpg.world.TeleportPlayer(150, 25, 2)); },
       [this] {
         const auto feet = m_rpg.world.PlayerDrawPosition(1);
         return WorldPoint{feet.x, feet.y};
       }},
      {"tactics", kGame2DTactics,
       [&board_camera] {
         board_camera->camera_x = 150.5f * 16;
         board_camera->camera_y = 25.5f * 16;
       },
       [] { return WorldPoint{150.5f * 16, 25.5f * 16}; }},
  };
  const auto step = [](Game2DModeKind mode, std::int32_t steps) {
    if (mode == kGame2DFree) host().StepFreeMode(steps, false);
    if (mode == kGame2DShmup) host().StepShmupMode(steps, false);
    if (mode == kGame2DPlatform) host().StepPlatformMode(steps, false);
    if (mode == kGame2DRpg) host().StepRpgMode(steps, steps / 60.0, false);
    if (mode == kGame2DTactics) host().StepTacticsMode(steps, steps / 60.0, false);
  };
  // Game2D.playSe at a world point, and the voice it started.
  const auto play_at = [](WorldPoint at) {
    const std::int32_t before = NewestVoiceId();
    using Value = Game2DScriptBinding::Value;
    Value out;
    const std::vector<Value> args = {Value::Text("hit"), Value::Number(1), Value::Number(0), Value::Number(at.x),
                                     Value::Number(at.y)};
    EXPECT_TRUE(CallByFullName("Game2D.playSe", args, out));
    return NewestVoiceAfter(before);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(host().BeginMode(kViewWidth, kViewHeight, 60, c.mode));
    host().SetZoom(2);
    // Every request of one instant passes the gate; a sound within 48
    // pixels of the listener is at full volume.
    host().SeGate().SetDefaultRule(Game2DSeGateRule{0, 0, 0.3f, 64, 16});
    host().SetSeDistance(48, 400);
    ASSERT_TRUE(host().PreloadSe("hit", "hit.wav"));
    std::string error;
    if (c.mode == kGame2DPlatform) host().PlatformHost().world.SetPlayer(0, 12, 24);
    if (c.mode == kGame2DRpg) ASSERT_TRUE(m_rpg.LoadMapText("field", field, "", &error)) << error;
    if (c.mode == kGame2DTactics) {
      ASSERT_NE(m_tactics.State().screen, nullptr);
      board_camera = &m_tactics.State().screen->camera;
      board_camera->SetMap(200, 40, 16, 16);
      board_camera->FollowCell(2, 2, 3);
    }
    ASSERT_TRUE(host().LoadWeather("snow", &error)) << error;
    step(c.mode, 1);
    host().Draw();
    c.move();
    step(c.mode, 30);
    ASSERT_NE(m_platform.batch, nullptr);
    m_platform.batch->drawn.clear();
    host().Draw();
    std::vector<testing_fakes::DrawnSprite> flakes;
    for (const testing_fakes::DrawnSprite& d : m_platform.batch->drawn) {
      if (d.layer == 11) flakes.push_back(d);
    }
    ASSERT_EQ(flakes.size(), 200u);
    const vk2d::SpriteView2D view = flakes[0].view;
    ASSERT_EQ(view.zoom, 2.0f);
    const WorldPoint top_left = WorldAtDevice(view, -1, 1), bottom_right = WorldAtDevice(view, 1, -1);
    EXPECT_GT(top_left.x, 1000.0f) << "the camera went far from the host's";
    EXPECT_GT(top_left.y, 100.0f);
    ASSERT_FLOAT_EQ(bottom_right.x - top_left.x, kViewWidth / 2.0f) << "the view of zoom 2";

    // The margin of the view the flakes wrap in (size 3 + 50), and the
    // height above it they may fall from.
    const float margin = 53, view_h = bottom_right.y - top_left.y;
    std::int32_t outside = 0;
    for (const testing_fakes::DrawnSprite& flake : flakes) {
      const float x = flake.instance.x, y = flake.instance.y;
      outside += x < top_left.x - margin || x > bottom_right.x + margin || y < top_left.y - view_h - margin ||
                         y > bottom_right.y + margin
                     ? 1
                     : 0;
    }
    EXPECT_EQ(outside, 0) << "of the flakes around " << top_left.x << ", " << top_left.y;

    const WorldPoint hero = c.hero();
    const WorldPoint centre = WorldAtDevice(view, 0, 0);
    ASSERT_NEAR(hero.x, centre.x, 0.5f) << "the hero is drawn in the middle of the picture";
    ASSERT_NEAR(hero.y, centre.y, 40.0f);

    // What the engine does with the same file played centred at full
    // volume, and fully right.
    const HeardVoice centred = VoiceOf(m_platform.se.PlayVoice("hit", 1, 0));
    const HeardVoice right = VoiceOf(m_platform.se.PlayVoice("hit", 1, 1));
    ASSERT_TRUE(centred.found && right.found);
    ASSERT_NE(centred.matrix, right.matrix);

    const HeardVoice at_hero = play_at(hero);
    EXPECT_TRUE(at_hero.found) << "Game2D.playSe at the hero played nothing";
    EXPECT_FLOAT_EQ(at_hero.volume, centred.volume) << "Game2D.playSe at the hero";
    EXPECT_EQ(at_hero.matrix, centred.matrix) << "Game2D.playSe at the hero";

    const std::int32_t before = NewestVoiceId();
    WorldRequest2D request;
    request.type = kWorldRequestSound;
    request.name = "hit";
    request.x = hero.x;
    request.y = hero.y;
    host().RunWorldRequest(request);
    const HeardVoice requested = NewestVoiceAfter(before);
    EXPECT_TRUE(requested.found) << "the world's request at the hero played nothing";
    EXPECT_FLOAT_EQ(requested.volume, centred.volume) << "the world's request at the hero";
    EXPECT_EQ(requested.matrix, centred.matrix) << "the world's request at the hero";

    const HeardVoice at_edge = play_at(WorldPoint{bottom_right.x, hero.y});
    EXPECT_TRUE(at_edge.found) << "Game2D.playSe at the view's right edge played nothing";
    EXPECT_EQ(at_edge.matrix, right.matrix) << "Game2D.playSe at the view's right edge";
    host().End();
  }
}

// A screen point of the picture (game pixels) of a world point, through the
// sprite batch's own transform of the view it was drawn through.
WorldPoint ScreenAtWorld(const vk2d::SpriteView2D& view, float x, float y) {
  const vk2d::SpriteRunConstants2D c = vk2d::BuildSpriteTransform2D(kViewWidth, kViewHeight, &view);
  return {(c.m[0] * x + c.t[0] + 1) / 2 * kViewWidth, (1 - (c.m[3] * y + c.t[1])) / 2 * kViewHeight};
}

// A free game's 20 x 20 box in the middle of the view, at zoom 2 and 0.5
// and with the camera away from 0, 0: where the batch draws it, a tap names
// it, Game2D.spriteAt finds it, and the tap's sound plays centred, as a
// sound at the middle of the picture does. The point where a picture zoomed
// from its corner would show the box is empty: a tap there names nothing
// and spriteAt finds nothing.
TEST_F(Game2DShownViewTest, AZoomedFreeGamesTapAndSpriteAtFindTheObjectDrawnUnderThePoint) {
  QuavenaAudio::Engine* engine = GetQuavena();
  ASSERT_NE(engine, nullptr);
  ASSERT_TRUE(engine->HasOutput()) << "SDL's dummy audio output";
  const struct {
    float zoom, camera_x, camera_y;
  } cases[] = {{2, 0, 0}, {0.5f, 0, 0}, {2, 100, 40}, {1, -30, 25}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "zoom " << c.zoom << " camera " << c.camera_x << "," << c.camera_y);
    ASSERT_TRUE(host().BeginMode(kViewWidth, kViewHeight, 60, kGame2DFree));
    host().SeGate().SetDefaultRule(Game2DSeGateRule{0, 0, 0.3f, 64, 16});
    host().SetSeDistance(48, 400);
    ASSERT_TRUE(host().PreloadSe("hit", "hit.wav"));
    host().SetZoom(c.zoom);
    host().SetCamera(c.camera_x, c.camera_y);
    const float box_x = c.camera_x + 150, box_y = c.camera_y + 80;
    std::string error;
    ASSERT_TRUE(host().Objects().AddRect("box", box_x, box_y, 20, 20, 0x40C0FF, 1, 0, &error)) << error;
    host().Objects().SetValue("box", 15, 1);
    host().RegisterEventActions("tap:*", "sound hit; return");
    host().RegisterEventActions("tap", "return");
    host().Draw();
    ASSERT_NE(m_platform.batch, nullptr);
    const testing_fakes::DrawnSprite* drawn = nullptr;
    for (const testing_fakes::DrawnSprite& d : m_platform.batch->drawn) {
      if (d.instance.x == box_x && d.instance.y == box_y) drawn = &d;
    }
    ASSERT_NE(drawn, nullptr) << "the box was not drawn";
    const WorldPoint top_left = ScreenAtWorld(drawn->view, box_x, box_y);
    const WorldPoint bottom_right = ScreenAtWorld(drawn->view, box_x + 20, box_y + 20);
    ASSERT_NEAR(bottom_right.x - top_left.x, 20 * c.zoom, 0.01f);
    const WorldPoint on_box{(top_left.x + bottom_right.x) / 2, (top_left.y + bottom_right.y) / 2};
    EXPECT_NEAR(on_box.x, kViewWidth / 2.0f, 0.01f) << "drawn in the middle of the picture";
    // Where the corner's zoom would put the box's middle, inside the picture.
    const WorldPoint corner{std::min(160 * c.zoom, kViewWidth - 10.0f), std::min(90 * c.zoom, kViewHeight - 5.0f)};
    const bool corner_off_box = corner.x < top_left.x || corner.x >= bottom_right.x || corner.y < top_left.y ||
                                corner.y >= bottom_right.y;

    const auto tap = [](WorldPoint at) {
      std::string result;
      for (const bool down : {true, false}) {
        Game2DInputFrame frame;
        frame.touchX = at.x;
        frame.touchY = at.y;
        frame.touchDown = down ? 1 : 0;
        result.clear();
        host().StepTouchGestures(frame, 1.0f / 60, &result);
      }
      return result;
    };
    const auto sprite_at = [](WorldPoint at) {
      Game2DScriptBinding::Value out;
      EXPECT_TRUE(CallByFullName("Game2D.spriteAt",
                                 {Game2DScriptBinding::Value::Number(at.x), Game2DScriptBinding::Value::Number(at.y)},
                                 out));
      return out.text;
    };
    const HeardVoice centred = VoiceOf(m_platform.se.PlayVoice("hit", 1, 0));
    ASSERT_TRUE(centred.found);
    const std::int32_t before = NewestVoiceId();
    EXPECT_EQ(tap(on_box), "tap:box") << "a tap on the drawn box at " << on_box.x << "," << on_box.y;
    const HeardVoice heard = NewestVoiceAfter(before);
    EXPECT_TRUE(heard.found) << "the tap's sound played nothing";
    EXPECT_FLOAT_EQ(heard.volume, centred.volume) << "the tap's sound";
    EXPECT_EQ(heard.matrix, centred.matrix) << "the tap's sound is heard where the tap was";
    EXPECT_EQ(sprite_at(on_box), "box");
    if (corner_off_box) {
      EXPECT_EQ(tap(corner), "tap") << "nothing is drawn at " << corner.x << "," << corner.y;
      EXPECT_EQ(sprite_at(corner), "");
    } else {
      EXPECT_EQ(c.zoom, 1.0f) << "only at zoom 1 is the box at the corner's point";
    }
    host().End();
  }
}

}  // namespace
}  // namespace torvex
