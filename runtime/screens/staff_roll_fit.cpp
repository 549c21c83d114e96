/*
 * Works backwards from a wanted duration to a scroll speed. FitStaffRollSpeed splits the strips
 * into still cuts and scrolled ones, takes away the time that does not depend on the speed, and
 * divides the remaining distance by the remaining time. The shared layout lives in
 * GetStaffRollLayout, but the fit reads just the layout passed to it.
 */
#include "runtime/screens/staff_roll_fit.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "runtime/core/diag_log.h"

namespace torvex {

StaffRollLayout& GetStaffRollLayout() {
  static StaffRollLayout layout;
  return layout;
}

std::int32_t FitStaffRollSpeed(const StaffRollLayout& layout, std::int32_t total_ms) {
  const std::int64_t n = static_cast<std::int64_t>(layout.strip_heights.size());
  if (n == 0 || total_ms <= 0) return 0;
  std::int64_t cuts = 0;  // strips shown as still cuts before the scroll
  if (layout.mode == 1) {
    cuts = n;
  } else if (layout.mode == 2 || layout.mode == 3) {
    cuts = std::max<std::int64_t>(1, n / 3);
  }
  std::int64_t travel = 0;
  if (cuts < n) {
    for (std::int64_t i = cuts; i < n; ++i) travel += layout.strip_heights[static_cast<std::size_t>(i)];
  }
  const std::int64_t cut_fade = std::max(layout.cut_fade_ms, 100);
  const std::int64_t cut_hold = std::max(layout.cut_hold_ms, 100);
  std::int64_t fixed = cuts * (cut_hold + 2 * cut_fade);
  if (layout.ending_loaded) fixed += static_cast<std::int64_t>(layout.ending_ms) + 800;
  if (layout.fade_out_loaded && layout.fade_out_ms > 0) {
    fixed += static_cast<std::int64_t>(layout.fade_out_ms) + layout.fade_out_extra_ms;
  }
  // With strips of 1000, 2000 and 3000 pixels in mode 2, default timings and no images, fixed is
  // 4000 and travel is 5000; a total of 64000 leaves 60000 ms for 5720 pixels, so the speed is 95.
  const std::int64_t left = total_ms - fixed;
  if (left <= 0 || travel + 720 > std::numeric_limits<std::int32_t>::max()) return 0;
  const std::int64_t distance = travel + 720;
  const double speed_real = std::floor(static_cast<double>(distance) * 1000.0 / static_cast<double>(left) + 0.5);
  // Limited before the cast, because converting a double outside the int32 range is undefined.
  const std::int32_t speed = static_cast<std::int32_t>(std::min(speed_real, 2147483647.0));
  char line[200];
  std::snprintf(line, sizeof line,
                "[StaffRoll] fit: total=%dms fixed=%lldms travel=%lldpx -> speed=%dpx/s (mode=%d cut=%lld)", total_ms,
                static_cast<long long>(fixed), static_cast<long long>(distance), speed, layout.mode,
                static_cast<long long>(cuts));
  DiagLog::Write(line);
  return speed <= 0 ? 1 : speed;
}

}  // namespace torvex
