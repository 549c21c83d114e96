// System.setStartupDialog: whether the start-up dialog is shown, written to
// config.ini while it is in use (CheckConfigIniUse) unless a start-up script
// would overrule the player's saved choice. Main thread only.
#pragma once

namespace torvex {

void SetStartupDialog(bool on);
/// A script has chosen the start-up dialog setting.
bool WasStartupDialogSetByScript();

}  // namespace torvex
