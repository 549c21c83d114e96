#include "runtime/api/host/mask_presenter.h"

#include <algorithm>
#include <array>
#include <cstdint>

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

// The source revision each mask texture was built from; 0 = none.
std::array<std::int32_t, kMaskCount + 1>& BuiltRevisions() {
  static std::array<std::int32_t, kMaskCount + 1> revisions{};
  return revisions;
}

void ReleaseMaskTexture(int n) {
  MaskTexture& t = GetMaskTexture(n);
  ReleaseHostTexture(&t.id);
  t = MaskTexture{};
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

}  // namespace

void PresentMaskTextures() {
  const MaskLayers& masks = GetMaskLayers();
  for (int n = 1; n <= kMaskCount; ++n) {
    const MaskSlot* slot = masks.GetSlot(n);
    std::int32_t& built = BuiltRevisions()[static_cast<std::size_t>(n)];
    if (slot == nullptr) {
      if (GetMaskTexture(n).id != 0 || built != 0) ReleaseMaskTexture(n);
      built = 0;
      continue;
    }
    if (built == slot->sourceRevision) continue;
    ReleaseMaskTexture(n);
    BuildMaskTexture(n, *slot);
    built = slot->sourceRevision;
  }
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
