// Small text functions shared by the API host's method bodies. No state.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>


namespace torvex {

/// Without leading and trailing space, tab, LF, VT, FF and CR.
std::string TrimWhitespace(std::string_view text);
/// Without leading and trailing space, tab, CR and LF only.
std::string TrimAsciiBlanks(std::string_view text);
/// The pieces between "+", each trimmed of spaces and tabs; empty pieces dropped.
std::vector<std::string> SplitOnPlus(std::string_view text);
/// The pieces between "/", each trimmed as TrimWhitespace; empty pieces dropped.
std::vector<std::string> SplitOnSlash(std::string_view text);
/// The folder directly holding the file named before the first "+"
/// ("chara/alice/base.png+smile" gives "alice"); empty without a separator.
std::string PartFolderName(std::string_view spec);
/// The name cut at its last "."; unchanged without one.
std::string StripExtension(std::string_view name);
/// True when the text, after leading tags, begins with an opening bracket.
bool StartsWithOpeningBracket(std::string_view text);
/// "screen.size.<w>x<h>" with both above 0; false with both 0 otherwise.
bool ParseScreenSizeKey(std::string_view key, int* width, int* height);
/// The pieces between "|", untrimmed; empty pieces dropped.
std::vector<std::string> SplitPipeList(std::string_view text);

}  // namespace torvex
