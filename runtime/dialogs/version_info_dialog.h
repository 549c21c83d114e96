// The fixed version information dialog of System.showVersionInfo: the
// application icon, the product name, read-only lines for the version, a
// further text, the product ID, the system and a last line, and OK; laid
// out in units scaled by the owner's DPI. Main thread only.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "platform/info_windows.h"

namespace torvex {

/// Product name, version, third line, product ID, system name, system
/// version, last line; empty texts take their defaults.
using VersionInfoTexts = std::array<std::string, 7>;

/// The product "TORVEX", the configured version else "1.0.0"; an empty
/// fifth text becomes the system's name, and then an empty sixth its
/// release.
VersionInfoTexts ApplyVersionInfoDefaults(VersionInfoTexts texts);
/// The dialog's rectangle (centred in the work area, top-left kept inside
/// it) and its controls at `dpi`.
struct VersionInfoLayout {
  DesktopRect frame;
  std::vector<FixedDialogControl> controls;
};
VersionInfoLayout LayOutVersionInfo(int dpi, const DesktopRect& work_area, const VersionInfoTexts& texts);
/// The body of System.showVersionInfo over the main window; true when the
/// dialog was shown and ended with OK or by closing.
bool ShowVersionInfo(const VersionInfoTexts& texts);

}  // namespace torvex
