// The RPG game and the 2D game variables reading each other (map conditions,
// the store's resolver, the formulas' "gs." names), the HUD's values, and the
// field kept in step with the game and in a conversation save.
#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <vector>

#include "runtime/game2d/game2d_log.h"
#include "runtime/game2d/input/action_state.h"
#include "runtime/game2d/input/raw_input.h"
#include "runtime/game2d/host/game2d_host.h"
#include "runtime/game2d/state/game_state.h"
#include "runtime/game2d/state/resume_state.h"
#include "runtime/genres/game_state_tags.h"
#include "runtime/genres/rpg/game2d_rpg_host.h"
#include "runtime/genres/rpg/rpg_actor_rules.h"
#include "runtime/genres/rpg/rpg_formula_context.h"
#include "runtime/genres/rpg/rpg_game_state_link.h"
#include "runtime/genres/rpg/rpg_hud_source.h"
#include "runtime/genres/rpg/rpg_save_hooks.h"
#include "runtime/genres/rpg/rpg_state.h"
#include "tests/genres/rpg_host_test_services.h"

namespace torvex::game2d {
namespace {

// Drives one RPG host and checks what passes between the places that hold its facts: the field
// (host.world and host.map), RpgState and GameState. Both states, the log sink and the resolvers
// are process-wide, so the fixture clears them around each test, while the host is new each time.
// Save tests turn the field into a resume state, encode and decode it, and restore from the
// result. They reset the field in between, except where restoring onto a map that is still loaded
// is the point.
std::vector<std::string>& RpgSavesLogLines() {
  static std::vector<std::string> lines;
  return lines;
}
// A plain function with nothing captured, which is why the lines live in a function's static. Each
// line is copied, so the pointer need not outlive the call.
void RpgSavesLogSink(const char* line) { RpgSavesLogLines().emplace_back(line); }

// A corridor 6 x 3 cells of 16 pixels with one drawn layer, the start at (1, 1).
std::string RpgSavesCorridor() {
  // The map is 96 x 48 pixels. The start at 24, 32 is the middle of column 1 (16 to 32) and the
  // lower edge of row 1.
  std::string text = "tmap 1\nsize 6 3\n[tileset t]\nimage t.png\nend\n[layer floor]\ntileset t\ndata csv\n";
  for (int row = 0; row < 3; ++row) text += "1,1,1,1,1,1\n";
  text += "end\n[collision]\ndata csv\n";
  // 1 blocks and 0 is open: only columns 1 to 4 of the middle row can be walked. Cell (5, 1) is a
  // wall until a test opens it.
  for (int row = 0; row < 3; ++row) text += row == 1 ? "1,0,0,0,0,1\n" : "1,1,1,1,1,1\n";
  return text + "end\n[objects]\nplayer_start 24 32\nend\n";
}

class RpgHostSavesTest : public ::testing::Test {
 protected:
  // The singletons are cleared here as well as in TearDown, since tests outside this fixture may
  // have left values in them. The old lines go before the sink is set, so Logged() counts this
  // test's lines only.
  void SetUp() override {
    rpg::RpgState::Instance().Clear();
    GameState::Instance().Clear();
    RpgSavesLogLines().clear();
    SetGame2DLogSink(&RpgSavesLogSink);
    host.SetServices(&services);
    host.Begin(1280, 720);
    Game2DRpgHost::InstallResolvers();
  }
  void TearDown() override {
    // The resolver and the hook are process-wide; taking them out keeps later tests from being
    // answered by what SetUp installed.
    GameState::Instance().SetResolver(nullptr);
    rpg::SetRpgGameStateHook(nullptr);
    GameState::Instance().Clear();
    SetGame2DLogSink(nullptr);
    ResetGame2DLogForTest();
    rpg::RpgState::Instance().Clear();
  }
  // The text may stand anywhere in a line, so something logged in front of it does not matter. A
  // line counts once, however often it holds the text.
  std::size_t Logged(const std::string& start) const {
    std::size_t count = 0;
    for (const std::string& line : RpgSavesLogLines()) count += line.find(start) != std::string::npos ? 1 : 0;
    return count;
  }
  void LoadCorridor(const std::string& name = "hall") {
    std::string error;
    // A failed ASSERT leaves only this helper, not the test that called it.
    ASSERT_TRUE(host.LoadMapText(name, RpgSavesCorridor(), {}, &error)) << error;
  }
  // The field as a conversation save keeps it, through the block's bytes.
  Game2DResumeState SavedInConversation() {
    Game2DResumeState resume, read;
    // EXPECT, because gtest's ASSERT macros return without a value and so do not compile in a
    // function that returns one.
    EXPECT_TRUE(host.BuildResumeState("stage", &resume));
    const std::vector<std::uint8_t> bytes = EncodeGame2DResumeState(resume);
    EXPECT_TRUE(DecodeGame2DResumeState(bytes.data(), bytes.size(), &read));
    return read;
  }
  std::string Frame() {
    std::vector<std::string> events;
    Game2DRawInput raw;
    raw.Clear();
    // One idle frame of a sixtieth of a second: no actions, cleared raw input, and the events are
    // dropped.
    return host.UpdateFrame(Game2DActionState{}, raw, 1, 1.0f / 60.0f, 1.0 / 60.0, &events);
  }

