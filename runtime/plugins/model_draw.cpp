/*
 * Turns the sprites that two animation libraries emit through callbacks into window sprites for
 * the compositor. Texture callbacks register images under ids that the draw callbacks refer to;
 * drawing appends to a pending list chosen by the target's currentLayer. A pass empties that list,
 * lets the library render and then commits, and only a difference from the shown list triggers a
 * recompose. ComposeModelStage reads the shown lists. Releasing a texture also removes its items
 * from the lists, so these hold no dead ids. State lives in one static target per library, and the
 * libraries are updated before their passes run.
 */
#include "runtime/plugins/model_draw.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <utility>

#include "platform/text.h"
#include "runtime/api/host/host_screen.h"
#include "runtime/api/host/notifications.h"
#include "runtime/core/debug_log.h"
#include "runtime/core/run_mode.h"
#include "runtime/core/shell/run_loop.h"
#include "runtime/effects/screen_effects.h"
#include "runtime/plugins/motion_bindings.h"
#include "runtime/plugins/motion_layers.h"
#include "runtime/render/frame_composition.h"
#include "runtime/render/image/image_loader.h"
#include "runtime/render/image/named_images.h"
#include "runtime/render/texture_registry.h"
#include "runtime/script/system_script_persist.h"
#include "runtime/storage/storage_resolver.h"

