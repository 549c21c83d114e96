// The RPG host's frames over fake services: the frame clock and the fade of
// a transfer, the menu key, nested menu, shop and message scenes, the fixed
// steps and queued events, the scenes' input with key repeat and pointer
// edges, the camera, and the field drawn into a keeping batch.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "runtime/game2d/game2d_log.h"
#include "runtime/game2d/input/action_state.h"
#include "runtime/game2d/input/raw_input.h"
#include "runtime/genres/rpg/game2d_rpg_host.h"
#include "runtime/genres/rpg/rpg_state.h"
#include "tests/genres/rpg_host_test_services.h"

namespace torvex::game2d {
namespace {

// The tests here push prepared action bits and step counts through Game2DRpgHost::UpdateFrame,
// then read the returned word, the queued events and the host's public fields. Simulation steps
// and real seconds go in as separate arguments, so a test can run a fade while the world stands
// still, or several steps in one frame. The fixture clears the shared RpgState around each test
// and starts the host at 1280 x 720. A few tests skip the frame loop and call BuildUiInput,
// ComputeCamera or Draw directly to check one stage with exact numbers.
constexpr int kRpgFrameRight = 3, kRpgFrameJump = 7, kRpgFrameCancel = 13, kRpgFramePause = 14, kRpgFrameMenu = 15;
constexpr float kRpgFrameStep = 1.0f / 60.0f;

// A pressed bit is merged into the held bits, so a press also counts as held in the same frame.
// With held 0 and pressed 1 << 3, both masks become 8 and moveX becomes 1.
Game2DActionState RpgFrameActions(std::uint32_t held, std::uint32_t pressed = 0) {
  Game2DActionState actions;
  actions.held = held | pressed;
  actions.pressed = pressed;
  // Walking reads an axis apart from the bits, so the right action has to set both. The other
  // actions leave moveX alone.
  if ((actions.held & (1u << kRpgFrameRight)) != 0) actions.moveX = 1;
  return actions;
}

Game2DRawInput RpgFrameNoInput() {
  Game2DRawInput raw;
  raw.Clear();
  return raw;
}

// A corridor `columns` x 3 cells of 16 pixels, floor along the middle row,
// the start at cell (1, 1); `extra` goes before the collision.
std::string RpgFrameCorridor(int columns, const std::string& objects = {}, const std::string& extra = {}) {
  // The size line has to agree with the rows written below. `extra` goes in as it is, so it must
  // bring whole sections with their own "end".
  std::string text = "tmap 1\nsize " + std::to_string(columns) + " 3\n" + extra + "[collision]\ndata csv\n";
  for (int row = 0; row < 3; ++row) {
    for (int c = 0; c < columns; ++c) {
      text += c == 0 ? "" : ",";
      // Floor is the middle row without its two end cells. Four columns give 1,1,1,1 then 1,0,0,1
      // then 1,1,1,1.
      text += row == 1 && c > 0 && c < columns - 1 ? "0" : "1";
    }
    text += "\n";
  }
  // Object positions are pixels at the feet: x 24 is the middle of column 1 (16 to 31), and y 32
  // is the bottom edge of row 1.
  return text + "end\n[objects]\nplayer_start 24 32\n" + objects + "end\n";
}

class RpgFrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // RpgState is one instance for the whole process, so gold, items or a map name from an earlier
    // test would leak in without this.
    rpg::RpgState::Instance().Clear();
    SetGame2DLogSink(&RpgFrameQuietLog);
    // The services are set before Begin and before any load, since the host reads files and draws
    // through them.
    host.SetServices(&services);
    host.Begin(1280, 720);
  }
  void TearDown() override {
    // The sink is a global too, so it is taken off again before the next fixture installs its own.
    SetGame2DLogSink(nullptr);
    ResetGame2DLogForTest();
    rpg::RpgState::Instance().Clear();
  }
  static void RpgFrameQuietLog(const char*) {}

