#include "runtime/dialogs/confirm_dialog.h"

#include "runtime/core/stand_in_log.h"

namespace torvex {

int GetDialogType(const std::string& /*kind*/) { return 0; }

bool ShowConfirmDialog(int /*type*/, const std::string& /*kind*/, const std::string& /*text_key*/) {
  LogStandInOnce("ShowConfirmDialog");
  return true;
}

}  // namespace torvex
