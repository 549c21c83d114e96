/*
 * NVL mode and vertical writing change no state here: the setters and the page call only log, and
 * both getters answer false.
 */
#include "runtime/text/message_window_extras.h"

#include "runtime/core/stand_in_log.h"

namespace torvex {

void SetNvlMode(bool /*on*/) { LogStandInOnce("SetNvlMode"); }
void NvlNewPage() { LogStandInOnce("NvlNewPage"); }

void VerticalWriting::Set(bool /*on*/) { LogStandInOnce("VerticalWriting::Set"); }
bool VerticalWriting::Get() { return false; }
bool VerticalWriting::GetDefault() { return false; }

}  // namespace torvex
