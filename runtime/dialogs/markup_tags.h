// Text without its markup tags, for texts shown outside the message window
// (save-slot texts, backlog entries, speech).
#pragma once

#include <string>
#include <string_view>

namespace torvex {

/// Removes "<name>", "</name>" and "<name=value>" tags (names of ASCII
/// letters; a valued tag only when its '>' lies within 256 bytes of the '<').
/// Any other '<' stays as it is.
std::string StripMarkupTags(std::string_view text);

}  // namespace torvex
