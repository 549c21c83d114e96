#include "runtime/api/host/splash_and_text.h"

#include <algorithm>
#include <memory>

#include "platform/debug_output.h"
#include "platform/image_codec.h"
#include "platform/text.h"
#include "runtime/api/api_message_text.h"
#include "runtime/api/host/api_host_state.h"
#include "runtime/api/host/host_images.h"
#include "runtime/api/host/host_screen.h"
#include "runtime/core/debug_log.h"
#include "runtime/core/diag_log.h"
#include "runtime/dialogs/app_version_export.h"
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
  DebugLog("[Common::ShowImage] Called with path: " + path + "\n");
  if (path.empty()) {
    DebugLog("[Common::ShowImage] ERROR: path is empty\n");
    return false;
  }
  // The file search of the scenario's background, missing-resource notice
  // included.
  std::string resolved;
  if (!FindImageFile(path, &resolved)) {
    DebugLog("[Common::ShowImage] ERROR: ResolvePath failed for: " + path + "\n");
    DebugOut("[Startup] Common.ShowImage: not found: " + path + "\n");
    return false;
  }
  DebugLog("[Common::ShowImage] Resolved path: " + resolved + "\n");
  HostImage image;
  if (!LoadResolvedImage(resolved, &image)) {
    DebugLog("[Common::ShowImage] ERROR: LoadBitmapBgra32 failed\n");
    DebugOut("[Startup] Common.ShowImage: load failed\n");
    return false;
  }
  RenderCore& core = GetRenderCore();
  const int id = core.IsInitialized()
                     ? core.CreateSystemUiTextureFromBgra32(image.pixels.data(), image.width, image.height, image.stride)
                     : 0;
  if (id <= 0) {
    DebugOut("[Startup] Common.ShowImage: CreateSystemUiTextureFromBgra32 failed\n");
    return false;
  }
  SplashState& s = GetSplashState();
  ReleaseTexture(&s.fadingTextureId);
  ReleaseTexture(&s.textureId);
  s.textureId = id;
  s.width = image.width;
  s.height = image.height;
  s.imagePath = path;
  core.SetSystemUiFadeInMs(s.fadeInMs);
  core.SetSystemUiFadeOutMs(s.fadeOutMs);
  // The composition fits the picture into the window with its shape kept
  // and centres it, from its first frame on.
  RebuildSystemUiSprites();
  core.SetSystemUiVisible(true);
  DebugLog("[Common::ShowImage] Logo set as SystemUI background (composite mode enabled)\n");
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
