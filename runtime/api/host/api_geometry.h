// Small geometry and value helpers of the API host: drop-area tests and the
// clamps of preset values.
#pragma once

namespace torvex {

/// A drop area: rectangle, offset and mode (0 or below: the item must lie
/// inside; above 0: it must overlap).
struct DropArea {
  float x = 0, y = 0, width = 0, height = 0;
  float offsetX = 0, offsetY = 0;
  int mode = 0;
};
struct DragItem {
  bool boundToArea = false;
  int x = 0, y = 0, width = 0, height = 0;
};
/// Whether the item may rest in the area.
bool DragItemAllowedInArea(const DropArea& area, const DragItem& item);

/// 1.0 for NaN or infinity, else clamped to [0.01, 20].
float ClampPresetScale(float value);
/// 0 for NaN or infinity, else clamped to [-2000, 2000].
float ClampPresetOffset(float value);
/// 0 for NaN or infinity, else clamped to [-100000, 100000] and truncated.
int ClampPresetInt(float value);

}  // namespace torvex
