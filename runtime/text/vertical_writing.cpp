/*
 * Holds the one vertical-writing setting and, during static initialisation, connects its changes
 * to the NVL page.
 */
#include "runtime/text/vertical_writing.h"

#include "runtime/text/nvl_page.h"

namespace torvex {

void VerticalWriting::SetOn(bool value) {
  if (value == on) return;
  // Stored before the call, because the installed callback reads `on` back.
  on = value;
  if (onChange) onChange();
}

void VerticalWriting::SetDefault(bool value) {
  // Must be compared before the default is overwritten.
  const bool followed = on == defaultOn;
  defaultOn = value;
  if (followed) SetOn(value);
}

VerticalWriting& GetVerticalWriting() {
  static VerticalWriting* writing = new VerticalWriting();
  return *writing;
}

void SetVerticalWritingOn(bool on) { GetVerticalWriting().SetOn(on); }

void InstallVerticalWritingWinHook() {
  GetVerticalWriting().onChange = [] { NvlSetVertical(GetVerticalWriting().on); };
}

namespace {
// Installed before any script runs.
const bool g_hook_installed = (InstallVerticalWritingWinHook(), true);
}  // namespace

}  // namespace torvex
