// The saved emotes: the payload of the visual-state chunk "EMO1". Only
// emotes that stay until cleared are kept, as the arguments they were shown
// with; a load shows them again through the show path, muted and settled.
//
//   u8  version            1
//   u8  count              0..48
//   count entries:
//     u16 nameLength, name bytes    (0..1000)  the definition's name
//     u16 idLength, id bytes        (0..1000)  the shown emote's id
//     u8  argCount                  (0..40)
//     argCount x (u16 length, bytes (0..1000))  show arguments without id=
//
// Integers are little-endian; the payload ends after the last entry.
// Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace torvex::emote {

/// True when a shown emote has a display time of 0 (stays until cleared).
bool HasEmoteStateToSave();
/// The payload of the shown emotes that stay until cleared, first 48 in
/// show order.
std::vector<std::uint8_t> SerializeEmoteState();
/// Removes every shown emote, then shows the saved ones again at `nowMs`;
/// false (nothing shown) when the payload is malformed.
bool DeserializeEmoteState(const std::uint8_t* data, std::size_t size, double nowMs, bool animEnabled);

}  // namespace torvex::emote
