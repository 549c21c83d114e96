// Stand-ins of the script objects whose bodies are the API host's and not built yet.
#include "runtime/api/api_stand_in.h"
#include "runtime/api/dispatch/api_objects.h"

namespace torvex {
namespace {

constexpr ApiStandInObject kObjects[] = {
    {"System", "ApiHost"},
    {"Preload", "ApiHost"},
    {"Background", "ApiHost"},
    {"Bg", "ApiHost"},
    {"Timer", "ApiHost"},
    {"ConfigState", "ApiHost"},
    {"Sprite", "ApiHost"},
    {"Chara", "ApiHost"},
    {"Character", "ApiHost"},
    {"EventCG", "ApiHost"},
    {"Draw", "ApiHost"},
    {"TextureFilter", "ApiHost"},
    {"Scissor", "ApiHost"},
    {"SpriteSheet", "ApiHost"},
    {"Easing", "ApiHost"},
    {"RenderTarget", "ApiHost"},
};

}  // namespace

std::span<const ApiStandInObject> ApiHostStandIns() { return kObjects; }

}  // namespace torvex
