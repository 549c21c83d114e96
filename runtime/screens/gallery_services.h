// The event-CG layer changes, the CG gallery and the scene-replay list as
// scenario commands and scripts use them. The picture changes are not built
// yet: they log their first call and fail (no event CG shown). The gallery
// and the replay list are kept in the system save (extras.h).
#pragma once

#include <cstdint>
#include <cstddef>
#include <string>
#include <vector>

#include "runtime/bind/store_cap.h"
#include "runtime/save/system/system_save_budget.h"

namespace torvex {

/// Shows the event CG at once; false when it cannot be shown.
bool ShowEventCgAtOnce(const std::string& image);
bool ChangeEventCg(const std::string& diff, int duration_ms, const std::string& type);
/// Zoom in percent, clamped to 10..1000.
bool MoveEventCg(double x, double y, double zoom, int duration_ms);
/// Difference layer 0..3 of the shown event CG.
bool SetEventCgLayer(const std::string& base, const std::string& diff, int layer, int alpha, int duration_ms);
bool HideEventCg(int duration_ms);

/// The cap of the CG and scene tables together, the system save's
/// (system_save_budget.h): entries, and the bytes of the GAL1 blob they
/// make (texts as the blob cuts them, with their lengths).
inline constexpr StoreCap kGalleryCap{"Gallery", kSaveGalleryCap.entries, kSaveGalleryCap.bytes};

/// The longest CG id kept (in bytes), as long as a picture's file name.
inline constexpr std::size_t kMaxCgIdLength = 260;
/// Not empty and at most kMaxCgIdLength bytes.
bool IsUsableCgId(const std::string& id);
/// Sets bit `diff` (0..30) of the CG's mask; ignored for an id that is not
/// usable. False (told) for a new CG past kGalleryCap.
bool UnlockCg(const std::string& id, int diff);
/// All variant bits (0x7FFFFFFF); ignored for an id that is not usable.
/// False (told) for a new CG past kGalleryCap.
bool UnlockCgGroup(const std::string& id);
void UnlockAllCgs();
/// Clears the all-unlock flag (the masks stay) and saves at once.
void LockAllCgs();
/// False for a variant outside 0..30; true while all are unlocked.
bool IsCgUnlocked(const std::string& id, int diff);
/// 0x7FFFFFFF while all are unlocked; 0 for an unknown id.
int GetCgMask(const std::string& id);
bool IsAllCgsUnlocked();
/// The ids whose mask is not 0, in byte order.
std::vector<std::string> GetCgList();
bool IsReplaySceneUnlocked(const std::string& id);
std::size_t ReplaySceneCount();

/// The gallery and replay tables as the "GAL1" blob of the system save.
std::vector<std::uint8_t> BuildGalleryBlob();
/// Replaces the tables from a blob; false (tables empty) when it is none. A
/// blob cut inside a record keeps the records before the cut;
/// `*scene_count_read` tells whether the reader got as far as the scene count.
bool ReadGalleryBlob(const std::vector<std::uint8_t>& blob, bool* scene_count_read = nullptr);
/// Stores a CG's mask as read from an older record (no log, no change
/// mark); false (told) past kGalleryCap.
bool PutCgMask(const std::string& id, int mask);
/// Stores a scene as read from an older record (no log, no change mark);
/// false (told) past kGalleryCap.
bool PutReplayScene(const std::string& id, const std::string& title, const std::string& label,
                    const std::string& path, bool unlocked);
/// Sets the all-unlock flag as read from an older record.
void PutAllCgsUnlocked(bool on);
/// Empties both tables and clears the flags.
void ResetGallery();
/// Whether the tables changed since the last save, and when (ms).
bool IsGalleryDirty();
std::uint64_t GalleryChangeTimeMs();
void ClearGalleryDirty();
/// Marks the tables changed now (a failed save is retried by the autosave).
void MarkGalleryChanged();

/// Records a scene of the replay list and remembers it as the started one;
/// false (told, nothing changed) past kGalleryCap.
bool RegisterReplayScene(const std::string& id, const std::string& title, const std::string& label,
                         const std::string& path);
/// The id of the scene `RegisterReplayScene` recorded last; empty after
/// its scene_end, and at start.
std::string CurrentSceneId();
/// Marks the scene seen and forgets the started id; false (told) for a new
/// scene past kGalleryCap.
bool UnlockReplayScene(const std::string& id);

/// True while a replay (System.beginReplay) runs whose id is empty or `id`.
bool IsReplayingScene(const std::string& id);
/// Ends the replay and marks it finished: the return to the title that
/// follows comes back as a replay's end.
void EndSceneReplay();

}  // namespace torvex
