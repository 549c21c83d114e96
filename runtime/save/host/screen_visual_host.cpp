#include "runtime/save/host/screen_visual_host.h"

#include <algorithm>
#include <cmath>

#include "platform/text.h"
#include "runtime/api/api_host_settings.h"
#include "runtime/api/api_message_text.h"
#include "runtime/api/host/auto_skip.h"
#include "runtime/api/host/background_layers.h"
#include "runtime/api/host/character_layers.h"
#include "runtime/api/host/host_screen.h"
#include "runtime/effects/battle/hit_stop.h"
#include "runtime/plugins/engine_emote_host.h"
#include "runtime/effects/emotes/emote_state_chunk.h"
#include "runtime/effects/fx_items.h"
#include "runtime/effects/masks/layer_state_chunk.h"
#include "runtime/media/audio_channels.h"
#include "runtime/screens/gallery_services.h"
#include "runtime/script/system_script_engine.h"
#include "runtime/script/system_script_wait.h"
#include "runtime/text/message_window.h"
#include "runtime/text/message_window_services.h"
#include "runtime/text/nvl_page.h"

namespace torvex {
namespace {

bool InRange(int index, int count) { return index >= 0 && index < count; }

float Clamp01(float value) { return std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, 1.0f); }

}  // namespace

void ScreenVisualStateHost::CaptureScreen(ScreenSnapshot* out) {
  *out = ScreenSnapshot{};
  const HostScreen& screen = GetHostScreen();
  const BgMovieLayerState& movie = BgMovieLayer::State();
  for (int i = 0; i < kBgLayerCount; ++i) {
    const ImageLayer& l = screen.layers[static_cast<std::size_t>(i)];
    ImageLayerState& s = out->layers[static_cast<std::size_t>(i)];
    // The background movie's layer shows the player's picture under the
    // movie's name, which is no picture file: the movie is kept with the
    // message aids and plays again from there, so the layer is kept empty.
    const bool movie_picture = l.textureBorrowed && movie.playing && l.name == movie.file;
    s.in_use = l.shown && !movie_picture;
    s.fade_state = l.transition;
    s.image = movie_picture ? std::string() : l.name;
    s.x = l.x;
    s.y = l.y;
    s.opacity = l.opacity;
    s.scrolling = l.scrolling;
    s.speed_x = l.scrollVelocityX;
    s.speed_y = l.scrollVelocityY;
    s.offset_x = l.scrollX;
    s.offset_y = l.scrollY;
  }
  for (int i = 0; i < kCharacterLayerCount; ++i) {
    const CharacterSlot& c = screen.characters[static_cast<std::size_t>(i)];
    CharacterSlotState& s = out->characters[static_cast<std::size_t>(i)];
    s.shown = c.shown;
    s.fade_state = c.fading;
    s.spec = c.spec;
    s.image_path = c.spec;
    s.opacity = c.alpha;
    s.position_code = c.positionKind;
    s.x = c.x;
    s.y = c.y;
  }
  for (int i = 0; i < kSpriteLayerCount; ++i) {
    const SpriteSlot& sp = screen.sprites[static_cast<std::size_t>(i)];
    SpriteSlotState& s = out->sprites[static_cast<std::size_t>(i)];
    s.in_use = sp.shown;
    s.image = sp.name;
    s.x = sp.x;
    s.y = sp.y;
    s.opacity = sp.alpha;
  }
  const EventCgState& cg = screen.eventCg;
  out->event_cg.shown = cg.shown;
  out->event_cg.base = cg.baseName;
  out->event_cg.fade_state = cg.fading;
  out->event_cg.opacity = cg.alpha;
  out->event_cg.base_opacity = cg.globalAlpha;
  out->event_cg.zoom = static_cast<float>(cg.zoom);
  out->event_cg.view_x = cg.viewX;
  out->event_cg.view_y = cg.viewY;
  for (std::size_t i = 0; i < cg.overlays.size(); ++i) {
    const EventCgOverlay& o = cg.overlays[i];
    EventCgLayerState& l = out->event_cg.layers[i];
    l.in_use = o.shown;
    l.image = o.path;
    l.opacity = o.alpha;
    l.fade_state = o.fading;
    l.target_opacity = o.targetAlpha;
  }

  const MessageWindowState& window = GetMessageWindowState();
  out->message_window_visible = window.visible != 0;
  // A resume point written at the close keeps the window the player saw
  // and the music the player heard, which the closing fade stops.
  if (const std::optional<bool> before = MessageWindowShownBeforeCloseFade()) {
    out->window_hidden_for_a_while = true;
    out->message_window_visible_before = *before;
  }
  if (const CloseFadeMusic* music = MusicPlayingBeforeCloseFade()) {
    out->bgm_name = music->name;
    out->bgm_loop = music->loop;
  }
  // A save or load screen opened from the window hid it; a save made there
  // keeps the window the player saw over the line.
  if (const SystemScriptEngine* engine = SystemScriptEngine::Instance();
      engine != nullptr && engine->menuFromMessageWindow) {
    out->window_hidden_for_a_while = true;
    out->message_window_visible_before = engine->rememberedMessageWindowVisible;
  }
  out->message_text = WideToUtf8(window.fullText);
  out->speaker_name = window.speakerNameUtf8;
  const NvlPageState& page = GetNvlPageState();
  out->nvl_mode = page.nvlOn;
  out->nvl_last_typing = page.lastIsCurrentLine;
  for (const NvlParagraph& p : page.paragraphs) out->nvl_paragraphs.push_back(p.text);

  const AutoSkipState& a = GetAutoSkipState();
  out->auto_skip.auto_mode = a.autoMode;
  out->auto_skip.skip_mode = a.skipMode;
  out->auto_skip.auto_delay = a.autoDelayMs;
  out->auto_skip.skip_delay = a.skipDelayMs;
  out->auto_skip.turbo = a.autoTurboEnabled;
  out->auto_skip.speed_level = a.autoSpeedLevel;
}

