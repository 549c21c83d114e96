#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/debug_output.h"
#include "platform/files.h"
#include "platform/pump.h"
#include "platform/text.h"
#include "runtime/core/core_test_hooks.h"
#include "runtime/api/api_host_settings.h"
#include "runtime/core/run_mode.h"
#include "runtime/game2d/host/game2d_host.h"
#include "runtime/game2d/tables/data_table.h"
#include "runtime/script/game2d_system_hooks.h"
#include "runtime/script/script_value.h"
#include "runtime/script/system_script_files.h"
#include "runtime/script/system_script_startup.h"
#include "runtime/storage/pack_archive.h"
#include "script/system/system_script_test_util.h"
#include "tools/envelope_writer.h"
#include "tools/pack_writer.h"

namespace torvex::testing {
namespace {

using FileTest = ScriptGameTest;

void SetMtime(const std::string& path, long seconds) {
  struct utimbuf times{seconds, seconds};
  ASSERT_EQ(utime(path.c_str(), &times), 0);
}

std::string Envelope(const std::string& text) {
  TestEnvelopeOptions options;
  options.raw_plaintext = true;
  std::vector<std::uint8_t> bytes = BuildTestEnvelope(options, std::vector<std::uint8_t>(text.begin(), text.end()));
  return std::string(bytes.begin(), bytes.end());
}

TEST_F(FileTest, NewerEncipheredFormRunsWhenThePolicyIsOff) {
  Write("script/system/Title.txt", "Rec.plain();");
  Write("script/system/Title.tsf", Envelope("Rec.enciphered();"));
  SetMtime(m_dir + "/script/system/Title.txt", 1000);
  SetMtime(m_dir + "/script/system/Title.tsf", 2000);
  InvalidatePathCache();
  std::string result;
  EXPECT_TRUE(m_engine->ExecFile("system/Title", result)) << result;
  EXPECT_EQ(m_calls, std::vector<std::string>{"enciphered()"});
  SetMtime(m_dir + "/script/system/Title.tsf", 1000);
  EXPECT_EQ(PickSystemScriptName("system/Title"), "system/Title.txt");
}

// A map test play's runner takes the logo's place once and quits after.
TEST_F(FileTest, APendingMapTestRunnerRunsInPlaceOfTheLogoOnce) {
  Write("script/system/logo_enhanced.txt", "Rec.logo();");
  Write("script/system/Title.txt", "Rec.title();");
  InvalidatePathCache();
  Game2DHost::Instance().SetPendingRunnerScript("Rec.runner();");
  std::string result;
  EXPECT_TRUE(m_engine->ExecFile("system/Title", result)) << result;
  EXPECT_FALSE(IsQuitPending());
  EXPECT_TRUE(m_engine->ExecFile("system/logo_enhanced", result)) << result;
  EXPECT_TRUE(IsQuitPending());
  ClearQuit();
  EXPECT_TRUE(m_engine->ExecFile("system/logo_enhanced", result)) << result;
  EXPECT_FALSE(IsQuitPending());
  EXPECT_EQ(m_calls, (std::vector<std::string>{"title()", "runner()", "logo()"}));
}

// A Config that is there but cannot be read stops start-up (exit code 2)
// instead of letting the game run without its configuration.
TEST_F(FileTest, ConfigThatCannotBeReadFailsTheConfigStep) {
  Write("script/system/Dummy.txt", "");
  const std::string config = m_dir + "/script/system/Config.txt";
  ASSERT_EQ(mkfifo(config.c_str(), 0600), 0);
  InvalidatePathCache();
  std::string error;
  EXPECT_FALSE(RunSystemConfigScript(&error));
  EXPECT_EQ(error, "system/Config を読めません");
  ::unlink(config.c_str());
  Write("script/system/Config.txt", "Rec.configured();");
  InvalidatePathCache();
  error.clear();
  EXPECT_TRUE(RunSystemConfigScript(&error)) << error;
  EXPECT_EQ(m_calls, std::vector<std::string>{"configured()"});
}

// A version-2 script that cannot be opened is remembered by its path for
// the start-up notices.
TEST_F(FileTest, UnreadableVersion2ScriptIsReportedWithItsPath) {
  TestEnvelopeOptions options;
  options.version = 2;
  options.work_key.fill(7);
  const std::string text = "Rec.never();";
  const std::vector<std::uint8_t> bytes =
      BuildTestEnvelope(options, std::vector<std::uint8_t>(text.begin(), text.end()));
  Write("script/system/Sealed.tsf", std::string(bytes.begin(), bytes.end()));
  std::string result;
  EXPECT_FALSE(m_engine->ExecFile("system/Sealed", result));
  EXPECT_TRUE(m_calls.empty());
  const std::string last = WideToUtf8(GetLastUnreadableScript());
  EXPECT_NE(last.find("Sealed.tsf"), std::string::npos) << last;
}

TEST_F(FileTest, PlainScriptIsRefusedUnderThePolicy) {
  Write("script/system/Menu.txt", "Rec.plain();");
  SetDistributionBuildForTests(true);
  std::string result;
  EXPECT_FALSE(m_engine->ExecFile("system/Menu", result));
  EXPECT_EQ(result, "ファイルを開けませんでした: system/Menu.txt");
  EXPECT_TRUE(m_calls.empty());
}

TEST_F(FileTest, NamesMatchFoldersAndFilesWithoutCase) {
  Write("Script/System/TITLE.TXT", "Rec.found();");
  std::string result;
  EXPECT_TRUE(m_engine->ExecFile("system/title", result)) << result;
  EXPECT_EQ(m_calls, std::vector<std::string>{"found()"});
}

TEST_F(FileTest, ClimbingNamesAreRefusedAndLogged) {
  Write("x.txt", "Rec.outside();");
  for (const char* name : {"../x.txt", "system/../../x", "a..b.txt"}) {
    EXPECT_TRUE(BuildScriptPath(name).empty()) << name;
  }
  EXPECT_FALSE(BuildScriptPath(".").empty());
  std::string result;
  EXPECT_FALSE(m_engine->ExecuteString("Scripts.execStorage(\"../x.txt\")", result));
  EXPECT_EQ(result, "ファイルを開けませんでした: ../x.txt");
  EXPECT_TRUE(m_calls.empty());
  EXPECT_NE(ReadDebugLog().find("[BuildScriptPath] rejected path with '..': ../x.txt"), std::string::npos);
}

TEST_F(FileTest, MissingFileMessageNamesTheChosenName) {
  std::string result;
  EXPECT_FALSE(m_engine->ExecFile("system/none", result));
  EXPECT_EQ(result, "ファイルを開けませんでした: system/none.txt");
}

// A system script that does not parse is told with its file and line (not
// only as the Include that ran it), in the log and on the debug notice: a
// full script runs none of its lines, and its later errors are told too; a
// plain one skips the lines it cannot read.
TEST_F(FileTest, ASyntaxErrorNamesTheFileAndLineAndShowsOnTheNotice) {
  Write("script/system/title.txt", "// @torvex\nRec.first();\n\n\n\nvar x = (1 + ;\nRec.second();\nvar y = ];\n");
  Write("script/system/Plain.txt", "Rec.first()\nRec.(2)\nRec.second()\nRec.(4)\n");
  const struct {
    const char* script;
    const char* told;
    const char* later;
    std::vector<std::string> calls;
  } cases[] = {
      {"system/title", "system/title.txt 6 行目: ", "system/title.txt 8 行目: ", {}},
      {"system/Plain", "system/Plain.txt 2 行目: ", "system/Plain.txt 4 行目: ", {"first()", "second()"}},
  };
  for (const auto& c : cases) {
    m_calls.clear();
    DebugCapture capture;
    std::string result;
    EXPECT_TRUE(m_engine->ExecuteString(std::string("// @torvex\nInclude(\"") + c.script + "\");", result));
    EXPECT_EQ(m_calls, c.calls) << c.script;
    const std::string log = capture.Text();
    const std::size_t told = log.find(std::string("[Script] 構文エラー: ") + c.told);
    ASSERT_NE(told, std::string::npos) << log;
    EXPECT_NE(log.find(std::string("[System.notify] [Debug] 構文エラー: ") + c.told, told), std::string::npos) << log;
    EXPECT_NE(log.find(std::string("[Script] 構文エラー: ") + c.later, told), std::string::npos) << log;
  }
}

// A bracket a plain script leaves open takes the lines after it into its
// statement, as the rules say; the report names the bracket's line and the
// lines that do not run, in both logs and on the notice. A `)` that closes
// nothing is read as written (`f(1))` is the call f(1)) and noted in debug
// mode, once a file.
TEST_F(FileTest, AnOpenBracketTellsTheLinesItTookIn) {
  StartDiagLog();
  const struct {
    const char* text;
    std::vector<std::string> calls;
    const char* told;    // after "[Script] ", with N for the file's number; empty: nothing
    const char* notice;  // after "[System.notify] [Debug] ", to the end of its line
  } cases[] = {
      {"Rec.a()\nRec.b()\nRec.c()\nRec.d(1,\nRec.e()\nRec.f()\n",
       {"a()", "b()", "c()"},
       "構文エラー: system/PlainN.txt 4 行目: Missing ')' in statement"
       "（この行は動きません。4 行目の ( が閉じていないので、行 5–6 は動きません）",
       "構文エラー: system/PlainN.txt 4 行目: Missing ')' in statement（4 行目の ( が閉じていないので、行 5–6 は動きません）"},
      {"Rec.a()\nRec.b(\n\n// the end\n", {"a()"},
       "構文エラー: system/PlainN.txt 2 行目: Missing ')' in statement（この行は動きません）",
       "構文エラー: system/PlainN.txt 2 行目: Missing ')' in statement"},
      {"Rec.a(Rec.b(1)\nRec.c()\n", {},
       "構文エラー: system/PlainN.txt 1 行目: Missing ')' in statement"
       "（この行は動きません。1 行目の ( が閉じていないので、行 2 は動きません）",
       "構文エラー: system/PlainN.txt 1 行目: Missing ')' in statement（1 行目の ( が閉じていないので、行 2 は動きません）"},
      // The `(` closes; the `[` inside it is what stays open.
      {"Rec.a(1,\n  [2,\n  3)\nRec.b()\nRec.c()\n", {"a(1|[2,  3)"},
       "構文の注意: system/PlainN.txt 1 行目: この文は動きますが、2 行目の [ が閉じていないので、行 3–5 は動きません",
       "構文の注意: system/PlainN.txt 1 行目: この文は動きますが、2 行目の [ が閉じていないので、行 3–5 は動きません"},
      {"Rec.a(1) (\nRec.b()\n", {"a(1)"},
       "構文の注意: system/PlainN.txt 1 行目: この文は動きますが、1 行目の ( が閉じていないので、行 2 は動きません",
       "構文の注意: system/PlainN.txt 1 行目: この文は動きますが、1 行目の ( が閉じていないので、行 2 は動きません"},
      {"Rec.a(\"(\", 1\nRec.b(\"(\")\n", {},
       "構文エラー: system/PlainN.txt 1 行目: Missing ')' in statement"
       "（この行は動きません。1 行目の ( が閉じていないので、行 2 は動きません）",
       "構文エラー: system/PlainN.txt 1 行目: Missing ')' in statement（1 行目の ( が閉じていないので、行 2 は動きません）"},
      {"Rec.a(\"x(\", '[')\nRec.b(\"(\")\n", {"a(x(|[)", "b(()"}, "", ""},
      {"Rec.a()\nRec.b(1))\nRec.c())\n", {"a()", "b(1)", "c()"},
       "構文の注意: system/PlainN.txt 2 行目: 対応する ( のない ) があります（文はそのまま動きます。このファイルにほかに 1 か所）",
       ""},
  };
  int n = 0;
  for (const auto& c : cases) {
    const std::string number = std::to_string(++n);
    const std::string name = "system/Plain" + number;
    SCOPED_TRACE(c.text);
    auto numbered = [&number](std::string text) {
      const std::size_t at = text.find("PlainN");
      if (at != std::string::npos) text.replace(at + 5, 1, number);
      return text;
    };
    Write("script/" + name + ".txt", c.text);
    m_calls.clear();
    std::string result;
    m_engine->ExecFile(name, result);
    EXPECT_EQ(m_calls, c.calls);
    const std::string log = ReadDebugLog();
    const std::string diag = ReadDiagLog();
    if (*c.told == '\0') {
      for (const char* kind : {"構文エラー: ", "構文の注意: "}) {
        EXPECT_EQ(log.find(kind + name), std::string::npos) << log;
      }
      continue;
    }
    const std::string told = "[Script] " + numbered(c.told) + "\n";
    EXPECT_NE(log.find(told), std::string::npos) << log;
    EXPECT_NE(diag.find(told), std::string::npos) << diag;
    if (*c.notice != '\0') {
      EXPECT_NE(log.find("[System.notify] [Debug] " + numbered(c.notice) + "\n"), std::string::npos) << log;
    }
  }
}

// A script that a standard exception stops (a full container, memory, an
// uncaught throw) is told with its file and the line the exception left,
// beside the fixed lines; a value or a JSON text nested too deep gives
// undefined and is told the same way while the script goes on. Each line
// is in both logs.
TEST_F(FileTest, RunTimeFaultsNameTheFileAndTheLine) {
  StartDiagLog();
  SetContainerCapsForTesting(1000, 100);
  const std::string deep = "var a = JSON.parse('" + std::string(1000, '[') + std::string(1000, ']') + "');\n";
  const struct {
    std::string text;
    std::string told;  // after "system/faultN.txt "
    bool stops;
  } cases[] = {
      {"// @torvex\nfunction grow(a) {\n  while (true)\n    a.push(1);\n}\nvar list = [];\ngrow(list);\n"
       "Debug.after();\n",
       "4 行目: Array too long（スクリプトはここで止まりました）", true},
      {"// @torvex\nvar u = '';\nfor (var i = 0; i <= 100; i++) u = u + ('\"k' + i + '\":0,');\n"
       "var o = JSON.parse('{' + u + '\"end\":1}');\nDebug.after();\n",
       "4 行目: Object has too many members（スクリプトはここで止まりました）", true},
      {"// @torvex\nDebug.first();\n\nDebug.exhaust();\nDebug.after();\n",
       "4 行目: std::bad_alloc（スクリプトはここで止まりました）", true},
      // The place of a fault a `try` ended is not the next one's.
      {"// @torvex\ntry { [].concat(JSON.parse('[' + '0,'.repeat(1000) + '0]')); } catch (e) {}\nvar big = [];\n"
       "while (true) big.push(0);\nDebug.after();\n",
       "4 行目: Array too long（スクリプトはここで止まりました）", true},
      {"// @torvex\nDebug.first();\nfunction stop() { throw 'stop'; }\nstop();\n",
       "3 行目: 捕まえられていない throw: \"stop\"（スクリプトはここで止まりました）", true},
      {"// @torvex\n" + deep + "var b = [1,\n  a];\nDebug.after();\n",
       "3 行目: Value nesting too deep (limit 1000)（値は undefined になりました）", false},
      {"// @torvex\n\nvar j = JSON.parse('" + std::string(1001, '[') + "');\nDebug.after();\n",
       "3 行目: JSON nesting too deep (limit 1000)（JSON.parse は undefined を返しました）", false},
  };
  int n = 0;
  for (const auto& c : cases) {
    const std::string name = "system/fault" + std::to_string(++n);
    SCOPED_TRACE(name);
    Write("script/" + name + ".txt", c.text);
    m_calls.clear();
    std::string result;
    EXPECT_EQ(m_engine->ExecFile(name, result), !c.stops) << result;
    EXPECT_EQ(std::count(m_calls.begin(), m_calls.end(), "after()"), c.stops ? 0 : 1);
    EXPECT_EQ(result.find("nesting too deep"), std::string::npos) << result;
    const std::string told = "[Script] 実行時エラー: " + name + ".txt " + c.told + "\n";
    EXPECT_NE(ReadDebugLog().find(told), std::string::npos) << ReadDebugLog();
    EXPECT_NE(ReadDiagLog().find(told), std::string::npos) << ReadDiagLog();
  }
  // The fixed lines stay; a text that is no file is named by its first line.
  std::string result;
  EXPECT_FALSE(m_engine->ExecuteString("// @torvex\nvar a = [];\nwhile (true) a.push(1);", result));
  SetContainerCapsForTesting(0, 0);
  EXPECT_EQ(result, "TORVEX Script 実行時例外: Array too long");
  const std::string log = ReadDebugLog();
  EXPECT_NE(log.find("[TScript] 実行例外: Array too long\n"), std::string::npos);
  EXPECT_NE(log.find("[Script] 実行時エラー: スクリプト「var a = [];」 3 行目: Array too long"), std::string::npos) << log;
}

TEST_F(FileTest, LoaderStripsByteOrderMarkAndReadsBothExtensions) {
  Write("script/scenario/ch1.tsf", "\xEF\xBB\xBF*start");
  Write("script/bom.txt", "\xEF\xBB\xBF");
  std::string text;
  EXPECT_TRUE(ResolveScenarioFile("scenario/ch1.TXT", "", text));
  EXPECT_EQ(text, "*start");
  EXPECT_TRUE(LoadFileUtf8(BuildScriptPath("bom.txt"), text, false, false));
  EXPECT_EQ(text, "");
}

TEST_F(FileTest, GeneratedStartupTextRefusesQuotesAndControlBytes) {
  std::string script;
  EXPECT_TRUE(BuildExecStorageScript("system\\Config", &script));
  EXPECT_EQ(script, "Scripts.execStorage(\"system/Config\");");
  EXPECT_FALSE(BuildExecStorageScript("a\");Rec.x(\"", &script));
  EXPECT_FALSE(BuildExecStorageScript("a\nRec.x()", &script));
  EXPECT_FALSE(SetStartupScriptName("bad\tname"));
}

TEST_F(FileTest, PreloadParsesOnceAndSkipsSimpleForm) {
  Write("script/system/full.txt", "// @torvex\nDebug.a();");
  Write("script/system/simple.txt", "Rec.a()\nRec.b(");
  const std::uint64_t parses = ScriptParseCount();
  std::string result;
  EXPECT_TRUE(m_engine->ExecuteString("Scripts.preload(\"system/full\"); Scripts.preload(\"system/full\")", result));
  EXPECT_EQ(ScriptParseCount() - parses, 1u);
  EXPECT_TRUE(m_engine->ExecuteString("Rec.x(); Scripts.preload(\"system/simple\")", result));
  EXPECT_TRUE(m_engine->ExecFile("system/full", result));
  EXPECT_EQ(ScriptParseCount() - parses, 2u);  // simple.txt failed to parse; full.txt came from the cache
}

// Data texts by path without extension: the scenario extension first, each
// name from the packs before the loose file, names in any case and with
// either separator; a data file's own ending (.json) read as written.
TEST_F(FileTest, DataTextsComeFromPacksBeforeLooseFiles) {
  struct PacksOff {
    ~PacksOff() { PackArchive::Instance().Shutdown(); }
  } packs_off;
  Write("script/data/Table.txt", "loose table.txt");
  Write("script/data/table.tsf", "loose table.tsf");
  Write("script/data/Only.TSF", "loose only.tsf");
  Write("script/data/both.txt", "loose both.txt");
  Write("script/data/snow.json", "{\"loose\": 1}");
  Write("script/data/rain.json.txt", "not the json");
  ASSERT_TRUE(WriteTestPack(m_dir + "/data1.taf", TestPackOptions{},
                            {MakeEntry(u"script/data/both.txt", "packed both.txt"),
                             MakeEntry(u"script/data/Packed.JSON", "{\"packed\": 1}"),
                             MakeEntry(u"script/data/table.tsf", "packed table.tsf"),
                             MakeEntry(u"script/data/PackOnly.txt", "\xEF\xBB\xBFpacked only")}));
  InvalidatePathCache();
  ASSERT_EQ(PackArchive::Instance().Init(m_dir, u"", false), 1);

  struct Case { const char* extension; const char* path; const char* text; };
  for (const Case& c : std::vector<Case>{{"", "data/both", "packed both.txt"},
                                         {"", "DATA\\TABLE", "loose table.txt"},
                                         {"", "data/only", "loose only.tsf"},
                                         {"", "data/packonly", "packed only"},
                                         {"tsf", "data/table", "packed table.tsf"},
                                         {"TSF", "data/both", "packed both.txt"},
                                         {"", "data/snow.json", "{\"loose\": 1}"},
                                         {"", "DATA\\packed.json", "{\"packed\": 1}"}}) {
    SetKindExtension("scenarioScript", c.extension);
    std::string text;
    EXPECT_TRUE(LoadScriptFileText(c.path, text)) << c.extension << " " << c.path;
    EXPECT_EQ(text, c.text) << c.extension << " " << c.path;
  }
  SetKindExtension("scenarioScript", "");
  // A name with its own ending is read as written, never with .txt added.
  for (const char* path : {"data/none", "../script/data/both", "", "data/both.txt", "data/rain.json",
                           "../script/data/snow.json", "data/snow.json/"}) {
    std::string text = "stale";
    EXPECT_FALSE(LoadScriptFileText(path, text)) << path;
    EXPECT_EQ(text, "") << path;
  }
  // The 2D modes and the sim read their data texts the same way.
  std::string text;
  EXPECT_TRUE(Game2DSystemHooks::GetTextSource().ReadText("data/both", text));
  EXPECT_EQ(text, "packed both.txt");
}

// A scenario the pack holds but whose bytes fail the pack's check: the
// loader answers the missing file as for any other, and one more line says
// that the pack's entry is damaged; a scenario the pack does not hold gets
// no such line.
TEST_F(FileTest, ADamagedPackedScenarioIsNamedDamaged) {
  struct PacksOff {
    ~PacksOff() { PackArchive::Instance().Shutdown(); }
  } packs_off;
  std::vector<std::uint8_t> pack = BuildTestPack(TestPackOptions{}, {MakeEntry(u"script/scenario/packed.txt", "setvar ran 1")});
  const std::string content = "setvar ran 1";
  const auto at = std::search(pack.begin(), pack.end(), content.begin(), content.end());
  ASSERT_NE(at, pack.end());
  *at ^= 0x20;
  ASSERT_TRUE(WriteBytes(m_dir + "/data1.taf", pack));
  InvalidatePathCache();
  ASSERT_EQ(PackArchive::Instance().Init(m_dir, u"", false), 1);
  std::string result;
  for (const char* name : {"packed", "absent"}) {
    m_engine->ExecuteString(std::string("System.loadScenario(\"scenario/") + name + "\")", result);
  }
  const std::string log = ReadDebugLog();
  const std::size_t missing = log.find("System.loadScenario エラー: ファイルが見つかりません: scenario/packed.txt\n");
  ASSERT_NE(missing, std::string::npos) << log;
  const std::size_t damaged =
      log.find("] [シナリオ] System.loadScenario scenario/packed.txt はパックにありますが、中身が壊れていて読めません\n");
  ASSERT_NE(damaged, std::string::npos) << log;
  EXPECT_EQ(log.find('\n', missing) + 1, log.find('[', damaged - 9)) << "the line right after the loader's own";
  EXPECT_NE(log.find("エラー: ファイルが見つかりません: scenario/absent.txt"), std::string::npos);
  EXPECT_EQ(log.find("absent.txt はパック"), std::string::npos);
}

// A movement program's file is named below the script folder without its
// ending: "game2d/moves" reads script/game2d/moves.txt, and the same name
// with ".txt" is not read, the log telling the files it looked for and that
// the ending is left off.
TEST_F(FileTest, MovesAreNamedWithoutTheirEndingAndAMissOfTheNameSaysWhereItLooked) {
  Write("script/game2d/moves.txt", "[move zig]\nmoveby 10 0 1\n");
  InvalidatePathCache();
  Game2DHost& host = Game2DHost::Instance();
  game2d::IDataTextSource* before = host.TextSource();
  host.SetTextSource(&Game2DSystemHooks::GetTextSource());
  std::string error;
  EXPECT_EQ(host.LoadMoves("game2d/moves", &error), 1) << error;
  EXPECT_EQ(host.LoadMoves("game2d/moves.txt", &error), -1);
  EXPECT_EQ(error, "読めません: game2d/moves.txt（探した所: script/game2d/moves.txt.txt, script/game2d/moves.txt.tsf。"
                   "名前は終わりの .txt を付けずに書きます）");
  EXPECT_EQ(host.LoadMoves("moves", &error), -1);
  EXPECT_EQ(error, "読めません: moves（探した所: script/moves.txt, script/moves.tsf）");
  host.SetTextSource(before);
}

// The 2D tables come through the same source: a table name finds its file
// in any letter case, its folder included, with either extension.
TEST_F(FileTest, TablesAreFoundInAnyLetterCase) {
  Write("script/TABLE/enemy.txt", "id,hp:int\nslime,3\n");
  Write("script/table/Sub/Items.tsf", "id\npotion\n");
  InvalidatePathCache();
  DataTableCache cache;
  cache.SetSource(&Game2DSystemHooks::GetTextSource());
  std::string error;
  const DataTable* enemy = cache.Load("Enemy", &error);
  ASSERT_NE(enemy, nullptr) << error;
  EXPECT_EQ(enemy->GetInt(enemy->RowIndex("slime"), 1, 0), 3);
  const DataTable* items = cache.Load("sub/items", &error);
  ASSERT_NE(items, nullptr) << error;
  EXPECT_EQ(items->RowIndex("potion"), 0);
  EXPECT_EQ(cache.Load("enemy.txt", &error), nullptr);
  EXPECT_EQ(error, "cannot read table/enemy.txt");

  // A table file past the cap is refused by its size, unread.
  Write("script/table/huge.txt", "id\n" + std::string(kMaxTableFileBytes, '#') + "\n");
  InvalidatePathCache();
  EXPECT_EQ(cache.Load("huge", &error), nullptr);
  EXPECT_EQ(error, "表が大きすぎるので読みません（16777216 バイトまで）: table/huge");
}

}  // namespace
}  // namespace torvex::testing
