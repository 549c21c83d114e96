// Stand-ins of the save script objects whose bodies are not built yet.
#include "runtime/api/api_stand_in.h"

namespace torvex {
namespace {

constexpr ApiStandInMethod kSaveBackupMethods[] = {
    {"backup"}, {"restore"}, {"finish"}, {"setText"}, {"lastError"}, {"lastResult"}, {"lastReason"},
    {"keptPath"}, {"setKeepBefore"}, {"getKeepBefore"},
};

constexpr ApiStandInObject kObjects[] = {
    {"SaveBackup", "Save", kSaveBackupMethods, "SaveBackup: unknown method "},
};

}  // namespace

std::span<const ApiStandInObject> SaveApiStandIns() { return kObjects; }

}  // namespace torvex
