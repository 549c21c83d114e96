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
  UnlockCg(id, c.Int(1, 0));
  return c.Ok("Gallery.cgUnlock ok");
}

bool CgUnlockGroup(ApiCall& c) {
  if (c.Count() < 1) return c.Fail("Gallery.cgUnlockGroup requires 1 argument (cgId)");
  const std::string id = c.Text(0);
  if (id.size() > kMaxCgIdLength) return c.Fail("Gallery.cgUnlockGroup failed");
  UnlockCgGroup(id);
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
  RegisterReplayScene(c.Text(0), c.Text(1), c.Text(2), c.Text(3));
  return c.Ok("Gallery.sceneRegister ok");
}

bool SceneUnlock(ApiCall& c) {
  if (c.Count() < 1) return c.Fail("Gallery.sceneUnlock requires 1 argument (sceneId)");
  UnlockReplayScene(c.Text(0));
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
    {"cgUnlock", &CgUnlock},         {"cgUnlockGroup", &CgUnlockGroup},
    {"cgUnlockAll", &CgUnlockAll},   {"cgLockAll", &CgLockAll},
    {"cgIsUnlocked", &CgIsUnlocked}, {"cgGetMask", &CgGetMask},
    {"cgGetList", &CgGetList},       {"sceneRegister", &SceneRegister},
    {"sceneUnlock", &SceneUnlock},   {"sceneIsUnlocked", &SceneIsUnlocked},
    {"save", &Save},                 {"load", &Load},
};

}  // namespace

bool GalleryApiObject(ApiCall& c) { return RunMethodTable(kGalleryMethods, c); }

}  // namespace torvex
