// Author formulas: 200 RPG-dialect formulas (five battle-rule shapes with
// 40 sets of constants each) evaluated against a host that reads variables
// by index, next to the same expressions written in C++ over the same
// values. Reports nanoseconds per evaluation of each side, "ratio"
// (formula over C++) of the first round, the median and range of 5 rounds,
// and the machine's one-minute load.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "bench/bench_figures.h"
#include "runtime/core/pcg32.h"
#include "runtime/game2d/formula/rpg_formula.h"

namespace {

// Two benchmarks measure the formula engine: one times evaluation, the other compilation. For
// evaluation, a shape number and a pair of constants give both a formula text, compiled once
// before the rounds, and a branch of NativeValue. Each pass refills the host's value array, and
// both sides then read that same array and add up their results. The sums must be equal for a
// round to count, so a change to a shape has to be made in the text and in the C++ alike. The
// compile benchmark uses sums of plain numbers and needs neither host nor names.
constexpr int kShapes = 5;
constexpr int kSetsPerShape = 40;
constexpr int kPasses = 2000;

// The order must match kSlotNames: a name's position there becomes the index the host is asked
// for, while NativeValue reads the same array through these constants. kSlots stays last because
// it sizes both arrays.
enum Slot { kAtk, kDef, kAgiA, kAgiB, kAvo, kElem, kGuard, kHp, kMhp, kLv, kMp, kSlots };
const char* const kSlotNames[kSlots] = {"a.atk", "b.def", "a.agi", "b.agi", "t.avo", "elem",
                                        "guard", "a.hp",  "a.mhp", "a.lv",  "a.mp"};

struct Constants {
  double k1;
  double k2;
};

// std::to_string writes six decimals, so the dot stops the zero trimming before it reaches whole
// digits: 10 becomes "10.000000", then "10.", then "10", and 0.3 becomes "0.3".
std::string Number(double v) {
  std::string text = std::to_string(v);
  while (text.back() == '0') text.pop_back();
  if (text.back() == '.') text.pop_back();
  return text;
}

std::string FormulaText(int shape, const Constants& k) {
  switch (shape) {
    case 0: return "max(0, a.atk * " + Number(k.k1) + " - b.def) * elem / (guard + " + Number(k.k2) + ")";
    case 1: return "clamp(0.85 + (a.agi - b.agi) / " + Number(k.k1) + " - t.avo / 100, 0.05, 1)";
    // k1 runs from 1 to 7, so this share is 0.1 to 0.7 and its short decimal text stands for the
    // same double as k1 / 10 in NativeValue.
    case 2: return "a.hp < a.mhp * " + Number(k.k1 / 10) + " ? a.lv * " + Number(k.k2) + " : floor(a.mp / 3 + " +
                   Number(k.k1) + ")";
    case 3: return "(a.atk > b.def && a.lv >= " + Number(k.k1) + " || guard == 0) ? " + Number(k.k2) + " : 0";
    default: return "round(abs(a.atk - b.def) * " + Number(k.k1) + " / 10) + min(a.lv, " + Number(k.k2) + ", 99)";
  }
}

// The engine's own choices for max, min and clamp, so both sides agree to the bit.
double MaxOf(double a, double b) { return b > a ? b : a; }
double MinOf(double a, double b) { return b < a ? b : a; }
double ClampOf(double x, double lo, double hi) {
  const double t = hi < x ? hi : x;
  return lo > t ? lo : t;
}
double DivOf(double a, double b) { return b == 0.0 ? 0.0 : a / b; }

double NativeValue(int shape, const Constants& k, const double* v) {
  switch (shape) {
    // With atk 100, def 50, elem 2, guard 1, k1 2 and k2 1 this is (200 - 50) * 2 / (1 + 1) = 150.
    // The product is taken before the division, as the text reads from left to right; another
    // grouping could round differently.
    case 0: return DivOf(MaxOf(0, v[kAtk] * k.k1 - v[kDef]) * v[kElem], v[kGuard] + k.k2);
    case 1: return ClampOf(0.85 + DivOf(v[kAgiA] - v[kAgiB], k.k1) - DivOf(v[kAvo], 100), 0.05, 1);
    case 2: return v[kHp] < v[kMhp] * (k.k1 / 10) ? v[kLv] * k.k2 : std::floor(DivOf(v[kMp], 3) + k.k1);
    case 3: return ((v[kAtk] > v[kDef] && v[kLv] >= k.k1) || v[kGuard] == 0) ? k.k2 : 0;
    // std::round takes halves away from zero, so a difference of 5 with k1 1 gives 0.5 and rounds
    // to 1.
    default: return std::round(DivOf(std::fabs(v[kAtk] - v[kDef]) * k.k1, 10)) + MinOf(v[kLv], MinOf(k.k2, 99));
  }
}

// The shapes call no other formula and draw no random number, so only Variable supplies data to
// them. The values are public so that the benchmark can refill them and hand the same array to
// NativeValue.
class BenchFormulaHost final : public torvex::rpg::IRpgFormulaHost {
 public:
  double Variable(int index) override { return index >= 0 && index < kSlots ? values[index] : 0.0; }
  double CallFormula(const std::string& /*name*/, int /*depth*/) override { return 0.0; }
  torvex::Pcg32* Random() override { return &random; }

