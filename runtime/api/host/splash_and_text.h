// The start-up picture (splash logo) with its fade and hold times, the
// system text line and the application version text that the global
// commands set. Main thread only.
#pragma once

#include <string>

namespace torvex {

struct SplashState {
  int fadeInMs = 0;
  int fadeOutMs = 0;
  int holdMs = 0;
  std::string imagePath;  ///< the picture shown over the window; empty: none
  std::string text;       ///< the system text line
  int textX = 0;
  int textY = 0;
};
SplashState& GetSplashState();

void SetSplashFade(int fade_in_ms, int fade_out_ms);
void SetSplashHold(int hold_ms);
/// Shows a line of system text at (x, y).
void ShowSystemText(const std::string& text, int x, int y);
namespace Common {
/// Shows the picture over the whole window as the system-UI background.
void ShowImage(const std::string& path);
}  // namespace Common
/// Closes the picture (with its fade-out time).
void HideCommonImage();

/// The version text of the about and version dialogs.
void SetAppVersion(const std::string& version);
std::string GetAppVersion();

}  // namespace torvex
