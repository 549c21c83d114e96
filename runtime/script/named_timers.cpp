#include "runtime/script/named_timers.h"

#include <map>

#include "platform/clock.h"

namespace torvex {
namespace {

std::map<std::string, std::uint32_t>& Timers() {
  static std::map<std::string, std::uint32_t> timers;
  return timers;
}

std::uint32_t Tick32() { return static_cast<std::uint32_t>(NowMs()); }

}  // namespace

void StartTimer(const std::string& name) { Timers()[name] = Tick32(); }

void StopTimer(const std::string& name) { Timers().erase(name); }

std::uint32_t TimerElapsedMs(const std::string& name) {
  const auto it = Timers().find(name);
  return it == Timers().end() ? 0u : Tick32() - it->second;
}

void ClearTimers() { Timers().clear(); }

}  // namespace torvex
