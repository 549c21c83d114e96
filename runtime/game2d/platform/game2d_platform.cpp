/*
 * Carries out the 2D game's requests for images, text, layers, screens, music and sounds by
 * passing them to sets of hooks the engine installs through the SetGame2D...Hooks functions. A
 * missing hook turns its request into a no-op, a failure or a neutral default. Background music
 * and the game's timed music share one player: PlayMusic saves the tempo and pitch and clears the
 * remembered track name, and EndMusic puts tempo and pitch back. Sound effects go through an alias
 * table from name to file, then either to an engine voice or to another player.
 */
#include "runtime/game2d/platform/game2d_platform.h"

#include <algorithm>
#include <cstring>

#include "platform/image_codec.h"
#include "platform/text.h"
#include "platform/text_canvas.h"
#include "runtime/core/diag_log.h"
#include "runtime/core/localization.h"
#include "runtime/game2d/screen_pick.h"
#include "runtime/game2d/game2d_log.h"
#include "runtime/game2d/input/frame_driver.h"
#include "runtime/render/image/image_loader.h"
#include "runtime/render/render_core.h"
#include "runtime/render/sprite_batch_2d.h"
#include "runtime/storage/asset_bytes.h"
#include "runtime/storage/storage_resolver.h"

namespace torvex::game2d {
namespace {

// Valid layer numbers are 0 to 19; the layer methods turn away anything outside before a hook sees
// it.
constexpr std::int32_t kGame2DImageLayers = 20;
// The UI font when the engine names none.
constexpr const char* kGame2DTextFamily = "Meiryo";

// Built on first use, so installing hooks does not depend on the order in which static objects are
// initialised. The caller gets the live set, which starts out empty, so a hook has to be tested
// before it is called.
Game2DLayerHooks& LayerHooks() {
  static Game2DLayerHooks hooks;
  return hooks;
}

Game2DScreenHooks& ScreenHooks() {
  static Game2DScreenHooks hooks;
  return hooks;
}

Game2DSoundHooks& SoundHooks() {
  static Game2DSoundHooks hooks;
  return hooks;
}

std::string Game2DSePath(const std::string& file) {
  return SoundHooks().resolveSePath ? SoundHooks().resolveSePath(file) : file;
}

// Decides the route of a sound: true means an engine voice with a handle, false the other player.
// Without the engineFile hook no sound counts as an engine sound.
bool Game2DEngineSound(const std::string& path) {
  return !path.empty() && SoundHooks().engineFile && SoundHooks().engineFile(path);
}

// Volume 0..1 as 0..100 rounded, pan -1..1 as -100..100 cut toward 0; a
// value that is not a number counts as silent or centred.
std::int32_t Game2DSeVolume(float volume) {
  // NaN is the one value unequal to itself. It has to go first, since clamp would let it through
  // and casting it to an integer is undefined.
  if (!(volume == volume)) return 0;
  // Clamping before the cast keeps huge and infinite values in range. For example 0.126 becomes
  // 13.1 and is cut to 13, while 1.0 becomes 100.5 and is held at 100.
  return static_cast<std::int32_t>(std::clamp(static_cast<double>(volume) * 100.0 + 0.5, 0.0, 100.0));
}

std::int32_t Game2DSePan(float pan) {
  if (!(pan == pan)) return 0;
  return static_cast<std::int32_t>(std::clamp(static_cast<double>(pan) * 100.0, -100.0, 100.0));
}

Game2DBgmHooks& BgmHooks() {
  static Game2DBgmHooks hooks;
  return hooks;
}

std::string RememberedBgm() { return BgmHooks().rememberedName ? BgmHooks().rememberedName() : std::string(); }

// A lookup that succeeds but yields an empty path still counts as not found.
bool Game2DNameResolves(const std::string& name) {
  std::string path;
  return StorageResolver::Instance().ResolvePath(name, &path) && !path.empty();
}

}  // namespace

// Tries the name as given, then without its data folder prefix, and returns the first that
// resolves, or an empty string. With "png" as the image extension, "hero" is probed as "hero.png"
// first but returned as "hero", so the extension is left for the loader to add.
std::string ResolveGame2DImageName(const std::string& name) {
  if (name.empty()) return {};
  const std::string& extension = GetExtensionOfKind("image");
  const std::string suffix = extension.empty() ? std::string() : "." + extension;
  for (const std::string& candidate : {name, StripDataFolderPrefix(name)}) {
    // The dot is looked for in the whole candidate, folders included, so "ui.v2/hero" is only
    // tried as it stands.
    if (candidate.find('.') == std::string::npos && !suffix.empty() && Game2DNameResolves(candidate + suffix)) {
      return candidate;
    }
    if (Game2DNameResolves(candidate)) return candidate;
  }
  return {};
}

std::unique_ptr<vk2d::ISpriteBatch2D> Game2DPlatformWin::CreateSpriteBatch() {
  return vk2d::CreateDx12SpriteBatch2D(&GetRenderCore());
}

void Game2DPlatformWin::DestroySpriteBatch(std::unique_ptr<vk2d::ISpriteBatch2D> batch) { batch.reset(); }

std::unique_ptr<IGame2DFrameDriver> Game2DPlatformWin::CreateFrameDriver() { return CreateGame2DFrameDriver(); }

// Delivers tightly packed RGBA rows, top row of the source first. The outputs are emptied up
// front, so after a failure the caller sees no pixels and a size of 0 by 0.
bool Game2DPlatformWin::LoadImageFile(const std::string& name, std::vector<std::uint8_t>* pixels,
                                      std::int32_t* width, std::int32_t* height) {
  pixels->clear();
  *width = *height = 0;
  const std::string resolved = ResolveGame2DImageName(name);
  if (resolved.empty()) {
    Game2DLog("絵が見つかりません: " + name);
    return false;
  }
  std::string opened;
  std::unique_ptr<ImageBgra> image;
  unsigned w = 0, h = 0;
  if (!LoadImage(resolved, &opened, &image, &w, &h) || image == nullptr || image->width <= 0 || image->height <= 0) {
    return false;
  }
  const std::size_t row = static_cast<std::size_t>(image->width) * 4;
  pixels->resize(row * static_cast<std::size_t>(image->height));
  for (int y = 0; y < image->height; ++y) {
    // Source rows lie stride bytes apart, which may be more than width times 4, so rows are copied
    // one by one. At a width of 3 each copy is 12 bytes, whatever padding follows.
    const std::uint8_t* from = image->pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(image->stride);
    std::uint8_t* to = pixels->data() + static_cast<std::size_t>(y) * row;
    std::memcpy(to, from, row);
    // The source is BGRA; swapping bytes 0 and 2 of each pixel gives RGBA and leaves green and
    // alpha alone.
    for (std::size_t x = 0; x < row; x += 4) std::swap(to[x], to[x + 2]);
  }
  *width = image->width;
  *height = image->height;
  return true;
}

bool Game2DPlatformWin::ReadTextFile(const std::string& name, std::string* text) {
  text->clear();
  std::string bytes;
  if (!ReadAssetBytes(name, bytes)) {
    const std::string stripped = StripDataFolderPrefix(name);
    // A second read is only worth trying when stripping the prefix changed the name.
    if (stripped == name || !ReadAssetBytes(stripped, bytes)) return false;
  }
  // Drops a leading UTF-8 byte order mark, which a parser would otherwise meet as part of the
  // first line.
  if (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) bytes.erase(0, 3);
  *text = std::move(bytes);
  return true;
}

// Texture 0 stands for no texture and is refused. The log line is written only after the show hook
// has accepted the layer.
bool Game2DPlatformWin::AttachLayer(std::int32_t layer, std::int32_t texture, std::int32_t width,
                                    std::int32_t height) {
  if (layer < 0 || layer >= kGame2DImageLayers || texture == 0) return false;
  const Game2DLayerHooks& hooks = LayerHooks();
  if (!hooks.show || !hooks.show(layer, texture, width, height)) return false;
  std::string line = "[Game2D] 層 " + std::to_string(layer) + " へ載せた（テクスチャ " + std::to_string(texture) +
                     " / " + std::to_string(width) + "x" + std::to_string(height) + "）";
  if (line.size() > 127) line.resize(127);
  DiagLog::Write(line + "\n");
  return true;
}

void Game2DPlatformWin::DetachLayer(std::int32_t layer) {
  if (layer < 0 || layer >= kGame2DImageLayers || !LayerHooks().hide) return;
  LayerHooks().hide(layer);
}

void Game2DPlatformWin::RefreshLayer(std::int32_t layer) {
  if (layer < 0 || layer >= kGame2DImageLayers || !LayerHooks().refresh) return;
  LayerHooks().refresh(layer);
}

void SetGame2DLayerHooks(Game2DLayerHooks hooks) { LayerHooks() = std::move(hooks); }

void ShowGame2DNotice(const std::string& text) {
  if (text.empty() || !ScreenHooks().showNotice) return;
  // A reason taken from game data is quoted in part only, cut between
  // characters.
  constexpr std::size_t kNoticeMaxBytes = 200;
  // The text at end is the first byte to be dropped, so the cut moves back until that byte begins
  // a character. With 70 three-byte characters (210 bytes) it goes from 200 to 198 and keeps 66
  // whole characters before the ellipsis is added.
  std::size_t end = std::min(text.size(), kNoticeMaxBytes);
  while (end < text.size() && end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0u) == 0x80u) --end;
  ScreenHooks().showNotice(end < text.size() ? text.substr(0, end) + "…" : text);
}

