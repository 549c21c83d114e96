// The StaffRoll object: the staff roll's pictures and settings, and its play.
#include <string>

#include "runtime/api/dispatch/api_objects.h"
#include "runtime/api/host/staff_roll.h"
#include "runtime/api/host/view_and_settings.h"

namespace torvex {
namespace {

bool Clear(ApiCall& c) {
  ClearStaffRoll();
  return c.Ok("StaffRoll.clear ok");
}

bool StaffRollSetBackgroundRow(ApiCall& c) {
  SetStaffRollBackground(c.Text(0));
  return c.Ok("StaffRoll.setBackground ok");
}

// The flag is accepted and has no effect.
bool SetSceneVisible(ApiCall& c) { return c.Ok("StaffRoll.setSceneVisible ok"); }

bool AddPage(ApiCall& c) {
  if (c.Count() < 1) return c.Fail("StaffRoll.addPage requires path");
  AddStaffRollPage(c.Text(0));
  return c.Ok("StaffRoll.addPage ok");
}

bool AddPetal(ApiCall& c) {
  if (c.Count() < 1) return c.Fail("StaffRoll.addPetal requires path");
  AddStaffRollPetal(c.Text(0));
  return c.Ok("StaffRoll.addPetal ok");
}

bool SetPetalCount(ApiCall& c) {
  SetStaffRollPetalCount(c.Has(0) ? c.Int(0, 24) : 0);
  return c.Ok("StaffRoll.setPetalCount ok");
}

bool SetEnding(ApiCall& c) {
  SetStaffRollEnding(c.Text(0), c.Int(1, 3000));
  return c.Ok("StaffRoll.setEnding ok");
}

bool SetSpeed(ApiCall& c) {
  SetStaffRollSpeed(c.Int(0, 70));
  return c.Ok("StaffRoll.setSpeed ok");
}

bool SetMode(ApiCall& c) {
  SetStaffRollMode(c.Int(0, 0));
  return c.Ok("StaffRoll.setMode ok");
}

bool SetCutTiming(ApiCall& c) {
  SetStaffRollCutTiming(c.Int(0, 900), c.Int(1, 2200));
  return c.Ok("StaffRoll.setCutTiming ok");
}

bool SetFadeOut(ApiCall& c) {
  SetStaffRollFadeOut(c.Text(0), c.Int(1, 1200), c.Int(2, 900));
  return c.Ok("StaffRoll.setFadeOut ok");
}

bool SetSkippable(ApiCall& c) {
  SetStaffRollSkippable(c.Int(0, 1) != 0);
  return c.Ok("StaffRoll.setSkippable ok");
}

bool Run(ApiCall& c) {
  const bool completed = PlayStaffRoll();
  c.StoreInt("staffroll.completed", completed ? 1 : 0);
  return c.Ok(completed ? "StaffRoll.run completed" : "StaffRoll.run skipped");
}

constexpr ApiMethod kStaffRollMethods[] = {
    {"clear", &Clear},
    {"setBackground", &StaffRollSetBackgroundRow},
    {"setSceneVisible", &SetSceneVisible},
    {"addPage", &AddPage},
    {"addPetal", &AddPetal},
    {"setPetalCount", &SetPetalCount},
    {"setEnding", &SetEnding},
    {"setSpeed", &SetSpeed},
    {"setMode", &SetMode},
    {"setCutTiming", &SetCutTiming},
    {"setFadeOut", &SetFadeOut},
    {"setSkippable", &SetSkippable},
    {"run", &Run},
    {"play", &Run},
};

}  // namespace

bool StaffRollApiObject(ApiCall& c) {
  for (const ApiMethod& row : kStaffRollMethods) {
    if (row.name == c.call.method) return row.fn(c);
  }
  return c.Fail("StaffRoll: unknown method " + c.call.method);
}

}  // namespace torvex
