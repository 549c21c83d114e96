// The Preload object (images decoded ahead of use) and the Pellick object
// (the system-information dialog and its drive-query budget).
#include <string>
#include <vector>

#include "runtime/api/dispatch/api_objects.h"
#include "runtime/core/shell/main_window.h"
#include "runtime/dialogs/pellick_bridge.h"
#include "runtime/render/image/image_preload.h"

namespace torvex {
namespace {

constexpr std::size_t kMaxPreloadNames = 64;

bool PreloadImages(ApiCall& c) {
  std::vector<std::string> names;
  for (std::size_t i = 0; i < c.Count() && names.size() < kMaxPreloadNames; ++i) {
    std::string name = c.Text(i);
    if (!name.empty()) names.push_back(std::move(name));
  }
  return c.Ok("Preload.images " + std::to_string(Preload::Images(names)));
}

bool PreloadSetEnabled(ApiCall& c) {
  if (c.Count() != 1) return c.Fail("Preload.setEnabled requires (bool)");
  Preload::SetEnabled(c.Bool(0, true));
  return c.Ok(std::string("Preload.setEnabled ") + OneZero(Preload::IsEnabled()));
}

bool PreloadSetLimit(ApiCall& c) {
  if (c.Count() != 1) return c.Fail("Preload.setLimit requires (MB)");
  return c.Ok("Preload.setLimit " + std::to_string(Preload::SetLimit(c.Int(0, 128))));
}

bool PreloadSetAuto(ApiCall& c) {
  if (c.Count() != 1) return c.Fail("Preload.setAuto requires (commands, 0-64)");
  return c.Ok("Preload.setAuto " + std::to_string(Preload::SetAuto(c.Int(0, 0))));
}

bool PreloadClear(ApiCall& c) {
  Preload::Clear();
  return c.Ok("Preload.clear ok");
}

constexpr ApiMethod kPreload[] = {
    // args: pictures: text, ... (at most 64); answer: "Preload.images <n>"; does: decodes the pictures ahead of their
    //   use, in the background, and says how many were queued
    {"images", &PreloadImages},
    // args: as images; answer: "Preload.images <n>"; does: as images
    {"image", &PreloadImages},
    // args: on: bool; answer: "Preload.setEnabled 1" or "... 0"; does: turns the decoding ahead on or off
    {"setEnabled", &PreloadSetEnabled},
    // args: mb: int = 128; answer: "Preload.setLimit <mb>"; does: how much memory the decoded pictures may take, 8 to
    //   1024 MB
    {"setLimit", &PreloadSetLimit},
    // args: commands: int = 0; answer: "Preload.setAuto <n>"; does: how many scenario commands ahead the pictures are
    //   decoded by themselves, 0 to 64; a jump into another file written out in full (`jump chapter3 *begin`) is
    //   followed once the run is at most three commands before it with none between that jumps, chooses or ends, and
    //   that many commands after its label are looked at too (files up to 256 KiB)
    {"setAuto", &PreloadSetAuto},
    // args: none; answer: "Preload.clear ok"; does: drops the decoded pictures
    {"clear", &PreloadClear},
};

bool PellickShow(ApiCall& c) {
  const bool shown = ShowPellick(HostWindow::Get());
  c.Ok(std::string("Pellick.show ") + (shown ? "ok" : "failed"));
  return shown;
}

bool PellickSetDriveTimeout(ApiCall& c) {
  if (c.Count() != 1) return c.Fail("Pellick.setDriveTimeout requires 1 argument (ms, 100-30000)");
  return c.Ok("Pellick.setDriveTimeout " + std::to_string(SetPellickDriveTimeout(c.Int(0, 1000))));
}

constexpr ApiMethod kPellick[] = {
    // args: none; answer: "Pellick.show ok", or "Pellick.show failed" (a failed call); does: shows the
    //   system-information dialog
    {"show", &PellickShow},
    // args: ms: int = 1000; answer: "Pellick.setDriveTimeout <ms>"; does: how long the dialog may wait on a drive's
    //   answer, 100 to 30000 ms
    {"setDriveTimeout", &PellickSetDriveTimeout},
};

}  // namespace

bool PreloadApiObject(ApiCall& c) { return RunMethodTable(kPreload, c); }
bool PellickApiObject(ApiCall& c) { return RunMethodTable(kPellick, c); }

}  // namespace torvex
