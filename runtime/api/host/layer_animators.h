// The per-frame pass over the layers fed by producers on their own clock:
// the screen tickers first, then the render-target canvases, the pending
// gallery save and the notifications. The run loop's frame tick and the
// keep-alive run it once per drawn frame. Main thread only.
#pragma once

namespace torvex {

/// The pass, in order: TickScreenAnimations, the render targets, the
/// gallery save when due, the notification layer.
void TickLayerAnimators();

/// Re-synchronises every render target texture made under the current
/// device generations whose canvas changed, and recomposes (unless the
/// title is shown) when a texture was made anew or the screen canvas
/// changed since it was last composed. Answers whether it recomposed.
bool UpdateRenderTargets();

}  // namespace torvex
