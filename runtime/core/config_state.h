// The engine's configuration record (display, window, graphics, start-up)
// and the system dialog settings.
#pragma once

#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

namespace torvex {

struct DisplayConfig final {
  std::u16string screen_mode = u"FALSE";  ///< "FALSE" windowed, "DirectX12" or "Win32"
  std::u16string scaling_filter = u"Linear";
  float cubic_strength = 0.8f;  ///< 0..5
  int lanczos_lobes = 3;
  bool multi_core = true;
  int core_count = 2;  ///< 1..256
  int render_width = 0;
  int render_height = 0;
};

struct WindowConfig final {
  int width = 1280;   ///< client width, at least 1
  int height = 720;   ///< client height, at least 1
  int fps = 60;       ///< 1..1000
  bool top_most = false;
  int saved_client_width = 0;   ///< from the system save; 0 when none
  int saved_client_height = 0;
  /// The outer frame's rectangle at the last exit, from the system save
  /// (left, top, right, bottom in screen pixels); only with has_saved_frame.
  bool has_saved_frame = false;
  int saved_frame_left = 0, saved_frame_top = 0, saved_frame_right = 0, saved_frame_bottom = 0;
  std::string icon_path;
};

/// The largest client width or height accepted from a script, the system
/// save or config.ini.
inline constexpr int kMaxClientSize = 16384;
/// Brings a client size within reach of the screen. False, with the size
/// left as it was, when a side is below 1 or above kMaxClientSize; otherwise
/// each side is cut to the screen's available area when that is known
/// (above 0) and true is answered.
bool FitClientSize(int available_width, int available_height, int* width, int* height);

struct GraphicsSettings final {
  int vsync = 1;
  int gpu_preference = 0;  ///< 0 Auto, 1 HighPerformance, 2 PowerSaving, 3 Adapter
  std::u16string adapter_name;
};

struct StartupConfig final {
  bool startup_dialog = true;
  std::u16string menu_bar_mode = u"AlwaysShow";
};

class ConfigState final {
 public:
  /// Stores the configuration when width and height are at least 1 and the
  /// frame rate is 1..1000; otherwise logs, stores the defaults and answers
  /// false.
  bool SetWindowConfig(const WindowConfig& config);
  WindowConfig GetWindowConfig() const;
  /// Whether the last SetWindowConfig fell back to the defaults.
  bool WindowDefaultsApplied() const;
  /// Stores the configuration when the cubic strength is 0..5 and the core
  /// count 1..256; otherwise logs, stores the defaults and answers false.
  bool SetDisplayConfig(const DisplayConfig& config);
  DisplayConfig GetDisplayConfig() const;
  void SetGraphicsSettings(const GraphicsSettings& settings);
  GraphicsSettings GetGraphicsSettings() const;
  void SetStartupConfig(const StartupConfig& config);
  StartupConfig GetStartupConfig() const;

 private:
  mutable std::mutex m_mutex;
  WindowConfig m_window;
  bool m_window_defaults_applied = false;
  DisplayConfig m_display;
  GraphicsSettings m_graphics;
  StartupConfig m_startup;
};

/// The process-wide configuration record, created on first use.
ConfigState& GetConfigState();
/// 1 for "DirectX12", 2 for "Win32", 0 otherwise (case ignored).
int ScreenModeCode(std::u16string_view screen_mode);

/// How each confirmation is asked: 0 none, 1 message box, 2 resource
/// dialog, 3 image dialog. Main thread only.
struct DialogKindSettings final {
  int menu_exit_type = 2;
  int title_exit_type = 1;
  int exit_type = 2;
  bool startup_dialog = true;
  bool exit_dialogs_enabled = true;
  std::unordered_map<std::string, int> kind_types;
};
/// The process-wide dialog settings, created on first use.
DialogKindSettings& GetSystemDialogSettings();

}  // namespace torvex
