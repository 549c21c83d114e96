/*
 * Adds labels and gauges to a screen definition, or overwrites the first item with the same id
 * where it stands, so the order of the list is kept. Both adders get the definition from
 * ScreenItemsOwner and search by id.
 */
#include "runtime/screens/screen_items.h"

#include <algorithm>

#include "runtime/api/host/screen_show.h"

namespace torvex {
namespace {

// The definition of a non-empty name, made when missing; null otherwise.
ScreenDef* ScreenItemsOwner(const std::string& screen, const std::string& id) {
  // Runs before the id is looked at, so a call refused for an empty id can still leave a new,
  // empty screen.
  ScreenDef* s = FindOrCreateScreen(screen);
  return s == nullptr || id.empty() ? nullptr : s;
}

}  // namespace

void NormaliseScreenLabelOutline(std::uint32_t* color, std::int32_t* width) {
  if (*width < 1 || *color < 0x01000000u) {
    *color = 0;
    *width = 0;
  } else {
    *width = std::min(*width, 4);
  }
}

bool AddScreenLabel(const std::string& screen, const ScreenLabel& label) {
  ScreenDef* s = ScreenItemsOwner(screen, label.id);
  if (s == nullptr) return false;
  ScreenLabel given = label;
  NormaliseScreenLabelOutline(&given.outlineColor, &given.outlineWidth);
  // A texture id passed in by the caller is never taken over.
  given.texture = 0;
  const auto it = std::find_if(s->labels.begin(), s->labels.end(), [&](const ScreenLabel& l) { return l.id == label.id; });
  if (it == s->labels.end()) {
    s->labels.push_back(given);
    return true;
  }
  // Must come before the assignment, which overwrites the only id held here for the old texture.
  ReleaseScreenLabelTexture(&it->texture);
  *it = given;
  return true;
}

bool AddScreenGauge(const std::string& screen, const ScreenGauge& gauge) {
  ScreenDef* s = ScreenItemsOwner(screen, gauge.id);
  if (s == nullptr) return false;
  const auto it = std::find_if(s->gauges.begin(), s->gauges.end(), [&](const ScreenGauge& g) { return g.id == gauge.id; });
  if (it == s->gauges.end()) {
    s->gauges.push_back(gauge);
  } else {
    *it = gauge;
  }
  return true;
}

}  // namespace torvex
