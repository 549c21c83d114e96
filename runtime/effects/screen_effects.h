// Shakes, flashes, colour filters, shape items and background and snapshot
// transitions as the scenario commands start them. The screen effects are
// not built yet: each logs its first call; effects that draw nothing answer
// true where the command goes on regardless, and the transitions switch at
// once (no snapshot is ever held).
#pragma once

#include <cstdint>
#include <string>
#include <functional>
#include <vector>

namespace torvex {

/// Axis 0 both, 1 horizontal, 2 vertical; decay curve 0..2 (others 0). The
/// next EffectQuake uses and clears them.
void SetPendingQuakeOptions(int axis, int decay);
/// Hands the quake (with the pending options, or axis 0 and decay 0) to the
/// installed sink, which scales the strength and shakes the screen camera.
void EffectQuake(int ms, int strength);
using QuakeSink = std::function<void(int ms, int strength, int axis, int decay)>;
/// Null leaves EffectQuake without effect.
void SetQuakeSink(QuakeSink sink);
void EffectFlash(int ms, int r, int g, int b);

/// Brightness (added), contrast, saturation and sepia over `ms`.
void TweenColorAdjust(double brightness, double contrast, double saturation, double sepia, int ms);
/// Kept in 0.1..4; not above 0 becomes 1.
void SetScreenGamma(double value);
/// Kept in 0..2.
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
