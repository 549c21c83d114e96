// The RPG field-mode host over fake services (files in memory, recorded
// reads, BGM, images and configuration): its starting values, the database
// and map loading with their log lines, the reset, the run start with a
// queued rpg_goto, and the field rebuilt from a conversation save.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "runtime/game2d/game2d_log.h"
#include "runtime/game2d/state/resume_state.h"
#include "runtime/genres/rpg/game2d_rpg_host.h"
#include "runtime/genres/rpg/rpg_state.h"
#include "tests/genres/rpg_host_test_services.h"

namespace torvex::game2d {
namespace {

// These tests call the host's loading, reset and restore methods directly, without running frames,
// and compare its fields with what the fake services were asked for. Files are placed under the
// exact path the host should request, so a wrong path fails as a missing file. Log lines go
// through a plain function into this one static list, which the fixture empties before each test.
// RpgState is shared in the same way and carries the map name, entrance and position from one call
// to the next, so the order of assignments and loads matters in every test.
std::vector<std::string>& RpgHostLogLines() {
  static std::vector<std::string> lines;
  return lines;
}

// A free function has no fixture to write to, hence the static list. The line is copied into a
// string, so it does not depend on the caller's buffer afterwards.
void RpgHostLogSink(const char* line) { RpgHostLogLines().emplace_back(line); }

// A 4 x 3 field of 16-pixel cells, walls round a floor of two cells, a
// start and a named entrance; `name` is the map's own name line.
std::string RoomText(const std::string& name = {}, const std::string& tileset_image = {}) {
  std::string text = "tmap 1\n";
  // Without a name of its own the map is known by the name it was loaded under, so the line is
  // left out instead of written empty.
  if (!name.empty()) text += "name " + name + "\n";
  text += "size 4 3\n";
  // A tileset is added only for the tests that load images; the map has no tile layer either way.
  if (!tileset_image.empty()) text += "[tileset a]\nimage " + tileset_image + "\nend\n";
  // The start at 24, 32 is the feet of cell (1, 1). The gate covers x 32 to 47 and y 16 to 31,
  // which is cell (2, 1), so PlayerCellX tells the two apart: 1 for the start, 2 for the gate.
  text += "[collision]\ndata csv\n1,1,1,1\n1,0,0,1\n1,1,1,1\nend\n[objects]\n"
          "player_start 24 32\nexit gate 32 16 16 16\nend\n";
  return text;
}

class Game2DRpgHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    rpg::RpgState::Instance().Clear();
    // The log and the list are cleared before the sink goes in, so a test counts its own lines and
    // no others.
    ResetGame2DLogForTest();
    RpgHostLogLines().clear();
    SetGame2DLogSink(&RpgHostLogSink);
    host.SetServices(&services);
  }
  void TearDown() override {
    // The sink comes off first, so nothing logged during the cleanup reaches the list.
    SetGame2DLogSink(nullptr);
    ResetGame2DLogForTest();
    rpg::RpgState::Instance().Clear();
  }
  std::vector<std::string> LinesStartingWith(const std::string& prefix) const {
    std::vector<std::string> found;
    for (const std::string& line : RpgHostLogLines()) {
      // The common tag is added here, so callers pass the text after it. Only the beginning is
      // compared; counts and endings need a check of their own.
      if (line.starts_with("[Game2D] " + prefix)) found.push_back(line);
    }
    return found;
  }

  rpghost_test::FakeRpgServices services;
  Game2DRpgHost host;
};

TEST_F(Game2DRpgHostTest, AFreshHostHasTheStartingValues) {
  // A separate host without services, because SetUp has already touched the fixture's one.
  const Game2DRpgHost fresh;
  EXPECT_TRUE(fresh.battleCanEscape);
  EXPECT_EQ(fresh.spriteGeneration, -1);
  EXPECT_FLOAT_EQ(fresh.fadeSeconds, 0.25f);
  EXPECT_EQ(fresh.windowBorder, 8);
  EXPECT_EQ(fresh.fontSize, 24);
  EXPECT_EQ(fresh.viewWidth, 1280);
  EXPECT_EQ(fresh.viewHeight, 720);
  EXPECT_FLOAT_EQ(fresh.zoom, 1.0f);
  EXPECT_EQ(fresh.menuCommands, (std::vector<std::string>{"item", "skill", "equip", "status", "order", "save"}));
  EXPECT_EQ(fresh.scene, kRpgFieldScene);
  EXPECT_FALSE(fresh.mapLoaded);
  EXPECT_FALSE(fresh.gotoPending);
  EXPECT_FALSE(fresh.database.loaded);
  EXPECT_EQ(fresh.battleSpeed, 0);
}

