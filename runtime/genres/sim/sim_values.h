// Readers of one value of the sim data file: whole numbers, ranges, colours,
// comma lists, month/week lists, effect lists and spot reactions. Every
// reader trims its text first with TrimBlanksWide (ASCII blanks and
// ideographic spaces).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/genres/sim/sim_data.h"

namespace torvex {

/// The text with A-Z folded to a-z, other bytes unchanged.
std::string LowerAsciiMove(std::string text);
/// The trimmed, non-empty pieces between the separators, in order.
std::vector<std::string> SplitTrimmed(std::string_view text, char separator);
/// An optional sign and decimal digits, -1000000000 to 1000000000.
bool ParseSimInt(std::string_view text, std::int32_t& value);
/// A number, or two numbers joined by '~' in either order.
bool ParseSimRange(std::string_view text, SimRange& range);
/// Six (alpha FF) or eight hex digits, one leading '#' allowed.
bool ParseSimColor(std::string_view text, std::uint32_t& argb);
/// "month/week" pieces joined by ','; an empty list fails.
bool ParseMonthWeekList(std::string_view text, std::vector<SimMonthWeek>& list);
/// "target op amount" pieces joined by ','; the message names the bad piece.
bool ParseSimEffects(std::string_view text, std::vector<SimEffect>& list, std::string& error);
/// Effects whose targets are spot IDs; '-' negates the range. On failure the
/// list keeps its old content.
bool ParseSpotReactions(std::string_view text, std::vector<SimSpotReaction>& list,
                        std::string& error);

}  // namespace torvex
