// Test writer of the JSON sheet exports that sprite-packing tools write:
// the hash form (`frames` an object keyed by picture name, in the order
// given) and the array form (`frames` a list of records with `filename`),
// with trim records, pivots, durations, frame tags, slices and a root
// `animations` object.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace torvex::testing {

struct SheetJsonPicture {
  std::string name;  ///< key or `filename`; empty leaves `filename` out in the array form
  int x = 0, y = 0, w = 16, h = 16;
  bool rotated = false;
  bool trimmed = false;  ///< writes `spriteSourceSize` and `sourceSize`
  int sourceX = 0, sourceY = 0, sourceW = 0, sourceH = 0;
  std::optional<std::pair<double, double>> pivot;  ///< fractions of the source size
  int durationMs = 0;                              ///< written when > 0
};

struct SheetJsonTag {
  std::string name;
  int from = 0, to = 0;
  std::string direction;  ///< left out when empty
  std::string repeat;     ///< raw JSON value (`2`, `"2"`); left out when empty
};

struct SheetJsonSliceKey {
  int frame = 0;
  int boundsX = 0, boundsY = 0, boundsW = 16, boundsH = 16;
  int pivotX = 0, pivotY = 0;
};

struct SheetJsonExport {
  bool arrayForm = false;
  std::string app;    ///< meta.app; left out when empty
  std::string image;  ///< meta.image; left out when empty
  int imageW = 0, imageH = 0;  ///< meta.size when both > 0
  std::vector<SheetJsonPicture> pictures;
  std::vector<SheetJsonTag> tags;  ///< meta.frameTags when any
  std::vector<std::vector<SheetJsonSliceKey>> slices;  ///< meta.slices, one key list per slice
  std::vector<std::pair<std::string, std::vector<std::string>>> animations;  ///< root animations when any
};

/// The export as JSON text, members in the order above, two-space indents.
std::string WriteSheetJson(const SheetJsonExport& sheet);

}  // namespace torvex::testing
