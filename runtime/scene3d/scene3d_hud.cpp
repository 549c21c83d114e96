// The 3D action HUD: damage flash, crosshair, hit-point bar, status line,
// prompt and the keyed texts, rebuilt every action frame as overlay sprites
// in client pixels scaled from a 720-line design height. Texts are drawn
// into textures only when they change.
#include "runtime/scene3d/scene3d_hud.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "platform/text.h"
#include "runtime/render/frame_composition.h"
#include "runtime/scene3d/action/scene3d_action_host.h"

namespace torvex {
namespace {

// DrawHud divides the client height by this: a height of 1080 gives a scale of 1.5, so the
// 260-unit bar becomes 390 pixels wide.
constexpr float kHudDesignHeight = 720.0f;
constexpr float kHudFlashSeconds = 0.4f;
// Colours are 0xAARRGGBB. GetColourTexture keeps the alpha, while RenderHudText passes on only the
// low 24 bits.
constexpr std::uint32_t kHudFlashColour = 0xFFB01818u;
constexpr std::uint32_t kHudBarBacking = 0xC0101010u;
constexpr std::uint32_t kHudBarHealthy = 0xFF48C048u;
constexpr std::uint32_t kHudBarLow = 0xFFD03030u;
constexpr std::uint32_t kHudPromptColour = 0xFFFFE080u;
constexpr int kCrosshairSize = 32;
// The keys of the HUD's own texts.
constexpr char kHudStatKey[] = "__stat";
// SetHudText compares keys with these two to leave the HUD's own texts out of the limit on keyed
// texts.
constexpr char kHudPromptKey[] = "__prompt";

// The cast cuts the fraction off: 18 units at a scale of 1.25 are 22.5, drawn as 22 pixels.
int HudPixels(float design, float scale) { return static_cast<int>(design * scale); }

// A plus sign with a gap of 6 pixels in the middle: each arm a dark edge,
// two white lines and a dark edge.
std::array<std::uint32_t, kCrosshairSize * kCrosshairSize> CrosshairPixels() {
  // Value-initialised to 0, so pixels no arm touches stay fully transparent.
  std::array<std::uint32_t, kCrosshairSize * kCrosshairSize> px{};
  auto set = [&px](int row, int column, std::uint32_t value) { px[row * kCrosshairSize + column] = value; };
  for (int i = 0; i < kCrosshairSize; ++i) {
    // Skips 13 to 18, the six middle positions, for both arms at once, because i runs along the
    // row and along the column.
    if (i >= 13 && i <= 18) continue;
    for (int line : {14, 17}) {
      set(line, i, 0xC8000000u);
      set(i, line, 0xC8000000u);
    }
    for (int line : {15, 16}) {
      set(line, i, 0xFFFFFFFFu);
      set(i, line, 0xFFFFFFFFu);
    }
  }
  return px;
}

// The textures of a device that was re-created died with it: forgotten,
// not released, so the next frame makes them again.
void ForgetHudTexturesOfOldDevice(Scene3DActionHost* host) {
  // Texture ids mean something only within one device generation. Functions here that reuse or
  // release a stored id call this first, so an id of the old device is never handed to the new
  // one.
  const std::uint32_t generation = GetComposedFrameTarget().GetDeviceGeneration();
  if (generation == host->hudDeviceGeneration) return;
  host->hudDeviceGeneration = generation;
  for (HudText& entry : host->hudTexts) {
    entry.texture = 0;
    // With the rendered text empty, RenderHudText no longer takes the entry as drawn and renders
    // it again, even if its last attempt had failed.
    entry.renderedText.clear();
  }
  host->colourTextures.clear();
  host->crosshairTexture = 0;
}

}  // namespace

void AddHudSprite(std::vector<SystemUiSprite>* list, std::int32_t texture, std::int32_t x, std::int32_t y,
                  std::int32_t width, std::int32_t height, float opacity) {
  // Creation reports failure as 0, so callers can pass a texture getter's result straight in and
  // simply get no sprite.
  if (texture <= 0) return;
  list->push_back(MakeSystemUiSprite(texture, x, y, width, height, opacity, 1));
}

void AppendScene3DHudSprites(std::vector<SystemUiSprite>* list) {
  // Copies the sprites of the last DrawHud and leaves them in place, so a rebuild between two
  // action frames shows the same HUD again.
  const std::vector<SystemUiSprite>& hud = GetScene3DActionHost().hudSprites;
  list->insert(list->end(), hud.begin(), hud.end());
}

std::int32_t Scene3DActionHost::GetColourTexture(std::uint32_t argb) {
  ForgetHudTexturesOfOldDevice(this);
  if (auto it = colourTextures.find(argb); it != colourTextures.end()) return it->second;
  // Lowest byte first gives the B, G, R, A order the texture call expects: 0xFFB01818 becomes 18
  // 18 B0 FF. One pixel is enough because the sprite stretches it over its area.
  const std::uint8_t pixel[4] = {static_cast<std::uint8_t>(argb), static_cast<std::uint8_t>(argb >> 8),
                                 static_cast<std::uint8_t>(argb >> 16), static_cast<std::uint8_t>(argb >> 24)};
  const int id = GetComposedFrameTarget().CreateSystemUiTextureFromBgra32(pixel, 1, 1, 4);
  // A failed creation is not stored, so the next request for the colour tries again.
  if (id != 0) colourTextures.emplace(argb, id);
  return id;
}

std::int32_t Scene3DActionHost::GetCrosshairTexture() {
  ForgetHudTexturesOfOldDevice(this);
  // Made once and kept until the device changes or ReleaseHudTextures runs; after a failure it
  // stays 0 and the next call tries again.
  if (crosshairTexture != 0) return crosshairTexture;
  const auto pixels = CrosshairPixels();
  crosshairTexture = GetComposedFrameTarget().CreateSystemUiTextureFromBgra32(
      reinterpret_cast<const std::uint8_t*>(pixels.data()), kCrosshairSize, kCrosshairSize, kCrosshairSize * 4);
  return crosshairTexture;
}

void Scene3DActionHost::ReleaseHudTextures() {
  // Has to come first: after a device change the stored ids are zeroed here, so the loops below
  // release only textures of the current device.
  ForgetHudTexturesOfOldDevice(this);
  ComposedFrameTarget& target = GetComposedFrameTarget();
  for (const HudText& entry : hudTexts) {
    if (entry.texture > 0) target.ReleaseTexture(entry.texture);
  }
  hudTexts.clear();
  // The limit's state starts afresh together with the emptied text table.
  hudTextCap = vk3d::TableCap3D{};
  for (const auto& [colour, id] : colourTextures) {
    if (id > 0) target.ReleaseTexture(id);
  }
  colourTextures.clear();
  if (crosshairTexture > 0) target.ReleaseTexture(crosshairTexture);
  crosshairTexture = 0;
  // The sprites name textures just released, so they must not be appended again.
  hudSprites.clear();
}

void Scene3DActionHost::SetHudText(const std::string& key, const std::string& text, std::int32_t x, std::int32_t y,
                                   float size, std::uint32_t colour, float seconds) {
  // An expiry of 0 means the text stays until replaced or removed. At clock 12, a text set for 3
  // seconds expires at 15.
  const float expiry = seconds > 0 ? world.clock + seconds : 0.0f;
  auto it = std::find_if(hudTexts.begin(), hudTexts.end(), [&key](const HudText& e) { return e.key == key; });
  if (it != hudTexts.end()) {
    // An empty text is the way to remove a key; for a key not in the table it does nothing.
    if (text.empty()) {
      // Without this the id released next could belong to a device that is gone.
      ForgetHudTexturesOfOldDevice(this);
      if (it->texture > 0) GetComposedFrameTarget().ReleaseTexture(it->texture);
      hudTexts.erase(it);
      return;
    }
    // The texture stays until RenderHudText finds the text changed.
    it->text = text;
    it->x = x;
    it->y = y;
    it->size = size;
    it->colour = colour;
    it->expiry = expiry;
    return;
  }
  if (text.empty()) return;
  if (key != kHudStatKey && key != kHudPromptKey) {
    // Counts the HUD's own entries in the table, at most two, so that the status line and prompt
    // never use up a caller's places. Only new keys reach this check; a text already shown can be
    // changed even when the table is full.
    const auto own = std::count_if(hudTexts.begin(), hudTexts.end(),
                                   [](const HudText& e) { return e.key == kHudStatKey || e.key == kHudPromptKey; });
    if (hudTextCap.Full(hudTexts.size() - static_cast<std::size_t>(own), 1, kMaxHudTexts, "[3D action] HUD の文字の数")) {
      return;
    }
  }
  HudText entry;
  entry.key = key;
  entry.text = text;
  entry.x = x;
  entry.y = y;
  entry.size = size;
  entry.colour = colour;
  entry.expiry = expiry;
  hudTexts.push_back(std::move(entry));
}

void Scene3DActionHost::RenderHudText(HudText* entry) {
  // The HUD's own texts follow the client size, so a resize changes their
  // size with the same words.
  const bool shown = !entry->renderedText.empty() && entry->renderedText == entry->text &&
                     entry->renderedSize == entry->size && entry->renderedColour == entry->colour;
  if (entry->texture != 0) {
    if (shown) return;
    if (entry->texture > 0) GetComposedFrameTarget().ReleaseTexture(entry->texture);
    entry->texture = 0;
  } else if (shown) {
    return;  // its rendering failed: tried again when the text, size or colour changes
  }
  // Wide (non-ASCII) units take about an em, the others about 0.62 of one.
  float units = 0;
  for (char16_t unit : Utf8ToWide(entry->text)) units += unit > 127 ? 1.05f : 0.62f;
  entry->width = static_cast<std::int32_t>(entry->size * units) + 32;
  entry->height = 4 + static_cast<std::int32_t>(1.6f * entry->size);
  const Scene3DActionLoopHooks& hooks = GetScene3DActionLoopHooks();
  HudTextDraw draw;
  draw.text = entry->text;
  draw.rgb = entry->colour & 0xFFFFFFu;
  draw.width = entry->width;
  draw.height = entry->height;
  draw.size = entry->size;
  // Without a hook the result is 0, handled like a failed rendering.
  entry->texture = hooks.renderText ? hooks.renderText(draw) : 0;
  // Recorded even on failure, otherwise a text that cannot be drawn would be attempted again every
  // frame.
  entry->renderedText = entry->text;
  entry->renderedSize = entry->size;
  entry->renderedColour = entry->colour;
}

void Scene3DActionHost::DrawHud(std::int32_t width, std::int32_t height) {
  // Cleared before the size check, so a client area without width or height leaves no sprites of
  // the previous frame.
  hudSprites.clear();
  if (width <= 0 || height <= 0) return;
  ForgetHudTexturesOfOldDevice(this);
  const float s = static_cast<float>(height) / kHudDesignHeight;
  std::vector<SystemUiSprite>& list = hudSprites;

  // The flash fades linearly: opacity 0.48 at the moment of damage, 0.36 after 0.1 s, 0 at 0.4 s.
  // A damage time later than the clock gives a negative value and no flash.
  const float since_hurt = world.clock - world.lastDamageTime;
  if (since_hurt >= 0 && since_hurt < kHudFlashSeconds) {
    AddHudSprite(&list, GetColourTexture(kHudFlashColour), 0, 0, width, height, (kHudFlashSeconds - since_hurt) * 1.2f);
  }
  if (crosshairEnabled && !world.camera.thirdPerson && world.playerAlive) {
    const int c = HudPixels(kCrosshairSize, s);
    AddHudSprite(&list, GetCrosshairTexture(), (width - c) / 2, (height - c) / 2, c, c, 0.9f);
  }
  if (statsEnabled) {
    const int bw = HudPixels(260, s), bh = HudPixels(18, s), bx = HudPixels(24, s);
    const int by = height - HudPixels(40, s);
    // The backing reaches 2 pixels beyond the bar on each side, whatever the scale.
    AddHudSprite(&list, GetColourTexture(kHudBarBacking), bx - 2, by - 2, bw + 4, bh + 4, 1.0f);
    // A maximum of 0 counts as an empty bar instead of dividing by it. The clamp below keeps hit
    // points above the maximum from drawing past the backing.
    const float ratio = world.maxHp > 0 ? static_cast<float>(world.hp) / static_cast<float>(world.maxHp) : 0.0f;
    const int fill = static_cast<int>(static_cast<float>(bw) * std::clamp(ratio, 0.0f, 1.0f));
    if (fill > 0) {
      // Exactly 30 of 100 hit points already gives the low colour; 31 is still healthy.
      AddHudSprite(&list, GetColourTexture(ratio > 0.3f ? kHudBarHealthy : kHudBarLow), bx, by, fill, bh, 1.0f);
    }
  }

  char ammo[32] = "";
  // Negative ammunition leaves this part of the line empty.
  if (world.ammo >= 0) std::snprintf(ammo, sizeof ammo, "   AMMO %d", static_cast<int>(world.ammo));
  char line[96];
  std::snprintf(line, sizeof line, "HP %d/%d   SCORE %d%s", static_cast<int>(world.hp), static_cast<int>(world.maxHp),
                static_cast<int>(world.score), ammo);
  // Set again every frame, which is cheap: the entry is updated in place and its texture redrawn
  // only if the words or the scaled size differ.
  SetHudText(kHudStatKey, line, HudPixels(24, s), height - HudPixels(72, s), 18 * s, 0xFFFFFFFFu, 0);
  // The request to click takes precedence over the interaction prompt; with neither due, the empty
  // text below removes the entry.
  if (!mouseLook) {
    SetHudText(kHudPromptKey, "クリックで操作を始める（ESC でやめる）", width / 2 - HudPixels(180, s),
               height / 2 + HudPixels(40, s), 22 * s, kHudPromptColour, 0);
  } else if (world.interactTarget != 0) {
    SetHudText(kHudPromptKey, "E: 調べる", width / 2 - HudPixels(60, s), height / 2 + HudPixels(40, s), 20 * s,
               kHudPromptColour, 0);
  } else {
    SetHudText(kHudPromptKey, "", 0, 0, 0, 0, 0);
  }

  // Expired texts go before the rendering loop, so no texture is drawn for a text about to
  // disappear.
  for (auto it = hudTexts.begin(); it != hudTexts.end();) {
    if (it->expiry > 0 && it->expiry <= world.clock) {
      if (it->texture > 0) GetComposedFrameTarget().ReleaseTexture(it->texture);
      it = hudTexts.erase(it);
    } else {
      ++it;
    }
  }
  for (HudText& entry : hudTexts) {
    RenderHudText(&entry);
    if (entry.texture > 0) AddHudSprite(&list, entry.texture, entry.x, entry.y, entry.width, entry.height, 1.0f);
  }
}

}  // namespace torvex
