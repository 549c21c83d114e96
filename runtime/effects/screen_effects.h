// Shape items, sharpness, and background and snapshot transitions as the
// scenario commands start them (the whole-screen effects are in
// common/whole_screen_effects.h). The shapes and transitions are not built
// yet: each logs its first call; effects that draw nothing answer true where
// the command goes on regardless, and the transitions switch at once (no
// snapshot is ever held).
#pragma once

#include <cstdint>
#include <string>
#include <functional>
#include <vector>

#include "runtime/effects/common/whole_screen_effects.h"

namespace torvex {

/// Kept in 0..2 and handed to the render core.
void SetScreenSharpness(double amount);

/// A shape item (`op` names the shape: "FxLine", "FxRect", ...) or an
/// operation on one, with its numbers by position (colours as 0xAARRGGBB)
/// and its text or image path and font.
void FxShape(const std::string& op, const std::string& id, const std::vector<double>& values,
             const std::string& text, const std::string& font);
void FxClearAll();

bool CrossfadeBackground(const std::string& path, int ms);
// WipeBackground is the API host's (runtime/api/host/background_layers.h).
bool RuleWipeBackground(const std::string& path, int ms, const std::string& rule, int vague);
bool FadeThroughColor(const std::string& path, int ms, int r, int g, int b);

/// Captures the screen and holds it; false when it cannot.
bool TransitionBeginSnapshot();
bool IsSnapshotHeld();
/// Reveals the changed screen through the rule image and drops the snapshot.
bool PlayRuleTransition(const std::string& rule, int ms, int vague);
/// Through a transition movie (empty: a plain switch) and drops the snapshot.
bool PlayMovieTransition(const std::string& movie, bool invert);
void TransitionCancelSnapshot();

/// The screen stage of a model library's instances (library 0 anime, 1
/// motion; stage 0 with the characters, 1 above the event CG, 2 in front).
void SetModelLayerStage(int library, int stage);
/// The one motion instance whose mouth follows the playing voice; 0 clears.
void SetVoiceLipSyncModel(int handle);

}  // namespace torvex
