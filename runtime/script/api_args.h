// The argument kit of the system-script API methods: argument i of a call
// with a default, and the keyword and colour texts several methods accept.
// Nothing here fails: an unreadable argument gives the caller's default.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/bind/simple_script_call.h"

namespace torvex {

class SystemScriptEngine;

using ApiArgs = std::vector<ScriptArg>;

/// The argument's text as methods read it (ScriptArg::ToText).
std::string ScriptArgText(const ScriptArg& arg);
/// Trims, then removes one pair of matching outer quotes and resolves escapes.
std::string ArgValueText(std::string_view text);
/// Backslash escapes: \" \' \\ \n \r \t, any other byte after a backslash
/// stands for itself; a trailing backslash is kept.
std::string UnescapeText(std::string_view text);

/// ScriptArgText of argument i; empty when absent.
std::string ApiArgText(const ApiArgs& args, std::size_t i);
/// The argument's text exactly as stored; empty when absent.
std::string ApiArgRawText(const ApiArgs& args, std::size_t i);
int ApiArgInt(const ApiArgs& args, std::size_t i, int d);
double ApiArgDouble(const ApiArgs& args, std::size_t i, double d);
float ApiArgFloat(const ScriptArg& arg, float d);
bool ApiArgBool(const ApiArgs& args, std::size_t i, bool d);
/// `#hex` or `0xhex` read as a number, else the decimal value; d when the
/// argument is absent, unreadable or 0.
std::int32_t ApiArgColor(const ApiArgs& args, std::size_t i, std::int32_t d);
/// ApiArgColor on the text as stored.
std::int32_t ApiArgColorRaw(const ApiArgs& args, std::size_t i, std::int32_t d);
/// `#RRGGBB` made opaque; any other text as ApiArgColorRaw.
std::int32_t ApiArgOpaqueColor(const ApiArgs& args, std::size_t i, std::int32_t d);
/// Stores value in the engine's int variable named by argument i.
void SetIntVarFromArg(SystemScriptEngine& engine, const ApiArgs& args, std::size_t i, int value);

/// A list argument: `[a, "b,c", 'd']` gives its items, any other text one item.
std::vector<std::string> ParseArgList(const ScriptArg& arg);
/// `#RRGGBB` (opaque) or `#AARRGGBB`, read up to the first byte that is no
/// hex digit; d when empty or of another length.
std::int32_t ParseColorString(std::string_view text, std::int32_t d);
/// Exactly `#RRGGBB` (opaque) or `#AARRGGBB`; false leaves `colour`.
bool ParseHashColor(std::string_view text, std::uint32_t* colour);
/// As ParseHashColor, also with a `0x` prefix.
bool ParsePrefixedColor(std::string_view text, std::uint32_t* colour);
/// "text" -> 0, "line" -> 1 (blanks dropped, any case); false leaves `mode`.
bool ParseReadKeyMode(std::string_view text, int* mode);
/// "line" for 1, "text" otherwise.
std::string ReadKeyModeName(int mode);
/// A title colour: `#` and hex digits up to the first other byte (the last
/// eight count; a text shorter than 8 bytes is made opaque); any other text
/// gives `fallback`.
std::uint32_t ParseColorArgument(std::string_view text, std::int32_t fallback);
/// 0 left, 1 centre, 2 right, -1 unknown.
int ParseTextAlign(std::string_view text);
/// 0 none, 1 system, 2 resource, 3 image, or the number written; 0 when
/// unreadable.
int ParseDialogType(std::string_view text);

/// "Live2D.<method> ok" or " failed"; answers ok.
bool Live2DReply(std::string_view method, bool ok, std::string* text);
/// "Steam.<method> ok" or " failed"; answers true.
bool SteamReply(std::string_view method, bool ok, std::string* text);

/// Shortest "%.*f" text (0 to 9 decimals) that reads back as x, else "%.9g".
std::string FormatFloatShortest(float x);

}  // namespace torvex
