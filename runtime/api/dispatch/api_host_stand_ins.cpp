// Stand-ins of the script objects (and System rows) whose bodies are the API
// host's and not built yet.
#include "runtime/api/api_stand_in.h"
#include "runtime/api/dispatch/api_objects.h"

namespace torvex {
namespace {

constexpr ApiStandInMethod kSystemMethods[] = {
    {"setStartupDialog"}, {"setStartupScript"},
    {"setScriptPassword"}, {"setExtension"}, {"getExtension"}, {"setDataRoot"},
    {"getDataRoot"}, {"setPatchPack"}, {"setFolder"}, {"getFolder"},
    {"debugDump"}, {"log"}, {"assert"},
    {"setMissingResourceNotice"}, {"notify"}, {"clearNotify"}, {"showAbout"},
    {"showVersionInfo"}, {"showLicenseEmbedded"}, {"showLicenseFromFile"}, {"setAllowedPlugins"},
    {"clearPluginDirectories"}, {"addPluginDirectory"}, {"loadPlugin"},
};

constexpr ApiStandInMethod kPreloadMethods[] = {
    {"images"}, {"image"}, {"setEnabled"}, {"setLimit"}, {"setAuto"}, {"clear"},
};

constexpr ApiStandInMethod kBackgroundMethods[] = {
    {"clear"}, {"hide"},
    {"fadeOutLayer"}, {"hideLayer"}, {"hideAll"}, {"moveLayer"}, {"zoomLayer"}, {"startScroll"}, {"stopScroll"},
    {"setFadeEasing"}, {"setMoveEasing"},
};

constexpr ApiStandInMethod kCharaMethods[] = {
    {"setFitPercent"}, {"setSpeakerFocus"}, {"setStandOffsetY"}, {"setBody"},
    {"hide"}, {"change"}, {"isAnimating"}, {"clearAll"}, {"clear"},
    {"addVoiceSync"}, {"addFrameSync"}, {"clearVoiceSync"},
};

constexpr ApiStandInMethod kEventCGMethods[] = {
    {"setFolder"}, {"setBase"}, {"change"}, {"move"}, {"layer"}, {"hide"}, {"clear"}, {"isAnimating"},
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

constexpr ApiStandInObject kObjects[] = {
    {"System", "ApiHost", kSystemMethods},
    {"Preload", "ApiHost", kPreloadMethods},
    {"Background", "ApiHost", kBackgroundMethods},
    {"Bg", "ApiHost", kBackgroundMethods, "Unknown Background method: "},
    {"Chara", "ApiHost", kCharaMethods},
    {"Character", "ApiHost", kCharaMethods, "Unknown Chara method: "},
    {"EventCG", "ApiHost", kEventCGMethods},
    {"TextureFilter", "ApiHost", kTextureFilterMethods},
    {"Scissor", "ApiHost", kScissorMethods},
    {"SpriteSheet", "ApiHost", kSpriteSheetMethods},
    {"Easing", "ApiHost", kEasingMethods},
};

}  // namespace

std::span<const ApiStandInObject> ApiHostStandIns() { return kObjects; }

}  // namespace torvex
