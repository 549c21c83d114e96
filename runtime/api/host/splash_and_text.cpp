#include "runtime/api/host/splash_and_text.h"

#include "runtime/core/diag_log.h"

namespace torvex {
namespace {

std::string& Version() {
  static std::string version;
  return version;
}

}  // namespace

SplashState& GetSplashState() {
  static SplashState state;
  return state;
}

void SetSplashFade(int fade_in_ms, int fade_out_ms) {
  GetSplashState().fadeInMs = fade_in_ms;
  GetSplashState().fadeOutMs = fade_out_ms;
}

void SetSplashHold(int hold_ms) { GetSplashState().holdMs = hold_ms; }

void ShowSystemText(const std::string& text, int x, int y) {
  SplashState& s = GetSplashState();
  s.text = text;
  s.textX = x;
  s.textY = y;
}

void Common::ShowImage(const std::string& path) {
  GetSplashState().imagePath = path;
  DiagLog::Write("[Splash] 表示: " + path);
}

void HideCommonImage() {
  SplashState& s = GetSplashState();
  if (!s.imagePath.empty()) DiagLog::Write("[Splash] 閉じる: " + s.imagePath);
  s.imagePath.clear();
}

void SetAppVersion(const std::string& version) { Version() = version; }
std::string GetAppVersion() { return Version(); }

}  // namespace torvex
