// The Table script methods over the host's table cache: loading and
// counting, rows and columns named by index or by text, the cell readers'
// fallbacks and the lines logged for a table that cannot be loaded.
#include <gtest/gtest.h>

#include "tests/game2d/call_by_full_name.h"

#include <map>
#include <string>
#include <vector>

#include "runtime/game2d/game2d_log.h"
#include "runtime/game2d/game2d_script_binding.h"
#include "runtime/game2d/game2d_system_access.h"
#include "runtime/game2d/host/game2d_host.h"
#include "runtime/game2d/tables/data_table.h"

namespace torvex {
namespace {

using Value = Game2DScriptBinding::Value;

// The log sink is a lambda without captures, so the lines it receives go to this static list. The
// tests share it, and SetUp empties it before each one.
std::vector<std::string>& TableLogLines() {
  static std::vector<std::string> lines;
  return lines;
}

// Serves texts from memory under the full name the cache asks for, "table/" included, and counts
// the requests so that a test can tell a cached answer from a new read.
class CountedTableFiles final : public game2d::IDataTextSource {
 public:
  std::map<std::string, std::string> files;
  int reads = 0;
  bool ReadText(const std::string& name, std::string& text) override {
    // Counted before the lookup, so a read that finds no file counts too; the total of 6 in the
    // missing-table test depends on it.
    ++reads;
    const auto it = files.find(name);
    if (it == files.end()) return false;
    text = it->second;
    return true;
  }
};

// The host's cache lives for the process: each test starts on an empty one,
// as a fresh process does, and uses tables of its own.
class TableMethods : public ::testing::Test {
 protected:
  void SetUp() override {
    SetGame2DLogSink([](const char* line) { TableLogLines().emplace_back(line); });
    TableLogLines().clear();
    Game2DHost::Instance().Tables() = DataTableCache{};
    // The host reads through this pointer to a member of the fixture, so TearDown takes it back
    // before the fixture is destroyed.
    Game2DHost::Instance().SetTextSource(&m_files);
  }
  void TearDown() override {
    Game2DHost::Instance().SetTextSource(nullptr);
    ResetGame2DLogForTest();
  }
  // The answer starts at -99, a number no test here expects, so a method that leaves it unwritten
  // does not pass by chance. A non-void function cannot use ASSERT_TRUE; after a failed call the
  // test goes on with -99.
  static Value Call(const std::string& name, const std::vector<Value>& args) {
    Value out = Value::Number(-99);
    EXPECT_TRUE(CallByFullName(name, args, out)) << name;
    return out;
  }
  static Value T(const char* text) { return Value::Text(text); }
  static Value N(double number) { return Value::Number(number); }
  CountedTableFiles m_files;
};

TEST_F(TableMethods, LoadCountsAndKeepsTheFirstContent) {
  m_files.files["table/tm_items"] = "id,name,price:int\npotion,きずぐすり,30\nether,エーテル,120\n";
  // The first question loads the table, so the explicit load after it finds it in the cache and
  // the count of reads stays at 1. The header line is not a row: three lines give two rows.
  EXPECT_EQ(Call("Table.rowCount", {T("tm_items")}).number, 2);
  EXPECT_EQ(Call("Table.columnCount", {T("tm_items")}).number, 3);
  EXPECT_EQ(Call("Table.load", {T("tm_items")}).number, 1);
  EXPECT_EQ(m_files.reads, 1);
  // The new content must not show: the table was parsed on the first read, and later calls answer
  // from that.
  m_files.files["table/tm_items"] = "id\nother\n";
  EXPECT_EQ(Call("Table.load", {T("tm_items")}).number, 1);
  const Value name = Call("Table.getStr", {T("tm_items"), T("potion"), T("name")});
  EXPECT_TRUE(name.isString);
  EXPECT_EQ(name.text, "きずぐすり");
  EXPECT_EQ(m_files.reads, 1) << "a loaded table is not read again";
  EXPECT_TRUE(TableLogLines().empty());
}

TEST_F(TableMethods, RowsAndColumnsByIndexOrByText) {
  // The keys are chosen to clash with indexes: "002" is the key of row 1, while index 2 is the row
  // with key "003". The hp and rate columns hold cells that do not fit their type: a fraction, a
  // number above the 32-bit range, a word and an empty cell.
  m_files.files["table/tm_keys"] =
      "key,hp:int,rate:float,note\n001,3.9,0.5,a\n002,3000000000,x,word\n003,,1e-3,third\n12,7,2,twelve\nbat,1,1,wing\n";
  struct Case {
    const char* method;
    std::vector<Value> args;
    Value expected;
  };
  // The cell readers take a text that reads as a number for an index and look it up as a key only
  // otherwise; findRow compares keys alone, so "002" gives row 1 there and the number 12 finds the
  // key "12". getInt cuts 3.9 to 3 and answers 0 for 3000000000. The -1 of a failed findRow can go
  // straight into a reader, which gives its fallback.
  const Case cases[] = {
      {"Table.getStr", {T("tm_keys"), T("002"), T("note")}, Value::Text("third")},  // "002" is row index 2
      {"Table.getStr", {T("tm_keys"), T("bat"), T("note")}, Value::Text("wing")},
      {"Table.getStr", {T("tm_keys"), N(1), T("note")}, Value::Text("word")},
      {"Table.getStr", {T("tm_keys"), T("twelve"), N(0)}, Value::Text("")},
      {"Table.getStr", {T("tm_keys"), N(3), T("3")}, Value::Text("twelve")},
      {"Table.getStr", {T("tm_keys"), N(9), N(0)}, Value::Text("")},
      {"Table.getStr", {T("tm_keys"), N(1), T("rate")}, Value::Text("x")},
      {"Table.getFloat", {T("tm_keys"), N(1), T("rate")}, N(0)},
      {"Table.getFloat", {T("tm_keys"), N(2), T("rate")}, N(0.001)},
      {"Table.findRow", {T("tm_keys"), T("002")}, N(1)},
      {"Table.findRow", {T("tm_keys"), N(12)}, N(3)},
      {"Table.findRow", {T("tm_keys"), T("004")}, N(-1)},
      {"Table.findRow", {T("tm_keys")}, N(-1)},
      {"Table.getInt", {T("tm_keys"), N(0), T("hp")}, N(3)},
      {"Table.getInt", {T("tm_keys"), N(1), T("hp")}, N(0)},
      {"Table.getInt", {T("tm_keys"), N(2), T("hp")}, N(0)},
      {"Table.getInt", {T("tm_keys"), N(3), N(1)}, N(7)},
      {"Table.getInt", {T("tm_keys"), N(3), T("1")}, N(7)},
      {"Table.getInt", {T("tm_keys"), N(3)}, N(0)},
      {"Table.getInt", {T("tm_keys"), N(3), T("mp")}, N(0)},
      {"Table.getInt", {T("tm_keys"), N(-1), N(1)}, N(0)},
  };
  for (const Case& c : cases) {
    // Some cases pass one or two arguments, so the row and the column are read only when they are
    // there.
    SCOPED_TRACE(std::string(c.method) + " " + (c.args.size() > 1 ? c.args[1].ToString() : "") + " " +
                 (c.args.size() > 2 ? c.args[2].ToString() : ""));
    const Value out = Call(c.method, c.args);
    // The kind is compared besides the printed form, so a number cannot pass for a text that reads
    // the same.
    EXPECT_EQ(out.isString, c.expected.isString);
    EXPECT_EQ(out.ToString(), c.expected.ToString());
  }
  // The message is evaluated only when the check fails, which means there is a first line for
  // front() to return.
  EXPECT_TRUE(TableLogLines().empty()) << TableLogLines().front();
}

TEST_F(TableMethods, AMissingTableAnswersNothingAndLogsEveryCall) {
  EXPECT_EQ(Call("Table.rowCount", {T("tm_missing")}).number, 0);
  EXPECT_EQ(Call("Table.rowCount", {T("tm_missing")}).number, 0);
  EXPECT_EQ(Call("Table.columnCount", {T("tm_missing")}).number, 0);
  EXPECT_EQ(Call("Table.findRow", {T("tm_missing"), T("a")}).number, -1);
  const Value text = Call("Table.getStr", {T("tm_missing"), N(0), N(0)});
  EXPECT_TRUE(text.isString);
  EXPECT_EQ(text.text, "");
  // Without a name the call is refused before the source is asked: it logs a line but adds no
  // read.
  EXPECT_EQ(Call("Table.load", {}).number, 0);
  m_files.files["table/tm_broken"] = "id,\"name\nx\n";
  EXPECT_EQ(Call("Table.load", {T("tm_broken")}).number, 0);
  const std::string why = " cannot read table/tm_missing\n";
  // The whole list is compared, so the order counts and the repeated rowCount must log its line
  // twice.
  EXPECT_EQ(TableLogLines(), (std::vector<std::string>{
                                 "[Game2D] Table.rowCount: 表を読めません: tm_missing" + why,
                                 "[Game2D] Table.rowCount: 表を読めません: tm_missing" + why,
                                 "[Game2D] Table.columnCount: 表を読めません: tm_missing" + why,
                                 "[Game2D] Table.findRow: 表を読めません: tm_missing" + why,
                                 "[Game2D] Table.getStr: 表を読めません: tm_missing" + why,
                                 "[Game2D] Table.load: bad table name: \n",
                                 "[Game2D] Table.load: tm_broken: unclosed quote (line 1)\n",
                             }));
  // Five calls on the missing table, each trying the source again, and one on the broken table.
  EXPECT_EQ(m_files.reads, 6);
  m_files.files["table/tm_missing"] = "id\na\nb\n";
  EXPECT_EQ(Call("Table.rowCount", {T("tm_missing")}).number, 2) << "a failed load is not remembered";
}

}  // namespace
}  // namespace torvex
