// After the render core re-created its device every texture id the shown
// layers hold is dead: forget them all and reload what can be reloaded from
// its source name, so the next composition shows the same picture. Layers
// whose texture belongs to another owner are emptied. Main thread only.
#pragma once

#include <string>

namespace torvex {

/// Run by the frame rebuild when it sees a new device generation.
void DeviceRecovery();

/// Loads a cut-in picture among the image folders; 0 on failure.
int LoadHostCutinImage(const std::string& name, int* width, int* height);

}  // namespace torvex