  // Runs one host frame and returns its word, empty when there is nothing to report. `events` is
  // emptied first, so afterwards it holds this frame's events and none from earlier ones. `steps`
  // moves the world by kRpgFrameStep each, while `seconds` drives the clock and the fade.
  std::string Frame(const Game2DActionState& actions, double seconds = kRpgFrameStep, std::int32_t steps = 1) {
    events.clear();
    return host.UpdateFrame(actions, RpgFrameNoInput(), steps, kRpgFrameStep, seconds, &events);
  }
  std::string Frame(double seconds = kRpgFrameStep, std::int32_t steps = 1) {
    return Frame(RpgFrameActions(0), seconds, steps);
  }
  // A press of the action in one frame, then a frame without it.
  std::string Press(int action) {
    // The second frame releases the action, so the next Press is a new edge. The word may come
    // from either frame; the first one wins if it is not empty.
    std::string word = Frame(RpgFrameActions(0, 1u << action), 0.25);
    const std::string after = Frame(0.25);
    return word.empty() ? after : word;
  }
  void LoadCorridor(int columns = 4, const std::string& objects = {}, const std::string& extra = {}) {
    std::string error;
    // A failed ASSERT leaves this helper but not the calling test, which would then go on without
    // the map.
    ASSERT_TRUE(host.LoadMapText("hall", RpgFrameCorridor(columns, objects, extra), {}, &error)) << error;
  }
  // The fade's rectangle the scenes recorded (alpha), -1 without one.
  int FadeAlpha() {
    // The scenes have to be drawn before their commands can be read. Alpha is the top byte of the
    // colour, so 0x80000000 gives 128. An alpha of 0 means a fade rectangle is present but clear,
    // which differs from -1.
    host.DrawScenes();
    for (const RpgDrawCommand& c : host.drawContext.Commands()) {
      if (c.kind == RpgDrawCommand::kFill && c.layer == 12) return static_cast<int>(c.colour >> 24);
    }
    return -1;
  }

  // Declared before the host, so it is destroyed after it and the pointer given to SetServices
  // stays valid for the host's whole life.
  rpghost_test::FakeRpgServices services;
  Game2DRpgHost host;
  std::vector<std::string> events;
};

TEST_F(RpgFrameTest, AFrameCountsAQuarterSecondAtMostAndATransferFadesOutLoadsAndFadesIn) {
  // Three seconds keep the fade-in running past the quarter second that counts, so fadeElapsed can
  // still be read after the frame.
  host.fadeMode = 2;
  host.fadeSeconds = 3;
  Frame(1.0);
  EXPECT_FLOAT_EQ(host.clock, 0.25f);
  EXPECT_FLOAT_EQ(host.fadeElapsed, 0.25f);
  // Negative time adds nothing, so the clock never runs backwards here.
  Frame(-1.0);
  EXPECT_FLOAT_EQ(host.clock, 0.25f);

  host.fadeMode = 0;
  host.fadeSeconds = 0.25f;
  services.files["game2d/map/cellar"] = RpgFrameCorridor(6);
  LoadCorridor();
  // The transfer is put straight into the world's queue, and the frames use 0 steps, so the fade
  // runs on seconds alone. With 0.25 s in all, the first frame starts mode 1 at alpha 0, the
  // second is halfway at 128, and the third reaches the end, loads the map and switches to mode 2
  // at 255.
  host.world.transfers.push_back(rpg::FieldTransfer{"cellar", {}, 0, false, {}});
  Frame(0.125, 0);
  ASSERT_EQ(host.fadeMode, 1);
  EXPECT_EQ(FadeAlpha(), 0);
  Frame(0.125, 0);
  EXPECT_EQ(host.currentMap, "hall") << "the map changes only when the fade-out ends";
  EXPECT_EQ(FadeAlpha(), 128);
  Frame(0.125, 0);
  EXPECT_EQ(host.currentMap, "cellar");
  EXPECT_EQ(host.fadeMode, 2);
  EXPECT_EQ(FadeAlpha(), 255) << "the fade-in starts from black";
  // One frame as long as the whole fade-in ends it: mode 0, and no rectangle is recorded any more.
  Frame(0.25, 0);
  EXPECT_EQ(host.fadeMode, 0);
  EXPECT_EQ(FadeAlpha(), -1);
}

