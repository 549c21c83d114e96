// Value readers and path helpers of the eyecatch and scene-transition
// definitions and of their command arguments.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace torvex {

namespace data_path {
/// Cuts the extension after the last slash; else the path unchanged.
std::string StripExtension(std::string_view path);
}  // namespace data_path
/// folder + "/" + path with backslashes as slashes; the path alone when the
/// folder is empty.
std::string JoinDataPath(std::string_view folder, std::string_view path);
/// 1..260 bytes, none of `|+"*?<>`, relative form.
bool IsUsableAssetPath(std::string_view path);
/// A name of 1..max_bytes bytes, none of `|+"*?<>`, relative form.
bool IsUsableNameForm(std::string_view name, std::size_t max_bytes);
/// 1..10 bytes, optional sign then digits, within ±2000000000.
bool ParseDefinitionInt(std::string_view text, std::int32_t& value);
/// A decimal number; with a trailing `%`, that percentage of `reference`.
bool ParseDefinitionNumber(std::string_view text, double reference, double& value);
/// linear 0, smooth/ease 1, in 2, out 3, inout 4.
bool ParseCurveName(std::string_view text, std::int32_t& curve);
/// An optional `#` and six hex digits.
bool ParseHexColour(std::string_view text, std::int32_t& colour);
/// "<line> 行目: <message>"; answers false.
bool FormatLineError(int line, std::string_view message, std::string& error);
/// "<label> の値が読めません: <value>"; answers false.
bool FormatValueError(std::string_view label, std::string_view value, std::string& error);
/// 1/true/on/yes and 0/false/off/no, exactly.
bool ParseSwitchWord(std::string_view text, bool& value);
/// An integer 0..600000.
bool ParseMilliseconds(std::string_view text, std::int32_t& value);
/// The folder of `kind`, or `fallback` when none is configured.
std::string DataFolderOf(std::string_view kind, std::string_view fallback);

}  // namespace torvex