  // Declared before the host and therefore destroyed after it, so the pointer given to SetServices
  // stays valid as long as the host lives.
  rpghost_test::FakeRpgServices services;
  Game2DRpgHost host;
};

TEST_F(RpgHostSavesTest, TagsShowTheGameFirstThenTheVariables) {
  rpg::RpgState& game = rpg::RpgState::Instance();
  GameState::Instance().SetInteger("gold", 7);
  GameState::Instance().SetString("mark", "<x>");
  EXPECT_EQ(ExpandGameStateTags("a <gs=gold> b", true), "a 7 b") << "an empty game leaves the variable";
  // The game is no longer empty from here on: its 150 hides the variable's 7, which is itself
  // unchanged.
  game.gold = 150;
  game.playSeconds = 2.5;
  // The rules by case: blanks around a name are trimmed, an empty or unknown name shows nothing,
  // an unclosed tag stays as plain text, and angle brackets inside a value turn into spaces.
  const struct {
    const char* text;
    const char* shown;
  } cases[] = {
      {"a <gs=gold> b", "a 150 b"},
      {"<gs= gold >", "150"},
      {"[<gs=>]", "[]"},
      {"a <gs=gold", "a <gs=gold"},
      {"<gs=mark>", " x "},
      {"<gs=playtime>s", "2.5s"},
      {"<gs=nothing>", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(ExpandGameStateTags(c.text, true), c.shown) << c.text;

  // Copied into a string because a later setlocale call may overwrite the storage the returned
  // pointer refers to.
  const std::string before = std::setlocale(LC_ALL, nullptr);
  // Null means the locale is not installed, and these checks are then passed over. German writes
  // 2,5, so a locale-aware conversion would show here.
  if (std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr) {
    EXPECT_EQ(ExpandGameStateTags("<gs=playtime>", true), "2.5") << "the decimal point ignores the locale";
    game.playSeconds = 1e16;
    EXPECT_EQ(ExpandGameStateTags("<gs=playtime>", true), "1e+16");
  }
  // The locale belongs to the whole process. The checks above are EXPECTs, so a failed one still
  // reaches this line.
  std::setlocale(LC_ALL, before.c_str());
}

TEST_F(RpgHostSavesTest, TheResolverGivesWholeValuesAsIntegersAndFormulasReadVariables) {
  rpg::RpgState& game = rpg::RpgState::Instance();
  GameStateValue value;
  EXPECT_FALSE(RpgNameResolver("gold", &value)) << "an empty game knows no names";
  game.gold = 1;
  // 9e14 is whole and comes as an integer, 1.5 has a fraction and stays a number. 1e16 is whole
  // too but stays a number: it lies above 2^53 (about 9.007e15), beyond which a double cannot hold
  // every whole number.
  const struct {
    double seconds;
    std::int32_t kind;
  } cases[] = {{9e14, kGameStateInteger}, {1.5, kGameStateNumber}, {1e16, kGameStateNumber}};
  for (const auto& c : cases) {
    game.playSeconds = c.seconds;
    ASSERT_TRUE(GameStateLookup("playtime", &value));
    EXPECT_EQ(value.kind, c.kind) << c.seconds;
  }
  // Reads what the last case left in value, so 1e16 has to stay at the end of the table.
  EXPECT_EQ(value.number, 1e16);
  GameStateValue integer;
  game.playSeconds = 9e14;
  ASSERT_TRUE(RpgNameResolver("playtime", &integer));
  EXPECT_EQ(integer.integer, 900000000000000);

  // Stored as a string on purpose: the formula side must read it as the number 2.25. An unknown
  // name returns false, which keeps it apart from a variable that is 0.
  GameState::Instance().SetString("rate", "2.25");
  double number = 0;
  EXPECT_TRUE(FormulaGameStateFallback("rate", &number));
  EXPECT_EQ(number, 2.25);
  EXPECT_FALSE(FormulaGameStateFallback("none", &number));
  // Goes through the installed hook instead of the function, to show that InstallResolvers
  // connected it. The assert comes first because calling an empty answer would end the test badly.
  ASSERT_TRUE(rpg::InstalledRpgGameStateHook().answer);
  EXPECT_TRUE(rpg::InstalledRpgGameStateHook().answer("rate", &number));
}

TEST_F(RpgHostSavesTest, ConditionsHoldWhenBlankAndAnUnreadableTextIsLoggedOnce) {
  GameState::Instance().SetInteger("keys", 2);
  // Blank text holds, while unreadable text further down does not: a condition left out lets
  // things through, a mistyped one blocks them.
  EXPECT_TRUE(EvaluateMapCondition(" \t\r\n"));
  EXPECT_TRUE(EvaluateMapCondition("keys >= 2"));
  EXPECT_FALSE(EvaluateMapCondition("keys >= 3"));
  rpg::RpgState::Instance().gold = 40;
  EXPECT_TRUE(EvaluateMapCondition("gold == 40")) << "the game's names through the resolver";
  // An unreadable text is logged once a process: each run reads texts of its own.
  static int runs = 0;
  // With --gtest_repeat the static keeps counting, so the second run asks for texts ending in
  // saves2, which have not been logged yet.
  const std::string run = std::to_string(++runs);
  const std::string unreadable = "keys >=  ) saves" + run;
  // Differs from the text above by one blank only. It gets a log line of its own, so texts are
  // told apart exactly as written.
  const std::string spaced = "keys >=  )  saves" + run;
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(EvaluateMapCondition(unreadable));
  EXPECT_FALSE(EvaluateMapCondition(spaced));
  // The message says that the map's expression cannot be read and is treated as false. The blank
  // at the end closes the text, so saves1 cannot match a line about saves12.
  EXPECT_EQ(Logged("マップの式を読めません（偽として扱います）: " + unreadable + " "), 1u);
  EXPECT_EQ(Logged("マップの式を読めません（偽として扱います）: " + spaced + " "), 1u);
  EXPECT_TRUE(host.world.condition) << "the field asks the same evaluator";
}

TEST_F(RpgHostSavesTest, HudValuesComeFromTheGameTheLeaderAndTheVariables) {
  // Made before the database is loaded and used again afterwards, so the values have to be looked
  // up at each call and not taken at construction.
  RpgHudSource2D hud(&host.database);
  // A marker no real maximum would have: still -5 after the failed call, it shows that the output
  // was not written.
  std::int64_t max = -5;
  EXPECT_EQ(hud.Value("hp"), 0);
  EXPECT_FALSE(hud.MaxValue("hp", max));
  EXPECT_EQ(max, -5);
  rpg::RpgState::Instance().playSeconds = 90.7;
  // Fractions are cut, not rounded: 90.7 gives 90, and 12.9 below gives 12.
  EXPECT_EQ(hud.Value("playtime"), 90);
  GameState::Instance().SetNumber("combo", 12.9);
  EXPECT_EQ(hud.Value("combo"), 12);
  EXPECT_EQ(hud.Value("nothing"), 0);
  EXPECT_EQ(hud.Value("Gold"), 0) << "keys are exact";

  ASSERT_EQ(host.LoadDatabase("rpg"), 0);
  std::string error;
  ASSERT_TRUE(host.NewGame(&error)) << error;
  const rpg::RpgState& game = rpg::RpgState::Instance();
  ASSERT_FALSE(game.party.empty());
  const rpg::RpgActorState& leader = *game.FindActor(game.party.front());
  EXPECT_EQ(hud.Value("hp"), leader.hp);
  EXPECT_EQ(hud.Value("lv"), leader.level);
  ASSERT_TRUE(hud.MaxValue("hp", max));
  EXPECT_EQ(max, rpg::ActorMaxHp(host.database, leader));
  EXPECT_EQ(hud.Value("max_mp"), rpg::ActorMaxMp(host.database, leader));
  // A level has a value but no maximum, so the call returns false.
  EXPECT_FALSE(hud.MaxValue("lv", max));
  EXPECT_EQ(host.HudSource()->Value("partysize"), static_cast<std::int64_t>(game.party.size()));
}

TEST_F(RpgHostSavesTest, TheResumeStateKeepsTheFieldWithinTheCodecsLimits) {
  Game2DResumeState resume;
  // A marker: both refused builds, without a map and with an empty stage name, must leave it at 9.
  // The build that succeeds replaces it with 0.
  resume.hp = 9;
  EXPECT_FALSE(host.BuildResumeState("stage", &resume)) << "no map";
  LoadCorridor();
  EXPECT_FALSE(host.BuildResumeState("", &resume));
  EXPECT_EQ(resume.hp, 9) << "left alone";

  host.world.MarkDone("hall.chest");
  // Each entry is layer, column, row, value, and layer -1 is the collision grid. Of these four the
  // first two are kept; the collision edit is saved as kCollisionLayer and is back at -1 after the
  // restore.
  host.world.tileChanges = {{-1, 2, 1, 1}, {0, 3, 1, 7}, {0, 70000, 1, 7}, {255, 1, 1, 7}};
  host.world.elapsed = 12.5;
  host.world.rng.state = 11;
  host.world.rng.increment = 13;
  ASSERT_TRUE(host.BuildResumeState("stage", &resume));
  EXPECT_EQ(resume.mode, 2);
  EXPECT_EQ(resume.hp, 0);
  EXPECT_EQ(resume.stageScript, "stage");
  EXPECT_EQ(resume.mapName, "hall");
  EXPECT_EQ(resume.usedObjects, std::vector<std::string>{"hall.chest"});
  ASSERT_EQ(resume.tileEdits.size(), 2u) << "column 70000 and layer 255 are not kept";
  EXPECT_EQ(resume.tileEdits[0].layer, Game2DTileEdit::kCollisionLayer);
  EXPECT_EQ(resume.tileEdits[1].value, 7u);
  EXPECT_EQ(resume.elapsedSeconds, 12.5);
  EXPECT_EQ(resume.randomState, 11u);
  EXPECT_EQ(resume.randomIncrement, 13u);
  EXPECT_TRUE(rpg::RpgState::Instance().doneSet.count("hall.chest")) << "the game has the done name too";

  // Through the block's byte form into a field rebuilt from scratch.
  const std::vector<std::uint8_t> bytes = EncodeGame2DResumeState(resume);
  Game2DResumeState read;
  ASSERT_TRUE(DecodeGame2DResumeState(bytes.data(), bytes.size(), &read));
  // The save holds the map's name, not its text, so the restore reads the map again under this
  // name. LoadCorridor handed the text over directly and left no file behind.
  services.files["game2d/map/hall"] = RpgSavesCorridor();
  host.ResetFieldMode();
  std::string error;
  ASSERT_TRUE(host.RestoreFromResume(read, &error)) << error;
  EXPECT_EQ(host.currentMap, "hall");
  EXPECT_TRUE(host.world.IsDone("hall.chest"));
  EXPECT_EQ(host.map.CellAt(-1, 2, 1), 1u);
  EXPECT_EQ(host.map.CellAt(0, 3, 1), 7u);
  EXPECT_EQ(host.world.elapsed, 12.5);
}

// The mage who walks one cell behind the hero is back on that cell after a
// conversation save is loaded, not standing hidden under the hero.
TEST_F(RpgHostSavesTest, TheResumeStateKeepsThePartyBehindThePlayer) {
  LoadCorridor();
  ASSERT_TRUE(host.world.options.Set("follow", "1"));
  ASSERT_TRUE(host.world.TeleportPlayer(1, 1, rpg::kFieldRight));
  // The stick is held right for at most 60 steps and then let go, so that a step under way can
  // finish. The limit of 120 ends the loop if he never arrives; the asserts after it then fail.
  for (int i = 0; i < 120 && (host.world.PlayerCellX() < 3 || host.world.IsPlayerMoving()); ++i) {
    host.world.Step(Game2DInputFrame{i < 60 ? 1.0f : 0.0f, 0, 0, 0}, 1.0f / 60.0f);
  }
  ASSERT_EQ(host.world.PlayerCellX(), 3);
  ASSERT_FALSE(host.world.IsPlayerMoving());
  const rpg::Point2 behind = host.world.FollowerDrawPosition(0, 1.0f);
  // One cell is 16 pixels: with the hero on column 3 the mage must be on column 2. Without this
  // check the comparison after the load could pass with both on the same spot.
  ASSERT_EQ(behind.x, host.world.PlayerPosition().x - 16.0f) << "the mage stands on the cell the hero left";
  host.SaveFieldToState();
  Game2DResumeState resume;
  ASSERT_TRUE(host.BuildResumeState("stage", &resume));
  const std::vector<std::uint8_t> bytes = EncodeGame2DResumeState(resume);
  Game2DResumeState read;
  ASSERT_TRUE(DecodeGame2DResumeState(bytes.data(), bytes.size(), &read));

  services.files["game2d/map/hall"] = RpgSavesCorridor();
  host.ResetFieldMode();
  // Set again before the restore, so the test does not depend on the option outliving the reset.
  ASSERT_TRUE(host.world.options.Set("follow", "1"));
  std::string error;
  ASSERT_TRUE(host.RestoreFromResume(read, &error)) << error;
  ASSERT_EQ(host.world.PlayerCellX(), 3);
  // Alpha blends between the previous and the current position. The same place at 0 and at 1 means
  // the mage does not slide in from elsewhere on the first frame.
  for (float alpha : {0.0f, 1.0f}) {
    EXPECT_EQ(host.world.FollowerDrawPosition(0, alpha).x, behind.x) << alpha;
    EXPECT_EQ(host.world.FollowerDrawPosition(0, alpha).y, behind.y) << alpha;
  }
  EXPECT_EQ(host.world.FollowerFacing(0), rpg::kFieldRight);
  host.world.Step(Game2DInputFrame{}, 1.0f / 60.0f);
  EXPECT_EQ(host.world.FollowerDrawPosition(0, 1.0f).x, behind.x) << "and stays there while the hero stands";

  // A save without the party's tail (an older one) still loads, the mage
  // on the hero as before.
  read.trail.clear();
  read.followers.clear();
  host.ResetFieldMode();
  ASSERT_TRUE(host.world.options.Set("follow", "1"));
  ASSERT_TRUE(host.RestoreFromResume(read, &error)) << error;
  EXPECT_EQ(host.world.FollowerDrawPosition(0, 1.0f).x, host.world.PlayerPosition().x);
}

// A lamp a script put on the empty upper layer is drawn again after the
// conversation save is loaded, on a freshly read map and on the kept one.
TEST_F(RpgHostSavesTest, ATileAddedToAnEmptyLayerIsDrawnAfterALoad) {
  std::string text = RpgSavesCorridor();
  // Put in ahead of the collision section, so it is the second drawn layer, index 1. Every cell is
  // 0, which draws nothing.
  text.insert(text.find("[collision]"), "[layer over]\ntileset t\ndata csv\n0,0,0,0,0,0\n0,0,0,0,0,0\n0,0,0,0,0,0\nend\n");
  services.files["game2d/map/hall"] = text;
  std::string error;
  ASSERT_TRUE(host.LoadMapText("hall", text, {}, &error)) << error;
  // Edits are copied into the map first, since the quads are built from its cells. The view of 96
  // x 48 is the whole map and 48, 24 is half of that, so a missing quad cannot be blamed on the
  // view.
  const auto over_quads = [&] {
    host.ApplyTileChanges();
    host.mapState.BuildLayerQuads(MapView2D{48.0f, 24.0f}, 96, 48, 0.0);
    return host.mapState.Layers().size() > 1 ? host.mapState.Layers()[1].quads.size() : 0u;
  };
  ASSERT_EQ(over_quads(), 0u);
  ASSERT_TRUE(host.world.SetTile(1, 2, 1, 3));
  ASSERT_EQ(over_quads(), 1u) << "drawn while the map runs";
  const Game2DResumeState read = SavedInConversation();

  host.ResetFieldMode();
  ASSERT_TRUE(host.RestoreFromResume(read, &error)) << error;
  EXPECT_EQ(host.map.CellAt(1, 2, 1), 3u);
  EXPECT_EQ(over_quads(), 1u) << "a freshly read map";

  // Loading the text again takes the lamp away, as the zero count shows. The restore then runs
  // without a field reset, on a map of the saved name that is already loaded.
  ASSERT_TRUE(host.LoadMapText("hall", text, {}, &error)) << error;
  ASSERT_EQ(over_quads(), 0u);
  ASSERT_TRUE(host.RestoreFromResume(read, &error)) << error;
  EXPECT_EQ(over_quads(), 1u) << "the map kept as it was";
}

// The hero walked through a wall a script had opened and was saved in the
// passage: after the load he stands there again, not at the map's start.
TEST_F(RpgHostSavesTest, ThePlayerIsBackOnTheCellAScriptOpened) {
  services.files["game2d/map/hall"] = RpgSavesCorridor();
  LoadCorridor();
  // Opens the wall at the right end: layer -1 is collision and 0 is walkable.
  ASSERT_TRUE(host.SetTile(-1, 5, 1, 0));
  // Four cells to go from the start, hence the longer limits than in the party test. Column 5 is
  // the map's last, so there is no further cell to overshoot to.
  for (int i = 0; i < 240 && (host.world.PlayerCellX() < 5 || host.world.IsPlayerMoving()); ++i) {
    host.world.Step(Game2DInputFrame{i < 120 ? 1.0f : 0.0f, 0, 0, 0}, 1.0f / 60.0f);
  }
  ASSERT_EQ(host.world.PlayerCellX(), 5) << "the opened cell is walked onto";
  const Game2DResumeState read = SavedInConversation();

  host.ResetFieldMode();
  std::string error;
  // The map text read here has the wall at (5, 1) again. The saved edit must therefore be in place
  // before the player is put on that cell.
  ASSERT_TRUE(host.RestoreFromResume(read, &error)) << error;
  EXPECT_EQ(host.world.PlayerCellX(), 5);
  EXPECT_EQ(host.world.PlayerCellY(), 1);
  EXPECT_EQ(host.world.PlayerFacing(), rpg::kFieldRight);
  EXPECT_TRUE(host.world.IsWalkableCell(5, 1)) << "and the passage is open around him";
}

TEST_F(RpgHostSavesTest, TileChangesReachTheMapAndDoneNamesTheGameWithinTheFrame) {
  LoadCorridor();
  host.world.tileChanges = {{0, 2, 1, 5}, {-1, 3, 1, 1}};
  host.ApplyTileChanges();
  EXPECT_EQ(host.map.CellAt(0, 2, 1), 5u);
  EXPECT_EQ(host.map.CellAt(-1, 3, 1), 1u);
  // Changes an entry in place, so the list is no longer than before. Replaying only entries added
  // since the last call would miss this edit.
  host.world.tileChanges[0].value = 7;
  host.ApplyTileChanges();
  EXPECT_EQ(host.map.CellAt(0, 2, 1), 7u) << "a cell edited again keeps its one entry, and the map follows it";
  host.world.tileChanges.push_back({0, 4, 1, 6});
  host.ApplyTileChanges();
  EXPECT_EQ(host.map.CellAt(0, 4, 1), 6u);
  const std::vector<std::uint32_t> cells = host.map.layers[0].cells;
  host.ApplyTileChanges();
  EXPECT_EQ(host.map.layers[0].cells, cells) << "the second replay changes nothing";

  host.world.MarkDone("hall.sign");
  host.world.steps = 42;
  // The frame is what carries the done name, the step count and the map's name from the field to
  // RpgState; the checks below read them there.
  Frame();
  const rpg::RpgState& game = rpg::RpgState::Instance();
  EXPECT_TRUE(game.doneSet.count("hall.sign"));
  EXPECT_EQ(game.steps, 42u);
  EXPECT_EQ(game.mapName, "hall");
  LoadCorridor("cellar");
  EXPECT_TRUE(host.world.IsDone("hall.sign")) << "a map change keeps it";

  // A field reset (a load) goes on with the game's count instead of zero.
  host.ResetFieldMode();
  // The 42 reached RpgState in the frame above, and the field takes it up again from there.
  LoadCorridor();
  EXPECT_EQ(host.world.steps, 42);
}

TEST_F(RpgHostSavesTest, TheBlockOfARunningRpgModeHasTheFieldsPositionOfThatMoment) {
  Game2DHost& game = Game2DHost::Instance();
  // Game2DHost is process-wide and outlives this fixture, so the host is detached again at the end
  // of the test.
  game.AttachGenreHosts(&host, nullptr);
  ASSERT_TRUE(game.BeginMode(320, 180, 60, kGame2DRpg));
  LoadCorridor();
  rpg::RpgState& state = rpg::RpgState::Instance();
  state.gold = 3;
  ASSERT_TRUE(host.world.TeleportPlayer(4, 1, 3));
  // Shows that the teleport alone does not reach RpgState, so the match after the write is the
  // work of WriteRpg1Block.
  ASSERT_NE(state.playerX, host.world.PlayerPosition().x) << "not copied before the save";
  std::vector<std::uint8_t> bytes;
  EXPECT_TRUE(WriteRpg1Block(&bytes));
  EXPECT_EQ(state.playerX, host.world.PlayerPosition().x);
  EXPECT_EQ(state.facing, 3);
  rpg::RpgState read;
  std::string error;
  // Read into a separate RpgState, so the comparison tests the written bytes and not the live
  // game.
  ASSERT_TRUE(rpg::RpgState::ReadBlock(bytes.data(), bytes.size(), &read, &error)) << error;
  EXPECT_EQ(read.playerX, state.playerX);
  game.End();
  game.AttachGenreHosts(nullptr, nullptr);
}

}  // namespace
}  // namespace torvex::game2d
