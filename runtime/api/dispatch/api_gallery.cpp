// The Gallery object: CG unlocks and the scene-replay list, kept in the
// system save.
#include <string>

#include "runtime/api/dispatch/api_objects.h"
#include "runtime/screens/extras.h"
#include "runtime/screens/gallery_services.h"

namespace torvex {
namespace {

bool CgUnlock(ApiCall& c) {
  if (c.Count() < 1) return c.Fail("Gallery.cgUnlock requires at least 1 argument (cgId)");
  const std::string id = c.Text(0);
  if (id.size() > kMaxCgIdLength) return c.Fail("Gallery.cgUnlock failed");
  if (!UnlockCg(id, c.Int(1, 0))) return c.FailStoreFull(kGalleryCap);
  return c.Ok("Gallery.cgUnlock ok");
}

bool CgUnlockGroup(ApiCall& c) {
  if (c.Count() < 1) return c.Fail("Gallery.cgUnlockGroup requires 1 argument (cgId)");
  const std::string id = c.Text(0);
  if (id.size() > kMaxCgIdLength) return c.Fail("Gallery.cgUnlockGroup failed");
  if (!UnlockCgGroup(id)) return c.FailStoreFull(kGalleryCap);
  return c.Ok("Gallery.cgUnlockGroup ok");
}

bool CgUnlockAll(ApiCall& c) {
  UnlockAllCgs();
  return c.Ok("Gallery.cgUnlockAll ok");
}

bool CgLockAll(ApiCall& c) {
  LockAllCgs();
  return c.Ok("Gallery.cgLockAll ok");
}

bool CgIsUnlocked(ApiCall& c) {
  if (c.Count() < 1) return c.Fail("Gallery.cgIsUnlocked requires 1 argument (cgId)");
  return c.Ok(OneZero(IsCgUnlocked(c.Text(0), c.Int(1, 0))));
}

bool CgGetMask(ApiCall& c) {
  if (c.Count() < 1) return c.Fail("Gallery.cgGetMask requires 1 argument (cgId)");
  return c.Ok(std::to_string(GetCgMask(c.Text(0))));
}

bool CgGetList(ApiCall& c) {
  std::string joined;
  for (const std::string& id : GetCgList()) joined += (joined.empty() ? "" : ",") + id;
  return c.Ok(joined);
}

bool SceneRegister(ApiCall& c) {
  if (c.Count() < 2) return c.Fail("Gallery.sceneRegister requires at least 2 arguments (sceneId, title)");
  if (!RegisterReplayScene(c.Text(0), c.Text(1), c.Text(2), c.Text(3))) return c.FailStoreFull(kGalleryCap);
  return c.Ok("Gallery.sceneRegister ok");
}

bool SceneUnlock(ApiCall& c) {
  if (c.Count() < 1) return c.Fail("Gallery.sceneUnlock requires 1 argument (sceneId)");
  if (!UnlockReplayScene(c.Text(0))) return c.FailStoreFull(kGalleryCap);
  return c.Ok("Gallery.sceneUnlock ok");
}

bool SceneIsUnlocked(ApiCall& c) {
  if (c.Count() < 1) return c.Fail("Gallery.sceneIsUnlocked requires 1 argument (sceneId)");
  return c.Ok(OneZero(IsReplaySceneUnlocked(c.Text(0))));
}

bool Save(ApiCall& c) {
  SaveExtras();
  return c.Ok("Gallery.save ok");
}

bool Load(ApiCall& c) {
  LoadExtras();
  return c.Ok("Gallery.load ok");
}

constexpr ApiMethod kGalleryMethods[] = {
    // args: cg: text, variant: int = 0 (0-30); answer: "Gallery.cgUnlock ok"; does: unlocks the picture's variant in
    //   the gallery (kept in the system save); fails for a new picture past the gallery's cap
    {"cgUnlock", &CgUnlock},
    // args: cg: text; answer: "Gallery.cgUnlockGroup ok"; does: unlocks every variant of the picture; fails for a
    //   new picture past the gallery's cap
    {"cgUnlockGroup", &CgUnlockGroup},
    // args: none; answer: "Gallery.cgUnlockAll ok"; does: unlocks every picture
    {"cgUnlockAll", &CgUnlockAll},
    // args: none; answer: "Gallery.cgLockAll ok"; does: locks every picture again
    {"cgLockAll", &CgLockAll},
    // args: cg: text, variant: int = 0; answer: "1" or "0"; does: whether the picture's variant is unlocked
    {"cgIsUnlocked", &CgIsUnlocked},
    // args: cg: text; answer: "<mask>"; does: the unlocked variants as bits (0 for an unknown picture)
    {"cgGetMask", &CgGetMask},
    // args: none; answer: the pictures' ids, joined by commas; does: the pictures with anything unlocked
    {"cgGetList", &CgGetList},
    // args: scene: text, title: text, label: text = none, path: text = none; answer: "Gallery.sceneRegister ok"; does:
    //   records a scene of the replay list, with the scenario place it starts at; fails past the gallery's cap
    {"sceneRegister", &SceneRegister},
    // args: scene: text; answer: "Gallery.sceneUnlock ok"; does: unlocks the scene for replay; fails for a new scene
    //   past the gallery's cap
    {"sceneUnlock", &SceneUnlock},
    // args: scene: text; answer: "1" or "0"; does: whether the scene is unlocked
    {"sceneIsUnlocked", &SceneIsUnlocked},
    // args: none; answer: "Gallery.save ok"; does: writes the unlocks to the system save now
    {"save", &Save},
    // args: none; answer: "Gallery.load ok"; does: reads the unlocks from the system save
    {"load", &Load},
};

}  // namespace

bool GalleryApiObject(ApiCall& c) { return RunMethodTable(kGalleryMethods, c); }

}  // namespace torvex
