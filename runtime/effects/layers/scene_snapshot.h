// The scene snapshot: the frame on screen frozen over the scene while the
// script or scenario builds the next one underneath, then dissolved away
// with a cross-fade or through a rule image. The dissolves and waits here
// are synchronous: they run their own message loop until they are over.
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace torvex {

struct SceneSnapshot {
  bool held = false;
  std::int32_t texture = 0;
  std::int32_t rule = 0;  ///< borrowed from RuleImageCache; 0 cross-fades
  float progress = 0, vague = 0;
  bool screenCover = false;  ///< begun by Transition.beginScreenSnapshot
};
const SceneSnapshot& GetSceneSnapshot();

/// Captures the frame on screen (dropping a held snapshot first); false
/// when no frame could be captured.
bool TransitionBeginSnapshot();
/// The same, shown as a cover over everything.
bool TransitionBeginScreenSnapshot();
bool IsSnapshotHeld();
/// Drops a held snapshot and releases its texture.
void DropSceneSnapshot();
void TransitionCancelSnapshot();
/// Forgets the snapshot without releasing (the device was lost).
void ForgetSceneSnapshot();

/// Dissolves the held snapshot over `ms` (0 with game animations off)
/// through the rule image, or cross-fades for an empty rule, "crossfade",
/// "fade", "none" or a rule that cannot be had; false without a snapshot.
bool TransitionRunSnapshot(const std::string& rule, int ms, int vague);
/// The longest a transition movie may run.
inline constexpr double kTransitionMovieLimitMs = 20000.0;
/// Ends the held snapshot through a transition movie: the snapshot stays on
/// screen masked by the movie's frames (it disappears where they turn
/// white, or where they are dark when inverted) until the movie ends;
/// false without a snapshot. A bad or empty name, a movie that cannot be
/// opened, game animations off or a screen cover switch at once.
bool TransitionMovie(const std::string& name, bool invert);

/// The transition loop: calls `step` with the elapsed ms and whether this
/// pass redraws (the first pass and then at most every 16 ms), pumps at
/// most 200 messages a pass and waits up to 1 ms for more, until
/// `duration_ms` have passed or a quit is pending. `step` may end the loop
/// early by answering false.
void RunTransitionLoop(double duration_ms, const std::function<bool(double elapsed_ms, bool redraw)>& step);
/// The loop with no step of its own; nothing for ms <= 0.
void TransitionWaitMs(int ms);

}  // namespace torvex
