/*
 * Runs a fixed set of particle slots, each with an emitter, a canvas and a texture, held with
 * their names in one static record. Loading stores a definition in the selected slot and playing
 * copies it into the emitter; the setters act on the selected slot too. TickParticles then steps
 * the active slots that are not held, draws them under one paint budget and asks for a new
 * composition when a texture was replaced or a slot ended.
 */
#include "runtime/effects/particle_slots.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <unordered_map>

#include "platform/clock.h"
#include "platform/debug_output.h"
#include "platform/files.h"
#include "platform/text.h"
#include "runtime/core/diag_log.h"
#include "runtime/dialogs/missing_resource_notice.h"
#include "runtime/render/frame_composition.h"
#include "runtime/render/image/image_loader.h"
#include "runtime/render/image/named_images.h"
#include "runtime/storage/pack_archive.h"
#include "runtime/storage/storage_resolver.h"

namespace torvex {
namespace {

constexpr std::size_t kMaxDefinitionBytes = 64u * 1024u * 1024u;
constexpr std::string_view kPackPrefix = "pack:///";

// `names[i]` belongs to `slots[i]`, and slot 0 has no name. `pending` is shared by the slots and
// used up by the next successful ParticlePlay, whichever slot is selected then.
struct ParticleSystem {
  std::array<ParticleSlot, kParticleSlotCount> slots;
  std::array<std::string, kParticleSlotCount> names;
  int selected = 0;
  std::unordered_map<std::string, ParticleSettings> definitions;  ///< by resolved path
  ParticleSpawnPoint pending;
  std::uint32_t plays = 0;
  ParticleHooks hooks;
  float longestStepMs = 0;
  double longestRenderMs = 0;
  std::uint64_t lastRenderFrame = 0;
  std::uint64_t lastRenderMs = 0;
  bool rendered = false;
};

ParticleSystem& ParticleSys() {
  static ParticleSystem system;
  return system;
}

// An index out of range becomes 0, not the nearest slot: a negative and a too large index both
// lead to slot 0.
int ClampSlot(int slot) { return slot >= 0 && slot < kParticleSlotCount ? slot : 0; }
ParticleSlot& Selected() { return GetParticleSlot(ParticleSys().selected); }

void Recompose() {
  if (ParticleSys().hooks.recompose) ParticleSys().hooks.recompose();
}

void ClearNamesOfIdleSlots() {
  ParticleSystem& s = ParticleSys();
  for (int i = 1; i < kParticleSlotCount; ++i) {
    if (!s.slots[static_cast<std::size_t>(i)].active) s.names[static_cast<std::size_t>(i)].clear();
  }
}

void ClearName(int slot) {
  if (slot > 0 && slot < kParticleSlotCount) ParticleSys().names[static_cast<std::size_t>(slot)].clear();
}

void ClearSprite(ParticleSlot& slot) { slot.sprite = ParticleSprite{}; }

// The play count keeps two plays within the same millisecond apart: the multiplier is odd, so
// different counts give different products, and the XOR with the same time keeps them different.
// Adding 1 stops the first product from being 0.
std::uint32_t NextSeed() {
  ParticleSystem& s = ParticleSys();
  const std::uint32_t seed = (s.plays + 1u) * 0x9E3779B9u ^ static_cast<std::uint32_t>(NowMs());
  ++s.plays;
  return seed;
}

void LogStop(int index, const ParticleSlot& slot) {
  if (slot.active) {
    DiagLog::Writef("[粒] 止める（番号=%d 個数=%zu）\n", index, slot.emitter.particles.size());
  }
}

// The first path the resolver finds for the name under the prefixes.
bool ResolveParticleAsset(const std::string& asset, std::string* path) {
  const std::string name = Trim(asset);
  if (name.empty()) return false;
  const bool has_dot = name.find('.') != std::string::npos;
  // For "snow" the order is "snow", "snow.json", "particle/snow", "particle/snow.json" and so on.
  // A dot anywhere in the name turns the ".json" tries off.
  for (const char* prefix : {"", "particle/", "data0/particle/", "data0/"}) {
    std::string candidate = prefix + name;
    if (StorageResolver::Instance().ResolvePath(candidate, path) && !path->empty()) return true;
    if (!has_dot && StorageResolver::Instance().ResolvePath(candidate + ".json", path) && !path->empty()) return true;
  }
  return false;
}

// A definition's text: from the packs for a pack path, else from disk; at
// most 64 MiB; a UTF-8 byte-order mark dropped.
bool ReadAssetText(const std::string& path, std::string* text) {
  std::vector<std::uint8_t> bytes;
  if (path.size() > kPackPrefix.size() && path.rfind(kPackPrefix, 0) == 0) {
    if (!PackArchive::Instance().GetFileData(std::string_view(path).substr(kPackPrefix.size()), &bytes)) return false;
  } else {
    const std::int64_t size = GetFileSizeOf(path);
    // The size is tested before reading, so that an oversized file is not loaded first. The second
    // test below covers pack data.
    if (size < 0 || static_cast<std::uint64_t>(size) > kMaxDefinitionBytes) return false;
    if (!ReadWholeFile(path, &bytes)) return false;
  }
  if (bytes.size() > kMaxDefinitionBytes) return false;
  std::size_t start = 0;
  if (bytes.size() >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) start = 3;
  text->assign(bytes.begin() + static_cast<std::ptrdiff_t>(start), bytes.end());
  return true;
}

// The old sprite goes first, so a failed load leaves the slot without one instead of showing the
// earlier picture. An empty name counts as success.
bool LoadParticleTexture(ParticleSlot& slot, const std::string& name) {
  ClearSprite(slot);
  if (name.empty()) return true;
  const std::string& extension = GetExtensionOfKind("image");
  const bool has_dot = name.find('.') != std::string::npos;
  std::string path;
  bool found = false;
  for (const char* prefix : {"", "data1/", "data0/"}) {
    const std::string candidate = prefix + name;
    if (StorageResolver::Instance().ResolvePath(candidate, &path) && !path.empty()) {
      found = true;
    } else if (!has_dot && !extension.empty() &&
               StorageResolver::Instance().ResolvePath(candidate + "." + extension, &path) && !path.empty()) {
      found = true;
    }
    if (found) break;
  }
  if (!found) {
    ShowMissingResourceNotice(name);
    DebugOut("[Particle] texture not found: " + name + "\n");
    return false;
  }
  ParticleSprite sprite;
  if (!LoadImageCachedBgra32(path, &sprite.pixels, &sprite.width, &sprite.height, &sprite.stride)) {
    DebugOut("[Particle] texture load failed: " + name + "\n");
    return false;
  }
  // A row needs 4 bytes per pixel: 100 pixels of width need a stride of at least 400, and with 50
  // rows at that stride the buffer must hold 20000 bytes. Anything smaller would let a reader of
  // the sprite run past its pixels.
  if (sprite.width < 1 || sprite.height < 1 || sprite.stride < sprite.width * 4 ||
      sprite.pixels.size() < static_cast<std::size_t>(sprite.stride) * static_cast<std::size_t>(sprite.height)) {
    return false;
  }
  sprite.ready = true;
  slot.sprite = std::move(sprite);
  return true;
}

// Marks the selected slot playing, draws it once and recomposes.
void BeginPlaying(ParticleSlot& slot) {
  slot.active = true;
  slot.held = false;
  slot.budgetNoted = false;
  slot.canvas.fullRedraw = true;
  // Draws by the selected index, so `slot` must be the selected one.
  RenderParticleSlot(ParticleSys().selected);
  Recompose();
}

void ReleaseSlotTextures(ParticleSlot& slot) {
  ComposedFrameTarget& target = GetComposedFrameTarget();
  if (slot.textureId != 0) target.ReleaseTexture(slot.textureId);
  if (slot.previousTextureId != 0) target.ReleaseTexture(slot.previousTextureId);
  slot.textureId = slot.previousTextureId = 0;
}

bool RendersThisFrame() {
  ParticleSystem& s = ParticleSys();
  const std::uint64_t now = NowMs();
  const std::uint64_t frame = s.hooks.presented_frames ? s.hooks.presented_frames() : 0;
  // A frame already drawn for is skipped, but no longer than 100 ms, so drawing goes on when no
  // frames are presented. With the last drawing at 1000 ms and the same frame number, 1060 is
  // skipped and 1100 draws. Without the hook this test never skips.
  if (s.rendered && s.hooks.presented_frames && frame == s.lastRenderFrame && now - s.lastRenderMs < 100) {
    return false;
  }
  s.rendered = true;
  s.lastRenderFrame = frame;
  s.lastRenderMs = now;
  return true;
}

}  // namespace

ParticleSlot& GetParticleSlot(int slot) { return ParticleSys().slots[static_cast<std::size_t>(ClampSlot(slot))]; }

int GetCurrentParticleSlot() { return ParticleSys().selected; }

void SetCurrentParticleSlot(int slot) { ParticleSys().selected = ClampSlot(slot); }

// Finds a slot by number or name, or returns -1. Only mode 1 claims a slot for an unknown name.
// Names are compared in lower case, so "Snow" and "snow" mean the same slot.
int PickParticleSlot(const std::string& text, int mode) {
  const std::string spec = Trim(text);
  if (spec.empty()) return 0;
  if (spec.find_first_not_of("0123456789") == std::string::npos) {
    // Two digits at most keep std::stoi from overflowing; "007" is refused for its length,
    // whatever its value.
    if (spec.size() > 2) return -1;
    const int slot = std::stoi(spec);
    return slot < kParticleSlotCount ? slot : -1;
  }
  if (spec.size() > 32) return -1;
  for (const char c : spec) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    if (!ok) return -1;
  }
  const std::string name = AsciiToLower(spec);
  ParticleSystem& s = ParticleSys();
  for (int i = 1; i < kParticleSlotCount; ++i) {
    if (s.names[static_cast<std::size_t>(i)] == name) return i;
  }
  if (mode != 1) return -1;
  for (int i = 1; i < kParticleSlotCount; ++i) {
    // Both tests are needed: a slot played by number is active without a name, and a claimed one
    // has a name before it plays.
    if (s.names[static_cast<std::size_t>(i)].empty() && !s.slots[static_cast<std::size_t>(i)].active) {
      s.names[static_cast<std::size_t>(i)] = name;
      return i;
    }
  }
  return -1;
}

