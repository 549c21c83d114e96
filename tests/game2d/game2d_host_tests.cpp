// The 2D game host's lifecycle: begin with its size and rate limits and its
// log lines, the mode starts, attach and its refusals, end, the refusals
// inside a run, the pause and time-out of a run, key capture, and the
// installation that joins the host to the engine and the script registry.
#include <gtest/gtest.h>

#include "tests/game2d/call_by_full_name.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <limits>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "game2d/config_access_fake.h"
#include "game2d/picture_platform_stub.h"
#include "game2d/scripted_game2d_platform.h"
#include "runtime/game2d/game2d_log.h"
#include "runtime/game2d/platform/game2d_platform.h"
#include "runtime/game2d/game2d_script_binding.h"
#include "runtime/game2d/free_object_store.h"
#include "runtime/game2d/game2d_debug_shapes.h"
#include "runtime/game2d/host/game2d_commands.h"
#include "runtime/game2d/host/game2d_host.h"
#include "runtime/game2d/host/genre_host_glue.h"
#include "runtime/game2d/state/game_state.h"
#include "runtime/game2d/state/host_access.h"
#include "runtime/game2d/ui/ui_parts_layer.h"
#include "runtime/game2d/input/action_state.h"
#include "runtime/game2d/input/frame_driver.h"
#include "runtime/game2d/input/key_config.h"
#include "runtime/game2d/input/touch_pad.h"
#include "runtime/game2d/worlds/mode_worlds.h"
#include "runtime/game2d/sprites/digit_font.h"
#include "runtime/game2d/sprites/sheet_list.h"
#include "runtime/game2d/sprites/sprite_drawing.h"
#include "runtime/game2d/worlds/bullet_pool.h"
#include "runtime/game2d/worlds/hud_layout.h"
#include "runtime/game2d/sprites/sprite_sheet.h"
#include "runtime/game2d/tools/frame_profiler.h"
#include "runtime/genres/genre_mode_hosts.h"
#include "runtime/genres/tactics/game2d_tactics_host.h"
#include "tests/game2d/quiet_rpg_host.h"
#include "tests/game2d/quiet_tactics_host.h"
#include "runtime/genres/rpg/game2d_rpg_host.h"
#include "runtime/render/sprite_batch_2d.h"
#include "runtime/script/game2d_system_hooks.h"

namespace torvex {
namespace {

// The log sink below is a lambda that captures nothing, so it can't reach a fixture member; a
// static list inside a function gives it one place to write to. The list outlives a single test,
// which is why SetUp empties it.
std::vector<std::string>& HostLogLines() {
  static std::vector<std::string> lines;
  return lines;
}

using testing::ScriptedBatch;
using testing::ScriptedDriver;
using testing::ScriptedPlatform;

// vk is used directly as an index into keys, so it must be a valid virtual-key number. The rest of
// the frame stays at its defaults, so a following frame without the key reads as its release.
Game2DRawInput FrameWithKey(int vk) {
  Game2DRawInput input;
  input.keys[static_cast<std::size_t>(vk)] = 1;
  return input;
}

// The tests share one process-wide host through Game2DHost::Instance(), while the platform and the
// two genre hosts are members made anew for each test. What a test leaves on the host therefore
// reaches the next one unless TearDown or the test itself takes it back, and the pointers lent to
// the host must be withdrawn before these members are destroyed.
class Game2DHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetGame2DLogSink([](const char* line) { HostLogLines().emplace_back(line); });
    host().SetPlatform(&m_platform);
    host().AttachGenreHosts(&m_rpg, &m_tactics);
    // A game left open by an earlier test is ended here, and that may write an end line. Clearing
    // the log comes after it, so a test starts with an empty list.
    host().End();
    HostLogLines().clear();
  }
  void TearDown() override {
    // Mode steps set by tests often capture locals of the test body by reference. They are
    // replaced by empty functions here, before those dead locals could be reached from a later
    // run. Tests that need the real steps have to call InstallModeSteps themselves.
    for (Game2DModeKind kind = 0; kind < 5; ++kind) host().SetModeStep(kind, {});
    // End comes before the hosts and the platform are taken away, because ending a game still uses
    // them: it hands the batch back to the platform, detaches the picture's layer and has the RPG
    // host release its things.
    host().End();
    host().AttachGenreHosts(nullptr, nullptr);
    host().SetPlatform(nullptr);
    ResetGame2DLogForTest();
  }
  static Game2DHost& host() { return Game2DHost::Instance(); }
  static std::vector<std::string>& lines() { return HostLogLines(); }
  ScriptedPlatform m_platform;
  game2d::Game2DRpgHost m_rpg;
  game2d::Game2DTacticsHost m_tactics;
};

// A size of 0 means the default 1280 x 720, and other sizes are limited to 16 to 4096: width 5
// becomes 16 and height 100000 becomes 4096. The rate is treated differently: 1000 is logged as it
// was asked for, but the clock steps at 60, as it does for 0.
TEST_F(Game2DHostTest, BeginDefaultsAndLimitsTheSizeAndTheClockFallsBackTo60) {
  struct Case {
    int width, height, rate;
    int want_width, want_height, want_clock;
    const char* line;
  };
  const Case cases[] = {
      {0, 0, 0, 1280, 720, 60, "[Game2D] begin 1280x720 ステップ 60/秒 まとめ描き=あり\n"},
      {5, 100000, 1000, 16, 4096, 60, "[Game2D] begin 16x4096 ステップ 1000/秒 まとめ描き=あり\n"},
      {320, 180, 120, 320, 180, 120, "[Game2D] begin 320x180 ステップ 120/秒 まとめ描き=あり\n"},
  };
  for (const Case& c : cases) {
    // Ending first keeps the log to a single line per case, since a begin on an open game would
    // write an end line before its own.
    host().End();
    lines().clear();
    ASSERT_TRUE(host().Begin(c.width, c.height, c.rate));
    EXPECT_TRUE(host().IsActive());
    EXPECT_EQ(host().Width(), c.want_width) << c.width;
    EXPECT_EQ(host().Height(), c.want_height) << c.height;
    EXPECT_EQ(host().StepRate(), c.want_clock) << c.rate;
    EXPECT_EQ(host().Mode(), kGame2DShmup);
    // The shoot-'em-up's playfield takes the limited width, not the one asked for, so the world
    // and the picture agree.
    EXPECT_EQ(host().ShmupWorld().playfield.w, static_cast<float>(c.want_width));
    EXPECT_EQ(lines(), std::vector<std::string>{c.line});
  }
}

// A begin on an open game runs the whole end first, so the log shows the end line before the new
// begin line. End on an idle host does nothing and writes nothing, which lets callers end without
// asking whether a game is open.
TEST_F(Game2DHostTest, BeginOnAnOpenGameEndsItFirstAndEndOnAnIdleHostLogsNothing) {
  ASSERT_TRUE(host().Begin(320, 180, 60));
  lines().clear();
  ASSERT_TRUE(host().Begin(640, 360, 30));
  ASSERT_EQ(lines().size(), 2u);
  EXPECT_EQ(lines()[0], "[Game2D] end\n");
  EXPECT_EQ(lines()[1], "[Game2D] begin 640x360 ステップ 30/秒 まとめ描き=あり\n");
  host().End();
  EXPECT_FALSE(host().IsActive());
  lines().clear();
  host().End();
  EXPECT_TRUE(lines().empty());
}

TEST_F(Game2DHostTest, BeginTakesABatchOfTheGamesSizeAndEndLetsItGo) {
  ASSERT_TRUE(host().Begin(320, 180, 60));
  ASSERT_EQ(m_platform.batches.size(), 1u);
  ScriptedBatch* first = m_platform.batches[0];
  // Width and height are packed into one number so that one check covers both: 320 * 1000 + 180 =
  // 320180.
  EXPECT_EQ(first->width * 1000 + first->height, 320180);
  host().End();
  // The batch goes back to the platform that made it, and its textures are dropped once before
  // that.
  EXPECT_EQ(m_platform.released, std::vector<ScriptedBatch*>{first});
  EXPECT_EQ(first->textures_dropped, 1);

  // A batch whose device is gone is replaced when a run starts; without
  // any batch the game is played undrawn.
  m_platform.next_batch_ready = false;
  ASSERT_TRUE(host().Begin(320, 180, 60));
  EXPECT_EQ(lines().back(), "[Game2D] begin 320x180 ステップ 60/秒 まとめ描き=なし\n");
  // The platform can make usable batches again before Run is called. The unready batch from begin
  // is then released and a third one made, which gives three batches in all and two released,
  // counting the first game's.
  m_platform.next_batch_ready = true;
  lines().clear();
  // With no scripted frames the driver runs dry at once, and that is what answers "cancel" here
  // and in many of the tests below.
  EXPECT_EQ(host().Run(0), "cancel");
  EXPECT_EQ(lines().front(), "[Game2D] まとめ描きが使えなくなったので、作り直します（画面の作り直しの後）\n");
  EXPECT_EQ(m_platform.batches.size(), 3u);
  EXPECT_EQ(m_platform.released.size(), 2u);
  m_platform.make_batches = false;
  lines().clear();
  // The game from before is still open, so its end line comes first. Begin still answers true
  // without a batch; the log merely says that the game goes undrawn.
  ASSERT_TRUE(host().Begin(64, 64, 60));
  EXPECT_EQ(lines(), (std::vector<std::string>{"[Game2D] end\n",
                                               "[Game2D] この環境ではまとめ描きを使えません（描かずに遊びます）\n",
                                               "[Game2D] begin 64x64 ステップ 60/秒 まとめ描き=なし\n"}));
}

TEST_F(Game2DHostTest, SmallRulesOfTheHost) {
  // Result words map onto four codes: "clear" is 1, "defeat" and "dead" are 2, and no word,
  // "cancel", "timeout" and "devicelost" are 0. The other words here, "goal" and "pause", give 3,
  // the code that event words get as well.
  const std::pair<const char*, int> codes[] = {{"clear", 1},   {"defeat", 2}, {"dead", 2}, {"timeout", 0},
                                               {"goal", 3},    {"", 0},       {"cancel", 0}, {"devicelost", 0},
                                               {"pause", 3}};
  for (const auto& [word, code] : codes) EXPECT_EQ(ResultCodeOf(word), code) << word;

  EXPECT_FALSE(host().Attach(3));
  EXPECT_EQ(lines().back(), "[Game2D] Game2D.attach: begin の前です\n");
  ASSERT_TRUE(host().Begin(320, 180, 60));
  // Layers run from 0 to 19, so 20 and -1 are the nearest values on either side that are refused.
  // A refused number leaves the attached layer at -1 instead of storing something close to it.
  for (int layer : {20, -1}) {
    lines().clear();
    EXPECT_FALSE(host().Attach(layer));
    EXPECT_EQ(lines(), std::vector<std::string>{"[Game2D] Game2D.attach: 層の番号が範囲外です（0〜19）\n"});
    EXPECT_EQ(host().AttachedLayer(), -1);
  }
  // Nothing is drawn yet: the layer is kept for the first frame that draws.
  lines().clear();
  // Attach answers false here although the layer is kept: true would mean that the picture is on
  // the layer already. Callers can't take false alone as a refusal; AttachedLayer tells the two
  // apart.
  EXPECT_FALSE(host().Attach(19));
  EXPECT_EQ(lines(), std::vector<std::string>{"[Game2D] Game2D.attach: まだ描けないので、描けた所で層 19 へ載せます\n"});
  EXPECT_EQ(host().AttachedLayer(), 19);
  EXPECT_FALSE(host().Attach(4));
  EXPECT_EQ(m_platform.detached, std::vector<int>{19}) << "the old layer is let go";
  // End also lets go of the layer that is still attached, so layer 4 joins 19 in the detached
  // list.
  host().End();
  EXPECT_EQ(host().AttachedLayer(), -1);
  EXPECT_EQ(m_platform.detached, (std::vector<int>{19, 4}));

  ASSERT_TRUE(host().Begin(320, 180, 60));
  // Both bounds lie outside the accepted range. 0.05 and 20 leave the zoom at 1, while the values
  // just inside, 0.06 and 19.9, are taken as they are.
  for (const auto& [zoom, want] : {std::pair{0.05f, 1.0f}, {20.0f, 1.0f}, {19.9f, 19.9f}, {0.06f, 0.06f}}) {
    host().SetZoom(zoom);
    EXPECT_EQ(host().Zoom(), want) << zoom;
  }
  host().SetZoom(2.0f);
  host().SetCamera(10, 20);
  float wx = 0, wy = 0;
  // The offset from the picture's middle is divided by the zoom before the camera is added: x =
  // (100 - 160) / 2 + 160 + 10 = 140 and y = (50 - 90) / 2 + 90 + 20 = 90.
  host().ScreenToWorld(100, 50, &wx, &wy);
  EXPECT_EQ(wx, 140.0f) << "zoomed about the middle of the 320 x 180 picture";
  EXPECT_EQ(wy, 90.0f);
  // A shake needs both a positive time and a positive strength; if either is missing, or the time
  // is negative, no shake starts. The time is given in milliseconds and kept in seconds, so 300
  // becomes 0.3 below.
  for (const auto& [ms, strength] : {std::pair{0.0f, 5.0f}, {300.0f, 0.0f}, {-1.0f, 5.0f}}) {
    host().Shake(ms, strength);
    EXPECT_EQ(host().ShakeRemaining(), 0.0f) << ms << " " << strength;
  }
  host().Shake(300, 5);
  EXPECT_FLOAT_EQ(host().ShakeRemaining(), 0.3f);
  EXPECT_EQ(host().ShakeStrength(), 5.0f);
}

