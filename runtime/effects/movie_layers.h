// The four movie layers of the composed picture (behind everything, above
// the backgrounds, inside a mask group) and the remembered front movie. The
// record holds names and settings only; the movie side opens and closes its
// players when told through `onChanged`.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "runtime/render/mask_layers.h"  // MovieTargetKind

namespace torvex {

struct MovieLayer {
  std::string name;  ///< empty: a free layer
  std::uint8_t kind = kMovieTargetNone;
  std::int32_t mask = 0;  ///< 1..8 for a mask target
  std::uint8_t loop = 1;
  std::int32_t volume = 100;
  float x = 0, y = 0, w = 0, h = 0;
  std::int32_t serial = 0;     ///< changes whenever the layer (re)starts
  std::int32_t itemOrder = 0;  ///< mask targets: drawn before this group picture
};

struct MovieLayerRecord {
  std::array<MovieLayer, kMovieLayerCount> layers;
  std::uint8_t anyActive = 0;
  std::int32_t nextSerial = 1;
  std::string frontName;
  std::uint8_t frontLoop = 0;
  std::function<bool()> isFrontPlaying;
  std::function<void(const std::string&, bool)> playFront;
  std::function<void()> onChanged;
};
MovieLayerRecord& GetMovieLayers();

/// Lower-cases the text: "front" sets `*front`; "bg", "behind" and
/// "mask:1".."mask:8" set the kind (and mask). Anything else: false.
bool ParseMovieTarget(const std::string& text, int* kind, int* mask, bool* front);

namespace MovieLayers {
/// Index 0..3 of the layer aimed at the target, or -1.
int Find(int kind, int mask);
/// The same movie with the same loop flag keeps playing and takes the new
/// volume (0..100) and rectangle; otherwise the layer (re)starts with a new
/// serial. False for an empty name, no kind or four taken layers.
bool Play(const std::string& name, int kind, int mask, bool loop, int volume, float x, float y, float w, float h);
void Stop(int kind, int mask);
void StopAll();
void NotifyChanged();
void SetFront(const std::string& name, bool loop);
void ClearFront();
bool IsFrontMoviePlaying();
/// Stops the layers, forgets the front movie and resets the FX movies,
/// screen filters and cut-ins, then asks for a new composition.
void ResetForScenarioLoad();
}  // namespace MovieLayers

}  // namespace torvex
