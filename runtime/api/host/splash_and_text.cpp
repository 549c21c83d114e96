#include "runtime/api/host/splash_and_text.h"

#include <algorithm>
#include <memory>

#include "platform/image_codec.h"
#include "platform/text.h"
#include "runtime/api/api_message_text.h"
#include "runtime/api/host/api_host_state.h"
#include "runtime/core/diag_log.h"
#include "runtime/dialogs/app_version_export.h"
#include "runtime/render/image/image_loader.h"
#include "runtime/render/render_core.h"

namespace torvex {
namespace {

constexpr int kSplashBudgetMs = 10000;

std::string& Version() { return HostState().splashVersion; }

void ReleaseTexture(int* id) {
  if (*id > 0) GetRenderCore().ReleaseTexture(*id);
  *id = 0;
}

}  // namespace

SplashState& GetSplashState() {
  return HostState().splash;
}

void SetSplashFade(int fade_in_ms, int fade_out_ms) {
  SplashState& s = GetSplashState();
  s.fadeInMs = std::max(fade_in_ms, 0);
  s.fadeOutMs = std::max(fade_out_ms, 0);
  s.holdMs = std::min(s.holdMs, std::max(kSplashBudgetMs - s.delayMs - s.fadeInMs - s.fadeOutMs, 0));
  s.delayMs = std::min(s.delayMs, std::max(kSplashBudgetMs - s.holdMs - s.fadeInMs - s.fadeOutMs, 0));
}

int GetCommonImageFadeInMs() { return GetSplashState().fadeInMs; }

void SetSplashHold(int hold_ms) {
  SplashState& s = GetSplashState();
  s.holdMs = std::min(std::max(hold_ms, 0), std::max(kSplashBudgetMs - s.fadeOutMs - s.fadeInMs - s.delayMs, 0));
}

void SetSplashDelay(int delay_ms) {
  SplashState& s = GetSplashState();
  s.delayMs = std::clamp(delay_ms, 0, std::max(kSplashBudgetMs - s.fadeInMs - s.fadeOutMs - s.holdMs, 0));
}

void ShowSystemText(const std::string& text, int x, int y) {
  // The bound message window takes the text; otherwise the fallback draws
  // it nowhere (and says so in debug mode), and it is only kept here.
  const bool taken = MessageWindowTakesShowText(x, y);
  ShowTextInMessageWindow(text, x, y);
  if (taken) return;
  SplashState& s = GetSplashState();
  s.text = text;
  s.textX = x;
  s.textY = y;
}

bool Common::ShowImage(const std::string& path) {
  if (path.empty()) {
    DiagLog::Write("[Common::ShowImage] パスが空です");
    return false;
  }
  std::string resolved;
  std::unique_ptr<ImageBgra> image;
  unsigned width = 0;
  unsigned height = 0;
  if (!LoadImage(path, &resolved, &image, &width, &height) || !image) {
    DiagLog::Write("[Common::ShowImage] 絵を読めません: " + path);
    return false;
  }
  RenderCore& core = GetRenderCore();
  if (!core.IsInitialized()) {
    DiagLog::Write("[Common::ShowImage] 描画の準備ができていないので出しません: " + path);
    return false;
  }
  const int id = core.CreateSystemUiTextureFromBgra32(image->pixels.data(), image->width, image->height,
                                                      image->stride);
  if (id <= 0) {
    DiagLog::Write("[Common::ShowImage] テクスチャを作れません: " + path);
    return false;
  }
  SplashState& s = GetSplashState();
  ReleaseTexture(&s.fadingTextureId);
  ReleaseTexture(&s.textureId);
  s.textureId = id;
  s.width = image->width;
  s.height = image->height;
  s.imagePath = path;
  SystemUiSprite sprite;
  sprite.textureId = id;
  sprite.width = 1280;
  sprite.height = 720;
  core.SetSystemUiFadeInMs(s.fadeInMs);
  core.SetSystemUiFadeOutMs(s.fadeOutMs);
  core.SetSystemUiSprites(&sprite, 1);
  core.SetSystemUiVisible(true);
  DiagLog::Write("[Common::ShowImage] 表示: " + resolved + " (" + std::to_string(width) + "x" +
                 std::to_string(height) + ")");
  return true;
}

void HideCommonImage() {
  SplashState& s = GetSplashState();
  if (s.textureId <= 0) {
    s.imagePath.clear();
    return;
  }
  RenderCore& core = GetRenderCore();
  core.SetSystemUiFadeOutMs(s.fadeOutMs);
  core.SetSystemUiVisible(false);
  core.ClearSystemUiSprites();
  // The fade-out still draws the picture: its texture goes with the next one.
  ReleaseTexture(&s.fadingTextureId);
  if (s.fadeOutMs > 0) {
    s.fadingTextureId = s.textureId;
    s.textureId = 0;
  } else {
    ReleaseTexture(&s.textureId);
  }
  DiagLog::Write("[Common::ShowImage] 閉じる: " + s.imagePath);
  s.imagePath.clear();
}

void SetAppVersion(const std::string& version) {
  Version() = version;
  SetConfiguredAppVersionW(Utf8ToWide(version).c_str());
}
std::string GetAppVersion() { return Version().empty() ? std::string("1.0.0") : Version(); }

}  // namespace torvex
