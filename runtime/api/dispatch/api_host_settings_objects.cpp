// Single settings the API host keeps for other subsystems, reached through
// objects whose other methods still answer through their stand-ins: the
// voice character scale (Sound), the effect design size (FX), staff-roll
// skipping, petals and speed (StaffRoll), and the save-slot thumbnail, slot limit, failure text and last
// write result (SaveSlot).
#include <string>

#include "platform/text.h"
#include "runtime/api/dispatch/api_objects.h"
#include "runtime/api/host/view_and_settings.h"
#include "runtime/save/slots/last_write_result.h"

namespace torvex {
namespace {

bool SetDesignSize(ApiCall& c) {
  SetFxDesignSize(c.Int(0, 1280), c.Int(1, 720));
  return c.Ok("FX.setDesignSize ok");
}

constexpr ApiMethod kFxMethods[] = {
    {"setDesignSize", &SetDesignSize},
};

bool SetSkippable(ApiCall& c) {
  SetStaffRollSkippable(!c.Has(0) || c.Int(0, 1) != 0);
  return c.Ok("StaffRoll.setSkippable ok");
}

bool SetPetalCount(ApiCall& c) {
  SetStaffRollPetalCount(c.Has(0) ? c.Int(0, 24) : 0);
  return c.Ok("StaffRoll.setPetalCount ok");
}

bool SetSpeed(ApiCall& c) {
  SetStaffRollSpeed(c.Int(0, 70));
  return c.Ok("StaffRoll.setSpeed ok");
}

constexpr ApiMethod kStaffRollMethods[] = {
    {"setSkippable", &SetSkippable},
    {"setPetalCount", &SetPetalCount},
    {"setSpeed", &SetSpeed},
};

bool LoadThumbnail(ApiCall& c) {
  const ThumbnailTexture t = LoadSaveSlotThumbnail(c.Int(0, 0));
  return c.Bare(std::to_string(t.id));
}

bool SetMaxSlots(ApiCall& c) {
  SetMaxSaveSlots(c.Int(0, 20));
  return c.Ok("SaveSlot.setMaxSlots ok");
}

bool SetFailText(ApiCall& c) {
  if (c.Count() == 0 || c.Count() > 2) return c.Fail("SaveSlot.setFailText requires text[, kind]");
  const std::string kind = Trim(c.Text(1));
  if (!SetSaveFailText(kind, c.Text(0))) return c.Fail("SaveSlot.setFailText: unknown kind " + kind);
  return c.Ok("SaveSlot.setFailText ok");
}

bool LastWriteResultMethod(ApiCall& c) { return c.Bare(std::to_string(GetLastSlotWriteResult().lastResult)); }

constexpr ApiMethod kSaveSlotMethods[] = {
    {"loadThumbnail", &LoadThumbnail},
    {"setMaxSlots", &SetMaxSlots},
    {"setFailText", &SetFailText},
    {"lastWriteResult", &LastWriteResultMethod},
};

}  // namespace

bool FxApiObject(ApiCall& c) { return RunMethodTableOrStandIn(kFxMethods, c); }
bool StaffRollApiObject(ApiCall& c) { return RunMethodTableOrStandIn(kStaffRollMethods, c); }
bool SaveSlotApiObject(ApiCall& c) { return RunMethodTableOrStandIn(kSaveSlotMethods, c); }

}  // namespace torvex
