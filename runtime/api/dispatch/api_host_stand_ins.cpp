// Stand-ins of the script objects (and System rows) whose bodies are the API
// host's and not built yet.
#include "runtime/api/api_stand_in.h"
#include "runtime/api/dispatch/api_objects.h"

namespace torvex {
namespace {

constexpr ApiStandInMethod kSystemMethods[] = {
    {"setStartupDialog"}, {"setStartupScript"}, {"setSaveRoot"}, {"setSaveDataMode"},
    {"setSaveDataId"}, {"setSaveDataID"}, {"setSaveFolder"}, {"setSaveFolderName"}, {"setSaveProduct"},
    {"setScriptPassword"}, {"setExtension"}, {"getExtension"}, {"setDataRoot"},
    {"getDataRoot"}, {"setPatchPack"}, {"setFolder"}, {"getFolder"}, {"debugLog"},
    {"debugDump"}, {"setDebugLogEnabled"}, {"log"}, {"assert"},
    {"setMissingResourceNotice"}, {"notify"}, {"clearNotify"}, {"showAbout"},
    {"showVersionInfo"}, {"showLicenseEmbedded"}, {"showLicenseFromFile"}, {"setAllowedPlugins"},
    {"clearPluginDirectories"}, {"addPluginDirectory"}, {"loadPlugin"},
    {"setDialogType"}, {"getDialogType"}, {"setDialogText"}, {"getDialogText"}, {"showDialog"},
    {"setDialogImageDirectory"}, {"getDialogImageDirectory"}, {"setDialogImageAssets"}, {"setDialogImagePanel"},
    {"setDialogImageMessage"}, {"setDialogImageLayout"}, {"dumpDialogImageLayout"},
};

constexpr ApiStandInMethod kPreloadMethods[] = {
    {"images"}, {"image"}, {"setEnabled"}, {"setLimit"}, {"setAuto"}, {"clear"},
};

constexpr ApiStandInMethod kBackgroundMethods[] = {
    {"clear"}, {"hide"},
    {"fadeOutLayer"}, {"hideLayer"}, {"hideAll"}, {"moveLayer"}, {"zoomLayer"}, {"startScroll"}, {"stopScroll"},
    {"setFadeEasing"}, {"setMoveEasing"},
};

constexpr ApiStandInMethod kTimerMethods[] = {
    {"start"}, {"stop"}, {"reset"}, {"getElapsed"}, {"elapsed"}, {"storeElapsed"}, {"ifElapsedGreater"},
};

constexpr ApiStandInMethod kSpriteMethods[] = {
    {"hide"}, {"clearAll"}, {"clear"}, {"move"}, {"moveTo"}, {"setAlpha"},
    
};

constexpr ApiStandInMethod kCharaMethods[] = {
    {"setFitPercent"}, {"setSpeakerFocus"}, {"setStandOffsetY"}, {"setBody"},
    {"hide"}, {"change"}, {"isAnimating"}, {"clearAll"}, {"clear"},
    {"addVoiceSync"}, {"addFrameSync"}, {"clearVoiceSync"},
};

constexpr ApiStandInMethod kEventCGMethods[] = {
    {"setFolder"}, {"setBase"}, {"change"}, {"move"}, {"layer"}, {"hide"}, {"clear"}, {"isAnimating"},
};

constexpr ApiStandInMethod kDrawMethods[] = {
    {"fillRect"}, {"rect"}, {"line"}, {"fillCircle"}, {"circle"}, {"clear"},
};

constexpr ApiStandInMethod kTextureFilterMethods[] = {
    {"set"},
};

constexpr ApiStandInMethod kScissorMethods[] = {
    {"set"}, {"disable"},
};

constexpr ApiStandInMethod kSpriteSheetMethods[] = {
    {"draw"},
};

constexpr ApiStandInMethod kEasingMethods[] = {
    {"linear"}, {"easeInQuad"}, {"easeOutQuad"}, {"easeInOutQuad"}, {"easeInCubic"}, {"easeOutCubic"},
    {"easeInOutCubic"}, {"easeOutBounce"}, {"easeOutElastic"}, {"easeOutBack"},
};

constexpr ApiStandInMethod kRenderTargetMethods[] = {
    {"create"}, {"destroy"}, {"setActive"}, {"getTexture"},
};

constexpr ApiStandInObject kObjects[] = {
    {"System", "ApiHost", kSystemMethods},
    {"Preload", "ApiHost", kPreloadMethods},
    {"Background", "ApiHost", kBackgroundMethods},
    {"Bg", "ApiHost", kBackgroundMethods, "Unknown Background method: "},
    {"Timer", "ApiHost", kTimerMethods},
    {"Sprite", "ApiHost", kSpriteMethods},
    {"Chara", "ApiHost", kCharaMethods},
    {"Character", "ApiHost", kCharaMethods, "Unknown Chara method: "},
    {"EventCG", "ApiHost", kEventCGMethods},
    {"Draw", "ApiHost", kDrawMethods},
    {"TextureFilter", "ApiHost", kTextureFilterMethods},
    {"Scissor", "ApiHost", kScissorMethods},
    {"SpriteSheet", "ApiHost", kSpriteSheetMethods},
    {"Easing", "ApiHost", kEasingMethods},
    {"RenderTarget", "ApiHost", kRenderTargetMethods},
};

}  // namespace

std::span<const ApiStandInObject> ApiHostStandIns() { return kObjects; }

}  // namespace torvex