// Kind 7 is unknown and starts the platform mode. The shoot-'em-up writes no line about its kind,
// so its row holds a null line and the last line logged is the begin line. Lag mode is on for
// platform, RPG and tactics and off for the other two.
TEST_F(Game2DHostTest, ModeKindsChooseTheirHostsAndLagMode) {
  struct Case {
    Game2DModeKind kind, want_mode;
    bool lag;
    const char* line;
  };
  const Case cases[] = {
      {kGame2DShmup, kGame2DShmup, false, nullptr},
      {kGame2DFree, kGame2DFree, false, "[Game2D] 2D のモードの種類: フリーモード（free）\n"},
      {kGame2DPlatform, kGame2DPlatform, true, "[Game2D] 2D のモードの種類: アクション（platform）\n"},
      {kGame2DRpg, kGame2DRpg, true, "[Game2D] 2D のモードの種類: RPG（rpg）\n"},
      {kGame2DTactics, kGame2DTactics, true, "[Game2D] 2D のモードの種類: 戦略（tactics）\n"},
      {7, kGame2DPlatform, true, "[Game2D] 2D のモードの種類: アクション（platform）\n"},
  };
  for (const Case& c : cases) {
    lines().clear();
    ASSERT_TRUE(host().BeginMode(400, 300, 60, c.kind)) << c.kind;
    EXPECT_EQ(host().Mode(), c.want_mode) << c.kind;
    EXPECT_EQ(host().LagMode(), c.lag) << c.kind;
    EXPECT_EQ(std::string(lines().back()), c.line ? c.line : "[Game2D] begin 400x300 ステップ 60/秒 まとめ描き=あり\n");
    if (c.want_mode == kGame2DPlatform) EXPECT_EQ(host().PlatformHost().viewWidth, 400) << c.kind;
    // As the loop goes from mode to mode on an open game, these checks also show that the genre
    // host of the previous mode has been ended: just the host of the running mode reports that it
    // has begun.
    EXPECT_EQ(m_rpg.begun(), c.want_mode == kGame2DRpg) << c.kind;
    EXPECT_EQ(m_tactics.begun(), c.want_mode == kGame2DTactics) << c.kind;
    if (c.want_mode == kGame2DTactics) {
      // Both sizes in one number again: 400 * 10000 + 300 = 4000300.
      EXPECT_EQ(m_tactics.width() * 10000 + m_tactics.height(), 4000300);
    }
  }
  EXPECT_EQ(m_rpg.services(), &host().Services());
  // The count is read before End because earlier begins in the loop may have raised it already.
  // The last game was of the platform mode, so the extra release shows that End reaches the RPG
  // host whatever mode was running.
  const int releases = m_rpg.releases();
  host().End();
  EXPECT_EQ(m_rpg.releases(), releases + 1);
  EXPECT_FALSE(m_tactics.begun());
  EXPECT_EQ(host().Mode(), kGame2DShmup);
  // The name lookup falls back to "shmup" for an unknown kind, whereas BeginMode above falls back
  // to the platform mode. The two fallbacks are separate and shouldn't be taken for one rule.
  EXPECT_STREQ(Game2DModeName(9), "shmup");
  EXPECT_STREQ(Game2DModeName(kGame2DTactics), "tactics");
}

TEST_F(Game2DHostTest, BeginAndEndInsideARunAreRefusedAndTheGameIsUntouched) {
  ASSERT_TRUE(host().BeginMode(320, 180, 60, kGame2DFree));
  bool begun = true;
  // A run's own first poll takes the first frame, so the action sits on the second one, where the
  // run is already going.
  ScriptedDriver::Frame start, inside;
  inside.action = [&begun] {
    // Four ways of starting or stopping something are tried from within a frame. Begin answers
    // false, End just logs, the nested Run answers "cancel" and the key capture answers -2, and
    // the outer run must carry on as if none of them had been called.
    begun = host().Begin(640, 480, 30);
    host().End();
    EXPECT_EQ(host().Run(0), "cancel") << "a nested run";
    Game2DScriptBinding::Value key;
    ASSERT_TRUE(CallByFullName("Game2D.captureKey", {Game2DScriptBinding::Value::Number(0)}, key));
    EXPECT_EQ(key.number, -2) << "a key capture, even one without a time limit";
  };
  m_platform.next_frames = {start, inside};
  lines().clear();
  EXPECT_EQ(host().Run(0), "cancel");
  EXPECT_FALSE(begun);
  ASSERT_GE(lines().size(), 3u);
  EXPECT_EQ(lines()[0], "[Game2D] Game2D.begin: 遊んでいる最中は始め直せません\n");
  EXPECT_EQ(lines()[1], "[Game2D] Game2D.end: 遊んでいる最中は終われません\n");
  EXPECT_TRUE(host().IsActive());
  EXPECT_FALSE(host().IsRunning());
  EXPECT_EQ(host().Mode(), kGame2DFree);
  EXPECT_EQ(host().Width(), 320);
  // Ended once means that neither the refused calls nor the nested run touched the outer run's
  // driver.
  EXPECT_EQ(m_platform.last->ends, 1);
  EXPECT_EQ(m_platform.ui, (std::vector<std::string>{"off", "on"})) << "the system UI around the run only";
  EXPECT_EQ(host().ResultWord(), "cancel");
}

// A run needs both a begun game and a platform. Without either it answers "cancel" and logs which
// of the two is missing, as the first and last lines of this test show.
TEST_F(Game2DHostTest, RunEndsOnAnEscPressAndOnItsTimeOut) {
  EXPECT_EQ(host().Run(0), "cancel");
  EXPECT_EQ(lines().back(), "[Game2D] Game2D.run: begin の前です\n");
  ASSERT_TRUE(host().BeginMode(320, 180, 60, kGame2DFree));

  // Esc held when the run starts is not a press; pressed again it pauses.
  ScriptedDriver::Frame esc{FrameWithKey(0x1B), {}}, up;
  // The first two frames hold Esc from before the run, the next two release it, and the fifth is
  // the new press. The run stops there, after five polls, and the sixth frame is left unread.
  m_platform.next_frames = {esc, esc, up, up, esc, up};
  EXPECT_EQ(host().Run(0), "pause");
  EXPECT_EQ(m_platform.last->polls, 5u);
  EXPECT_EQ(host().ResultCode(), 3);
  EXPECT_EQ(m_platform.created, 1);

  // The same driver goes on until the time-out: 1/64 s a frame. The free
  // game goes on from the paused run (no new first poll), and the used-up
  // press does not pause it again.
  m_platform.last->frames.assign(200, up);
  m_platform.last->polls = 0;
  EXPECT_EQ(host().Run(500), "timeout");
  EXPECT_EQ(m_platform.last->polls, 32u);
  EXPECT_EQ(m_platform.created, 1) << "the driver is kept until the game ends";
  EXPECT_EQ(lines().back(), "[Game2D] run の終わり: timeout（32 コマ・0.5 秒・得点 0）\n");

  host().SetPlatform(nullptr);
  EXPECT_EQ(host().Run(0), "cancel");
  EXPECT_EQ(lines().back(), "[Game2D] Game2D.run: 環境のインターフェースがありません\n");
}

// A capture notes what is held at its first poll and answers the first thing that is new after it.
// A key gives its virtual-key number, a pad button 1000 plus its number (button 3 gives 1003), Esc
// gives -1, and running out of time or input gives -2.
TEST_F(Game2DHostTest, CaptureKeyAnswersTheFirstNewKeyOrPadButton) {
  Game2DRawInput pad3;
  pad3.padButtons[3] = 1;
  // An input-method key below it is skipped, as are the mouse buttons.
  Game2DRawInput ime_and_a = FrameWithKey(0x15);
  ime_and_a.keys['A'] = 1;
  Game2DRawInput held_z = FrameWithKey('Z');
  Game2DRawInput held_z_and_x = held_z;
  held_z_and_x.keys['X'] = 1;
  struct Case {
    std::vector<Game2DRawInput> frames;
    int want;
  };
  const Case cases[] = {
      {{Game2DRawInput{}, FrameWithKey(0x1B)}, -1},
      {{Game2DRawInput{}, pad3}, 1003},
      {{Game2DRawInput{}, ime_and_a}, 'A'},
      {{Game2DRawInput{}, FrameWithKey(0x01)}, -2},
      // Z held from the start is not new; X pressed beside it is.
      {{held_z, held_z, held_z_and_x}, 'X'},
  };
  for (const Case& c : cases) {
    m_platform.next_frames.clear();
    // Each input becomes a frame without an action. A case must put the state held at the start in
    // its first frame, because a key that is down there doesn't count as pressed.
    for (const Game2DRawInput& input : c.frames) m_platform.next_frames.push_back({input, {}});
    EXPECT_EQ(host().CaptureKey(0), c.want);
    EXPECT_FALSE(host().IsRunning());
  }
  // Nothing pressed until the time-out.
  m_platform.next_frames.assign(100, ScriptedDriver::Frame{});
  // At 1/64 s a frame, 300 ms take 20 frames (19 frames are 297 ms), and the first poll makes it
  // 21. The capture's driver is destroyed when it returns, so the count has to come from the
  // platform's last_polls.
  EXPECT_EQ(host().CaptureKey(300), -2);
  EXPECT_EQ(m_platform.last, nullptr) << "the capture's own driver is gone";
  EXPECT_EQ(m_platform.last_polls, 21u);
}

// Enter held while the run starts: confirm is not held until it is let go
// and pressed again; the touch pad is laid out by begin and let go by end.
TEST_F(Game2DHostTest, RunStartsTheActionsAfreshAndBeginAndEndLayOutThePad) {
  testing::MapConfigAccess access;
  // The key sits in the low byte of the stored number: the binding read back from slot 0 of action
  // 4 is 'K'. Begin loads it, so the access must be set before Begin is called.
  access.values["config.g2d.key.shot"] = (1 << 24) | 'K';
  access.values["config.g2d.touch.scale"] = 150;
  host().SetConfigAccess(&access);
  ASSERT_TRUE(host().Begin(640, 360, 60));
  EXPECT_EQ(GetBinding(host().KeyConfig(), 4, 0), 'K') << "begin loads the stored bindings";
  EXPECT_EQ(host().TouchPad().layoutWidth, 640);
  host().TouchPad().enabled = true;
  host().TouchPad().AddButton({"b", 5, 600, 300, 40});
  Game2DRawInput enter = FrameWithKey(0x0D);
  bool confirm_seen = false;
  m_platform.next_frames = {{enter, {}}, {enter, {}}, {Game2DRawInput{}, {}}};
  // The fourth frame's action runs before that frame's input reaches the action state. It
  // therefore still sees the release of the third frame, and confirm counts as held once the run
  // has taken the fourth frame in.
  const int kHostConfirm = 12;
  m_platform.next_frames.push_back({enter, [&] { confirm_seen = host().ActionState().IsHeld(kHostConfirm); }});
  host().Run(0);
  EXPECT_FALSE(confirm_seen) << "after the release nothing is held yet";
  EXPECT_TRUE(host().ActionState().IsHeld(kHostConfirm));
  EXPECT_FLOAT_EQ(host().TouchPad().scale, 1.5f) << "the run reads the player's pad settings";
  host().End();
  EXPECT_FALSE(host().TouchPad().enabled);
  EXPECT_TRUE(host().TouchPad().buttons.empty());
  // The access is a local of this test, so the host must let go of it before the test returns. The
  // same holds for the other tests that lend the host a config access or a text source.
  host().SetConfigAccess(nullptr);
}

// These methods are called by their full script names, and their answers are compared as text. An
// unknown action name answers 0 and, in getKey, writes a line; a call that changes something
// answers 1.
TEST_F(Game2DHostTest, KeyAndTouchRows) {
  using Value = Game2DScriptBinding::Value;
  testing::MapConfigAccess access;
  host().SetConfigAccess(&access);
  Value out;
  // All calls share one out value, and the text is copied from it on return, so a later call can't
  // change an answer that has been compared already.
  const auto call = [&out](const std::string& name, std::vector<Value> args) {
    EXPECT_TRUE(CallByFullName(name, args, out)) << name;
    return out.ToString();
  };
  EXPECT_EQ(call("Game2D.resetKeys", {}), "1");
  // Action names are read without regard to case, so "JUMP" finds jump, whose second key slot
  // holds 32, the space bar.
  EXPECT_EQ(call("Game2D.getKey", {Value::Text("JUMP"), Value::Number(1)}), "32");
  lines().clear();
  EXPECT_EQ(call("Game2D.getKey", {Value::Text("jumps")}), "0");
  EXPECT_EQ(lines(), std::vector<std::string>{"[Game2D] Game2D.getKey: 知らない動作です: jumps\n"});
  // A number outside its slot's range is taken as "unbound" and not refused: key 300 reads back as
  // 0 and pad button 17 as -1. The call still answers 1; of the setKey calls here just the unknown
  // action name gives 0. Callers that need to know what was stored must read it back.
  EXPECT_EQ(call("Game2D.setKey", {Value::Text("up"), Value::Number(0), Value::Number(300)}), "1");
  EXPECT_EQ(call("Game2D.getKey", {Value::Text("up")}), "0");
  EXPECT_EQ(call("Game2D.setKey", {Value::Text("up"), Value::Number(2), Value::Number(17)}), "1");
  EXPECT_EQ(call("Game2D.getKey", {Value::Text("up"), Value::Number(2)}), "-1");
  EXPECT_EQ(call("Game2D.setKey", {Value::Text("up"), Value::Number(5), Value::Number(65)}), "1");
  EXPECT_EQ(call("Game2D.setKey", {Value::Text("nope"), Value::Number(0), Value::Number(65)}), "0");
  EXPECT_EQ(call("Game2D.keyName", {Value::Text("confirm"), Value::Number(2)}), "A");
  EXPECT_EQ(call("Game2D.keyName", {Value::Text("confirm"), Value::Number(0)}), "Enter");
  EXPECT_EQ(call("Game2D.keyName", {Value::Text("shot"), Value::Number(1)}), "");
  EXPECT_EQ(call("Game2D.keyName", {Value::Text("up"), Value::Number(2)}), "");

  // Saved through the access and read back after a reset.
  EXPECT_EQ(call("Game2D.setKey", {Value::Text("shot"), Value::Number(0), Value::Number(88)}), "1");
  EXPECT_EQ(call("Game2D.saveKeys", {}), "1");
  // X, 88, is in the low byte, as in the stored K above. Bindings set by a script reach the config
  // when saveKeys is called, which is why the reset that follows brings back 90, Z, until loadKeys
  // reads the saved value.
  EXPECT_EQ(access.values.at("config.g2d.key.shot"), (1 << 24) | (1 << 16) | 88);
  EXPECT_EQ(call("Game2D.resetKeys", {}), "1");
  EXPECT_EQ(call("Game2D.getKey", {Value::Text("shot")}), "90");
  EXPECT_EQ(call("Game2D.loadKeys", {}), "1");
  EXPECT_EQ(call("Game2D.getKey", {Value::Text("shot")}), "88");
  host().SetConfigAccess(nullptr);
  EXPECT_EQ(call("Game2D.loadKeys", {}), "1");
  EXPECT_EQ(call("Game2D.getKey", {Value::Text("shot")}), "90") << "without an access only the defaults";

  // The empty first frame matters: X has to be up at the capture's first poll to count as a new
  // press in the second frame.
  m_platform.next_frames = {{Game2DRawInput{}, {}}, {FrameWithKey('X'), {}}};
  EXPECT_EQ(call("Game2D.captureKey", {Value::Number(3000)}), "88");

  TouchPad2D& pad = host().TouchPad();
  EXPECT_EQ(call("Game2D.setTouchPad", {}), "1");
  EXPECT_TRUE(pad.enabled);
  EXPECT_EQ(call("Game2D.setTouchPad", {Value::Number(0)}), "1");
  EXPECT_FALSE(pad.enabled);
  // Texts read as every other flag of the 2D methods: "true" or a number
  // other than 0 turns the pad on, any other word off.
  for (const auto& [word, on] : {std::pair{"true", true}, {"1", true}, {"off", false}, {"no", false}, {"", false}}) {
    // The pad is first put in the opposite state. Without that, a word that changed nothing would
    // pass whenever the pad already happened to be as wanted.
    call("Game2D.setTouchPad", {Value::Number(1 - on)});
    call("Game2D.setTouchPad", {Value::Text(word)});
    EXPECT_EQ(pad.enabled, on) << '"' << word << '"';
  }
  // The radius is left out and comes out as 96. In the same way a touch button without a place or
  // size gets x 1100 and radius 56 below.
  EXPECT_EQ(call("Game2D.setTouchStick", {Value::Number(200), Value::Number(500)}), "1");
  EXPECT_EQ(pad.restX, 200);
  EXPECT_EQ(pad.radius, 96);
  // The first text is the button's label and the second its action, which must be known: "Jump"
  // becomes action 7, while "fly" is refused and adds no button.
  EXPECT_EQ(call("Game2D.addTouchButton", {Value::Text("jump"), Value::Text("Jump")}), "1");
  EXPECT_EQ(call("Game2D.addTouchButton", {Value::Text("x"), Value::Text("fly")}), "0");
  ASSERT_EQ(pad.buttons.size(), 1u);
  EXPECT_EQ(pad.buttons[0].action, 7);
  EXPECT_EQ(pad.buttons[0].x, 1100);
  EXPECT_EQ(pad.buttons[0].radius, 56);
  // One button is there already, so the loop starts from the current size and fills the pad
  // exactly to its limit. The next one has to be refused and leave the count alone.
  for (std::size_t i = pad.buttons.size(); i < TouchPad2D::kMaxButtons; ++i) {
    ASSERT_EQ(call("Game2D.addTouchButton", {Value::Text("b"), Value::Text("shot")}), "1");
  }
  EXPECT_EQ(call("Game2D.addTouchButton", {Value::Text("one more"), Value::Text("shot")}), "0");
  EXPECT_EQ(pad.buttons.size(), TouchPad2D::kMaxButtons) << "a pad holds at most 64 buttons";
  EXPECT_EQ(call("Game2D.clearTouchButtons", {}), "1");
  EXPECT_TRUE(pad.buttons.empty());
  // Bindings and stick belong to the shared host, so they are set again here for the tests that
  // follow.
  host().ResetKeys();
  pad.SetStick(160, 560, 96);
}

