// Stand-ins of the save script objects until the save slots and resume points are built.
#include "runtime/api/api_stand_in.h"

namespace torvex {
namespace {

constexpr ApiStandInObject kObjects[] = {
    {"QuickResume", "Save"},
    {"QuickSave", "Save"},
    {"Suspend", "Save"},
    {"Scenario", "Save"},
    {"SaveSlot", "Save"},
    {"SaveBackup", "Save"},
};

}  // namespace

std::span<const ApiStandInObject> SaveApiStandIns() { return kObjects; }

}  // namespace torvex
