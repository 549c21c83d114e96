// Look-ahead preloading: which statements each call scans and which image
// names it hands to the preload worker (recorded through the service seam),
// pictures named again, and the pictures of transitions and eyecatches.
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/debug_output.h"
#include "platform/module.h"
#include "platform/scratch_dir.h"
#include "runtime/plugins/plugin_loader.h"
#include "runtime/render/image/image_preload.h"
#include "runtime/scenario/preload_ahead.h"
#include "runtime/scenario/service_calls.h"
#include "runtime/storage/storage_resolver.h"

namespace torvex {
namespace {

SimpleScript::Call PreloadStatement(const std::string& name, const std::vector<std::string>& args) {
  SimpleScript::Call call;
  call.method = name;
  for (const std::string& a : args) {
    ScriptArg arg;
    arg.text = a;
    arg.raw = a;
    call.args.push_back(arg);
  }
  return call;
}

class PreloadAheadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The distance is process-wide: a sample script run before may have set it.
    Preload::SetAuto(0);
    ResetPreloadAheadMemo();
    SetServiceCallHookForTesting([this](const std::string& call) -> std::optional<std::string> {
      m_queued.push_back(call);
      return std::string("0");
    });
  }
  void TearDown() override {
    SetServiceCallHookForTesting(nullptr);
    SetSystemScriptsAheadHook(nullptr);
    Preload::SetAuto(0);
    ResetPreloadAheadMemo();
  }
  /// The names queued by one call, as "Preload::Images([a b])" texts.
  std::vector<std::string> Before(const std::vector<SimpleScript::Call>& calls, std::size_t index,
                                  const std::string& script = "main.txt", const ScenarioFileReader& reader = {}) {
    m_queued.clear();
    PreloadAhead(calls, index, script, reader);
    return m_queued;
  }
  std::vector<std::string> m_queued;
};

using QueuedCalls = std::vector<std::string>;

TEST_F(PreloadAheadTest, EachStatementIsScannedOncePerRunThrough) {
  // Statement i shows the event CG "cg<i>", so the queued names tell which
  // statements were scanned.
  std::vector<SimpleScript::Call> calls;
  for (int i = 0; i < 10; ++i) calls.push_back(PreloadStatement("evcg_show", {"cg" + std::to_string(i)}));

  EXPECT_EQ(Before(calls, 0), QueuedCalls{}) << "off while the distance is 0";
  Preload::SetAuto(3);
  EXPECT_EQ(Before(calls, 0), QueuedCalls{"Preload::Images([cg1 cg2 cg3])"});
  EXPECT_EQ(Before(calls, 1), QueuedCalls{"Preload::Images([cg4])"});
  EXPECT_EQ(Before(calls, 1), QueuedCalls{}) << "the same statement again";
  EXPECT_EQ(Before(calls, 4), QueuedCalls{"Preload::Images([cg5 cg6 cg7])"});
  EXPECT_EQ(Before(calls, 2), QueuedCalls{"Preload::Images([cg3 cg4 cg5])"}) << "a jump back scans again";
  EXPECT_EQ(Before(calls, 9), QueuedCalls{}) << "nothing after the last statement";
  EXPECT_EQ(Before(calls, 7), QueuedCalls{"Preload::Images([cg8 cg9])"}) << "up to the end only";
  EXPECT_EQ(Before(calls, 7, "other.txt"), QueuedCalls{"Preload::Images([cg8 cg9])"}) << "another script";
  calls.pop_back();
  EXPECT_EQ(Before(calls, 6, "other.txt"), QueuedCalls{"Preload::Images([cg7 cg8])"}) << "re-parsed with another length";
}

