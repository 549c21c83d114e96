// The saved layer state: the eight masks with their pictures, the mask
// bindings, the four movie layers, the front movie and the FX-movie layers,
// as the payload of the visual-state chunk "MSK1".
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace torvex {

/// True while a mask, a binding, a movie layer or the front movie is live.
bool HasLayerStateToSave();
/// The payload (version 2). A moving mask is written at its target and a
/// video mask as a rectangle shape mask (its movie is not kept).
std::vector<std::uint8_t> WriteLayerState();
/// Reads versions 1 and 2 and applies the payload only when all of it is
/// valid; false (nothing changed) otherwise.
bool ReadLayerState(const std::uint8_t* data, std::size_t size);
/// No masks, bindings, movie layers or FX movies; the front movie stays.
void ResetLayerState();

}  // namespace torvex
