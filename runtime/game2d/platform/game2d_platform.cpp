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

constexpr std::int32_t kGame2DImageLayers = 20;
// The engine's UI font, as the title screen's texts use it.
constexpr const char* kGame2DTextFamily = "Meiryo";

Game2DLayerHooks& LayerHooks() {
  static Game2DLayerHooks hooks;
  return hooks;
}

Game2DScreenHooks& ScreenHooks() {
  static Game2DScreenHooks hooks;
  return hooks;
}

Game2DBgmHooks& BgmHooks() {
  static Game2DBgmHooks hooks;
  return hooks;
}

std::string RememberedBgm() { return BgmHooks().rememberedName ? BgmHooks().rememberedName() : std::string(); }

bool Game2DNameResolves(const std::string& name) {
  std::string path;
  return StorageResolver::Instance().ResolvePath(name, &path) && !path.empty();
}

}  // namespace

std::string ResolveGame2DImageName(const std::string& name) {
  if (name.empty()) return {};
  const std::string& extension = GetExtensionOfKind("image");
  const std::string suffix = extension.empty() ? std::string() : "." + extension;
  for (const std::string& candidate : {name, StripDataFolderPrefix(name)}) {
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
    const std::uint8_t* from = image->pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(image->stride);
    std::uint8_t* to = pixels->data() + static_cast<std::size_t>(y) * row;
    std::memcpy(to, from, row);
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
    if (stripped == name || !ReadAssetBytes(stripped, bytes)) return false;
  }
  if (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) bytes.erase(0, 3);
  *text = std::move(bytes);
  return true;
}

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

void Game2DPlatformWin::SystemUiOff() {
  const Game2DScreenHooks& hooks = ScreenHooks();
  m_message_window_hidden = hooks.messageWindowVisible && hooks.messageWindowVisible();
  if (m_message_window_hidden && hooks.showMessageWindow) hooks.showMessageWindow(false);
}

void Game2DPlatformWin::SystemUiOn() {
  const Game2DScreenHooks& hooks = ScreenHooks();
  if (hooks.recompose) hooks.recompose();
  if (m_message_window_hidden && hooks.showMessageWindow) hooks.showMessageWindow(true);
  m_message_window_hidden = false;
}

std::int32_t Game2DPlatformWin::ShowScreen(const std::string& name) {
  if (ScreenHooks().showScreen) ScreenHooks().showScreen(name);
  return GetScreenPickIndex();
}

std::string Game2DPlatformWin::Localize(const std::string& key, const std::string& fallback) {
  return torvex::Localize(key, fallback);
}

std::string Game2DPlatformWin::Language() {
  const Localization& localization = GetLocalization();
  std::string language = localization.CurrentLanguage();
  return language.empty() ? localization.DefaultLanguage() : language;
}

void SetGame2DScreenHooks(Game2DScreenHooks hooks) { ScreenHooks() = std::move(hooks); }

std::string NormalizeBgmName(std::string_view name) {
  std::string track(name.substr(0, name.find('|')));
  for (char& c : track) {
    if (c == '\\') c = '/';
  }
  const std::size_t dot = track.rfind('.');
  const std::size_t slash = track.rfind('/');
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
  if (!playing.empty() && NormalizeBgmName(playing) == NormalizeBgmName(name)) return true;
  if (!hooks.play) return false;
  if (hooks.setLoop) hooks.setLoop(true);
  if (fade_ms < 1) return hooks.play(name);
  if (hooks.startSilent) hooks.startSilent();
  if (!hooks.play(name)) return false;
  if (hooks.fadeIn) hooks.fadeIn(fade_ms);
  return true;
}

void Game2DPlatformWin::StopBgm(std::int32_t /*fade_ms*/) {
  const Game2DBgmHooks& hooks = BgmHooks();
  if (hooks.stopPlayer) hooks.stopPlayer();
  if (hooks.forgetName) hooks.forgetName();
}

std::string Game2DPlatformWin::CurrentBgm() { return RememberedBgm(); }

std::int32_t Game2DPlatformWin::BgmPosition() {
  if (RememberedBgm().empty() || !BgmHooks().positionMs) return -1;
  return BgmHooks().positionMs();
}

void Game2DPlatformWin::SetBgmVolume(std::int32_t volume, std::int32_t fade_ms) {
  if (BgmHooks().volumeFade) BgmHooks().volumeFade(std::clamp(volume, 0, 100), std::max(fade_ms, 0));
}

void SetGame2DBgmHooks(Game2DBgmHooks hooks) { BgmHooks() = std::move(hooks); }

bool Game2DPlatformWin::RasterizeText(const std::string& text, std::int32_t size, std::vector<std::uint8_t>* pixels,
                                      std::int32_t* width, std::int32_t* height) {
  return RasterizeOutlinedText(Utf8ToWide(text), kGame2DTextFamily, size, pixels, width, height);
}

Game2DPlatformWin& GetGame2DPlatform() {
  static Game2DPlatformWin platform;
  return platform;
}

}  // namespace torvex::game2d
