// The TAC1 save chunk body: the battle state store as one flat
// little-endian record (version, prefix and battle, turn and phase, the
// unit snapshots with their status effects, the fired once-events, the
// cursor cell and the battle's random words). Strings are a u32 byte count
// and the bytes (at most 65536), lists a u32 count. The save code frames
// the body with its tag and length and carries it unread; the tactics
// host's save hooks call these two.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "runtime/genres/tactics/tactics_battle_state.h"

namespace torvex::tac {

inline constexpr std::uint16_t kTac1Version = 1;
inline constexpr std::uint32_t kTac1StringMax = 65536;
inline constexpr std::uint32_t kTac1UnitMax = 256;
inline constexpr std::uint32_t kTac1UnitStateMax = 256;
inline constexpr std::uint32_t kTac1EventMax = 4096;

/// Appends the body of the state. False, with `out` unchanged, for more
/// than 256 units, 4096 fired events or 256 states of one unit, or a text
/// longer than 65536 bytes.
bool WriteTacticsStateBlock(const TacticsBattleState& state, std::vector<std::uint8_t>* out);

/// Reads a body into `state` (not null). On success the state is replaced
/// as a whole and the error emptied; on failure the state is untouched and
/// the error holds the first fault ("TAC1: truncated (units)", "TAC1: bad
/// phase", ...). Every version but 0 is read with the layout of version 1;
/// bytes after the body are ignored.
bool ReadTacticsStateBlock(const std::uint8_t* data, std::size_t size, TacticsBattleState* state,
                           std::string* error);

}  // namespace torvex::tac
