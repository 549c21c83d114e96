// Rows of objects whose other methods still answer through their stand-ins:
// the hover cursor (Window) and the title's skip-wait request (Title).
#include <string>

#include "runtime/api/dispatch/api_objects.h"
#include "runtime/api/host/forwarding_setters.h"
#include "runtime/core/diag_log.h"
#include "runtime/effects/screen_effects.h"
#include "runtime/input/cursor_service.h"

namespace torvex {

bool WindowSetHoverCursor(ApiCall& c) {
  const std::string name = c.Text(0);
  const bool ok = SetHoverCursor(name);
  return c.Ok(std::string("Window.setHoverCursor ") + (ok ? "ok: " : "failed: ") + (name.empty() ? "(off)" : name));
}

bool TitleSkipWait(ApiCall& c) {
  RequestTitleSkipWait();
  return c.Ok("Title.skipWait");
}

}  // namespace torvex
