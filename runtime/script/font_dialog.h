// The player's message-font dialog and the viewer of a font's licence text.
// Main thread only; both dialogs are modal.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace torvex {

using WindowHandle = void*;

/// Edits a copy of the font settings; on confirmation they become the
/// current settings, the message window takes them and the system save
/// stores them. True when the player confirmed.
bool ShowFontSettingsDialog(WindowHandle owner);
/// The licence registered for the family, or a message box when it has none
/// or its file is missing.
void ShowFontLicence(WindowHandle owner, const std::string& family);

/// "#RRGGBB" (the `#` optional) into 0x00RRGGBB; any other length gives 0.
std::uint32_t ParseColorText(std::string_view text);
std::string FormatColorText(std::uint32_t rgb);
/// "「family」のライセンス", the family cut to 64 UTF-16 units and "...".
std::string FontLicenceTitle(const std::string& family);
/// The licence file registered for the font (System.font.setLicence),
/// through the storage, else under the font folder, without a leading UTF-8
/// byte-order mark; "" when none is registered or it cannot be read.
std::string ReadFontLicenceText(const std::string& display_name);

}  // namespace torvex