TEST_F(RpgFrameTest, TheMenuKeyWaitsForTheGridAndForAMap) {
  Press(kRpgFrameMenu);
  EXPECT_EQ(host.scene, kRpgFieldScene) << "no map yet";

  LoadCorridor();
  // Right is pressed in the first frame and held after it until the player is between tiles. The
  // bound of 30 makes a player who never moves fail the ASSERT below instead of hanging the test.
  for (int i = 0; i < 30 && !host.world.IsPlayerMoving(); ++i) {
    Frame(RpgFrameActions(1u << kRpgFrameRight, i == 0 ? 1u << kRpgFrameRight : 0));
  }
  ASSERT_TRUE(host.world.IsPlayerMoving());
  // The menu key arrives in the middle of a move and is dropped, not kept for later: the loop
  // below ends the move and the menu opens from a new press.
  EXPECT_EQ(Frame(RpgFrameActions(1u << kRpgFrameRight, 1u << kRpgFrameMenu)), "");
  EXPECT_EQ(host.scene, kRpgFieldScene) << "between two tiles";
  // With right released, the player finishes the current tile and stops on the grid.
  for (int i = 0; i < 60 && host.world.IsPlayerMoving(); ++i) Frame();
  // The pause action opens the menu just as the menu action would.
  EXPECT_EQ(Frame(RpgFrameActions(0, 1u << kRpgFramePause)), "");
  EXPECT_EQ(host.scene, kRpgMenuScene);
  EXPECT_FALSE(host.sceneNested);
  EXPECT_EQ(services.draw.sounds, std::vector<std::string>{"decide"});

  // Closed from the field it returns no word; nested, it reports its end.
  std::string word;
  // Cancel may have to leave several levels, so it is pressed until the scene changes, at most 8
  // times. `word` keeps the result of the last press, the one that closed the menu.
  for (int i = 0; i < 8 && host.scene == kRpgMenuScene; ++i) word = Press(kRpgFrameCancel);
  EXPECT_EQ(host.scene, kRpgFieldScene);
  EXPECT_EQ(word, "");
  // Opened by a call and not by the key, the menu is nested, and closing it must give the caller a
  // word to continue on.
  host.OpenMenu();
  ASSERT_TRUE(host.sceneNested);
  for (int i = 0; i < 8 && host.scene == kRpgMenuScene; ++i) word = Press(kRpgFrameCancel);
  EXPECT_EQ(word, "rpg_scene_done");
  EXPECT_EQ(host.SceneResult(), "");
  EXPECT_FALSE(host.sceneNested);
}

