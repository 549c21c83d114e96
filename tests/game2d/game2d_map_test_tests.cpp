// Map test play: the switches, the map's header and contents deciding the
// runner, the runner texts and the pending script the engine takes once.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/core/core_test_hooks.h"
#include "game2d/game2d_log_capture.h"
#include "runtime/game2d/game2d_log.h"
#include "runtime/game2d/host/game2d_host.h"
#include "runtime/game2d/host/game2d_map_test.h"
#include "runtime/game2d/worlds/mode_worlds.h"
#include "tests/game2d/quiet_rpg_host.h"
#include "tests/game2d/quiet_tactics_host.h"

namespace torvex {
namespace {

std::string MapTestGolden(const char* name) {
  std::ifstream in(std::string(TORVEX_MAP_TEST_RUNNERS_DIR) + "/" + name, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class Game2DMapTestTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::CaptureGame2DLog();
    std::string dropped;
    host().TakePendingRunnerScript(&dropped);
  }
  void TearDown() override {
    std::string dropped;
    host().TakePendingRunnerScript(&dropped);
    host().PlatformHost().SetTestPlayMap("", {});
    host().PlatformHost().SetTestStart(false, 0, 0);
    host().PlatformHost().SetHotReloadCheck({});
    host().SetGenreTestPlayMap(false, "", nullptr);
    ResetGame2DLogForTest();
  }
  static Game2DHost& host() { return Game2DHost::Instance(); }
  // The runner prepared for the map text, empty when none.
  static std::string Runner(const std::string& path, const std::string& map, const std::string& start = "",
                            const std::string& watch = "") {
    testing::CapturedGame2DLines().clear();
    PrepareMapTest(host(), MakeMapTestRequest(path, start, watch), map,
                   [map](std::string& text) {
                     text = map;
                     return true;
                   },
                   [](std::string&) { return false; });
    std::string script;
    host().TakePendingRunnerScript(&script);
    return script;
  }
};

TEST(MapTestWordsTest, StartPositionsAndMapNames) {
  struct Start {
    const char* text;
    bool ok;
    float x, y;
  };
  const Start starts[] = {
      {" 12.5 , 40 ", true, 12.5f, 40},
      {"-3,0x10", true, -3, 16},
      {"12.5, forty", false, 0, 0},
      {"12.5 40", false, 0, 0},
      {"1e400, 3", false, 0, 0},  // too large to be finite
      {"1e39, 3", false, 0, 0},   // finite as a double, not as a float
      {"nan, 3", false, 0, 0},
      {", 3", false, 0, 0},
      {"", false, 0, 0},
      {"1,2,3", false, 0, 0},
  };
  for (const Start& c : starts) {
    const MapTestRequest request = MakeMapTestRequest("map.txt", c.text, "");
    EXPECT_EQ(request.hasStart, c.ok) << c.text;
    EXPECT_EQ(request.startX, c.x) << c.text;
    EXPECT_EQ(request.startY, c.y) << c.text;
  }
  EXPECT_FALSE(MakeMapTestRequest("   ", "", "").hasMap);
  const MapTestRequest request = MakeMapTestRequest("  maps/a.txt \t", "", " 1 ");
  EXPECT_TRUE(request.hasMap);
  EXPECT_EQ(request.mapPath, "maps/a.txt");
  EXPECT_TRUE(request.watch);
  EXPECT_FALSE(MakeMapTestRequest("a", "", "yes").watch);

  struct Name {
    const char* path;
    const char* want;
  };
  const Name names[] = {{"C:\\maps\\Forest.TXT", "Forest"}, {"forest.tmap", "forest.tmap"}, {".txt", ".txt"},
                        {"a/b/cave.tsf", "cave"},           {" dir/x.y.txt ", "x.y"},        {"dir/", ""}};
  for (const Name& c : names) EXPECT_EQ(MapArgumentFromPath(c.path), c.want) << c.path;
  EXPECT_EQ(Game2DMapTest::QuoteScriptString("a\"b\r\nc\\d"), "\"abc/d\"");
}

TEST(MapTestWordsTest, TheHeaderComesFromTheMapReader) {
  std::string name, script;
  EXPECT_TRUE(ReadMapHeader("\xEF\xBB\xBF// made by hand\ntmap 1\nNAME Forest\nscript stages/s1\n[layer]\nname x\n",
                            name, script));
  EXPECT_EQ(name, "Forest");
  EXPECT_EQ(script, "stages/s1") << "keys after the first section are not the header's";
  EXPECT_FALSE(ReadMapHeader("name Forest\n", name, script));
  EXPECT_FALSE(ReadMapHeader("", name, script));
  EXPECT_EQ(name, "");
}

TEST_F(Game2DMapTestTest, TheMapDecidesTheRunner) {
  const std::string plain = "tmap 1\nsize 4 4\n[objects]\nenemy slime 1 2\n";
  const std::string tactics_script = "tmap 1\nscript system\\tac\\s1\n[objects]\n";
  const std::string units = "tmap 1\n[objects]\nunit knight 1 1\n";
  const std::string npc = "tmap 1\n[objects]\nnpc elder 3 4 talk=hello\n";
  const std::string npc_script = "tmap 1\nscript stages/s1.txt\n[objects]\nnpc elder 3 4 talk=hello\n";
  const std::string chest = "tmap 1\n[objects]\n  CHEST c1 1 1\n";
  const std::string bare_npc = "tmap 1\n[objects]\nnpc\n";
  EXPECT_EQ(Runner("C:\\maps\\forest.tmap", plain), MapTestGolden("builtin.txt"));
  EXPECT_EQ(Runner("maps/Forest.txt", npc), MapTestGolden("rpg.txt"));
  EXPECT_EQ(Runner("maps/Forest.txt", chest), MapTestGolden("rpg.txt"));
  EXPECT_EQ(Runner("maps/b.txt", tactics_script), MapTestGolden("tactics.txt"));
  EXPECT_EQ(Runner("maps/b.txt", units), MapTestGolden("tactics.txt"));
  EXPECT_EQ(Runner("maps/b.txt", npc_script), MapTestGolden("script.txt"));
  EXPECT_NE(Runner("maps/forest.tmap", bare_npc).find("MapTestBuiltin();"), std::string::npos);
  // A quote in the map name is dropped; a backslash of a stage script
  // becomes a slash so that the script is still found.
  EXPECT_NE(Runner("maps/Fo\"rest.txt", npc).find("Game2D.loadMap(\"Forest\", \"\")"), std::string::npos);
  EXPECT_NE(Runner("m.txt", "tmap 1\nscript stages\\s1\n").find("Scripts.execStorage(\"stages/s1\");"),
            std::string::npos);
}

// A tactics host that keeps the test map it is given and reads it once.
class TestMapTacticsHost final : public testing::QuietTacticsHost {
 public:
  void SetTestPlayMap(const std::string& name, std::function<bool(std::string* text)> reader) override {
    names.push_back(name);
    if (reader) reader(&text);
  }
  std::vector<std::string> names;
  std::string text;
};

// An RPG host that keeps the test maps it is given and reads each once.
class TestMapRpgHost final : public testing::QuietRpgHost {
 public:
  void SetTestPlayMap(const std::string& name, std::function<bool(std::string* text)> reader) override {
    names.push_back(name);
    text.clear();
    if (reader) reader(&text);
  }
  std::vector<std::string> names;
  std::string text;
};

TEST_F(Game2DMapTestTest, TheRpgHostReadsEveryTestMapAndTheTacticsHostOnlyATacticsMap) {
  IGame2DRpgModeHost* rpg_before = host().RpgHost();
  IGame2DTacticsModeHost* before = host().TacticsHost();
  TestMapRpgHost rpg_host;
  TestMapTacticsHost tactics;
  host().AttachGenreHosts(&rpg_host, &tactics);
  IGame2DRpgModeHost* rpg = &rpg_host;
  // An RPG map whose header names its stage script gets the script runner,
  // and the rpg game that script begins still reads the map being edited.
  const std::string npc_script = "tmap 1\nscript stages/s1.txt\n[objects]\nnpc elder 3 4 talk=hello\n";
  EXPECT_NE(Runner("maps/town.txt", npc_script).find("MapTestWithScript();"), std::string::npos);
  EXPECT_EQ(rpg_host.names, std::vector<std::string>{"maps/town.txt"});
  EXPECT_EQ(rpg_host.text, npc_script);
  EXPECT_TRUE(tactics.names.empty());
  rpg_host.names.clear();
  const std::string units = "tmap 1\n[objects]\nunit knight 1 1\n";
  Runner("maps/b.txt", units);
  EXPECT_EQ(tactics.names, std::vector<std::string>{"maps/b.txt"});
  EXPECT_EQ(tactics.text, units) << "the same reader as the platform host's";
  // A tactics host attached after the map test was prepared is given it.
  TestMapTacticsHost later;
  host().AttachGenreHosts(rpg, &later);
  EXPECT_EQ(later.names, std::vector<std::string>{"maps/b.txt"});
  EXPECT_EQ(later.text, units);
  // A platform map's test ends the tactics one; the RPG host had both.
  Runner("maps/forest.tmap", "tmap 1\nsize 4 4\n[objects]\nenemy slime 1 2\n");
  EXPECT_EQ(later.names, (std::vector<std::string>{"maps/b.txt", ""}));
  EXPECT_EQ(rpg_host.names, (std::vector<std::string>{"maps/b.txt", "maps/b.txt", "maps/forest.tmap"}));
  host().AttachGenreHosts(rpg_before, before);
}

TEST_F(Game2DMapTestTest, TheLogLineAndTheRegistrationsOnThePlatformHost) {
  const std::string map = "tmap 1\n[objects]\n";
  Runner("maps/Forest.txt", map, " 12.5 , 40 ", "1");
  ASSERT_EQ(testing::CapturedGame2DLines().size(), 1u);
  EXPECT_EQ(testing::CapturedGame2DLines()[0], "テストプレイ: マップ Forest（組み込みの自機）・位置の指定あり・保存し直したら読み直す");
  const PlatformModeHost& platform = host().PlatformHost();
  EXPECT_EQ(platform.testPlayKey, "forest");
  EXPECT_TRUE(platform.hasTestStart);
  EXPECT_EQ(platform.testStartX, 12.5f);
  EXPECT_EQ(platform.testStartY, 40.0f);
  ASSERT_TRUE(platform.testPlayReader);
  std::string text;
  EXPECT_TRUE(platform.testPlayReader(text));
  EXPECT_EQ(text, map);
  EXPECT_TRUE(platform.hotReloadCheck);

  Runner("Forest.txt", "tmap 1\nscript stages/s1\n", "", "1");
  EXPECT_EQ(testing::CapturedGame2DLines().back(), "テストプレイ: マップ Forest（スクリプト stages/s1）・保存し直したら読み直す");

  // Without a "tmap 1" line the test goes on after a line of its own.
  EXPECT_FALSE(Runner("x/old.txt", "name old\n").empty());
  ASSERT_EQ(testing::CapturedGame2DLines().size(), 2u);
  EXPECT_EQ(testing::CapturedGame2DLines()[0], "テストプレイ: マップの頭（tmap 1）がありません: x/old.txt");
  EXPECT_EQ(testing::CapturedGame2DLines()[1], "テストプレイ: マップ old（組み込みの自機）");

  // A path of spaces prepares nothing.
  EXPECT_EQ(Runner("   ", map), "");
  EXPECT_TRUE(testing::CapturedGame2DLines().empty());
}

TEST_F(Game2DMapTestTest, ThePendingScriptIsTakenOnce) {
  std::string script = "kept";
  EXPECT_FALSE(host().TakePendingRunnerScript(&script));
  EXPECT_EQ(script, "kept");
  host().SetPendingRunnerScript("Game2D.end();\n");
  EXPECT_TRUE(host().TakePendingRunnerScript(&script));
  EXPECT_EQ(script, "Game2D.end();\n");
  EXPECT_FALSE(host().TakePendingRunnerScript(&script));
  host().SetPendingRunnerScript("");
  EXPECT_FALSE(host().TakePendingRunnerScript(&script)) << "an empty script is no test play";
}

TEST_F(Game2DMapTestTest, TheSwitchesReadTheFileAndADistributionBuildIgnoresThem) {
  const std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) / "g2d_map_test_switches";
  std::filesystem::create_directories(dir);
  const std::string path = (dir / "Cave.txt").string();
  { std::ofstream(path, std::ios::binary) << "tmap 1\n[objects]\nsign s 1 1 text=hi\n"; }
  setenv("TORVEX_G2D_MAPTEST_FILE", path.c_str(), 1);
  setenv("TORVEX_G2D_MAPTEST_WATCH", "1", 1);
  std::string script;