bool IsParticleSlotActive(int slot) { return GetParticleSlot(slot).active; }

bool IsAnyParticleActive() {
  for (const ParticleSlot& slot : ParticleSys().slots) {
    if (slot.active) return true;
  }
  return false;
}

void StartWeatherParticles(int kind, int amount) {
  ParticleSlot& slot = Selected();
  ClearSprite(slot);
  StartParticleEmitter(slot.emitter, kind, amount, NextSeed());
  BeginPlaying(slot);
}

// Fills the selected slot without starting it. The slot is written only after success, so a failed
// load keeps the definition it had. Parsed definitions are kept by resolved path, so a file
// changed later is not read again under the same path.
bool ParticleLoad(const std::string& asset) {
  std::string path;
  if (!ResolveParticleAsset(asset, &path)) return false;
  ParticleSystem& s = ParticleSys();
  ParticleSlot& slot = Selected();
  if (const auto cached = s.definitions.find(path); cached != s.definitions.end()) {
    slot.loaded = cached->second;
    slot.isLoaded = true;
    slot.loadedName = cached->second.name.empty() ? asset : cached->second.name;
    return true;
  }
  std::string text;
  if (!ReadAssetText(path, &text)) return false;
  ParticleSettings settings;
  std::string error;
  if (!ParseParticleSettings(text, &settings, &error)) {
    DebugOut("[Particle] " + asset + ": " + error + "\n");
    return false;
  }
  if (settings.name.empty()) settings.name = asset;
  s.definitions[path] = settings;
  slot.loaded = settings;
  slot.isLoaded = true;
  slot.loadedName = settings.name;
  return true;
}

