/*
 * Splits an animation list at semicolons, resolves each picture through the caller's lookup and
 * stores it in the slot its state name selects, gathering what it could not use into one problem
 * text.
 */
#include "runtime/game2d/worlds/platform_object_def.h"

#include "platform/text.h"

namespace torvex {

std::int32_t ParseActorAnimSet(const SpriteLookup2D& lookup, std::string_view text,
                               std::array<std::int32_t, kPlatformAnimSlots>& anims, std::string& problems) {
  problems.clear();
  const auto note = [&problems](std::string_view part) {
    if (!problems.empty()) problems += ", ";
    problems += part;
  };
  std::int32_t set = 0;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find(';', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string entry = Trim(text.substr(start, end - start));
    // With no ';' left, end is text.size(), so start passes it and the loop ends.
    start = end + 1;
    if (entry.empty()) continue;
    const std::size_t equals = entry.find('=');
    std::int32_t slot = 0;
    if (equals == std::string::npos || !ParseAnimState(Trim(std::string_view(entry).substr(0, equals)), slot)) {
      note(entry);
      continue;
    }
    const std::string picture = Trim(std::string_view(entry).substr(equals + 1));
    // A blank picture or an unset lookup gives 0, which is still stored and counted.
    const std::int32_t sprite = lookup && !picture.empty() ? lookup(picture) : 0;
    anims[static_cast<std::size_t>(slot)] = sprite;
    ++set;
    if (sprite == 0 && !picture.empty()) note(picture);
  }
  return set;
}

}  // namespace torvex
