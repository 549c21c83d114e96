/*
 * Loads the pictures of the gesture ring and turns the ring's record into sprites. One static
 * GestureRingRecord holds everything: the settings calls change paths or clear imagesReady, the
 * preload passes fill the empty slots, and composing only reads. Showing the ring runs an
 * unlimited pass first, so drawing never has to load. Texture work goes through a replaceable
 * service, and each of its functions that is unset falls back to the render core or the host
 * loader.
 */
#include "runtime/input/gesture_ring.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/clock.h"
#include "runtime/api/host/host_images.h"
#include "runtime/core/debug_log.h"
#include "runtime/core/user_config.h"
#include "runtime/render/render_core.h"
#include "runtime/script/system_script_persist.h"

namespace torvex {
namespace {

constexpr const char* kGestureDirections[] = {"up", "down", "left", "right"};

GestureTextureService& RingTextures() {
  static GestureTextureService service;
  return service;
}

// `out` stays untouched when the default loader fails. Only the default way marks the asset as
// seen.
bool LoadRingTexture(const std::string& path, GestureImage* out) {
  if (RingTextures().load) return RingTextures().load(path, out);
  HostTexture texture;
  if (!LoadImageTexture(path, &texture)) return false;
  MarkAssetSeen("bg", path.c_str());
  out->texture = texture.id;
  out->width = texture.width;
  out->height = texture.height;
  return true;
}

// An empty slot holds texture 0, so callers may release a slot without looking at it first.
void ReleaseRingTexture(std::int32_t texture) {
  if (texture <= 0) return;
  if (RingTextures().release) {
    RingTextures().release(texture);
  } else {
    GetRenderCore().ReleaseTexture(texture);
  }
}

// Loads `path` into `slot`, dropping what it held; false when nothing loaded.
bool LoadIntoRingSlot(const std::string& path, GestureImage* slot) {
  // The old texture goes before the new one is loaded, so a failed load leaves an empty slot
  // rather than the former picture.
  ReleaseRingTexture(slot->texture);
  *slot = GestureImage{};
  GestureImage loaded;
  if (!LoadRingTexture(path, &loaded) || loaded.texture == 0) return false;
  loaded.path = path;
  *slot = loaded;
  return true;
}

// A picture centred on the ring's centre moved by a design offset; a
// picture without a texture or size draws nothing.
void AppendRingPicture(std::vector<SystemUiSprite>* list, const GestureRingRecord& ring, const GestureImage& image,
                       double scale, int dx, int dy, float opacity) {
  if (image.texture == 0 || image.width <= 0 || image.height <= 0) return;
  const int w = static_cast<int>(std::lround(image.width * scale));
  const int h = static_cast<int>(std::lround(image.height * scale));
  // The offset is in design pixels and its scaled value is cut towards zero, while sizes are
  // rounded. At scale 1.5 with the centre at (800, 400), a 64x64 picture moved by dy -150 becomes
  // 96x96, its centre lands at (800, 175) and its corner at (752, 127).
  const int cx = ring.centerX + static_cast<int>(dx * scale);
  const int cy = ring.centerY + static_cast<int>(dy * scale);
  list->push_back(MakeSystemUiSprite(image.texture, cx - w / 2, cy - h / 2, w, h, opacity, -1));
}

void RingOffset(const std::string& direction, int* dx, int* dy) {
  *dx = 0;
  *dy = 0;
  if (direction == "up") *dy = -150;
  if (direction == "down") *dy = 150;
  if (direction == "left") *dx = -150;
  if (direction == "right") *dx = 150;
}

}  // namespace

GestureRingRecord& GetGestureRing() {
  static GestureRingRecord ring;
  return ring;
}

void PreloadGestureImages(int budget) {
  GestureRingRecord& ring = GetGestureRing();
  if (ring.imagesReady) return;
  const std::uint64_t start = NowMs();
  int count = 0;
  // With a budget of 1 the first attempt raises count to 1 and both loops stop. A budget below 1
  // never stops them.
  auto within = [&] { return budget < 1 || count < budget; };
  if (RingTextures().beginBatch) {
    RingTextures().beginBatch();
  } else {
    GetRenderCore().BeginTextureUploadBatch();
  }
  const UserConfig& config = UserConfig::Instance();
  for (const char* direction : kGestureDirections) {
    if (!within()) break;
    const std::string action = config.GetGestureAction(direction);
    const std::string path = config.GetGestureImage(direction);
    auto it = ring.directionImages.find(direction);
    // A direction that lost its action or image gives its texture back and leaves the map. This
    // costs no budget, since nothing is loaded.
    if (action.empty() || action == "none" || path.empty()) {
      if (it != ring.directionImages.end()) {
        ReleaseRingTexture(it->second.texture);
        ring.directionImages.erase(it);
      }
      continue;
    }
    // Comparing the path lets a changed setting replace a loaded picture, while unchanged ones
    // survive InvalidateGestureImages.
    if (it != ring.directionImages.end() && it->second.texture != 0 && it->second.path == path) continue;
    GestureImage& entry = ring.directionImages[direction];
    // An entry that failed to load is erased, because ShowGestureRingImages takes a non-empty map
    // to mean there is something to show.
    if (!LoadIntoRingSlot(path, &entry)) ring.directionImages.erase(direction);
    ++count;  // a failure counts too, so a broken path is tried again next pass
  }
  for (int slot = 0; slot < kGestureDecorationSlots && within(); ++slot) {
    GestureImage& decoration = ring.decorations[static_cast<std::size_t>(slot)];
    const std::string& path = ring.decorationPaths[static_cast<std::size_t>(slot)];
    // A filled slot is skipped without comparing paths, so SetGestureDecoration has to empty the
    // slots for new paths to take effect.
    if (decoration.texture != 0 || path.empty()) continue;
    LoadIntoRingSlot(path, &decoration);
    ++count;
  }
  if (RingTextures().endBatch) {
    RingTextures().endBatch();
  } else {
    GetRenderCore().EndTextureUploadBatch();
  }
  char line[160];
  // No attempt means the budget never cut the scan short, so nothing is missing. Two missing
  // pictures at a budget of 1 therefore take three passes: two that load and one that sets the
  // flag.
  if (count == 0) {
    ring.imagesReady = true;
    std::snprintf(line, sizeof line, "[Gesture] 輪の絵そろいました (向き=%d)\n",
                  static_cast<int>(ring.directionImages.size()));
    DebugLog(line);
  } else if (budget < 1) {
    std::snprintf(line, sizeof line, "[Gesture] 輪の絵をまとめて用意: %llums (%d枚)\n",
                  static_cast<unsigned long long>(NowMs() - start), count);
    DebugLog(line);
  }
}

void PreloadOneGestureImage() { PreloadGestureImages(1); }

void SetGestureDecoration(const std::array<std::string, kGestureDecorationSlots>& paths) {
  GestureRingRecord& ring = GetGestureRing();
  ring.decorationPaths = paths;
  for (GestureImage& decoration : ring.decorations) {
    ReleaseRingTexture(decoration.texture);
    decoration = GestureImage{};
  }
  ring.imagesReady = false;
}

void InvalidateGestureImages() { GetGestureRing().imagesReady = false; }

void ShowGestureRingImages(std::int32_t x, std::int32_t y) {
  GestureRingRecord& ring = GetGestureRing();
  ring.centerX = x;
  ring.centerY = y;
  ring.highlight.clear();
  // Returns at once when imagesReady is set. Otherwise the missing pictures load here, before the
  // visibility is decided.
  PreloadGestureImages(0);
  ring.visible = !ring.directionImages.empty();
}

void ComposeGestureDecoration(std::vector<SystemUiSprite>* list, int width, int height) {
  const GestureRingRecord& ring = GetGestureRing();
  if (!ring.visible) return;
  // The smaller ratio keeps the ring's shape: 1600x720 gives min(1.25, 1.0) = 1.0. The backdrop
  // ignores it and is stretched over the whole area.
  const double scale = std::min(width / 1280.0, height / 720.0);
  const GestureImage& backdrop = ring.decorations[kGestureBackdrop];
  if (backdrop.texture != 0) list->push_back(MakeSystemUiSprite(backdrop.texture, 0, 0, width, height, 1.0f, -1));
  AppendRingPicture(list, ring, ring.decorations[kGestureRingImage], scale, 0, 0, 1.0f);
  AppendRingPicture(list, ring, ring.decorations[kGestureHub], scale, 0, 0, 1.0f);
  for (const auto& [direction, image] : ring.directionImages) {
    // AppendRingPicture checks only the picture it is given, so without this test an unusable
    // direction would still get its plate.
    if (image.texture == 0 || image.width <= 0 || image.height <= 0) continue;
    int dx = 0, dy = 0;
    RingOffset(direction, &dx, &dy);
    const bool lit = direction == ring.highlight;
    const GestureImage& plate = ring.decorations[lit ? kGesturePlateHighlighted : kGesturePlate];
    AppendRingPicture(list, ring, plate, scale, dx, dy, 1.0f);
    AppendRingPicture(list, ring, image, scale, dx, dy, lit ? 1.0f : 0.78f);
  }
}

void SetGestureTextureServiceForTest(GestureTextureService service) { RingTextures() = std::move(service); }

}  // namespace torvex
