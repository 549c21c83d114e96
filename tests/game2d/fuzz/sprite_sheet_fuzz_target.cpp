// Fuzz entry of sprite sheets: a text that opens a JSON object goes through
// the packer-export import, any other through the definition reader; then
// the image size and every animation's frame at a few times.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "runtime/game2d/sprites/sheet_json_import.h"
#include "runtime/game2d/sprites/sprite_sheet.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  torvex::SpriteSheet sheet;
  std::vector<torvex::SheetProblem> problems;
  if (torvex::LooksLikeJsonObject(text)) {
    const bool ok = torvex::ImportSpriteSheetJson(text, sheet, problems);
    if (ok != (sheet.FrameCount() > 0)) __builtin_trap();
    for (const torvex::SheetProblem& problem : problems) {
      if (problem.line != 0 || problem.message.empty()) __builtin_trap();
    }
  } else {
    const bool ok = torvex::ParseSpriteSheetDefinition(sheet, text, problems);
    if (ok != problems.empty()) __builtin_trap();
  }
  sheet.SetImageSize(64, 48);
  for (std::int32_t i = 0; i < sheet.AnimationCount(); ++i) {
    const torvex::SpriteAnimation* animation = sheet.Animation(i);
    for (const double t : {0.0, 0.37, 1e9}) {
      const std::int32_t frame = animation->FrameAt(t);
      if (sheet.Frame(frame) == nullptr) __builtin_trap();
    }
    (void)animation->Length();
  }
  return 0;
}
