/*
 * Keeps start ticks by name in one process-wide table, with a budget that must be told of each
 * name added or removed.
 */
#include "runtime/script/named_timers.h"

#include <map>

#include "platform/clock.h"

namespace torvex {
namespace {

struct TimerTable {
  std::map<std::string, std::uint32_t> timers;
  StoreBudget budget{kTimerCap};
};

TimerTable& Table() {
  static TimerTable table;
  return table;
}

std::map<std::string, std::uint32_t>& Timers() { return Table().timers; }

std::uint32_t Tick32() { return static_cast<std::uint32_t>(NowMs()); }

}  // namespace

bool StartTimer(const std::string& name) {
  TimerTable& table = Table();
  const auto it = table.timers.find(name);
  // A restart adds no name, so it succeeds even when the table is full.
  if (it != table.timers.end()) {
    it->second = Tick32();
    return true;
  }
  if (!table.budget.AdmitName(table.timers.size(), false, name.size())) return false;
  table.timers.emplace(name, Tick32());
  return true;
}

void StopTimer(const std::string& name) {
  TimerTable& table = Table();
  if (table.timers.erase(name) != 0) table.budget.Change(name.size(), 0);
}

std::uint32_t TimerElapsedMs(const std::string& name) {
  // Unsigned subtraction survives one wrap of the tick: a start of 0xFFFFFFF0 read at 0x10 gives
  // 32 ms.
  const auto it = Timers().find(name);
  return it == Timers().end() ? 0u : Tick32() - it->second;
}

void ClearTimers() {
  Table().timers.clear();
  Table().budget.Reset();
}

}  // namespace torvex
