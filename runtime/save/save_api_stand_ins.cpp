// Stand-ins of the save script objects until the save slots and resume points
// are built.
#include "runtime/api/api_stand_in.h"

namespace torvex {
namespace {

constexpr ApiStandInMethod kQuickResumeMethods[] = {
    {"exists"}, {"setClearOnEnd"}, {"getClearOnEnd"}, {"clear"}, {"save"}, {"load"},
};

constexpr ApiStandInMethod kQuickSaveMethods[] = {
    {"exists"},
};

constexpr ApiStandInMethod kSuspendMethods[] = {
    {"exists"}, {"load"},
};

constexpr ApiStandInMethod kScenarioMethods[] = {
    {"load"}, {"play"},
};

constexpr ApiStandInMethod kSaveSlotMethods[] = {
    {"save"}, {"load"}, {"exists"}, {"copySlot"}, {"swapSlot"},
    {"delete"}, {"saveState"}, {"hasState"}, {"loadState"}, {"getTimestamp"}, {"getMaxSlots"},
    {"getNewestSlot"}, {"setSeries"}, {"getSeriesBase"}, {"getSeriesMax"}, {"saveThumbnail"},
    {"hasThumbnail"}, {"deleteThumbnail"},
};

constexpr ApiStandInObject kObjects[] = {
    {"QuickResume", "Save", kQuickResumeMethods},
    {"QuickSave", "Save", kQuickSaveMethods},
    {"Suspend", "Save", kSuspendMethods},
    {"Scenario", "Save", kScenarioMethods},
    {"SaveSlot", "Save", kSaveSlotMethods},
};

}  // namespace

std::span<const ApiStandInObject> SaveApiStandIns() { return kObjects; }

}  // namespace torvex