// Frames of the same input.
std::vector<ScriptedDriver::Frame> Frames(std::size_t count, const Game2DRawInput& input = {}) {
  return std::vector<ScriptedDriver::Frame>(count, ScriptedDriver::Frame{input, {}});
}

// The run ends at the first frame where the time played has reached the limit: five frames of 17
// ms are 85 ms, six are 102 ms. The log rounds this to 0.1 seconds.
TEST_F(Game2DHostTest, ATimeOutOf100MsAtSixtyFramesASecondEndsAfterSixFrames) {
  ASSERT_TRUE(host().Begin(320, 180, 60));
  m_platform.next_tick = 0.017;  // a clock in whole milliseconds
  m_platform.next_frames = Frames(100);
  EXPECT_EQ(host().Run(100), "timeout");
  EXPECT_EQ(m_platform.last->presents, 6);
  EXPECT_EQ(lines().back(), "[Game2D] run の終わり: timeout（6 コマ・0.1 秒・得点 0）\n");
  EXPECT_EQ(host().ResultCode(), 0);
}

// The default burst, stored under an empty name, is made when a run starts, not when a sheet is
// loaded. Each round therefore runs once without the sprite and once more after loading it.
TEST_F(Game2DHostTest, AShmupRunMakesTheDefaultBurstFromTheSparkSpriteUnlessTheScriptMadeOne) {
  m_platform.images = {{"spark.png", {8, 8}}};
  std::string error;
  for (const bool script_burst : {false, true}) {
    ASSERT_TRUE(host().Begin(320, 180, 60));
    m_platform.next_frames = Frames(10);
    host().Run(50);
    EXPECT_EQ(host().ShmupWorld().bursts.count(""), 0u) << "no spark sprite, no burst";
    ASSERT_TRUE(host().LoadAtlas("fx", "spark.png", "", &error)) << error;
    // A burst of that name made by the script is left as it is: it keeps the 16 sparks and picture
    // 0 of a plain SparkBurst2D, while the host's own has 14 sparks and the picture of fx:spark.
    if (script_burst) host().ShmupWorld().DefineBurst("", SparkBurst2D{});
    m_platform.next_frames = Frames(10);
    host().Run(50);
    const SparkBurst2D& burst = host().ShmupWorld().bursts.at("");
    EXPECT_EQ(burst.count, script_burst ? 16 : 14);
    EXPECT_EQ(burst.picture, script_burst ? 0u : static_cast<std::uint32_t>(host().FindSheetFrame("fx:spark")));
    host().End();
  }
}

// A step can return one event, so another one queued in the same step has to wait. The next run
// answers it before it polls or presents a frame. Once the queue is empty, a run plays frames
// again.
TEST_F(Game2DHostTest, ASecondReturnedEventWaitsAndIsAnsweredByTheNextRunWithoutAFrame) {
  ASSERT_TRUE(host().Begin(320, 180, 60));
  int calls = 0;
  host().SetModeStep(kGame2DShmup, [&calls](std::int32_t, bool, double) -> std::string {
    if (++calls > 1) return "";
    host().QueueEvent("second");
    return "first";
  });
  m_platform.next_frames = Frames(10);
  EXPECT_EQ(host().Run(0), "first");
  // Counts are kept from the first run because the driver is reused and goes on counting; the
  // second run must leave both as they are.
  const int presents = m_platform.last->presents;
  const std::size_t polls = m_platform.last->polls;
  EXPECT_EQ(presents, 1);
  host().RecordEvent("noted");
  EXPECT_EQ(host().Run(0), "second");
  EXPECT_EQ(lines().back(), "[Game2D] run の終わり: second（前のステップの続きのイベント・0 フレーム）\n");
  EXPECT_EQ(m_platform.last->presents, presents);
  EXPECT_EQ(m_platform.last->polls, polls);
  EXPECT_EQ(host().LastEventCount(), 0) << "emptied by the run that answers the queue";
  EXPECT_EQ(host().ResultCode(), 3);
  EXPECT_EQ(host().Run(0), "cancel") << "frames again, until the driver runs dry";
  EXPECT_GT(m_platform.last->presents, presents);
}

TEST_F(Game2DHostTest, EventsBeyondSixtyFourWaitingAreOnlyRecordedAndTheLineComesOncePerGame) {
  const std::string line = "[Game2D] 同じステップに戻るイベントが多すぎるので、64 個を越えた物は記録だけにします: ";
  for (int game = 0; game < 2; ++game) {
    ASSERT_TRUE(host().Begin(320, 180, 60));
    lines().clear();
    // The queue takes e1 to e64. e65 and e66 are just recorded, and the line is written for the
    // first of them alone.
    for (int i = 1; i <= 66; ++i) host().QueueEvent("e" + std::to_string(i));
    EXPECT_EQ(lines(), std::vector<std::string>{line + "e65\n"}) << game;
    EXPECT_EQ(host().LastEventCount(), 2);
    EXPECT_EQ(host().LastEvent(1), "e66");
    EXPECT_EQ(host().Run(0), "e1");
    // The run answered e1 and left 63 events waiting. The second game logs its line for e65 again,
    // so the end of a game must have emptied the queue and rearmed the warning.
    host().End();
  }
}

// An event looks for a list under its own name first and then under the part up to its colon
// followed by a star. "boss:dead" finds "boss:*", but plain "boss" has no colon and finds nothing,
// not even the "boss*" registered here. Names aren't trimmed, so one with a leading space finds
// nothing.
TEST_F(Game2DHostTest, EventActionsFallBackToTheirPrefixAndAReturnedHitStopFreezesTheNextFrame) {
  ASSERT_TRUE(host().Begin(320, 180, 60));
  host().RegisterEventActions("boss:*", "return");
  host().RegisterEventActions("boss:big", "score 5");
  host().RegisterEventActions("boss*", "return");
  EXPECT_EQ(host().FindEventActions("boss:dead"), host().FindEventActions("boss:*"));
  EXPECT_NE(host().FindEventActions("boss:big"), host().FindEventActions("boss:*")) << "its own list first";
  EXPECT_EQ(host().FindEventActions("boss"), nullptr) << "no colon, no fallback";
  EXPECT_EQ(host().FindEventActions(" boss:dead"), nullptr);
  EXPECT_EQ(host().FindEventActions(""), nullptr);
  // RunEventActions tells whether the event returns to the script. A return action in the list
  // makes it true, and so does passing true as the second argument, which is why "boss:big"
  // answers differently in its two calls.
  EXPECT_TRUE(host().RunEventActions("boss:dead", false, 0, 0));
  EXPECT_FALSE(host().RunEventActions("boss:big", false, 0, 0));
  EXPECT_TRUE(host().RunEventActions("boss:big", true, 0, 0));
  EXPECT_EQ(host().LastEventCount(), 1) << "only the event that did not return is recorded";
  EXPECT_EQ(host().LastEvent(0), "boss:big");

  // A returned hit-stop of 50 ms: the frame of the step still runs, the
  // next three frames of 1/60 s run no step.
  host().RegisterEventActions("hit", "return; hitstop 50; shake 200 4");
  bool fire = true;
  host().SetModeStep(kGame2DShmup, [&fire](std::int32_t, bool, double) -> std::string {
    // The fire flag lets the event happen in the first step alone; repeated in later steps it
    // would start the hit-stop anew and the count of frozen frames below would not end.
    const bool returned = fire && host().RunEventActions("hit", false, 0, 0);
    fire = false;
    return returned ? "hit" : "";
  });
  EXPECT_EQ(host().Step(1.0 / 60), "hit");
  EXPECT_EQ(host().StepsLastFrame(), 1);
  EXPECT_GT(host().ShakeRemaining(), 0.0f) << "the shake action reached the host";
  std::vector<int> steps;
  for (int i = 0; i < 4; ++i) {
    host().Step(1.0 / 60);
    steps.push_back(host().StepsLastFrame());
  }
  // 50 ms are used up by three frames of 16.7 ms, so the fourth frame is the first to step again.
  EXPECT_EQ(steps, (std::vector<int>{0, 0, 0, 1}));
  // An event that is only recorded applies its hit-stop at once.
  host().RegisterEventActions("tick", "hitstop 20");
  EXPECT_FALSE(host().RunEventActions("tick", false, 0, 0));
  host().Step(1.0 / 60);
  EXPECT_EQ(host().StepsLastFrame(), 0);
}

// Game2D.on answers 1 when the whole list was understood. On a bad action it answers 0 and logs
// it, yet binds the actions read before it, so "return; jump 3" leaves a list of one action.
TEST_F(Game2DHostTest, OnBindsTheListInTheModesWorldAndReportsItsMessages) {
  using Value = Game2DScriptBinding::Value;
  Value out;
  ASSERT_TRUE(host().Begin(320, 180, 60));
  ASSERT_TRUE(Game2DScriptBinding::Call("Game2D", "on", {Value::Text("clear"), Value::Text("return; score 10")}, out));
  EXPECT_EQ(out.ToString(), "1");
  EXPECT_EQ(host().ShmupWorld().eventActions.at("clear").size(), 2u);
  ASSERT_NE(host().FindEventActions("clear"), nullptr);
  lines().clear();
  ASSERT_TRUE(Game2DScriptBinding::Call("Game2D", "on", {Value::Text("x"), Value::Text("return; jump 3")}, out));
  EXPECT_EQ(out.ToString(), "0");
  EXPECT_EQ(lines(), std::vector<std::string>{"[Game2D] Game2D.on: bad action: jump 3\n"});
  EXPECT_EQ(host().FindEventActions("x")->size(), 1u) << "the parsed part is bound";

  // The same call now writes to the platform world, since the list goes to the world of the
  // running mode. The shoot-'em-up's world must stay without a "goal" entry.
  ASSERT_TRUE(host().BeginMode(320, 180, 60, kGame2DPlatform));
  ASSERT_TRUE(Game2DScriptBinding::Call("Game2D", "on", {Value::Text("goal"), Value::Text("return")}, out));
  EXPECT_EQ(host().PlatformHost().world.eventActions.count("goal"), 1u);
  EXPECT_EQ(host().ShmupWorld().eventActions.count("goal"), 0u);
}

TEST_F(Game2DHostTest, PauseComesFromThePauseOrMenuActionAndEscOnlyWhenBothAreUnbound) {
  const int kPause = 14, kMenu = 15;
  // Unbound is 0 in the two key slots and -1 in the pad slot. Both key slots and the pad have to
  // be emptied, as a single binding left on pause or menu would turn off the Esc fallback that the
  // cases look for.
  const auto unbind = [](int action) {
    for (int slot : {kGame2DSlotKey1, kGame2DSlotKey2}) SetBinding(host().KeyConfig(), action, slot, 0);
    SetBinding(host().KeyConfig(), action, kGame2DSlotPad, -1);
  };
  Game2DRawInput start;
  start.padButtons[g2d_pad::kStart] = 1;
  const Game2DRawInput esc = FrameWithKey(0x1B), none;
  struct Case {
    const char* name;
    Game2DModeKind mode;
    bool pause_bound, menu_bound;
    std::vector<Game2DRawInput> frames;
    const char* want;
  };
  // Esc and the pad's Start pause as long as neither pause nor menu has a binding; a key on either
  // one switches that off. RPG and tactics games don't pause here, with the pause key or with Esc.
  // "cancel" stands for a run that played on until its frames ran out.
  const Case cases[] = {
      {"both unbound, Esc", kGame2DShmup, false, false, {none, none, esc, none}, "pause"},
      {"both unbound, pad Start", kGame2DFree, false, false, {none, start, none}, "pause"},
      {"pause bound to P only, Esc", kGame2DShmup, true, false, {none, esc, none}, "cancel"},
      {"menu bound, Esc", kGame2DShmup, false, true, {none, esc, none}, "cancel"},
      {"both unbound, Esc held from the start", kGame2DShmup, false, false, {esc, esc, esc}, "cancel"},
      {"pause bound, P", kGame2DPlatform, true, false, {none, FrameWithKey('P'), none}, "pause"},
      {"rpg, P", kGame2DRpg, true, false, {none, FrameWithKey('P'), none}, "cancel"},
      {"tactics, Esc unbound", kGame2DTactics, false, false, {none, esc, none}, "cancel"},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(host().BeginMode(320, 180, 60, c.mode));
    // Begin loads the stored bindings, so the changes must come after it or they would be
    // overwritten.
    unbind(kMenu);
    unbind(kPause);
    if (c.pause_bound) SetBinding(host().KeyConfig(), kPause, kGame2DSlotKey1, 'P');
    if (c.menu_bound) SetBinding(host().KeyConfig(), kMenu, kGame2DSlotKey1, 'M');
    m_platform.next_frames.clear();
    for (const Game2DRawInput& input : c.frames) m_platform.next_frames.push_back({input, {}});
    EXPECT_EQ(host().Run(0), c.want) << c.name;
    host().End();
  }
}