// The system scripts of a file are told once when the run starts through
// it (as `sysscript` runs them), whichever statement it starts at: a jump
// back within the file tells nothing, another file tells its own.
TEST_F(PreloadAheadTest, AFilesSystemScriptsAreToldOnceWhenTheRunStartsThroughIt) {
  std::vector<std::vector<std::string>> told;
  SetSystemScriptsAheadHook([&told](const std::vector<std::string>& scripts) { told.push_back(scripts); });
  const std::vector<SimpleScript::Call> calls = {
      PreloadStatement("bg", {"0", "image/town"}),  PreloadStatement("sysscript", {"TownBell"}),
      PreloadStatement("sysscript", {"%name"}),     PreloadStatement("sysscript", {"Hill3D"}),
      PreloadStatement("SysScript", {"TownBell"}), PreloadStatement("sysscript", {"extra/Walk"}),
      PreloadStatement("bg", {"0", "image/hill"})};

  Before(calls, 0);
  EXPECT_TRUE(told.empty()) << "off while the distance is 0";
  Preload::SetAuto(2);
  Before(calls, 0);
  Before(calls, 1);
  Before(calls, 5);
  Before(calls, 0);
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0], (std::vector<std::string>{"system/TownBell", "system/Hill3D", "extra/Walk"}));
  Before(calls, 3, "other.txt");
  EXPECT_EQ(told.size(), 2u);
  Before({PreloadStatement("bg", {"0", "image/town"})}, 0, "plain.txt");
  EXPECT_EQ(told.size(), 2u) << "a file without system scripts tells nothing";
}

// The cache hands its one copy to the first showing: once the run has passed
// a statement showing a picture, the picture is queued again for a later
// statement that names it, once, and not for the statement about to run.
TEST_F(PreloadAheadTest, APictureNamedAgainFurtherOnIsQueuedAgainOnceTheFirstHasRun) {
  const std::vector<SimpleScript::Call> calls = {
      PreloadStatement("wait", {"1"}),           PreloadStatement("mask_add", {"1", "hill"}),
      PreloadStatement("wait", {"1"}),           PreloadStatement("bg", {"0", "hill"}),
      PreloadStatement("scene_trans", {"fade", "bg=hill"}), PreloadStatement("evcg_show", {"cg5"}),
      PreloadStatement("bg", {"0", "hill"}),
  };
  Preload::SetAuto(5);
  EXPECT_EQ(Before(calls, 0), QueuedCalls{"Preload::Images([hill hill hill cg5])"});
  EXPECT_EQ(Before(calls, 1), QueuedCalls{"Preload::Images([hill])"}) << "statement 6 comes in view; the mask has not run";
  EXPECT_EQ(Before(calls, 2), QueuedCalls{"Preload::Images([hill])"}) << "again after the mask";
  EXPECT_EQ(Before(calls, 3), QueuedCalls{});
  EXPECT_EQ(Before(calls, 4), QueuedCalls{"Preload::Images([hill])"}) << "after the bg, for statement 6";
  EXPECT_EQ(Before(calls, 5), QueuedCalls{"Preload::Images([hill])"}) << "after the transition, for statement 6";
  EXPECT_EQ(Before(calls, 6), QueuedCalls{}) << "nothing further on names it";
}

TEST_F(PreloadAheadTest, OnlyTheImagesOfShowingStatementsAreQueued) {
  Preload::SetAuto(64);
  const struct {
    SimpleScript::Call statement;
    const char* queued;  // the name, or null for nothing
  } cases[] = {
      {PreloadStatement("chara_show", {"1", "girl_a"}), "girl_a"},
      {PreloadStatement("CHARA_CHANGE", {"1", "girl_b", "fade"}), "girl_b"},
      {PreloadStatement("bg", {"0", "room"}), "room"},
      {PreloadStatement("bg", {"room"}), nullptr},
      {PreloadStatement("evcg_show", {"cg01"}), "cg01"},
      {PreloadStatement("evcg_change", {"cg02"}), "cg02"},
      {PreloadStatement("eventcg", {"cg03"}), "cg03"},
      {PreloadStatement("eventcg", {}), nullptr},
      {PreloadStatement("chara_show", {"1", "%face%"}), nullptr},
      {PreloadStatement("chara_show", {"1", "girl_$mood"}), nullptr},
      {PreloadStatement("chara_show", {"1", ""}), nullptr},
      {PreloadStatement("message", {"room", "girl_a"}), nullptr},
      {PreloadStatement("scene_trans", {"fade", "300", "bg=image/room"}), "image/room"},
      {PreloadStatement("scene_trans_in", {"fade", "BG=hill"}), "hill"},
      {PreloadStatement("scene_trans", {"fade", "bg=%place%"}), nullptr},
      {PreloadStatement("scene_trans", {"fade"}), nullptr},
      {PreloadStatement("mask_image", {"1", "image/rule_moon", "channel=alpha"}), "image/rule_moon"},
      {PreloadStatement("mask_add", {"1", "image/hill", "x=280", "y=40"}), "image/hill"},
      {PreloadStatement("mask_shape", {"1", "circle", "w=400"}), nullptr},
  };
  for (const auto& c : cases) {
    ResetPreloadAheadMemo();
    const std::vector<SimpleScript::Call> calls = {PreloadStatement("wait", {"1"}), c.statement};
    const QueuedCalls expected = c.queued == nullptr ? QueuedCalls{} : QueuedCalls{"Preload::Images([" + std::string(c.queued) + "])"};
    EXPECT_EQ(Before(calls, 0), expected) << c.statement.method;
  }
}

