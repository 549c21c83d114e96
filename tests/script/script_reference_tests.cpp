// What docs/script-language.md shows of the language's edges: `new` over a
// chain of calls, `\u` in a text JSON.parse reads, and NaN, which is no
// name. The reference's example tables (headed "Written | Gives") are run
// as they are written, after its own Counter class; and the cases below,
// which hold the interpreter to those edges, must each be one of the
// tables' rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "script_test_util.h"

namespace torvex {
namespace {

using test::RunScript;

const std::string kReference = std::string(TORVEX_SOURCE_ROOT) + "/docs/script-language.md";

std::string ReadReference() {
  std::ifstream in(kReference, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string Trimmed(const std::string& text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// A cell without the backticks around it.
std::string CellValue(const std::string& cell) {
  const std::string value = Trimmed(cell);
  return value.size() >= 2 && value.front() == '`' && value.back() == '`' ? value.substr(1, value.size() - 2) : value;
}

// The rows (written, gives) of the reference's tables headed "Written | Gives".
std::vector<std::pair<std::string, std::string>> ExampleRows(const std::string& reference) {
  std::vector<std::pair<std::string, std::string>> rows;
  std::istringstream lines(reference);
  bool in_table = false;
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("| Written | Gives |", 0) == 0) {
      in_table = true;
      continue;
    }
    if (!in_table || line.rfind("|---", 0) == 0) continue;
    if (line.empty() || line[0] != '|') {
      in_table = false;
      continue;
    }
    const std::size_t middle = line.find(" | ");
    const std::size_t end = line.rfind(" |");
    if (middle == std::string::npos || end <= middle) continue;
    rows.emplace_back(CellValue(line.substr(1, middle - 1)), CellValue(line.substr(middle + 3, end - middle - 3)));
  }
  return rows;
}

// The reference's class example (the first js block of its Classes section).
std::string ClassExample(const std::string& reference) {
  const std::size_t section = reference.find("### Classes");
  const std::size_t open = reference.find("```js\n", section);
  const std::size_t close = reference.find("```", open + 6);
  if (section == std::string::npos || open == std::string::npos || close == std::string::npos) return {};
  return reference.substr(open + 6, close - open - 6);
}

// What `written` gives after the class example, as the tables write it.
std::string Gives(const std::string& classes, const std::string& written) {
  const test::ScriptRun run = RunScript(classes + "x = " + written + ";");
  if (!run.ok) return "ERR " + run.error;
  return run.Var("x");
}

TEST(ScriptReference, TheExampleTablesGiveWhatTheySay) {
  const std::string reference = ReadReference();
  const std::string classes = ClassExample(reference);
  ASSERT_NE(classes.find("class Counter"), std::string::npos) << kReference;
  const auto rows = ExampleRows(reference);
  ASSERT_FALSE(rows.empty()) << kReference << " has no table headed Written | Gives";
  for (const auto& [written, gives] : rows) EXPECT_EQ(Gives(classes, written), gives) << written;
}

TEST(ScriptReference, NewOverACallChainAndTheJsonEscapeAreInTheTables) {
  const std::string reference = ReadReference();
  const std::string classes = ClassExample(reference);
  const auto rows = ExampleRows(reference);
  const std::vector<std::pair<std::string, std::string>> cases = {
      // `new` takes the whole chain: only a call of a name constructs.
      {"new Counter(1).label(2)", "undefined"},
      {"(new Counter(1)).label(2)", "\"回数 2\""},
      {"new RegExp(\"a\").test(\"a\")", "undefined"},
      {"(new RegExp(\"a\")).test(\"a\")", "true"},
      {"new Counter", "undefined"},
      // A backslash before u is dropped and the four digits stay text.
      {"JSON.parse('\"\\\\u0041\"')", "\"u0041\""},
      {"JSON.parse('\"\\\\u0041\"').length", "5"},
      // NaN is no name: it reads as undefined, which isNaN counts as 0.
      {"NaN", "undefined"},
      {"isNaN(NaN)", "false"},
      {"isNaN(parseInt(\"x\"))", "true"},
  };
  for (const auto& row : cases) {
    EXPECT_EQ(Gives(classes, row.first), row.second) << row.first;
    const bool listed = std::find(rows.begin(), rows.end(), row) != rows.end();
    EXPECT_TRUE(listed) << kReference << " has no row `" << row.first << "` | " << row.second;
  }
  // The chain after `new` never runs: no call of it reaches the engine and
  // nothing is written.
  const test::ScriptRun run = RunScript(classes + "x = new Counter(System.log(\"a\")).label(System.log(\"b\"));");
  EXPECT_TRUE(run.ok) << run.error;
  EXPECT_EQ(run.Var("x"), "undefined");
  EXPECT_TRUE(run.host_calls.empty());
  EXPECT_EQ(run.output, "");
}

}  // namespace
}  // namespace torvex