// The 2 given with the screen's name is the choice that quits. When the screen answers 2 the run
// ends as "cancel"; with 1 it goes on.
TEST_F(Game2DHostTest, APauseScreenQuitsOnItsQuitChoiceAndItsTimeIsNotStepped) {
  for (const int chosen : {2, 1}) {
    ASSERT_TRUE(host().Begin(320, 180, 60));
    host().SetPauseScreen("pausemenu", 2);
    std::vector<int> steps;
    host().SetModeStep(kGame2DShmup, [&steps](std::int32_t n, bool, double) {
      steps.push_back(n);
      return std::string();
    });
    std::vector<std::string> shown;
    m_platform.show_screen = [&](const std::string& name) {
      shown.push_back(name);
      // The clock moves on while the screen is open, as it would for a player. If the run counted
      // that time, the next frame would step several times at once.
      m_platform.last->now += 5.0;  // the player spends five seconds there
      return chosen;
    };
    m_platform.next_frames = Frames(6);
    // Frame 0 is the run's own poll, frame 1 is stepped and frame 2 brings the pause without a
    // step. Quitting therefore leaves one step call; resuming adds frames 3, 4 and 5, which makes
    // four.
    m_platform.next_frames[2].input = FrameWithKey('P');
    lines().clear();
    const std::string result = host().Run(0);
    EXPECT_EQ(shown, std::vector<std::string>{"pausemenu"});
    EXPECT_EQ(lines().front(), "[Game2D] ポーズの画面: pausemenu\n");
    if (chosen == 2) {
      EXPECT_EQ(result, "cancel");
      EXPECT_EQ(steps.size(), 1u) << "the frame of the pause runs no world step";
    } else {
      EXPECT_EQ(result, "cancel") << "resumed until the driver ran dry";
      EXPECT_EQ(steps.size(), 4u);
      EXPECT_LE(*std::max_element(steps.begin(), steps.end()), 1) << "the five seconds were not stepped";
    }
    host().End();
  }
  // The screen function captures locals of the loop by reference, so it is dropped once the loop
  // is over.
  m_platform.show_screen = nullptr;
}

TEST_F(Game2DHostTest, AFreeRunWithinHalfASecondGoesOnWithItsClockAndCarriedSteps) {
  const int kHostShot = 4;
  // The limit is half a second between two runs of a free game: 0.3 s goes on with the old clock
  // and action state, 0.6 s starts both afresh. In the second case Z, which is still down, has to
  // be let go before it counts again.
  for (const double pause : {0.3, 0.6}) {
    ASSERT_TRUE(host().BeginMode(320, 180, 60, kGame2DFree));
    std::vector<int> steps;
    host().SetModeStep(kGame2DFree, [&steps](std::int32_t n, bool, double) -> std::string {
      steps.push_back(n);
      if (steps.size() != 2) return "";
      // Twenty steps are asked for, but no more than 8 are carried into the next run.
      host().CarryOverSteps(20);
      return "goal";
    });
    // Z (shot) is held through both runs.
    m_platform.next_frames = Frames(40, FrameWithKey('Z'));
    // Z is up at the first poll, so it counts as a new press in the next frame and is held when
    // the second step returns "goal".
    m_platform.next_frames[0].input = Game2DRawInput{};
    EXPECT_EQ(host().Run(0), "goal");
    EXPECT_TRUE(host().ActionState().IsHeld(kHostShot));
    m_platform.last->now += pause;
    steps.clear();
    host().Run(100);
    ASSERT_FALSE(steps.empty());
    if (pause < 0.5) {
      // 0.3 s and a tick since the last frame: the 4 steps the frame may
      // run and the 8 carried over.
      EXPECT_EQ(steps[0], 12) << pause;
      EXPECT_TRUE(host().ActionState().IsHeld(kHostShot)) << "the action state goes on";
    } else {
      EXPECT_EQ(steps[0], 0) << "a fresh clock: a tick since the run began";
      EXPECT_FALSE(host().ActionState().IsHeld(kHostShot)) << "Z held from before counts after its release";
    }
    host().End();
  }
}

// The host watches two counters, the batch's generation and the driver's display generation, and a
// change in either one during a run means that the textures can't be relied on. The result is
// "devicelost" with code 0, so a script doesn't take it for the end of a game.
TEST_F(Game2DHostTest, AChangedBatchOrDisplayGenerationEndsTheRunAsDeviceLost) {
  for (const bool display : {false, true}) {
    ASSERT_TRUE(host().Begin(320, 180, 60));
    m_platform.next_frames = Frames(10);
    m_platform.next_frames[3].action = [this, display] {
      if (display) {
        m_platform.last->generation = 7;
      } else {
        m_platform.batches.back()->generation = 2;
      }
    };
    lines().clear();
    EXPECT_EQ(host().Run(0), "devicelost") << display;
    EXPECT_EQ(lines().front(), "[Game2D] 画面が作り直されました（絵の番号を忘れ、次の run で作り直します）\n");
    EXPECT_EQ(host().ResultCode(), 0);
    m_platform.next_frames = Frames(2);
    // The game keeps its driver after a lost device, so that driver's own frames are filled again
    // and its poll count set back. The second run must not report the same change once more.
    m_platform.last->frames = Frames(2);
    m_platform.last->polls = 0;
    EXPECT_EQ(host().Run(0), "cancel") << "the new generations are noted";
    host().End();
  }
}

TEST_F(Game2DHostTest, CameraShakeFadesScrollFoldsAndAShakeSettingOfZeroStartsNone) {
  testing::MapConfigAccess access;
  host().SetConfigAccess(&access);
  ASSERT_TRUE(host().Begin(320, 180, 60));
  host().Shake(1000, 10);
  host().StepCamera(0.5);
  const float half = std::hypot(host().ShakeOffsetX(), host().ShakeOffsetY());
  EXPECT_GT(half, 0.0f);
  // The strength fades with the time that is left. Halfway through a shake of strength 10 neither
  // offset may exceed 5, and the direction is free, so the length is what must be above 0. At the
  // end both offsets are exactly 0.
  EXPECT_LE(std::max(std::fabs(host().ShakeOffsetX()), std::fabs(host().ShakeOffsetY())), 5.0f);
  host().StepCamera(0.5);
  EXPECT_EQ(host().ShakeOffsetX(), 0.0f);
  EXPECT_EQ(host().ShakeOffsetY(), 0.0f);

  // Offsets grow by speed times time and are folded by 4096 once they get very large, which keeps
  // float precision. 999000 after one second stays as it is; 1998000 after two becomes 1998000 -
  // 487 * 4096 = 3248. The small -4000 isn't folded.
  host().SetScroll(999000, -2000);
  host().StepCamera(1.0);
  EXPECT_EQ(host().ScrollOffsetX(), 999000.0f);
  host().StepCamera(1.0);
  EXPECT_EQ(host().ScrollOffsetX(), std::fmod(1998000.0f, 4096.0f));
  EXPECT_EQ(host().ScrollOffsetY(), -4000.0f);

  // The player's shake setting is read when a run starts.
  access.values["config.g2d.shake"] = 0;
  m_platform.next_frames = Frames(1);
  // The setting takes effect through this run, which reads it at its start; changing the stored
  // value alone would not reach Shake.
  host().Run(0);
  host().Shake(300, 8);
  EXPECT_EQ(host().ShakeRemaining(), 0.0f);
  access.values["config.g2d.shake"] = 250;
  host().Run(0);
  host().Shake(300, 8);
  EXPECT_EQ(host().ShakeStrength(), 8.0f) << "above 100 counts as 100";
  host().SetConfigAccess(nullptr);
}

// Frame times that wobble by 3 percent around 1/60 s must give one step each, with no frame of 0
// or 2 steps that would show as a stutter. The total is compared too, but the sum alone would not
// catch a 0 followed by a 2.
TEST_F(Game2DHostTest, JitteredFramesGiveOneStepEachAndAStallAtMostFour) {
  ASSERT_TRUE(host().Begin(320, 180, 60));
  int total = 0;
  for (int i = 0; i < 600; ++i) {
    const double jitter = (i % 3 - 1) * 0.03;  // -3 %, 0, +3 %
    host().Step((1.0 + jitter) / 60.0);
    total += host().StepsLastFrame();
  }
  EXPECT_EQ(total, 600);
  // One second would be 60 steps at this rate. The host runs 4 and forgets the rest, as the single
  // step of the next frame shows; kept steps would make the game race after a stall.
  host().Step(1.0);
  EXPECT_EQ(host().StepsLastFrame(), 4);
  host().Step(1.0 / 60.0);
  EXPECT_EQ(host().StepsLastFrame(), 1) << "the backlog of the stall was dropped";
}

TEST_F(Game2DHostTest, NavigationInputRepeatsAHeldDirectionAfterItsFirstDelay) {
  ASSERT_TRUE(host().Begin(320, 180, 60));
  // Frames of 1/16 s with Down held from the second poll on (the first is
  // the run's own).
  m_platform.next_tick = 0.0625;
  m_platform.next_frames = Frames(13, FrameWithKey(0x28));
  m_platform.next_frames[0].input = Game2DRawInput{};
  std::vector<int> triggered;
  int frame = 0;
  host().SetModeStep(kGame2DShmup, [&](std::int32_t, bool, double dt) {
    // The step built this frame's navigation input before the mode's step.
    const UiInputState nav = host().TakeNavInput(dt, true, false);
    EXPECT_EQ(nav.held, kUiNavDown);
    if ((nav.triggers & kUiNavDown) != 0) triggered.push_back(frame);
    ++frame;
    return std::string();
  });
  host().Run(0);
  // The press, then after 0.35 s, then every 0.08 s.
  EXPECT_EQ(triggered, (std::vector<int>{0, 6, 7, 9, 10, 11}));
}

// A data text source that notes each name it is asked for in the same
// list as the platform's reads.
class RecordingTexts final : public game2d::IDataTextSource {
 public:
  explicit RecordingTexts(std::vector<std::string>* reads) : m_reads(reads) {}
  bool ReadText(const std::string& name, std::string& text) override {
    // The name is noted before the lookup, so failed attempts show up too. As the platform writes
    // its reads to the same list, the tests can check the order across both sources.
    m_reads->push_back("data " + name);
    const auto it = texts.find(name);
    if (it == texts.end()) return false;
    text = it->second;
    return true;
  }
  std::map<std::string, std::string> texts;

 private:
  std::vector<std::string>* m_reads;
};

// With no definition named, the host tries the data texts first and then files beside the picture,
// ending in .txt and .json. If none is found the whole picture becomes one frame named after the
// file, and loading still succeeds. Missing definitions are not errors; a missing picture is.
TEST_F(Game2DHostTest, LoadAtlasLooksForItsDefinitionBesideThePictureAndElseMakesOneFrame) {
  RecordingTexts texts(&m_platform.reads);
  host().SetTextSource(&texts);
  m_platform.images = {{"data0\\ship.png", {64, 32}}, {"game2d/ui/icons.png", {48, 16}}};
  std::string error;
  EXPECT_FALSE(host().LoadAtlas("ship", "data0\\ship.png", "", &error));
  EXPECT_EQ(error, "begin の前です");
  ASSERT_TRUE(host().Begin(320, 180, 60));
  for (const auto& [name, image] : {std::pair{"", "a.png"}, {"a", ""}}) {
    EXPECT_FALSE(host().LoadAtlas(name, image, "", &error));
    EXPECT_EQ(error, "名前と道が要ります");
  }
  EXPECT_FALSE(host().LoadAtlas("gone", "gone.png", "", &error));
  EXPECT_EQ(error, "絵を読めません: gone.png");
  m_platform.reads.clear();
  lines().clear();
  ASSERT_TRUE(host().LoadAtlas("ship", "data0\\ship.png", "", &error)) << error;
  // The data texts are asked for ship.png without its data0 folder, then for the same name under
  // game2d/, and the image is read last.
  EXPECT_EQ(m_platform.reads, (std::vector<std::string>{"data ship.png", "data game2d/ship.png",
                                                        "file data0\\ship.png.txt", "file data0\\ship.png.json",
                                                        "image data0\\ship.png"}));
  EXPECT_EQ(lines(), std::vector<std::string>{"[Game2D] スプライトシート ship: 64x32 絵 1 枚・アニメ 0（定義 なし）\n"});
  EXPECT_EQ(host().FindSheetFrame("ship"), MakeFrameHandle(0, 0)) << "the picture's stem names its one frame";

  m_platform.reads.clear();
  lines().clear();
  ASSERT_TRUE(host().LoadAtlas("ui", "game2d/ui/icons.png", "", &error));
  EXPECT_EQ(m_platform.reads.front(), "data game2d/ui/icons.png");
  EXPECT_EQ(m_platform.reads[1], "file game2d/ui/icons.png.txt") << "a path with a folder is not tried under game2d/";
  EXPECT_EQ(lines().back(), "[Game2D] スプライトシート ui: 48x16 絵 1 枚・アニメ 0（定義 なし）\n");
  EXPECT_EQ(host().FindSheetFrame("ui:icons"), MakeFrameHandle(1, 0));

  // A named definition is read through the data texts only, and its
  // problems are logged with their lines.
  texts.texts["defs/ship"] = "rect body 0 0 32 32\nrect\nanim spin body\n";
  m_platform.reads.clear();
  lines().clear();
  ASSERT_TRUE(host().LoadAtlas("ship", "data0\\ship.png", "defs/ship", &error));
  EXPECT_EQ(m_platform.reads, (std::vector<std::string>{"data defs/ship", "image data0\\ship.png"}));
  EXPECT_EQ(lines(), (std::vector<std::string>{"[Game2D] スプライトシート ship の定義 2 行: rect needs: name x y w h\n",
                                               "[Game2D] スプライトシート ship: 64x32 絵 1 枚・アニメ 1（定義 あり）\n"}));
  EXPECT_EQ(host().SheetCount(), 2) << "loaded again in its place";
  // The sheet had one frame named "ship" before. Its new definition names just "body" and "spin",
  // so the old name must find nothing instead of a stale number.
  EXPECT_EQ(host().FindSheetFrame("ship"), 0) << "the old frames went with the old definition";

  // A definition that opens a JSON object is a packer's export.
  texts.texts["defs/ship.json"] =
      "\n {\"frames\": {\"hull.png\": {\"frame\": {\"x\": 0, \"y\": 0, \"w\": 16, \"h\": 16}},"
      " \"fin\": {\"rotated\": true}}, \"meta\": {\"app\": \"Aseprite\", \"frameTags\": [{\"name\": \"idle\","
      " \"from\": 0, \"to\": 0}]}}";
  lines().clear();
  ASSERT_TRUE(host().LoadAtlas("ship", "data0\\ship.png", "defs/ship.json", &error));
  EXPECT_EQ(lines(), (std::vector<std::string>{
                         "[Game2D] スプライトシート ship の JSON: fin: 回して詰めた絵（rotated）は読めません。"
                         "書き出すときに回転（Allow rotation）を切ってください\n",
                         "[Game2D] スプライトシート ship: 64x32 絵 1 枚・アニメ 1（定義 あり）\n"}));
  EXPECT_EQ(host().FindSheetFrame("ship:hull"), MakeFrameHandle(0, 0));
  EXPECT_EQ(host().FindSheetFrame("idle"), MakeAnimationHandle(0, 0));

  // A named definition that is not there says so, and where it was looked for.
  lines().clear();
  // A definition named by the caller isn't searched for in other places. The load still answers
  // true, with the whole picture as one frame.
  ASSERT_TRUE(host().LoadAtlas("ship", "data0\\ship.png", "game2d/ship.json", &error));
  EXPECT_EQ(lines(), (std::vector<std::string>{
                         "[Game2D] スプライトシート ship の定義を読めません（台本のフォルダーにありません。"
                         "絵全体を 1 枚にします）: game2d/ship.json\n",
                         "[Game2D] スプライトシート ship: 64x32 絵 1 枚・アニメ 0（定義 なし）\n"}));
  host().SetTextSource(nullptr);
}

