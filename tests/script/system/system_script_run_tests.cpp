#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/debug_output.h"
#include "platform/pump.h"
#include "runtime/api/api_host_settings.h"
#include "runtime/screens/action_handlers.h"
#include "runtime/script/script_interpreter.h"
#include "runtime/script/script_value.h"
#include "runtime/script/system_script_engine.h"
#include "script/system/system_script_test_util.h"

namespace torvex::testing {
namespace {

using RunTest = ScriptGameTest;

TEST_F(RunTest, EngineObjectStartsSeededAndWithdrawsItsHandlers) {
  EXPECT_EQ(SystemScriptEngine::Instance(), m_engine.get());
  EXPECT_EQ(m_engine->GetVarInt("sys.platform"), 0);
  EXPECT_EQ(m_engine->GetVarInt("sys.canExit"), 1);
  EXPECT_EQ(m_engine->GetVarInt("never"), 0);
  EXPECT_EQ(m_engine->intVars.count("never"), 0u);
  m_engine->menuHandlers["file.go"] = "Rec.menu(1);";
  EXPECT_TRUE(DeliverMenuAction("file.go"));
  EXPECT_EQ(m_calls, std::vector<std::string>{"menu(1)"});
  {
    SystemScriptEngine second;  // now the published one
    EXPECT_EQ(SystemScriptEngine::Instance(), &second);
    m_engine.reset();  // not published: leaves Instance and handlers alone
    EXPECT_EQ(SystemScriptEngine::Instance(), &second);
  }
  EXPECT_EQ(SystemScriptEngine::Instance(), nullptr);
  EXPECT_FALSE(DeliverMenuAction("file.go"));
  EXPECT_FALSE(DeliverMessageWindowAction("x"));
}

TEST_F(RunTest, SimpleFormRunsEveryCallInOrderAndReportsFailures) {
  std::string result;
  EXPECT_TRUE(m_engine->ExecuteString("Rec.a(1); Rec.b(\"x\", 2)", result));
  EXPECT_EQ(result, "");
  EXPECT_FALSE(m_engine->ExecuteString("Rec.c()\nRec.fail()\nRec.mute()\nRec.d()\nobj.(1)", result));
  EXPECT_EQ(result,
            "[Line 5] Parse error: Missing method name\n[Line 2] Rec.fail failed\n"
            "[Line 3] Command failed (no details): Rec.mute");
  EXPECT_EQ(m_calls, (std::vector<std::string>{"a(1)", "b(x|2)", "c()", "fail()", "mute()", "d()"}));
  EXPECT_FALSE(m_engine->ExecuteString("Nope.x(1)", result));
  EXPECT_EQ(result, "[Line 1] Unknown object: Nope");
}

TEST_F(RunTest, FormDecision) {
  EXPECT_TRUE(HasScriptHeader("\xEF\xBB\xBF\n  // @torvex\nx"));
  EXPECT_TRUE(HasScriptHeader("//@tjsmore"));
  EXPECT_FALSE(HasScriptHeader("/* @tjs */"));
  EXPECT_FALSE(HasScriptHeader("// @TORVEX"));
  EXPECT_FALSE(HasFunctionKeyword("var functional = 1;"));
  EXPECT_TRUE(HasFunctionKeyword("x(); // a function"));
  std::string far = "  " + std::string(4090, ' ') + "function";
  EXPECT_FALSE(HasFunctionKeyword("x" + far.substr(1)));
}

TEST_F(RunTest, FullLanguageParsesOnceAndPassesConvertedArguments) {
  const std::string text = "// @torvex\nvar n = 1 + 2;\nDebug.take(n, \"a\" + \"b\", n > 2);\nconsole.fail();\n";
  std::string result;
  const std::uint64_t parses = ScriptParseCount();
  EXPECT_TRUE(m_engine->ExecuteString(text, result));
  EXPECT_EQ(result, "[Line 4] Rec.fail failed");
  EXPECT_TRUE(m_engine->ExecuteString(text, result));
  EXPECT_EQ(ScriptParseCount() - parses, 1u);
  ASSERT_GE(m_calls.size(), 1u);
  EXPECT_EQ(m_calls[0], "take(3|ab|true)");
  EXPECT_NE(ReadDebugLog().find("[TScript] 実行失敗: Debug.fail"), std::string::npos);
}

// An unknown method of a 2D game object leaves the failed call's line in the
// debug log, as an unknown System or Sound method does, and the script goes on.
TEST_F(RunTest, AnUnknownMethodOfA2DObjectIsLoggedAsAFailedCall) {
  std::string result;
  EXPECT_TRUE(m_engine->ExecuteString(
      "// @torvex\nvar a = Game2D.nosuch(1);\nRpg.nosuch(1);\nGame2D.playSeAt(\"se\", 1, 2);\nDebug.after(a);",
      result));
  const std::string log = ReadDebugLog();
  for (const char* line : {"[TScript] 実行失敗: Game2D.nosuch: [Line 2] Unknown Game2D method: nosuch\n",
                           "[TScript] 実行失敗: Rpg.nosuch: [Line 3] Unknown Rpg method: nosuch\n",
                           "[TScript] 実行失敗: Game2D.playSeAt: [Line 4] Unknown Game2D method: playSeAt\n"}) {
    EXPECT_NE(log.find(line), std::string::npos) << line << "\nin\n" << log;
  }
  EXPECT_EQ(m_calls, std::vector<std::string>{"after(undefined)"});
}

TEST_F(RunTest, FullLanguageFailures) {
  std::string result;
  EXPECT_FALSE(m_engine->ExecuteString("// @tjs\nthrow 1;", result));
  EXPECT_EQ(result, "TORVEX Script 不明な実行時例外");
  EXPECT_FALSE(m_engine->ExecuteString("// @tjs\nvar = ;", result));
  EXPECT_EQ(result.rfind("[Line 2] Parse error: ", 0), 0u) << result;
}

// A script that fills an array without end fails with the array's error,
// as one past the string cap does.
TEST_F(RunTest, AnArrayPastItsCapFailsTheScript) {
  SetContainerCapsForTesting(1000, 0);
  std::string result;
  const bool ran = m_engine->ExecuteString("// @torvex\nvar a = [];\nwhile (true) a.push(1);\nDebug.after();", result);
  SetContainerCapsForTesting(0, 0);
  EXPECT_FALSE(ran);
  EXPECT_EQ(result, "TORVEX Script 実行時例外: Array too long");
  EXPECT_TRUE(m_calls.empty());
  EXPECT_NE(ReadDebugLog().find("[TScript] 実行例外: Array too long\n"), std::string::npos);
}

// A loop of calls a full store refuses keeps the run's output within its
// bound: each refused call used to add its answer to it for as long as the
// run went on.
TEST_F(RunTest, ALoopOfRefusedCallsLeavesTheRunsOutputBounded) {
  const StoreCap cap = SystemScriptEngine::kFlagCap;
  for (std::size_t i = 0; i < cap.entries; ++i) ASSERT_TRUE(m_engine->SetSysFlag("f" + std::to_string(i), 1));
  std::string result;
  EXPECT_TRUE(m_engine->ExecuteString(
      "// @torvex\nfor (var i = 0; i < 20000; i++) System.setSystemFlag(\"new\" + i, 1);", result));
  EXPECT_EQ(m_engine->GetSysFlag("new0"), 0);
  EXPECT_LE(result.size(), kMaxRunOutputBytes);
  EXPECT_NE(result.find("System.setSystemFlag: System のフラグ is full"), std::string::npos) << result.substr(0, 200);
  EXPECT_NE(result.find("(この先の出力は省きました)"), std::string::npos);
}

// A repeat count past the copies it makes is cut as before; the first cut
// of a run is logged, once.
TEST_F(RunTest, RepeatPastItsCopiesIsCutAndLoggedOncePerRun) {
  std::string result;
  for (int run = 0; run < 2; ++run) {
    EXPECT_TRUE(m_engine->ExecuteString("// @torvex\nvar a = 'ab'.repeat(2e9);\nvar b = 'c'.repeat(20000);\n"
                                        "Debug.take(a.length, b.length);",
                                        result));
  }
  EXPECT_EQ(m_calls, (std::vector<std::string>{"take(20000|10000)", "take(20000|10000)"}));
  const std::string log = ReadDebugLog();
  const std::string line =
      "[TScript] [Line 2] repeat(2000000000) は 10000 回までなので 10000 回にした（この実行で 1 度だけ書く）\n";
  const std::size_t first = log.find(line);
  ASSERT_NE(first, std::string::npos) << log;
  EXPECT_NE(log.find(line, first + 1), std::string::npos) << "the second run logs it again";
  EXPECT_EQ(log.find("repeat(20000)"), std::string::npos) << "once in a run";
}

TEST_F(RunTest, QuitRaisedInsideAnEngineCallStopsTheRunWithItsExitCode) {
  std::string result;
  EXPECT_TRUE(m_engine->ExecuteString("// @torvex\nDebug.a();\nDebug.quit(3);\nDebug.b();\nwhile (true) { Debug.c(); }", result));
  EXPECT_EQ(m_calls, (std::vector<std::string>{"a()", "quit(3)"}));
  EXPECT_TRUE(IsQuitRequested());
  ASSERT_TRUE(IsQuitPending());
  EXPECT_EQ(QuitExitCode(), 3);
}

// Sets the quit request when a run still goes on after ten seconds, so a
// loop that never hears its quit fails the test instead of hanging it.
class QuitRescue final {
 public:
  QuitRescue()
      : m_thread([this] {
          std::unique_lock<std::mutex> lock(m_mutex);
          if (!m_done_cv.wait_for(lock, std::chrono::seconds(10), [this] { return m_done; })) {
            m_rescued = true;
            RequestQuit();
          }
        }) {}
  ~QuitRescue() { Finish(); }
  /// True when the rescue had to end the run.
  bool Finish() {
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_done = true;
    }
    m_done_cv.notify_all();
    if (m_thread.joinable()) m_thread.join();
    return m_rescued;
  }

