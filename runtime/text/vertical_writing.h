// Whether NVL pages are written vertically: the author's default and the
// setting in force. A change of the setting calls `onChange`, which start-up
// points at the NVL page's re-layout. Main thread only.
#pragma once

#include <functional>

namespace torvex {

struct VerticalWriting {
  bool defaultOn = false;
  bool on = false;
  std::function<void()> onChange;

  /// Stores `value` and calls onChange when it differs from `on`.
  void SetOn(bool value);
  /// A new default; `on` follows it only while it equalled the old one.
  void SetDefault(bool value);
};

VerticalWriting& GetVerticalWriting();
/// GetVerticalWriting().SetOn(on).
void SetVerticalWritingOn(bool on);
/// Points onChange at the NVL page's vertical switch.
void InstallVerticalWritingWinHook();

}  // namespace torvex