// A transition's rule picture and an eyecatch's picture are queued where
// their loaders will find them: a rule named with a folder as written, a bare
// one in the rule folder first, an eyecatch picture in the eyecatch folder
// first; a picture found nowhere, a generated rule ('@') or a variable queues
// nothing.
TEST_F(PreloadAheadTest, TransitionAndEyecatchPicturesAreQueuedWhereTheirLoadersLook) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("torvex_preload_rule_" + std::to_string(::getpid()));
  for (const char* file : {"image/rule_moon.png", "data7/rule/wipe.png", "wipe.png", "plain.png", "image/eyecatch.png"}) {
    std::filesystem::create_directories((dir / file).parent_path());
    std::ofstream(dir / file) << "x";
  }
  StorageResolver::Instance().SetBaseDir(dir.string());
  Preload::SetAuto(64);
  const struct {
    const char* command;
    std::vector<std::string> args;
    const char* queued;
  } cases[] = {
      {"scene_trans", {"rule", "900", "rule=image/rule_moon"}, "image/rule_moon.png"},
      {"scene_trans", {"rule", "900", "bg=hill", "RULE=wipe"}, "hill data7/rule/wipe.png"},
      {"scene_trans", {"rule", "900", "rule=plain"}, "plain.png"},
      {"scene_trans", {"rule", "900", "rule=missing"}, nullptr},
      {"scene_trans", {"rule", "900", "rule=@made"}, nullptr},
      {"scene_trans", {"rule", "900", "rule=%r%"}, nullptr},
      {"eyecatch", {"image/eyecatch"}, "image/eyecatch"},
      {"eyecatch", {"image/eyecatch", "rule=wipe"}, "image/eyecatch data7/rule/wipe.png"},
      {"eyecatch", {"image/none"}, nullptr},
      {"eyecatch", {"$pic"}, nullptr},
  };
  for (const auto& c : cases) {
    ResetPreloadAheadMemo();
    const std::vector<SimpleScript::Call> calls = {PreloadStatement("wait", {"1"}), PreloadStatement(c.command, c.args)};
    const QueuedCalls expected =
        c.queued == nullptr ? QueuedCalls{} : QueuedCalls{"Preload::Images([" + std::string(c.queued) + "])"};
    EXPECT_EQ(Before(calls, 0), expected) << c.command << " " << c.args.back();
  }
  StorageResolver::Instance().Reset();
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}

