/*
 * Keeps two tables in memory, CG variant masks and replay scenes, both by id, and turns them into
 * one GAL1 blob and back. New entries of either table pass through AdmitCg or PutScene, which
 * check one shared byte budget before anything is stored. Unlocks and registrations set the flag
 * that IsGalleryDirty reports, while the Put functions store without marking, so a load does not
 * look like a change. ReadGalleryBlob begins by emptying everything, so tables, budget and flags
 * start over together.
 */
#include "runtime/screens/gallery_services.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>

#include "platform/clock.h"
#include "runtime/api/host/character_layers.h"
#include "runtime/screens/extras.h"
#include "runtime/script/engine_queries.h"
#include "runtime/core/stand_in_log.h"
#include "runtime/core/debug_log.h"
#include "runtime/core/log_excerpt.h"

namespace torvex {
namespace {

struct ReplayScene {
  std::string title;
  std::string label;
  std::string path;
  bool seen = false;
};

// Bits 0 to 30, one for each valid variant; bit 31 stays clear, so the value is positive as an
// int.
constexpr int kGroupMask = 0x7FFFFFFF;

struct CgGallery {
  std::map<std::string, int> masks;
  bool allUnlocked = false;
  bool dirty = false;
  std::uint64_t changedMs = 0;
  /// The GAL1 bytes of both tables (the scenes' too), against kGalleryCap.
  StoreBudget budget{kGalleryCap};
};

CgGallery& Gallery() {
  static CgGallery gallery;
  return gallery;
}

// RegisterReplayScene passes false: the tables become dirty but keep the time of the last unlock,
// so registering a scene does not push back an autosave that waits on that time.
void MarkChanged(bool renew_time) {
  Gallery().dirty = true;
  if (renew_time) Gallery().changedMs = NowMs();
}

// The cast turns a negative number into a huge one (-1 becomes 4294967295), so one comparison
// rejects both ends and keeps `1 << diff` within an int.
bool ValidVariant(int diff) { return static_cast<unsigned>(diff) <= 30u; }

struct SceneReplayList {
  std::map<std::string, ReplayScene> scenes;
  std::string started;
};

SceneReplayList& Replay() {
  static SceneReplayList state;
  return state;
}

// The blob's magic, flag and two counts, and what each record adds: a text
// is written cut to 65535 bytes, after its 2-byte length.
constexpr std::size_t kBlobHeaderBytes = 4 + 1 + 4 + 4;
// Must count just what PutU16Text writes, or the budget drifts from the blob: a text of 70000
// bytes counts as 2 + 65535 = 65537.
std::size_t TextBytes(const std::string& text) { return 2 + std::min<std::size_t>(text.size(), 65535); }
std::size_t CgBytes(const std::string& id) { return TextBytes(id) + 4; }
std::size_t SceneBytes(const std::string& id, const ReplayScene& scene) {
  return TextBytes(id) + TextBytes(scene.title) + TextBytes(scene.label) + TextBytes(scene.path) + 1;
}

std::size_t GalleryEntries() { return Gallery().masks.size() + Replay().scenes.size(); }

// The CG's mask, made (0) when the CG is new and within the cap; null past it.
int* AdmitCg(const std::string& id) {
  CgGallery& gallery = Gallery();
  const auto it = gallery.masks.find(id);
  if (it != gallery.masks.end()) return &it->second;
  // The first entry of either table also pays for the blob header. With both tables empty, "cg01"
  // costs 2 + 4 + 4 + 13 = 23 bytes, the size of a blob that holds this one CG.
  const std::size_t bytes = CgBytes(id) + (GalleryEntries() == 0 ? kBlobHeaderBytes : 0);
  if (!gallery.budget.Admit(GalleryEntries(), true, 0, bytes)) return nullptr;
  gallery.budget.Change(0, bytes);
  // Nodes of a std::map do not move, so the pointer stays good while other CGs are added;
  // ResetGallery ends it.
  return &gallery.masks.emplace(id, 0).first->second;
}

// Stores the scene under the id when it fits the cap.
bool PutScene(const std::string& id, ReplayScene scene) {
  std::map<std::string, ReplayScene>& scenes = Replay().scenes;
  const auto it = scenes.find(id);
  const bool adds = it == scenes.end();
  // A replaced scene gives back its old bytes, so only the difference counts against the cap. Both
  // sizes must be taken before the scene is moved into the table.
  const std::size_t old_bytes = adds ? 0 : SceneBytes(id, it->second);
  const std::size_t new_bytes = SceneBytes(id, scene) + (adds && GalleryEntries() == 0 ? kBlobHeaderBytes : 0);
  if (!Gallery().budget.Admit(GalleryEntries(), adds, old_bytes, new_bytes)) return false;
  Gallery().budget.Change(old_bytes, new_bytes);
  if (adds) {
    scenes.emplace(id, std::move(scene));
  } else {
    it->second = std::move(scene);
  }
  return true;
}

}  // namespace

bool ShowEventCgAtOnce(const std::string& image) { return ShowEventCg(image, 0); }

bool HideEventCg(int duration_ms) {
  HideEventCgLayerMs(static_cast<float>(duration_ms));
  return true;
}

bool IsUsableCgId(const std::string& id) { return !id.empty() && id.size() <= kMaxCgIdLength; }

bool UnlockCg(const std::string& id, int diff) {
  // An unusable id or variant counts as handled; false is kept for the cap alone.
  if (!IsUsableCgId(id) || !ValidVariant(diff)) return true;
  int* held = AdmitCg(id);
  if (held == nullptr) return false;
  int& mask = *held;
  const int bit = 1 << diff;
  // A variant already held leaves the tables unmarked, so showing a CG again causes no save. A
  // mask of 0x1 with diff 3 becomes 0x9 the first time and returns here the second.
  if ((mask & bit) != 0) return true;
  mask |= bit;
  char hex[16];
  std::snprintf(hex, sizeof hex, "%x", static_cast<unsigned>(mask));
  DebugLog("[Gallery] CG unlocked: " + id + " diff=" + std::to_string(diff) + " mask=0x" + hex + "\n");
  MarkChanged(true);
  return true;
}

bool UnlockCgGroup(const std::string& id) {
  if (!IsUsableCgId(id)) return true;
  int* held = AdmitCg(id);
  if (held == nullptr) return false;
  if (*held == kGroupMask) return true;
  *held = kGroupMask;
  DebugLog("[Gallery] CG group unlocked: " + id + "\n");
  MarkChanged(true);
  return true;
}

// The flag overrides the masks without touching them, so clearing it brings back just the variants
// that were unlocked one by one.
void UnlockAllCgs() {
  if (Gallery().allUnlocked) return;
  Gallery().allUnlocked = true;
  DebugLog("[Gallery] CG all unlocked\n");
  MarkChanged(true);
}

void LockAllCgs() {
  if (!Gallery().allUnlocked) return;
  Gallery().allUnlocked = false;
  DebugLog("[Gallery] CG all-unlock cleared\n");
  SaveExtras();
}

bool IsCgUnlocked(const std::string& id, int diff) {
  // Tested before the all-unlock flag, so an invalid variant is refused even while everything is
  // unlocked.
  if (!ValidVariant(diff)) return false;
  if (Gallery().allUnlocked) return true;
  const auto it = Gallery().masks.find(id);
  return it != Gallery().masks.end() && (it->second & (1 << diff)) != 0;
}

int GetCgMask(const std::string& id) {
  if (Gallery().allUnlocked) return kGroupMask;
  const auto it = Gallery().masks.find(id);
  return it == Gallery().masks.end() ? 0 : it->second;
}

bool IsAllCgsUnlocked() { return Gallery().allUnlocked; }

std::vector<std::string> GetCgList() {
  std::vector<std::string> ids;
  for (const auto& [id, mask] : Gallery().masks) {
    // A mask of 0 can come in through PutCgMask. Such an entry counts against the cap but is left
    // out of this list and so out of the blob.
    if (mask != 0) ids.push_back(id);
  }
  return ids;
}

bool RegisterReplayScene(const std::string& id, const std::string& title, const std::string& label,
                         const std::string& path) {
  if (id.empty()) return true;
  SceneReplayList& state = Replay();
  const auto it = state.scenes.find(id);
  // PutScene replaces the whole record, so the seen mark has to be carried over; otherwise
  // registering a known scene again would lock it.
  const bool seen = it != state.scenes.end() && it->second.seen;
  if (!PutScene(id, ReplayScene{title, label, path, seen})) return false;
  // Set only after the scene was stored, so a refused scene does not become the started one.
  state.started = id;
  DebugLog("[Gallery] Scene registered: " + LogExcerpt(id, 120) + " title=" + LogExcerpt(title, 120) +
           " label=" + LogExcerpt(label, 120) + " script=" + LogExcerpt(path, 120) + "\n");
  MarkChanged(false);
  return true;
}

std::string CurrentSceneId() { return Replay().started; }

bool UnlockReplayScene(const std::string& id) {
  if (id.empty()) return true;
  SceneReplayList& state = Replay();
  // The scene ends whether or not it was seen before.
  if (state.started == id) state.started.clear();
  auto it = state.scenes.find(id);
  if (it == state.scenes.end()) {
    // A scene that ends without having been registered gets a record with empty texts. A later
    // registration fills them in and keeps the seen mark.
    if (!PutScene(id, ReplayScene{})) return false;
    it = state.scenes.find(id);
  }
  ReplayScene& scene = it->second;
  if (scene.seen) return true;
  scene.seen = true;
  DebugLog("[Gallery] Scene unlocked: " + LogExcerpt(id, 120) + "\n");
  MarkChanged(true);
  return true;
}

bool IsReplaySceneUnlocked(const std::string& id) {
  const auto it = Replay().scenes.find(id);
  return it != Replay().scenes.end() && it->second.seen;
}

std::size_t ReplaySceneCount() { return Replay().scenes.size(); }

namespace {

// The length goes out low byte first: 300 is written as 0x2C, 0x01.
void PutU16Text(std::vector<std::uint8_t>* out, const std::string& text) {
  const std::size_t n = std::min<std::size_t>(text.size(), 65535);
  out->push_back(static_cast<std::uint8_t>(n & 0xFF));
  out->push_back(static_cast<std::uint8_t>(n >> 8));
  out->insert(out->end(), text.begin(), text.begin() + static_cast<std::ptrdiff_t>(n));
}

void PutU32(std::vector<std::uint8_t>* out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out->push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// A little-endian reader that refuses to run past the end.
struct BlobReader {
  const std::vector<std::uint8_t>& blob;
  std::size_t at = 0;
  bool Take(std::size_t n) {
    // `at` never passes the size, so the subtraction cannot wrap, whereas a test of `at + n` could
    // overflow for a large n. A refused read leaves `at` where it was.
    if (blob.size() - at < n) return false;
    at += n;
    return true;
  }
  bool U8(std::uint8_t* v) {
    if (!Take(1)) return false;
    *v = blob[at - 1];
    return true;
  }
  bool U16(std::uint32_t* v) {
    if (!Take(2)) return false;
    *v = blob[at - 2] | (blob[at - 1] << 8);
    return true;
  }
  bool U32(std::uint32_t* v) {
    if (!Take(4)) return false;
    *v = 0;
    for (int i = 0; i < 4; ++i) *v |= static_cast<std::uint32_t>(blob[at - 4 + static_cast<std::size_t>(i)]) << (8 * i);
    return true;
  }
  bool Text(std::string* text) {
    std::uint32_t n = 0;
    if (!U16(&n) || !Take(n)) return false;
    text->assign(reinterpret_cast<const char*>(blob.data()) + (at - n), n);
    return true;
  }
  std::uint32_t Count() {
    std::uint32_t n = 0;
    if (!U32(&n)) return 0;
    return n > 100000 ? 0 : n;
  }
};

}  // namespace

std::vector<std::uint8_t> BuildGalleryBlob() {
  std::vector<std::uint8_t> out = {'G', 'A', 'L', '1', static_cast<std::uint8_t>(Gallery().allUnlocked ? 1 : 0)};
  const std::vector<std::string> ids = GetCgList();
  PutU32(&out, static_cast<std::uint32_t>(ids.size()));
  for (const std::string& id : ids) {
    PutU16Text(&out, id);
    // The ids come from GetCgList, so operator[] finds each of them and adds nothing to the table.
    PutU32(&out, static_cast<std::uint32_t>(Gallery().masks[id]));
  }
  PutU32(&out, static_cast<std::uint32_t>(Replay().scenes.size()));
  for (const auto& [id, scene] : Replay().scenes) {
    PutU16Text(&out, id);
    PutU16Text(&out, scene.title);
    PutU16Text(&out, scene.label);
    PutU16Text(&out, scene.path);
    out.push_back(scene.seen ? 1 : 0);
  }
  return out;
}

bool ReadGalleryBlob(const std::vector<std::uint8_t>& blob, bool* scene_count_read) {
  ResetGallery();
  if (scene_count_read != nullptr) *scene_count_read = false;
  // Nine bytes are the magic, the flag and the CG count. A blob that ends there with a count of 0
  // still returns true and sets the all-unlock flag, but leaves `*scene_count_read` false.
  if (blob.size() < 9 || std::memcmp(blob.data(), "GAL1", 4) != 0) return false;
  Gallery().allUnlocked = blob[4] != 0;
  BlobReader r{blob, 5};
  const std::uint32_t cgs = r.Count();
  for (std::uint32_t i = 0; i < cgs; ++i) {
    std::string id;
    std::uint32_t mask = 0;
    if (!r.Text(&id) || !r.U32(&mask)) return true;
    // At the cap, reading stops and what fitted is kept; the result is still true because the blob
    // was recognised.
    if (!PutCgMask(id, static_cast<int>(mask))) return true;
  }
  std::uint32_t scenes = 0;
  // Read with U32 because Count gives 0 for a cut blob as well as for a real zero, and
  // `*scene_count_read` has to tell the two apart.
  if (!r.U32(&scenes)) return true;
  if (scene_count_read != nullptr) *scene_count_read = true;
  if (scenes > 100000) scenes = 0;
  for (std::uint32_t i = 0; i < scenes; ++i) {
    std::string id;
    ReplayScene scene;
    std::uint8_t seen = 0;
    if (!r.Text(&id) || !r.Text(&scene.title) || !r.Text(&scene.label) || !r.Text(&scene.path) || !r.U8(&seen)) {
      return true;
    }
    if (!PutReplayScene(id, scene.title, scene.label, scene.path, seen != 0)) return true;
  }
  return true;
}

// Replaces the mask instead of adding bits to it, unlike UnlockCg.
bool PutCgMask(const std::string& id, int mask) {
  if (id.empty()) return true;
  int* held = AdmitCg(id);
  if (held == nullptr) return false;
  *held = mask;
  return true;
}

bool PutReplayScene(const std::string& id, const std::string& title, const std::string& label,
                    const std::string& path, bool unlocked) {
  return id.empty() || PutScene(id, ReplayScene{title, label, path, unlocked});
}

void PutAllCgsUnlocked(bool on) { Gallery().allUnlocked = on; }

void ResetGallery() {
  // The fresh object brings a new budget, which counts the scenes too. Emptying one table without
  // the other would leave that count wrong.
  Gallery() = CgGallery{};
  Replay().scenes.clear();
  Replay().started.clear();
}

bool IsGalleryDirty() { return Gallery().dirty; }
std::uint64_t GalleryChangeTimeMs() { return Gallery().changedMs; }
void ClearGalleryDirty() { Gallery().dirty = false; }
void MarkGalleryChanged() { MarkChanged(true); }

// The replay that System.beginReplay started: one state for the script
// methods, the save guards and scene_end.
bool IsReplayingScene(const std::string& id) {
  const ReplayState& state = GetReplayState();
  return state.active && (state.scene.empty() || state.scene == id);
}

void EndSceneReplay() {
  // The finished mark is set even when no replay was active, so the caller has to know that one
  // was running.
  ReplayState& state = GetReplayState();
  state.active = false;
  state.scene.clear();
  state.finished = true;
}

}  // namespace torvex
