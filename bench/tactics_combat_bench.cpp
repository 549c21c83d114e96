// Tactics combat resolution against plain formula evaluation. A round
// resolves 10,000 attacks with the built-in formulas (hit, critical and
// damage rolls on the battle stream, the defender's counter, experience in
// the expected-value mode), each on fresh copies of two fighters, and
// evaluates the built-in damage text 10,000 times through the one-off
// formula host. Reports microseconds per attack and per evaluation,
// "ratio" (attack over evaluation) of the first round, the median and
// range of 5 rounds, and the machine's one-minute load.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "bench/bench_figures.h"
#include "runtime/game2d/formula/rpg_formula_host.h"
#include "runtime/genres/rpgdb/rpg_database.h"
#include "runtime/genres/tacdb/tactics_database.h"
#include "runtime/genres/tactics/tactics_combat.h"

namespace {

constexpr int kTacBenchCount = 10000;

const std::map<std::string, std::string>& TacBenchTables() {
  static const std::map<std::string, std::string> tables = {
      {"table/tac_class", "id,name,hp_base,atk_base,def_base,agi_base,luk_base\nwar,W,60,14,6,10,20\n"},
      {"table/tac_actor", "id,name,class,lv\nhero,H,war,1\n"},
      {"table/tac_skill", "id,name,scope,kind,range\nattack,,one_enemy,physical,1\n"},
  };
  return tables;
}

torvex::tac::TacFighter TacBenchFighter(const char* name, std::int32_t x) {
  torvex::tac::TacFighter fighter;
  fighter.name = name;
  fighter.actor = "hero";
  fighter.x = x;
  fighter.hp = 1000000;
  fighter.hp_max = 1000000;
  // hp mp atk def mat mdf agi luk
  fighter.params = {60, 0, 14, 6, 0, 0, 10, 20};
  fighter.terrain_def = 1;
  fighter.terrain_avo = 5;
  return fighter;
}

void BM_TacticsCombatAttacks(benchmark::State& state) {
  using namespace torvex;
  const torvex::rpg::TableTextReader reader = [](const std::string& path, std::string* text, std::string*) {
    const auto it = TacBenchTables().find(path);
    if (it == TacBenchTables().end()) return false;
    *text = it->second;
    return true;
  };
  rpg::RpgDatabase rpgDb;
  rpgDb.Load("tac", reader);
  tac::TacticsDatabase db;
  tac::LoadTacticsDatabase(&db, "tac", reader, &rpgDb);
  tac::TacticsCombat combat(&rpgDb, &db);
  const tac::TacFighter attacker = TacBenchFighter("A", 0);
  const tac::TacFighter defender = TacBenchFighter("D", 1);

  rpg::FormulaNameTable names;
  rpg::RpgFormula plain;
  std::string error;
  plain.Compile("max(0, a.atk - b.def - t.def)", &names, &error, 0);
  rpg::RpgFormulaSimpleHost host;
  host.table = &names;
  host.values = {{"a.atk", 14}, {"b.def", 6}, {"t.def", 1}};

  std::vector<double> attack_us, formula_us, ratios;
  std::size_t eventCount = 0;
  double sum = 0;
  Pcg32 random;
  random.Seed(213);
  for (auto _ : state) {
    tac::TacticsCombatEvents events;
    events.entries.reserve(16);
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < kTacBenchCount; ++i) {
      tac::TacFighter a = attacker;
      tac::TacFighter d = defender;
      events.entries.clear();
      if (!combat.Attack(a, d, "", random, events)) state.SkipWithError("an attack was refused");
      eventCount += events.size();
    }
    const auto t1 = std::chrono::steady_clock::now();
    for (int i = 0; i < kTacBenchCount; ++i) sum += plain.Evaluate(&host, 0, false);
    const auto t2 = std::chrono::steady_clock::now();
    const double attackTime = std::chrono::duration<double, std::micro>(t1 - t0).count();
    const double formulaTime = std::chrono::duration<double, std::micro>(t2 - t1).count();
    attack_us.push_back(attackTime / kTacBenchCount);
    formula_us.push_back(formulaTime / kTacBenchCount);
    ratios.push_back(attackTime / formulaTime);
  }
  benchmark::DoNotOptimize(eventCount);
  benchmark::DoNotOptimize(sum);
  auto report = [&state](const char* name, const std::vector<double>& values) {
    state.counters[std::string(name) + "_median"] = torvex_bench::Median(values);
    state.counters[std::string(name) + "_min"] = *std::min_element(values.begin(), values.end());
    state.counters[std::string(name) + "_max"] = *std::max_element(values.begin(), values.end());
  };
  report("attack_us", attack_us);
  report("formula_us", formula_us);
  state.counters["ratio_first"] = ratios.front();
  report("ratio", ratios);
  state.counters["events_per_attack"] = static_cast<double>(eventCount) / (5.0 * kTacBenchCount);
  state.counters["load_1min"] = torvex_bench::OneMinuteLoad();
}

}  // namespace

BENCHMARK(BM_TacticsCombatAttacks)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_MAIN();
