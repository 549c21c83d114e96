/*
 * Decides whether a point on a title button counts as a hit by looking up the alpha of the
 * button's image. TestHitAlpha finds the threshold by button name, maps the point into the image
 * and compares; the alpha maps are read on first use and kept in the host state.
 */
#include "runtime/api/host/hit_alpha.h"

#include <algorithm>

#include "runtime/api/host/api_host_state.h"
#include "runtime/api/host/host_images.h"
#include "runtime/api/host/host_screen.h"

namespace torvex {
namespace {

bool LoadAlphaMap(const std::string& path, AlphaMap* out) {
  // A loader set in the surroundings replaces the file path below entirely. Its map needs one byte
  // per pixel, since lookups index it by width.
  if (const auto& loader = GetHostScreen().surroundings.alphaMapLoader) return loader(path, out);
  std::string resolved;
  HostImage image;
  if (!FindImageFile(path, &resolved) || !LoadResolvedImage(resolved, &image)) return false;
  out->width = image.width;
  out->height = image.height;
  out->alpha.resize(static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height));
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      // Pixels are four bytes in BGRA order, so alpha is byte 3. Source rows advance by stride,
      // the map's rows by width.
      out->alpha[static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width) + static_cast<std::size_t>(x)] =
          image.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(image.stride) +
                       static_cast<std::size_t>(x) * 4 + 3];
    }
  }
  return true;
}

}  // namespace

HitAlphaTable& GetHitAlphaTable() {
  return HostState().hitAlpha;
}

bool TestHitAlpha(const std::string& name, const std::string& image, int left, int top, int right, int bottom,
                  int x, int y) {
  HitAlphaTable& table = GetHitAlphaTable();
  const auto threshold = table.thresholds.find(name);
  // This answer comes before the rectangle test, so it is true even for a point outside the
  // button.
  if (threshold == table.thresholds.end() || threshold->second <= 0) return true;
  if (right == left || bottom == top) return false;
  if (image.empty()) return true;
  const double u = static_cast<double>(x - left) / (right - left);
  const double v = static_cast<double>(y - top) / (bottom - top);
  // The right and bottom edges are exclusive, as u or v reaches 1 there.
  if (u < 0 || u >= 1 || v < 0 || v >= 1) return false;
  auto found = table.maps.find(image);
  if (found == table.maps.end()) {
    AlphaMap map;
    if (!LoadAlphaMap(image, &map)) return true;  // tried again on the next test
    found = table.maps.emplace(image, std::move(map)).first;
  }
  const AlphaMap& map = found->second;
  if (map.width <= 0 || map.height <= 0 || map.alpha.empty()) return true;
  // A button from 100 to 300 hit at 150 gives u = 0.25, which is column 100 of a map 400 wide, so
  // the drawn size may differ from the image's.
  const int px = std::clamp(static_cast<int>(u * map.width), 0, map.width - 1);
  const int py = std::clamp(static_cast<int>(v * map.height), 0, map.height - 1);
  return map.alpha[static_cast<std::size_t>(py) * static_cast<std::size_t>(map.width) + static_cast<std::size_t>(px)] >=
         threshold->second;
}

}  // namespace torvex