// Remembers whether the message window was visible, so that SystemUiOn brings back only a window
// hidden here. The flag is rewritten on each call, so it reflects the latest SystemUiOff.
void Game2DPlatformWin::SystemUiOff() {
  const Game2DScreenHooks& hooks = ScreenHooks();
  m_message_window_hidden = hooks.messageWindowVisible && hooks.messageWindowVisible();
  if (m_message_window_hidden && hooks.showMessageWindow) hooks.showMessageWindow(false);
}

void Game2DPlatformWin::SystemUiOn() {
  const Game2DScreenHooks& hooks = ScreenHooks();
  // The screen is recomposed before the message window is shown again.
  if (hooks.recompose) hooks.recompose();
  if (m_message_window_hidden && hooks.showMessageWindow) hooks.showMessageWindow(true);
  m_message_window_hidden = false;
}

// The pick is read after the hook returns, so the result is the pick index as it stands at that
// moment, even when no hook is installed.
std::int32_t Game2DPlatformWin::ShowScreen(const std::string& name) {
  if (ScreenHooks().showScreen) ScreenHooks().showScreen(name);
  return GetScreenPickIndex();
}

std::string Game2DPlatformWin::Localize(const std::string& key, const std::string& fallback) {
  // The qualifier is needed: an unqualified call would find this member first and recurse without
  // end.
  return torvex::Localize(key, fallback);
}

