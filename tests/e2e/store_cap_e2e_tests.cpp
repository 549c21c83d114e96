// The stores a script adds to and that outlive its run, each filled past its
// cap by the start-up script of a small game of its own, played by the real
// torvex program under an address-space limit of 6 GB: the refused call is
// told with its file, line, store and cap, the script goes on, a check
// script run from the story reads back what was kept, SIGTERM ends the
// program with exit code 0, and a saved store reads back whole in a second
// run that loads the quick save the story made.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "e2e/e2e_support.h"
#include "platform/files.h"

namespace torvex {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr std::uint64_t kAddressSpace = std::uint64_t{6} << 30;

struct StoreRow {
  const char* name;
  /// Line 3 of the start-up script.
  const char* prelude;
  /// Line 4: the loop that fills the store, counting in `n` what it took.
  const char* fill;
  /// The store's part of the refusal line.
  const char* refusal;
  /// Line 5 logs "kept " + this (an expression).
  const char* kept;
  const char* kept_line;
  /// The check script's body (its own variables), and the line it logs.
  const char* check;
  const char* checked;
  /// What the second run does before it loads the save; null when the
  /// store is not saved.
  const char* before_load;
  /// Lines "setvar v<i> 1" that the story adds before it saves, past the
  /// scenario variables' cap; the refusal is then the story's, after the
  /// start-up script's lines.
  int story_vars = 0;
  /// The story's lines around the variables: before them and after them.
  const char* story_before = "";
  const char* story_after = "";
  /// Where the story is refused (its file and line), when it is.
  const char* story_refusal = nullptr;
  /// The store's refusals after its first, which the end of the run counts
  /// in one line (none for 0).
  int more = 0;
};

// A text of 64 KiB and a name of 256 characters.
#define TV_BLOCK "var s = \"y\"; while (s.length < 65536) s = s + s; "
#define TV_NAME "var name = \"f\"; while (name.length < 256) name = name + name; "
// Runs the menu handlers "b0", "b1", ... and counts in `n` those that ran
// for the `runs`th time, then runs "b4099".
#define TV_RUN_HANDLERS(runs)                                                           \
  "n = 0; while (n < 5000) { Menu.handle(\"b\" + n); if (System.getVarInt(\"ran\" + n) != " \
  #runs ") break; n = n + 1; } Menu.handle(\"b4099\");"

const StoreRow kRows[] = {
    // 64 KiB texts under ever new names, and a 2 MiB text a save could not
    // keep; the store keeps taking new values under its names.
    {"GameState", TV_BLOCK "var big = s; while (big.length < 2097152) big = big + big;",
     "var n = 0; for (var i = 0; i < 200000; i++) { if (GameState.set(\"k\" + i, s) != 1) break; n = n + 1; }",
     "GameState の上限（65536 件・4194304 バイト）を超えます",
     "n + \" \" + GameState.set(\"big\", big) + \" \" + GameState.set(\"k0\", 5)", "kept 63 0 1",
     "var n = 1; while (GameState.has(\"k\" + n)) n = n + 1; "
     "System.log(\"check \" + n + \" \" + GameState.get(\"k0\") + \" \" + GameState.has(\"big\"));",
     "check 63 5 0", "GameState.clear();"},
    {"SystemTextVariables", TV_BLOCK,
     "var n = 0; for (var i = 0; i < 200000; i++) { System.setVarStr(\"v\" + i, s); "
     "if (System.getVarStr(\"v\" + i) == \"\") break; n = n + 1; }",
     "System のテキスト変数 の上限（65536 件・16777216 バイト）を超えます", "n", "kept 255",
     "System.log(\"check \" + System.getVarStr(\"v0\").length + \" \" + System.getVarStr(\"v255\").length);",
     "check 65536 0", nullptr},
    {"SystemIntegerVariables", TV_NAME,
     "var n = 0; for (var i = 0; i < 200000; i++) { System.setVarInt(name + i, 7); "
     "if (System.getVarInt(name + i) != 7) break; n = n + 1; }",
     "System の数値変数 の上限（100000 件・8388608 バイト）を超えます", "(n > 30000)", "kept true",
     TV_NAME "System.log(\"check \" + System.getVarInt(name + 0) + \" \" + System.getVarInt(name + 40000));",
     "check 7 0", nullptr},
    // The three flag families share one cap; a flag already held still
    // takes a new value.
    {"Flags", TV_NAME,
     "var n = 0; for (var i = 0; i < 200000; i++) { System.setSystemFlag(name + i, 1); "
     "if (System.getSystemFlag(name + i) != 1) break; n = n + 1; }",
     "System のフラグ の上限（100000 件・2097152 バイト）を超えます",
     "n + \" \" + System.setClearFlag(name + \"c\", 1) + System.setFlowchartFlag(name + \"w\", 1) + "
     "System.setSystemFlag(name + 0, 2)",
     "kept 7947 ",
     TV_NAME "var n = 1; while (System.getSystemFlag(name + n) == 1) n = n + 1; "
     "System.log(\"check \" + n + \" \" + System.getSystemFlag(name + 0) + \" \" + System.getClearFlag(name + \"c\") + "
     "\" \" + System.getFlowchartFlag(name + \"w\"));",
     "check 7947 2 0 0", "", 0, "", "", nullptr, 2},
    // Past 10000 lines or 1 MiB of blob the oldest lines make room (31
    // lines of 32 KiB stay); a line over 64 KiB is refused.
    {"Backlog", "Backlog.setMaxEntries(10000); var s = \"y\"; while (s.length < 32768) s = s + s;",
     "for (var i = 0; i < 300; i++) Backlog.push(\"s\", s + i); Backlog.push(\"s\", s + s + s); "
     "var n = Backlog.getCount();",
     "Backlog の 1 行 の上限（65536 バイト）を超えます", "n + \" \" + Backlog.getText(n - 1)", "kept 31 ",
     "System.log(\"check \" + Backlog.getCount() + \" \" + Backlog.getText(0).substring(32768));", "check 31 269",
     nullptr},
    // 10,000 refusals, told in one line and counted in another; the
    // script's own line after them is not lost among them.
    {"GameStateFlood", TV_BLOCK,
     "var n = 0; for (var i = 0; i < 10063; i++) { if (GameState.set(\"k\" + i, s) == 1) n = n + 1; }",
     "GameState の上限（65536 件・4194304 バイト）を超えます", "n", "kept 63", "System.log(\"check flood\");",
     "check flood", nullptr, 0, "", "", nullptr, 9999},
    // The timers that started run on (the check comes a save later); a
    // refused one was never made.
    {"Timer", "var n = 0;", "for (var i = 0; i < 4100; i++) { Timer.start(\"t\" + i); n = n + 1; }",
     "Timer の上限（4096 件・1048576 バイト）を超えます", "n", "kept 4100",
     "var n = 0; while (n < 5000 && Timer.getElapsed(\"t\" + n) > 0) n = n + 1; "
     "System.log(\"check \" + n + \" \" + Timer.getElapsed(\"t4099\"));",
     "check 4096 0", nullptr, 0, "", "", nullptr, 3},
    // Each map of handler scripts (Menu.register, Title.register, ...): the
    // handlers kept still run, at once and a save later (each counts its
    // runs), and a refused one never does.
    {"Handlers", "var n = 0;",
     "for (var i = 0; i < 4100; i++) Menu.register(\"b\" + i, \"// @torvex\\nSystem.setVarInt('ran\" + i + \"', "
     "System.getVarInt('ran\" + i + \"') + 1);\"); " TV_RUN_HANDLERS(1),
     "操作のスクリプト の上限（4096 件・4194304 バイト）を超えます", "n + \" \" + System.getVarInt(\"ran4099\")",
     "kept 4096 0", "var n = 0; " TV_RUN_HANDLERS(2) " System.log(\"check \" + n + \" \" + System.getVarInt(\"ran4099\"));",
     "check 4096 0", nullptr, 0, "", "", nullptr, 3},
    // Buttons, labels, pictures and sprites together: the buttons made are
    // there, a refused one is not.
    {"TitleParts", "var n = 0;",
     "for (var i = 0; i < 1030; i++) { Title.addButton(\"b\" + i, 0, 0, \"x\", \"x\", \"x\", \"x\"); n = n + 1; }",
     "Title の部品 の上限（1024 件・67108864 バイト）を超えます", "n", "kept 1030",
     "var n = 0; while (Title.isButtonEnabled(\"b\" + n)) n = n + 1; "
     "System.log(\"check \" + n + \" \" + Title.isButtonEnabled(\"b1029\"));",
     "check 1024 0", nullptr, 0, "", "", nullptr, 5},
    // More configuration variables than the system save's GameConfig
    // section keeps: the settings kept come back at the next start.
    {"Config", "var n = 0;",
     "for (var i = 0; i < 200000; i++) { System.setVarInt(\"config.v\" + i, 1); "
     "if (System.getVarInt(\"config.v\" + i) != 1) break; n = n + 1; }",
     "System の設定変数 の上限（16384 件・524288 バイト）を超えます", "(n > 16000)", "kept true",
     "var n = 0; while (System.getVarInt(\"config.v\" + n) == 1) n = n + 1; "
     "System.log(\"check \" + (n > 16000) + \" \" + System.getVarInt(\"config.v16383\"));",
     "check true 0", ""},
    // More CG unlocks than the gallery's blob reader takes: the unlocks kept,
    // the one made before the flood too, come back at the next start.
    {"Gallery", "Gallery.cgUnlock(\"first\", 2); var n = 0;",
     "for (var i = 0; i < 200000; i++) { Gallery.cgUnlock(\"cg\" + i); if (!System.isCgUnlocked(\"cg\" + i)) break; "
     "n = n + 1; }",
     "Gallery の上限（20000 件・262144 バイト）を超えます", "n", "kept 19999",
     "var n = 0; while (System.isCgUnlocked(\"cg\" + n)) n = n + 1; "
     "System.log(\"check \" + n + \" \" + System.getCgMask(\"first\"));",
     "check 19999 4", ""},
    // More names than a save slot's reader takes: the save made past the
    // cap must still load.
    {"ScenarioVariables", "var n = 0;", "", "シナリオ変数 の上限（95000 件・4194304 バイト）を超えます", "n",
     "kept 0",
     "System.log(\"check \" + System.hasScenarioVar(\"v0\") + \" \" + System.hasScenarioVar(\"v94990\") + \" \" + "
     "System.hasScenarioVar(\"v100009\"));",
     "check 1 1 0", "", 100010, "", "", "scenario/opening.txt 94998 行目: ", 5013},
    // A line keeps the scenario's variables, which count in its bytes: a
    // line shown beside more of them than a line's cap holds is refused, and
    // the line before them is what the backlog keeps.
    {"BacklogVariables", "AutoSkip.setAutoMode(true); AutoSkip.setAutoDelay(1); var n = 0;", "",
     "Backlog の 1 行 の上限（65536 バイト）を超えます", "n", "kept 0",
     "System.log(\"check \" + Backlog.getCount() + \" \" + Backlog.getText(0));", "check 1 first", "", 6000,
     "message first\n", "message second\n", "scenario/opening.txt 6003 行目: "},
};

#undef TV_BLOCK
#undef TV_NAME
#undef TV_RUN_HANDLERS

void PrintTo(const StoreRow& row, std::ostream* os) { *os << row.name; }

// The small game in `work`/game: an empty Config, the start-up script that
// fills the store and starts the story, and the story: a quick save into
// slot 1, then the check script.
fs::path LayOutStoreGame(const fs::path& work, const StoreRow& row) {
  fs::remove_all(work);
  const fs::path game = work / "game";
  fs::create_directories(game / "script" / "system");
  fs::create_directories(game / "script" / "scenario");
  for (const char* folder : {"home", "run", "tmp"}) fs::create_directories(work / folder);
  fs::permissions(work / "run", fs::perms::owner_all, fs::perm_options::replace);
  const auto write = [&](const char* path, const std::string& text) {
    EXPECT_TRUE(WriteWholeFile((game / "script" / path).string(), text)) << path;
  };
  write("system/Config.txt", "// config\n");
  write("startup.txt", std::string("// @torvex\nSystem.log(\"fill begins\");\n") + row.prelude + "\n" + row.fill +
                           "\nSystem.log(\"kept \" + " + row.kept + ");\nSystem.loadScenario(\"scenario/opening\");\n");
  std::string story = std::string("*start\n") + row.story_before;
  for (int i = 0; i < row.story_vars; ++i) story += "setvar v" + std::to_string(i) + " 1\n";
  write("scenario/opening.txt", story + row.story_after + "sysscript Save\nsysscript Check\nend\n");
  write("system/Save.txt", "// @torvex\nSaveSlot.saveState(1);\n");
  write("system/Check.txt", std::string("// @torvex\n") + row.check + "\n");
  e2e::PlaceProgram(game);
  return game;
}

e2e::ProgramRun StoreRun(const fs::path& work) {
  e2e::ProgramRun run;
  run.program = (work / "game" / "torvex").string();
  const std::string home = (work / "home").string();
  run.extra_env = {"TORVEX_RUNMODE=1", "QT_QPA_PLATFORM=offscreen", "TMPDIR=" + (work / "tmp").string(),
                   "HOME=" + home, "XDG_CONFIG_HOME=" + home + "/.config",
                   "XDG_DATA_HOME=" + home + "/.local/share", "XDG_CACHE_HOME=" + home + "/.cache",
                   "XDG_RUNTIME_DIR=" + (work / "run").string()};
  run.output = (work / "output.txt").string();
  run.seconds = 120;
  run.address_space = kAddressSpace;
  return run;
}

// Runs the game until the check line, then sends SIGTERM; the exit code.
int RunToTheCheck(const fs::path& work, const StoreRow& row, bool* checked) {
  e2e::ProgramRun run = StoreRun(work);
  std::optional<Clock::time_point> seen, signalled;
  run.poll = [&](pid_t pid) {
    if (!signalled) {
      if (e2e::PastLineBy(work / "output.txt", std::string("[Script] ") + row.checked, std::chrono::milliseconds(0),
                          &seen)) {
        signalled = Clock::now();
        kill(pid, SIGTERM);
      }
    } else if (Clock::now() - *signalled > std::chrono::seconds(20)) {
      kill(pid, SIGKILL);
    }
  };
  const int code = e2e::RunProgram(run);
  *checked = signalled.has_value();
  return code;
}

std::string RowName(const ::testing::TestParamInfo<StoreRow>& info) { return info.param.name; }

class StoreCapTest : public ::testing::TestWithParam<StoreRow> {};

TEST_P(StoreCapTest, PastItsCapAStoreRefusesTellsAndKeepsWhatItHeld) {
  const StoreRow& row = GetParam();
  const fs::path work = fs::path(TORVEX_E2E_WORK_DIR) / (std::string("store-cap-") + row.name);
  const fs::path game = LayOutStoreGame(work, row);
  const std::string output = (work / "output.txt").string();
  bool checked = false;
  EXPECT_EQ(RunToTheCheck(work, row, &checked), 0) << e2e::TailOf(output, 3000);
  ASSERT_TRUE(checked) << e2e::TailOf(output, 3000);
  std::string text;
  ASSERT_TRUE(ReadWholeFileText(output, &text));
  // The story refuses at the first line past the cap: its label and the
  // engine's records of where the story stands hold three of the names.
  const bool in_story = row.story_refusal != nullptr;
  const std::string refusal = std::string("[Script] 実行時エラー: ") +
                              (in_story ? row.story_refusal : "startup.txt 4 行目: ") + row.refusal +
                              "（この呼び出しは断りました）";
  const std::string kept = std::string("[Script] ") + row.kept_line;
  // The store's first refusal is told, the others are counted in one line
  // at the end.
  const std::string store = std::string(row.refusal).substr(0, std::string_view(row.refusal).find(" の上限（"));
  const std::string counted = "[Script] " + store + " の上限を超える呼び出しを、最初の 1 回のあとにさらに ";
  std::vector<std::string> marks = {"[Script] fill begins", in_story ? kept : refusal, in_story ? refusal : kept,
                                    std::string("[Script] ") + row.checked};
  if (row.more > 0) marks.push_back(counted + std::to_string(row.more) + " 回断りました\n");
  marks.push_back("[Shutdown] 完了");
  e2e::ExpectInOrder(text, marks);
  EXPECT_EQ(e2e::CountOf(text, store + " の上限"), row.more > 0 ? 2u : 1u) << e2e::TailOf(output, 3000);
  std::string diag;
  ASSERT_TRUE(ReadWholeFileText((game / "torvex_diag.log").string(), &diag));
  EXPECT_EQ(e2e::CountOf(diag, refusal), 1u);
  EXPECT_EQ(e2e::CountOf(diag, counted), row.more > 0 ? 1u : 0u);
  if (row.before_load == nullptr) return;

  // The second run loads the quick save (the story goes on at its saving
  // line, then checks again).
  ASSERT_TRUE(WriteWholeFile((game / "script/startup.txt").string(),
                             std::string("// @torvex\n") + row.before_load + "\nSaveSlot.loadState(1);\n"));
  EXPECT_EQ(RunToTheCheck(work, row, &checked), 0) << e2e::TailOf(output, 3000);
  EXPECT_TRUE(checked) << e2e::TailOf(output, 3000);
}

INSTANTIATE_TEST_SUITE_P(Stores, StoreCapTest, ::testing::ValuesIn(kRows), RowName);

}  // namespace
}  // namespace torvex
