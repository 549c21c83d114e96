// Line reading and small checks shared by the eyecatch and scene-transition
// definitions and their players.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace torvex {

/// Splits one definition line. Space, tab, CR and LF separate tokens; a token
/// that begins with `#`, `;` or `//` ends the line; a token that begins with
/// `"` runs to the next `"` (both dropped). At most `max_tokens` tokens are
/// read. False when a quote is not closed.
bool TokenizeDefinitionLine(std::string_view line, std::vector<std::string>& tokens, std::size_t max_tokens = 17);

/// True for an empty rule, a rule picture, or `@` with a known built-in rule
/// name (`blinds_N`, `vblinds_N`, `shatter_N` with N 2..64 included).
bool IsKnownBuiltinRule(std::string_view rule);

/// Which parts of the screen a transition or eyecatch hides.
struct HideFlags {
  bool message = false;
  bool menubar = false;
};
/// Reads "message,menubar" style lists; the flags are written only on success.
bool ParseHideList(HideFlags& flags, std::string_view text);

}  // namespace torvex
