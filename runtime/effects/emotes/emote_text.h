// The readings every emote input shares: item lists, blanks, numbers,
// colours and layer names. Scenario arguments, script arguments, text tags,
// table rows and definition values all go through these, so a value one
// entry point accepts is accepted by every other. No state.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace torvex::emote {

/// Items split at spaces and tabs outside double quotes; quotes are dropped
/// and a quoted empty pair gives an empty item. At most 64 items.
std::vector<std::string> TokenizeEmoteArgs(std::string_view text);
/// Without leading and trailing space, tab, LF, VT, FF and CR.
std::string TrimAscii(std::string_view text);
/// The whole trimmed text (1..32 bytes) as a finite decimal or hex number.
bool ParseEmoteNumber(std::string_view text, double* value);
/// "#RRGGBB", "#AARRGGBB" or the same after "0x"; ARGB out. Transparent black
/// is stored as 1 because 0 means "no colour".
bool ParseEmoteColor(std::string_view text, std::uint32_t* argb);
/// 0 chara, 1 front, 2 top, -1 for any other name.
int ParseEmoteLayer(std::string_view text);

}  // namespace torvex::emote
