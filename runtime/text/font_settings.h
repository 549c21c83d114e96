// The message font settings that the system save stores, the family alias
// table, the message window's fonts and the choice-list font style.
// Main thread only (the generation counter is atomic).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "runtime/save/system/font_settings_record.h"

namespace torvex {

/// Applies the process-wide record to the message window's fonts and style.
void ApplyFontSettings();
/// Reloads the process-wide record from the system save; true when saved
/// settings were found.
bool LoadFontSettingsFromSave();

/// The process-wide record.
FontSettings& GetFontSettings();
/// Copies all fields into the process-wide record.
void SetFontSettings(const FontSettings& settings);

/// Alias lookup (display name -> family), exact and case-sensitive; other
/// names are answered unchanged.
std::string ResolveFontFamily(const std::string& name);
void AddFontAlias(const std::string& displayName, const std::string& family);
void ClearFontAliases();
/// The family an alias names; false when the table has no such alias.
bool FindFontAlias(const std::string& displayName, std::string* family);
std::u16string GetResolvedDefaultFontW();

/// Replaces the message window's regular and bold fonts; quality < 0 keeps
/// the window's font quality.
void RebuildMessageFonts(const std::string& family, float size, bool bold, std::int32_t quality);
/// "#RRGGBB" or "#AARRGGBB" (alpha ignored) into a 0x00BBGGRR colour; any
/// other length leaves it.
void ParseHexColour(std::string_view text, std::uint32_t* colour);
/// Hexadecimal digits only (no sign, no prefix), at most 8; false otherwise.
bool ReadHexNumber(std::string_view text, std::uint32_t* value);
/// System.messageWindow.setFont.
bool SetMessageWindowFont(const std::string& family, float size, bool bold, const std::string& textColour,
                          bool shadow, const std::string& shadowColour, std::int32_t dx, std::int32_t dy);


}  // namespace torvex
