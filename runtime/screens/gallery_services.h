// The event-CG layer changes, the CG gallery and the scene-replay list as
// scenario commands use them. The gallery screens are not built yet: the
// picture changes log their first call and fail (no event CG shown), unlocks
// are logged, and the replay list and replay state are kept in memory.
#pragma once

#include <string>

namespace torvex {

/// Shows the event CG at once; false when it cannot be shown.
bool ShowEventCgAtOnce(const std::string& image);
bool ChangeEventCg(const std::string& diff, int duration_ms, const std::string& type);
/// Zoom in percent, clamped to 10..1000.
bool MoveEventCg(double x, double y, double zoom, int duration_ms);
/// Difference layer 0..3 of the shown event CG.
bool SetEventCgLayer(const std::string& base, const std::string& diff, int layer, int alpha, int duration_ms);
bool HideEventCg(int duration_ms);

void UnlockCg(const std::string& id, int diff);
void UnlockCgGroup(const std::string& id);
void UnlockAllCgs();
void LockAllCgs();

/// Records a scene of the replay list and remembers it as the started one.
void RegisterReplayScene(const std::string& id, const std::string& title, const std::string& label,
                         const std::string& path);
/// The scene `RegisterReplayScene` recorded last; empty after its end.
std::string GetStartedSceneId();
/// Marks the scene seen and forgets the started id.
void UnlockReplayScene(const std::string& id);

/// A replay of scene `id` starts (empty: any scene).
void BeginSceneReplay(const std::string& id);
/// True while a replay runs whose id is empty or `id`.
bool IsReplayingScene(const std::string& id);
/// Ends the replay and sets the replay-ended flag.
void EndSceneReplay();
/// The replay-ended flag, cleared by reading.
bool TakeSceneReplayEnded();

}  // namespace torvex