namespace torvex {
namespace {

bool g_plugin_picture_changed = false;
std::function<void()>& RecomposeHook() {
  static std::function<void()> hook;
  return hook;
}

// `seen` outlives a report and keeps a name from being reported twice; `pending` is emptied by
// each report.
struct MissingPartsImages {
  std::set<std::string> seen;
  std::vector<std::string> pending;
};
MissingPartsImages& MissingParts() {
  static MissingPartsImages missing;
  return missing;
}

template <typename Item>
bool RemoveTextureItems(std::vector<Item>* items, std::int32_t id) {
  const auto end = std::remove_if(items->begin(), items->end(), [id](const Item& i) { return i.texture == id; });
  const bool removed = end != items->end();
  items->erase(end, items->end());
  return removed;
}

// Drops the texture's items from every list; true when a shown one lost some.
template <typename Item>
bool RemoveFromLists(ModelDrawLists<Item>& t, std::int32_t id) {
  // Pending items go too: a release in the middle of a pass would otherwise let the commit show an
  // id that no longer exists.
  RemoveTextureItems(&t.pendingMain, id);
  bool shown = RemoveTextureItems(&t.shownMain, id);
  for (std::size_t i = 0; i < 3; ++i) {
    RemoveTextureItems(&t.pendingLayers[i], id);
    // The removal stands left of || so that it runs for all three layers; the other way round,
    // short-circuiting would leave dead ids in later lists.
    shown = RemoveTextureItems(&t.shownLayers[i], id) || shown;
  }
  return shown;
}

// An id that is not owned, or was released before, gives false, which lets the release callbacks
// ignore it.
bool EraseOwned(std::vector<std::int32_t>* owned, std::int32_t id) {
  const auto it = std::find(owned->begin(), owned->end(), id);
  if (it == owned->end()) return false;
  owned->erase(it);
  return true;
}

template <typename Item>
std::vector<Item>& PendingOf(ModelDrawLists<Item>& t, int layer) {
  return layer >= 1 && layer <= 3 ? t.pendingLayers[static_cast<std::size_t>(layer - 1)] : t.pendingMain;
}

// Pending is copied, not moved, and the next pass empties it. The comparison is exact, so the
// smallest movement counts as a change, while an unmoved picture costs no recompose.
template <typename Item>
void Commit(ModelDrawLists<Item>& t) {
  const int layer = t.currentLayer;
  // Reset before the early return, so that sprites drawn after an unchanged layer do not land in
  // that layer's list.
  t.currentLayer = 0;
  std::vector<Item>& pending = PendingOf(t, layer);
  std::vector<Item>& shown = layer < 1 ? t.shownMain : t.shownLayers[static_cast<std::size_t>(std::min(layer, 3) - 1)];
  if (pending == shown) return;
  shown = pending;
  if (layer < 1) PluginPictureChanged();
  RecomposeModelFrame();
}

template <typename Item>
bool ClearLayers(ModelDrawLists<Item>& t) {
  bool shown = false;
  for (std::size_t i = 0; i < 3; ++i) {
    shown = shown || !t.shownLayers[i].empty();
    t.pendingLayers[i].clear();
    t.shownLayers[i].clear();
  }
  t.currentLayer = 0;
  return shown;
}

template <typename Item>
void ClearAll(ModelDrawLists<Item>& t) {
  t.pendingMain.clear();
  bool shown = ClearLayers(t);
  // Read before the main list is emptied, so that one recompose covers the main list and the
  // layers.
  shown = shown || !t.shownMain.empty();
  t.shownMain.clear();
  if (!shown) return;
  PluginPictureChanged();
  RecomposeModelFrame();
}

// One library pass: the main list, then every layer that has an instance or
// still shows something (so a layer that lost its last instance is drawn
// once more, empty).
template <typename Item>
void RunPass(ModelDrawLists<Item>& t, const MotionLibraryExports& e, const std::map<int, int>& table,
             void (*commit)()) {
  t.currentLayer = 0;
  t.pendingMain.clear();
  e.Render();
  commit();
  if (e.RenderLayer == nullptr) return;
  for (int layer = 1; layer <= 3; ++layer) {
    const bool used = std::any_of(table.begin(), table.end(), [layer](const auto& p) { return p.second == layer; });
    if (!used && t.shownLayers[static_cast<std::size_t>(layer - 1)].empty()) continue;
    // Must be set before RenderLayer, because the draw callbacks pick their list from it; the
    // commit sets it back to 0.
    t.currentLayer = layer;
    PendingOf(t, layer).clear();
    e.RenderLayer(layer);
    commit();
  }
}

template <typename Item>
const std::vector<Item>* ShownOf(const ModelDrawLists<Item>& t, int layer) {
  if (layer < 0 || layer > 3) return nullptr;
  return layer == 0 ? &t.shownMain : &t.shownLayers[static_cast<std::size_t>(layer - 1)];
}

struct WindowMapping {
  double scale = 1;
  int offsetX = 0, offsetY = 0;
};

// Fits 1280x720 into the window at one scale. For 1920x1200 the scale is 1.5 and 120 rows are left
// over: mode 0 centres the picture with an offset of 60, other modes keep it at the top. Spare
// width is split in all modes, so 1600x720 gives scale 1 and offsetX 160.
WindowMapping MapDesignToWindow(int width, int height, int scale_mode) {
  WindowMapping m;
  m.scale = std::min(width / 1280.0, height / 720.0);
  m.offsetX = (width - static_cast<int>(m.scale * 1280)) / 2;
  const int dy = height - static_cast<int>(m.scale * 720);
  m.offsetY = dy <= 0 || scale_mode != 0 ? 0 : dy / 2;
  return m;
}

template <typename Item>
bool ToWindowSprite(const WindowMapping& m, const Item& item, SystemUiSprite* s) {
  s->textureId = item.texture;
  s->x = m.offsetX + RoundHalfUp(m.scale * item.x);
  s->y = m.offsetY + RoundHalfUp(m.scale * item.y);
  s->width = RoundHalfUp(m.scale * item.width);
  s->height = RoundHalfUp(m.scale * item.height);
  return s->width > 0 && s->height > 0;
}

// Stays 1 until the first wait tick, which has no earlier time to measure from.
std::int32_t g_first_wait_tick = 1;
double g_last_wait_tick_ms = 0;

}  // namespace

// Source and destination must not overlap: the first byte of a pixel is written before it is read
// for the third. Padding beyond width * 4 in a source row is skipped.
void CopyRowsSwappingRedBlue(const std::uint8_t* src, int width, int height, std::size_t stride, std::uint8_t* dst) {
  const std::size_t row = static_cast<std::size_t>(width) * 4;
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* in = src + static_cast<std::size_t>(y) * stride;
    std::uint8_t* out = dst + row * static_cast<std::size_t>(y);
    for (std::size_t x = 0; x < row; x += 4) {
      out[x] = in[x + 2];
      out[x + 1] = in[x + 1];
      out[x + 2] = in[x];
      out[x + 3] = in[x + 3];
    }
  }
}

AnimeDrawTarget& GetAnimeDrawTarget() {
  static AnimeDrawTarget target;
  return target;
}

MotionDrawTarget& GetMotionDrawTarget() {
  static MotionDrawTarget target;
  return target;
}

