// The tactics battle in a save: the tagged block "TAC1" of the visual-state
// blob around the battle state's body (tactics_state_block.*), written and
// read for the tactics host of the 2D game host. The host is not touched:
// a loaded battle state waits for the script to load its battle again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace torvex::game2d {

/// "TAC1" read as one little-endian 32-bit number.
std::uint32_t Tac1BlockTag();
/// The block of the battle in progress. A running tactics mode first copies
/// its board into the battle state, and writes nothing (false, `*bytes`
/// empty) when it is not at a save point (a unit walks, the battle ended).
/// False as well while the battle state holds no battle.
bool WriteTac1Block(std::vector<std::uint8_t>* bytes);
/// Once per load: the block, or no bytes when the save has none (the battle
/// state is then emptied without a word). A block that does not read is
/// logged with the reader's fault and empties the state too.
void ReadTac1Block(const std::uint8_t* bytes, std::size_t size);
/// Empties the battle state (a new game from the title, a return to it).
void ResetTacticsBattleState();

}  // namespace torvex::game2d