bool ParticlePlay(int amount) {
  ParticleSystem& s = ParticleSys();
  ParticleSlot& slot = Selected();
  if (!slot.isLoaded) return false;
  // A copy, so that the spawn point below applies to this play and not to the loaded definition.
  ParticleSettings settings = slot.loaded;
  ParticleEmitter& e = slot.emitter;
  if (s.pending.set) {
    // With attraction and no origin of its own, the point moves only the attraction. With both it
    // moves both, and without attraction it becomes the origin even if the definition had none.
    if (settings.hasAttract) {
      settings.attractX = s.pending.x;
      settings.attractY = s.pending.y;
    }
    if (settings.hasOrigin || !settings.hasAttract) {
      settings.originX = s.pending.x;
      settings.originY = s.pending.y;
      settings.hasOrigin = true;
    }
    s.pending.set = false;
  }
  ApplyParticleSettings(e, settings);
  slot.layer = settings.layer >= 0 ? settings.layer : slot.scriptLayer;
  slot.blend = settings.blend > 0 ? settings.blend : 0;
  if (settings.texture.empty() || !LoadParticleTexture(slot, settings.texture)) ClearSprite(slot);
  // An amount below 1 takes the definition's count: 0 uses `settings.count`, 50 uses 50.
  StartParticleEmitter(e, settings.preset, amount >= 1 ? amount : settings.count, NextSeed());
  BeginPlaying(slot);
  return true;
}

