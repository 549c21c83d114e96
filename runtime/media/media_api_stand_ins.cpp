// Stand-ins of the movie script object until the movie glue is built.
#include "runtime/api/api_stand_in.h"

namespace torvex {
namespace {

constexpr ApiStandInMethod kMovieMethods[] = {
    {"play"}, {"pause"}, {"stop"}, {"setVolume"}, {"seek"}, {"setRate"}, {"setCancelMode"},
    {"SetCancelMode"}, {"resume"}, {"setLooping"}, {"isPlaying"}, {"preload"},
    {"animateViewport"}, {"setFullscreen"},
};

constexpr ApiStandInObject kObjects[] = {
    {"Movie", "Audio", kMovieMethods},
};

}  // namespace

std::span<const ApiStandInObject> MediaApiStandIns() { return kObjects; }

}  // namespace torvex
