/*
 * Works out which screen-setting items of the built menu bar carry a check mark and applies the
 * result. RefreshMenuChecks gathers the live window, configuration and renderer settings into one
 * plain struct, ComputeMenuChecks turns that and the command table into a mark per command id, and
 * the marks are then set one by one. An action is tried as a window size, then a frame rate, then
 * a split, then against the fixed table; one that fits none of them gets no entry, so its item is
 * left alone.
 */
#include "runtime/screens/menu_checks.h"

#include <algorithm>
#include <charconv>
#include <set>

#include "platform/text.h"
#include "runtime/api/host/api_text_helpers.h"
#include "runtime/api/host/window_menus.h"
#include "runtime/api/host/window_settings.h"
#include "runtime/core/config_state.h"
#include "runtime/core/shell/main_window.h"
#include "runtime/render/render_core.h"
#include "runtime/save/system/system_save_sections.h"

namespace torvex {
namespace {

// A decimal number above 0 filling the whole text.
bool ParsePositive(std::string_view text, int* value) {
  // std::from_chars accepts a leading minus, so the first character must be a digit. "60" gives
  // 60; "60x" fails because text is left over, "0" fails the last test, and a number too large for
  // an int fails by its error code.
  if (text.empty() || text.front() < '0' || text.front() > '9') return false;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, *value);
  return ec == std::errc() && ptr == end && *value > 0;
}

bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

bool ParseFpsAction(std::string_view action, int* fps) {
  constexpr std::string_view kPrefix = "screen.fps.";
  if (!StartsWith(action, kPrefix)) return false;
  const std::string_view rest = action.substr(kPrefix.size());
  // "unlimited" stands for 1000, the value at which ComputeMenuChecks caps the configured rate, so
  // a setting of 5000 marks this item.
  if (rest == "unlimited") {
    *fps = 1000;
    return true;
  }
  return ParsePositive(rest, fps);
}

// The lambdas of the table capture nothing, so they convert to plain function pointers and the
// table can be constexpr. Rules are independent of each other: in full screen with "DirectX12",
// both screen.fullscreen and screen.fullscreen.dx12 are checked.
struct FixedCheck {
  const char* action;
  bool (*checked)(const MenuCheckSettings&);
};

// The groups whose items each compare one setting with one value.
constexpr FixedCheck kFixedChecks[] = {
    {"screen.window", [](const MenuCheckSettings& s) { return !s.full_screen; }},
    {"screen.fullscreen", [](const MenuCheckSettings& s) { return s.full_screen; }},
    {"screen.fullscreen.dx12",
     [](const MenuCheckSettings& s) { return s.full_screen && EqualsNoCase(s.screen_mode, "DirectX12"); }},
    {"screen.fullscreen.win32",
     [](const MenuCheckSettings& s) { return s.full_screen && EqualsNoCase(s.screen_mode, "Win32"); }},
    {"screen.topmost.on", [](const MenuCheckSettings& s) { return s.top_most; }},
    {"screen.topmost.off", [](const MenuCheckSettings& s) { return !s.top_most; }},
    {"screen.aspect.wide", [](const MenuCheckSettings& s) { return s.aspect == 0; }},
    {"screen.aspect.square", [](const MenuCheckSettings& s) { return s.aspect == 1; }},
    {"screen.aspect.auto", [](const MenuCheckSettings& s) { return s.aspect == 2; }},
    {"screen.scale.inner", [](const MenuCheckSettings& s) { return s.scale_mode == 0; }},
    {"screen.scale.outer", [](const MenuCheckSettings& s) { return s.scale_mode == 1; }},
    {"screen.scale.center", [](const MenuCheckSettings& s) { return s.scale_mode == 2; }},
    {"screen.scale.middle", [](const MenuCheckSettings& s) { return s.scale_mode == 3; }},
    {"screen.filter.lanczos", [](const MenuCheckSettings& s) { return s.filter == 0; }},
    {"screen.filter.cubic", [](const MenuCheckSettings& s) { return s.filter == 1; }},
    {"screen.filter.sharp", [](const MenuCheckSettings& s) { return s.filter == 2; }},
    {"screen.filter.linear", [](const MenuCheckSettings& s) { return s.filter == 3; }},
    {"screen.vsync.on", [](const MenuCheckSettings& s) { return s.vsync; }},
    {"screen.vsync.off", [](const MenuCheckSettings& s) { return !s.vsync; }},
    {"screen.gpu.auto", [](const MenuCheckSettings& s) { return s.gpu_preference == 0; }},
    {"screen.gpu.high", [](const MenuCheckSettings& s) { return s.gpu_preference == 1; }},
    {"screen.gpu.low", [](const MenuCheckSettings& s) { return s.gpu_preference == 2; }},
};

// With multi-core off, or a count of 0 or less, the split counts as 1.
int SplitCount(const MenuCheckSettings& s) { return !s.multi_core || s.core_count <= 0 ? 1 : s.core_count; }

// Returns whether the action is a split item, not whether it is checked. A count with no item of
// its own, such as 3, gives all four items an explicit false, which clears an older mark.
bool SplitChecked(std::string_view action, const MenuCheckSettings& s, bool* checked) {
  const int count = SplitCount(s);
  if (action == "screen.split.1") *checked = count < 2;
  else if (action == "screen.split.2") *checked = count == 2;
  else if (action == "screen.split.4") *checked = count == 4;
  else if (action == "screen.split.8") *checked = count == 8;
  else return false;
  return true;
}

}  // namespace

