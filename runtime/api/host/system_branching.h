// The timeline definitions of System.timeline, the waits between their steps
// and the process arguments that System.switchArg reads.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace torvex {

struct TimelineStep {
  bool absolute = false;  ///< an `at` time was given
  std::int32_t at = 0;    ///< ms from the start of the timeline
  std::int32_t wait = 0;  ///< ms after the previous step
  std::string code;
};

/// The steps of `{ wait: 100, code: "..." } { at: 150, code: ... }`; a step
/// without its closing brace is dropped.
std::vector<TimelineStep> ParseTimeline(std::string_view text);

/// The delay before each step, in order (never negative).
std::vector<std::int64_t> TimelineDelays(const std::vector<TimelineStep>& steps);

/// The message-pumping wait of the API rows (or the host surroundings' wait).
void ApiWaitMs(int ms);

/// The process argument at `index` (0 is the program path); false when out of
/// range.
bool ReadProcessArgument(int index, std::string* out);

}  // namespace torvex
