// The input subsystem's side of the 3D action mode: its pad sample and the
// window's place in front, which start-up hands the action loop's hooks.
#pragma once

#include "runtime/scene3d/action/scene3d_action_host.h"

namespace torvex {

/// Updates the input manager and samples its first device.
void SampleScene3DActionPad(ActionPadSample* pad);
/// The action loop's hooks with the pad sample and the window test filled.
void AddScene3DActionInputHooks(Scene3DActionLoopHooks* hooks);

}  // namespace torvex
