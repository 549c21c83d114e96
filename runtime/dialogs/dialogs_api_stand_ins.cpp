// Stand-ins of the dialog script objects until the system dialogs are built.
#include "runtime/api/api_stand_in.h"

namespace torvex {
namespace {

constexpr ApiStandInMethod kConfirmMethods[] = {
    {"askYesNo"}, {"show"}, {"showSlot"}, {"exit"}, {"setType"}, {"setText"}, {"configure"}, {"setLayout"},
    {"setOptOutKey"}, {"setOptOutLabel"}, {"setImage"}, {"setImageDirectory"}, {"setImageAssets"},
    {"setImageSuspendAssets"}, {"setImagePanel"}, {"setImageMessage"}, {"setImageLayout"},
    {"setImageAnimation"}, {"dumpImageLayout"}, {"setAutoCursor"}, {"setAutoCursorTarget"},
};

constexpr ApiStandInObject kObjects[] = {
    {"Confirm", "Dialogs", kConfirmMethods},
};

}  // namespace

std::span<const ApiStandInObject> DialogsApiStandIns() { return kObjects; }

}  // namespace torvex
