// The Camera object: the 2D camera of the composed scene. Its other methods
// answer through the stand-in.
#include "runtime/api/dispatch/api_objects.h"
#include "runtime/api/host/host_screen.h"
#include "runtime/render/script_sprites.h"

namespace torvex {
namespace {

bool Set(ApiCall& c) {
  SetCamera(static_cast<float>(c.Real(0, 0)), static_cast<float>(c.Real(1, 0)), static_cast<float>(c.Real(2, 1)),
            static_cast<float>(c.Real(3, 0)));
  return c.Ok("Camera.set ok");
}

bool Reset(ApiCall& c) {
  SetCamera(0, 0, 1, 0);
  RebuildSystemUiSprites();
  return c.Ok("Camera.reset ok");
}

constexpr ApiMethod kCameraMethods[] = {
    {"set", &Set},
    {"reset", &Reset},
};

}  // namespace

bool CameraApiObject(ApiCall& c) { return RunMethodTableOrStandIn(kCameraMethods, c); }

}  // namespace torvex
