// Stand-ins of the sound and movie script objects until the audio engine and the movie glue are built.
#include "runtime/api/api_stand_in.h"

namespace torvex {
namespace {

constexpr ApiStandInObject kObjects[] = {
    {"Sound", "Audio"},
    {"Sound.BGM", "Audio"},
    {"Sound.SE", "Audio"},
    {"VoiceCharacter", "Audio"},
    {"LipSync", "Audio"},
    {"Movie", "Audio"},
};

}  // namespace

std::span<const ApiStandInObject> MediaApiStandIns() { return kObjects; }

}  // namespace torvex
