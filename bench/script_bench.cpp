// One fixed workload in the script language, timed part by part: recursion,
// a numeric loop, string appends, a comparator sort and JSON round trips;
// the loop and the appends also as a run of the game watches them for a
// quit.
// When Lua 5.4 is present (TORVEX_BENCH_LUA) the same parts also run in Lua
// and a table of our time, Lua's time and the ratio ends the output.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "runtime/script/script_interpreter.h"
#include "runtime/script/script_parser.h"
#include "runtime/script/system_script_engine.h"

#if defined(TORVEX_BENCH_LUA)
#include <lua.hpp>
#endif

namespace {

using namespace torvex;

// Almost pure call overhead: fib(27) makes 635621 calls and gives 196418. Like every part, it
// leaves its answer in the global `r`, where the runner looks for it.
constexpr const char* kFib =
    "function fib(n) { if (n < 2) return n; return fib(n - 1) + fib(n - 2); }\n"
    "r = fib(27);";

// The product is taken before the remainder. Squares modulo 7 add up to 14 over each 7 steps, so
// 428571 full periods and the last three terms (0, 1, 4) give r = 5999999.
constexpr const char* kLoop =
    "sum = 0;\n"
    "for (let i = 0; i < 3000000; i++) { sum += i * i % 7; }\n"
    "r = sum;";

// Grows one global string by two characters at a time, ending with r = 400000. An engine that
// copied the whole string at each step would show it here.
constexpr const char* kAppend =
    "s = '';\n"
    "for (let i = 0; i < 200000; i++) { s += 'ab'; }\n"
    "r = s.length;";

// The fixed seed gives the same list on each run, starting with 207482415. Products stay below
// 3.7e13, which a double holds exactly, so the Lua part can sort the same numbers. The check looks
// only at the first and last pairs.
constexpr const char* kSort =
    "seed = 12345; list = [];\n"
    "for (let i = 0; i < 100000; i++) { seed = seed * 16807 % 2147483647; list.push(seed); }\n"
    "list.sort((a, b) => a - b);\n"
    "r = list[0] <= list[1] && list[99998] <= list[99999];";

// Builds {"k0":[0,0,"v"],"k1":[1,1,"v"],...} as text, with the closing brace added only at the
// first parse. In all there are 21 parses and 21 stringifies, the last of them for the length.
constexpr const char* kJson =
    "t = '{';\n"
    "for (let i = 0; i < 5000; i++) { if (i > 0) t += ','; t += '\"k' + i + '\":[' + i + ',' + (i % 7) + ',\"v\"]'; }\n"
    "o = JSON.parse(t + '}');\n"
    "for (let j = 0; j < 20; j++) { o = JSON.parse(JSON.stringify(o)); }\n"
    "r = JSON.stringify(o).length;";

// Returns null when the text does not parse; the message is dropped and RunPart reports a plain
// parse error.
std::shared_ptr<const StmtList> Parse(const char* text) {
  std::shared_ptr<const StmtList> program;
  std::string error;
  if (!ParseScriptText(text, &program, &error)) return nullptr;
  return program;
}

// `watched`: as a run of the game has it, every loop's back-edge asks the
// engine's quit request and the program's loop pump is installed (with no
// window here it lets nothing in when it comes due, every 20 ms).
void RunPart(benchmark::State& state, const char* text, bool watched = false) {
  // Parsed once, outside the timed loop, so the figures cover running the tree and not building
  // it.
  const std::shared_ptr<const StmtList> program = Parse(text);
  if (!program) {
    state.SkipWithError("parse error");
    return;
  }
  // The pump is not tied to an interpreter, so an unwatched part sets it to null explicitly;
  // otherwise one left by a watched part would stay installed.
  SetScriptLoopPump(watched ? &LetScriptMessagesInAtLoop : nullptr);
  std::string result;
  for (auto _ : state) {
    // A new interpreter for each iteration keeps globals such as `s` or `list` from carrying over.
    // Its construction is part of the measured time.
    ScriptInterpreter interpreter;
    interpreter.SetGlobal("JSON", MakeNamedObject("JSON"));
    interpreter.hostCall = [](const SimpleScript::Call&, std::string&) { return true; };
    if (watched) interpreter.quitRequested = [] { return IsQuitRequested(); };
    std::string output;
    interpreter.RunStatements(*program, output);
    // Kept as text because the label is set after the interpreter is gone.
    result = ValueToDisplayText(interpreter.ReadVariable(InternName("r")));
    benchmark::DoNotOptimize(result);
  }
  state.SetLabel("r = " + result);
}

// PrintComparison finds its medians by these function names, so renaming one means changing its
// table too.
void BM_ScriptFib27(benchmark::State& state) { RunPart(state, kFib); }
void BM_ScriptLoop3M(benchmark::State& state) { RunPart(state, kLoop); }
void BM_ScriptAppend200k(benchmark::State& state) { RunPart(state, kAppend); }
// Same text as the unwatched loop, so the difference between the two is the cost of the quit check
// and the pump.
void BM_ScriptLoop3MWatched(benchmark::State& state) { RunPart(state, kLoop, true); }
void BM_ScriptAppend200kWatched(benchmark::State& state) { RunPart(state, kAppend, true); }
void BM_ScriptSort100k(benchmark::State& state) { RunPart(state, kSort); }
void BM_ScriptJson5000x20(benchmark::State& state) { RunPart(state, kJson); }

// Each sample is one full run of the part. The five repetitions are what make the library compute
// aggregates, including the "median" that MedianReporter collects.
#define TORVEX_SCRIPT_BENCH(name) \
  BENCHMARK(name)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)->ReportAggregatesOnly(true)

