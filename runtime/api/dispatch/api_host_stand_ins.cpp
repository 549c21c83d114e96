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
    {"setDialogType"}, {"getDialogType"}, {"setDialogText"}, {"getDialogText"}, {"showDialog"},
    {"setDialogImageDirectory"}, {"getDialogImageDirectory"}, {"setDialogImageAssets"}, {"setDialogImagePanel"},
    {"setDialogImageMessage"}, {"setDialogImageLayout"}, {"dumpDialogImageLayout"},
};

constexpr ApiStandInMethod kPreloadMethods[] = {
    {"images"}, {"image"}, {"setEnabled"}, {"setLimit"}, {"setAuto"}, {"clear"},
};

constexpr ApiStandInObject kObjects[] = {
    {"System", "ApiHost", kSystemMethods},
    {"Preload", "ApiHost", kPreloadMethods},
};

}  // namespace

std::span<const ApiStandInObject> ApiHostStandIns() { return kObjects; }

}  // namespace torvex
