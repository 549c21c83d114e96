// Stand-ins of the save script objects until the save slots and resume points
// are built.
#include "runtime/api/api_stand_in.h"

namespace torvex {
namespace {

constexpr ApiStandInMethod kSaveSlotMethods[] = {
    {"save"}, {"load"}, {"exists"}, {"copySlot"}, {"swapSlot"},
    {"delete"}, {"saveState"}, {"hasState"}, {"loadState"}, {"getTimestamp"}, {"getMaxSlots"},
    {"getNewestSlot"}, {"setSeries"}, {"getSeriesBase"}, {"getSeriesMax"}, {"saveThumbnail"},
    {"hasThumbnail"}, {"deleteThumbnail"},
};

constexpr ApiStandInObject kObjects[] = {
    {"SaveSlot", "Save", kSaveSlotMethods},
};

}  // namespace

std::span<const ApiStandInObject> SaveApiStandIns() { return kObjects; }

}  // namespace torvex
