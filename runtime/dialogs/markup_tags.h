// Small text helpers of the dialogs: text without its markup tags (also for
// texts shown outside the message window: save-slot texts, backlog entries,
// speech), character splitting, truncation and the ARGB colour rule.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace torvex {

/// Removes "<name>", "</name>" and "<name=value>" tags (names of ASCII
/// letters; a valued tag only when its '>' lies within 256 bytes of the '<').
/// Any other '<' stays as it is.
std::string StripMarkupTags(std::string_view text);

/// One string a character. The lead byte gives the length (0xF0 and up 4,
/// 0xE0..0xEF 3, 0xC0..0xDF 2, else 1); a character cut short by the end of
/// the text, and any stray byte, is one single byte. Continuation bytes are
/// not checked.
std::vector<std::string> SplitUtf8Characters(std::string_view text);

/// The text unchanged when `count` is 0 or it has at most `count`
/// characters; else its first count - 1 characters and "…".
std::string TruncateWithEllipsis(std::string_view text, std::size_t count);

/// "#RRGGBB" (opaque) or "#AARRGGBB" as 0xAARRGGBB; any other text, blanks
/// included, gives `fallback`.
std::uint32_t ParseArgbColorText(std::string_view text, std::uint32_t fallback);

}  // namespace torvex