bool IsBuildTimeRadioAction(std::string_view action) {
  int w = 0, h = 0;
  return action == "screen.window" || action == "screen.fullscreen" || action == "screen.fullscreen.dx12" ||
         action == "screen.fullscreen.win32" || ParseScreenSizeKey(action, &w, &h);
}

std::map<std::uint32_t, bool> ComputeMenuChecks(const std::map<std::uint32_t, MenuCommandEntry>& commands,
                                                const MenuCheckSettings& settings) {
  std::map<std::uint32_t, bool> out;
  const int fps = settings.fps <= 0 ? 60 : std::min(settings.fps, 1000);
  std::set<int> size_menus_done, fps_menus_done;
  for (const auto& [id, entry] : commands) {  // id order
    const std::string& action = entry.action;
    int w = 0, h = 0, n = 0;
    bool checked = false;
    if (ParseScreenSizeKey(action, &w, &h)) {
      const bool match = !settings.full_screen && w == settings.client_width && h == settings.client_height;
      // The insert runs only after a match, since && stops early, so items that do not match leave
      // the menu's one mark free. If two items of one menu name the current size, the lower id
      // gets true and the other false.
      out[id] = match && size_menus_done.insert(entry.menu).second;
    } else if (ParseFpsAction(action, &n)) {
      // The same rule settles "screen.fps.unlimited" beside "screen.fps.1000" in one menu: both
      // parse to 1000, and the lower id wins.
      out[id] = n == fps && fps_menus_done.insert(entry.menu).second;
    } else if (SplitChecked(action, settings, &checked)) {
      out[id] = checked;
    } else {
      for (const FixedCheck& rule : kFixedChecks) {
        if (action == rule.action) out[id] = rule.checked(settings);
      }
    }
  }
  return out;
}

void RefreshMenuChecks() {
  MainWindow* window = GetMainWindow();
  if (window == nullptr || window->platform() == nullptr || !HasBuiltMenuBar()) return;
  MenuCheckSettings s;
  s.full_screen = IsWindowFullscreen(window);
  s.screen_mode = WideToUtf8(GetConfigState().GetDisplayConfig().screen_mode);
  window->platform()->GetClientSize(&s.client_width, &s.client_height);
  const WindowConfig config = GetConfigState().GetWindowConfig();
  s.top_most = config.top_most;
  s.fps = config.fps;
  RenderCore& render = GetRenderCore();
  s.aspect = render.GetAspectMode();
  s.scale_mode = render.GetScaleMode();
  s.filter = render.GetScalingFilter().kind;
  const MultiCoreOptions multi = render.GetMultiCoreOptions();
  s.multi_core = multi.enabled != 0;
  s.core_count = multi.coreCount;
  GraphicsSettings graphics;
  // When the graphics settings cannot be loaded, the struct's defaults stay, so the items for
  // vertical sync on and automatic GPU are marked.
  if (LoadGraphicsSettings(&graphics)) {
    s.vsync = render.IsVsyncEnabled();
    s.gpu_preference = graphics.gpu_preference;
  }
  const auto& commands = MenuCommandActions();
  // The loop runs over a finished map of its own, not over the command table, while item states
  // are being changed. Its ids were taken from that table, which is what at() relies on.
  for (const auto& [id, checked] : ComputeMenuChecks(commands, s)) {
    const MenuCommandEntry& entry = commands.at(id);
    // The enabled state is passed back as it was, so a greyed item stays greyed. The fixed true is
    // what gives the radio dot to groups that had none when the bar was built.
    SetMenuCommandState(id, entry.enabled, true, checked);
  }
}

}  // namespace torvex