// Tries the candidate names in order and takes the first that storage resolves. The image is then
// loaded by that candidate name, not by the resolved path. Any failure returns -1, but only a name
// without a match is remembered for the debug notice.
std::int32_t AnimeLoadTexture(const char16_t* name) {
  const std::string utf8 = name != nullptr ? WideToUtf8(name) : std::string();
  const std::string& setting = GetExtensionOfKind("image");
  const std::string extension = setting.empty() ? std::string() : "." + setting;
  std::string found;
  for (const std::string& candidate : ImageCandidateNames(utf8, extension)) {
    std::string resolved;
    if (StorageResolver::Instance().ResolvePath(candidate, &resolved) && !resolved.empty()) {
      found = candidate;
      break;
    }
  }
  if (found.empty()) {
    DebugLog("[Anime] 絵が見つかりません: " + utf8 + "\n");
    RememberMissingPartsImage(utf8);
    return -1;
  }
  int id = 0, width = 0, height = 0;
  if (!LoadTaggedTexture(found, "LoadBgTexture", true, &id, &width, &height)) return -1;
  MarkAssetSeen("bg", found.c_str());
  if (id <= 0) return -1;
  AnimeDrawTarget& t = GetAnimeDrawTarget();
  t.textures[id] = {width, height};
  t.ownedTextures.push_back(id);
  return id;
}

void AnimeReleaseTexture(std::int32_t id) {
  AnimeDrawTarget& t = GetAnimeDrawTarget();
  // Ids not handed out by the load callback stop here, and a second release does nothing.
  if (id < 1 || !EraseOwned(&t.ownedTextures, id)) return;
  GetComposedFrameTarget().ReleaseTexture(id);
  UntrackTextureResource(id);
  t.textures.erase(id);
  if (!RemoveFromLists(t, id)) return;
  PluginPictureChanged();
  RecomposeModelFrame();
}

std::int32_t AnimeGetTextureSize(std::int32_t id, std::int32_t* width, std::int32_t* height) {
  const AnimeDrawTarget& t = GetAnimeDrawTarget();
  const auto it = t.textures.find(id);
  if (it == t.textures.end()) return 0;
  if (width != nullptr) *width = it->second.first;
  if (height != nullptr) *height = it->second.second;
  return 1;
}

void AnimeDrawSprite(const AnimeSpriteRecord* r) {
  AnimeDrawTarget& t = GetAnimeDrawTarget();
  if (r == nullptr || r->texture < 1) return;
  const auto it = t.textures.find(r->texture);
  if (it == t.textures.end()) return;
  const float w = r->width > 0 ? r->width : static_cast<float>(it->second.first);
  const float h = r->height > 0 ? r->height : static_cast<float>(it->second.second);
  const float sw = std::fabs(r->scaleX) * w;
  const float sh = std::fabs(r->scaleY) * h;
  // The negated comparison also rejects a NaN opacity.
  if (sw < 0.5f || sh < 0.5f || !(r->opacity > 0.001f)) return;
  const float c = std::cos(r->rotation), s = std::sin(r->rotation);
  // Offset from the anchor to the sprite's centre, which is rotated about the anchor before half
  // the size is taken off for the top left corner. A 100x50 sprite at (200, 100) with anchor (0,
  // 0) has the offset (50, 25); a quarter turn puts the centre at (175, 150) and the item at (125,
  // 125).
  const float bx = (0.5f - r->anchorX) * sw, by = (0.5f - r->anchorY) * sh;
  AnimeDrawItem item;
  item.texture = r->texture;
  item.x = c * bx + r->x - s * by - sw / 2;
  item.y = s * bx + r->y + c * by - sh / 2;
  item.width = sw;
  item.height = sh;
  item.rotation = r->rotation;
  item.opacity = std::min(r->opacity, 1.0f);
  PendingOf(t, t.currentLayer).push_back(item);
}

// The returned id may differ from `existing`, so the caller has to keep the new one. When the
// argument check returns -1 the old texture is still there; after a failed creation an owned one
// has already been released.
std::int32_t MotionCreateTexture(std::int32_t existing, const std::uint8_t* rgba, std::int32_t width,
                                 std::int32_t height, std::int32_t stride) {
  if (rgba == nullptr || width <= 0 || height <= 0 || stride < width * 4) return -1;
  MotionDrawTarget& t = GetMotionDrawTarget();
  t.scratch.resize(static_cast<std::size_t>(width) * 4 * static_cast<std::size_t>(height));
  CopyRowsSwappingRedBlue(rgba, width, height, static_cast<std::size_t>(stride), t.scratch.data());
  ComposedFrameTarget& target = GetComposedFrameTarget();
  if (existing > 0) {
    // Updating in place keeps the id, so draw lists that mention it remain valid and nothing is
    // recomposed here.
    if (target.UpdateTexturePixels(existing, t.scratch.data(), width, height, width * 4)) return existing;
    MotionReleaseTexture(existing);
  }
  const int id = target.CreateSystemUiTextureFromBgra32(t.scratch.data(), width, height, width * 4);
  if (id <= 0) return -1;
  t.ownedTextures.push_back(id);
  TrackTextureResource(id, "<velmotion>", width, height);
  return id;
}