std::string Game2DPlatformWin::Language() {
  const Localization& localization = GetLocalization();
  std::string language = localization.CurrentLanguage();
  return language.empty() ? localization.DefaultLanguage() : language;
}

void SetGame2DScreenHooks(Game2DScreenHooks hooks) { ScreenHooks() = std::move(hooks); }

// Makes two spellings of a track comparable: what follows a "|" is cut off, slashes are unified,
// the ending is dropped and ASCII letters are lowered. "BGM\Field.OGG|80" becomes "bgm/field".
std::string NormalizeBgmName(std::string_view name) {
  std::string track(name.substr(0, name.find('|')));
  for (char& c : track) {
    if (c == '\\') c = '/';
  }
  const std::size_t dot = track.rfind('.');
  const std::size_t slash = track.rfind('/');
  // A dot before the last slash belongs to a folder and stays, so "disc.1/field" is not cut to
  // "disc". This relies on the backslashes having been converted above.
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) track.resize(dot);
  for (char& c : track) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return track;
}

bool Game2DPlatformWin::PlayBgm(const std::string& name, std::int32_t fade_ms) {
  if (name.empty()) return false;
  const Game2DBgmHooks& hooks = BgmHooks();
  const std::string playing = RememberedBgm();
  // A track already playing under the same normalised name is left running and reported as
  // success; neither its position nor its volume is touched.
  if (!playing.empty() && NormalizeBgmName(playing) == NormalizeBgmName(name)) return true;
  if (!hooks.play) return false;
  if (hooks.setLoop) hooks.setLoop(true);
  if (fade_ms < 1) return hooks.play(name);
  // The silent start has to be requested before play, so that the fade rises from silence instead
  // of following a burst at full volume.
  if (hooks.startSilent) hooks.startSilent();
  if (!hooks.play(name)) return false;
  if (hooks.fadeIn) hooks.fadeIn(fade_ms);
  return true;
}

