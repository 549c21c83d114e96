// The staff-roll layout that fixes how long a roll takes: the strips added
// by StaffRoll.addPage and the timing settings. The speed fit answers the
// scroll speed that makes the roll last a given time. Main thread only.
#pragma once

#include <cstdint>
#include <vector>

namespace torvex {

struct StaffRollLayout {
  std::vector<std::int32_t> strip_heights;  ///< pixels, in order of addPage
  std::int32_t mode = 0;                    ///< StaffRoll.setMode
  std::int32_t cut_fade_ms = 900;           ///< StaffRoll.setCutTiming (each at least 100)
  std::int32_t cut_hold_ms = 2200;
  bool ending_loaded = false;               ///< StaffRoll.setEnding image loaded
  std::int32_t ending_ms = 3000;
  bool fade_out_loaded = false;             ///< StaffRoll.setFadeOut image loaded
  std::int32_t fade_out_ms = 1200;
  std::int32_t fade_out_extra_ms = 900;
  bool running = false;
};

StaffRollLayout& GetStaffRollLayout();

/// Pixels per second that make the roll last total_ms: 0 when there are no
/// strips, the time is not positive or the fixed parts leave no time; at
/// least 1 otherwise. Logs the fit.
std::int32_t FitStaffRollSpeed(const StaffRollLayout& layout, std::int32_t total_ms);

}  // namespace torvex
