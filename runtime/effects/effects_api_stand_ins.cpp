// Stand-ins of the FX object's text and image items until they are built.
#include "runtime/api/api_stand_in.h"

namespace torvex {
namespace {

constexpr ApiStandInMethod kFXMethods[] = {
    {"image"},
    {"text"},
};

constexpr ApiStandInObject kObjects[] = {
    {"FX", "Effects", kFXMethods, "FX: unknown method "},
};

}  // namespace

std::span<const ApiStandInObject> EffectsApiStandIns() { return kObjects; }

}  // namespace torvex
