// The start-up picture (splash logo) shown over the window as the system-UI
// background, with its fade, hold and delay times (together at most 10 s),
// the system text line and the application version text. Main thread only.
#pragma once

#include <string>

namespace torvex {

struct SplashState {
  int fadeInMs = 300;
  int fadeOutMs = 300;
  int holdMs = 1800;
  int delayMs = 0;
  std::string imagePath;  ///< the picture shown; empty: none
  int textureId = 0;      ///< its render-core texture
  int width = 0, height = 0;  ///< the picture's size
  int fadingTextureId = 0;  ///< a hidden picture's texture, kept for its fade-out
  std::string text;       ///< the system text line (drawn nowhere)
  int textX = 0;
  int textY = 0;
};
SplashState& GetSplashState();

/// Negative values become 0; the hold and then the delay are lowered so the
/// four times fit in 10 s.
void SetSplashFade(int fade_in_ms, int fade_out_ms);
/// The picture's fade-in time (300 ms until a script sets another); what a
/// hide that sets only the fade-out keeps.
int GetCommonImageFadeInMs();
/// The hold time, at most what the 10 s leave after fades and delay.
void SetSplashHold(int hold_ms);
/// The delay, at most what the 10 s leave after fades and hold.
void SetSplashDelay(int delay_ms);
/// System.showText at (x, y) in design coordinates: into the bound message
/// window when it takes the text, else drawn nowhere (kept as the system
/// text line).
void ShowSystemText(const std::string& text, int x, int y);
namespace Common {
/// Shows the picture over the whole window as the system-UI background;
/// false when the path is empty, cannot be read, or nothing can be drawn.
bool ShowImage(const std::string& path);
}  // namespace Common
/// Closes the picture (fading out over the fade-out time).
void HideCommonImage();

/// The version text of the about and version dialogs; "1.0.0" while the
/// game has set none (or an empty one).
void SetAppVersion(const std::string& version);
std::string GetAppVersion();

}  // namespace torvex
