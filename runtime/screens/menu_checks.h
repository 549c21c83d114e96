// The check marks of the menu bar's screen-setting items (screen mode,
// window size, top-most, content aspect, frame rate, scale, filter, split,
// vertical sync, GPU): recomputed from the live settings on every refresh,
// never stored. Main thread only.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace torvex {

struct MenuCommandEntry;

/// The settings the check marks reflect.
struct MenuCheckSettings {
  bool full_screen = false;
  std::string screen_mode;  ///< the display configuration's text ("DirectX12", "Win32", ...)
  int client_width = 0, client_height = 0;
  bool top_most = false;
  int aspect = 0;
  int fps = 60;  ///< as configured; read as 60 when 0 or less, 1000 above 1000
  int scale_mode = 0;
  int filter = 0;
  bool multi_core = false;
  int core_count = 1;
  bool vsync = true;
  int gpu_preference = 0;
};

/// The actions given the radio dot when the menu bar is built (screen mode
/// and window size); the other setting groups get it on the first refresh.
bool IsBuildTimeRadioAction(std::string_view action);
/// The check mark of every setting item among the commands (by id); items
/// of no setting group are absent. Window-size and frame-rate items check
/// only the first match of each menu.
std::map<std::uint32_t, bool> ComputeMenuChecks(const std::map<std::uint32_t, MenuCommandEntry>& commands,
                                                const MenuCheckSettings& settings);
/// Brings the check marks of the built menu bar in line with the current
/// settings; nothing without a main window.
void RefreshMenuChecks();

}  // namespace torvex