  double values[kSlots] = {};
  torvex::Pcg32 random;
};

void BM_FormulasAgainstCpp(benchmark::State& state) {
  torvex::rpg::FormulaNameTable table;
  for (const char* name : kSlotNames) {
    // The index is taken before the name is appended, so "a.atk" gets 0, equal to kAtk.
    table.index.emplace(name, static_cast<int>(table.names.size()));
    table.names.emplace_back(name);
  }
  std::vector<torvex::rpg::RpgFormula> formulas;
  // Kept in step with formulas, entry for entry: adding doubles in another order could change the
  // last bits and fail the comparison of sums.
  std::vector<std::pair<int, Constants>> natives;
  for (int shape = 0; shape < kShapes; ++shape) {
    for (int set = 0; set < kSetsPerShape; ++set) {
      // Set 9, for example, gives k1 = 1 + 2 = 3 and k2 = 1 + 4 = 5. Neither is ever below 1, so
      // the divisors k1 and guard + k2 stay above zero.
      const Constants k{1.0 + set % 7, 1.0 + set % 5};
      torvex::rpg::RpgFormula formula;
      std::string error;
      if (!formula.Compile(FormulaText(shape, k), &table, &error, 0)) {
        state.SkipWithError(error.c_str());
        return;
      }
      formulas.push_back(std::move(formula));
      natives.emplace_back(shape, k);
    }
  }
  BenchFormulaHost host;
  torvex::Pcg32 values_rng;
  std::vector<double> formula_ns;
  std::vector<double> native_ns;
  std::vector<double> ratios;
  // 200 formulas times 2000 passes: 400,000 evaluations on each side per round.
  const double evaluations = static_cast<double>(formulas.size()) * kPasses;
  for (auto _ : state) {
    double formula_sum = 0.0;
    double native_sum = 0.0;
    double formula_s = 0.0;
    double native_s = 0.0;
    for (int pass = 0; pass < kPasses; ++pass) {
      // Drawn before the clock starts, and from a generator that outlives the rounds, so later
      // rounds go on with its sequence instead of replaying the first.
      for (double& v : host.values) v = static_cast<double>(Pcg32NextBelow(values_rng, 200));
      const auto start = std::chrono::steady_clock::now();
      // One pair of clock reads spans all 200 evaluations, which spreads the cost of reading the
      // clock thinly over them.
      for (const auto& formula : formulas) formula_sum += formula.Evaluate(&host, 0, false);
      const auto middle = std::chrono::steady_clock::now();
      for (const auto& [shape, k] : natives) native_sum += NativeValue(shape, k, host.values);
      const auto end = std::chrono::steady_clock::now();
      benchmark::DoNotOptimize(native_sum);
      formula_s += std::chrono::duration<double>(middle - start).count();
      native_s += std::chrono::duration<double>(end - middle).count();
    }
    // An exact comparison, with no tolerance. Returning here also keeps the code below from taking
    // front() and min_element of empty vectors.
    if (formula_sum != native_sum) {
      state.SkipWithError("the formulas and the C++ expressions gave different sums");
      return;
    }
    formula_ns.push_back(formula_s * 1e9 / evaluations);
    native_ns.push_back(native_s * 1e9 / evaluations);
    ratios.push_back(formula_s / native_s);
  }
  state.counters["formula_ns_median"] = torvex_bench::Median(formula_ns);
  state.counters["formula_ns_min"] = *std::min_element(formula_ns.begin(), formula_ns.end());
  state.counters["formula_ns_max"] = *std::max_element(formula_ns.begin(), formula_ns.end());
  state.counters["cpp_ns_median"] = torvex_bench::Median(native_ns);
  state.counters["cpp_ns_min"] = *std::min_element(native_ns.begin(), native_ns.end());
  state.counters["cpp_ns_max"] = *std::max_element(native_ns.begin(), native_ns.end());
  state.counters["ratio_first"] = ratios.front();
  state.counters["ratio_median"] = torvex_bench::Median(ratios);
  state.counters["ratio_min"] = *std::min_element(ratios.begin(), ratios.end());
  state.counters["ratio_max"] = *std::max_element(ratios.begin(), ratios.end());
  state.counters["formulas"] = static_cast<double>(formulas.size());
  state.counters["load_1min"] = torvex_bench::OneMinuteLoad();
}
BENCHMARK(BM_FormulasAgainstCpp)->Unit(benchmark::kMillisecond)->Iterations(5);

// "1 + 2 + ... " with `terms` numbers: the time of one compile.
double CompileSeconds(int terms) {
  std::string text = "1";
  // Single digits make each further term four characters long, so 400 terms give 1,597 characters
  // and 4,000 give 15,997, about ten times as many. The text is built before the clock starts.
  for (int i = 1; i < terms; ++i) text += " + " + std::to_string(i % 10);
  torvex::rpg::FormulaNameTable table;
  torvex::rpg::RpgFormula formula;
  std::string error;
  const auto start = std::chrono::steady_clock::now();
  const bool compiled = formula.Compile(text, &table, &error, 0);
  const auto end = std::chrono::steady_clock::now();
  benchmark::DoNotOptimize(compiled);
  return std::chrono::duration<double>(end - start).count();
}

// Compiling a formula ten times as long takes about ten times as long:
// "ratio" (4,000 numbers over 400) near 10, not near 100 as when every
// number counted the characters before it.
void BM_FormulaCompileScales(benchmark::State& state) {
  std::vector<double> ratios;
  for (auto _ : state) {
    double short_s = 0.0;
    double long_s = 0.0;
    // Short and long compiles alternate, so a slow spell of the machine tends to fall on both
    // sums; the ratio is taken from the totals of 20 passes.
    for (int pass = 0; pass < 20; ++pass) {
      short_s += CompileSeconds(400);
      long_s += CompileSeconds(4000);
    }
    ratios.push_back(long_s / short_s);
  }
  state.counters["ratio_first"] = ratios.front();
  state.counters["ratio_median"] = torvex_bench::Median(ratios);
  state.counters["ratio_min"] = *std::min_element(ratios.begin(), ratios.end());
  state.counters["ratio_max"] = *std::max_element(ratios.begin(), ratios.end());
  state.counters["load_1min"] = torvex_bench::OneMinuteLoad();
}
BENCHMARK(BM_FormulaCompileScales)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
