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
    {"messageWindow.setAssets"}, {"messageWindow.setPosition"}, {"messageWindow.setTextArea"},
    {"messageWindow.setTextSpeed"}, {"messageWindow.getTextSpeed"}, {"messageWindow.setBackgroundOpacity"},
    {"messageWindow.setBackgroundColor"}, {"messageWindow.fadeOpacity"}, {"messageWindow.setFont"},
    {"messageWindow.setRubyColor"}, {"messageWindow.setText"}, {"messageWindow.setName"},
    {"messageWindow.clear"}, {"messageWindow.setVisible"}, {"messageWindow.apply"},
    {"messageWindow.bindShowText"}, {"messageWindow.setCaptureRange"}, {"messageWindow.setHideWhenEmpty"},
    {"messageWindow.setWordWrap"}, {"messageWindow.setAdvanceIcon"}, {"messageWindow.setAdvanceIconPos"},
    {"messageWindow.setAdvanceIconSize"}, {"messageWindow.setAdvanceIconEnabled"}, {"messageWindow.setNvlArea"},
    {"messageWindow.setNvlPanel"}, {"messageWindow.setNvlNameColor"}, {"messageWindow.setNvl"},
    {"messageWindow.nvlNewPage"}, {"messageWindow.setPreview"}, {"messageWindow.clearPreview"},
    {"messageWindow.setPreviewLineSpacing"}, {"messageWindow.addButton"}, {"messageWindow.clearButtons"},
    {"messageWindow.setButtonEnabled"}, {"messageWindow.setButtonVisible"}, {"messageWindow.setButtonTooltip"},
    {"messageWindow.setButtonsLocked"}, {"messageWindow.getButtonsLocked"},
    {"messageWindow.setTooltipAnimation"}, {"messageWindow.setButtonsAnimation"},
    {"messageWindow.buttonAction"}, {"messageWindow.setNameDisplayMode"}, {"messageWindow.getNameDisplayMode"},
    {"messageWindow.setNameMode"}, {"messageWindow.getNameMode"}, {"messageWindow.loadNameAssets"},
    {"messageWindow.loadNameAreaGuide"}, {"messageWindow.setNameImage"}, {"messageWindow.setNameImagePosition"},
    {"messageWindow.setNameTextArea"}, {"messageWindow.setNameTextAlign"}, {"messageWindow.register"},
    {"messageWindow.invoke"},
};

constexpr ApiStandInMethod kSystemFontMethods[] = {
    {"font.setFamily"}, {"font.setBold"}, {"font.setDropShadow"}, {"font.setOutline"},
    {"font.setOutlineEmphasis"}, {"font.setStyleColor"}, {"font.setQuality"}, {"font.apply"}, {"font.save"},
    {"font.load"}, {"font.prewarm"}, {"font.loadEmbedded"}, {"font.registerEmbedded"}, {"font.setLicence"},
    {"font.getFamily"}, {"font.getFamilyCount"}, {"font.getFamilyAt"}, {"font.refreshFamilies"},
    {"font.showDialog"},
};

constexpr ApiStandInMethod kBacklogMethods[] = {
    {"push"}, {"clear"}, {"getCount"}, {"getSpeaker"}, {"getText"}, {"getLabel"}, {"getScriptPath"},
    {"isJumpable"}, {"setMaxEntries"}, {"setSceneJumpEnabled"}, {"isSceneJumpEnabled"},
    {"setBackgroundOpacity"}, {"setAssetDirectory"}, {"setFont"}, {"setFontSize"}, {"setSpeakerColor"},
    {"setTextColor"}, {"setLabelColor"}, {"resetTextures"}, {"setFrameLayout"}, {"setLabelLayout"},
    {"setRowArea"}, {"setPortraitArea"}, {"setSpeakerArea"}, {"setTextArea"}, {"setJumpButtonArea"},
    {"setVoiceButtonArea"}, {"setBackButtonArea"}, {"setScrollLayout"}, {"setAssetName"}, {"setNameMode"},
    {"getNameMode"}, {"setNameAssetsPath"},
};

constexpr ApiStandInObject kObjects[] = {
    {"MessageWindow", "MessageWindow", kMessageWindowMethods},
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
