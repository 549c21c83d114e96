// The screen state that a visual-state snapshot records, as the scenario
// engine clears and restores it, and the save writes it asks for.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "runtime/save/visual/visual_state.h"
#include "runtime/save/slots/slot_series.h"

namespace torvex {

/// Writes the quick-resume file for that position (kind "QuickResume").
void SaveQuickResume(const std::string& script, const std::string& label,
                     const std::unordered_map<std::string, int>& variables, std::size_t index);
/// Writes the persistent flags and configuration variables.
void FlushPersistentState();

/// Empties the 10 character slots, resets the 16 character transforms,
/// recomposes and refreshes the message face.
void ClearAllVisuals();

}  // namespace torvex
