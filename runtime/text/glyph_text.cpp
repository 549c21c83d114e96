#include "runtime/text/glyph_text.h"

#include <string>

#include "platform/font_registry.h"
#include "platform/text.h"
#include "platform/text_canvas.h"

namespace torvex {

bool RasterizeGlyphText(std::string_view text, float em, float outline, std::string_view family,
                        std::vector<float>* coverage, std::int32_t* width, std::int32_t* height) {
  std::string name(family.empty() ? std::string_view("Meiryo") : family);
  // A family that is not there would silently become some other face; the
  // games' fallback face is chosen instead.
  if (!HasFontFamily(MapFontFamily(name))) name = "Yu Gothic UI";
  return RasterizeTextPath(Utf8ToWide(text), name, em, outline, coverage, width, height);
}

}  // namespace torvex
