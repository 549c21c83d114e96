/*
 * Checks how macros are defined, expanded and loaded, on a process-wide macro table that the
 * fixture empties around each test. Definitions enter either directly through
 * ParseMacroDefinitions or through LoadMacros, which reads the script/macro folder under a
 * temporary directory, or a pack when that folder is not there. Results are read back by expanding
 * a call, by looking up a stored body or from captured debug output. Files and packs must be in
 * place before the first LoadMacros of a test, because a second call reads nothing new. The last
 * tests cover the file reading beneath this: the distribution build's refusals and UTF-16 input.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/debug_output.h"
#include "platform/files.h"
#include "runtime/core/core_test_hooks.h"
#include "runtime/core/run_mode.h"
#include "runtime/effects/battle/battle_fx_presets.h"
#include "runtime/effects/emotes/emote_model.h"
#include "runtime/scenario/novel_text.h"
#include "runtime/scenario/scenario_macros.h"
#include "runtime/script/system_script_files.h"
#include "runtime/storage/pack_archive.h"
#include "tools/envelope_writer.h"
#include "tools/pack_writer.h"

namespace torvex {
namespace {

// %1 has a default and %0 has none. The placeholders stand inside quotes in the body, so a call's
// own quotes must come off before its text goes in.
constexpr char kGreet[] =
    "[macro name=\"Greet\" %1=\"やあ\"]\n"
    "name \"%0\"\n"
    "message \"%1\"\n"
    "[endmacro]\n";

class MacroTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetMacrosForTesting();
    battle::BattleFxPresetTable::Get().ClearForTesting();
    // mkdtemp writes the final name over the X's, so this has to be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/scenario-macro-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    m_dir = pattern;
    SetScriptExeDirectoryForTesting(m_dir);
    // Pinned to a development build, since a distribution build refuses the plain disk files that
    // most tests here write.
    SetDistributionBuildForTests(false);
    SetRunMode("debug");
  }
  void TearDown() override {
    ResetMacrosForTesting();
    battle::BattleFxPresetTable::Get().ClearForTesting();
    // Packs are opened from files in m_dir, so the archive is shut down before the directory is
    // removed.
    PackArchive::Instance().Shutdown();
    SetScriptExeDirectoryForTesting("");
    SetDistributionBuildForTests(std::nullopt);
    ResetRunModeForTests();
    std::error_code ec;
    // The error_code overload reports a failed removal without throwing out of TearDown.
    std::filesystem::remove_all(m_dir, ec);
  }
  // A failed ASSERT leaves this helper but not the calling test: the failure is recorded and the
  // test runs on without the file.
  void Write(const std::string& relative, const std::string& text) {
    const std::string path = m_dir + "/" + relative;
    ASSERT_TRUE(CreateDirectoryTree(GetParentPath(path)));
    ASSERT_TRUE(WriteWholeFile(path, text));
  }
  static std::string Body(const char* name) {
    const MacroDefinition* def = FindMacro(name);
    // Keeps a macro that is not registered apart from one with an empty body, which gives an empty
    // string.
    if (def == nullptr) return "<none>";
    std::string out;
    for (const std::string& line : def->body) out += line + ";";
    return out;
  }
  std::string m_dir;
};

TEST_F(MacroTest, ExpansionPutsArgumentsAndDefaultsIn) {
  ParseMacroDefinitions(kGreet);
  DebugCapture capture;
  struct Case {
    const char* call;
    const char* out;
  } cases[] = {
      {"greet \"太郎\"", "name \"太郎\"\nmessage \"やあ\"\n"},
      {"GREET \"太郎\" \"こんばんは\"", "name \"太郎\"\nmessage \"こんばんは\"\n"},
      {"greet \"\" \"x\"", "name \"x\"\nmessage \"やあ\"\n"},
      {"greet 'a b', c", "name \"a b\"\nmessage \"c\"\n"},
      {"greet \"a\\\"b\"", "name \"a\\\"b\"\nmessage \"やあ\"\n"},
      {"greet \"太郎\" // 挨拶", "name \"太郎\"\nmessage \"やあ\"\n"},
      {"other 1", "other 1\n"},
  };
  // An empty quoted argument takes no place: in `greet "" "x"` the x becomes %0 and %1 falls back
  // to its default. The calls carry no line end, yet every output line gets one, even that of
  // `other 1`, which names no macro.
  for (const Case& c : cases) EXPECT_EQ(ExpandMacros(c.call), c.out) << c.call;
  // The count is of arguments given: the first call logs 1 although the default fills %1 as well.
  EXPECT_TRUE(capture.Contains("[マクロ展開] Greet args=1"));
  EXPECT_TRUE(capture.Contains("[マクロ展開] Greet args=2"));
}

TEST_F(MacroTest, PlaceholdersAndNestedCalls) {
  ParseMacroDefinitions(
      "[macro name=\"pct\"]\nm %12 100% %x\n[end_macro]\n"
      "[macro name=\"outer\"]\npct 1\n[end_macro]\n");
  // A placeholder is a single digit, so %12 is %1 followed by a literal 2 and gives b2. A %
  // without a digit after it stays as written.
  EXPECT_EQ(ExpandMacros("pct a b"), "m b2 100% %x\n");
  EXPECT_EQ(ExpandMacros("outer"), "pct 1\n");  // expanded lines are not looked at again
}

TEST_F(MacroTest, DefinitionRules) {
  DebugCapture capture;
  ParseMacroDefinitions(
      "[macro name=\"BG\"]\nbg 0 %0\n[end_macro]\n"
      "[macro name=\"jump\"]\nsetvar a 1\n[end_macro]\n"
      "[macro name=\"while\"]\nsetvar a 1\n[end_macro]\n"
      "[macro name=\"foo\"]\none\n[end_macro]\n"
      "[MACRO name=\"FOO\"]\n; note\n// note\ntwo\n[macro name=\"y\"]\n[endmacro]\n"
      "[macro NAME=\"nokey\"]\nx\n[end_macro]\n"
      "[macro name=\"x\"]\nsixteen\n[end_macro]\n"
      "[macro name=\"\"]\nz\n[end_macro]\n"
      "[macro n='a']\nshort\n[end_macro]\n"
      "[macro name=\"open\"]\nnever closed\n");
  EXPECT_EQ(Body("bg"), "<none>");
  // A built-in's name in capitals is passed over with a note that it works as it is, while the
  // exact name `while` is refused with a request to rename the macro.
  EXPECT_TRUE(capture.Contains("[マクロ] bg は組み込みコマンドの大文字表記なので登録しません（そのまま動きます）"));
  EXPECT_EQ(Body("jump"), "<none>");
  EXPECT_EQ(Body("while"), "<none>");
  EXPECT_TRUE(capture.Contains("[マクロ] 登録拒否: while は組み込みコマンドと同じ名前です。マクロ名を変えてください"));
  // The later definition replaces the earlier one, and comment lines are left out of the body. A
  // [macro] line inside an open definition is body text, so the next closing tag ends foo and no
  // macro y begins.
  EXPECT_EQ(Body("foo"), "two;[macro name=\"y\"];");
  // The tag itself may be in capitals, as [MACRO shows, but the key may not: `NAME=` registers
  // nothing.
  EXPECT_EQ(Body("nokey"), "<none>");
  EXPECT_EQ(Body("x"), "sixteen;");
  EXPECT_EQ(Body("open"), "<none>");
  // These are foo and x. The empty name, the key `n` and the definition that is never closed add
  // nothing.
  EXPECT_EQ(MacroCount(), 2u);
}

TEST_F(MacroTest, LineMapPointsExpandedLinesAtTheirSource) {
  ExpandedLineMap map;
  EXPECT_EQ(ExpandMacros("a\nb\n", &map), "a\nb\n");
  // Entry n holds the source line of expanded line n, both counted from 1; entry 0 is a filler
  // that stays 0.
  EXPECT_EQ(map, (ExpandedLineMap{0, 1, 2}));
  ParseMacroDefinitions(kGreet);
  EXPECT_EQ(ExpandMacros("a\ngreet \"x\"\nb", &map), "a\nname \"x\"\nmessage \"やあ\"\nb\n");
  EXPECT_EQ(map, (ExpandedLineMap{0, 1, 2, 2, 3}));
}

TEST_F(MacroTest, MacroCallsAreCommandLinesOnlyWithQuotedText) {
  ParseMacroDefinitions("[macro name=\"mac\"]\nmessage \"%0\"\n[end_macro]\n");
  // Without quotes the line is taken as prose and wrapped whole, macro name included, so it would
  // never be expanded.
  EXPECT_EQ(PreprocessNovelText("mac 太郎"), "message \"mac 太郎\"\n");
  EXPECT_EQ(PreprocessNovelText("mac \"太郎\""), "mac \"太郎\"");
}

TEST_F(MacroTest, FolderPrefersTsfAndOneFilePerBaseName) {
  Write("script/macro/a.txt", "[macro name=\"ma\"]\nfrom a.txt\n[end_macro]\n");
  Write("script/macro/A.tsf", "[macro name=\"ma\"]\nfrom A.tsf\n[end_macro]\n");
  Write("script/macro/b.txt",
        "[macro name=\"mb\"]\nfrom b.txt\n[end_macro]\n[battlefx name=Slash]\nquake 1\n[end_battlefx]\n"
        "[emote_table]\nmacro_heart shape=heart\n[end_emote_table]\n");
  // The base name ends at the first dot, so this file and ver1.txt both count as ver1 and just one
  // of them is read.
  Write("script/macro/ver1.2.txt", "[macro name=\"mv\"]\nfrom ver1\n[end_macro]\n");
  Write("script/macro/ver1.txt", "[macro name=\"mv\"]\nshadowed\n[end_macro]\n");
  LoadMacros();
  EXPECT_EQ(Body("ma"), "from A.tsf;");
  EXPECT_EQ(Body("mb"), "from b.txt;");
  EXPECT_EQ(Body("mv"), "from ver1;");
  // The same files fill the battle-effect presets.
  ASSERT_NE(battle::FindBattleFxPreset("slash"), nullptr);
  EXPECT_EQ(battle::FindBattleFxPreset("slash")->lines, std::vector<std::string>{"quake 1"});
  // And the emote definitions of its tables.
  EXPECT_EQ(emote::EmoteDefStore::Instance().defs.count("macro_heart"), 1u);
  // The fixture does not clear the emote definitions, so the test removes what it loaded.
  emote::EmoteDefStore::Instance().defs.clear();
  // Loaded once: a later file is not read.
  Write("script/macro/c.txt", "[macro name=\"mc\"]\nlate\n[end_macro]\n");
  LoadMacros();
  EXPECT_EQ(Body("mc"), "<none>");
}

TEST_F(MacroTest, PacksGiveTsfFirstAndSkipTheSameBaseName) {
  using testing::MakeEntry;
  // b.txt is stored ahead of a.tsf on purpose: loading in stored order would leave mc with the
  // body from a.tsf.
  ASSERT_TRUE(testing::WriteTestPack(m_dir + "/data1.taf", testing::TestPackOptions{},
                                     {MakeEntry(u"script/macro/b.txt", "[macro name=\"mc\"]\nfrom b\n[end_macro]\n"
                                                                       "[battlefx name=hit]\n[end_battlefx]\n"),
                                      MakeEntry(u"script/macro/a.tsf", "[macro name=\"mc\"]\nfrom a.tsf\n[end_macro]\n"
                                                                       "[macro name=\"ma\"]\na.tsf\n[end_macro]\n"),
                                      MakeEntry(u"script/macro/a.txt", "[macro name=\"ma\"]\na.txt\n[end_macro]\n")}));
  ASSERT_EQ(PackArchive::Instance().Init(m_dir, u"", false), 1);
  DebugCapture capture;
  LoadMacros();
  EXPECT_TRUE(capture.Contains("[マクロ] ディスク未検出 → PackArchive からマクロ検索"));
  EXPECT_EQ(Body("mc"), "from b;");  // a.tsf first, b.txt later replaces it
  EXPECT_EQ(Body("ma"), "a.tsf;");
  EXPECT_NE(battle::FindBattleFxPreset("hit"), nullptr);
  // The body of ma would also be right if a.txt were read first and then replaced; the log tells
  // that apart from skipping it.
  EXPECT_FALSE(capture.Contains("a.txt ("));
}

TEST_F(MacroTest, DistributionPolicyRefusesPlainDiskFilesAndVersionOneEnvelopes) {
  using testing::MakeEntry;
  testing::TestEnvelopeOptions v1;
  v1.raw_plaintext = true;
  const std::string text = "[macro name=\"m\"]\nx\n[end_macro]\n";
  std::vector<std::uint8_t> envelope = testing::BuildTestEnvelope(v1, std::vector<std::uint8_t>(text.begin(), text.end()));
  Write("script/macro/plain.txt", text);
  ASSERT_TRUE(WriteWholeFile(m_dir + "/script/macro/old.tsf", envelope.data(), envelope.size()));
  ASSERT_TRUE(testing::WriteTestPack(m_dir + "/data1.taf", testing::TestPackOptions{},
                                     {MakeEntry(u"script/macro/packed.txt", text)}));
  ASSERT_EQ(PackArchive::Instance().Init(m_dir, u"", false), 1);
  std::string out;
  EXPECT_TRUE(LoadFileUtf8_Local(m_dir + "/script/macro/plain.txt", out));
  EXPECT_TRUE(LoadFileUtf8_Local(m_dir + "/script/macro/old.tsf", out));
  // `out` was last filled from old.tsf, so this shows the envelope's content comes out unwrapped.
  EXPECT_EQ(out, text);

  SetDistributionBuildForTests(true);
  // Neither of these two names is in the pack, so the pack fallback cannot answer for them.
  EXPECT_FALSE(LoadFileUtf8_Local(m_dir + "/script/macro/plain.txt", out));
  EXPECT_FALSE(LoadFileUtf8_Local(m_dir + "/script/macro/old.tsf", out));
  // Emptied because the earlier read left the same text here, which would satisfy the comparison
  // below by itself.
  out.clear();
  EXPECT_TRUE(LoadFileUtf8_Local(m_dir + "/script/macro/packed.txt", out));  // pack fallback
  EXPECT_EQ(out, text);
  EXPECT_TRUE(LoadFileUtf8_Local("pack:///script/macro/packed.txt", out));
}

// Scenario and macro files saved as UTF-16 with a byte-order mark read as
// UTF-8; UTF-16 that does not convert is refused with the file named.
TEST_F(MacroTest, Utf16FilesAreReadAndBrokenOnesRefused) {
  // Writes the byte-order mark FF FE and then each unit with its low byte first.
  const auto utf16le = [](const std::u16string& text) {
    std::string bytes = "\xFF\xFE";
    for (char16_t unit : text) {
      bytes += static_cast<char>(unit & 0xFF);
      bytes += static_cast<char>(unit >> 8);
    }
    return bytes;
  };
  Write("script/scenario/wide.txt", utf16le(u"*start\r\n\u3053\u3093\u306B\u3061\u306F\r\n"));
  // 0xD83D is the first half of a surrogate pair and x cannot be its second half, so there is no
  // character to convert. It is built from a number because a literal may not name a lone
  // surrogate.
  Write("script/scenario/broken.txt", utf16le(std::u16string(1, char16_t(0xD83D)) + u"x"));
  Write("script/macro/wide.txt", utf16le(u"[macro name=\"wide\"]\nsetvar w 1\n[end_macro]\n"));
  std::string text;
  ASSERT_TRUE(ResolveScenarioFile("scenario/wide.txt", "", text));
  // The mark is dropped, but the CR LF line ends pass through unchanged.
  EXPECT_EQ(text, "*start\r\nこんにちは\r\n");
  DebugCapture capture;
  EXPECT_FALSE(ResolveScenarioFile("scenario/broken.txt", "", text));
  EXPECT_TRUE(capture.Contains("UTF-16 のファイルの字が壊れていて読めません: ")) << capture.Text();
  EXPECT_TRUE(capture.Contains("broken.txt")) << capture.Text();
  LoadMacros();
  EXPECT_EQ(Body("wide"), "setvar w 1;");
}

}  // namespace
}  // namespace torvex