void Game2DPlatformWin::StopBgm(std::int32_t /*fade_ms*/) {
  const Game2DBgmHooks& hooks = BgmHooks();
  if (hooks.stopPlayer) hooks.stopPlayer();
  // Forgetting the name lets PlayBgm start the same track again instead of taking it for one still
  // playing.
  if (hooks.forgetName) hooks.forgetName();
}

std::string Game2DPlatformWin::CurrentBgm() { return RememberedBgm(); }

std::int32_t Game2DPlatformWin::BgmPosition() {
  // PlayMusic clears the remembered name, so its track reads as -1 here; MusicStatus asks the
  // position hook directly.
  if (RememberedBgm().empty() || !BgmHooks().positionMs) return -1;
  return BgmHooks().positionMs();
}

void Game2DPlatformWin::SetBgmVolume(std::int32_t volume, std::int32_t fade_ms) {
  if (BgmHooks().volumeFade) BgmHooks().volumeFade(std::clamp(volume, 0, 100), std::max(fade_ms, 0));
}

void SetGame2DBgmHooks(Game2DBgmHooks hooks) { BgmHooks() = std::move(hooks); }

namespace {

// Without a clock hook the time stands at 0, and so does the elapsed time MusicStatus works out.
std::uint64_t Game2DMusicNow() { return BgmHooks().nowMs ? BgmHooks().nowMs() : 0; }
double Game2DBgmTempo() { return BgmHooks().tempo ? BgmHooks().tempo() : 1.0; }
int Game2DBgmPitch() { return BgmHooks().pitch ? BgmHooks().pitch() : 0; }
void Game2DSetTempoPitch(double tempo, int pitch) {
  if (BgmHooks().setTempoPitch) BgmHooks().setTempoPitch(tempo, pitch);
}
bool Game2DBgmOnEngine() { return !BgmHooks().onEngine || BgmHooks().onEngine(); }

}  // namespace

// Takes the shared player over for a track that plays once at normal tempo and pitch. With
// start_paused it is left paused at position 0, ready for ResumeMusic. On failure EndMusic undoes
// the takeover.
bool Game2DPlatformWin::PlayMusic(const std::string& name, bool start_paused) {
  if (name.empty()) return false;
  const Game2DBgmHooks& hooks = BgmHooks();
  // Saved only on the first call of a session. A second PlayMusic before EndMusic would otherwise
  // save the neutral 1.0 and 0 set below and lose the player's own settings.
  if (!m_music_active) {
    m_saved_tempo = Game2DBgmTempo();
    m_saved_pitch = Game2DBgmPitch();
    m_music_active = true;
  }
  m_music_paused = false;
  if (hooks.stopPlayer) hooks.stopPlayer();
  if (hooks.forgetName) hooks.forgetName();
  if (Game2DBgmTempo() != 1.0 || Game2DBgmPitch() != 0) Game2DSetTempoPitch(1.0, 0);
  // The loop flag is switched off just for the play call and put back whether or not it succeeds,
  // so later background music keeps its setting.
  const bool loop = hooks.loopFlag ? hooks.loopFlag() : true;
  if (hooks.setLoopFlag) hooks.setLoopFlag(false);
  if (start_paused && hooks.startSilent) hooks.startSilent();
  const bool ok = hooks.play && hooks.play(name);
  if (hooks.setLoopFlag) hooks.setLoopFlag(loop);
  if (!ok) {
    if (hooks.clearSilent) hooks.clearSilent();
    EndMusic();
    return false;
  }
  // With no name remembered, EndMusic knows the player still holds this track and stops it, and
  // PlayBgm does not mistake it for background music.
  if (hooks.forgetName) hooks.forgetName();
  m_hold_position = true;
  m_music_clock = Game2DMusicNow();
  if (!start_paused) return true;
  if (hooks.pause) hooks.pause();
  m_music_paused = true;
  // The clock is taken again because starting and pausing may have used up time since the first
  // reading.
  m_music_clock = Game2DMusicNow();
  if (Game2DBgmOnEngine()) {
    if (hooks.seekPausedOnEngine) hooks.seekPausedOnEngine(0);
  } else if (hooks.seek) {
    hooks.seek(0);
  }
  // Undoes the silent start now that the track is paused, so it is at full volume when resumed.
  if (hooks.volumeFade) hooks.volumeFade(100, 0);
  return true;
}

