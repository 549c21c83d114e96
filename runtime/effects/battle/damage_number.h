// The damage number: a short text popped at a point of the 1280x720 design
// space, a thick outline behind a thinner fill, that starts enlarged,
// shrinks while it rises by 0.9 of its height, holds and fades. Drawn as
// two FX text items that start together. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace torvex::battle {

inline constexpr std::size_t kMaxDamageNumberBytes = 24;

/// Items id_e (outline) and id_f (fill). The text is cut to 24 bytes
/// (nothing for an empty one), the size kept in 8..400 (NaN 8), ms in
/// 200..5000; the items are gone 40 ms plus 90 % of ms after their start.
void ShowDamageNumber(const std::string& id, float x, float y, const std::string& text, float size,
                      std::uint32_t fill_colour, int ms, std::uint32_t edge_colour);

}  // namespace torvex::battle
