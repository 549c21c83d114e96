/*
 * Checks the steps that turn novel-style text into script commands before it is parsed.
 * PreprocessNovelText works on whole texts: it leaves a line alone, wraps it as a message or
 * comments it out, and can report which TAB-led lines are commands. ConvertDirective rewrites one
 * # line, and the name tables say which words are commands and which calls end a run of flow. The
 * fixture class sets up the engine's modules first, because the outcome for a line depends on the
 * reserved command names.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/files.h"
#include "runtime/app/subsystem_list.h"
#include "runtime/scenario/novel_text.h"
#include "runtime/scenario/scenario_macros.h"
#include "runtime/script/system_script_engine.h"

namespace torvex {
namespace {

std::string Fixture(const char* name) {
  // EXPECT_TRUE rather than ASSERT_TRUE, since the fatal form needs a function that returns void.
  std::string text;
  EXPECT_TRUE(ReadWholeFileText(std::string(TORVEX_SCENARIO_TEST_DATA) + "/" + name, &text)) << name;
  return text;
}

// The program's subsystems joined, so that their command names are reserved.
class TextPreparationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Macro state lies outside the fixture object, so it is reset before and after each test to
    // keep one test's macros out of the next.
    ResetMacrosForTesting();
    m_engine = std::make_unique<SystemScriptEngine>();
    m_engine->SetModules(&TorvexSubsystemModules());
  }
  void TearDown() override {
    m_engine.reset();
    ResetMacrosForTesting();
  }
  std::unique_ptr<SystemScriptEngine> m_engine;
};

TEST_F(TextPreparationTest, NovelFixtureRewritesToItsGoldenText) {
  TabLedLineFlags flags;
  const std::string out = PreprocessNovelText(Fixture("novel_fixture.txt"), &flags);
  EXPECT_EQ(out, Fixture("novel_fixture.golden"));
  // TAB-led command lines 7 (bg) and 18 (#if); not the comment, label or prose.
  TabLedLineFlags expected(19, 0);
  expected[7] = 1;
  expected[18] = 1;
  EXPECT_EQ(flags, expected);
}

TEST_F(TextPreparationTest, LinesBecomeMessagesCommentsOrStayAsWritten) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"bg 背景01", "message \"bg 背景01\"\n"},
      {"bg \"背景01\"", "bg \"背景01\""},
      {"bg 1 *背景", "bg 1 *背景"},
      {"jump *開始", "jump *開始"},
      {"name 太郎", "name 太郎"},
      {"select_add 右へ行く *right", "select_add 右へ行く *right"},
      {"Sound.play 効果音", "Sound.play 効果音"},
      {"Sound..play 効果音", "message \"Sound..play 効果音\"\n"},
      {"Sound. 効果音", "message \"Sound. 効果音\"\n"},
      {"setvar a 1 // メモ", "setvar a 1 // メモ"},
      {"; メモ", "//; メモ\n"},
      {"#todo 後で直す", "//#todo 後で直す\n"},
      {"// メモ", "// メモ"},
      {";", "//;\n"},
      {"彼は「\"はい\"」と言った", "message \"彼は「\\\"はい\\\"」と言った\"\n"},
      {"道\\は", "message \"道\\\\は\"\n"},
      {"Hello world", "Hello world"},
      {"\tHello world", "message \"Hello world\"\n"},
      {"\tbg 1 a.png", "bg 1 a.png\n"},
      {"\t*start", "*start\n"},
      {"\t; memo", "//; memo\n"},
      {"\t#if f == 1", "if_block \"f == 1\"\n"},
      {"   ", "   "},
      {"\t", "\t"},
      {"#selection x", "select \"ion\" \"x\"\n"},
      {"\xE3\x80\x80こんにちは", "message \"\xE3\x80\x80こんにちは\"\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(PreprocessNovelText(c.in), c.out) << c.in;
  EXPECT_EQ(PreprocessNovelText(""), "");
  // A line left as written keeps its CRLF, while a rewritten line ends in a plain newline.
  EXPECT_EQ(PreprocessNovelText("Hello\r\n本文\r\n"), "Hello\r\nmessage \"本文\"\n");
}

TEST_F(TextPreparationTest, TabFlagsMarkOnlyCommandLines) {
  TabLedLineFlags flags(2, 0);
  PreprocessNovelText("a\n\t*start\n\t; memo\n\tprose\n\tsetvar x 1", &flags);
  EXPECT_EQ(flags, (TabLedLineFlags{0, 0, 0, 0, 0, 1}));
}

TEST_F(TextPreparationTest, DirectivesBecomeCommands) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"#jump *start", "jump \"*start\""},
      {"#jump chapter2.txt *start", "jump \"chapter2.txt\" \"*start\""},
      {"#jump a b c", "jump \"a\" \"b c\""},
      {"#jump", "jump \"\""},
      {"#select_clear now", "select_clear"},
      {"#select_show", "select_show"},
      {"#select_add 'a' \"x y\"", "select_add \"a\" \"x y\""},
      {"#select_add a,b", "select_add \"a\" \"b\""},
      {"#select \"\"", "select \"\""},
      {"#select_view", "select_view"},
      {"#select 右へ行く *right \"左へ 行く\" *left", "select \"右へ行く\" \"right\" \"左へ 行く\" \"left\""},
      {"#if \"f == 1\"", "if_block \"f == 1\""},
      {"#if f == 1", "if_block \"f == 1\""},
      {"#elif", "elif_block \"\""},
      {"#else if", "else_block"},
      {"#endif x", "endif_block"},
      {"#se_play door", "se door"},
      {"#iffy", "if_block \"fy\""},
      {"#selection", "select \"ion\""},
      {"#other", "#other"},
      {"no directive", "no directive"},
  };
  // Directive names match as prefixes, so #iffy gives if_block "fy", yet #select_clear is not
  // taken for #select. #select drops the star of its targets, while #jump keeps it.
  for (const Case& c : cases) EXPECT_EQ(ConvertDirective(c.in), c.out) << c.in;
}

TEST_F(TextPreparationTest, NameTables) {
  for (const char* name : {"call", "while", "qload", "bg", "rpg_new", "tac_unit", "gs_set"}) {
    EXPECT_TRUE(IsBuiltinCommandName(name)) << name;
  }
  EXPECT_FALSE(IsBuiltinCommandName("Bg"));
  auto call = [](const char* method) {
    SimpleScript::Call c;
    c.method = method;
    return c;
  };
  // Unlike the built-in command names, these match in any letter case, and a label such as *start
  // counts too.
  for (const char* name : {"*start", "Jump", "RETURN"}) EXPECT_TRUE(IsFlowBoundaryCommand(call(name))) << name;
  for (const char* name : {"select_add", "message"}) EXPECT_FALSE(IsFlowBoundaryCommand(call(name))) << name;
}

}  // namespace
}  // namespace torvex