bool Game2DPlatformWin::PauseMusic() {
  if (BgmHooks().pause) BgmHooks().pause();
  // The pause hook is called in any case, but the paused state is noted only for music started by
  // PlayMusic.
  m_music_paused = m_music_active;
  return m_music_active;
}

bool Game2DPlatformWin::ResumeMusic() {
  m_music_paused = false;
  m_music_clock = Game2DMusicNow();
  return BgmHooks().resume && BgmHooks().resume();
}

bool Game2DPlatformWin::SeekMusic(std::int32_t ms) {
  const Game2DBgmHooks& hooks = BgmHooks();
  // Has to be read before ms is raised to 0. A seek to the start or below makes MusicStatus
  // distrust positions left over from before the seek.
  m_hold_position = ms <= 0;
  m_music_clock = Game2DMusicNow();
  ms = std::max(ms, 0);
  // A paused track on the engine has its own seek hook; in the other cases the ordinary one is
  // used.
  if (!m_music_paused || !Game2DBgmOnEngine()) return hooks.seek && hooks.seek(ms);
  return hooks.seekPausedOnEngine && hooks.seekPausedOnEngine(ms);
}

bool Game2DPlatformWin::MusicStatus(Game2DMusicStatus* status) {
  if (!m_music_active) return false;
  std::int32_t position = BgmHooks().positionMs ? BgmHooks().positionMs() : 0;
  if (m_hold_position && !m_music_paused) {
    const std::uint64_t now = Game2DMusicNow();
    const std::uint64_t elapsed = now > m_music_clock ? now - m_music_clock : 0;
    // After a start or a seek to 0 the player may still report its old position. One more than 60
    // ms ahead of the elapsed time is given as -1: 100 ms in, 5000 is rejected, while 120 is
    // accepted and ends the check. A position of 0 passes and keeps the check on.
    if (position > 0 && static_cast<std::uint64_t>(position) > elapsed + 60) {
      position = -1;
    } else if (position > 0) {
      m_hold_position = false;
    }
  }
  status->positionMs = position;
  status->ready = 1;
  status->valid = 1;
  status->reserved = 0;
  status->ended = 0;
  return true;
}

// Does nothing unless PlayMusic is in force, so it may be called more than once.
void Game2DPlatformWin::EndMusic() {
  if (!m_music_active) return;
  const Game2DBgmHooks& hooks = BgmHooks();
  m_music_active = false;
  m_music_paused = false;
  // A remembered name means background music has been started since, and that must not be stopped.
  if (RememberedBgm().empty() && hooks.stopPlayer) hooks.stopPlayer();
  double tempo = Game2DBgmTempo();
  int pitch = Game2DBgmPitch();
  // A saved tempo that differs is brought into 0.25 to 4.0, with 0 or less read as 1.0; the hook
  // is called only if something really changes.
  if (m_saved_tempo != tempo) tempo = std::clamp(m_saved_tempo > 0.0 ? m_saved_tempo : 1.0, 0.25, 4.0);
  if (m_saved_pitch != pitch) pitch = std::clamp(m_saved_pitch, -24, 24);
  if (tempo != Game2DBgmTempo() || pitch != Game2DBgmPitch()) Game2DSetTempoPitch(tempo, pitch);
}

