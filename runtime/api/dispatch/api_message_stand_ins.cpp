// Stand-ins of the message-window script objects; the message window's own API
// files replace these rows. Reading, MessageFace, BgMovie, PlayerName and
// Vertical accept any method name.
#include "runtime/api/api_stand_in.h"

namespace torvex {
namespace {

constexpr ApiStandInMethod kSystemMessagewindowMethods[] = {
    {"messageWindow.setNvlArea"}, {"messageWindow.setNvlPanel"}, {"messageWindow.setNvlNameColor"}, {"messageWindow.setNvl"},
    {"messageWindow.nvlNewPage"}, {"messageWindow.addButton"}, {"messageWindow.clearButtons"},
    {"messageWindow.setButtonEnabled"}, {"messageWindow.setButtonVisible"}, {"messageWindow.setButtonTooltip"},
    {"messageWindow.setButtonsLocked"}, {"messageWindow.getButtonsLocked"},
    {"messageWindow.setTooltipAnimation"}, {"messageWindow.setButtonsAnimation"},
    {"messageWindow.buttonAction"}, {"messageWindow.setNameDisplayMode"}, {"messageWindow.getNameDisplayMode"},
    {"messageWindow.setNameMode"}, {"messageWindow.getNameMode"}, {"messageWindow.loadNameAssets"},
    {"messageWindow.loadNameAreaGuide"}, {"messageWindow.setNameImage"}, {"messageWindow.setNameImagePosition"},
    {"messageWindow.setNameTextArea"}, {"messageWindow.setNameTextAlign"},
};

constexpr ApiStandInMethod kSystemFontMethods[] = {
    {"font.setLicence"},
    {"font.getFamilyCount"}, {"font.getFamilyAt"}, {"font.refreshFamilies"}, {"font.showDialog"},
};

constexpr ApiStandInMethod kBacklogMethods[] = {
    {"setSceneJumpEnabled"}, {"isSceneJumpEnabled"}, {"setBackgroundOpacity"}, {"setAssetDirectory"}, {"setFont"}, {"setFontSize"}, {"setSpeakerColor"},
    {"setTextColor"}, {"setLabelColor"}, {"resetTextures"}, {"setFrameLayout"}, {"setLabelLayout"},
    {"setRowArea"}, {"setPortraitArea"}, {"setSpeakerArea"}, {"setTextArea"}, {"setJumpButtonArea"},
    {"setVoiceButtonArea"}, {"setBackButtonArea"}, {"setScrollLayout"}, {"setAssetName"}, {"setNameMode"},
    {"getNameMode"}, {"setNameAssetsPath"},
};

constexpr ApiStandInObject kObjects[] = {
    {"System.messageWindow", "MessageWindow", kSystemMessagewindowMethods},
    {"System.font", "MessageWindow", kSystemFontMethods},
    {"Backlog", "MessageWindow", kBacklogMethods},
    {"Reading", "MessageWindow"},
    {"MessageFace", "MessageWindow"},
    {"BgMovie", "MessageWindow"},
    {"PlayerName", "MessageWindow"},
    {"Vertical", "MessageWindow"},
};

}  // namespace

std::span<const ApiStandInObject> MessageApiStandIns() { return kObjects; }

}  // namespace torvex