// A sheet holds at most 65536 pictures. What its definition gives past them,
// as rect lines, a grid or the entries of a JSON export, is left out, and the
// sheet's log says so once, naming the cap, at the first picture left out.
TEST_F(Game2DHostTest, ASheetPastItsCapOfPicturesSaysSoOnceNamingTheCap) {
  RecordingTexts texts(&m_platform.reads);
  host().SetTextSource(&texts);
  m_platform.images = {{"big.png", {64, 32}}};
  ASSERT_TRUE(host().Begin(320, 180, 60));
  const int past = 65536 + 3;
  std::string rects;
  std::string json = "{\"frames\": [";
  for (int i = 0; i < past; ++i) {
    const std::string name = "p" + std::to_string(i);
    rects += "rect " + name + " 0 0 1 1\n";
    json += (i == 0 ? "{\"filename\": \"" : ", {\"filename\": \"") + name +
            "\", \"frame\": {\"x\": 0, \"y\": 0, \"w\": 1, \"h\": 1}}";
  }
  json += "]}";
  const std::string cap = "絵は 65536 枚までです（後の絵は読みません）";
  struct Case {
    const char* name;
    std::string text;
    std::string told;
  };
  const Case cases[] = {
      {"rect lines", rects, " の定義 65537 行: " + cap},
      {"a grid", "grid g 0 0 1 1 200000\n", " の定義 1 行: " + cap},
      {"a full grid, then a rect and a grid", "grid g 0 0 1 1 65536\nrect a 0 0 1 1\ngrid h 0 0 1 1 9\n",
       " の定義 2 行: " + cap},
      {"a JSON export", json, " の JSON: " + cap},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    texts.texts["defs/big"] = c.text;
    // Loading under the same name replaces the sheet, so the four cases don't add up, and the
    // exact comparison below would also catch a second line about the cap.
    lines().clear();
    std::string error;
    ASSERT_TRUE(host().LoadAtlas("big", "big.png", "defs/big", &error)) << error;
    EXPECT_EQ(lines(), (std::vector<std::string>{
                           "[Game2D] スプライトシート big" + c.told + "\n",
                           "[Game2D] スプライトシート big: 64x32 絵 65536 枚・アニメ 0（定義 あり）\n"}));
  }
  host().SetTextSource(nullptr);
}

