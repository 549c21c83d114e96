/*
 * Works out from the current line's read state and the player's setting which buttons may be used,
 * then redraws a visible window. The last logged pair of states is kept so that repeated syncs do
 * not fill the log.
 */
#include "runtime/script/read_skip_buttons.h"

#include <cstdio>

#include "runtime/api/scenario_host_services.h"
#include "runtime/core/diag_log.h"
#include "runtime/core/user_config.h"
#include "runtime/scenario/scenario_engine.h"
#include "runtime/scenario/scenario_waits.h"
#include "runtime/text/message_window.h"
#include "runtime/text/message_window_services.h"

namespace torvex {
namespace {

// -1 equals neither 0 nor 1, so the first sync that gets this far logs.
int g_logged_skip_allowed = -1;
int g_logged_skip_unread = -1;

}  // namespace

void SyncReadSkipButtons() {
  if (!messageShown) return;
  const bool read = currentLineRead;
  const bool skip_unread = UserConfig::Instance().skip;
  const bool skip_allowed = read || skip_unread;
  SetMessageButtonEnabled("skip", skip_allowed);
  SetMessageButtonEnabled("forward", read);
  SetMessageButtonEnabled("forward_last", read);
  if (!skip_allowed && GetSkipMode()) SetSkipMode(false);
  const bool visible = IsMessageWindowVisible();
  if (visible) RenderMessageWindowImage(true);
  // The read state is not compared: with unread skipping on, a line going from unread to read logs
  // nothing.
  if (g_logged_skip_allowed == static_cast<int>(skip_allowed) && g_logged_skip_unread == static_cast<int>(skip_unread)) {
    return;
  }
  g_logged_skip_allowed = skip_allowed ? 1 : 0;
  g_logged_skip_unread = skip_unread ? 1 : 0;
  char line[160];
  std::snprintf(line, sizeof line, "[既読] 当て直し 既読=%d 未読もスキップ設定=%d -> スキップ=%d 窓=%d\n", read ? 1 : 0,
                skip_unread ? 1 : 0, skip_allowed ? 1 : 0, visible ? 1 : 0);
  DiagLog::Write(line);
}

void ResetReadSkipLogForTesting() {
  g_logged_skip_allowed = -1;
  g_logged_skip_unread = -1;
}

}  // namespace torvex