TORVEX_SCRIPT_BENCH(BM_ScriptFib27);
TORVEX_SCRIPT_BENCH(BM_ScriptLoop3M);
TORVEX_SCRIPT_BENCH(BM_ScriptAppend200k);
TORVEX_SCRIPT_BENCH(BM_ScriptLoop3MWatched);
TORVEX_SCRIPT_BENCH(BM_ScriptAppend200kWatched);
TORVEX_SCRIPT_BENCH(BM_ScriptSort100k);
TORVEX_SCRIPT_BENCH(BM_ScriptJson5000x20);

#if defined(TORVEX_BENCH_LUA)

// The same parts in idiomatic Lua: local functions and variables, integer
// `for` loops, table.concat for text built piece by piece, and a small JSON
// codec (Lua has none built in).
constexpr const char* kLuaFib =
    "local function fib(n) if n < 2 then return n end return fib(n - 1) + fib(n - 2) end\n"
    "r = fib(27)";

// Lua's upper bound is inclusive, so 0 to 2999999 is the same 3000000 steps. `r` stays global,
// since RunLuaPart reads it with lua_getglobal.
constexpr const char* kLuaLoop =
    "local sum = 0\n"
    "for i = 0, 2999999 do sum = sum + i * i % 7 end\n"
    "r = sum";

// Collects the pieces and joins them once, so this measures table growth and one concat, not
// 200000 string appends.
constexpr const char* kLuaAppend =
    "local parts = {}\n"
    "for i = 1, 200000 do parts[#parts + 1] = 'ab' end\n"
    "local s = table.concat(parts)\n"
    "r = #s";

// The comparator returns a boolean where the script's returns a difference. Indices start at 1, so
// 99999 and 100000 are the script's 99998 and 99999.
constexpr const char* kLuaSort =
    "local seed, list = 12345, {}\n"
    "for i = 1, 100000 do seed = seed * 16807 % 2147483647; list[i] = seed end\n"
    "table.sort(list, function(a, b) return a < b end)\n"
    "r = list[1] <= list[2] and list[99999] <= list[100000]";

