// Fonts added for this process only (the game's own font files), through the
// GUI font database. Main thread only; both answer -1 until InitPump.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace torvex {

/// Adds a font from its bytes; the number of faces added (0 when refused),
/// -1 without a GUI.
int AddProcessFontFromData(const std::vector<std::uint8_t>& bytes);
/// Whether the font database knows the family (exact name).
bool HasFontFamily(const std::string& family);
/// The families the font database knows (installed and added), in its
/// order; empty without a GUI.
std::vector<std::string> ListFontFamilies();
/// Removes every font AddProcessFontFromData added.
void RemoveAllProcessFonts();

}  // namespace torvex
