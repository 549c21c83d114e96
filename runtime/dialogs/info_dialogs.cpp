/*
 * The dialog entry points ignore their arguments and answer false, so a caller sees the same
 * result as for a dialog that did not appear; the one piece of state is the drive timeout, shared
 * by its setter and getter.
 */
#include "runtime/dialogs/info_dialogs.h"

#include <algorithm>

#include "runtime/core/stand_in_log.h"

namespace torvex {
namespace {

int g_drive_timeout_ms = 1000;

}  // namespace

bool ShowAboutBox(void* /*owner_window*/) {
  LogStandInOnce("ShowAboutBox");
  return false;
}

bool ShowVersionInfoDialog(const std::array<std::string, 7>& /*texts*/) {
  LogStandInOnce("ShowVersionInfoDialog");
  return false;
}

bool ShowLicenseText(const std::array<std::string, 5>& /*texts*/) {
  LogStandInOnce("ShowLicenseText");
  return false;
}

bool ShowLicenseFile(const std::array<std::string, 5>& /*texts*/) {
  LogStandInOnce("ShowLicenseFile");
  return false;
}

bool ShowPellickInfo() {
  LogStandInOnce("ShowPellickInfo");
  return false;
}

int SetPellickDriveTimeout(int ms) {
  // Out-of-range values are stored as the nearer bound: 50 becomes 100, 60000 becomes 30000.
  g_drive_timeout_ms = std::clamp(ms, 100, 30000);
  return g_drive_timeout_ms;
}

int GetPellickDriveTimeout() { return g_drive_timeout_ms; }

}  // namespace torvex