// encode appends pieces to `out`, joined once at the end. A table with an element 1, or an empty
// one, is written as an array, anything else as an object. decode returns the value and the
// position after it, which is how nested calls continue: in [0,"v"] a comma (44) after a value
// reads on, and any other byte ends the array. `json` is global because locals of this chunk are
// not visible to the one run next.
constexpr const char* kLuaJsonCodec = R"lua(
local escapes = { ['"'] = '\\"', ['\\'] = '\\\\', ['\n'] = '\\n', ['\r'] = '\\r', ['\t'] = '\\t' }
local unescapes = { n = '\n', r = '\r', t = '\t', b = '\b', f = '\f' }
local function quote(s) return '"' .. (s:gsub('[%c"\\]', escapes)) .. '"' end
local function encode(v, out)
  local kind = type(v)
  if kind == 'table' then
    if v[1] ~= nil or next(v) == nil then
      out[#out + 1] = '['
      for i = 1, #v do
        if i > 1 then out[#out + 1] = ',' end
        encode(v[i], out)
      end
      out[#out + 1] = ']'
    else
      out[#out + 1] = '{'
      local first = true
      for k, x in pairs(v) do
        if not first then out[#out + 1] = ',' end
        first = false
        out[#out + 1] = quote(k) .. ':'
        encode(x, out)
      end
      out[#out + 1] = '}'
    end
  elseif kind == 'string' then out[#out + 1] = quote(v)
  elseif kind == 'number' or kind == 'boolean' then out[#out + 1] = tostring(v)
  else out[#out + 1] = 'null' end
end
local function skip(s, i) return s:find('[^ \t\r\n]', i) or #s + 1 end
local decode
decode = function(s, i)
  i = skip(s, i)
  local c = s:byte(i)
  if c == 123 then -- {
    local object = {}
    i = skip(s, i + 1)
    if s:byte(i) == 125 then return object, i + 1 end
    while true do
      local key
      key, i = decode(s, i)
      i = skip(s, i) + 1 -- ':'
      object[key], i = decode(s, i)
      i = skip(s, i)
      c = s:byte(i)
      i = i + 1
      if c ~= 44 then return object, i end
    end
  elseif c == 91 then -- [
    local array, n = {}, 0
    i = skip(s, i + 1)
    if s:byte(i) == 93 then return array, i + 1 end
    while true do
      n = n + 1
      array[n], i = decode(s, i)
      i = skip(s, i)
      c = s:byte(i)
      i = i + 1
      if c ~= 44 then return array, i end
    end
  elseif c == 34 then -- "
    local j, parts = i + 1, nil
    while true do
      local e = s:find('["\\]', j)
      if s:byte(e) == 34 then
        if not parts then return s:sub(j, e - 1), e + 1 end
        parts[#parts + 1] = s:sub(j, e - 1)
        return table.concat(parts), e + 1
      end
      parts = parts or {}
      parts[#parts + 1] = s:sub(j, e - 1)
      local escaped = s:sub(e + 1, e + 1)
      parts[#parts + 1] = unescapes[escaped] or escaped
      j = e + 2
    end
  end
  local number = s:match('^-?[%d.eE+-]+', i)
  if number then return tonumber(number), i + #number end
  if s:sub(i, i + 3) == 'true' then return true, i + 4 end
  if s:sub(i, i + 4) == 'false' then return false, i + 5 end
  if s:sub(i, i + 3) == 'null' then return nil, i + 4 end
  error('bad JSON at ' .. i)
end
json = {
  encode = function(v) local out = {} encode(v, out) return table.concat(out) end,
  decode = function(s) return (decode(s, 1)) end,
}
)lua";

// Needs the codec loaded in the same state first. It makes the same 21 decodes and 21 encodes as
// the script part; pairs gives no fixed key order, but the length in `r` does not depend on it.
constexpr const char* kLuaJson =
    "local parts = {'{'}\n"
    "for i = 0, 4999 do\n"
    "  if i > 0 then parts[#parts + 1] = ',' end\n"
    "  parts[#parts + 1] = '\"k' .. i .. '\":[' .. i .. ',' .. (i % 7) .. ',\"v\"]'\n"
    "end\n"
    "parts[#parts + 1] = '}'\n"
    "local o = json.decode(table.concat(parts))\n"
    "for j = 0, 19 do o = json.decode(json.encode(o)) end\n"
    "r = #json.encode(o)";

// On failure Lua leaves the error value on top of the stack. Its text is copied into `error`,
// which therefore outlives the state; a value with no string form becomes "Lua error".
bool RunLua(lua_State* lua, const char* text, std::string* error) {
  if (luaL_dostring(lua, text) == LUA_OK) return true;
  *error = lua_tostring(lua, -1) ? lua_tostring(lua, -1) : "Lua error";
  return false;
}

void RunLuaPart(benchmark::State& state, const char* text, bool with_json) {
  std::string result;
  for (auto _ : state) {
    // A new state for each iteration, as RunPart does with its interpreter. Opening the libraries,
    // loading the codec and compiling the text all count towards the time here.
    lua_State* lua = luaL_newstate();
    luaL_openlibs(lua);
    std::string error;
    // The order matters: the codec runs first, and if it fails the part is not run and `error`
    // keeps the codec's message.
    const bool ok = (!with_json || RunLua(lua, kLuaJsonCodec, &error)) && RunLua(lua, text, &error);
    if (ok) {
      lua_getglobal(lua, "r");
      // Converts any kind of value, so the sort's boolean shows as "true". The string belongs to
      // Lua and has to be copied before the state is closed.
      result = luaL_tolstring(lua, -1, nullptr);
    }
    // Closed before the result is checked, so a failed run releases its state too.
    lua_close(lua);
    if (!ok) {
      state.SkipWithError(error.c_str());
      return;
    }
    benchmark::DoNotOptimize(result);
  }
  state.SetLabel("r = " + result);
}

void BM_LuaFib27(benchmark::State& state) { RunLuaPart(state, kLuaFib, false); }
void BM_LuaLoop3M(benchmark::State& state) { RunLuaPart(state, kLuaLoop, false); }
void BM_LuaAppend200k(benchmark::State& state) { RunLuaPart(state, kLuaAppend, false); }
void BM_LuaSort100k(benchmark::State& state) { RunLuaPart(state, kLuaSort, false); }
void BM_LuaJson5000x20(benchmark::State& state) { RunLuaPart(state, kLuaJson, true); }

TORVEX_SCRIPT_BENCH(BM_LuaFib27);
TORVEX_SCRIPT_BENCH(BM_LuaLoop3M);
TORVEX_SCRIPT_BENCH(BM_LuaAppend200k);
TORVEX_SCRIPT_BENCH(BM_LuaSort100k);
TORVEX_SCRIPT_BENCH(BM_LuaJson5000x20);

#endif  // TORVEX_BENCH_LUA

// The console output, keeping the median of every part for the table.
class MedianReporter final : public benchmark::ConsoleReporter {
 public:
  // Called by the library as results come in. Only the aggregate named "median" is stored, under
  // the bare function name without the iteration and repetition suffixes, in the benchmark's own
  // unit, milliseconds. The base call at the end still prints the usual rows.
  void ReportRuns(const std::vector<Run>& reports) override {
    for (const Run& run : reports) {
      if (run.aggregate_name == "median") medians[run.run_name.function_name] = run.GetAdjustedCPUTime();
    }
    ConsoleReporter::ReportRuns(reports);
  }
  std::map<std::string, double> medians;
};

// Pairs each script median with its Lua counterpart: 12.0 against 8.0 ms prints a ratio of 1.50.
// The watched parts have no Lua twin and do not appear.
void PrintComparison(const std::map<std::string, double>& medians) {
  struct Part {
    const char* name;
    const char* ours;
    const char* lua;
    const char* lua_form;
  };
  static const Part kParts[] = {
      {"fib(27)", "BM_ScriptFib27", "BM_LuaFib27", "plain Lua"},
      {"loop 3M", "BM_ScriptLoop3M", "BM_LuaLoop3M", "plain Lua"},
      {"append 200k", "BM_ScriptAppend200k", "BM_LuaAppend200k", "idiomatic: table.concat"},
      {"sort 100k", "BM_ScriptSort100k", "BM_LuaSort100k", "plain Lua"},
      {"JSON 5000x20", "BM_ScriptJson5000x20", "BM_LuaJson5000x20", "idiomatic: Lua JSON codec in bench"},
  };
  std::printf("\nMedian CPU time of 5 runs, ms (ratio = script / Lua; at most 1.0 is as fast or faster)\n");
  std::printf("%-14s %10s %10s %7s  %s\n", "part", "script", "Lua 5.4", "ratio", "Lua form");
  for (const Part& part : kParts) {
    const auto ours = medians.find(part.ours);
    const auto lua = medians.find(part.lua);
    // A part left out by a benchmark filter has no median, and its row is skipped.
    if (ours == medians.end()) continue;
    // Also keeps the division below from meeting a zero Lua time.
    if (lua == medians.end() || lua->second <= 0) {
      std::printf("%-14s %10.1f %10s %7s  %s\n", part.name, ours->second, "-", "-", "(Lua not built in)");
      continue;
    }
    std::printf("%-14s %10.1f %10.1f %7.2f  %s\n", part.name, ours->second, lua->second,
                ours->second / lua->second, part.lua_form);
  }
}

}  // namespace

int main(int argc, char** argv) {
  // Removes the flags the library knows from argv, so whatever is left for the next check is a
  // mistyped or unknown argument.
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  // Has to follow the run, which is what fills the reporter's medians.
  PrintComparison(reporter.medians);
  return 0;
}