bool Game2DPlatformWin::RasterizeText(const std::string& text, std::int32_t size, std::vector<std::uint8_t>* pixels,
                                      std::int32_t* width, std::int32_t* height) {
  std::string family = ScreenHooks().uiFontFamily ? ScreenHooks().uiFontFamily() : std::string();
  // Covers both a missing hook and a hook that names no font.
  if (family.empty()) family = kGame2DTextFamily;
  return RasterizeOutlinedText(Utf8ToWide(text), family, size, pixels, width, height);
}

void SetGame2DSoundHooks(Game2DSoundHooks hooks) { SoundHooks() = std::move(hooks); }

// Ties a name to a file, replacing an earlier tie, and readies the sound ahead of its first play.
// Only engine sounds get a length; for others Length answers -1.
bool Game2DSePlayerWin::Define(const std::string& name, const std::string& file) {
  if (name.empty() || file.empty()) return false;
  m_aliases[name] = file;
  // A length noted for an earlier file of the name does not belong to this one.
  m_lengths.erase(name);
  const Game2DSoundHooks& hooks = SoundHooks();
  const std::string path = Game2DSePath(file);
  if (Game2DEngineSound(path)) {
    if (hooks.prepareCodec) hooks.prepareCodec(path);
    if (hooks.lengthMs) {
      const std::int32_t ms = hooks.lengthMs(path);
      // Milliseconds become seconds, 1500 giving 1.5; a length below 1 ms is stored as -1, meaning
      // unknown.
      m_lengths[name] = ms < 1 ? -1.0f : static_cast<float>(ms) / 1000.0f;
    }
  } else if (!path.empty() && hooks.preload) {
    hooks.preload(path);
  }
  return true;
}

// Returns a handle above 0 for an engine voice, 0 for a sound started on the other player, which
// gives no handle to stop it by, and -1 on failure. A name without an alias is taken as a file
// name.
std::int32_t Game2DSePlayerWin::PlayVoice(const std::string& name, float volume, float pan) {
  const auto alias = m_aliases.find(name);
  const std::string& file = alias != m_aliases.end() ? alias->second : name;
  const Game2DSoundHooks& hooks = SoundHooks();
  const std::string path = Game2DSePath(file);
  if (Game2DEngineSound(path)) {
    if (!hooks.playVoice) return -1;
    const std::int32_t id = hooks.playVoice(path, Game2DSeVolume(volume), Game2DSePan(pan));
    return id > 0 ? id : -1;
  }
  // The other player receives the file as it was defined, not the resolved path, and gets neither
  // volume nor pan.
  return hooks.playOther && hooks.playOther(file) ? 0 : -1;
}

bool Game2DSePlayerWin::Play(const std::string& name, float volume, float pan) {
  return PlayVoice(name, volume, pan) >= 0;
}

void Game2DSePlayerWin::StopVoice(std::int32_t handle) {
  // Handles 0 and -1 from PlayVoice name no voice, so callers may pass them on unchecked.
  if (handle > 0 && SoundHooks().stopVoice) SoundHooks().stopVoice(handle);
}

// A defined alias counts as found with place left empty. Without a findFile hook any other
// non-empty name is assumed to exist.
bool Game2DSePlayerWin::Finds(const std::string& name, std::string* place) {
  place->clear();
  if (name.empty()) return false;
  if (m_aliases.count(name) != 0) return true;
  const Game2DSoundHooks& hooks = SoundHooks();
  return !hooks.findFile || hooks.findFile(name, place);
}

float Game2DSePlayerWin::Length(const std::string& name) {
  const auto found = m_lengths.find(name);
  return found != m_lengths.end() ? found->second : -1.0f;
}

void Game2DSePlayerWin::UnloadAll() {
  const Game2DSoundHooks& hooks = SoundHooks();
  if (hooks.unload) {
    // Has to run before the aliases are cleared, since they are the only record of which files to
    // release. Sounds played by bare file name are not among them.
    for (const auto& [name, file] : m_aliases) hooks.unload(Game2DSePath(file));
  }
  if (hooks.unloadAll) hooks.unloadAll();
  m_aliases.clear();
  m_lengths.clear();
}

// One instance for all callers, made on the first call; it carries the music session and the
// hidden window flag between calls.
Game2DPlatformWin& GetGame2DPlatform() {
  static Game2DPlatformWin platform;
  return platform;
}

}  // namespace torvex::game2d
