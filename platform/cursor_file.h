// Custom mouse cursor pictures read from .cur / .ico files and the first
// frame of .ani files. Std types only.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace torvex {

/// A cursor picture: rows from the top, 4 bytes a pixel B G R A (straight
/// alpha), and the hot spot inside it. `serial` differs between loads, so a
/// window can tell a new picture from the one it shows.
struct CursorImage {
  int width = 0;
  int height = 0;
  int hot_x = 0;
  int hot_y = 0;
  std::uint64_t serial = 0;
  std::vector<std::uint8_t> bgra;
};

/// Reads a cursor file: a .cur or .ico directory (its first picture, with
/// the hot spot of a .cur entry; an .ico's is the top-left corner) or an
/// animated .ani file (its first frame only), at most 256 pixels a side. False when the bytes are not
/// one of these or the picture does not decode.
bool LoadCursorFile(std::string_view path, CursorImage* out);
/// The same from bytes in memory.
bool DecodeCursorBytes(const std::uint8_t* data, std::size_t size, CursorImage* out);

/// True for the head of an .ico file: reserved 0, type 1, at least one
/// entry and room for every 16-byte directory entry.
bool IsIconFile(const std::uint8_t* data, std::size_t size);
/// The directory entry of an .ico file that best fits an icon of `wanted`
/// pixels: a narrower picture costs four times as much as a wider one per
/// pixel, more bits per pixel win, the first of equals is taken. Entries
/// whose picture does not lie inside the data are passed over and their
/// indexes added to `outside` (when given). -1 without a usable entry.
int PickIconEntry(const std::uint8_t* data, std::size_t size, int wanted, std::vector<int>* outside);
/// Decodes entry `index` of an icon directory; false when it does not
/// decode or is above 256 pixels a side.
bool DecodeIconEntry(const std::uint8_t* data, std::size_t size, int index, CursorImage* out);

}  // namespace torvex
