#include "runtime/input/gesture_ring.h"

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
  ReleaseRingTexture(slot->texture);
  *slot = GestureImage{};
  GestureImage loaded;
  if (!LoadRingTexture(path, &loaded) || loaded.texture == 0) return false;
  loaded.path = path;
  *slot = loaded;
  return true;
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
    if (action.empty() || action == "none" || path.empty()) {
      if (it != ring.directionImages.end()) {
        ReleaseRingTexture(it->second.texture);
        ring.directionImages.erase(it);
      }
      continue;
    }
    if (it != ring.directionImages.end() && it->second.texture != 0 && it->second.path == path) continue;
    GestureImage& entry = ring.directionImages[direction];
    if (!LoadIntoRingSlot(path, &entry)) ring.directionImages.erase(direction);
    ++count;  // a failure counts too, so a broken path is tried again next pass
  }
  for (int slot = 0; slot < kGestureDecorationSlots && within(); ++slot) {
    GestureImage& decoration = ring.decorations[static_cast<std::size_t>(slot)];
    const std::string& path = ring.decorationPaths[static_cast<std::size_t>(slot)];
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

void LoadGestureSlot(int slot, const std::string& path) {
  if (slot < 0 || slot >= kGestureDecorationSlots) return;
  GestureImage& decoration = GetGestureRing().decorations[static_cast<std::size_t>(slot)];
  if (decoration.texture != 0 && decoration.path == path) return;
  LoadIntoRingSlot(path, &decoration);
}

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
  PreloadGestureImages(0);
  ring.visible = !ring.directionImages.empty();
}

void SetGestureTextureServiceForTest(GestureTextureService service) { RingTextures() = std::move(service); }

}  // namespace torvex
