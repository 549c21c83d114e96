// The FX shape commands: design-space arguments scaled to the client area,
// the shape built (fx_shapes.h) and installed as an FX item in its colour.
// The script object FX and the scenario commands fx_line ... fx_tri reach
// them through FxShape (screen_effects.h). Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/effects/fx/fx_shapes.h"

namespace torvex {

/// Client pixels per FX design pixel along x and y, and their mean for
/// lengths without a direction (radii, widths, amplitudes), from the main
/// window's client area; all 1 while the design size or the client area is
/// empty (also without a window).
struct FxDesignScale {
  float sx = 1, sy = 1, sa = 1;
};
FxDesignScale GetFxShapeScale();

/// A colour argument: "#" or "0x" then hexadecimal digits up to the first
/// other character; otherwise a decimal number where 0 or none gives the
/// default. Unreadable or above 32 bits: the default.
std::uint32_t ParseFxColorText(std::string_view text, std::uint32_t def);

/// Turns coverage into an unpremultiplied BGRA picture of the colour and
/// installs it as the FX item `id`; nothing while shapes are only being
/// preloaded. A texture that cannot be made leaves an earlier item as it was.
void InstallFxShape(const std::string& id, const FxShapeRect& rect, const FxCoverage& coverage, std::uint32_t colour);

/// Runs one shape command ("FxLine", "FxRect", "FxCircle", "FxRadial",
/// "FxArc", "FxBolt", "FxZigzag", "FxPolygon", "FxHeart", "FxTri") with
/// its numbers in design pixels by position, the colour among them as
/// 0xAARRGGBB; false for another name.
bool RunFxShapeCommand(const std::string& op, const std::string& id, const std::vector<double>& values);

/// The text command: values cx, cy, height, thickness (design pixels),
/// colour, softness and slant; the font family first when one is named.
void RunFxTextCommand(const std::string& id, const std::vector<double>& values, const std::string& text,
                      const std::string& family);

}  // namespace torvex
