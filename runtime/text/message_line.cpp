/*
 * Carries one scenario line into the backlog and the window state, then has it drawn; the tick
 * advances and redraws that same state.
 */
#include "runtime/text/message_line.h"

#include "runtime/api/api_message_text.h"
#include "runtime/api/message_window_tick.h"
#include "runtime/text/backlog.h"
#include "runtime/text/message_window.h"

namespace torvex {

void ShowMessageLine(const MessageLine& line) {
  Backlog::Push(line.speaker, line.text, line.scriptPath, line.label, line.variables, line.lineIndex);
  if (line.speaker.empty()) {
    ClearSpeakerName();
  } else {
    SetSpeakerName(line.speaker);
  }
  SetMessageText(line.text);
  if (!GetMessageWindowState().visible) SetMessageWindowVisible(true);
  // Comes last, so that the drawing sees the new name and text.
  InvalidateMessageWindow();
}

bool TickMessageLineWait() {
  const bool complete = TickMessageWindow();
  RenderMessageWindowImage(true);
  return complete;
}

}  // namespace torvex
