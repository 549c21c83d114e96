#include "runtime/game2d/worlds/platform_object_def.h"

#include "platform/text.h"

namespace torvex {

void ReadPlatformAnims(const SpriteLookup2D& lookup, std::string_view text,
                       std::array<std::int32_t, kPlatformAnimSlots>& anims, std::string& problems) {
  problems.clear();
  const auto note = [&problems](std::string_view entry, const char* why) {
    if (!problems.empty()) problems += "; ";
    problems += std::string(entry) + " (" + why + ")";
  };
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find(';', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string entry = Trim(text.substr(start, end - start));
    start = end + 1;
    if (entry.empty()) continue;
    const std::size_t equals = entry.find('=');
    std::int32_t slot = 0;
    if (equals == std::string::npos) {
      note(entry, "= がありません");
    } else if (!ParseAnimState(entry.substr(0, equals), slot)) {
      note(entry, "知らない状態");
    } else {
      const std::int32_t sprite = lookup ? lookup(Trim(std::string_view(entry).substr(equals + 1))) : 0;
      if (sprite == 0) {
        note(entry, "絵がありません");
      } else {
        anims[static_cast<std::size_t>(slot)] = sprite;
      }
    }
  }
}

}  // namespace torvex
