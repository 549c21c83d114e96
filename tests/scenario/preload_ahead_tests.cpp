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
    Preload::SetAuto(0);
    ResetPreloadAheadMemo();
  }
  /// The names queued by one call, as "Preload::Images([a b])" texts.
  std::vector<std::string> Before(const std::vector<SimpleScript::Call>& calls, std::size_t index,
                                  const std::string& script = "main.txt") {
    m_queued.clear();
    PreloadAhead(calls, index, script);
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

TEST_F(PreloadAheadTest, TheDistanceIsClampedTo0Through64) {
  EXPECT_EQ(Preload::SetAuto(100), 64);
  EXPECT_EQ(Preload::GetAuto(), 64);
  EXPECT_EQ(Preload::SetAuto(-5), 0);
  EXPECT_EQ(Preload::GetAuto(), 0);
}

}  // namespace
}  // namespace torvex
