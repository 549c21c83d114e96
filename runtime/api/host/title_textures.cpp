// The title's textures: the background, the overlay, the buttons' four
// pictures and the placed pictures, loaded through the UI image cache in
// budgeted passes so that a title with many buttons is completed over a few
// frames instead of stalling one. The cache owns every id written here.
#include <algorithm>
#include <cinttypes>
#include <cstdio>

#include "runtime/api/host/host_images.h"
#include "runtime/api/host/host_screen.h"
#include "runtime/api/host/title_screen.h"
#include "runtime/core/debug_log.h"
#include "runtime/core/diag_log.h"
#include "runtime/render/image/texture_sink.h"

namespace torvex {
namespace {

// Forgets the ids that the UI image cache no longer holds under their names
// (a cleared cache, another overlay folder), so that the pass loads them
// again; buttons whose cached ids changed take the new ones.
void ResyncTitleButtonTextures() {
  TitleState& t = GetTitleState();
  if (t.backgroundTexture != 0 && PeekUiTexture(t.background) != t.backgroundTexture) {
    t.backgroundTexture = t.backgroundWidth = t.backgroundHeight = 0;
  }
  if (t.overlayTexture != 0 && PeekUiTexture(t.overlay) != t.overlayTexture) {
    t.overlayTexture = t.overlayWidth = t.overlayHeight = 0;
  }
  t.textures.resize(t.buttons.size());
  for (std::size_t i = 0; i < t.buttons.size(); ++i) {
    const TitleButtonSpec& b = t.buttons[i];
    TitleButtonTextures& e = t.textures[i];
    const HostTexture normal = GetUiTexture(b.normal, false);
    if (normal.id == 0) {
      e = TitleButtonTextures{};
      continue;
    }
    e.normal = normal.id;
    e.width = normal.width;
    e.height = normal.height;
    e.rollover = PeekUiTexture(b.rollover);
    e.pressed = PeekUiTexture(b.pressed);
    e.inactive = PeekUiTexture(b.inactive);
  }
  for (TitleImage& image : t.images) {
    if (!image.path.empty() && image.texture != 0 && PeekUiTexture(image.path) != image.texture) image.texture = 0;
  }
}

enum class PassLoad { kLoaded, kDeferred, kFailed };

// One load of the pass; a miss that the budget refused is a deferral.
PassLoad LoadInPass(UiTextureLoadStats* stats, const std::string& name, HostTexture* out) {
  if (LoadUiTextureBudgeted(stats, name, out)) return PassLoad::kLoaded;
  return UiTextureLoadPassOver(*stats) ? PassLoad::kDeferred : PassLoad::kFailed;
}

}  // namespace

bool EnsureTitleTexturesLoaded(int budget) {
  ImageTextureSink* sink = GetImageTextureSink();
  if (sink == nullptr) {
    DiagLog::Write("[Title] EnsureTitleTexturesLoaded: swapChain 未初期化、スキップ\n");
    return false;
  }
  TitleState& t = GetTitleState();
  sink->BeginTextureUploadBatch();
  ResyncTitleButtonTextures();
  UiTextureLoadStats stats = BeginUiTextureLoadPass(static_cast<std::uint32_t>(std::max(budget, 0)));
  HostTexture loaded;
  const auto load_into = [&](const std::string& name, std::int32_t* id, std::int32_t* width, std::int32_t* height) {
    if (LoadInPass(&stats, name, &loaded) != PassLoad::kLoaded) return false;
    *id = loaded.id;
    *width = loaded.width;
    *height = loaded.height;
    return true;
  };

  if (t.backgroundTexture == 0 && !t.background.empty() && t.background != t.missingBackground) {
    if (!load_into(t.background, &t.backgroundTexture, &t.backgroundWidth, &t.backgroundHeight)) {
      DiagLog::Write("[Title] 背景テクスチャ読込失敗: " + t.background + "\n");
      std::string path;
      if (!ResolveUiImagePath(t.background, &path)) {
        t.missingBackground = t.background;
        DebugLog("[Title] 背景の絵が見つかりません（設計の 1280x720 の大きさで置いて進みます）: " + t.background + "\n");
      }
    }
  }
  // A background found nowhere lays the title out at the design size.
  if (t.backgroundTexture == 0 && !t.background.empty() && t.background == t.missingBackground &&
      (t.backgroundWidth < 1 || t.backgroundHeight < 1)) {
    t.backgroundWidth = 1280;
    t.backgroundHeight = 720;
  }

  if (t.overlayTexture == 0 && !t.overlay.empty() &&
      !load_into(t.overlay, &t.overlayTexture, &t.overlayWidth, &t.overlayHeight)) {
    DiagLog::Write("[Title] オーバーレイテクスチャ読込失敗: " + t.overlay + "\n");
  }

  int successes = 0, failures = 0;
  for (std::size_t i = 0; i < t.buttons.size(); ++i) {
    const TitleButtonSpec& b = t.buttons[i];
    TitleButtonTextures& e = t.textures[i];
    if (e.normal != 0) {
      ++successes;
    } else {
      if (!load_into(b.normal, &e.normal, &e.width, &e.height)) {
        if (UiTextureLoadPassOver(stats)) continue;  // deferred to a later pass
        DiagLog::Write("[Title] ボタン[" + std::to_string(i) + "] 画像読込失敗: " + b.normal + "\n");
        ++failures;
        continue;
      }
      ++successes;
    }
    struct State {
      const std::string* name;
      std::int32_t* id;
      bool defers;  ///< a deferral leaves the rest of the button for later
    };
    const State states[] = {{&b.rollover, &e.rollover, true}, {&b.pressed, &e.pressed, true},
                            {&b.inactive, &e.inactive, false}};
    for (const State& state : states) {
      if (*state.id != 0 || state.name->empty()) continue;
      const PassLoad result = LoadInPass(&stats, *state.name, &loaded);
      if (result == PassLoad::kLoaded) *state.id = loaded.id;
      if (result == PassLoad::kDeferred && state.defers) break;
    }
  }

  for (TitleImage& image : t.images) {
    if (image.texture != 0 || image.path.empty()) continue;
    const PassLoad result = LoadInPass(&stats, image.path, &loaded);
    if (result == PassLoad::kLoaded) {
      image.texture = loaded.id;
    } else if (result == PassLoad::kFailed) {
      DiagLog::Write("[Title] 画像読込失敗: " + image.path + "\n");
      image.path.clear();  // not tried again
    }
  }

  if (stats.attempted) {
    const std::uint64_t total = static_cast<std::uint64_t>(std::max(HostClockMs(), 0.0)) - stats.start_ms;
    char line[256];
    std::snprintf(line, sizeof(line),
                  "[Title] ボタンテクスチャ読込: 成功=%d 失敗=%d (全%zu) 画像%u枚 キャッシュ命中%u 合計%" PRIu64
                  "ms (解決%" PRIu64 "/復号%" PRIu64 "/転送%" PRIu64 ")\n",
                  successes, failures, t.buttons.size(), stats.images_loaded, stats.cache_hits, total,
                  stats.resolve_ms, stats.decode_ms, stats.upload_ms);
    DiagLog::Write(line);
  }
  sink->EndTextureUploadBatch();
  return t.backgroundTexture != 0;
}

bool TitleTexturesPending() {
  const TitleState& t = GetTitleState();
  if (t.backgroundTexture == 0 && !t.background.empty() && t.background != t.missingBackground) return true;
  for (const TitleImage& image : t.images) {
    if (!image.path.empty() && image.texture == 0) return true;
  }
  return false;
}

bool ReloadTitleButtonTextures(const std::string& action_id) {
  const TitleState& t = GetTitleState();
  bool stored = false;
  for (std::size_t i = 0; i < t.buttons.size(); ++i) {
    if (t.buttons[i].actionId == action_id && LoadButtonTextures(static_cast<int>(i), true)) stored = true;
  }
  return stored;
}

}  // namespace torvex
