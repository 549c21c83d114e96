// The screen state that a visual-state snapshot records, as the scenario
// engine clears and restores it, and the save writes it asks for. Not built
// yet: each logs its first call and answers the neutral result.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace torvex {

/// Writes the quick-resume file for that position (kind "QuickResume").
void SaveQuickResume(const std::string& script, const std::string& label,
                     const std::unordered_map<std::string, int>& variables, std::size_t index);
/// Pushes an entry of the numbered save series (e.g. "autosave").
void SaveSeries(const std::string& series, const std::string& script, const std::string& label,
                const std::unordered_map<std::string, int>& variables, std::size_t index);
/// Writes the persistent flags and configuration variables.
void FlushPersistentState();

struct VisualState final {
  /// Reads a visual-state blob; false for a blob it rejects.
  static bool Deserialize(const std::vector<std::uint8_t>& blob);
};

/// Releases the character slots, the face, the event CG and the other layers.
void ClearAllVisuals();

}  // namespace torvex