TEST_F(RpgFrameTest, ANestedShopReportsItsTradesAndAnUnknownShopIsRefused) {
  std::string error;
  // Without a database the shop is refused before its name is looked up.
  EXPECT_FALSE(host.OpenShop("town_shop", &error));
  EXPECT_EQ(error, "表一式がありません");
  host.LoadDatabase("rpg");
  ASSERT_TRUE(host.NewGame(&error)) << error;
  EXPECT_FALSE(host.OpenShop(" nope ", &error));
  // The message quotes the name as it was given, spaces included, although a known name is found
  // with spaces round it.
  EXPECT_EQ(error, "店がありません:  nope ");
  EXPECT_EQ(host.scene, kRpgFieldScene);
  EXPECT_FALSE(host.sceneNested);

  rpg::RpgState& state = rpg::RpgState::Instance();
  state.gold = 1000;
  // A new game may already hold potions, so the count is compared with this start value.
  const std::int32_t potions = state.ItemCount("potion");
  ASSERT_TRUE(host.OpenShop(" town_shop ", &error)) << error;
  EXPECT_EQ(host.currentShop, "town_shop");
  EXPECT_EQ(host.SceneResult(), "0");
  Frame(0.25);
  Press(kRpgFrameJump);  // buy
  Press(kRpgFrameJump);  // the first row
  Press(kRpgFrameJump);  // one of it
  // After the first trade the shop is back at its rows, so two more presses, the row and then the
  // amount, buy a second potion. Five presses make two trades.
  Press(kRpgFrameJump);
  Press(kRpgFrameJump);
  EXPECT_EQ(host.shopView.trades, 2);
  EXPECT_EQ(state.ItemCount("potion"), potions + 2);
  std::string word;
  for (int i = 0; i < 8 && host.scene == kRpgShopScene; ++i) word = Press(kRpgFrameCancel);
  EXPECT_EQ(word, "rpg_scene_done");
  // The result of a shop is its number of trades as text; opening the shop again starts it from 0.
  EXPECT_EQ(host.SceneResult(), "2");

  ASSERT_TRUE(host.OpenShop("town_shop", &error));
  for (int i = 0; i < 8 && host.scene == kRpgShopScene; ++i) word = Press(kRpgFrameCancel);
  EXPECT_EQ(word, "rpg_scene_done");
  EXPECT_EQ(host.SceneResult(), "0");
}

TEST_F(RpgFrameTest, AMessageClosesOntoTheSceneUnderIt) {
  // The scene is set by hand, without a running battle, because only the scene to go back to
  // matters here.
  host.scene = kRpgBattleScene;
  ShowFieldMessage(host, "over the battle", false);
  EXPECT_EQ(host.scene, kRpgMessageScene);
  // If the second message recorded the message scene as the one under it, closing it would lead
  // back to a message and never to the battle.
  ShowFieldMessage(host, "a second one", false);
  EXPECT_EQ(host.sceneUnderMessage, kRpgBattleScene) << "a message in place of a message";
  EXPECT_EQ(Press(kRpgFrameCancel), "");
  EXPECT_EQ(host.scene, kRpgBattleScene);

  host.scene = kRpgFieldScene;
  // ShowMessage opens the message for a script, so closing it gives the done word, which the two
  // field messages above do not.
  host.ShowMessage("for a script");
  EXPECT_EQ(Press(kRpgFrameJump), "rpg_scene_done");
  EXPECT_EQ(host.scene, kRpgFieldScene);
  EXPECT_FALSE(host.sceneNested);
}

TEST_F(RpgFrameTest, QueuedEventsAreHandledWithoutStepsAndABlockingEventEndsTheSteps) {
  LoadCorridor();
  // The second argument tells whether the event blocks. This one does not, so it is handed out
  // through `events` and the frame returns no word.
  host.world.PushEvent("waiting", false);
  Frame(kRpgFrameStep, 0);
  EXPECT_EQ(events, std::vector<std::string>{"waiting"});
  EXPECT_EQ(host.world.elapsed, 0.0);

  // The timer is due after exactly one step, so of the three steps asked for, the first fires it
  // and the other two must not run.
  host.world.AddTimer("bell", kRpgFrameStep, false);
  EXPECT_EQ(Frame(3 * kRpgFrameStep, 3), "timer:bell") << "a timer is the script's: it ends the run";
  EXPECT_TRUE(events.empty());
  EXPECT_NEAR(host.world.elapsed, kRpgFrameStep, 1e-6) << "steps 2 and 3 wait";

  // Only a blocking event ends the steps: a shop or an encounter waits for
  // the drain after them.
  host.world.elapsed = 0;
  host.world.PushEvent("passing", false);
  EXPECT_EQ(Frame(3 * kRpgFrameStep, 3), "");
  EXPECT_EQ(events, std::vector<std::string>{"passing"});
  EXPECT_NEAR(host.world.elapsed, 3 * kRpgFrameStep, 1e-6) << "a passing event lets the steps run";
  host.world.elapsed = 0;
  // The same push with blocking set: its name becomes the returned word, and the world has
  // advanced by one step instead of three.
  host.world.PushEvent("halt", true);
  EXPECT_EQ(Frame(3 * kRpgFrameStep, 3), "halt");
  EXPECT_NEAR(host.world.elapsed, kRpgFrameStep, 1e-6);
}