void ScreenVisualStateHost::LeaveNvlMode() {
  if (IsNvlMode()) NvlSetEnabled(false);
}

void ScreenVisualStateHost::RestoreNvlPage(const std::vector<std::string>& lines) { NvlRestoreFromSaved(lines); }

bool ScreenVisualStateHost::ShowBgLayer(int layer, const std::string& image, int x, int y) {
  return ::torvex::ShowBgLayer(layer, image, x, y);
}

bool ScreenVisualStateHost::BgLayerShows(int layer, const std::string& image) {
  if (!InRange(layer, kBgLayerCount)) return false;
  const ImageLayer& l = GetHostScreen().layers[static_cast<std::size_t>(layer)];
  return l.shown && l.name == image;
}

void ScreenVisualStateHost::SetBgLayerPosition(int layer, int x, int y) {
  if (!InRange(layer, kBgLayerCount)) return;
  ImageLayer& l = GetHostScreen().layers[static_cast<std::size_t>(layer)];
  l.x = x;
  l.y = y;
}

// The layer shows its picture already: the scroll starts again from its
// place at the saved speeds.
void ScreenVisualStateHost::StartBgLayerScroll(int layer, float speed_x, float speed_y) {
  if (!InRange(layer, kBgLayerCount)) return;
  const ImageLayer& l = GetHostScreen().layers[static_cast<std::size_t>(layer)];
  if (l.shown) ::torvex::StartBgScroll(layer, l.name, l.x, l.y, speed_x, speed_y);
}

void ScreenVisualStateHost::SetBgLayerOpacity(int layer, float opacity) {
  if (InRange(layer, kBgLayerCount)) GetHostScreen().layers[static_cast<std::size_t>(layer)].opacity = Clamp01(opacity);
}

void ScreenVisualStateHost::HideBackgroundLayer(int layer) {
  if (InRange(layer, kBgLayerCount) && GetHostScreen().layers[static_cast<std::size_t>(layer)].shown) {
    ::torvex::HideBackgroundLayer(layer);
  }
}

bool ScreenVisualStateHost::ShowCharacter(int slot, const std::string& name, const std::string& position,
                                          int frames) {
  return ::torvex::ShowCharacter(slot, name, position, frames);
}

void ScreenVisualStateHost::SetCharacterOpacity(int slot, float opacity) {
  if (InRange(slot, kCharacterLayerCount)) {
    GetHostScreen().characters[static_cast<std::size_t>(slot)].alpha = Clamp01(opacity);
  }
}

bool ScreenVisualStateHost::IsCharacterShown(int slot) {
  return InRange(slot, kCharacterLayerCount) && GetHostScreen().characters[static_cast<std::size_t>(slot)].shown;
}

void ScreenVisualStateHost::EmptyCharacterSlot(int slot) {
  if (!InRange(slot, kCharacterLayerCount)) return;
  CharacterSlot& c = GetHostScreen().characters[static_cast<std::size_t>(slot)];
  c.ReleaseTextures();
  c = CharacterSlot{};
}

bool ScreenVisualStateHost::ShowSprite(int slot, const std::string& image, int x, int y) {
  return ::torvex::ShowSprite(slot, image, x, y);
}

bool ScreenVisualStateHost::IsSpriteInUse(int slot) {
  return InRange(slot, kSpriteLayerCount) && GetHostScreen().sprites[static_cast<std::size_t>(slot)].shown;
}

void ScreenVisualStateHost::SetSpriteOpacity(int slot, float opacity) {
  if (InRange(slot, kSpriteLayerCount)) GetHostScreen().sprites[static_cast<std::size_t>(slot)].alpha = Clamp01(opacity);
}

void ScreenVisualStateHost::ClearSprite(int slot) {
  if (!InRange(slot, kSpriteLayerCount)) return;
  SpriteSlot& sp = GetHostScreen().sprites[static_cast<std::size_t>(slot)];
  ReleaseHostTexture(&sp.texture);
  sp = SpriteSlot{};
}

bool ScreenVisualStateHost::ShowEventCg(const std::string& base, int duration) {
  return ::torvex::ShowEventCg(base, duration);
}

