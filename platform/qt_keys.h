// Shared by the Qt files of this folder only: one key mapping for the pump
// and the windows.
#pragma once

namespace torvex {

/// Qt key code -> Windows virtual-key code (0 when there is none).
int QtKeyToVirtualKey(int qt_key);

}  // namespace torvex
