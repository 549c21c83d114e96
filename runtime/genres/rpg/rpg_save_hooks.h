// The RPG game in a save: the tagged block "RPG1" (the body is
// RpgState::WriteBlock's), written and read through the visual-state blob.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace torvex::game2d {

/// "RPG1" read as one little-endian 32-bit number.
std::uint32_t Rpg1BlockTag();
/// The block of the RPG game; false, `*bytes` empty, while the game is
/// empty. A running RPG mode first copies the field's position in.
bool WriteRpg1Block(std::vector<std::uint8_t>* bytes);
/// Once per load: the block, or no bytes when the save has none (the game
/// is then emptied, as it is when the block does not read).
void ReadRpg1Block(const std::uint8_t* bytes, std::size_t size);
/// Empties the RPG game (a new game from the title, a return to it).
void ResetRpgState();

}  // namespace torvex::game2d