// The field's own edits (an event's action, say) reach the drawn map in the
// next frame, a cell edited a second time too, though it keeps one entry.
TEST_F(RpgFrameTest, TheFieldsTileEditsReachTheDrawnMapEveryTime) {
  LoadCorridor();
  // The codes alternate so that each edit changes the cell. All three share one entry in
  // tileChanges, so a sync that watched the number of entries would miss the second and third.
  for (const std::int32_t code : {1, 0, 1}) {
    ASSERT_TRUE(host.world.SetTile(-1, 2, 1, code));
    Frame(kRpgFrameStep, 0);
    EXPECT_EQ(host.map.CellAt(-1, 2, 1), static_cast<std::uint32_t>(code));
  }
  EXPECT_EQ(host.world.tileChanges.size(), 1u);
}

TEST_F(RpgFrameTest, HeldDirectionsRepeatAndPointerEdgesComeOnce) {
  // Holding right: a press at once, 0.35 s later, then every 0.08 s; a
  // frame without it starts the delay again.
  struct Row {
    bool held, pressed;
    float dt;
    bool fires;
  };
  // The delay counts from the frame after the press: 0.34 s is too short, 0.01 s more reaches 0.35
  // and fires. Had the press frame's own 0.02 s counted, the second row would fire already. After
  // that 0.08 s fires, and so do two frames of 0.04 s together. The release starts over, so 0.30 s
  // after the new press is not enough.
  const Row rows[] = {{true, true, 0.02f, true},   {true, false, 0.34f, false}, {true, false, 0.01f, true},
                      {true, false, 0.08f, true},  {true, false, 0.04f, false}, {true, false, 0.04f, true},
                      {false, false, 0.02f, false}, {true, true, 0.02f, true},   {true, false, 0.30f, false}};
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    const Row& r = rows[i];
    const std::uint32_t right = 1u << kRpgFrameRight;
    host.BuildUiInput(RpgFrameActions(r.held ? right : 0, r.pressed ? right : 0), RpgFrameNoInput(), r.dt);
    EXPECT_EQ((host.uiInput.triggers & kUiNavRight) != 0, r.fires) << "row " << i;
    // `held` follows the key in every row; the repeat shapes `triggers` alone.
    EXPECT_EQ((host.uiInput.held & kUiNavRight) != 0, r.held) << "row " << i;
  }

  // A frame without steps leaves the press uncleared for the next frame:
  // the scenes take it once.
  host.directionRepeat.Reset();
  std::vector<bool> fired;
  // Each frame passes the same pressed bit. The first takes it; the second and third still see
  // that press, because no step ran in the frame before them. The third runs a step, so the bit in
  // the fourth is a new press and fires.
  for (const std::int32_t steps : {0, 0, 1, 1}) {
    Frame(RpgFrameActions(1u << kRpgFrameRight, 1u << kRpgFrameRight), 0.02, steps);
    fired.push_back((host.uiInput.triggers & kUiNavRight) != 0);
  }
  EXPECT_EQ(fired, (std::vector<bool>{true, false, false, true}));

  Game2DRawInput raw = RpgFrameNoInput();
  // Key slot 2 is the right mouse button, which cancels on the frame it goes down and not while it
  // stays down.
  raw.keys[2] = 1;
  std::vector<bool> cancels;
  for (int i = 0; i < 3; ++i) {
    host.BuildUiInput(RpgFrameActions(0), raw, 0.02f);
    cancels.push_back((host.uiInput.triggers & kUiNavCancel) != 0);
  }
  EXPECT_EQ(cancels, (std::vector<bool>{true, false, false})) << "a held right button";

  raw = RpgFrameNoInput();
  raw.mouseX = 5;
  raw.mouseY = 6;
  // The finger sits in slot 3 with the slots before it empty, so the search cannot stop at slot 0.
  // Its position wins over the mouse's 5, 6.
  raw.fingers[3] = Game2DTouch{4, 100, 200, 1};
  host.BuildUiInput(RpgFrameActions(0), raw, 0.02f);
  EXPECT_TRUE(host.uiInput.pointerPressed && host.uiInput.touch && host.uiInput.pointerActive);
  EXPECT_EQ(host.uiInput.pointerX, 100);
  host.BuildUiInput(RpgFrameActions(0), raw, 0.02f);
  EXPECT_FALSE(host.uiInput.pointerPressed);
  // On the frame the finger lifts, the release still counts as touch, while the position is
  // already the mouse's. The pointer is inactive because the mouse is not inside the view.
  raw.fingers[3] = Game2DTouch{};
  host.BuildUiInput(RpgFrameActions(0), raw, 0.02f);
  EXPECT_TRUE(host.uiInput.pointerReleased && host.uiInput.touch);
  EXPECT_FALSE(host.uiInput.pointerActive);
  EXPECT_EQ(host.uiInput.pointerX, 5);
  EXPECT_EQ(host.uiInput.pointerY, 6);
  host.BuildUiInput(RpgFrameActions(0), raw, 0.02f);
  EXPECT_FALSE(host.uiInput.pointerReleased || host.uiInput.touch) << "one frame only";

  // The mouse over the view: press, hold, release.
  raw.mouseInside = 1;
  std::vector<std::string> seen;
  // Inside the view the mouse keeps the pointer active even with the button up, so "a" stays in
  // all four frames. Pressed and released each show in the one frame where the button changes.
  for (const bool left : {true, true, false, false}) {
    raw.keys[1] = left ? 1 : 0;
    host.BuildUiInput(RpgFrameActions(0), raw, 0.02f);
    const UiInputState& ui = host.uiInput;
    seen.push_back(std::string(ui.pointerActive ? "a" : "-") + (ui.pointerPressed ? "p" : "-") +
                   (ui.pointerReleased ? "r" : "-"));
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"ap-", "a--", "a-r", "a--"}));
}