TEST_F(Game2DRpgHostTest, TheDatabaseLogsEachProblemAndOneCompleteSummary) {
  // A blank name stands for "rpg", and the returned number is the count of problems, not a success
  // flag.
  EXPECT_EQ(host.LoadDatabase("  "), 0);
  EXPECT_EQ(host.database.name, "rpg");
  EXPECT_TRUE(LinesStartingWith("表の間違い: ").empty());
  const std::vector<std::string> summary = LinesStartingWith("表一式 rpg: 間違い 0 件（仲間 ");
  ASSERT_EQ(summary.size(), 1u);
  // The last count and the line break are checked as well, which shows the summary was not cut
  // short.
  EXPECT_NE(summary[0].find("・マップ 2）\n"), std::string::npos) << summary[0];

  // No files: still loaded, with its problem count; every problem a line
  // of its own before the summary, and a long name whole in it.
  services.sampleTables = false;
  RpgHostLogLines().clear();
  // In UTF-8 the character takes 3 bytes, so the loop ends at 300 bytes, or 100 characters. A
  // fixed line buffer would cut such a name, perhaps in the middle of a character.
  std::string name;
  while (name.size() < 300) name += "表";
  const std::int32_t problems = host.LoadDatabase(name);
  EXPECT_GT(problems, 0);
  EXPECT_TRUE(host.database.loaded);
  // One line for each problem plus the summary, and nothing else, so no problem is dropped or
  // logged twice.
  ASSERT_EQ(RpgHostLogLines().size(), static_cast<std::size_t>(problems) + 1);
  EXPECT_EQ(LinesStartingWith("表の間違い: ").size(), static_cast<std::size_t>(problems));
  const std::string expected_head = "[Game2D] 表一式 " + name + ": 間違い " + std::to_string(problems) + " 件（仲間 0";
  EXPECT_TRUE(RpgHostLogLines().back().starts_with(expected_head));
  EXPECT_TRUE(RpgHostLogLines().back().ends_with("・マップ 0）\n"));
}

TEST_F(Game2DRpgHostTest, TheDatabaseLoadsOnceUnlessAnotherIsNamed) {
  rpg::RpgState::Instance().databaseName = " rpg ";
  EXPECT_TRUE(host.EnsureDatabase(""));
  // The number of reads so far. Neither the empty name nor "rpg" may add to it, although the state
  // holds the name with spaces round it.
  const std::size_t reads = services.asked.size();
  EXPECT_TRUE(host.EnsureDatabase(""));
  EXPECT_TRUE(host.EnsureDatabase("rpg"));
  EXPECT_EQ(services.asked.size(), reads);
  EXPECT_TRUE(host.EnsureDatabase("other")) << "a database with problems counts as loaded";
  EXPECT_EQ(host.database.name, "other");
}

TEST_F(Game2DRpgHostTest, MapNamesBecomeDataPathsOnlyWhenSafe) {
  struct Case {
    const char* name;
    const char* path;
    const char* known;
  };
  // A bare name gets the map folder in front. A name with a path keeps it, with backslashes turned
  // to slashes and outer spaces removed. The known name is the last part without its extension, in
  // its own letter case: "maps\Town.txt" becomes "Town".
  for (const Case& c : {Case{"town", "game2d/map/town", "town"}, Case{"maps\\Town.txt", "maps/Town.txt", "Town"},
                        Case{" sub/Cave.TSF ", "sub/Cave.TSF", "Cave"}}) {
    // The file exists under the expected path alone, so a load through another spelling fails.
    services.files[c.path] = RoomText();
    std::string error;
    ASSERT_TRUE(host.LoadMap(c.name, "", &error)) << c.name << ": " << error;
    EXPECT_EQ(services.asked.back(), c.path);
    EXPECT_EQ(host.currentMap, c.known);
    EXPECT_EQ(rpg::RpgState::Instance().mapName, c.known);
  }
  // Parent steps, a leading slash and single-dot parts are refused, the backslash form included,
  // so the check has to see the path after its slashes are unified. The list of reads stays empty,
  // which shows the refusal comes before any file access.
  for (const char* refused : {"../town", "/etc/town", "maps\\..\\..\\town", "a/./../b"}) {
    services.asked.clear();
    std::string error;
    EXPECT_FALSE(host.LoadMap(refused, "", &error)) << refused;
    EXPECT_TRUE(error.starts_with("マップを読めません: ")) << error;
    EXPECT_TRUE(services.asked.empty()) << refused << " was read";
    // "Cave" is the last map that loaded; a refused name leaves it in place.
    EXPECT_EQ(host.currentMap, "Cave");
  }
  std::string error;
  // A name of spaces and a tab counts as none and gets a message of its own, not the one for an
  // unreadable map.
  EXPECT_FALSE(host.LoadMap(" \t", "", &error));
  EXPECT_EQ(error, "マップの名前が要ります");
  EXPECT_FALSE(host.LoadMap("nowhere", "", &error));
  EXPECT_EQ(error, "マップを読めません: game2d/map/nowhere");
}

