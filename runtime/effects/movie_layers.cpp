/*
 * Keeps the movie layers and the front movie's name in one static record, while the movie side
 * does the playing. Play, Stop and StopAll change the record and then call NotifyChanged, which
 * refreshes `anyActive` and calls the hook. An empty name marks a free layer, so clearing a layer
 * is what frees it.
 */
#include "runtime/effects/movie_layers.h"

#include <algorithm>
#include <cmath>

#include "platform/text.h"
#include "runtime/effects/layers/fx_movie_layers.h"
#include "runtime/render/cutin_filter_state.h"
#include "runtime/render/mask_layers.h"

namespace torvex {
namespace {

bool IsFreeLayer(const MovieLayer& l) { return l.name.empty(); }

}  // namespace

MovieLayerRecord& GetMovieLayers() {
  static MovieLayerRecord record;
  return record;
}

bool ParseMovieTarget(const std::string& text, int* kind, int* mask, bool* front) {
  *kind = 0;
  *mask = 0;
  *front = false;
  const std::string w = AsciiToLower(text);
  if (w == "front") {
    *front = true;
    return true;
  }
  if (w == "bg" || w == "behind") {
    *kind = w == "bg" ? kMovieBg : kMovieBehind;
    return true;
  }
  if (w.rfind("mask:", 0) != 0) return false;
  // Skips the five characters of "mask:", so "mask:3" gives 3. The blank test below refuses "mask:
  // 3" whatever ParseInt32 makes of it.
  const std::optional<int> n = ParseInt32(std::string_view(w).substr(5));
  if (w.size() == 5 || !n || *n < 1 || *n > kMaskCount || w.find(' ') != std::string::npos) return false;
  *kind = kMovieMask;
  *mask = *n;
  return true;
}

// `mask` is compared only for mask targets, so a kind such as kMovieBg has one layer at most.
int MovieLayers::Find(int kind, int mask) {
  const MovieLayerRecord& r = GetMovieLayers();
  for (std::size_t i = 0; i < r.layers.size(); ++i) {
    const MovieLayer& l = r.layers[i];
    if (IsFreeLayer(l) || l.kind != kind) continue;
    if (kind == kMovieMask && l.mask != mask) continue;
    return static_cast<int>(i);
  }
  return -1;
}

void MovieLayers::NotifyChanged() {
  MovieLayerRecord& r = GetMovieLayers();
  // StopAll returns early on this flag, so code that edits the layers directly must come through
  // here.
  r.anyActive = std::any_of(r.layers.begin(), r.layers.end(), [](const MovieLayer& l) { return !IsFreeLayer(l); });
  if (r.onChanged) r.onChanged();
}

bool MovieLayers::Play(const std::string& name, int kind, int mask, bool loop, int volume, float x, float y, float w,
                       float h) {
  if (name.empty() || kind < kMovieBehind || kind > kMovieMask) return false;
  if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(w) || !std::isfinite(h)) return false;
  MovieLayerRecord& r = GetMovieLayers();
  volume = std::clamp(volume, 0, 100);
  const int found = Find(kind, mask);
  if (found >= 0) {
    MovieLayer& l = r.layers[static_cast<std::size_t>(found)];
    if (l.name == name && (l.loop != 0) == loop) {
      l.volume = volume;
      l.x = x;
      l.y = y;
      l.w = w;
      l.h = h;
      NotifyChanged();
      return true;
    }
  }
  // A target that already has a layer reuses it for the new movie; the first free one is taken
  // only without such a match.
  int index = found;
  for (std::size_t i = 0; index < 0 && i < r.layers.size(); ++i) {
    if (IsFreeLayer(r.layers[i])) index = static_cast<int>(i);
  }
  if (index < 0) return false;
  MovieLayer& l = r.layers[static_cast<std::size_t>(index)];
  l.name = name;
  l.kind = static_cast<std::uint8_t>(kind);
  l.mask = kind == kMovieMask ? mask : 0;
  l.loop = loop ? 1 : 0;
  l.volume = volume;
  l.x = x;
  l.y = y;
  l.w = w;
  l.h = h;
  l.serial = r.nextSerial++;
  // With two pictures in the group the movie gets order 2 and so comes before a third added later.
  // A mask without a slot gives 0.
  const MaskSlot* slot = kind == kMovieMask ? GetMaskLayers().GetSlot(mask) : nullptr;
  l.itemOrder = slot != nullptr ? static_cast<std::int32_t>(slot->items.size()) : 0;
  NotifyChanged();
  return true;
}

void MovieLayers::Stop(int kind, int mask) {
  const int found = Find(kind, mask);
  if (found < 0) return;
  GetMovieLayers().layers[static_cast<std::size_t>(found)] = MovieLayer{};
  NotifyChanged();
}

void MovieLayers::StopAll() {
  MovieLayerRecord& r = GetMovieLayers();
  if (!r.anyActive) return;
  r.layers.fill(MovieLayer{});
  NotifyChanged();
}

// Only remembers the movie: neither `playFront` nor `onChanged` is called.
void MovieLayers::SetFront(const std::string& name, bool loop) {
  MovieLayerRecord& r = GetMovieLayers();
  r.frontName = name;
  r.frontLoop = loop ? 1 : 0;
}

void MovieLayers::ClearFront() { SetFront(std::string(), false); }

bool MovieLayers::IsFrontMoviePlaying() {
  const MovieLayerRecord& r = GetMovieLayers();
  return !r.frontName.empty() && r.isFrontPlaying && r.isFrontPlaying();
}

void MovieLayers::ResetForScenarioLoad() {
  StopAll();
  ClearFront();
  FxMovieLayers::Instance().StopAll(0);
  ResetFilterState(GetFilterState());
  ResetCutInState(GetCutInState());
}

}  // namespace torvex