TEST_F(RpgFrameTest, TheCameraFollowsInsideTheMapSnappedToScreenPixels) {
  LoadCorridor(10);
  // Ten columns are 160 pixels, so the middle is 80. The view's x plus half of 1280 is the point
  // at its centre, which makes x -560.
  const MapView2D small = host.ComputeCamera(1, 1, 1, 0, 0);
  EXPECT_FLOAT_EQ(small.x + 640, 80) << "a map narrower than the view stays in the middle";

  LoadCorridor(200);
  // Five held frames leave the player between two tiles, so the camera has a position in between
  // to snap.
  for (int i = 0; i < 5; ++i) Frame(RpgFrameActions(1u << kRpgFrameRight, i == 0 ? 1u << kRpgFrameRight : 0));
  ASSERT_TRUE(host.world.IsPlayerMoving());
  const MapView2D zoomed = host.ComputeCamera(0.3, 1, 2, 0, 0);
  EXPECT_EQ(zoomed.zoom, 2);
  // At zoom 2 a screen pixel is half a map pixel, so x and y must be multiples of 0.5; otherwise
  // the tiles would shimmer as the view scrolls.
  EXPECT_EQ(std::fmod(zoomed.x * 2, 1.0f), 0.0f) << zoomed.x;
  EXPECT_EQ(std::fmod(zoomed.y * 2, 1.0f), 0.0f) << zoomed.y;
  EXPECT_EQ(zoomed.x + 640, 320) << "the left edge holds the view (half of 1280 / 2 from it)";

  // A zoom of 0.01 is not taken: the view and the host both end at 1. The shake of 1.4 and 2.6
  // becomes 1 and 3.
  const MapView2D tiny = host.ComputeCamera(1, 2, 0.01f, 1.4f, 2.6f);
  EXPECT_EQ(tiny.zoom, 1);
  EXPECT_EQ(host.zoom, 1);
  EXPECT_EQ(tiny.shakeX, 1) << "offsets round to whole pixels at a pixel scale above 1";
  EXPECT_EQ(tiny.shakeY, 3);
}

