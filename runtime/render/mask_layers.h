// The eight mask layers that backgrounds, characters, sprites and the event
// CG can be bound to. The mask commands that fill them are not built yet;
// composition reads the records through the three queries below.
#pragma once

#include <array>
#include <cstdint>

namespace torvex {

struct MaskLayer {
  bool inUse = false;
  std::int32_t type = 0;  ///< 2 alpha picture, 3 driven by a movie, else brightness
  std::int32_t pass = 0;  ///< 0..2: where its visible shapes are drawn
  float opacity = 1.0f;
  std::int32_t texture = 0;  ///< the mask picture; 0 while not loaded
  std::uint8_t alphaChannel = 0;
  std::uint8_t invert = 0;
  float x = 0, y = 0, width = 0, height = 0;  ///< design pixels
  float angleDegrees = 0;
};

struct MaskBinding {
  std::int32_t kind = 0;  ///< 0 bg, 1 chara, 2 sprite, 3 cg
  std::int32_t index = 0;
  std::int32_t mask = 0;  ///< 1..8
};

struct MaskLayers {
  std::array<MaskLayer, 8> layers;  ///< masks 1..8 at index 0..7
  bool bindingsEnabled = true;
  std::array<MaskBinding, 64> bindings;
  int bindingCount = 0;

  /// The mask number 1..8 bound to the item; 0 when none, when bindings are
  /// off or when the index is out of range (bg 0..19, chara 0..15, sprite 0..31).
  int FindBinding(int kind, int index) const;
  /// 0 unused or out of range; 1 brightness, 2 alpha, 3 and 4 the same inverted.
  int GetMaskMode(int mask) const;
  /// The affine map from design pixels to mask coordinates 0..1 of the mask
  /// rectangle rotated by minus its angle about its centre; false for an
  /// unused mask or one narrower or lower than half a design pixel.
  bool GetMaskPlacement(int mask, int flip_x, int flip_y, float out[6]) const;
  const MaskLayer* Get(int mask) const;
};
MaskLayers& GetMaskLayers();

}  // namespace torvex
