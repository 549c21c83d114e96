// The pictures of the cut-in layers: a name looked up as given, then in the
// folders of the character, background, event CG and image kinds. Main
// thread only.
#pragma once

#include <string>

namespace torvex {

/// A texture of the cut-in picture `name` (the caller owns it) with its
/// size; 0 (and sizes 0) after a diagnostic-log line when none loads.
int LoadCutinImage(const std::string& name, int* width, int* height);

}  // namespace torvex
