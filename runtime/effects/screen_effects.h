// Shape items and sharpness as the scenario commands start them (the
// whole-screen effects are in common/whole_screen_effects.h, the snapshot
// transitions in layers/scene_snapshot.h), and the screen stage of the two
// model libraries.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <functional>
#include <vector>

#include "runtime/effects/common/whole_screen_effects.h"

namespace torvex {

/// Kept in 0..2 and handed to the render core.
void SetScreenSharpness(double amount);

/// A shape item (`op` names the shape: "FxLine", "FxRect", ..., "FxText"
/// with its text and font, "FxImage" with its picture as the text) or an
/// operation on one ("FxSetAnim", "FxSetBlend", "FxSpin", "FxTransform",
/// "FxSetSmooth", "FxClear"), with its numbers by position in FX design
/// pixels (colours as 0xAARRGGBB) and its text or image path and font.
void FxShape(const std::string& op, const std::string& id, const std::vector<double>& values,
             const std::string& text, const std::string& font);
/// Removes every FX item and the battle effect's screen copy.
void FxClearAll();

/// While on, shape items are only prepared in the shape cache and none is
/// shown.
void SetFxPreloadMode(bool on);
bool IsFxPreloadMode();
struct FxShapeCacheStats {
  std::size_t items = 0;
  std::size_t bytes = 0;
  std::uint64_t shapesBuilt = 0;  ///< a running count
};
FxShapeCacheStats GetFxShapeCacheStats();

/// The screen stage of a model library's instances (the motion library's
/// when `is_motion`, else the animation library's): 0 with the characters,
/// 1 above the event CG, 2 in front; any other value stores 0.
void SetModelDrawStage(bool is_motion, int stage);
int GetModelDrawStage(bool is_motion);
/// The one motion instance whose mouth follows the playing voice; 0 clears
/// (runtime/effects/voice_lip_sync.h).
void SetVoiceLipSyncModel(int handle);

}  // namespace torvex
