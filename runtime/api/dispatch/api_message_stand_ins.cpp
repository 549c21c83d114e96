// Stand-ins of the message-window script objects; the message window's own API
// files replace these rows. Reading, MessageFace, BgMovie, PlayerName and
// Vertical accept any method name.
#include "runtime/api/api_stand_in.h"

namespace torvex {
namespace {

constexpr ApiStandInMethod kMessageWindowMethods[] = {
    {"register"}, {"invoke"}, {"setTextSpeed"}, {"getTextSpeed"}, {"completeText"}, {"isTextComplete"},
};

constexpr ApiStandInMethod kSystemMessagewindowMethods[] = {
    {"messageWindow.setNvlArea"}, {"messageWindow.setNvlPanel"}, {"messageWindow.setNvlNameColor"}, {"messageWindow.setNvl"},
    {"messageWindow.nvlNewPage"}, {"messageWindow.register"}, {"messageWindow.invoke"},
};

constexpr ApiStandInMethod kSystemFontMethods[] = {
    {"font.setLicence"},
    {"font.getFamilyCount"}, {"font.getFamilyAt"}, {"font.refreshFamilies"}, {"font.showDialog"},
};

constexpr ApiStandInObject kObjects[] = {
    {"MessageWindow", "MessageWindow", kMessageWindowMethods},
    {"System.messageWindow", "MessageWindow", kSystemMessagewindowMethods},
    {"System.font", "MessageWindow", kSystemFontMethods},
    {"Reading", "MessageWindow"},
    {"MessageFace", "MessageWindow"},
    {"BgMovie", "MessageWindow"},
    {"PlayerName", "MessageWindow"},
    {"Vertical", "MessageWindow"},
};

}  // namespace

std::span<const ApiStandInObject> MessageApiStandIns() { return kObjects; }

}  // namespace torvex
