// Constants of the ScreenFilter shader (register b1), in shader order.
#pragma once

namespace vkfx {

struct ScreenFilterGpu {
  float blurPx, chromaX, chromaY, glitchPx, glitchSeed, glitchBands;
  float dark, mono, sepia, vignette, noise, noiseSeed;
  float invW, invH, passId, aspect;
  float tintR, tintG, tintB, tintAmt;
  float glowR, glowG, glowB, glowPx, glowStr;
  float rsv0, rsv1, rsv2;
};
static_assert(sizeof(ScreenFilterGpu) == 28 * 4, "28 constants");

}  // namespace vkfx
