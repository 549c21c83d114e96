// Stand-ins of the script objects (and System rows) whose bodies are the API
// host's and not built yet.
#include "runtime/api/api_stand_in.h"
#include "runtime/api/dispatch/api_objects.h"

namespace torvex {
namespace {

constexpr ApiStandInMethod kSystemMethods[] = {
    {"setDialogType"}, {"getDialogType"}, {"setDialogText"}, {"getDialogText"}, {"showDialog"},
    {"setDialogImageDirectory"}, {"getDialogImageDirectory"}, {"setDialogImageAssets"}, {"setDialogImagePanel"},
    {"setDialogImageMessage"}, {"setDialogImageLayout"}, {"dumpDialogImageLayout"},
};

constexpr ApiStandInObject kObjects[] = {
    {"System", "ApiHost", kSystemMethods},
};

}  // namespace

std::span<const ApiStandInObject> ApiHostStandIns() { return kObjects; }

}  // namespace torvex