TEST_F(Game2DRpgHostTest, TheTestPlayMapComesFromItsSourceInAnyLetterCase) {
  int calls = 0;
  // The source is kept under a key without folder or extension and in lower case, so
  // "maps/Dungeon.TXT" becomes "dungeon".
  host.SetTestPlayMap("maps/Dungeon.TXT", [&calls](std::string* text) {
    ++calls;
    *text = RoomText();
    return true;
  });
  EXPECT_EQ(host.testMapKey, "dungeon");
  std::string error;
  ASSERT_TRUE(host.LoadMap("DUNGEON", "", &error)) << error;
  EXPECT_EQ(calls, 1);
  // The text came from the source, and the services were not asked for a file.
  EXPECT_TRUE(services.asked.empty());
  EXPECT_EQ(host.currentMap, "DUNGEON");

  // The reset of the run the test play starts keeps it.
  host.ResetFieldMode();
  EXPECT_FALSE(host.mapLoaded);
  // The name is reduced to the key in the same way on loading, so the extension does not matter.
  // The second call shows the text is fetched again for each load and not kept.
  ASSERT_TRUE(host.LoadMap("dungeon.txt", "", &error)) << error;
  EXPECT_EQ(calls, 2);

  // When the source fails, the load fails with a message of its own that names the test play.
  host.SetTestPlayMap("dungeon", [](std::string*) { return false; });
  EXPECT_FALSE(host.LoadMap("dungeon", "", &error));
  EXPECT_EQ(error, "テストプレイのマップを読めません: dungeon");
  host.SetTestPlayMap("", [&calls](std::string*) { return ++calls > 0; });
  EXPECT_FALSE(host.testMapSource) << "an empty name switches test play off";
}

TEST_F(Game2DRpgHostTest, TheSavedPositionOrEntranceIsWhereThePlayerStands) {
  rpg::RpgState& state = rpg::RpgState::Instance();
  services.files["game2d/map/m"] = RoomText();
  std::string error;
  // The saved entrance of the same map.
  state.mapName = "m";
  state.entryName = "gate";
  ASSERT_TRUE(host.LoadMap("m", "", &error)) << error;
  EXPECT_EQ(host.world.PlayerCellX(), 2);
  EXPECT_EQ(state.entryName, "");
  // No entrance name: the saved position (the feet of cell 1,1).
  state.playerX = 24;
  state.playerY = 32;
  ASSERT_TRUE(host.LoadMap("m", "", &error)) << error;
  EXPECT_EQ(host.world.PlayerCellX(), 1);
  EXPECT_EQ(host.world.PlayerCellY(), 1);
  // A saved position on a wall: logged, and the entrance is used.
  state.playerX = 8;
  state.playerY = 16;
  ASSERT_TRUE(host.LoadMap("m", "", &error)) << error;
  EXPECT_EQ(LinesStartingWith("マップ m: 進み具合の位置に立てません（入口から）").size(), 1u);
  EXPECT_EQ(host.world.PlayerCellX(), 1);
  EXPECT_EQ(host.world.PlayerCellY(), 1);
  // One line for each of the three loads, the one with the bad position too. The two objects are
  // the start and the gate.
  EXPECT_EQ(LinesStartingWith("マップ m（RPG）: 4x3（16x16 px）層 0・物 2・NPC 0").size(), 3u);
}

