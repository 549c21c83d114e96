#include "runtime/api/host/mask_presenter.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "runtime/api/host/api_host_state.h"
#include "runtime/api/host/host_images.h"
#include "runtime/api/host/host_screen.h"
#include "runtime/core/debug_log.h"
#include "runtime/core/diag_log.h"
#include "runtime/effects/layers/fx_movie_layers.h"
#include "runtime/effects/layers/rule_image_cache.h"
#include "runtime/effects/movie_layers.h"
#include "runtime/media/movie/movie_playback.h"
#include "runtime/media/movie/movie_surfaces.h"
#include "runtime/media/movie/transparent_movie.h"
#include "runtime/render/fx_movie_draw.h"
#include "runtime/render/mask_layers.h"
#include "runtime/render/image/image_loader.h"
#include "runtime/render/mask_shape_raster.h"
#include "runtime/script/system_script_persist.h"
#include "runtime/storage/storage_resolver.h"

namespace torvex {
namespace {

PresenterState& Presenter() { return HostState().maskPresenter; }

std::array<BuiltMaskRevisions, kMaskCount + 1>& BuiltRevisions() { return Presenter().revisions; }

// The upload slots of the frame copies: the movie layers' surfaces and the
// video masks each have their own, apart from those of the particles (0),
// the canvases (1), the effect movies (7..14), the background movie (15)
// and the transition (23), so that no copy waits for another's upload.
constexpr std::array<int, MovieSurfaces::kCount> kMovieLayerUploadSlots = {3, 4, 5, 6};
constexpr std::array<int, kMaskCount> kVideoMaskUploadSlots = {16, 17, 18, 19, 20, 21, 22, 2};
// The pair entries and upload slots of FX movie slot n: entry 7 + n (after
// the video masks' 0..7), upload slot 6 + n.
constexpr int kFxMoviePairBase = 7;
constexpr int kFxMovieUploadBase = 6;

void ReleaseMaskTexture(int n) {
  MaskTexture& t = GetMaskTexture(n);
  if (t.borrowed) {
    t.id = 0;
    t.borrowed = false;
  }
  ReleaseHostTexture(&t.id);
  t.insetU = 0;
  t.insetV = 0;
}

void ReleaseMaskItemTextures(int n) {
  std::vector<MaskItemTexture>& items = GetMaskTexture(n).items;
  for (MaskItemTexture& item : items) ReleaseHostTexture(&item.id);
  items.clear();
}

// A mask picture: the name as a background picture is found, else, for a
// bare name found nowhere, the one of that name among the rule pictures.
bool LoadMaskImageTexture(const std::string& name, HostTexture* out) {
  *out = HostTexture{};
  if (name.find_first_of("/\\") == std::string::npos) {
    const std::string& extension = GetExtensionOfKind("image");
    const std::string probe =
        name.find('.') != std::string::npos || extension.empty() ? name : name + "." + extension;
    StorageResolver& resolver = StorageResolver::Instance();
    std::string path;
    if (!resolver.ResolvePath(probe, &path)) {
      const std::string folder = RuleFolder();
      if (resolver.ResolvePath(folder + "/" + probe, &path) && LoadImageTexture(folder + "/" + name, out) &&
          out->id > 0) {
        MarkAssetSeen("bg", (folder + "/" + name).c_str());
        return true;
      }
    }
  }
  if (!LoadImageTexture(name, out) || out->id <= 0) {
    *out = HostTexture{};
    return false;
  }
  MarkAssetSeen("bg", name.c_str());
  return true;
}

void BuildMaskTexture(int n, const MaskSlot& slot) {
  MaskTexture& t = GetMaskTexture(n);
  if (slot.kind == MaskKind::Shape) {
    MaskShapeBitmap bitmap;
    if (!RasterizeMaskShape(slot, &bitmap)) return;
    t.id = CreateHostTexture(bitmap.pixels.data(), bitmap.width, bitmap.height, bitmap.width * 4);
    t.insetU = static_cast<float>(MaskShapeBitmap::kBorder) / static_cast<float>(bitmap.width);
    t.insetV = static_cast<float>(MaskShapeBitmap::kBorder) / static_cast<float>(bitmap.height);
  } else if (slot.kind == MaskKind::Image) {
    HostTexture texture;
    if (!LoadMaskImageTexture(slot.source, &texture)) {
      DebugLog("[マスク] 絵が見つからない: " + slot.source + "\n");
      return;
    }
    t.id = texture.id;
  }
  // A video mask takes its movie's frames on the frame tick (TickLayerMovies).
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
    if (LoadMaskImageTexture(item.name, &texture)) t = MaskItemTexture{texture.id, texture.width, texture.height};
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

namespace {

// A video mask's source: the colour video, then after a "|" the video
// whose brightness is the alpha. The source revision tells a new source.
MovieLayerDefinition VideoMaskMovie(const MaskSlot& slot) {
  MovieLayerDefinition movie;
  const std::size_t bar = slot.source.find('|');
  movie.colour = slot.source.substr(0, bar);
  if (bar != std::string::npos) movie.alpha = slot.source.substr(bar + 1);
  movie.loop = slot.loop;
  movie.key = static_cast<std::uint32_t>(slot.sourceRevision);
  return movie;
}

// The pair entries 0..7 play the video masks 1..8: each mask's texture is
// its pair's newest frame.
bool TickVideoMaskMovies() {
  const MaskLayers& masks = GetMaskLayers();
  TransparentMovie& pairs = TransparentMovie::Instance();
  bool changed = false;
  for (int n = 1; n <= kMaskCount; ++n) {
    const int entry = n - 1;
    const MaskSlot* slot = masks.GetSlot(n);
    MaskTexture& t = GetMaskTexture(n);
    if (slot == nullptr || slot->kind != MaskKind::Video) {
      const TransparentMovieEntry& e = pairs.Entry(entry);
      if (e.pair != nullptr || e.layerKey != 0 || e.textureId != 0) changed |= pairs.UpdateLayer(entry, nullptr, 0);
      if (t.borrowed) {
        t.id = 0;
        t.borrowed = false;
        changed = true;
      }
      continue;
    }
    const MovieLayerDefinition movie = VideoMaskMovie(*slot);
    changed |= pairs.UpdateLayer(entry, &movie, kVideoMaskUploadSlots[static_cast<std::size_t>(entry)]);
    const int id = pairs.Entry(entry).textureId;
    if (t.id != id || !t.borrowed) {
      if (!t.borrowed) ReleaseHostTexture(&t.id);
      t.id = id;
      t.borrowed = true;
      t.insetU = t.insetV = 0;
      changed = true;
    }
  }
  return changed;
}

}  // namespace

void SyncMovieLayerPlayers() {
  const MovieLayerRecord& record = GetMovieLayers();
  MovieSurfaces& surfaces = MovieSurfaces::Instance();
  std::array<MaskLayerMovieEntry, MovieSurfaces::kCount> entries{};
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const MovieLayer& l = record.layers[i];
    if (l.name.empty()) continue;
    // A restart takes a new serial, so the serial is the entry's key.
    entries[i] = MaskLayerMovieEntry{l.name, l.loop != 0, l.volume, static_cast<std::uint32_t>(l.serial)};
  }
  surfaces.SyncWithMaskLayers(entries.data());
  // The same movie played again keeps playing with the new volume.
  for (int i = 0; i < MovieSurfaces::kCount; ++i) surfaces.ApplyVolume(i, entries[static_cast<std::size_t>(i)]);
}

bool TickLayerMovies() {
  MovieSurfaces& surfaces = MovieSurfaces::Instance();
  surfaces.ForgetTexturesAfterDeviceReset();
  bool changed = surfaces.TakeRedrawNeeded();
  const MovieLayerRecord& record = GetMovieLayers();
  std::array<MovieLayerDraw, kMovieLayerCount>& cache = GetMovieLayerDrawCache();
  for (std::size_t i = 0; i < cache.size(); ++i) {
    const MovieLayer& l = record.layers[i];
    const int surface = static_cast<int>(i);
    MovieLayerDraw draw;
    if (!l.name.empty() && surfaces.Surface(surface).player != nullptr) {
      changed |= surfaces.CopyFrame(surface, kMovieLayerUploadSlots[i]);
      const MovieSurface& s = surfaces.Surface(surface);
      draw = MovieLayerDraw{l.kind, l.mask, l.itemOrder, s.textureId, s.textureWidth, s.textureHeight,
                            l.x,    l.y,    l.w,         l.h};
    }
    changed |= !(draw == cache[i]);
    cache[i] = draw;
  }
  changed |= TickVideoMaskMovies();
  return changed;
}

namespace {

MovieLayerDefinition FxMoviePairOf(const FxMovieSlot& slot) {
  MovieLayerDefinition movie;
  FxMovieLayers::ResolveMoviePair(slot, &movie.colour, &movie.alpha, &movie.fallback);
  movie.loop = slot.loop;
  // A restart takes a new play serial, so the serial is the pair's key.
  movie.key = slot.playSerial;
  return movie;
}

// What the compositor draws of each FX movie slot: its settings now and
// its pair's newest frame; true when any of it changed.
bool RefreshFxMovieDraws() {
  const FxMovieLayers& fx = FxMovieLayers::Instance();
  TransparentMovie& pairs = TransparentMovie::Instance();
  std::array<FxMovieDraw, kFxMovieDrawCount>& cache = GetFxMovieDrawCache();
  bool changed = false;
  for (int n = 1; n <= kFxMovieSlotCount; ++n) {
    const FxMovieSlot& s = fx.slots[static_cast<std::size_t>(n - 1)];
    const TransparentMovieEntry& e = pairs.Entry(kFxMoviePairBase + n);
    FxMovieDraw draw;
    if (!s.name.empty() && e.pair != nullptr && e.layerKey == s.playSerial && e.textureId != 0) {
      draw = FxMovieDraw{true, s.layer, s.blend, s.z, s.stackOrder, s.fadeLevel * s.opacity, s.x, s.y, s.w, s.h,
                         e.textureId, e.textureWidth, e.textureHeight};
    }
    FxMovieDraw& cached = cache[static_cast<std::size_t>(n - 1)];
    changed |= !(draw == cached);
    cached = draw;
  }
  return changed;
}

}  // namespace

void SyncFxMoviePairs() {
  const FxMovieLayers& fx = FxMovieLayers::Instance();
  TransparentMovie& pairs = TransparentMovie::Instance();
  for (int n = 1; n <= kFxMovieSlotCount; ++n) {
    const FxMovieSlot& s = fx.slots[static_cast<std::size_t>(n - 1)];
    const int entry = kFxMoviePairBase + n;
    TransparentMovieEntry& e = pairs.Entry(entry);
    if (s.name.empty() || e.layerKey != s.playSerial) {
      if (e.pair != nullptr || e.textureId != 0) pairs.Close(entry);
      e.layerKey = 0;
      e.closed = false;
    }
    // A pair that could not be opened is not tried again for the same serial.
    if (!s.name.empty() && e.pair == nullptr && !e.closed) pairs.OpenFromLayer(entry, FxMoviePairOf(s));
  }
  RefreshFxMovieDraws();
}

bool TickFxMovies(float elapsed_ms) {
  FxMovieLayers& fx = FxMovieLayers::Instance();
  bool changed = false;
  if (fx.anyActive) {
    changed |= fx.Tick(elapsed_ms);
    TransparentMovie& pairs = TransparentMovie::Instance();
    for (int n = 1; n <= kFxMovieSlotCount; ++n) {
      const FxMovieSlot& s = fx.slots[static_cast<std::size_t>(n - 1)];
      const int entry = kFxMoviePairBase + n;
      if (s.name.empty() || pairs.Entry(entry).pair == nullptr) continue;
      changed |= pairs.CopyFrame(entry, kFxMovieUploadBase + n);
      // Once per play: the moment a slot can first be seen.
      std::uint32_t& shown = Presenter().shownSerial[static_cast<std::size_t>(n)];
      if (pairs.Entry(entry).textureId != 0 && shown != s.playSerial) {
        shown = s.playSerial;
        DiagLog::Write("[FX動画] 層 " + std::to_string(n) + " に最初の絵: " + s.name);
      }
    }
  }
  return RefreshFxMovieDraws() || changed;
}

void InstallMaskPresenter() {
  FxMovieLayers::Instance().onChanged = [] {
    SyncFxMoviePairs();
    RebuildSystemUiSprites();
  };
  GetMaskLayers().onChanged = [] {
    PresentMaskTextures();
    RebuildSystemUiSprites();
  };
  GetMovieLayers().onChanged = [] {
    SyncMovieLayerPlayers();
    RebuildSystemUiSprites();
  };
  // The explicit full-screen movie: saved while the movie library still plays
  // it, and started again when a saved state brings it back.
  GetMovieLayers().isFrontPlaying = [] { return PollQuenmoviePlaying(); };
  GetMovieLayers().playFront = [](const std::string& name, bool loop) {
    EnsureMovieBinding();
    SetMovieLoop(loop);
    Movie::Play(name, 0, 0, -1, true);
  };
}

bool TickMaskMoves() {
  std::uint64_t& last = Presenter().lastMoveTick;
  const std::uint64_t now = NowMs();
  const bool running = GetMaskLayers().anyActive || GetMovieLayers().anyActive;
  const float dt = last == 0 ? 0.0f : static_cast<float>(std::min<std::uint64_t>(now - last, 100));
  last = running ? now : 0;
  if (!running) return false;
  return GetMaskLayers().Tick(dt);
}

}  // namespace torvex
