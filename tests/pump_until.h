// Waiting on a real window system in tests: pump its events until a
// condition holds, never a fixed sleep.
#pragma once

#include <cstdint>

#include "platform/clock.h"
#include "platform/pump.h"

namespace torvex::testing {

/// Pumps until `done()` holds; false when it still does not after
/// `limit_us` of real time (5 s by default).
template <typename Fn>
bool PumpUntil(Fn done, std::uint64_t limit_us = 5'000'000) {
  const std::uint64_t start = RealNowUs();
  while (!done()) {
    if (RealNowUs() - start > limit_us) return false;
    WaitEventOrMessage(nullptr, 10);
  }
  return true;
}

}  // namespace torvex::testing