TEST_F(Game2DRpgHostTest, AnUnreadableMapTextLeavesThePreviousMap) {
  std::string error;
  ASSERT_TRUE(host.LoadMapText("first", RoomText("", "tiles.png"), "", &error)) << error;
  ASSERT_EQ(host.mapImages.size(), 1u);
  EXPECT_EQ(host.mapImages[0].width, 64);
  // The size is not a number, so parsing fails. The current map, its cells and the name in the
  // state must all still be the first map's, so none of them may change before the text has been
  // read.
  EXPECT_FALSE(host.LoadMapText("second", "tmap 1\nsize x\n", "", &error));
  EXPECT_EQ(error, "マップを読めません（second。形が違う・頭の行が足りない）");
  EXPECT_EQ(LinesStartingWith("マップ second の知らせ:\n行 ").size(), 1u);
  EXPECT_EQ(host.currentMap, "first");
  EXPECT_EQ(host.map.width, 4);
  EXPECT_EQ(rpg::RpgState::Instance().mapName, "first");

  // An image that cannot be loaded keeps its slot empty.
  ASSERT_TRUE(host.LoadMapText("third", RoomText("own", "missing.png"), "", &error)) << error;
  // The load goes on without the image. The slot stays with id -1, so the images keep lining up
  // with the tilesets.
  EXPECT_EQ(host.mapImages[0].imageId, -1);
  EXPECT_EQ(host.map.name, "own") << "a map keeps a name of its own";
}

TEST_F(Game2DRpgHostTest, AQueuedGotoLoadsAtTheRunStart) {
  services.files["game2d/map/a"] = RoomText();
  services.files["game2d/map/b"] = RoomText();
  ASSERT_EQ(host.LoadDatabase("rpg"), 0);
  // The second goto replaces the first before anything is loaded, so map "a" is never read.
  host.QueueGoto("a", "");
  host.QueueGoto(" b ", " gate ");
  // The names are trimmed and written to the state at once, while the map itself waits for
  // BeginRun.
  EXPECT_EQ(rpg::RpgState::Instance().mapName, "b");
  EXPECT_EQ(rpg::RpgState::Instance().entryName, "gate");
  host.BeginRun();
  EXPECT_EQ(std::count(services.asked.begin(), services.asked.end(), "game2d/map/a"), 0);
  EXPECT_EQ(host.currentMap, "b");
  // Column 2 is the gate, so the entrance of the queued goto was used and not the start.
  EXPECT_EQ(host.world.PlayerCellX(), 2);
  EXPECT_FALSE(host.gotoPending);

  // A map that cannot be read is logged; the field keeps the previous one.
  host.QueueGoto("gone", "");
  host.BeginRun();
  EXPECT_EQ(LinesStartingWith("rpg_goto: マップを読めません: game2d/map/gone").size(), 1u);
  EXPECT_EQ(host.currentMap, "b");
  EXPECT_TRUE(services.bgm.empty()) << "the sample's maps name no music";
}

TEST_F(Game2DRpgHostTest, TheRunStartTakesTheBattleSpeedAndKeepsAScriptScene) {
  struct Case {
    bool set;
    std::int32_t value, want;
  };
  // The setting is held to 0 to 2: 5 becomes 2 and -1 becomes 0. A missing setting gives 1, not 0.
  // That case comes last, so clearing the configuration does not disturb the others.
  for (const Case& c : {Case{true, 5, 2}, Case{true, -1, 0}, Case{true, 1, 1}, Case{false, 0, 1}}) {
    if (c.set) services.config["config.rpg.battleSpeed"] = c.value;
    else services.config.clear();
    host.BeginRun();
    EXPECT_EQ(host.battleSpeed, c.want) << c.value;
  }

  // Replaces the sample's map table so that "town" has music. It has to be in place before
  // LoadDatabase reads it.
  services.files["table/rpg_map"] =
      "id!,title,bgm,back,steps:int[0..999],can_save:bool,can_escape:bool\n"
      "town,町,town.ogg,,0,true,true\nfield,草原,,,20,true,true\n";
  ASSERT_EQ(host.LoadDatabase("rpg"), 0);
  services.files["game2d/map/town"] = RoomText();
  std::string error;
  ASSERT_TRUE(host.LoadMap("town", "", &error)) << error;
  EXPECT_EQ(services.bgm, (std::vector<std::string>{"town.ogg@500"})) << "a map load starts its music";
  services.bgm.clear();
  // A menu opened by the script is still open when the run starts again. BeginRun must neither
  // close it nor start the field's music behind it.
  host.OpenMenu();
  host.BeginRun();
  EXPECT_EQ(host.scene, kRpgMenuScene);
  EXPECT_TRUE(services.bgm.empty());
  // With the nested scene gone, the same call starts the map's music again and notes it as the one
  // to return to after a battle.
  host.ClearNestedScene();
  host.BeginRun();
  EXPECT_EQ(services.bgm, (std::vector<std::string>{"town.ogg@500"}));
  EXPECT_EQ(host.bgmBeforeBattle, "town.ogg");
}