bool ParticlePlayAsset(const std::string& asset, int amount) { return ParticleLoad(asset) && ParticlePlay(amount); }

void SetParticleSpawnPoint(float x, float y) {
  // A point that is not finite is ignored and leaves the earlier one pending. Larger values are
  // clamped, so 5000 becomes 4096.
  if (!std::isfinite(x) || !std::isfinite(y)) return;
  constexpr float kLimit = 4096.0f;
  ParticleSys().pending = ParticleSpawnPoint{true, std::clamp(x, -kLimit, kLimit), std::clamp(y, -kLimit, kLimit)};
}

void ClearParticleSpawnPoint() { ParticleSys().pending.set = false; }
const ParticleSpawnPoint& GetParticleSpawnPoint() { return ParticleSys().pending; }

void FadeOutParticles(int ms) {
  if (ms <= 0) {
    StopNonHeldParticles();
    return;
  }
  for (ParticleSlot& slot : ParticleSys().slots) {
    if (slot.active && !slot.held) BeginEmitterFade(slot.emitter, static_cast<float>(ms));
  }
}

// Includes held slots, which FadeOutParticles leaves out, and skips emitters that already fade. A
// held slot is not stepped by TickParticles, so its fade waits for ResumeHeldParticles.
void FadeOutAllParticles(int fade) {
  if (fade <= 0) {
    StopAllParticles();
    return;
  }
  for (ParticleSlot& slot : ParticleSys().slots) {
    if (slot.active && slot.emitter.running && !slot.emitter.fading) {
      BeginEmitterFade(slot.emitter, static_cast<float>(fade));
    }
  }
}

void StopParticles(int slot, int fade) {
  slot = ClampSlot(slot);
  ParticleSlot& s = GetParticleSlot(slot);
  if (!s.active) {
    ClearName(slot);
    return;
  }
  // With a fade the slot stays active and keeps its name; TickParticles resets it once the emitter
  // reports its end.
  if (fade > 0) {
    BeginEmitterFade(s.emitter, static_cast<float>(fade));
    return;
  }
  LogStop(slot, s);
  ResetParticleSlot(slot);
  ClearName(slot);
  Recompose();
}

void StopParticleSlot(int slot, int fade) {
  if (GetParticleSlot(slot).held) return;
  StopParticles(slot, fade);
}

void StopAllParticles() {
  ParticleSystem& s = ParticleSys();
  for (int i = 0; i < kParticleSlotCount; ++i) {
    LogStop(i, s.slots[static_cast<std::size_t>(i)]);
    ResetParticleSlot(i);
  }
  for (std::string& name : s.names) name.clear();
  Recompose();
}

void StopNonHeldParticles() {
  ParticleSystem& s = ParticleSys();
  const bool any_held = std::any_of(s.slots.begin(), s.slots.end(), [](const ParticleSlot& p) { return p.held; });
  if (!any_held) {
    StopAllParticles();
    return;
  }
  for (int i = 0; i < kParticleSlotCount; ++i) {
    if (s.slots[static_cast<std::size_t>(i)].held) continue;
    LogStop(i, s.slots[static_cast<std::size_t>(i)]);
    ResetParticleSlot(i);
    ClearName(i);
  }
  Recompose();
}

