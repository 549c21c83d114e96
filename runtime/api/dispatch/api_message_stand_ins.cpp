// Stand-ins of the message-window script objects; the message window's own API
// files replace these rows. Vertical accepts any method name.
#include "runtime/api/api_stand_in.h"

namespace torvex {
namespace {

constexpr ApiStandInMethod kSystemMessagewindowMethods[] = {
    {"messageWindow.setNvlArea"}, {"messageWindow.setNvlPanel"}, {"messageWindow.setNvlNameColor"}, {"messageWindow.setNvl"},
    {"messageWindow.nvlNewPage"},
};

constexpr ApiStandInMethod kSystemFontMethods[] = {
    {"font.setLicence"},
    {"font.getFamilyCount"}, {"font.getFamilyAt"}, {"font.refreshFamilies"}, {"font.showDialog"},
};

constexpr ApiStandInObject kObjects[] = {
    {"System.messageWindow", "MessageWindow", kSystemMessagewindowMethods},
    {"System.font", "MessageWindow", kSystemFontMethods},
    {"Vertical", "MessageWindow"},
};

}  // namespace

std::span<const ApiStandInObject> MessageApiStandIns() { return kObjects; }

}  // namespace torvex