void ScreenVisualStateHost::SetEventCgView(float view_x, float view_y, float zoom, float opacity,
                                           float base_opacity) {
  EventCgState& cg = GetHostScreen().eventCg;
  if (!cg.shown) return;
  if (std::isfinite(view_x)) cg.viewX = view_x;
  if (std::isfinite(view_y)) cg.viewY = view_y;
  if (std::isfinite(zoom) && zoom > 0.0f) cg.zoom = zoom;
  cg.alpha = Clamp01(opacity);
  cg.globalAlpha = Clamp01(base_opacity);
}

void ScreenVisualStateHost::SetEventCgLayer(const std::string& base, const std::string& image, int layer, int alpha,
                                            int duration) {
  ::torvex::SetEventCgLayer(base, image, layer, alpha, duration);
}

void ScreenVisualStateHost::ClearEventCg() { GetHostScreen().eventCg.Clear(); }

void ScreenVisualStateHost::SetMessageWindowVisible(bool visible) { ::torvex::SetMessageWindowVisible(visible); }

void ScreenVisualStateHost::SetNameBoxText(const std::string& name) { ::torvex::SetNameBoxText(name); }

void ScreenVisualStateHost::SetMessageText(const std::string& text) { ::torvex::SetMessageText(text); }

void ScreenVisualStateHost::CompleteMessageText() { ::torvex::CompleteMessageText(); }

void ScreenVisualStateHost::RequestMessageWindowRepaint() { InvalidateMessageWindow(); }

void ScreenVisualStateHost::SetAutoSkip(const AutoSkipSettings& settings) {
  AutoSkipState& a = GetAutoSkipState();
  a.autoMode = settings.auto_mode;
  a.skipMode = settings.skip_mode;
  a.autoDelayMs = std::max(settings.auto_delay, 0);
  a.skipDelayMs = std::max(settings.skip_delay, 0);
  a.autoTurboEnabled = settings.turbo;
  a.autoSpeedLevel = std::clamp(settings.speed_level, 1, std::max(a.autoMaxSpeed, 1));
}

bool ScreenVisualStateHost::ScenarioBackgroundShows(const std::string& image) { return BgLayerShows(0, image); }

void ScreenVisualStateHost::SetScenarioBackground(const std::string& image) { ::torvex::SetScenarioBackground(image); }

void ScreenVisualStateHost::ClearScenarioBackground() { HideBackgroundLayer(0); }

void ScreenVisualStateHost::ComposeFrame() { RebuildSystemUiSprites(); }

void ScreenVisualStateHost::FitMessageWindowToMain() { ::torvex::FitMessageWindowToMain(); }
void ScreenVisualStateHost::RenderMessageWindowImage() { ::torvex::RenderMessageWindowImage(false); }

std::vector<std::uint8_t> ScreenVisualStateHost::WriteMessageContext() { return WriteMessageAidChunk(); }
bool ScreenVisualStateHost::ReadMessageContext(const std::uint8_t* data, std::size_t size) {
  return ReadMessageAidChunk(data, size);
}
void ScreenVisualStateHost::ResetMessageContext() { ResetMessageAids(); }

bool ScreenVisualStateHost::HasLayerStateToSave() { return ::torvex::HasLayerStateToSave(); }
std::vector<std::uint8_t> ScreenVisualStateHost::WriteMaskState() { return WriteLayerState(); }
bool ScreenVisualStateHost::ReadMaskState(const std::uint8_t* data, std::size_t size) {
  return ReadLayerState(data, size);
}
void ScreenVisualStateHost::ResetMaskState() { ResetLayerState(); }

bool ScreenVisualStateHost::HasRunningEmote() { return emote::HasEmoteStateToSave(); }
std::vector<std::uint8_t> ScreenVisualStateHost::WriteEmotes() { return emote::SerializeEmoteState(); }
bool ScreenVisualStateHost::ReadEmotes(const std::uint8_t* data, std::size_t size) {
  // Restored emotes load their textures through the host.
  emote::AttachEngineEmoteHost();
  return emote::DeserializeEmoteState(data, size, battle::GetFreezeAwareClockMs(), emote::IsGameAnimEnabled());
}
void ScreenVisualStateHost::ClearEmotes() { emote::EmoteRegistry::Instance().Clear(); }

void ScreenVisualStateHost::RefreshMessageFace() { ::torvex::RefreshMessageFace(); }

void ScreenVisualStateHost::ReleaseTexture(std::int32_t id) { ReleaseHostTexture(&id); }

ScreenVisualStateHost& GetScreenVisualStateHost() {
  static ScreenVisualStateHost host;
  return host;
}

bool ScreenVisualStateHost::IsSavableFxItem(const std::string& name) {
  const FxItem* item = FxItemFind(name);
  return item != nullptr && !item->inOpenBatch;
}

// Storages.setOverlay's folder: a load compares it with the one in force to
// know whether the saved line must be read again in the other language.
std::string ScreenVisualStateHost::LanguageOverlayFolder() { return GetOverlayDir(); }

void ScreenVisualStateHost::BetweenRestoreSteps() { DrawFrameUnderCurtain(); }

}  // namespace torvex
