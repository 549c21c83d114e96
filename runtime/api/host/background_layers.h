// Backgrounds on the 20 image layers: shown at once, faded in over the
// previous picture, or revealed through a rule image. Main thread only.
#pragma once

#include <string>

namespace torvex {

/// Layer 0 at (0, 0), fully opaque; false when the picture cannot be shown.
bool SetScenarioBackground(const std::string& name);
bool ShowBgLayer(int layer, const std::string& name, int x, int y);
/// Frames below 1 show at once; a fade lasts frames x 16.666666 ms.
bool ShowBgLayerFadeIn(int layer, const std::string& name, int x, int y, int frames);
/// A missing rule image falls back to a fade-in; vagueness 0..255.
bool ShowBgLayerRule(int layer, const std::string& name, int x, int y, const std::string& rule, int frames,
                     int vague);
/// Empties a layer (textures released).
bool HideBgLayer(int layer);

}  // namespace torvex
