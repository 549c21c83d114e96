// Stand-ins of the message-window script objects; the message window's own API files replace these rows.
#include "runtime/api/api_stand_in.h"

namespace torvex {
namespace {

constexpr ApiStandInObject kObjects[] = {
    {"MessageWindow", "MessageWindow"},
    // The System methods "messageWindow.*" and "font.*".
    {"System.messageWindow", "MessageWindow"},
    {"System.font", "MessageWindow"},
    {"Backlog", "MessageWindow"},
    {"AutoSkip", "MessageWindow"},
    {"Reading", "MessageWindow"},
    {"MessageFace", "MessageWindow"},
    {"BgMovie", "MessageWindow"},
    {"PlayerName", "MessageWindow"},
    {"Vertical", "MessageWindow"},
};

}  // namespace

std::span<const ApiStandInObject> MessageApiStandIns() { return kObjects; }

}  // namespace torvex