// A jump into another file is followed once the run is about to reach it in
// order: the first pictures after the target's label go with this file's. A
// jump the run reaches only past a jump of its own is left until the run is
// past that one (and then dropped); a target written with a variable, one
// that cannot be read, is too long or lacks its label queues nothing.
TEST_F(PreloadAheadTest, AJumpIntoAnotherFileIsFollowedWhenTheRunIsAboutToReachIt) {
  std::vector<std::string> read;
  const ScenarioFileReader reader = [&read](const std::string& file, std::string& text) {
    read.push_back(file);
    if (file == "scenario/long") {
      text = "*begin\nbg 0 image/town 0 0\n;" + std::string(kMaxFollowedFileBytes, 'x') + "\n";
      return true;
    }
    if (file != "scenario/next") return false;
    text =
        "*intro\nbg 0 image/dawn 0 0\n*begin\nbg 0 image/town 0 0 fadein 30 sync\n"
        "chara_show 0 image/guide middleleft 20\n町に着きました。\nchara_show 1 image/far middleright\n";
    return true;
  };
  Preload::SetAuto(2);
  const std::vector<SimpleScript::Call> calls = {
      PreloadStatement("message", {"one"}), PreloadStatement("message", {"two"}), PreloadStatement("wait", {"1"}),
      PreloadStatement("*on", {}),          PreloadStatement("jump", {"next", "*begin"}),
  };
  EXPECT_EQ(Before(calls, 0, "main.txt", reader), QueuedCalls{});
  EXPECT_EQ(Before(calls, 1, "main.txt", reader), QueuedCalls{}) << "the jump not in view yet";
  EXPECT_EQ(Before(calls, 2, "main.txt", reader), QueuedCalls{"Preload::Images([image/town image/guide])"});
  EXPECT_EQ(read, std::vector<std::string>{"scenario/next"});
  EXPECT_EQ(Before(calls, 3, "main.txt", reader), QueuedCalls{}) << "followed once";
  EXPECT_EQ(read.size(), 1u);

  const std::vector<SimpleScript::Call> branching = {
      PreloadStatement("message", {"one"}), PreloadStatement("goto", {"*on"}),
      PreloadStatement("jump", {"next", "*begin"}), PreloadStatement("*on", {}), PreloadStatement("message", {"two"}),
  };
  Preload::SetAuto(4);
  ResetPreloadAheadMemo();
  EXPECT_EQ(Before(branching, 0, "main.txt", reader), QueuedCalls{}) << "behind the goto";
  EXPECT_EQ(Before(branching, 3, "main.txt", reader), QueuedCalls{}) << "passed";
  EXPECT_EQ(read.size(), 1u);

  const struct {
    const char* command;
    std::vector<std::string> args;
    const char* queued;  // the names, or null for nothing
    bool reads;
  } cases[] = {
      {"goto", {"next", "*begin"}, "image/town image/guide", true},
      {"JUMPFILE", {"scenario/next", "begin"}, "image/town image/guide", true},
      {"jump", {"next", "intro"}, "image/dawn", true},
      {"jump", {"next", "*nowhere"}, nullptr, true},
      {"jump", {"gone", "*begin"}, nullptr, true},
      {"jump", {"long", "*begin"}, nullptr, true},
      {"jump", {"%file%", "*begin"}, nullptr, false},
      {"jump", {"next", "*$label"}, nullptr, false},
      {"jump", {"*begin"}, nullptr, false},
      {"jump", {"next", ""}, nullptr, false},
  };
  Preload::SetAuto(2);
  for (const auto& c : cases) {
    ResetPreloadAheadMemo();
    read.clear();
    const std::vector<SimpleScript::Call> one = {PreloadStatement("wait", {"1"}), PreloadStatement(c.command, c.args)};
    const QueuedCalls expected =
        c.queued == nullptr ? QueuedCalls{} : QueuedCalls{"Preload::Images([" + std::string(c.queued) + "])"};
    EXPECT_EQ(Before(one, 0, "main.txt", reader), expected) << c.command << " " << c.args.front();
    EXPECT_EQ(read.size(), c.reads ? 1u : 0u) << c.command << " " << c.args.front();
  }
}

TEST_F(PreloadAheadTest, TheDistanceIsClampedTo0Through64) {
  EXPECT_EQ(Preload::SetAuto(100), 64);
  EXPECT_EQ(Preload::GetAuto(), 64);
  EXPECT_EQ(Preload::SetAuto(-5), 0);
  EXPECT_EQ(Preload::GetAuto(), 0);
}

