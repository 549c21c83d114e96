// Labels and gauges of the script-defined screens: adding one, or
// replacing the item of the same ID in place, so that a screen defined once
// can later move or restyle an item. Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "runtime/screens/screen_definitions.h"

namespace torvex {

/// No outline (both 0) for a width below 1 or a colour without alpha;
/// otherwise the width capped at 4.
void NormaliseScreenLabelOutline(std::uint32_t* color, std::int32_t* width);

/// Creates the screen under a non-empty name first; false for an empty
/// name or an empty label ID. The outline is dropped for a width below 1 or
/// a colour without alpha and capped at 4 pixels. A label with the same ID
/// takes every new value and is rendered anew.
bool AddScreenLabel(const std::string& screen, const ScreenLabel& label);
/// The same for a gauge: the first gauge with the ID takes every value.
bool AddScreenGauge(const std::string& screen, const ScreenGauge& gauge);

}  // namespace torvex
