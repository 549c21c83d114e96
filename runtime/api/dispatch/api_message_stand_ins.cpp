// Stand-ins of the message-window script objects; the message window's own API
// files replace these rows. Reading, MessageFace, BgMovie and PlayerName
// accept any method name.
#include "runtime/api/api_stand_in.h"

namespace torvex {
namespace {

constexpr ApiStandInObject kObjects[] = {
    {"Reading", "MessageWindow"},
    {"MessageFace", "MessageWindow"},
    {"BgMovie", "MessageWindow"},
    {"PlayerName", "MessageWindow"},
};

}  // namespace

std::span<const ApiStandInObject> MessageApiStandIns() { return kObjects; }

}  // namespace torvex
