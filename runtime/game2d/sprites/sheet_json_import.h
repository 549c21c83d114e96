// Sprite sheets from the JSON that sprite-packing tools export: the hash
// form (`frames` an object) and the array form (`frames` an array), with
// trimmed pictures, source sizes, pivots, per-picture durations, frame
// tags, slice pivots and a root `animations` object naming pictures.
// Problems carry line 0; one bad picture or animation never stops the rest.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "runtime/game2d/sprites/sprite_sheet.h"

namespace torvex {

/// The first byte after a UTF-8 byte-order mark and blanks (space, tab,
/// CR, LF) opens a JSON object.
bool LooksLikeJsonObject(std::string_view text);

/// The name without the first of .png .jpg .jpeg .bmp .gif .tga .webp .ase
/// .aseprite .vkc that it ends with (ASCII case ignored) and that is
/// shorter than it; else the name unchanged.
std::string StripImageExtension(std::string_view name);

/// The keys of the root `frames` object in the order they stand in the
/// text, scanned without building values. False when the text is no
/// object, a key does not decode, nesting passes 64 levels or there is no
/// `frames` object; `keys` then holds what was read before the fault.
bool ReadJsonFrameKeyOrder(std::string_view text, std::vector<std::string>* keys);

/// Clears `sheet` and fills it from the export, appending problems; true
/// when the sheet ends up with at least one picture.
bool ImportSpriteSheetJson(std::string_view text, SpriteSheet& sheet, std::vector<SheetProblem>& problems);

}  // namespace torvex
