/*
 * Puts character pictures, event CGs and sprites into the slots of the shared host screen and sets
 * their per-slot options. The show functions check their arguments and load the new texture first;
 * only then do they release the old one and fill the slot, so a failed load leaves the previous
 * picture in place. ShowCharacter goes through ParseCharacterPosition, LoadCharacterPicture and
 * PutCharacterPicture in that order. The blend mode and the visible percentages wait on the host
 * screen until a later show picks them up. Changes to what is drawn end with a rebuild of the
 * sprites.
 */
#include "runtime/api/host/character_layers.h"

#include <algorithm>
#include <cstdlib>

#include "platform/debug_output.h"
#include "platform/text.h"
#include "runtime/api/host/host_images.h"
#include "runtime/api/host/host_screen.h"
#include "runtime/bind/store_cap.h"
#include "runtime/core/debug_log.h"
#include "runtime/core/log_excerpt.h"
#include "runtime/screens/character_state.h"
#include "runtime/script/system_script_persist.h"
#include "runtime/storage/storage_resolver.h"
#include "runtime/text/message_window_services.h"
#include "runtime/dialogs/missing_resource_notice.h"
#include "runtime/render/image/image_loader.h"

namespace torvex {

// Without a comma, find returns npos and substr yields the whole spec. "a,b,c" gives "a".
std::string CharacterIdOf(const std::string& spec) { return spec.substr(0, spec.find(',')); }

namespace {
// The order is part of the contract: a name's index plus 1 is its position kind, used in both
// directions below.
constexpr const char* kCharacterPositionNames[] = {"center", "left", "right", "middleleft", "middleright"};
}  // namespace

const char* CharacterPositionName(std::int32_t kind) {
  return kind >= 1 && kind <= 5 ? kCharacterPositionNames[kind - 1] : "";
}

// Empty text is valid and keeps the default kind 1, the center. "Left" gives kind 2, and "10,-20"
// gives kind 0 with x 10 and y -20.
CharacterPosition ParseCharacterPosition(const std::string& text) {
  CharacterPosition p;
  if (text.empty()) {
    p.valid = true;
    return p;
  }
  const std::string lower = AsciiToLower(text);
  for (int i = 0; i < 5; ++i) {
    if (lower == kCharacterPositionNames[i]) {
      p.valid = true;
      p.kind = i + 1;
      return p;
    }
  }
  const std::size_t comma = text.find(',');
  if (comma == std::string::npos) return p;
  p.valid = true;
  p.kind = 0;
  // atol stops at the comma, so the text needs no splitting. A part that is no number reads as 0:
  // "abc,5" is valid and means (0, 5).
  p.x = static_cast<std::int32_t>(std::atol(text.c_str()));
  p.y = static_cast<std::int32_t>(std::atol(text.c_str() + comma + 1));
  return p;
}

// On success the texture belongs to the caller, who must store or release it. The picture is
// marked seen only once its texture exists.
bool LoadCharacterPicture(const std::string& spec, const char* context, CharacterPicture* out) {
  *out = CharacterPicture{};
  HostImage image;
  if (!LoadCharacterImage(spec, context, &image, &out->key, &out->folder)) return false;
  out->texture = CreateHostTexture(image.pixels.data(), image.width, image.height, image.stride);
  if (out->texture == 0) return false;
  out->width = image.width;
  out->height = image.height;
  MarkAssetSeen("chara", spec.c_str());
  return true;
}

// Overwrites the slot's texture id without releasing the old one, so the caller must have released
// it or taken it over; ShowCharacter calls ReleaseTextures first. The slot then owns the new
// texture.
void PutCharacterPicture(CharacterSlot* slot, const std::string& spec, const CharacterPicture& picture, int frames) {
  slot->id = CharacterIdOf(spec);
  slot->spec = spec;
  slot->specShown = spec;
  slot->characterKey = picture.key;
  slot->folder = picture.folder;
  slot->texture = picture.texture;
  slot->width = picture.width;
  slot->height = picture.height;
  if (frames < 1) {
    slot->alpha = 1.0f;
    slot->fading = 0;
  } else {
    // The fade starts fully transparent with its clock at 0; 30 frames last about 500 ms.
    slot->alpha = 0.0f;
    slot->fading = 1;
    slot->fadeElapsedMs = 0;
    slot->fadeDurationMs = LayerFramesToMs(frames);
  }
}

bool ShowCharacter(int layer, const std::string& spec, const std::string& position, int frames) {
  if (layer < 0 || layer >= kCharacterLayerCount) {
    DebugOut("[Character] Show: layer out of range\n");
    return false;
  }
  if (spec.empty()) return false;
  const CharacterPosition pos = ParseCharacterPosition(position);
  if (!pos.valid) {
    const std::string where = AnsweredCallPlace();
    DebugOut("[Character] Show: invalid position: " + LogExcerpt(position) +
             (where.empty() ? std::string() : "（" + where + "）") + "\n");
    DebugOut("[Character] Show: a position is center, left, right, middleleft, middleright or x,y\n");
    return false;
  }
  // Loaded into a local before the slot is touched, so a picture that cannot be loaded leaves the
  // layer's current character on screen.
  CharacterPicture picture;
  if (!LoadCharacterPicture(spec, "Show", &picture)) return false;
  HostScreen& screen = GetHostScreen();
  CharacterSlot& slot = screen.characters[static_cast<std::size_t>(layer)];
  slot.ReleaseTextures();
  ResetCharacterTransform(layer);
  slot.shown = true;
  slot.blend = screen.blendMode;
  // A percentage set while the layer was hidden wins over the one kept for the picture's folder.
  // It is erased on use, so it counts for one show only.
  if (auto it = screen.pendingVisiblePercent.find(layer); it != screen.pendingVisiblePercent.end()) {
    slot.visiblePercent = it->second;
    screen.pendingVisiblePercent.erase(it);
  } else if (auto fit = screen.fitPercent.find(picture.folder);
             !picture.folder.empty() && fit != screen.fitPercent.end()) {
    slot.visiblePercent = fit->second;
  }
  slot.positionKind = pos.kind;
  slot.x = pos.x;
  slot.y = pos.y;
  PutCharacterPicture(&slot, spec, picture, frames);
  DebugLog("[Character] Show layer=" + std::to_string(layer) + " id=" + slot.id + " path=" + spec +
           " pos=" + position + " frames=" + std::to_string(frames) + "\n");
  RebuildSystemUiSprites();
  RefreshMessageFace();
  return true;
}

bool SetCharacterVisiblePercent(int layer, int percent) {
  if (layer < 0 || layer >= kCharacterLayerCount) return false;
  // Zero and negative values become 1 and values above 100 become 100, so the stored percentage is
  // always 1 to 100.
  percent = percent <= 0 ? 1 : std::min(percent, 100);
  HostScreen& screen = GetHostScreen();
  CharacterSlot& slot = screen.characters[static_cast<std::size_t>(layer)];
  slot.visiblePercent = percent;
  // For a hidden layer the value is also parked, because the next ShowCharacter would otherwise
  // let the folder's percentage replace it.
  if (!slot.shown) screen.pendingVisiblePercent[layer] = percent;
  RebuildSystemUiSprites();
  return true;
}

bool SetCharacterVoiceId(int layer, const std::string& id) {
  if (layer < 0 || layer >= kCharacterLayerCount) return false;
  CharacterSlot& slot = GetHostScreen().characters[static_cast<std::size_t>(layer)];
  // A swapped-in lip frame goes back to its base image at once.
  if (slot.lipFrame >= 0 && !slot.lipBaseSpec.empty() && slot.shown) {
    const std::string base = slot.lipBaseSpec;
    HostImage image;
    std::string key;
    if (LoadCharacterImage(base, "Change", &image, &key)) {
      const std::int32_t texture = CreateHostTexture(image.pixels.data(), image.width, image.height, image.stride);
      // The base texture is created before the lip frame's is released, so if loading or creating
      // fails the slot keeps a picture it can draw.
      if (texture != 0) {
        ReleaseHostTexture(&slot.texture);
        slot.texture = texture;
        slot.width = image.width;
        slot.height = image.height;
        slot.specShown = base;
      }
    }
  }
  // The lip state is reset even when the base image could not be restored, so the new voice id
  // starts without a frame or timer from the old one.
  slot.lipFrame = -1;
  slot.lipTimerMs = 0;
  slot.lipBaseSpec.clear();
  slot.voiceId = AsciiToLower(id);
  return true;
}

bool SetCharacterTextureFilter(int layer, int filter) {
  if (layer < 0 || layer >= kCharacterLayerCount) return false;
  CharacterSlot& slot = GetHostScreen().characters[static_cast<std::size_t>(layer)];
  if (!slot.shown) return false;
  // Values outside -1..2 are stored as -1 instead of being rejected; false means a bad or hidden
  // layer.
  slot.textureFilter = (filter < -1 || filter > 2) ? -1 : filter;
  RebuildSystemUiSprites();
  return true;
}

// The new CG is loaded before the old state is cleared, so a failed load keeps the current one.
// The duration is in milliseconds here, not in frames as for characters.
bool ShowEventCg(const std::string& name, int duration_ms) {
  std::int32_t texture = 0, width = 0, height = 0;
  if (!LoadEventCgTexture(name, &texture, &width, &height)) return false;
  EventCgState& cg = GetHostScreen().eventCg;
  cg.Clear();
  cg.shown = true;
  cg.baseName = name;
  cg.texture = texture;
  cg.width = width;
  cg.height = height;
  cg.zoom = 1.0;
  if (duration_ms < 1) {
    cg.alpha = 1.0f;
    cg.fading = 0;
  } else {
    cg.fading = 1;
    cg.alpha = 0.0f;
    cg.fadeElapsedMs = 0;
    cg.fadeDurationMs = static_cast<float>(duration_ms);
  }
  DebugLog("[EventCG] Show: " + name + " duration=" + std::to_string(duration_ms) + "ms\n");
  RebuildSystemUiSprites();
  return true;
}

bool ShowSprite(int layer, const std::string& path, int x, int y) {
  if (layer < 0 || layer >= kSpriteLayerCount) {
    DebugOut("[Sprite] Show: layer out of range\n");
    return false;
  }
  if (path.empty()) return false;
  StorageResolver& resolver = StorageResolver::Instance();
  std::string resolved;
  bool found = resolver.ResolvePath(path, &resolved);
  const std::string& ext = GetExtensionOfKind("image");
  // The second try adds the configured image extension, only when the path has no dot at all. With
  // "png" configured, "ui/star" is tried as "ui/star.png", while "../star" is not retried because
  // of its leading dots.
  if (!found && path.find('.') == std::string::npos && !ext.empty()) {
    found = resolver.ResolvePath(path + "." + ext, &resolved);
  }
  if (!found) {
    ShowMissingResourceNotice(path);
    DebugOut("[Sprite] Show: not found: " + path + "\n");
    return false;
  }
  HostImage image;
  if (!LoadResolvedImage(resolved, &image)) {
    DebugOut("[Sprite] Show: load failed: " + path + "\n");
    return false;
  }
  const std::int32_t texture = CreateHostTexture(image.pixels.data(), image.width, image.height, image.stride);
  if (texture == 0) {
    DebugOut("[Sprite] Show: CreateSystemUiTextureFromBgra32 failed\n");
    return false;
  }
  HostScreen& screen = GetHostScreen();
  SpriteSlot& slot = screen.sprites[static_cast<std::size_t>(layer)];
  // By now every step that can fail has passed, so the old sprite is given up only when its
  // replacement is ready.
  ReleaseHostTexture(&slot.texture);
  slot.shown = true;
  slot.name = path;
  slot.texture = texture;
  slot.width = image.width;
  slot.height = image.height;
  slot.x = x;
  slot.y = y;
  slot.blend = screen.blendMode;
  RebuildSystemUiSprites();
  return true;
}

bool SetSpriteTextureFilter(int layer, int filter) {
  if (layer < 0 || layer >= kSpriteLayerCount) return false;
  SpriteSlot& slot = GetHostScreen().sprites[static_cast<std::size_t>(layer)];
  if (!slot.shown) return false;
  slot.textureFilter = (filter < -1 || filter > 2) ? -1 : filter;
  RebuildSystemUiSprites();
  return true;
}

// Out-of-range input is pulled to the nearest limit instead of refused: a count of 12 becomes 8
// and a spacing of 5 becomes 16. A blend other than 2 becomes 0.
StandTrailSettings BuildStandTrailSettings(int count, int spacing_ms, double alpha, int blend, double fade) {
  StandTrailSettings s;
  s.count = std::clamp(count, 0, 8);
  s.spacingMs = std::clamp(spacing_ms, 16, 200);
  s.alpha = static_cast<float>(std::clamp(alpha, 0.0, 1.0));
  s.blend = blend == 2 ? 2 : 0;
  s.fade = static_cast<float>(std::clamp(fade, 0.0, 1.0));
  return s;
}

// ShowCharacter and ShowSprite copy this value into their slot, so a change affects pictures shown
// afterwards and leaves the blend stored in other slots alone.
void SetCurrentBlendMode(int argument) {
  GetHostScreen().blendMode = (argument >= 1 && argument <= 5) ? argument + 1 : 0;
}

}  // namespace torvex
