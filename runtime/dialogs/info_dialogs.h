// The about box, the version dialog, the licence-text viewer and the bridge
// to the system-information library. The dialogs are not built yet: each
// logs its first call and answers false (nothing shown). Main thread only.
#pragma once

#include <array>
#include <string>

namespace torvex {

/// Shows the about box over the window; true when it was shown.
bool ShowAboutBox(void* owner_window);
/// The seven texts of the version dialog (product, version, two further
/// texts, platform name, platform version, a seventh text); empty texts take
/// their defaults. True when it was shown.
bool ShowVersionInfoDialog(const std::array<std::string, 7>& texts);
/// The licence viewer with a title (empty: "ライセンス") and four texts.
bool ShowLicenseText(const std::array<std::string, 5>& texts);
/// As ShowLicenseText, the licence text read from the file the third names.
bool ShowLicenseFile(const std::array<std::string, 5>& texts);

/// The system-information dialog of the Pellick library over the main
/// window; true when it was shown.
bool ShowPellickInfo();
/// The drive-query budget, clamped to 100..30000 ms; answers the stored value.
int SetPellickDriveTimeout(int ms);
int GetPellickDriveTimeout();

}  // namespace torvex