std::int32_t MotionRegisterGpuTexture(std::int32_t existing, void* resource, std::int32_t width,
                                      std::int32_t height) {
  if (resource == nullptr || width <= 0 || height <= 0) return -1;
  MotionDrawTarget& t = GetMotionDrawTarget();
  if (existing > 0) {
    const auto it = t.gpuTextures.find(existing);
    // The same resource keeps its id, so registering it again adds no texture.
    if (it != t.gpuTextures.end() && it->second == resource) return existing;
  }
  MotionReleaseTexture(existing);
  // The library owns the texture; the render core only borrows it.
  GpuTexturePtr borrowed(static_cast<GpuTexture*>(resource), [](GpuTexture*) {});
  const int id = GetRenderCore().RegisterTexture(std::move(borrowed), width, height);
  if (id <= 0) return -1;
  t.ownedTextures.push_back(id);
  t.gpuTextures[id] = resource;
  TrackTextureResource(id, "<velmotion:gpu>", width, height);
  return id;
}

void MotionReleaseTexture(std::int32_t id) {
  MotionDrawTarget& t = GetMotionDrawTarget();
  if (id < 1 || !EraseOwned(&t.ownedTextures, id)) return;
  t.gpuTextures.erase(id);
  GetComposedFrameTarget().ReleaseTexture(id);
  UntrackTextureResource(id);
  if (!RemoveFromLists(t, id)) return;
  PluginPictureChanged();
  RecomposeModelFrame();
}

void MotionDrawQuad(std::int32_t id, float x, float y, float width, float height, float opacity) {
  if (id <= 0 || !(width >= 0.5f) || !(height >= 0.5f)) return;
  MotionDrawTarget& t = GetMotionDrawTarget();
  PendingOf(t, t.currentLayer).push_back(MotionDrawItem{id, x, y, width, height, opacity});
}

void CommitAnimeDrawList() { Commit(GetAnimeDrawTarget()); }
void CommitMotionDrawList() { Commit(GetMotionDrawTarget()); }
bool ClearLayerDrawLists(AnimeDrawTarget& target) { return ClearLayers(target); }
bool ClearLayerDrawLists(MotionDrawTarget& target) { return ClearLayers(target); }

void ClearModelDrawLists(bool motion) {
  if (motion) {
    ClearAll(GetMotionDrawTarget());
  } else {
    ClearAll(GetAnimeDrawTarget());
  }
}

void ReleaseModelDrawTarget(bool motion) {
  std::vector<std::int32_t> owned;
  if (motion) {
    MotionDrawTarget& t = GetMotionDrawTarget();
    // Ownership is taken out first and the lists are cleared last, so the whole release recomposes
    // at most once instead of once per shown texture.
    owned.swap(t.ownedTextures);
    t.gpuTextures.clear();
  } else {
    AnimeDrawTarget& t = GetAnimeDrawTarget();
    owned.swap(t.ownedTextures);
    t.textures.clear();
  }
  for (const std::int32_t id : owned) {
    GetComposedFrameTarget().ReleaseTexture(id);
    UntrackTextureResource(id);
  }
  ClearModelDrawLists(motion);
}

void RenderAnimePass() {
  const MotionLibraryExports& e = AnimeExports();
  if (!e.initialised || e.Render == nullptr) return;
  RunPass(GetAnimeDrawTarget(), e, AnimeInstanceLayers(), &CommitAnimeDrawList);
  ReportMissingPartsAnimeImages();
}

void RenderMotionPass() {
  const MotionLibraryExports& e = MotionExports();
  if (!e.initialised || e.Render == nullptr) return;
  RefreshMotionGpuRenderer();
  RunPass(GetMotionDrawTarget(), e, MotionInstanceLayers(), &CommitMotionDrawList);
}

void StepModelLibraries(double elapsed_ms) {
  const MotionLibraryExports& a = AnimeExports();
  const MotionLibraryExports& m = MotionExports();
  if (a.initialised && a.Update != nullptr) a.Update(static_cast<float>(elapsed_ms));
  if (m.initialised && m.Update != nullptr) m.Update(static_cast<float>(elapsed_ms));
  RenderAnimePass();
  RenderMotionPass();
}

