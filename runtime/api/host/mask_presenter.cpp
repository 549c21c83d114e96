#include "runtime/api/host/mask_presenter.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "runtime/api/host/host_images.h"
#include "runtime/api/host/host_screen.h"
#include "runtime/core/debug_log.h"
#include "runtime/core/stand_in_log.h"
#include "runtime/effects/movie_layers.h"
#include "runtime/media/audio_channels.h"
#include "runtime/render/mask_layers.h"
#include "runtime/render/mask_shape_raster.h"

namespace torvex {
namespace {

// The revisions each mask's textures were built from; 0 = none.
struct BuiltMaskRevisions {
  std::int32_t source = 0;
  std::int32_t items = 0;
};

std::array<BuiltMaskRevisions, kMaskCount + 1>& BuiltRevisions() {
  static std::array<BuiltMaskRevisions, kMaskCount + 1> revisions{};
  return revisions;
}

void ReleaseMaskTexture(int n) {
  MaskTexture& t = GetMaskTexture(n);
  ReleaseHostTexture(&t.id);
  t.insetU = 0;
  t.insetV = 0;
}

void ReleaseMaskItemTextures(int n) {
  std::vector<MaskItemTexture>& items = GetMaskTexture(n).items;
  for (MaskItemTexture& item : items) ReleaseHostTexture(&item.id);
  items.clear();
}

void BuildMaskTexture(int n, const MaskSlot& slot) {
  MaskTexture& t = GetMaskTexture(n);
  if (slot.kind == MaskKind::Shape) {
    MaskShapeBitmap bitmap;
    if (!RasterizeMaskShape(slot, &bitmap)) return;
    t.id = CreateHostTexture(bitmap.pixels.data(), bitmap.width, bitmap.height, bitmap.width * 4);
    t.insetU = 2.0f / static_cast<float>(bitmap.width);
    t.insetV = 2.0f / static_cast<float>(bitmap.height);
  } else if (slot.kind == MaskKind::Image) {
    HostTexture texture;
    if (!LoadImageTexture(slot.source, &texture)) {
      DebugLog("[マスク] 絵が見つからない: " + slot.source + "\n");
      return;
    }
    t.id = texture.id;
  } else {
    LogStandInOnce("BuildMaskMovieTexture");
  }
}

// A group picture: a character stand goes through the character loader
// (its '+' parts composed), any other picture is an image file.
MaskItemTexture LoadMaskItemTexture(const MaskItem& item) {
  MaskItemTexture t;
  if (item.mode == kMaskItemStand) {
    HostImage image;
    std::string key;
    if (LoadCharacterImage(item.name, "mask_stand", &image, &key)) {
      t.id = CreateHostTexture(image.pixels.data(), image.width, image.height, image.stride);
      t.width = image.width;
      t.height = image.height;
    }
  } else {
    HostTexture texture;
    if (LoadImageTexture(item.name, &texture)) t = MaskItemTexture{texture.id, texture.width, texture.height};
  }
  if (t.id <= 0) {
    DebugLog("[マスク] 絵が見つからない: " + item.name + "\n");
    return MaskItemTexture{};
  }
  return t;
}

void BuildMaskItemTextures(int n, const MaskSlot& slot) {
  std::vector<MaskItemTexture>& items = GetMaskTexture(n).items;
  items.reserve(slot.items.size());
  for (const MaskItem& item : slot.items) items.push_back(LoadMaskItemTexture(item));
}

}  // namespace

void PresentMaskTextures() {
  const MaskLayers& masks = GetMaskLayers();
  for (int n = 1; n <= kMaskCount; ++n) {
    const MaskSlot* slot = masks.GetSlot(n);
    BuiltMaskRevisions& built = BuiltRevisions()[static_cast<std::size_t>(n)];
    if (slot == nullptr) {
      if (GetMaskTexture(n).id != 0 || built.source != 0) ReleaseMaskTexture(n);
      if (!GetMaskTexture(n).items.empty()) ReleaseMaskItemTextures(n);
      built = BuiltMaskRevisions{};
      continue;
    }
    if (built.source != slot->sourceRevision) {
      ReleaseMaskTexture(n);
      BuildMaskTexture(n, *slot);
      built.source = slot->sourceRevision;
    }
    if (built.items != slot->itemRevision) {
      ReleaseMaskItemTextures(n);
      BuildMaskItemTextures(n, *slot);
      built.items = slot->itemRevision;
    }
  }
}

void ReloadMaskTexturesAfterDeviceLoss() {
  // The old ids died with the device: forget them without releasing.
  for (int n = 1; n <= kMaskCount; ++n) GetMaskTexture(n) = MaskTexture{};
  BuiltRevisions().fill(BuiltMaskRevisions{});
  PresentMaskTextures();
}

void InstallMaskPresenter() {
  GetMaskLayers().onChanged = [] {
    PresentMaskTextures();
    RebuildSystemUiSprites();
  };
  GetMovieLayers().onChanged = [] {
    SyncMovieLayerPlayers();
    RebuildSystemUiSprites();
  };
}

bool TickMaskMoves() {
  static std::uint64_t last = 0;
  const std::uint64_t now = NowMs();
  const bool running = GetMaskLayers().anyActive || GetMovieLayers().anyActive;
  const float dt = last == 0 ? 0.0f : static_cast<float>(std::min<std::uint64_t>(now - last, 100));
  last = running ? now : 0;
  if (!running) return false;
  return GetMaskLayers().Tick(dt);
}

}  // namespace torvex