 private:
  std::mutex m_mutex;
  std::condition_variable m_done_cv;
  bool m_done = false;
  bool m_rescued = false;
  std::thread m_thread;
};

// Loops that call nothing, through each loop routine: the loop pump the
// program installs lets the window in about every 20 ms, so a quit that
// comes as a message (a close of the window) ends the loop, and the run
// names the file and the line of the loop it stopped. Inside a call burst
// nothing is let in, yet a quit raised meanwhile (by a call, as SIGTERM
// raises it) still ends a loop of calls at its next turn. A recursion with no loop in it looks at the
// same clock at each call and ends the whole run there.
TEST_F(RunTest, ALoopThatCallsNothingEndsOnAQuitTheLoopPumpLetsIn) {
  EnsureTestPump();
  SetScriptLoopPump(&LetScriptMessagesInAtLoop);
  const struct {
    const char* name;
    const char* text;
    int line;
    bool burst;
    const char* stopped = "ループを止めました";
  } cases[] = {
      {"copies", "var a = [1, [2, [3]]];\nwhile (true) var b = [a];\n", 3, false},
      {"counts", "var i = 0;\nwhile (true) { i = i + 1; }\n", 3, false},
      {"number loop", "var i = 0;\nwhile (i >= 0) i++;\n", 3, false},
      {"string sums", "var s = '';\nwhile (true) { s = s + 'x'; if (s.length > 64) s = ''; }\n", 3, false},
      {"do", "do {} while (1);\n", 2, false},
      {"for of", "while (true) for (var c of 'abc') {}\n", 2, false},
      {"in a function", "function f() {\n  for (;;) {}\n}\nf();\n", 3, false},
      {"calls in a burst", "while (true) { Debug.quit(0); }\n", 2, true},
      {"recursion", "function fib(k) {\n  if (k < 2) return k;\n  return fib(k - 1) + fib(k - 2);\n}\nfib(60);\n", 6,
       false, "関数の呼び出しを止めました"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ClearQuitRequest();
    ClearQuit();
    m_calls.clear();
    DebugCapture capture;
    bool delivered = false;
    if (c.burst) {
      MarkCallBurst();
      PostToPump([&delivered] { delivered = true; });
    } else {
      PostToPump([&delivered] {
        delivered = true;
        PostQuit(0);
      });
    }
    std::string result;
    QuitRescue rescue;
    EXPECT_TRUE(m_engine->ExecuteString(std::string("// @torvex\n") + c.text, result, "system/spin.tjs")) << result;
    EXPECT_FALSE(rescue.Finish()) << "the loop did not hear the quit";
    EXPECT_NE(delivered, c.burst);
    EXPECT_TRUE(capture.Contains(std::string("[Script] 終わりの求めで") + c.stopped + ": system/spin.tjs " +
                                 std::to_string(c.line) + " 行目"))
        << capture.Text().substr(0, 2000);
    if (c.burst) EXPECT_EQ(m_calls, std::vector<std::string>{"quit(0)"});
    EndCallBurst();
    while (PumpPendingMessages() > 0) {
    }
  }
  SetScriptLoopPump(nullptr);
}

// A title rebuild lets no window message in between its calls, so no timer
// or input is handled on a half-built title: a message waiting when
// Title.beginRebuild runs comes in right after Title.show, before the next
// call.
TEST_F(RunTest, ATitleRebuildHoldsWindowMessagesUntilTheTitleIsShown) {
  EnsureTestPump();
  ClearQuitRequest();
  ClearQuit();
  m_calls.clear();
  PostToPump([this] { m_calls.push_back("message"); });
  std::string result;
  m_engine->ExecuteString(
      "// @torvex\nTitle.beginRebuild();\nDebug.built();\nDebug.built();\nTitle.show();\nDebug.shown();\n", result);
  EXPECT_EQ(m_calls, (std::vector<std::string>{"built()", "built()", "message", "shown()"})) << result;
  EXPECT_FALSE(IsInCallBurst());
  while (PumpPendingMessages() > 0) {
  }
}

TEST_F(RunTest, ParseCacheDropsShortTextsWhenFull) {
  ClearParsedProgramsForTesting();
  for (int i = 0; i < 512; ++i) StoreParsedProgram("x" + std::to_string(i), std::make_shared<StmtList>());
  StoreParsedProgram(std::string(5000, ' '), std::make_shared<StmtList>());
  EXPECT_EQ(ParsedProgramCount(), 1u);
}

}  // namespace
}  // namespace torvex::testing