// Leaves the name, the layer and the loaded definition alone, so ParticlePlay works again without
// a new load. Callers clear the name and recompose.
void ResetParticleSlot(int index) {
  ParticleSlot& slot = GetParticleSlot(index);
  slot.active = false;
  slot.held = false;
  StopEmitter(slot.emitter);
  slot.emitter.fadeElapsed = 0;
  ClearSprite(slot);
  ReleaseSlotTextures(slot);
  slot.canvas.fullRedraw = true;
  slot.blend = 0;
}

// Restores the emitter's defaults without stopping the slot or dropping its loaded definition. The
// color values stay; only `colorOverride` is cleared.
void ResetCurrentParticleSlot() {
  ParticleSlot& slot = Selected();
  ParticleEmitter& e = slot.emitter;
  e.windX = e.windY = 0;
  e.speed = 1.0f;
  e.minSize = 2;
  e.maxSize = 6;
  e.colorOverride = false;
  e.settings = ParticleSettings{};
  slot.layer = slot.scriptLayer;
  slot.blend = 0;
}

void SetParticleColor(int r, int g, int b, int a) {
  ParticleEmitter& e = Selected().emitter;
  e.r = std::clamp(r, 0, 255);
  e.g = std::clamp(g, 0, 255);
  e.b = std::clamp(b, 0, 255);
  e.a = std::clamp(a, 0, 255);
  e.colorOverride = true;
}

void SetParticleWind(double x, double y) {
  // The finite test comes first because std::clamp passes NaN through. 3000 becomes 2000 and NaN
  // becomes 0.
  auto wind = [](double v) { return static_cast<float>(std::isfinite(v) ? std::clamp(v, -2000.0, 2000.0) : 0.0); };
  Selected().emitter.windX = wind(x);
  Selected().emitter.windY = wind(y);
}

void SetParticleSpeed(double speed) {
  Selected().emitter.speed = static_cast<float>(std::isfinite(speed) ? std::clamp(speed, 0.01, 20.0) : 1.0);
}

void SetParticleSize(int minimum, int maximum) {
  ParticleEmitter& e = Selected().emitter;
  e.minSize = std::clamp(minimum, 1, 256);
  // The lower bound is the minimum just stored, so the pair stays ordered: 50 and 10 give 50 and
  // 50.
  e.maxSize = std::clamp(maximum, e.minSize, 256);
}

bool SetParticleLayer(const std::string& name) {
  const int layer = ParseLayerName(name);
  if (layer < 0) {
    DebugOut("[Particle] SetLayer: unknown layer name: " + name + "\n");
    return false;
  }
  ParticleSlot& slot = Selected();
  // Both are set: a definition may override `layer` for a play, while `scriptLayer` keeps the
  // choice to fall back to.
  slot.layer = slot.scriptLayer = layer;
  if (slot.active) Recompose();
  return true;
}

std::string GetParticleLayerName() { return ParticleLayerName(Selected().layer); }

std::string GetParticleLoadedName() { return Selected().isLoaded ? Selected().loadedName : std::string(); }

// Holding keeps a slot active but takes it out of stepping and drawing in TickParticles until
// ResumeHeldParticles.
void HoldParticlesForTitle() {
  int count = 0;
  for (ParticleSlot& slot : ParticleSys().slots) {
    if (slot.active && !slot.held) {
      slot.held = true;
      ++count;
    }
  }
  if (count > 0) DiagLog::Writef("[粒] 画面の間は預かる（%d 個の番号）\n", count);
}

void ResumeHeldParticles() {
  int count = 0;
  for (ParticleSlot& slot : ParticleSys().slots) {
    if (slot.held) ++count;
    slot.held = false;
  }
  if (count > 0) DiagLog::Writef("[粒] 預かりを解いて再開（%d 個の番号）\n", count);
}

bool RenderParticleSlot(int index) {
  ParticlePaintBudget budget;
  return RenderParticleSlotWithin(index, &budget);
}