void TickModelLibrariesInWait(double now_ms) {
  // Keeps the wait from stepping the libraries a second time while the main loop is ticking.
  if (IsMainLoopTicking()) return;
  const MotionLibraryExports& a = AnimeExports();
  const MotionLibraryExports& m = MotionExports();
  const bool anime = a.initialised && a.HasInstances != nullptr && a.HasInstances() != 0;
  const bool motion = m.initialised && m.HasInstances != nullptr && m.HasInstances() != 0;
  if (!anime && !motion) return;
  double elapsed = 16.0;
  // A pause of 300 ms counts as 100, so the motion does not jump, and a clock that runs backwards
  // counts as 0. Ticks without instances do not store the time, so the first one after such a gap
  // is capped the same way.
  if (g_first_wait_tick == 0) elapsed = std::clamp(now_ms - g_last_wait_tick_ms, 0.0, 100.0);
  g_first_wait_tick = 0;
  g_last_wait_tick_ms = now_ms;
  StepModelLibraries(elapsed);
}

void AppendAnimeSprites(std::vector<SystemUiSprite>* list, int width, int height, int scale_mode, int layer) {
  const AnimeDrawTarget& t = GetAnimeDrawTarget();
  const std::vector<AnimeDrawItem>* shown = ShownOf(t, layer);
  if (shown == nullptr || shown->empty()) return;
  const WindowMapping m = MapDesignToWindow(width, height, scale_mode);
  for (const AnimeDrawItem& item : *shown) {
    if (t.textures.count(item.texture) == 0) continue;
    SystemUiSprite s;
    if (!ToWindowSprite(m, item, &s)) continue;
    s.opacity = item.opacity;
    s.rotation = item.rotation;
    list->push_back(s);
  }
}

// Sprites are emitted in list order: main lists first, then the render layer, with the character
// library before the motion library in both. Stage 1, for instance, adds the main lists assigned
// to it and then layer 2.
void ComposeModelStage(const CompositionFrame& frame, int stage) {
  std::vector<SystemUiSprite> sprites;
  if (GetModelDrawStage(false) == stage) AppendAnimeSprites(&sprites, frame.width, frame.height, frame.scaleMode, 0);
  if (GetModelDrawStage(true) == stage) {
    MotionLayers::CollectSprites(&sprites, frame.width, frame.height, frame.samplerHint, 0);
  }
  AppendAnimeSprites(&sprites, frame.width, frame.height, frame.scaleMode, stage + 1);
  MotionLayers::CollectSprites(&sprites, frame.width, frame.height, 1, stage + 1);
  for (const SystemUiSprite& s : sprites) EmitComposedSprite(frame, s);
}

void LayerTableAssign(std::map<int, int>& table, int instance, int layer) {
  if (instance <= 0) return;
  // The old entry goes first, so moving an instance to layer 0 or to a layer out of range leaves
  // it without an entry.
  table.erase(instance);
  if (layer >= 1 && layer <= 3) table[instance] = layer;
}

void LayerTableRemove(std::map<int, int>& table, int instance) { table.erase(instance); }

void RememberMissingPartsImage(const std::string& name) {
  if (!IsDebugMode()) return;
  MissingPartsImages& m = MissingParts();
  // insert reports whether the name is new, so a part that is requested again and again is queued
  // once.
  if (m.seen.insert(name).second) m.pending.push_back(name);
}

void ReportMissingPartsAnimeImages() {
  std::vector<std::string> names;
  // Taken out by swap, so names remembered while the notices are shown wait for the next report.
  names.swap(MissingParts().pending);
  for (const std::string& name : names) {
    // Cuts the folder in either slash style: `parts/eye.png` is shown as `eye.png`.
    const std::size_t slash = name.find_last_of("/\\");
    ShowNotify("[Debug] 部品アニメの絵が見つかりません: " + (slash == std::string::npos ? name : name.substr(slash + 1)));
  }
}

void PluginPictureChanged() { g_plugin_picture_changed = true; }

bool TakePluginPictureChanged() { return std::exchange(g_plugin_picture_changed, false); }

void RecomposeModelFrame() {
  if (RecomposeHook()) {
    RecomposeHook()();
    return;
  }
  RebuildSystemUiSprites();
}

void SetModelRecomposeHookForTest(std::function<void()> hook) { RecomposeHook() = std::move(hook); }

void ResetModelDrawForTest() {
  GetAnimeDrawTarget() = AnimeDrawTarget{};
  GetMotionDrawTarget() = MotionDrawTarget{};
  AnimeInstanceLayers().clear();
  MotionInstanceLayers().clear();
  MissingParts() = MissingPartsImages{};
  g_plugin_picture_changed = false;
  g_first_wait_tick = 1;
}

}  // namespace torvex