TEST_F(RpgFrameTest, CharactersSortByTheirFeetAndLayersFade) {
  // The option is set before the load, after which the world has a position for one follower.
  host.world.options.follow = 1;
  const std::string layers =
      "[tileset t]\nimage t.png\nend\n"
      "[layer faded]\ntileset t\nalpha 0.5\ndata csv\n1,1,1,1\n1,1,1,1\n1,1,1,1\nend\n"
      "[layer plain]\ntileset t\ndata csv\n1,1,1,1\n1,1,1,1\n1,1,1,1\nend\n";
  LoadCorridor(4, "npc guard 40 32\n", layers);
  ASSERT_EQ(host.world.npcs.size(), 1u);
  ASSERT_EQ(host.world.followerPos.size(), 1u);
  // Fills every standing image with one id, so the texture that gets drawn tells which character
  // it was. mirror[1] is the flag for facing left.
  const auto sprite = [](std::int32_t id, bool mirror_left = false) {
    CharacterSprite s;
    s.standing.fill(id);
    s.mirror[1] = mirror_left;
    s.present = true;
    return s;
  };
  host.playerSprite = sprite(1, true);
  host.npcSprites = {sprite(2)};
  host.followerSprites = {sprite(3)};
  // The facing 1 is left, which selects the mirrored image of the player.
  ASSERT_TRUE(host.world.TeleportPlayer(1, 1, 1));

  testing_fakes::KeepingBatch& batch = services.draw.batch;
  const MapView2D camera = host.ComputeCamera(1, 1, 1, 0, 0);
  host.Draw(batch, camera, 1280, 720, 1);
  std::vector<int> textures;
  float player_width = 0;
  for (const testing_fakes::DrawnSprite& d : batch.drawn) {
    // Layer 4 holds the characters; what is drawn on other layers does not count for the order.
    if (d.layer != 4) continue;
    textures.push_back(d.texture);
    if (d.texture == 11) player_width = d.instance.w;
  }
  // All three stand with their feet at y 32, so the sort has a tie to settle, and the player comes
  // last, on top of the others.
  EXPECT_EQ(textures, (std::vector<int>{13, 12, 11})) << "follower, NPC, player on one feet line";
  EXPECT_EQ(player_width, -16) << "facing left, mirrored";

  // Each tile layer is one call of 12 quads, 4 x 3 cells. Alpha 0.5 comes out as 128 in the first
  // 12, and the plain layer keeps 255.
  ASSERT_EQ(batch.many.size(), 2u);
  EXPECT_EQ(batch.many[0].first.layer, 1);
  EXPECT_EQ(batch.many[0].first.texture, 101);
  ASSERT_EQ(batch.many_instances.size(), 24u);
  EXPECT_EQ(host.drawnTileQuads, 24);
  for (std::size_t i = 0; i < 24; ++i) {
    EXPECT_EQ(batch.many_instances[i].colour >> 24, i < 12 ? 128u : 255u) << "quad " << i;
  }

  // A battle, or a message over one, covers the field.
  for (const auto& [scene, under] : {std::pair{kRpgBattleScene, kRpgFieldScene}, {kRpgMessageScene, kRpgBattleScene}}) {
    host.scene = scene;
    host.sceneUnderMessage = under;
    batch.drawn.clear();
    batch.many.clear();
    host.Draw(batch, camera, 1280, 720, 1);
    EXPECT_TRUE(batch.drawn.empty() && batch.many.empty()) << scene;
  }
}

}  // namespace
}  // namespace torvex::game2d
