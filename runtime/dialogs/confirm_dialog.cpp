#include "runtime/dialogs/confirm_dialog.h"

#include <utility>

#include "runtime/core/stand_in_log.h"

namespace torvex {
namespace {

ConfirmDialogHook g_hook;

}  // namespace

ConfirmDialogContext& GetConfirmDialogContext() {
  static ConfirmDialogContext context;
  return context;
}

int GetDialogType(const std::string& /*kind*/) { return 0; }

bool ShowConfirmDialog(int /*type*/, const std::string& kind, const std::string& text_key) {
  const int slot = std::exchange(GetConfirmDialogContext().slot, -1);
  if (g_hook) return g_hook(kind, text_key, slot);
  LogStandInOnce("ShowConfirmDialog");
  return true;
}

void SetConfirmDialogHookForTests(ConfirmDialogHook hook) { g_hook = std::move(hook); }

}  // namespace torvex