  SetDistributionBuildForTests(true);
  PrepareMapTestFromSwitches(host(), true);
  SetDistributionBuildForTests(std::nullopt);
  EXPECT_FALSE(host().TakePendingRunnerScript(&script));
  EXPECT_TRUE(testing::CapturedGame2DLines().empty());

  // A game without a logo script has no place for the runner: one line
  // says so, and no test play is reported or left pending.
  SetDistributionBuildForTests(false);
  PrepareMapTestFromSwitches(host(), false);
  EXPECT_FALSE(host().TakePendingRunnerScript(&script));
  EXPECT_EQ(testing::CapturedGame2DLines(),
            std::vector<std::string>{"テストプレイを始められません（ロゴのスクリプト system/logo_enhanced が無く、"
                                     "その代わりに走る所がありません）: Cave"});
  testing::CapturedGame2DLines().clear();

  PrepareMapTestFromSwitches(host(), true);
  ASSERT_TRUE(host().TakePendingRunnerScript(&script));
  EXPECT_NE(script.find("Game2D.loadMap(\"Cave\", \"\")"), std::string::npos);

  // The watcher answers only after the file was saved again.
  const PlatformModeHost::TestMapReader watcher = host().PlatformHost().hotReloadCheck;
  ASSERT_TRUE(watcher);
  std::string text;
  EXPECT_FALSE(watcher(text));
  { std::ofstream(path, std::ios::binary) << "tmap 1\n[objects]\n"; }
  std::filesystem::last_write_time(path, std::filesystem::last_write_time(path) + std::chrono::seconds(5));
  EXPECT_TRUE(watcher(text));
  EXPECT_EQ(text, "tmap 1\n[objects]\n");
  EXPECT_FALSE(watcher(text));

  // A runner that no logo script took is dropped with one line.
  testing::CapturedGame2DLines().clear();
  PrepareMapTestFromSwitches(host(), true);
  DropUntakenMapTest(host());
  EXPECT_FALSE(host().TakePendingRunnerScript(&script));
  ASSERT_FALSE(testing::CapturedGame2DLines().empty());
  EXPECT_EQ(testing::CapturedGame2DLines().back(),
            "テストプレイは始まりませんでした（始まりのスクリプトがロゴのスクリプト system/logo_enhanced を呼びません）");
  DropUntakenMapTest(host());
  EXPECT_EQ(testing::CapturedGame2DLines().size(), 2u) << "the prepare line and the one drop line";

  // A file that cannot be read prepares nothing.
  setenv("TORVEX_G2D_MAPTEST_FILE", (dir / "missing.txt").string().c_str(), 1);
  PrepareMapTestFromSwitches(host(), true);
  EXPECT_FALSE(host().TakePendingRunnerScript(&script));
  SetDistributionBuildForTests(std::nullopt);
  unsetenv("TORVEX_G2D_MAPTEST_FILE");
  unsetenv("TORVEX_G2D_MAPTEST_WATCH");
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace torvex
