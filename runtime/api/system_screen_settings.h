// Screen settings that System methods store for other parts of the engine:
// the texts and images of the scene-jump and scene-back veil, the easing
// curves of the screen fades (handed to the render core) and the save/load
// dialog's own look. Main thread only.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace torvex {

/// The curves of the system-UI fades that screens show and hide with: 0
/// linear, 1 ease-out cubic, 2 ease-in cubic, 3 smoothstep; a mode outside
/// 0..3 becomes 1 (in) or 2 (out). The render core keeps and draws them.
void SetScreenFadeEasing(int fade_in, int fade_out);

struct SaveLoadDialogLook {
  bool custom = false;
  std::map<std::string, std::string> texts;
  std::map<std::string, std::uint32_t> colours;  ///< ARGB
};
SaveLoadDialogLook& GetSaveLoadDialogLook();


/// Start values of everything above (tests).
void ResetSystemScreenSettings();

}  // namespace torvex
