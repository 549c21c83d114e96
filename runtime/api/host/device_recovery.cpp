/*
 * Brings the pictures on screen back after the graphics device was replaced. The work runs in two
 * passes: first the held texture ids are zeroed and the caches built on the old device are
 * forgotten, then each shown item is loaded again from the name, path or character spec it kept.
 * An item that fails to load is hidden or reset, so it does not stay shown with a dead id.
 */
#include "runtime/api/host/device_recovery.h"

#include "platform/debug_output.h"
#include "runtime/api/host/display_settings.h"
#include "runtime/api/host/host_images.h"
#include "runtime/screens/cutin_images.h"
#include "runtime/api/host/host_screen.h"
#include "runtime/api/host/mask_presenter.h"
#include "runtime/api/host/splash_and_text.h"
#include "runtime/api/host/title_screen.h"
#include "runtime/effects/emotes/emote_model.h"
#include "runtime/effects/layers/rule_image_cache.h"
#include "runtime/effects/layers/scene_snapshot.h"
#include "runtime/render/texture_registry.h"
#include "runtime/render/battle_shatter.h"
#include "runtime/render/frame_composition.h"
#include "runtime/render/ui_helpers.h"
#include "runtime/core/debug_log.h"
#include "runtime/effects/particle_slots.h"
#include "runtime/script/system_script_persist.h"

