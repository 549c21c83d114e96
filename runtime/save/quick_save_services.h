// Save services that the message window's actions call: the quick save, the
// suspend file, the black fade before a reload and the export folder, over
// the quick-resume files (slots/quick_resume.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "runtime/save/slots/quick_resume.h"

namespace torvex {

/// Writes the quick-save file of the position; refused during a replay.
bool SaveQuickSave(const std::string& script, const std::string& label,
                   const std::unordered_map<std::string, int>& variables, std::size_t index);
/// Writes the suspend file (the quick-resume form, kind "Suspend").
bool SaveSuspend(const std::string& script, const std::string& label,
                 const std::unordered_map<std::string, int>& variables, std::size_t index);
/// A quick save can be loaded.
bool QuickSaveAvailable();
/// Reads the quick save: position, visual-state blob and backlog blob.
bool LoadQuickSave(std::string* script, std::string* label, std::unordered_map<std::string, int>* variables,
                   std::size_t* index, std::vector<std::uint8_t>* visual, std::vector<std::uint8_t>* backlog);
/// Starts a full-screen fade to black over `ms` (black at once when <= 0).
void StartBlackScreenFade(int ms);
/// Covers the screen in black, holds it `holdMs` and fades it away over `ms`
/// (below 1 counts as 0; both 0 removes the layer at once). A fade-out
/// already running is kept.
void StartBlackScreenFadeIn(int ms, int holdMs);
/// Whether the black layer hides the whole screen and stays up until the
/// fade away is started; false without a renderer.
bool BlackScreenCovers();

}  // namespace torvex
