// The render-target flag that the menu bar and the render-target service
// draw from.
#pragma once

namespace torvex {

void SetRenderTargetActive(bool on);
bool IsRenderTargetActive();

}  // namespace torvex
