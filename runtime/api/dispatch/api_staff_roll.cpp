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
    // args: none; answer: "StaffRoll.clear ok"; does: forgets the pages, petals, background and ending (the settings
    //   stay)
    {"clear", &Clear},
    // args: path: text; answer: "StaffRoll.setBackground ok"; does: the picture behind the roll
    {"setBackground", &StaffRollSetBackgroundRow},
    // args: on: bool; answer: "StaffRoll.setSceneVisible ok"; does: nothing (the flag is accepted)
    {"setSceneVisible", &SetSceneVisible},
    // args: path: text; answer: "StaffRoll.addPage ok"; does: adds a page picture to the roll, in order
    {"addPage", &AddPage},
    // args: path: text; answer: "StaffRoll.addPetal ok"; does: adds a picture of the petals that fall over the roll
    {"addPetal", &AddPetal},
    // args: count: int = 0; answer: "StaffRoll.setPetalCount ok"; does: how many petals fall at once
    {"setPetalCount", &SetPetalCount},
    // args: path: text, ms: int = 3000; answer: "StaffRoll.setEnding ok"; does: the picture shown after the roll, for
    //   the time
    {"setEnding", &SetEnding},
    // args: pixelsPerSecond: int = 70; answer: "StaffRoll.setSpeed ok"; does: how fast the pages scroll
    {"setSpeed", &SetSpeed},
    // args: mode: int = 0; answer: "StaffRoll.setMode ok"; does: 0 every page scrolls; 1 every page is shown as a cut;
    //   2 a third of the pages as cuts, then the rest scroll; 3 as 2, the cuts slowly zooming
    {"setMode", &SetMode},
    // args: fadeMs: int = 900, holdMs: int = 2200; answer: "StaffRoll.setCutTiming ok"; does: how a cut fades in and
    //   how long it stays (each at least 100 ms)
    {"setCutTiming", &SetCutTiming},
    // args: path: text, fadeMs: int = 1200, holdMs: int = 900; answer: "StaffRoll.setFadeOut ok"; does: the picture the
    //   roll fades out into at its end, with its times
    {"setFadeOut", &SetFadeOut},
    // args: on: int = 1; answer: "StaffRoll.setSkippable ok"; does: whether a click or a key may end the roll early
    {"setSkippable", &SetSkippable},
    // args: none; answer: "StaffRoll.run completed" or "StaffRoll.run skipped"; does: plays the staff roll and waits
    //   for its end; staffroll.completed gets 1 or 0
    {"run", &Run},
    // args: none; answer: as run; does: as run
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