TEST_F(Game2DRpgHostTest, ViewSizeAndResetValues) {
  // A size of 0 is raised to 16 on both sides, so later divisions by the view size have something
  // to work with.
  host.SetViewSize(0, 0);
  EXPECT_EQ(host.viewWidth, 16);
  EXPECT_EQ(host.viewHeight, 16);
  // A zoom of 0 would divide by zero. With the floor of 0.05 the world sees 640 / 0.05 = 12800
  // pixels of width.
  host.zoom = 0.0f;
  host.SetViewSize(640, 360);
  EXPECT_FLOAT_EQ(host.world.viewWidth, 640.0f / 0.05f) << "the zoom counts as at least 0.05";

  // Each value differs from its default, so the checks after the reset can tell a restored field
  // from an untouched one. Skin, commands, save policy and the queued goto go back; the fade time
  // and the view size stay.
  host.windowSkin = "skin";
  host.menuCommands = {"item"};
  host.fadeSeconds = 1.5f;
  host.savePolicy = 3;
  host.QueueGoto("town", "");
  host.ResetFieldMode();
  EXPECT_EQ(host.windowSkin, "");
  EXPECT_EQ(host.menuCommands.size(), 6u);
  EXPECT_FLOAT_EQ(host.fadeSeconds, 1.5f);
  EXPECT_EQ(host.savePolicy, 0);
  EXPECT_FALSE(host.gotoPending);
  EXPECT_EQ(host.viewWidth, 640) << "the view size is the screen's";
  EXPECT_FLOAT_EQ(host.zoom, 1.0f);
}

TEST_F(Game2DRpgHostTest, AConversationSaveRebuildsTheField) {
  rpg::RpgState& state = rpg::RpgState::Instance();
  services.files["game2d/map/m"] = RoomText();
  Game2DResumeState resume;
  std::string error;
  // The state has no map name yet either, so the first message shows that the mode is checked
  // before the name.
  resume.mode = kGame2DTactics;
  EXPECT_FALSE(host.RestoreFromResume(resume, &error));
  EXPECT_EQ(error, "RPG のブロックではありません");
  resume.mode = kGame2DRpg;
  EXPECT_FALSE(host.RestoreFromResume(resume, &error));
  EXPECT_EQ(error, "マップの名前がありません");

  // The map name, position and facing come from the RpgState, not from the resume block, so they
  // must be set before the restore. 40, 32 is the feet of cell (2, 1).
  state.mapName = "m";
  state.playerX = 40;
  state.playerY = 32;
  // 7 is outside the four directions and comes back as 3.
  state.facing = 7;
  resume.randomState = 99;
  // An even increment comes back odd, 10 as 11, while the generator's state of 99 is taken over
  // exactly, so the random sequence goes on from where it was saved.
  resume.randomIncrement = 10;
  resume.elapsedSeconds = 12.5;
  // The edit turns the player's own cell into a wall. The player must still stand there after the
  // restore, so the edit may not push the saved position back to the entrance.
  ASSERT_TRUE(resume.AddTileEdit(-1, 2, 1, 1));
  ASSERT_EQ(resume.tileEdits[0].layer, Game2DTileEdit::kCollisionLayer);
  ASSERT_TRUE(host.RestoreFromResume(resume, &error)) << error;
  EXPECT_EQ(host.world.PlayerCellX(), 2);
  EXPECT_EQ(host.world.PlayerFacing(), 3);
  EXPECT_EQ(host.world.TileAt(-1, 2, 1), 1) << "layer 255 is the collision layer";
  EXPECT_EQ(host.world.rng.increment, 11u);
  EXPECT_EQ(host.world.rng.state, 99u);
  EXPECT_DOUBLE_EQ(host.world.elapsed, 12.5);
  EXPECT_EQ(host.RebuildSummary(), "RPG・マップ m・マス 2,1") << "the line the host logs after the rebuild";

  // The loaded map is kept as it is.
  const std::size_t reads = services.asked.size();
  // The second restore starts from a map that is already current and has no edits to apply, so it
  // must succeed without another file read.
  resume.tileEdits.clear();
  ASSERT_TRUE(host.RestoreFromResume(resume, &error)) << error;
  EXPECT_EQ(services.asked.size(), reads);
}

}  // namespace
}  // namespace torvex::game2d
