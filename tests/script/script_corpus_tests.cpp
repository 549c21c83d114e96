// Differential corpus: scripts whose host calls (with their line numbers),
// output, error text and top-level variables were recorded, and generated
// programs that take every operator through literals, variables and
// function parameters. Any change in what a script does shows as a diff.
// Set TORVEX_UPDATE_SCRIPT_CORPUS=1 to record the current behaviour.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "script_test_util.h"

namespace torvex::test {
namespace {

namespace fs = std::filesystem;

fs::path CorpusDir() {
  const char* data = std::getenv("TORVEX_TEST_DATA");
  return fs::path(data ? data : "tests/data") / "script" / "corpus";
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Everything a run shows, one record per line.
std::string Record(const std::string& script) {
  const ScriptRun run = RunScript(script);
  std::string out;
  for (const SimpleScript::Call& call : run.host_calls) {
    out += "call L" + std::to_string(call.line) + " " + call.object + "." + call.method + "(";
    for (std::size_t i = 0; i < call.args.size(); ++i) {
      if (i > 0) out += ", ";
      out += call.args[i].quoted ? "'" + call.args[i].text + "'" : call.args[i].text;
    }
    out += ")\n";
  }
  if (!run.output.empty()) out += "output " + run.output + (run.output.back() == '\n' ? "" : "\n");
  out += run.ok ? "ok\n" : "error " + run.error + "\n";
  for (const auto& [name, value] : run.vars) out += "var " + name + " = " + value + "\n";
  return out;
}

// Compares a record with (or, when asked, writes) its expected file.
void CheckRecord(const std::string& name, const std::string& actual) {
  const fs::path expected_path = CorpusDir() / (name + ".expected");
  if (std::getenv("TORVEX_UPDATE_SCRIPT_CORPUS")) {
    std::ofstream(expected_path, std::ios::binary) << actual;
    return;
  }
  ASSERT_TRUE(fs::exists(expected_path)) << expected_path;
  EXPECT_EQ(ReadFile(expected_path), actual) << name;
}

void CheckAgainstRecord(const std::string& name, const std::string& script) { CheckRecord(name, Record(script)); }

TEST(ScriptCorpus, RecordedScriptsBehaveAsRecorded) {
  std::vector<fs::path> scripts;
  for (const fs::directory_entry& entry : fs::directory_iterator(CorpusDir())) {
    if (entry.path().extension() == ".js") scripts.push_back(entry.path());
  }
  std::sort(scripts.begin(), scripts.end());
  ASSERT_GE(scripts.size(), 4u);
  for (const fs::path& script : scripts) CheckAgainstRecord(script.stem().string(), ReadFile(script));
}

TEST(ScriptCorpus, SampleGameSystemScriptsBehaveAsRecorded) {
  const fs::path folder = fs::path(TORVEX_SOURCE_ROOT) / "examples" / "sample" / "script" / "system";
  std::vector<fs::path> scripts;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) scripts.push_back(entry.path());
  std::sort(scripts.begin(), scripts.end());
  std::string combined;
  for (const fs::path& script : scripts) {
    combined += "== " + script.filename().string() + "\n" + Record(ReadFile(script));
  }
  ASSERT_FALSE(scripts.empty());
  CheckRecord("sample_system", combined);
}

// Operand texts of the generated programs: numbers (integral, fractional,
// negative, zero), strings (numeric, empty, plain), and the other kinds.
const char* const kOperands[] = {"0",     "1",    "-2.5", "7",  "'3'", "'ab'", "''",
                                 "true",  "false", "null", "undefined", "[1]", "{a: 1}"};
const char* const kBinary[] = {"+",  "-",  "*",  "/",  "%",  "**", "&",  "|",  "^",  "<<", ">>", ">>>",
                               "==", "!=", "<",  ">",  "<=", ">=", "&&", "||", "??"};
const char* const kUnary[] = {"-", "!", "~", "typeof "};
const char* const kCompound[] = {"+=", "-=", "*=", "/=", "%="};

TEST(ScriptCorpus, GeneratedOperatorProgramsBehaveAsRecorded) {
  // Each operator on literals, on top-level variables and on parameters
  // (the evaluator answers these through different paths).
  std::string literal;
  std::string variables;
  std::string parameters;
  int index = 0;
  for (std::size_t n = 0; n < std::size(kBinary); ++n) {
    const std::string op = kBinary[n];
    for (const char* left : kOperands) {
      for (const char* right : kOperands) {
        literal += "System.p(" + std::to_string(index) + ", (" + left + ") " + op + " (" + right + "));\n";
        variables += "x = " + std::string(left) + "; y = " + right + "; System.p(" + std::to_string(index) +
                     ", x " + op + " y);\n";
        ++index;
      }
    }
    const std::string function = "f" + std::to_string(n);
    parameters += "function " + function + "(p, q) { return p " + op + " q; }\n";
    for (const char* left : kOperands) {
      for (const char* right : kOperands) {
        parameters += "System.p(" + function + "(" + left + ", " + right + "));\n";
      }
    }
  }
  std::string unary;
  for (const char* op : kUnary) {
    for (const char* operand : kOperands) {
      unary += "System.p(" + std::string(op) + "(" + operand + "));\n";
      unary += "x = " + std::string(operand) + "; System.p(" + op + "x);\n";
    }
  }
  for (const char* op : kCompound) {
    for (const char* left : kOperands) {
      for (const char* right : kOperands) {
        unary += "x = " + std::string(left) + "; x " + op + " " + right + "; System.p(x);\n";
        unary += "function g() { let x = " + std::string(left) + "; x " + op + " " + right +
                 "; return x; } System.p(g());\n";
      }
    }
  }
  for (const char* operand : kOperands) {
    for (const char* step : {"x++", "x--", "++x", "--x"}) {
      unary += "x = " + std::string(operand) + "; System.p(" + step + ", x);\n";
    }
  }
  CheckAgainstRecord("generated_literal", literal);
  CheckAgainstRecord("generated_variables", variables);
  CheckAgainstRecord("generated_parameters", parameters);
  CheckAgainstRecord("generated_unary", unary);
}

TEST(ScriptCorpus, GeneratedOperandShapesBehaveAsRecorded) {
  // Each operator with a variable and a literal, a literal and a variable,
  // calls on both sides, in conditions, negated and assigned; compound
  // assignments to a variable of the calling frame.
  std::string shapes = "function id(v) { return v; }\n";
  int index = 0;
  for (const char* op : kBinary) {
    for (const char* left : kOperands) {
      for (const char* right : kOperands) {
        const std::string l = left;
        const std::string r = right;
        const std::string o = std::string(" ") + op + " ";
        shapes += "x = " + l + "; y = " + r + "; System.p(" + std::to_string(index++) + ", x" + o + "(" + r +
                  "), (" + l + ")" + o + "y, id(x)" + o + "id(y), (x" + o + "y) ? 1 : 0, !(x" + o + "(" + r +
                  ")), z = id(x)" + o + "(" + r + "), z);\n";
      }
    }
  }
  for (const char* op : kCompound) {
    for (const char* left : kOperands) {
      for (const char* right : kOperands) {
        shapes += "x = " + std::string(left) + "; function k() { x " + op + " " + right +
                  "; return x; } System.p(k(), x);\n";
      }
    }
  }
  CheckAgainstRecord("generated_shapes", shapes);
}

}  // namespace
}  // namespace torvex::test