// A background movie a few statements ahead, or among the first statements
// of a label a choice offers, has the movie library loaded on a worker
// before the run reaches it; nothing while the look-ahead is off or the
// statement lies beyond its distance.
TEST_F(PreloadAheadTest, ABackgroundMovieAheadLoadsTheMovieLibraryOnAWorker) {
  testing::ScratchDir game;
  game.MakeDir("DLL");
  std::filesystem::copy_file(TORVEX_TEST_PLUGIN_FILE, game.Sub("DLL/" + MapLibraryFileName("txmovie.dll")));
  const auto start_loader = [&game] {
    ResetPluginRegistryForTest();
    SetPluginExeFolderForTest(game.path());
    SetPluginAllowList({"txmovie"});
  };
  const std::string started = "[プラグイン] txmovie.dll を先に読み込み始めた";
  start_loader();
  const std::vector<SimpleScript::Call> in_order = {
      PreloadStatement("nvl_on", {}), PreloadStatement("name", {"a"}), PreloadStatement("name", {"b"}),
      PreloadStatement("BgMovie", {"movie/pages", "0", "1"})};
  {
    DebugCapture log;
    Before(in_order, 0);
    Preload::SetAuto(2);
    Before(in_order, 0);
    EXPECT_FALSE(log.Contains(started)) << "off, then beyond the distance";
    Before(in_order, 1);
    EXPECT_TRUE(log.Contains(started));
  }
  start_loader();
  ResetPreloadAheadMemo();
  const std::vector<SimpleScript::Call> chosen = {
      PreloadStatement("*begin", {}),  PreloadStatement("choice", {"\"rest\"", "*rest", "\"on\"", "*pages"}),
      PreloadStatement("*rest", {}),   PreloadStatement("name", {"a"}),
      PreloadStatement("name", {"b"}), PreloadStatement("name", {"c"}),
      PreloadStatement("*pages", {}),  PreloadStatement("nvl_on", {}),
      PreloadStatement("bgmovie", {"movie/pages", "0", "1"})};
  {
    DebugCapture log;
    Before(chosen, 0);
    EXPECT_TRUE(log.Contains(started)) << "the movie after the choice's second label";
  }
  ResetPluginRegistryForTest();
  SetPluginExeFolderForTest("");
}

// A run that starts at a statement (a label, a resume point, a load) asks
// for the movie library at its first step when that very statement starts
// a background movie or is a choice offering one: the look-ahead scans only
// the statements after the one about to run.
TEST_F(PreloadAheadTest, ARunStartingAtABackgroundMovieOrItsChoiceLoadsTheMovieLibraryAtOnce) {
  testing::ScratchDir game;
  game.MakeDir("DLL");
  std::filesystem::copy_file(TORVEX_TEST_PLUGIN_FILE, game.Sub("DLL/" + MapLibraryFileName("txmovie.dll")));
  const std::string started = "[プラグイン] txmovie.dll を先に読み込み始めた";
  const std::vector<SimpleScript::Call> calls = {
      PreloadStatement("*begin", {}), PreloadStatement("choice", {"\"rest\"", "*rest", "\"on\"", "*pages"}),
      PreloadStatement("*rest", {}),  PreloadStatement("name", {"a"}),
      PreloadStatement("name", {"b"}), PreloadStatement("*pages", {}),
      PreloadStatement("bgmovie", {"movie/pages", "0", "1"}), PreloadStatement("name", {"c"})};
  Preload::SetAuto(2);
  for (const std::size_t first : {std::size_t{1}, std::size_t{6}}) {
    SCOPED_TRACE(first);
    ResetPluginRegistryForTest();
    SetPluginExeFolderForTest(game.path());
    SetPluginAllowList({"txmovie"});
    ResetPreloadAheadMemo();
    DebugCapture log;
    Before(calls, first);
    EXPECT_TRUE(log.Contains(started));
  }
  ResetPluginRegistryForTest();
  SetPluginExeFolderForTest("");
}
}  // namespace
}  // namespace torvex