namespace torvex {
namespace {

// Loads one picture by name and registers it. The outputs are written only on success, so after a
// failure the caller still has the zero id left by ForgetTextures and decides itself how to hide
// the item. An empty name counts as a failure.
bool Reload(const std::string& name, std::int32_t* texture, std::int32_t* width, std::int32_t* height) {
  HostTexture t;
  if (name.empty() || !LoadImageTexture(name, &t)) return false;
  TrackTextureResource(t.id, name, t.width, t.height);
  MarkAssetSeen("bg", name.c_str());
  *texture = t.id;
  *width = t.width;
  *height = t.height;
  return true;
}

// A character has no single file name to load: its picture is produced again from the spec last
// shown and uploaded as a new texture. The slot changes only once the upload has given a nonzero
// id.
bool ReloadCharacter(CharacterSlot& c) {
  HostImage image;
  std::string key;
  if (!LoadCharacterImage(c.specShown, "Show", &image, &key)) return false;
  const std::int32_t id = CreateHostTexture(image.pixels.data(), image.width, image.height, image.stride);
  if (id == 0) return false;
  MarkAssetSeen("bg", c.specShown.c_str());
  c.texture = id;
  c.width = image.width;
  c.height = image.height;
  return true;
}

// Zeroes ids without releasing them, since they died with the old device. Outgoing and previous
// pictures are not loaded again later, so a change in progress loses its old side.
void ForgetTextures(HostScreen& screen) {
  for (ImageLayer& l : screen.layers) {
    l.texture = 0;
    l.outgoingTexture = 0;
    l.outgoingWidth = l.outgoingHeight = 0;
    l.ruleTexture = 0;
    // Transition 3 is cut short: the layer jumps to its end state at full opacity. Other
    // transitions keep their number.
    if (l.transition == 3) {
      l.transition = 0;
      l.opacity = 1.0f;
    }
  }
  for (CharacterSlot& c : screen.characters) {
    c.texture = 0;
    c.prevTexture = 0;
  }
  for (SpriteSlot& sp : screen.sprites) sp.texture = 0;
  screen.eventCg.texture = 0;
  for (EventCgOverlay& o : screen.eventCg.overlays) o.texture = 0;
  ForgetParticleTextures();
}

void ReloadLayers(HostScreen& screen) {
  for (int i = 0; i < kBgLayerCount; ++i) {
    ImageLayer& l = screen.layers[static_cast<std::size_t>(i)];
    const std::string index = std::to_string(i);
    // A borrowed texture belongs to another owner, so loading it here by name would make a second
    // copy. The layer is emptied instead.
    if (l.textureBorrowed) {
      l = ImageLayer{};
      DebugLog("[DeviceRecovery] BG layer " + index + " は借り物なので持ち主の載せ直しを待つ\n");
      continue;
    }
    if (!l.shown || l.name.empty()) continue;
    if (Reload(l.name, &l.texture, &l.width, &l.height)) {
      DebugLog("[DeviceRecovery] BG layer " + index + " reloaded: " + l.name + "\n");
    } else {
      DebugLog("[DeviceRecovery] BG layer " + index + " reload FAILED: " + l.name + "\n");
      l = ImageLayer{};
    }
  }
  for (int i = 0; i < kCharacterLayerCount; ++i) {
    CharacterSlot& c = screen.characters[static_cast<std::size_t>(i)];
    if (!c.shown || c.specShown.empty()) continue;
    const std::string index = std::to_string(i);
    if (ReloadCharacter(c)) {
      DebugLog("[DeviceRecovery] Chara layer " + index + " reloaded: " + c.specShown + "\n");
    } else {
      DebugLog("[DeviceRecovery] Chara layer " + index + " reload FAILED: " + c.specShown + "\n");
      // Only the visibility and the fade are reset; the slot keeps its spec, unlike an image
      // layer, which is cleared whole.
      c.shown = false;
      c.fading = 0;
    }
  }
  for (SpriteSlot& sp : screen.sprites) {
    if (!sp.shown || sp.name.empty()) continue;
    if (!Reload(sp.name, &sp.texture, &sp.width, &sp.height)) sp = SpriteSlot{};
  }
  EventCgState& cg = screen.eventCg;
  if (cg.shown && !cg.baseName.empty() && !Reload(cg.baseName, &cg.texture, &cg.width, &cg.height)) {
    cg.shown = false;
  }
  // Overlays are handled one by one, even when the base picture failed, and a failed overlay hides
  // only itself.
  for (EventCgOverlay& o : cg.overlays) {
    if (o.shown && !o.path.empty() && !Reload(o.path, &o.texture, &o.width, &o.height)) o.shown = false;
  }
}

}  // namespace

void DeviceRecovery() {
  DebugOut("[ScriptSystemAPI] Device generation changed - invalidating all texture IDs and reloading active state\n");
  HostScreen& screen = GetHostScreen();
  ForgetTextures(screen);
  GetComposedFrameTarget().ClearTransitionLayer();
  RuleImageCache::Instance().Forget();
  ForgetSceneSnapshot();
  ForgetBattleShatter();
  ClearSolidColourCache();
  SplashState& splash = GetSplashState();
  splash.textureId = 0;
  splash.fadingTextureId = 0;
  ForgetUiTextureCache();
  TitleState& title = GetTitleState();
  for (TitleButtonTextures& t : title.textures) t = TitleButtonTextures{};
  for (std::size_t i = 0; i < title.buttons.size(); ++i) LoadButtonTextures(static_cast<int>(i), true);
  ReloadLayers(screen);
  ReloadMaskTexturesAfterDeviceLoss();
  // Shape and image emotes load their textures again in the next update.
  emote::EmoteRegistry::Instance().ReloadAfterDeviceLoss();
  // Clearing the path on failure keeps a later recovery from trying the same picture again.
  if (!splash.imagePath.empty()) {
    if (!Reload(splash.imagePath, &splash.textureId, &splash.width, &splash.height)) splash.imagePath.clear();
  }
  ReloadMarginWallpaper();
  ReloadMenuBarTextures(MenuBarTexturesWere::kLost);
  DebugOut("[ScriptSystemAPI] Device recovery texture reload complete\n");
}

// On success the size is read back through both pointers to register the texture, so neither may
// be null.
int LoadHostCutinImage(const std::string& name, int* width, int* height) {
  const int id = LoadCutinImage(name, width, height);
  if (id > 0) TrackTextureResource(id, name, *width, *height);
  return id;
}

}  // namespace torvex