// Returns true when the slot's texture id changed, which tells TickParticles to recompose; new
// pixels in the same texture return false.
bool RenderParticleSlotWithin(int index, ParticlePaintBudget* budget) {
  ParticleSlot& slot = GetParticleSlot(index);
  ParticleEmitter& e = slot.emitter;
  PrepareParticleCanvas(slot.canvas, slot.blend, e.r, e.g, e.b);
  // The budget counts across slots, so the difference is this slot's share: 5 before and 12 after
  // mean 7 skipped here.
  const int skipped_before = budget->skipped;
  PaintParticles(slot.canvas, e, &slot.sprite, budget);
  if (budget->skipped > skipped_before && !slot.budgetNoted) {
    // Once per play: the frames go on with fewer particles drawn.
    slot.budgetNoted = true;
    DiagLog::Writef("[粒] 描き込みが 1 回の上限 %lld 画素を超えた（番号=%d 定義=%s 描かない粒=%d/%zu）\n",
                    static_cast<long long>(kParticleFramePixelBudget), ClampSlot(index), e.settings.name.c_str(),
                    budget->skipped - skipped_before, e.particles.size());
  }
  ComposedFrameTarget& target = GetComposedFrameTarget();
  const ParticleCanvas& c = slot.canvas;
  const int stride = c.width * 4;
  if (slot.textureId != 0) {
    // A busy upload slot counts as done: the next render sends a newer picture.
    if (target.UpdateTexturePixelsInSlot(0, slot.textureId, c.pixels.data(), c.width, c.height, stride) != 2) {
      return false;
    }
  }
  const int old = slot.textureId;
  // The replaced texture is kept until the next replacement: with 5 current and 4 previous, 4 is
  // released, 5 becomes previous and the new id current.
  if (slot.previousTextureId != 0) target.ReleaseTexture(slot.previousTextureId);
  slot.previousTextureId = slot.textureId;
  slot.textureId = target.CreateSystemUiTextureFromBgra32(c.pixels.data(), c.width, c.height, stride);
  // A failed creation is stored as 0, so the next render tries to create a texture again.
  if (slot.textureId < 0) slot.textureId = 0;
  slot.textureWidth = c.width;
  slot.textureHeight = c.height;
  return slot.textureId != old;
}

void TickParticles(float ms) {
  ParticleSystem& s = ParticleSys();
  bool any = false;
  bool changed = false;
  for (int i = 0; i < kParticleSlotCount; ++i) {
    ParticleSlot& slot = s.slots[static_cast<std::size_t>(i)];
    if (!slot.active || slot.held) continue;
    if (!StepParticleEmitter(slot.emitter, ms)) {
      ResetParticleSlot(i);
      ClearNamesOfIdleSlots();
      changed = true;
      continue;
    }
    any = true;
  }
  if (any) {
    if (ms > s.longestStepMs) {
      s.longestStepMs = ms;
      DiagLog::Writef("[粒] 刻みの最大=%.0fms\n", static_cast<double>(ms));
    }
    if (RendersThisFrame()) {
      const auto begin = std::chrono::steady_clock::now();
      int total = 0;
      ParticlePaintBudget budget;  // shared by every slot of this frame
      for (int i = 0; i < kParticleSlotCount; ++i) {
        ParticleSlot& slot = s.slots[static_cast<std::size_t>(i)];
        if (!slot.active || slot.held) continue;
        // The call stands before `|| changed`, since the other order would skip drawing once
        // `changed` is true.
        changed = RenderParticleSlotWithin(i, &budget) || changed;
        total += static_cast<int>(slot.emitter.particles.size());
      }
      const double took = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
      if (took > s.longestRenderMs + 0.2) {
        s.longestRenderMs = took;
        DiagLog::Writef("[粒] 1 回の描き込み最大=%.2fms 個数=%d 絵=%dx%d\n", took, total, kParticleCanvasWidth,
                        kParticleCanvasHeight);
      }
    }
  }
  if (changed) Recompose();
}

// Drops the ids without releasing them, unlike ReleaseSlotTextures; the next render of a slot
// creates a new texture.
void ForgetParticleTextures() {
  for (ParticleSlot& slot : ParticleSys().slots) {
    slot.textureId = slot.previousTextureId = 0;
    slot.canvas.fullRedraw = true;
  }
}

void SetParticleHooks(ParticleHooks hooks) { ParticleSys().hooks = std::move(hooks); }

void ResetParticlesForTest() {
  // The hooks are taken out first, since the assignment replaces the whole record, cached
  // definitions included.
  ParticleHooks hooks = std::move(ParticleSys().hooks);
  ParticleSys() = ParticleSystem{};
  ParticleSys().hooks = std::move(hooks);
}

}  // namespace torvex
