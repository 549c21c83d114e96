// Window settings that scripts give before or after the main window exists:
// kept as pending values (each with its set flag) and applied to the window,
// the frame pacer and the render core. Player settings are protected while
// start-up scripts run after a system save existed. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace torvex {

class MainWindow;

struct PendingWindowSettings {
  bool fpsSet = false;
  int fps = 60;
  bool titleSet = false;
  std::string title;
  bool singleInstanceSet = false;
  bool singleInstance = false;
  bool singleInstanceKeySet = false;
  std::string singleInstanceKey;
  bool iconSet = false;
  std::string icon;  ///< the icon file
  /// Its BGRA pictures for the desktop's small and large icon, rows from the
  /// top (the same picture twice for a file of one picture).
  struct IconPicture {
    std::vector<std::uint8_t> pixels;
    int width = 0, height = 0, stride = 0;
  };
  IconPicture iconSmall, iconLarge;
  bool sizeSet = false;
  int width = 1280, height = 720;
  bool resizableSet = false;
  bool resizable = true;
  bool topMostSet = false;
  bool topMost = false;
};
PendingWindowSettings& GetPendingWindowSettings();

/// False for a negative rate; 0 is stored as 1000.
bool SetTargetFpsSetting(int fps);
/// The pending rate (1..1000) to the frame pacer, the configuration and the
/// system save; false without one or a window. While protected the pending
/// rate is dropped (true).
bool ApplyFps();
/// Stores the title and puts it on the main window (debug marker kept).
void SetWindowTitle(const std::string& title);
/// The title to show in debug mode: a title holding " [Debug Mode" as
/// given; else the marker of the current title (its frame rate included),
/// else " [Debug Mode]", appended.
std::string TitleWithDebugMarker(const std::string& title, const std::string& current);
/// The client size a request gives: with content aspect 1 (4:3) the height
/// follows the width.
void CorrectRequestedClientSize(int aspect, int width, int* height);
void SetSingleInstance(bool on);
/// False when the trimmed key is empty.
bool SetSingleInstanceKey(const std::string& key);
/// The start-up's hand-over: a value a script left is written to `out` and
/// forgotten (true); false when none is pending.
bool TakePendingSingleInstance(bool* out);
bool TakePendingSingleInstanceKey(std::string* out);
/// Protected: true, nothing changes. Otherwise the render core's vsync flag.
bool SetVSync(bool on);
/// Protected: nothing. Otherwise clamped to 0..3 for the render core and saved.
void SetScaleMode(int mode);
/// Records the client size as the size index of config.windowSize (-1 for
/// a size not in the table) and saves it; only once the game's scripts
/// seeded the window variables (config.windowSeeded is 1).
void UpdateWindowSizeVar(int width, int height);
/// The main window's client size changed: a windowed size is saved for the
/// next start; UpdateWindowSizeVar, except while start-up scripts may not
/// change the player's settings.
void OnWindowSized(int width, int height);
/// At shutdown: the windowed client size and the outer rectangle of the
/// main window are saved for the next start (nothing while it is minimised
/// or in full screen).
void SaveWindowStateAtExit();

/// The trimmed file is found like every other picture of the game (packs
/// included; paths outside the game refused) and decoded; of an .ico file
/// the picture that best fits each of the desktop's icon sizes. False when
/// that fails. Applied to an existing window. A script's icon: after a
/// configured icon, and while config.ini is in use, true and nothing changes.
bool SetWindowIcon(const std::string& file);
/// The configured icon, given when the main window is created: loaded as
/// SetWindowIcon does, and from then on it wins over the scripts' icons
/// while config.ini is in use. False only for an empty path (a file that
/// cannot be used is logged and the window keeps its icon).
bool SetWindowIconPath(const std::string& file);
void ResetConfiguredWindowIconForTesting();
/// False when a side is below 1. While protected a saved client size wins
/// and nothing is saved; otherwise the size is saved and the size variables
/// follow. Applied to an existing window.
bool SetWindowSize(int width, int height);
/// Applied at once (also while protected); saved unless protected.
void SetWindowResizable(bool on);
/// Logs the request; nothing else while protected.
void SetWindowTopMost(bool on);
/// The main window's answer; false without a window.
bool SetWindowVirtualFullscreen(bool on);
/// The safe virtual full-screen switch (stored only).
void SetSafeVirtualFullscreenFlag(bool on);
bool GetSafeVirtualFullscreenFlag();

/// Puts the pending values on the main window (after it was created) and
/// forgets them; a size in full screen is dropped.
void ApplyPendingWindowSettings();
/// Installs the window setters behind config.windowResizable and
/// config.windowTopMost, and the menu-bar attach of the main window.
void InstallWindowSettingHooks();

/// Menu.setVisible(true): attaches the native menu bar keeping the client
/// size; false without a menu or a window, and in full screen.
bool ShowMenuBar();
/// Attaches the menu bar (the auto-hide logic and the menu actions call it).
void AttachMenuBar(MainWindow* window);
/// Menu.setVisible(false) and mode AlwaysHide: takes the bar off keeping the
/// client size outside full screen and marks it hidden by hand (the
/// auto-hide logic leaves it away); false without a window.
bool HideMenuBar();
/// Takes the bar off as the auto-hide logic does (the hand-hidden mark is
/// left alone), keeping the client size outside full screen.
void DetachMenuBar(MainWindow* window);
/// The window's full-screen answer, else its frame covering its screen.
bool IsWindowFullscreen(MainWindow* window);
/// Resizes the window so that its client area is width x height.
void KeepClientSize(MainWindow* window, int width, int height);
/// Sets "config.windowSize" to the preset index of the size when
/// "config.windowSeeded" is 1 and the index differs.
void SyncWindowSizeVar(int width, int height);

}  // namespace torvex
