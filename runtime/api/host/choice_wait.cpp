#include "runtime/api/host/choice_wait.h"

#include "runtime/core/diag_log.h"
#include "runtime/text/choice_settings.h"

namespace torvex {

std::string ShowSelect() {
  ChoiceTimeLimit& limit = GetChoiceTimeLimit();
  limit.armedMs = 0;
  limit.timedOut = false;
  ChoiceSettings& settings = GetChoiceSettings();
  settings.lastValue.clear();
  settings.lastIndex = -1;
  if (!GetChoiceEntries().empty()) {
    DiagLog::Write("[Select] 選択肢の表示はまだ組み込まれていません（" + std::to_string(GetChoiceEntries().size()) +
                   "件、選ばずに続けます）");
  }
  return {};
}

}  // namespace torvex
