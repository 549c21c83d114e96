// Stand-ins of the dialog script objects until the system dialogs are built.
#include "runtime/api/api_stand_in.h"

namespace torvex {
namespace {

constexpr ApiStandInMethod kPellickMethods[] = {
    {"show"}, {"setDriveTimeout"},
};

constexpr ApiStandInObject kObjects[] = {
    {"Pellick", "Dialogs", kPellickMethods},
};

}  // namespace

std::span<const ApiStandInObject> DialogsApiStandIns() { return kObjects; }

}  // namespace torvex
