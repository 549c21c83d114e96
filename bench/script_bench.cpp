// One fixed workload in the script language, timed part by part: recursion,
// a numeric loop, string appends, a comparator sort and JSON round trips.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "runtime/script/script_interpreter.h"
#include "runtime/script/script_parser.h"

namespace {

using namespace torvex;

constexpr const char* kFib =
    "function fib(n) { if (n < 2) return n; return fib(n - 1) + fib(n - 2); }\n"
    "r = fib(27);";

constexpr const char* kLoop =
    "sum = 0;\n"
    "for (let i = 0; i < 3000000; i++) { sum += i * i % 7; }\n"
    "r = sum;";

constexpr const char* kAppend =
    "s = '';\n"
    "for (let i = 0; i < 200000; i++) { s += 'ab'; }\n"
    "r = s.length;";

constexpr const char* kSort =
    "seed = 12345; list = [];\n"
    "for (let i = 0; i < 100000; i++) { seed = seed * 16807 % 2147483647; list.push(seed); }\n"
    "list.sort((a, b) => a - b);\n"
    "r = list[0] <= list[1] && list[99998] <= list[99999];";

constexpr const char* kJson =
    "t = '{';\n"
    "for (let i = 0; i < 5000; i++) { if (i > 0) t += ','; t += '\"k' + i + '\":[' + i + ',' + (i % 7) + ',\"v\"]'; }\n"
    "o = JSON.parse(t + '}');\n"
    "for (let j = 0; j < 20; j++) { o = JSON.parse(JSON.stringify(o)); }\n"
    "r = JSON.stringify(o).length;";

std::shared_ptr<const StmtList> Parse(const char* text) {
  std::shared_ptr<const StmtList> program;
  std::string error;
  if (!ParseScriptText(text, &program, &error)) return nullptr;
  return program;
}

void RunPart(benchmark::State& state, const char* text) {
  const std::shared_ptr<const StmtList> program = Parse(text);
  if (!program) {
    state.SkipWithError("parse error");
    return;
  }
  std::string result;
  for (auto _ : state) {
    ScriptInterpreter interpreter;
    interpreter.SetGlobal("JSON", MakeNamedObject("JSON"));
    interpreter.hostCall = [](const SimpleScript::Call&, std::string&) { return true; };
    std::string output;
    interpreter.RunStatements(*program, output);
    result = ValueToDisplayText(interpreter.ReadVariable(InternName("r")));
    benchmark::DoNotOptimize(result);
  }
  state.SetLabel("r = " + result);
}

void BM_ScriptFib27(benchmark::State& state) { RunPart(state, kFib); }
void BM_ScriptLoop3M(benchmark::State& state) { RunPart(state, kLoop); }
void BM_ScriptAppend200k(benchmark::State& state) { RunPart(state, kAppend); }
void BM_ScriptSort100k(benchmark::State& state) { RunPart(state, kSort); }
void BM_ScriptJson5000x20(benchmark::State& state) { RunPart(state, kJson); }

BENCHMARK(BM_ScriptFib27)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ScriptLoop3M)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ScriptAppend200k)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ScriptSort100k)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ScriptJson5000x20)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
