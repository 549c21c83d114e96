// A 2D game saved during a conversation and built again after the load:
// the block the save keeps, the reset before a load, the rules for the
// stage script's name and the rebuild whose first run restores.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "game2d/game2d_test_sources.h"
#include "game2d/picture_platform_stub.h"
#include "runtime/game2d/free_object_store.h"
#include "runtime/game2d/game2d_log.h"
#include "runtime/game2d/host/game2d_host.h"
#include "runtime/game2d/modes/platform_mode_host.h"
#include "runtime/game2d/save_policy.h"
#include "runtime/game2d/state/resume_state.h"

namespace torvex {
namespace {

// The sink's lambda captures nothing, so the lines live in a static that all tests share; SetUp
// empties it.
std::vector<std::string>& ResumeLogLines() {
  static std::vector<std::string> lines;
  return lines;
}

class Game2DResumeTest : public ::testing::Test {
 protected:
  // The host is a single shared object, so each test first brings it to a known state. The lines
  // are cleared last, so that nothing logged by the set-up can satisfy a test.
  void SetUp() override {
    SetGame2DLogSink([](const char* line) {
      // The text alone, without the "[Game2D] " head and the line end.
      std::string text(line);
      if (text.rfind("[Game2D] ", 0) == 0) text.erase(0, 9);
      if (!text.empty() && text.back() == '\n') text.pop_back();
      ResumeLogLines().push_back(text);
    });
    host().SetPlatform(&m_platform);
    host().ResetForLoad();
    // The mode steps the program installs at start-up: a test before this
    // one may have taken them away.
    host().InstallModeSteps();
    ResumeLogLines().clear();
  }
  // Takes back what the tests put into the shared host: the stage predicate, the game, the steps
  // of modes 0 to 4, the platform and the log sink. The platform stub belongs to the fixture, so
  // the host must let go of it before the fixture ends.
  void TearDown() override {
    host().SetStagePredicate({});
    host().ResetForLoad();
    for (Game2DModeKind kind = 0; kind < 5; ++kind) host().SetModeStep(kind, {});
    host().SetPlatform(nullptr);
    ResetGame2DLogForTest();
  }
  static Game2DHost& host() { return Game2DHost::Instance(); }
  // The whole line must match, so the counts and names inside a message are checked as well.
  static bool Logged(const std::string& line) {
    const std::vector<std::string>& lines = ResumeLogLines();
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }
  // A stage script of the free mode: begin, one object, then its first run.
  std::function<bool(const std::string&)> FreeStage(std::string* ran, std::string* word) {
    // The callable keeps the two pointers, so the caller's strings have to outlive it. They
    // receive the path it was called with and the word of its first run.
    return [ran, word](const std::string& path) {
      *ran = path;
      EXPECT_TRUE(host().IsRebuilding());
      host().BeginMode(320, 180, 60, kGame2DFree);
      std::string error;
      // This one object is the "物 1" that the rebuild's log line reports.
      host().Objects().AddRect("player", 0, 0, 16, 16, 0xFFFFFF, 1, 0, &error);
      *word = host().Run(0);
      return true;
    };
  }
  testing::PicturePlatformStub m_platform;
};

TEST_F(Game2DResumeTest, AFreeGameIsSavedWithItsScoreAndTimeAndItsFirstRunAfterTheLoadRestoresThem) {
  ASSERT_TRUE(host().BeginMode(320, 180, 60, kGame2DFree));
  host().SetStageScript("walk");
  host().Objects().SetScore(7);
  host().Step(1.25);
  // The free game's own clock, which Game2D.elapsed reads.
  const double played = host().Objects().Elapsed();
  EXPECT_GT(played, 0.0);
  std::vector<std::uint8_t> block;
  // The policy alone blocks the save here: the game is running and has its stage script.
  ASSERT_TRUE(host().SetSavePolicyWord("none"));
  EXPECT_FALSE(host().WriteResumeBlock(true, &block));
  EXPECT_FALSE(CanSaveNow());
  // Blanks and case do not matter in a policy word. The unknown word after it is refused without
  // replacing the policy, or the write below would not succeed.
  ASSERT_TRUE(host().SetSavePolicyWord(" Scene"));
  EXPECT_FALSE(host().SetSavePolicyWord("phase2"));
  EXPECT_FALSE(host().WriteResumeBlock(false, &block)) << "no save is being made";
  ASSERT_TRUE(host().WriteResumeBlock(true, &block));

  host().ResetForLoad();
  EXPECT_FALSE(host().IsActive());
  EXPECT_EQ(host().StageScript(), "");
  // Version 1, mode 4 and then a single byte where a four-byte count is due. The block is logged
  // and skipped, and nothing is left waiting.
  const std::uint8_t broken[] = {1, 0, 4, 9};
  host().ReadResumeBlock(true, broken, sizeof broken);
  EXPECT_TRUE(Logged("会話の間のセーブ: ブロック G2R1 を読めません（飛ばします）"));
  EXPECT_FALSE(host().HasPendingResume());
  host().ReadResumeBlock(true, block.data(), block.size());
  ASSERT_TRUE(host().HasPendingResume());
  EXPECT_TRUE(Logged("会話の間のセーブ: 再構築待ち（walk・マップ ）"));

  std::string ran, word;
  // Reading the block only holds it. The stage script runs again, and its first run puts the saved
  // values back and returns "restored" instead of playing on.
  ASSERT_TRUE(host().RebuildFromSave(FreeStage(&ran, &word)));
  EXPECT_EQ(ran, "system/walk");
  EXPECT_EQ(word, "restored");
  EXPECT_EQ(host().ResultWord(), "restored");
  EXPECT_FALSE(host().IsRebuilding());
  EXPECT_EQ(host().Objects().Score(), 7);
  // The host's clock and the free game's clock must both get the saved time, since scripts read
  // the latter.
  EXPECT_DOUBLE_EQ(host().ElapsedSeconds(), played);
  EXPECT_DOUBLE_EQ(host().Objects().Elapsed(), played);
  EXPECT_EQ(host().StageScript(), "walk");
  EXPECT_TRUE(Logged("会話の間のセーブから再構築しました（フリーモード・walk・物 1・点 7）"));
  // The held state is used up by the first rebuild, so a second one has nothing to restore and
  // returns false.
  EXPECT_FALSE(host().RebuildFromSave(FreeStage(&ran, &word))) << "used up";
}

// A platform stage: begin, its map and player, then its first run.
bool ResumePlatformStage(std::string* word) {
  // The order matters: the mode comes first, then the map, then the player, and the run last,
  // because that is where the saved state is applied to a stage that must already be there.
  Game2DHost& host = Game2DHost::Instance();
  host.BeginMode(320, 180, 60, kGame2DPlatform);
  std::string error;
  if (!host.LoadMap("stage", "", &error)) return false;
  host.PlatformHost().world.SetPlayer(0, 12, 24);
  *word = host.Run(0);
  return true;
}

// The save refers to this map by name: "cp" is the checkpoint that the test sets, and "stage"
// becomes part of the keys of used objects.
constexpr const char* kResumeStageMap =
    "tmap 1\nname \"stage\"\nsize 8 3 tile 16 16\n\n[collision]\ndata chars\n........\n........\n########\nend\n\n"
    "[objects]\nplayer_start start 16 32\ncheckpoint cp 96 32\nend\n";

TEST_F(Game2DResumeTest, APlatformGameSavedAtItsCheckpointIsRestoredByItsFirstRunAfterTheLoad) {
  testing::MapTextSource maps;
  maps.texts["game2d/map/stage"] = kResumeStageMap;
  host().SetTextSource(&maps);
  ASSERT_TRUE(host().BeginMode(320, 180, 60, kGame2DPlatform));
  std::vector<std::uint8_t> block;
  std::string error;
  ASSERT_TRUE(host().LoadMap("stage", "", &error)) << error;
  EXPECT_FALSE(WriteG2r1Block(true, &block)) << "no stage script: not started by g2d_run";
  // Called a second time because a repeat is what would log the message again.
  EXPECT_FALSE(WriteG2r1Block(true, &block));
  EXPECT_LE(std::count(ResumeLogLines().begin(), ResumeLogLines().end(),
                       "会話の間のセーブ: ステージのスクリプトの名前かマップが無いのでブロックを書きません（g2d_run で始めてください）"),
            1)
      << "logged once per process (a test before may have logged it)";
  host().SetStageScript("Platform");
  PlatformWorld2D& world = host().PlatformHost().world;
  world.SetPlayer(0, 12, 24);
  ASSERT_TRUE(world.SetCheckpoint("cp"));
  // The key is stored with the map's name before it, as "stage/slime1", so the same name on
  // another map stays separate.
  world.ConsumeKey("slime1");
  world.score = 100;
  EXPECT_TRUE(CanSaveNow()) << "the platform default keeps the checkpoint";
  ASSERT_TRUE(WriteG2r1Block(true, &block));

  host().ResetForLoad();
  // The chunk is announced as present but has length 0. It is treated as no block at all.
  ReadG2r1Block(true, block.data(), 0);
  EXPECT_FALSE(host().HasPendingResume()) << "an empty chunk counts as absent";
  ReadG2r1Block(true, block.data(), block.size());
  ASSERT_TRUE(host().HasPendingResume());
  std::string word;
  ASSERT_TRUE(host().RebuildFromSave([&word](const std::string&) { return ResumePlatformStage(&word); }));
  EXPECT_EQ(word, "restored");
  EXPECT_EQ(host().PlatformHost().world.score, 100);
  EXPECT_EQ(host().PlatformHost().world.consumedKeys, std::vector<std::string>{"stage/slime1"});
  EXPECT_EQ(host().PlatformHost().world.checkpointName, "cp");
  EXPECT_TRUE(Logged("会話の間のセーブから再構築しました（アクション・Platform・マップ stage・チェックポイント cp・点 100・使った物 1）"));
  // Saved before any checkpoint was reached, the line says there was none.
  host().PlatformHost().world.checkpointName.clear();
  // This block is written from the restored game, so the score and the used object have to survive
  // a second trip as well.
  ASSERT_TRUE(WriteG2r1Block(true, &block));
  host().ResetForLoad();
  ReadG2r1Block(true, block.data(), block.size());
  ASSERT_TRUE(host().RebuildFromSave([&word](const std::string&) { return ResumePlatformStage(&word); }));
  EXPECT_TRUE(Logged("会話の間のセーブから再構築しました（アクション・Platform・マップ stage・チェックポイント (なし)・点 100・使った物 1）"));
  // The host holds a pointer to the local map source, so it is cleared before that object goes
  // away.
  host().SetTextSource(nullptr);
}

TEST_F(Game2DResumeTest, StageScriptNames) {
  struct Case {
    std::string name;
    const char* path;  // null: refused
  };
  // A bare name gets "system/" in front, and one with a folder stays as it is. Empty parts, a
  // hyphen or a dot are refused, letters outside ASCII are not, and 128 is the longest length
  // accepted.
  const Case cases[] = {
      {"stage1", "system/stage1"},  {"game/stage1", "game/stage1"}, {"ステージ", "system/ステージ"},
      {"game//stage1", nullptr},    {"/stage1", nullptr},           {"stage1/", nullptr},
      {"stage-1", nullptr},         {"stage.1", nullptr},           {std::string(129, 'a'), nullptr},
      {std::string(128, 'a'), "system/aaaa"},
  };
  for (const Case& c : cases) {
    host().ResetForLoad();
    Game2DResumeState state;
    state.mode = 4;
    state.stageScript = c.name;
    // The state is handed over directly, so the name's rule is tested at the rebuild without a
    // block having to be encoded.
    host().HoldPendingResume(state);
    ResumeLogLines().clear();
    std::string ran, word;
    const bool rebuilt = host().RebuildFromSave(FreeStage(&ran, &word));
    EXPECT_EQ(rebuilt, c.path != nullptr) << c.name;
    EXPECT_FALSE(host().HasPendingResume()) << c.name;
    if (c.path == nullptr) {
      // A refused name must stop the rebuild before the script is called at all.
      EXPECT_EQ(ran, "") << c.name;
      EXPECT_EQ(host().ResultWord(), "cancel") << c.name;
      EXPECT_TRUE(Logged("会話の間のセーブ: ステージのスクリプトの名前が決まりに合わないので再構築しません（ゲームは終わった扱い）"))
          << c.name;
    } else {
      // Only the start is compared, since the row with 128 letters lists just the first few.
      EXPECT_EQ(ran.substr(0, std::string(c.path).size()), c.path) << c.name;
    }
  }
}

TEST_F(Game2DResumeTest, AFailedRebuildEndsTheGameAsCancel) {
  Game2DResumeState state;
  state.mode = 4;
  state.stageScript = "walk";
  std::string ran, word;
  struct Case {
    const char* what;
    std::function<bool(const std::string&)> predicate;
    std::function<bool(const std::string&)> script;
    const char* line;
  };
  // An empty predicate means no check of the path. A script that returns true is not enough: if it
  // begins a game but does not reach its run, the state was not applied and the rebuild fails. In
  // the last case the run is reached, but in a mode that has nothing to restore into, so it
  // returns "cancel".
  const std::vector<Case> cases = {
      {"not a stage", [](const std::string&) { return false; }, FreeStage(&ran, &word),
       "会話の間のセーブ: system/walk は 2D のステージ（Game2D.begin を書いたスクリプト）ではないので再構築しません（ゲームは終わった扱い）"},
      {"no way to run it", {}, {}, "会話の間のセーブ: スクリプトを動かす関数がありません"},
      {"the script does not run", {}, [](const std::string&) { return false; },
       "会話の間のセーブ: system/walk を再構築の形で動かせませんでした（スクリプトを実行できない）"},
      {"never reaches its run",
       {},
       [](const std::string&) { return host().BeginMode(320, 180, 60, kGame2DFree); },
       "会話の間のセーブ: system/walk を再構築の形で動かせませんでした（run まで届かない・ブロックを当てられない）"},
      {"another mode",
       {},
       [](const std::string&) {
         host().Begin(320, 180, 60);
         EXPECT_EQ(host().Run(0), "cancel");
         return true;
       },
       "会話の間のセーブから再構築できません: アクション・RPG・戦略・フリーモードではありません"},
  };
  for (const Case& c : cases) {
    // The predicate is set anew for each case, so the refusing one of the first row does not
    // decide the later ones.
    host().ResetForLoad();
    host().SetStagePredicate(c.predicate);
    host().HoldPendingResume(state);
    ResumeLogLines().clear();
    EXPECT_FALSE(host().RebuildFromSave(c.script)) << c.what;
    EXPECT_TRUE(Logged(c.line)) << c.what;
    // Some of these scripts did begin a game. It must be ended, so that the failure leaves neither
    // a running game nor a held state behind.
    EXPECT_FALSE(host().IsActive()) << c.what;
    EXPECT_EQ(host().ResultWord(), "cancel") << c.what;
    EXPECT_FALSE(host().HasPendingResume()) << c.what;
  }
}

}  // namespace
}  // namespace torvex