// Sheets are numbered in the order of loading, and a frame's handle is made from its sheet's
// number and its place there. A name without a sheet is looked for in sheet order, so "boom" is
// the player's; with a sheet it is looked for in that sheet alone.
TEST_F(Game2DHostTest, SheetTableKeepsNumbersAndFindsReferencesByTheirSheet) {
  RecordingTexts texts(&m_platform.reads);
  host().SetTextSource(&texts);
  texts.texts["player.png"] = "rect boom 0 0 8 8\nrect run 8 0 8 8\nanim run run boom\n";
  texts.texts["enemies.png"] = "rect boom 0 0 8 8\nrect tail 8 0 8 8\n";
  m_platform.images = {{"player.png", {16, 8}}, {"enemies.png", {16, 8}}, {"x.png", {4, 4}}};
  ASSERT_TRUE(host().Begin(320, 180, 60));
  std::string error;
  ASSERT_TRUE(host().LoadAtlas("player", "player.png", "", &error));
  ASSERT_TRUE(host().LoadAtlas("enemies", "enemies.png", "", &error));
  ScriptedBatch& batch = *m_platform.batches.back();
  struct Case {
    const char* reference;
    std::int32_t want;
  };
  // White space around the whole reference is dropped, but not before the colon, so "enemies
  // :boom" finds nothing. "run" names both a frame and an animation of the player sheet, and the
  // animation wins. An empty sheet name counts as none.
  const Case cases[] = {
      {"enemies:boom", MakeFrameHandle(1, 0)}, {"boom", MakeFrameHandle(0, 0)},   {":boom", MakeFrameHandle(0, 0)},
      {" \tenemies:tail\r\n", MakeFrameHandle(1, 1)}, {"enemies :boom", 0},  {"enemies:run", 0},
      {"run", MakeAnimationHandle(0, 0)},      {"tail", MakeFrameHandle(1, 1)},   {"", 0},
      {"nobody:boom", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(host().FindSheetFrame(c.reference), c.want) << c.reference;

  // Loaded again: the same number, the old texture destroyed before the
  // new one is made.
  batch.events.clear();
  const std::int32_t generation = host().Services().SheetGeneration();
  ASSERT_TRUE(host().LoadAtlas("player", "player.png", "", &error));
  // Texture 100 is the host's disc.
  EXPECT_EQ(batch.events, (std::vector<std::string>{"destroy 101", "create 103"}));
  EXPECT_EQ(host().Services().SheetTexture(0), 103u);
  EXPECT_EQ(host().Services().SheetGeneration(), generation + 1031) << "the same count, one more load";

  // Two sheets are loaded already, and s2 to s254 bring the table to its limit of 255. After that
  // new names are refused, but a known one still loads since it needs no new place.
  for (int i = 2; i < 255; ++i) ASSERT_TRUE(host().LoadAtlas("s" + std::to_string(i), "x.png", "", &error)) << i;
  EXPECT_FALSE(host().LoadAtlas("one-more", "x.png", "", &error));
  EXPECT_EQ(error, "スプライトシートが多すぎます");
  EXPECT_TRUE(host().LoadAtlas("enemies", "enemies.png", "", &error)) << "a known name still loads";
  EXPECT_EQ(host().SheetCount(), 255);
  EXPECT_EQ(host().FindSheetFrame("s254:x"), MakeFrameHandle(254, 0));
  int w = 0, h = 0;
  // A map picture takes a place in the same table, so it is refused as well: with -1 and a line in
  // the log, as this call has no error text to fill.
  EXPECT_EQ(host().Services().LoadMapImage("x.png", true, &w, &h), -1);
  EXPECT_EQ(lines().back(), "[Game2D] スプライトシートが多すぎます（マップの絵を読めません）: x.png\n");

  host().End();
  EXPECT_EQ(host().SheetCount(), 0);
  EXPECT_EQ(host().FindSheetFrame("boom"), 0);
  host().SetTextSource(nullptr);
}

// Map pictures are remembered by path: the second call answers the same number without reading the
// file again, even though it asks for a different filter. A picture that can't be read, or an
// empty path, answers -1, and the game goes on without it.
TEST_F(Game2DHostTest, AMapPictureIsReadOncePerPath) {
  m_platform.images = {{"maps/tiles.png", {32, 16}}};
  ASSERT_TRUE(host().Begin(320, 180, 60));
  int w = 0, h = 0;
  m_platform.reads.clear();
  EXPECT_EQ(host().Services().LoadMapImage("maps/tiles.png", true, &w, &h), 0);
  EXPECT_EQ(w * 100 + h, 3216);
  EXPECT_TRUE(m_platform.batches.back()->created.back().point);
  EXPECT_EQ(host().Services().LoadMapImage("maps/tiles.png", false, &w, &h), 0);
  EXPECT_EQ(m_platform.reads, std::vector<std::string>{"image maps/tiles.png"});
  EXPECT_EQ(host().FindSheetFrame("img:maps/tiles.png:x"), 0) << "a map picture has no frames";
  lines().clear();
  EXPECT_EQ(host().Services().LoadMapImage("maps/none.png", false, &w, &h), -1);
  // Width and height are set to 0 on failure, so a caller doesn't go on with the 32 x 16 left from
  // the call before.
  EXPECT_EQ(w + h, 0);
  EXPECT_EQ(lines(), std::vector<std::string>{"[Game2D] マップの絵を読めません（絵なしで続けます）: maps/none.png\n"});
  EXPECT_EQ(host().Services().LoadMapImage("", false, &w, &h), -1);
}

TEST_F(Game2DHostTest, ThePictureFollowsTheBatchsOutputTextureOntoItsLayer) {
  // Nothing is begun or attached yet, so this call must do nothing; the list of layer calls below
  // starts with the attach that comes later.
  host().RefreshAttachedPicture();
  ASSERT_TRUE(host().Begin(320, 180, 60));
  ScriptedBatch& batch = *m_platform.batches.back();
  batch.output = 7;
  EXPECT_TRUE(host().Attach(3)) << "the first frame drawn at attach is put on the layer";
  host().RefreshAttachedPicture();
  batch.output = 9;  // the batch registered its output again
  lines().clear();
  host().RefreshAttachedPicture();
  host().RefreshAttachedPicture();
  // As long as the output's number stays 7 the layer is merely refreshed. Once it is 9 the picture
  // is attached anew, and the refresh after that is an ordinary one again. The layer would
  // otherwise go on showing a texture that is no longer the output.
  EXPECT_EQ(m_platform.layers, (std::vector<std::string>{"attach 3 7", "refresh 3", "attach 3 9", "refresh 3"}));
  EXPECT_EQ(lines(), std::vector<std::string>{"[Game2D] 層 3 へ載せ直した（絵の番号が変わった）\n"});
  host().Detach();
  host().RefreshAttachedPicture();
  EXPECT_EQ(m_platform.layers.size(), 4u);

  // A new pixel scale changes the picture's size: the next frame puts it
  // on the layer again, with the same texture.
  EXPECT_TRUE(host().Attach(3));
  host().Draw();
  ASSERT_TRUE(host().SetPixelScale(2));
  host().Draw();
  EXPECT_EQ(std::vector<std::string>(m_platform.layers.begin() + 4, m_platform.layers.end()),
            (std::vector<std::string>{"attach 3 9", "refresh 3", "attach 3 9"}));
}

// Pixels of loaded sheets are kept in memory, so a lost device costs no file reads. The sequence
// is: the run notices the loss and ends, the texture generation goes up, and the next run makes a
// new batch and uploads the textures to it.
TEST_F(Game2DHostTest, ADeviceLossEndsTheRunAndTheNextRunMakesEveryTextureAgainFromKeptPixels) {
  m_platform.images = {{"a.png", {8, 8}}, {"b.png", {4, 4}}};
  ASSERT_TRUE(host().Begin(320, 180, 60));
  std::string error;
  ASSERT_TRUE(host().LoadAtlas("a", "a.png", "", &error));
  ASSERT_TRUE(host().LoadAtlas("b", "b.png", "", &error));
  ScriptedBatch* lost = m_platform.batches.back();
  const std::int32_t generation = host().Services().TextureGeneration();
  m_platform.next_frames = Frames(10);
  m_platform.next_frames[2].action = [lost] {
    lost->ready = false;
    lost->generation = 5;
  };
  EXPECT_EQ(host().Run(0), "devicelost");
  EXPECT_GT(host().Services().TextureGeneration(), generation) << "canvas owners make theirs again";
  m_platform.reads.clear();
  lines().clear();
  m_platform.last->frames = Frames(2);
  m_platform.last->polls = 0;
  EXPECT_EQ(host().Run(0), "cancel");
  EXPECT_EQ(std::count(lines().begin(), lines().end(),
                       "[Game2D] まとめ描きが使えなくなったので、作り直します（画面の作り直しの後）\n"),
            1);
  ASSERT_EQ(m_platform.batches.size(), 2u);
  const ScriptedBatch& fresh = *m_platform.batches.back();
  ASSERT_EQ(fresh.created.size(), 3u) << "the disc and both sheets";
  // The sheets are made again in table order, right after the disc: widths 8 and 4 give 8 * 10 + 4
  // = 84. Sheet 1 must then report the texture created last.
  EXPECT_EQ(fresh.created[1].width * 10 + fresh.created[2].width, 84);
  EXPECT_TRUE(m_platform.reads.empty()) << "no file was read again";
  EXPECT_EQ(host().Services().SheetTexture(1), static_cast<std::uint32_t>(fresh.created[2].id));
}

TEST_F(Game2DHostTest, BossBarsBulletsAndTouchControlsOnTheirLayers) {
  m_platform.images = {{"ui.png", {64, 64}}};
  ASSERT_TRUE(host().Begin(1280, 720, 60));
  // The drawing functions are given a batch and a sheet list of their own here, apart from the
  // host's, so the drawn list holds nothing but what the test asked for.
  ScriptedBatch batch;
  Game2DSheetList sheets;
  sheets.SetSources(&m_platform, nullptr);
  DrawTools2D tools{&batch, &sheets, 77};
  WellKnownSprites2D none;
  none.Refresh(sheets);

  // Bars: half the screen wide from x 320, one row per boss drawn; without
  // white and bar_frame the fill is the disc's centre.
  const BossBarSource2D bosses[] = {{20, 100}, {0, 0}, {25, 100}, {150, 100}};
  DrawBossBars2D(tools, none, bosses, 1280);
  ASSERT_EQ(batch.drawn.size(), 3u);
  const auto& red = batch.drawn[0];
  EXPECT_EQ(red.layer, 12);
  EXPECT_EQ(red.texture, 77);
  EXPECT_EQ(red.instance.x, 320.0f);
  EXPECT_EQ(red.instance.y, 20.0f);
  EXPECT_FLOAT_EQ(red.instance.w, 128.0f);
  EXPECT_EQ(red.instance.colour, 0xFF4040FFu);
  EXPECT_EQ(red.instance.u0 * 100, 45.0f);
  EXPECT_EQ(batch.drawn[1].instance.colour, 0xFF40D0FFu) << "a quarter is amber";
  EXPECT_EQ(batch.drawn[1].instance.y, 40.0f);
  EXPECT_EQ(batch.drawn[2].instance.w, 640.0f) << "more than the maximum is a full bar";
  batch.drawn.clear();
  tools.discTexture = 0;
  DrawBossBars2D(tools, none, bosses, 1280);
  EXPECT_TRUE(batch.drawn.empty()) << "without a disc no bar";

  // With the ui sheet's bar_frame and white.
  std::string error;
  ASSERT_TRUE(sheets.LoadAtlas("ui", "ui.png", "", &batch, &error));
  m_platform.files["ui.png.txt"] = "rect bar_frame 0 0 8 8\nrect white 8 0 8 8\nrect shot 16 0 4 4\n";
  // The sheet was first loaded without a definition, as the file didn't exist yet. This second
  // load picks up its frames, and the well-known sprites are looked up after it.
  ASSERT_TRUE(sheets.LoadAtlas("ui", "ui.png", "", &batch, &error));
  sheets.UploadMissing(&batch);
  WellKnownSprites2D known;
  known.Refresh(sheets);
  tools.discTexture = 77;
  const BossBarSource2D one[] = {{50, 100}};
  DrawBossBars2D(tools, known, one, 1280);
  ASSERT_EQ(batch.drawn.size(), 2u);
  EXPECT_EQ(batch.drawn[0].instance.x, 317.0f) << "the frame rims the fill by 3 px";
  EXPECT_EQ(batch.drawn[0].instance.w, 646.0f);
  EXPECT_EQ(batch.drawn[1].texture, static_cast<int>(sheets.Sheet(0)->texture));
  // white starts 8 px into a picture 64 px wide: 8 / 64 = 0.125. The bar's fill now comes from the
  // sheet and not from the disc.
  EXPECT_EQ(batch.drawn[1].instance.u0, 0.125f) << "white's own texture rectangle";

  // Bullets: none without a sprite; the player's team on layer 5, whoever
  // fired them (an enemy shot of the actor with id 1 stays on layer 9).
  BulletPool2D pool(8);
  BulletType2D plain;
  plain.name = "plain";
  BulletType2D shot = plain;
  shot.name = "shot";
  shot.picture = static_cast<std::uint32_t>(sheets.FindSpriteByName("shot"));
  shot.blend = 1;
  const std::int32_t plain_type = pool.DefineType(plain), shot_type = pool.DefineType(shot);
  // The last two numbers are the team and the one who fired. The second bullet is on team 1
  // although 7 fired it and goes to layer 5; the third was fired by 1 but is on team 3 and stays
  // on layer 9.
  pool.Spawn({plain_type, 10, 10, 0, 0, 0, 0});
  pool.Spawn({shot_type, 20, 20, 0, 0, 1, 7});
  pool.Spawn({shot_type, 30, 30, 0, 0, 3, 1});
  batch.drawn.clear();
  DrawBullets2D(tools, pool);
  ASSERT_EQ(batch.drawn.size(), 2u);
  // Both layers in one number: 5 * 100 + 9 = 509. The plain bullet is missing from the list
  // because its type has no picture.
  EXPECT_EQ(batch.drawn[0].layer * 100 + batch.drawn[1].layer, 509);
  EXPECT_EQ(batch.drawn[0].blend, 1);
  EXPECT_EQ(batch.drawn[1].instance.x, 30.0f);

  // Touch controls: nothing from an untouched pad in mode 0; a button at
  // x 1100 of a swapped 1280-wide pad is drawn at 180, from the disc.
  TouchPad2D pad;
  pad.enabled = true;
  pad.AddButton({"jump", 7, 1100, 600, 40});
  pad.shown = false;
  batch.drawn.clear();
  DrawTouchControls2D(tools, known, pad);
  EXPECT_TRUE(batch.drawn.empty());
  pad.shown = true;
  pad.swapSides = true;
  DrawTouchControls2D(tools, known, pad);
  ASSERT_EQ(batch.drawn.size(), 3u);
  // Swapped sides mirror the button about the picture's width: 1280 - 1100 = 180. The pad keeps
  // the original 1100, and the mirroring is done while drawing.
  EXPECT_EQ(batch.drawn[2].instance.x, 180.0f);
  EXPECT_EQ(batch.drawn[2].layer, 15);
  EXPECT_EQ(batch.drawn[2].instance.colour >> 24, static_cast<std::uint32_t>(std::lround(0.6 * 0.3 * 255)));
  // Sprite layers run from 0 to 15; numbers outside are moved to the nearest end and not refused.
  for (const auto& [layer, want] : {std::pair{40, 15}, {-3, 0}, {7, 7}}) EXPECT_EQ(ClampDrawLayer(layer), want);
}

// The font tries to build itself once and remembers a failure until Reset, so an environment that
// can't turn text into pixels doesn't pay for 18 attempts and a log line on every frame.
TEST_F(Game2DHostTest, DigitFontFromFontFramesElseRasterisedOncePerGame) {
  ScriptedBatch batch;
  Game2DSheetList sheets;
  sheets.SetSources(&m_platform, nullptr);
  HudLayout2D hud;
  Game2DDigitFont font;
  const std::string line = "[Game2D] 数字のスプライトシートを作れませんでした（字を絵にできない環境）\n";
  // Neither font frames nor text pixels: one line, no second attempt.
  for (int frame = 0; frame < 3; ++frame) font.Ensure(&batch, &sheets, &m_platform, &hud);
  EXPECT_EQ(lines(), std::vector<std::string>{line});
  EXPECT_EQ(m_platform.rasterised, 18);
  font.Reset();  // the next game tries again
  font.Ensure(&batch, &sheets, &m_platform, &hud);
  EXPECT_EQ(std::count(lines().begin(), lines().end(), line), 2);

  // Only the digits rasterise, each 10 + d wide: an atlas of sum(w + 2).
  m_platform.rasterize = [](const std::string& text, std::int32_t size, std::int32_t* w, std::int32_t* h) {
    if (text[0] < '0' || text[0] > '9' || size != 32) return false;
    *w = 10 + (text[0] - '0');
    *h = 30;
    return true;
  };
  font.Reset();
  font.Ensure(&batch, &sheets, &m_platform, &hud);
  // Each digit takes its width plus 2 px: the sum of 12 + d for d from 0 to 9 is 120 + 45 = 165.
  // The other characters fail to rasterise and are simply left out, so asking for the comma gives
  // null.
  EXPECT_EQ(font.AtlasWidth(), 10 * 12 + 45);
  EXPECT_EQ(hud.GlyphCount(), 10u);
  EXPECT_EQ(hud.Glyph(',') , nullptr);
  const DigitGlyph* two = hud.Glyph('2');
  ASSERT_NE(two, nullptr);
  // The '2' starts after '0' (12 px) and '1' (13 px), at 25 of 165. Its own width is 12, and the
  // advance is 0.82 of that.
  EXPECT_FLOAT_EQ(two->u0, 25.0f / 165);
  EXPECT_FLOAT_EQ(two->advance, 0.82f * 12);
  ASSERT_EQ(batch.created.size(), 1u);
  const int rasterised = m_platform.rasterised;
  // Forgetting the texture is the path taken after a lost device: the glyphs and the atlas pixels
  // stay, and Ensure only uploads them again. Reset, in contrast, throws the font away and
  // rasterises anew.
  font.ForgetTexture();
  font.Ensure(&batch, &sheets, &m_platform, &hud);
  EXPECT_EQ(batch.created.size(), 2u) << "made again from the kept atlas";
  EXPECT_EQ(m_platform.rasterised, rasterised);
  // A game drawn at a pixel scale asks for its labels' size.
  m_platform.rasterize = [](const std::string& text, std::int32_t size, std::int32_t* w, std::int32_t* h) {
    if (text[0] < '0' || text[0] > '9' || size != 10) return false;
    *w = *h = 12;
    return true;
  };
  font.Reset();
  font.Ensure(&batch, &sheets, &m_platform, &hud, 10);
  EXPECT_EQ(hud.GlyphCount(), 10u);
  EXPECT_EQ(hud.Glyph('2')->height, 12);

  // A sheet with font_ frames takes over once the font is looked for again.
  m_platform.images = {{"digits.png", {40, 10}}};
  m_platform.files["digits.png.txt"] = "rect font_0 0 0 8 10\nrect font_x 8 0 6 10\n";
  std::string error;
  ASSERT_TRUE(sheets.LoadAtlas("digits", "digits.png", "", &batch, &error));
  font.Reset();
  font.Ensure(&batch, &sheets, &m_platform, &hud);
  // The font draws straight from the sheet's texture and makes none of its own. The glyphs are now
  // just the two the sheet names, "0" and "x", with the sizes of their rects.
  EXPECT_EQ(font.Texture(), sheets.Sheet(0)->texture);
  EXPECT_EQ(hud.GlyphCount(), 2u);
  EXPECT_EQ(hud.Glyph('x')->width, 6);
}

TEST_F(Game2DHostTest, HudLabelTextsAreMadeAgainOnlyForANewTextOrSizeAndIconsFollowTheSheets) {
  ScriptedBatch batch;
  m_platform.rasterize = [](const std::string& text, std::int32_t size, std::int32_t* w, std::int32_t* h) {
    if (text == "??") return false;
    *w = static_cast<std::int32_t>(text.size()) * size / 2;
    *h = size;
    return true;
  };
  TextTexture label;
  EXPECT_FALSE(UpdateTextTexture(nullptr, &m_platform, &label, "SCORE", 20));
  EXPECT_TRUE(UpdateTextTexture(&batch, &m_platform, &label, "SCORE", 20));
  EXPECT_EQ(label.width * 100 + label.height, 5020);
  EXPECT_TRUE(UpdateTextTexture(&batch, &m_platform, &label, "SCORE", 20));
  EXPECT_EQ(m_platform.rasterised, 1) << "the same text and size are kept";
  batch.events.clear();
  EXPECT_TRUE(UpdateTextTexture(&batch, &m_platform, &label, "SCORE", 24));
  EXPECT_EQ(batch.events, (std::vector<std::string>{"destroy 100", "create 101"}));
  // A text that can't be turned into pixels also loses the texture of the text before it. The
  // number goes to 0, so an outdated label isn't drawn.
  EXPECT_FALSE(UpdateTextTexture(&batch, &m_platform, &label, "??", 24));
  EXPECT_EQ(label.texture, 0u);
  EXPECT_EQ(m_platform.rasterised, 3);
  EXPECT_TRUE(UpdateTextTexture(&batch, &m_platform, &label, "", 24)) << "an empty text needs no texture";

  m_platform.images = {{"hud.png", {32, 8}}};
  m_platform.files["hud.png.txt"] = "rect hud_life 0 0 8 8\nrect hud_heart_empty 8 0 8 8\n";
  Game2DSheetList sheets;
  sheets.SetSources(&m_platform, nullptr);
  std::string error;
  ASSERT_TRUE(sheets.LoadAtlas("hud", "hud.png", "", &batch, &error));
  HudLayout2D hud;
  UpdateHudIcons(sheets, &hud);
  ASSERT_NE(hud.Icon("lives"), nullptr);
  EXPECT_EQ(hud.Icon("lives")->texture, sheets.Sheet(0)->texture);
  EXPECT_EQ(hud.Icon("hp"), nullptr);
  ASSERT_NE(hud.EmptyIcon("hp"), nullptr);
  // hud_heart_empty starts at 8 of 32 px, so u0 is 0.25. The full and the empty icon are looked up
  // on their own: this sheet has no full heart, so Icon("hp") is null while EmptyIcon("hp") is
  // there.
  EXPECT_EQ(hud.EmptyIcon("hp")->instance.u0, 0.25f);
  hud.LabelTexture("score") = label;
  hud.DropTexts();
  EXPECT_EQ(hud.Icon("lives"), nullptr);
  EXPECT_EQ(hud.LabelTexture("score").texture, 0u);
}

// A run of the RPG mode hands the host the screen size and takes the map
// change rpg_goto queued (here one the data source cannot read: logged).
TEST_F(Game2DHostTest, AnRpgRunStartsWithTheScreenSizeAndTheQueuedMap) {
  ASSERT_TRUE(host().BeginMode(320, 180, 60, kGame2DRpg));
  m_rpg.QueueGoto("nowhere", "");
  lines().clear();
  host().Run(0);
  EXPECT_EQ(m_rpg.viewWidth, 320);
  EXPECT_EQ(m_rpg.viewHeight, 180);
  // The queued change is used up even if its map can't be read. Otherwise the same failure would
  // come back with the next run.
  EXPECT_FALSE(m_rpg.gotoPending);
  EXPECT_NE(std::find(lines().begin(), lines().end(), "[Game2D] rpg_goto: マップを読めません: game2d/map/nowhere\n"),
            lines().end());
}

// RPG scenes run as a nested game on the least RPG host, which runs a
// message and its menu and refuses what needs a database.
TEST_F(Game2DHostTest, RpgScenesAreRefusedInsideARunAndInAnotherModeAndAnUnknownKindEndsItsOwnGame) {
  std::string inside;
  ScriptedDriver::Frame start, nested;
  // The scene is asked for on the second frame, inside the run. It is turned down before anything
  // of it is opened, so the RPG host still reports its field scene.
  nested.action = [&inside] { inside = host().RunRpgScene(4, "hello", 0, ""); };
  ASSERT_TRUE(host().BeginMode(320, 180, 60, kGame2DRpg));
  m_platform.next_frames = {start, nested};
  lines().clear();
  host().Run(0);
  EXPECT_EQ(inside, "cancel");
  ASSERT_FALSE(lines().empty());
  EXPECT_EQ(lines()[0], "[Game2D] RPG の場面: 遊んでいる最中は呼べません\n");
  EXPECT_EQ(m_rpg.scene, game2d::kRpgFieldScene) << "nothing was opened";

  ASSERT_TRUE(host().BeginMode(320, 180, 60, kGame2DShmup));
  lines().clear();
  // An open game of another mode isn't ended to make room for a scene; the call is refused and
  // that game stays as it is.
  EXPECT_EQ(host().RunRpgScene(2, "", 0, ""), "cancel");
  EXPECT_EQ(lines(), (std::vector<std::string>{
                         "[Game2D] RPG の場面: ほかのモード（シューティング・アクション）が動いているので出せません\n"}));
  EXPECT_EQ(host().Mode(), kGame2DShmup);
  host().End();

  struct Case {
    std::int32_t kind;
    const char* line;
  };
  // 7 and -3 are no kinds at all. Kinds 1 and 3 exist, but the empty tables have no troop or shop
  // named slimes. In all four cases no game is open at first, so the host begins an RPG game for
  // the scene and has to end it again after the failure.
  for (const Case& c : {Case{7, "知らない場面です（7）"}, Case{-3, "知らない場面です（-3）"},
                        Case{1, "敵の組がありません: slimes"}, Case{3, "店がありません: slimes"}}) {
    m_platform.layers.clear();
    m_platform.detached.clear();
    lines().clear();
    EXPECT_EQ(host().RunRpgScene(c.kind, "slimes", 1, ""), "cancel") << c.kind;
    EXPECT_NE(std::find(lines().begin(), lines().end(),
                        std::string("[Game2D] RPG の場面を出せません: ") + c.line + "\n"),
              lines().end())
        << c.kind;
    EXPECT_NE(std::find(lines().begin(), lines().end(), "[Game2D] 2D のモードの種類: RPG（rpg）\n"), lines().end());
    EXPECT_EQ(lines().back(), "[Game2D] end\n") << "the game begun for the scene is ended again";
    EXPECT_FALSE(host().IsActive());
    EXPECT_EQ(m_platform.detached, std::vector<int>{5}) << "its picture was on layer 5";
  }
}

TEST_F(Game2DHostTest, AFinishedSceneAnswersItsResultAndLeavesTheGamesResultWordAsItWas) {
  // TearDown of earlier tests emptied the mode steps. Without the real RPG step the message window
  // would neither open nor close, and the scene could not finish.
  host().InstallModeSteps();
  ASSERT_TRUE(host().BeginMode(320, 180, 60, kGame2DRpg));
  host().SetResult("clear");
  // The window opens over 0.1 s (frames of 1/64 s), takes the confirm
  // press, and the scene ends once it has shut again.
  std::vector<ScriptedDriver::Frame> frames(8);
  frames.push_back({FrameWithKey(0x0D), {}});
  frames.resize(frames.size() + 12);
  m_platform.next_frames = frames;
  EXPECT_EQ(host().RunRpgScene(4, "a sign", 0, ""), "");
  EXPECT_GT(m_platform.last->polls, 10u) << "not before the window has shut";
  EXPECT_LT(m_platform.last->polls, frames.size()) << "the confirm press closed the message";
  // The nested run has a result of its own, but the word "clear" set before the scene must still
  // be there afterwards, as scripts read it for the outer game.
  EXPECT_EQ(host().ResultWord(), "clear");
  EXPECT_EQ(host().ResultCode(), 1);
  EXPECT_TRUE(host().IsActive()) << "an rpg game that was open stays open";
  EXPECT_EQ(m_rpg.scene, game2d::kRpgFieldScene);

  // A run that ends otherwise closes the scene; only a lost display is
  // passed on as such. The game keeps its driver.
  const auto replay = [this](std::vector<ScriptedDriver::Frame> frames) {
    m_platform.last->frames = std::move(frames);
    m_platform.last->polls = 0;
  };
  // Two empty frames and then nothing: the driver runs dry with the scene open, which answers
  // "cancel". The RPG host has to be back in its field scene after this too, or the next run would
  // start in a leftover scene.
  replay({{}, {}});
  EXPECT_EQ(host().RunRpgScene(2, "", 0, ""), "cancel");
  EXPECT_EQ(m_rpg.scene, game2d::kRpgFieldScene);
  replay({{}, {{}, [this] { m_platform.last->generation = 9; }}, {}});
  EXPECT_EQ(host().RunRpgScene(4, "lost", 0, ""), "devicelost");
  EXPECT_EQ(m_rpg.scene, game2d::kRpgFieldScene);
  EXPECT_EQ(host().ResultWord(), "clear");
}

// The rpg_ commands reach the attached RPG host and run their scenes as
// nested games: the menu closed with the cancel key, a battle against a
// troop the (empty) tables lack.
TEST_F(Game2DHostTest, RpgCommandsRunTheirScenesOnTheAttachedHost) {
  host().InstallModeSteps();
  ASSERT_TRUE(host().BeginMode(320, 180, 60, kGame2DRpg));
  std::map<std::string, std::int32_t> variables{{"m", 5}, {"r", 5}};
  Game2DCommandContext context;
  context.SetVariable = [&variables](const std::string& name, std::int32_t value) { variables[name] = value; };
  std::string message;
  // The first frame is the run's own poll, the second presses X, the cancel key, and the three
  // empty ones let the menu close.
  m_platform.next_frames = {{}, {FrameWithKey(0x58), {}}, {}, {}, {}};
  EXPECT_TRUE(RunGame2DCommand("rpg_menu", {"m"}, context, &message));
  EXPECT_EQ(message, "rpg_menu → (閉じた)");
  // The command writes the scene's result code to the variable named in its arguments. The
  // variables start at 5, so a 0 shows that it was really written.
  EXPECT_EQ(variables["m"], 0);
  EXPECT_EQ(m_rpg.scene, game2d::kRpgFieldScene);
  lines().clear();
  EXPECT_TRUE(RunGame2DCommand("rpg_battle", {"slimes", "r", "noescape"}, context, &message));
  EXPECT_EQ(message, "rpg_battle slimes → cancel");
  EXPECT_EQ(variables["r"], 0);
  EXPECT_NE(std::find(lines().begin(), lines().end(), "[Game2D] RPG の場面を出せません: 敵の組がありません: slimes\n"),
            lines().end());
  EXPECT_TRUE(host().IsActive()) << "the open rpg game stays open";
}

// Shapes of the debug view as text lines.
class ShapeLog final : public IGame2DDebugShapeSink {
 public:
  std::vector<std::string> outlines, texts;
  int fills = 0;
  void RectOutline(float x, float y, float w, float h, std::uint32_t colour, float) override {
    char line[96];
    std::snprintf(line, sizeof line, "%g,%g %gx%g %06X", x, y, w, h, colour);
    outlines.emplace_back(line);
  }
  // Fills are just counted: the tactics view isn't supposed to draw any, and the test checks for
  // 0.
  void FillRect(float, float, float, float, std::uint32_t, float) override { ++fills; }
  void Circle(float, float, float, std::uint32_t, float) override {}
  void Text(float x, float y, const char* text, std::uint32_t colour) override {
    char line[96];
    std::snprintf(line, sizeof line, "%g,%g %s %06X", x, y, text, colour);
    texts.emplace_back(line);
  }
  void CrossMarker(float, float, float, std::uint32_t) override {}
};

class BoardOfUnits final : public testing::QuietTacticsHost {
 public:
  TacticsDebugBoard board;
  // The debug view asks for the board by value at each call, so the test can change the public
  // member between two descriptions.
  TacticsDebugBoard DescribeBoard() const override { return board; }
};

TEST_F(Game2DHostTest, TacticsDebugViewNamesTheUnitsOnlyWhileThereAreAtMost64) {
  BoardOfUnits tactics;
  // The fixture's tactics host is swapped for this local one, which must be exchanged again at the
  // end, before it goes out of scope.
  host().AttachGenreHosts(&m_rpg, &tactics);
  tactics.board.columns = 20;
  tactics.board.rows = 10;
  tactics.board.tileWidth = 0;  // counts as 32
  tactics.board.tileHeight = 16;
  tactics.board.turn = 3;
  tactics.board.side = 1;
  tactics.board.units.push_back({2, 1, 0, true, "u0"});
  tactics.board.units.push_back({3, 4, 1, true, "u1"});
  tactics.board.units.push_back({5, 5, 7, true, "u2"});
  tactics.board.units.push_back({0, 0, 0, false, "benched"});
  // The loop fills the list to 66 units. One of them is benched, so 65 stand on the board, one
  // more than may be named.
  for (int i = 3; tactics.board.units.size() < 66; ++i) {
    tactics.board.units.push_back({i % 20, 9, 0, true, "u" + std::to_string(i)});
  }
  DebugCamera camera;
  camera.x = 16;
  camera.zoom = 2;
  camera.halfWidth = 160;
  camera.halfHeight = 90;
  camera.offsetX = 4;

  ShapeLog shapes;
  std::vector<std::string> status;
  // The pointer is off the board; the grid shows its mark at 5,5 and the
  // border, first.
  DescribeTacticsForDebug(camera, -1000, -1000, shapes, &status);
  EXPECT_EQ(shapes.outlines.size(), 2u + 65u);
  EXPECT_EQ(shapes.texts.size(), 1u) << "65 units on the board: no names";
  EXPECT_EQ(shapes.fills, 0) << "a board is not tinted";
  EXPECT_EQ(status, std::vector<std::string>{"盤 20x10・ユニット 65・ターン 3・陣営 1"});

  // Taking one unit away gives 64 on the board and 65 in the list. The names come back, so the
  // limit counts the units on the board, not the length of the list.
  tactics.board.units.pop_back();
  shapes = ShapeLog{};
  status.clear();
  DescribeTacticsForDebug(camera, -1000, -1000, shapes, &status);
  ASSERT_EQ(shapes.outlines.size(), 2u + 64u);
  ASSERT_EQ(shapes.texts.size(), 1u + 64u) << "64 on the board and one off it: every box named";
  EXPECT_EQ(status, std::vector<std::string>{"盤 20x10・ユニット 64・ターン 3・陣営 1"});
  // Cell (2, 1): x = (64 - 16 - 160) * 2 + 160 + 4 = -60, y = (16 - 90) * 2 + 90 = -58.
  EXPECT_EQ(shapes.outlines[2], "-59,-57 62x30 40A0FF");
  EXPECT_EQ(shapes.texts[1], "-58,-38 u0 40A0FF");
  // The colour tells the side: side 0 is blue, side 1 red and side 7 green. Just the last six
  // characters are compared, since the place of the box was checked above.
  EXPECT_EQ(shapes.outlines[3].substr(shapes.outlines[3].size() - 6), "FF4040");
  EXPECT_EQ(shapes.outlines[4].substr(shapes.outlines[4].size() - 6), "40FF80");

  host().AttachGenreHosts(&m_rpg, &m_tactics);
}

class FieldWithCounters final : public testing::QuietRpgHost {
 public:
  GenreProfileSample profile;
  void ProfileCounters(GenreProfileSample* out) override { *out = profile; }
};

class BoardWithCounters final : public testing::QuietTacticsHost {
 public:
  GenreProfileSample profile;
  int asked = 0;
  void ProfileCounters(GenreProfileSample* out) override {
    *out = profile;
    // Counting the calls lets the test make sure that the numbers came from this host and weren't
    // zeros by chance.
    ++asked;
  }
};

// The named column of every row of a profiler's CSV file.
std::vector<std::string> ProfileColumnRows(const std::string& csv, const std::string& name) {
  std::ifstream in(csv);
  std::string header;
  std::getline(in, header);
  std::stringstream names(header);
  std::size_t index = 0;
  for (std::string n; std::getline(names, n, ','); ++index) {
    if (n == name) break;
  }
  std::vector<std::string> out;
  for (std::string row; std::getline(in, row);) {
    std::stringstream values(row);
    std::string v;
    for (std::size_t i = 0; i <= index && std::getline(values, v, ','); ++i) {
    }
    out.push_back(v);
  }
  return out;
}

bool ProfilerGateYes() { return true; }

// The profiler's rows of RPG and tactics frames take the columns each
// mode's host counts (tiles, NPCs, units, planner time, highlighted cells,
// texts and the mode), and leave the other mode's columns at 0.
TEST_F(Game2DHostTest, TheProfilersRpgAndTacticsColumnsComeFromTheirHosts) {
  FieldWithCounters rpg;
  rpg.profile.tiles = 21;
  rpg.profile.npcs = 3;
  // The tactics columns must stay 0 in RPG rows even if the RPG host fills them in; 99 would show
  // up at once if it were copied.
  rpg.profile.units = 99;  // not an RPG column
  rpg.profile.textNew = 2;
  rpg.profile.textMs = 0.5;
  rpg.profile.mode = 2;
  BoardWithCounters tactics;
  tactics.profile.tiles = 80;
  tactics.profile.units = 5;
  tactics.profile.aiMs = 1.25;
  tactics.profile.overlay = 12;
  tactics.profile.textNew = 1;
  tactics.profile.mode = 13;
  host().AttachGenreHosts(&rpg, &tactics);
  host().SetDeveloperGate(&ProfilerGateYes);
  const std::string csv = ::testing::TempDir() + "/g2d_genre_profile.csv";
  std::remove(csv.c_str());
  setenv("TORVEX_G2D_PROFILE", csv.c_str(), 1);
  struct Case {
    Game2DModeKind mode;
    const char* tiles;
    const char* npcs;
    const char* units;
    const char* ai_ms;
    const char* overlay;
    const char* text_new;
    const char* text_ms;
    const char* mode_code;
  };
  for (const Case& c : {Case{kGame2DRpg, "21", "3", "0", "0", "0", "2", "0.500", "2"},
                        Case{kGame2DTactics, "80", "0", "5", "1.250", "12", "1", "0.000", "13"}}) {
    // The file is removed before each mode's game, so the rows read afterwards belong to that mode
    // alone.
    std::remove(csv.c_str());
    m_platform.next_frames = {{}, {}};
    ASSERT_TRUE(host().BeginMode(320, 180, 60, c.mode));
    host().Run(0);
    host().End();
    const std::vector<std::string> tiles = ProfileColumnRows(csv, "tiles");
    ASSERT_FALSE(tiles.empty()) << c.mode;
    const auto expect_column = [&](const char* name, const char* want) {
      for (const std::string& value : ProfileColumnRows(csv, name)) {
        // Just the start of each value is compared, so the wanted "0" also fits a value written as
        // 0.000.
        EXPECT_EQ(value.rfind(want, 0), 0u) << c.mode << " " << name << " " << value;
      }
    };
    expect_column("tiles", c.tiles);
    expect_column("npcs", c.npcs);
    expect_column("units", c.units);
    expect_column("ai_ms", c.ai_ms);
    expect_column("overlay", c.overlay);
    expect_column("text_new", c.text_new);
    expect_column("text_ms", c.text_ms);
    expect_column("mode", c.mode_code);
  }
  EXPECT_GT(tactics.asked, 0);
  unsetenv("TORVEX_G2D_PROFILE");
  // The gate, the environment variable and the two local hosts are taken back, as later tests in
  // the same process would otherwise be profiled, and the host would point at objects that are
  // gone.
  host().SetDeveloperGate(nullptr);
  host().AttachGenreHosts(&m_rpg, &m_tactics);
  std::remove(csv.c_str());
}

TEST_F(Game2DHostTest, TextObjectsGetATextureOfTheirTextAtTheNextDrawAndGiveItBackWhenRemoved) {
  m_platform.rasterize = [](const std::string& text, std::int32_t size, std::int32_t* w, std::int32_t* h) {
    *w = static_cast<std::int32_t>(text.size()) * size / 2;
    *h = size;
    return true;
  };
  ASSERT_TRUE(host().BeginMode(320, 180, 60, kGame2DFree));
  std::string error;
  // The size of 0 falls back to 24. The colour's top byte, 0x11, doesn't reach the picture: the
  // text is drawn opaque, and red moves from the third byte to the lowest, which is the batch's
  // order.
  ASSERT_TRUE(host().Objects().AddText("title", "hello", 10, 20, 0, 0x11FF0000u, 4, &error)) << error;
  EXPECT_EQ(host().Objects().Find("title")->size, 24) << "a size below 1";
  ScriptedBatch& batch = *m_platform.batches.back();
  // Text objects of this test are found by their layer, 2. The drawn list keeps growing from draw
  // to draw, so it has to be cleared before a search that should see the newest frame.
  const auto drawn_text = [&batch]() -> const ScriptedBatch::Drawn* {
    for (const ScriptedBatch::Drawn& d : batch.drawn) {
      if (d.layer == 2) return &d;
    }
    return nullptr;
  };
  host().Draw();
  host().Draw();
  EXPECT_EQ(m_platform.rasterised, 1) << "made once for its text and size";
  const ScriptedBatch::Drawn* d = drawn_text();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->texture, batch.created.back().id);
  EXPECT_EQ(std::vector<float>({d->instance.x, d->instance.y, d->instance.w, d->instance.h, d->instance.pivotX}),
            std::vector<float>({10, 20, 60, 24, 0}));
  EXPECT_EQ(d->instance.colour, 0xFF0000FFu);

  const int first = batch.created.back().id;
  // Value 17 is the text's size here. Changing it makes a new texture at the next draw and gives
  // the old one back; the second Draw above changed nothing and rasterised nothing.
  ASSERT_TRUE(host().Objects().SetValue("title", 17, 30));
  batch.drawn.clear();
  host().Draw();
  EXPECT_EQ(m_platform.rasterised, 2);
  ASSERT_NE(drawn_text(), nullptr);
  EXPECT_EQ(drawn_text()->instance.h, 30);
  const int second = batch.created.back().id;
  EXPECT_NE(std::find(batch.events.begin(), batch.events.end(), "destroy " + std::to_string(first)),
            batch.events.end());

  host().Objects().Destroy("title");
  batch.drawn.clear();
  host().Draw();
  EXPECT_EQ(drawn_text(), nullptr);
  EXPECT_EQ(batch.events.back(), "destroy " + std::to_string(second)) << "given back at the next draw";

  // Through the script, once the drawing is ready, a text is laid out at
  // once: its size is there for hit tests before any draw, and again after
  // a new text.
  using Value = Game2DScriptBinding::Value;
  Value out;
  ASSERT_TRUE(CallByFullName("Game2D.addText", {Value::Text("label"), Value::Text("abcd"), Value::Number(0),
                                                Value::Number(0), Value::Number(10)}, out));
  EXPECT_EQ(out.number, 1);
  // Four characters at size 10 give 4 * 10 / 2 = 20 wide and 10 high, and "ab" half that width.
  EXPECT_EQ(std::make_pair(host().Objects().Find("label")->w, host().Objects().Find("label")->h),
            std::make_pair(20.0f, 10.0f));
  ASSERT_TRUE(CallByFullName("Game2D.setSprite", {Value::Text("label"), Value::Text("text"), Value::Text("ab")}, out));
  EXPECT_EQ(host().Objects().Find("label")->w, 10.0f);

  // The end of the game takes its objects and their score with it.
  host().Objects().SetScore(12);
  host().End();
  EXPECT_EQ(host().Objects().Count(), 0);
  EXPECT_EQ(host().Objects().Score(), 0);
}

TEST_F(Game2DHostTest, AccessFunctionsForTheWindowSkinAndTheActionKeys) {
  // A border of 0 or less means the default of 8; 5 is kept as given. The skin's name is stored in
  // either case.
  for (const auto& [border, want] : std::vector<std::pair<int, int>>{{0, 8}, {-2, 8}, {5, 5}}) {
    Game2DSetWindowSkin("skin/frame", border);
    EXPECT_EQ(host().UiLayer().SkinBorder(), want) << border;
    EXPECT_EQ(host().UiLayer().SkinName(), "skin/frame");
  }
  host().ResetKeys();
  EXPECT_TRUE(Game2DIsActionKey(0x26)) << "up's first key";
  EXPECT_TRUE(Game2DIsActionKey(0x57)) << "up's second key";
  // Key and pad numbers share a range, so the check must look at the key slots only. Pad button 14
  // belongs to left, but key 14 is bound to nothing.
  EXPECT_FALSE(Game2DIsActionKey(14)) << "only left's pad button has that number";
  EXPECT_FALSE(Game2DIsActionKey(0x70));
  SetBinding(host().KeyConfig(), 3, kGame2DSlotKey2, 0x70);
  EXPECT_TRUE(Game2DIsActionKey(0x70));
  host().ResetKeys();
}

// This test stands outside the fixture because it needs the installation's own platform and hosts.
// It therefore has to take the hosts and the log sink back by itself.
TEST(Game2DHostInstall, InstallHandsTheHostItsServicesAndEntersItsMethods) {
  Game2DHost& host = Game2DHost::Instance();
  InstallGame2DHostHooks();
  ASSERT_EQ(host.Platform(), &game2d::GetGame2DPlatform());
  EXPECT_EQ(host.TextSource(), &Game2DSystemHooks::GetTextSource());
  EXPECT_EQ(host.ConfigAccess(), &Game2DSystemHooks::GetConfigAccess());
  game2d::IGame2DSePlayer* player = host.SePlayer();
  ASSERT_NE(player, nullptr);
  ASSERT_TRUE(player->Define("hit", "se/hit.ogg"));
  // Without a platform no sound player is handed out. The second install brings back the same
  // object, with the sound defined before still known, so definitions live as long as the process.
  host.SetPlatform(nullptr);
  EXPECT_EQ(host.SePlayer(), nullptr);
  InstallGame2DHostHooks();
  EXPECT_EQ(host.SePlayer(), player) << "one player for the process";
  EXPECT_EQ(static_cast<game2d::Game2DSePlayerWin*>(player)->Aliases().at("hit"), "se/hit.ogg");
  // The tactics host's battle store answers the game state's tactics names.
  auto* tactics = dynamic_cast<game2d::Game2DTacticsHost*>(host.TacticsHost());
  ASSERT_NE(tactics, nullptr);
  GameStateValue turn;
  // The lookup fails as long as no battle is named, so a script can tell "no battle" from turn 0.
  // Once the store has a battle, the same name answers its turn.
  EXPECT_FALSE(host.GameVariables().Lookup("tac.turn", &turn));
  tactics->BattleState().battle = "b1";
  tactics->BattleState().turn = 4;
  ASSERT_TRUE(host.GameVariables().Lookup("tac.turn", &turn));
  EXPECT_EQ(turn.ToInteger(), 4);
  // The store belongs to the installed host, which lives on after this test, so the battle is
  // removed again.
  tactics->BattleState().Reset();

  // The rows, played without the engine's display device.
  host.SetPlatform(nullptr);
  using Value = Game2DScriptBinding::Value;
  Value out;
  ASSERT_TRUE(Game2DScriptBinding::Call("Game2D", "begin", {Value::Number(320), Value::Number(180), Value::Number(60),
                                                          Value::Text("free")}, out));
  EXPECT_EQ(out.ToString(), "1");
  EXPECT_EQ(host.Mode(), kGame2DFree);
  ASSERT_TRUE(Game2DScriptBinding::Call("Game2D", "attach", {Value::Number(5)}, out));
  // Without a platform nothing can be drawn, so attach answers 0, but layer 5 is remembered, as in
  // the attach test above.
  EXPECT_EQ(out.ToString(), "0");
  EXPECT_EQ(host.AttachedLayer(), 5);
  ASSERT_TRUE(Game2DScriptBinding::Call("Game2D", "setSeed", {Value::Number(77)}, out));
  EXPECT_EQ(host.Seed(), 77u);
  // An unknown mode word answers 0. The open game is then ended through the script, and a run on
  // the idle host gives "cancel" with code 0.
  ASSERT_TRUE(Game2DScriptBinding::Call("Game2D", "begin", {Value::Number(0), Value::Number(0), Value::Number(0),
                                                          Value::Text("maze")}, out));
  EXPECT_EQ(out.ToString(), "0");
  ASSERT_TRUE(Game2DScriptBinding::Call("Game2D", "end", {}, out));
  EXPECT_FALSE(host.IsActive());
  ASSERT_TRUE(Game2DScriptBinding::Call("Game2D", "run", {}, out));
  EXPECT_EQ(out.ToString(), "cancel");
  ASSERT_TRUE(Game2DScriptBinding::Call("Game2D", "resultCode", {}, out));
  EXPECT_EQ(out.ToString(), "0");
  host.AttachGenreHosts(nullptr, nullptr);
  ResetGame2DLogForTest();
}

// The start, run and event methods over the host, called by full name.
TEST_F(Game2DHostTest, StartMethodsChooseTheModeAndKeepTheirDefaults) {
  using Value = Game2DScriptBinding::Value;
  const auto call = [](const char* method, std::vector<Value> args) {
    // The answer starts as the text "unset", so a method that returned without writing it would
    // fail the comparison.
    Value out = Value::Text("unset");
    EXPECT_TRUE(Game2DScriptBinding::Call("Game2D", method, args, out)) << method;
    return out;
  };
  EXPECT_EQ(call("worldKind", {}).ToString(), "");
  // No game gives an empty text, not the number 0. The type matters to scripts, so it is checked
  // apart from the printed form.
  EXPECT_TRUE(call("worldKind", {}).isString);
  EXPECT_EQ(call("isAvailable", {}).number, 1);
  // The mode word is read without regard to case, and a size of 0 x 0 becomes 1280 x 720 through
  // this path too. The line for "Boss" below shows the word in lower case for the same reason.
  EXPECT_EQ(call("begin", {Value::Number(0), Value::Number(0), Value::Number(60), Value::Text("PLATFORM")}).number, 1);
  EXPECT_EQ(host().Mode(), kGame2DPlatform);
  EXPECT_EQ(host().Width(), 1280);
  EXPECT_EQ(host().Height(), 720);
  EXPECT_EQ(call("worldKind", {}).text, "platform");
  EXPECT_EQ(call("begin", {Value::Number(320), Value::Number(180), Value::Number(60), Value::Text("free")}).number, 1);
  EXPECT_EQ(call("worldKind", {}).text, "free");
  EXPECT_EQ(call("isActive", {}).number, 1);
  EXPECT_EQ(call("end", {}).number, 1);
  EXPECT_EQ(call("worldKind", {}).text, "");
  EXPECT_EQ(call("isActive", {}).number, 0);
  EXPECT_EQ(call("begin", {Value::Number(320), Value::Number(180)}).number, 1);
  EXPECT_EQ(call("worldKind", {}).text, "shmup") << "no mode word starts the shoot-'em-up";
  lines().clear();
  const Value unknown = call("begin", {Value::Number(320), Value::Number(180), Value::Number(60), Value::Text("Boss")});
  EXPECT_FALSE(unknown.isString);
  EXPECT_EQ(unknown.number, 0);
  EXPECT_EQ(lines(), std::vector<std::string>{"[Game2D] Game2D.begin: 知らない 2D のモードの種類です（\"shmup\"・"
                                              "\"platform\"・\"rpg\"・\"tactics\"・\"free\"）: boss\n"});
  EXPECT_EQ(call("setResult", {Value::Text("clear")}).number, 1);
  EXPECT_EQ(call("lastResult", {}).text, "clear");
  EXPECT_EQ(call("resultCode", {}).number, 1);
  EXPECT_FALSE(call("resultCode", {}).isString);
}

// The sign and the fraction are dropped: -5 gives 5 and 7.9 gives 7. Values from 2^64 up stop at
// the largest 64-bit number, and NaN or infinity gives 0, since converting such doubles directly
// would be undefined. 2^53 + 1 can't be held in a double, so 2^53 arrives. A text counts by its
// leading number.
TEST_F(Game2DHostTest, SetSeedTakesTheWholeAbsoluteValueWithinSixtyFourBits) {
  using Value = Game2DScriptBinding::Value;
  struct Case {
    Value seed;
    std::uint64_t want;
  };
  const Case cases[] = {
      {Value::Number(-5), 5},
      {Value::Number(7.9), 7},
      {Value::Number(std::nan("")), 0},
      {Value::Number(-std::numeric_limits<double>::infinity()), 0},
      {Value::Number(18446744073709551616.0), std::numeric_limits<std::uint64_t>::max()},
      {Value::Number(1e300), std::numeric_limits<std::uint64_t>::max()},
      {Value::Number(9007199254740993.0), 9007199254740992u},
      {Value::Text("12px"), 12},
      {Value::Text("px"), 0},
  };
  for (const Case& c : cases) {
    // The seed is set to 99 first, so that a case expecting 0 can't pass on a value left from
    // before.
    host().SetSeed(99);
    Value out;
    ASSERT_TRUE(Game2DScriptBinding::Call("Game2D", "setSeed", {c.seed}, out));
    EXPECT_EQ(out.number, 1);
    EXPECT_EQ(host().Seed(), c.want) << c.seed.ToString();
  }
}

TEST_F(Game2DHostTest, SetSavePolicyReadsTheWordAndStoresItsCode) {
  using Value = Game2DScriptBinding::Value;
  struct Case {
    const char* word;
    double answer;
    std::int32_t stored;
  };
  // Words are trimmed and read without regard to case, and an empty word is the default, 0. The
  // order counts: "forever" is refused and must leave the 1 that "none" stored just before it.
  const Case cases[] = {{" Field ", 1, 3}, {"phase", 1, 4}, {"SCENE", 1, 5}, {"", 1, 0},
                        {"none", 1, 1},    {"forever", 0, 1}};
  for (const Case& c : cases) {
    Value out;
    ASSERT_TRUE(Game2DScriptBinding::Call("Game2D", "setSavePolicy", {Value::Text(c.word)}, out));
    EXPECT_EQ(out.number, c.answer) << c.word;
    EXPECT_EQ(host().SavePolicyCode(), c.stored) << c.word;
  }
  EXPECT_EQ(lines().back(), "[Game2D] Game2D.setSavePolicy: 知らない方針です（\"none\" / \"checkpoint\" / \"field\" / "
                            "\"default\"）: forever\n");
  ASSERT_TRUE(host().BeginMode(320, 180, 60, kGame2DFree));
  Value out;
  ASSERT_TRUE(Game2DScriptBinding::Call("Game2D", "setSavePolicy", {Value::Text("checkpoint")}, out));
  EXPECT_EQ(host().SavePolicyCode(), 2);
  // Policies are kept by the shared host, so the code goes back to 0 for the tests that follow.
  host().SetSavePolicyCode(0);
}

TEST_F(Game2DHostTest, DisplayMethodsResampleASheetAndSavesFollowThePolicy) {
  using Value = Game2DScriptBinding::Value;
  const auto call = [](const char* method, std::vector<Value> args) {
    Value out;
    EXPECT_TRUE(Game2DScriptBinding::Call("Game2D", method, args, out)) << method;
    return out.number;
  };
  EXPECT_EQ(call("canSave", {}), 1) << "no game: saves are free";
  m_platform.images = {{"ship.png", {16, 8}}};
  ASSERT_TRUE(host().Begin(320, 180, 60));
  std::string error;
  ASSERT_TRUE(host().LoadAtlas("ship", "ship.png", "", &error)) << error;
  ScriptedBatch& batch = *m_platform.batches.back();
  ASSERT_FALSE(batch.created.empty());
  // A change of filter makes the texture again, as the created list shows: the next number appears
  // with the new setting. The old number is read first, because the list grows with the call.
  const int old_texture = batch.created.back().id;
  EXPECT_EQ(call("setFilter", {Value::Text("ship"), Value::Number(1)}), 1);
  EXPECT_TRUE(batch.created.back().point);
  EXPECT_EQ(batch.events.back(), "create " + std::to_string(old_texture + 1));
  EXPECT_EQ(call("setFilter", {Value::Text("ship"), Value::Number(2)}), 1);
  EXPECT_FALSE(batch.created.back().point) << "any mode but 1 is smooth";
  EXPECT_EQ(call("setFilter", {Value::Text("Ship"), Value::Number(1)}), 0) << "sheet names are exact";
  // The authors' list says what the modes do: 1 sharp, the rest smooth.
  std::ifstream objects(std::string(TORVEX_SOURCE_DIR) + "/docs/script-objects.md");
  ASSERT_TRUE(objects) << "docs/script-objects.md";
  std::string line;
  std::string row;
  // The row of the documentation table is found by its start, and its wording is compared with
  // what the calls above do. A change to the filter modes thus needs a change to the document as
  // well.
  while (std::getline(objects, line)) {
    if (line.rfind("| `setFilter` |", 0) == 0) row = line;
  }
  EXPECT_NE(row.find("1 draws the sheet with sharp pixels, any other number smoothed"), std::string::npos) << row;
  EXPECT_EQ(call("setPixelScale", {Value::Number(0)}), 1);
  // The policy decides while a game is open: "none" refuses saves and "field" lets this
  // shoot-'em-up save.
  EXPECT_EQ(call("setSavePolicy", {Value::Text("none")}), 1);
  EXPECT_EQ(call("canSave", {}), 0);
  EXPECT_EQ(call("setSavePolicy", {Value::Text("field")}), 1);
  EXPECT_EQ(call("canSave", {}), 1);
  host().SetSavePolicyCode(0);
}

}  // namespace
}  // namespace torvex
