#include "runtime/api/host/window_settings.h"

#include <algorithm>

#include "runtime/api/host/host_screen.h"
#include "runtime/core/app/main_window.h"
#include "runtime/core/app/run_loop.h"
#include "runtime/core/diag_log.h"
#include "runtime/core/run_mode.h"
#include "runtime/core/user_config.h"
#include "runtime/render/render_core.h"
#include "runtime/script/system_script_persist.h"

namespace torvex {

PendingWindowSettings& GetPendingWindowSettings() {
  static PendingWindowSettings settings;
  return settings;
}

bool SetTargetFpsSetting(int fps) {
  if (fps < 0) return false;
  PendingWindowSettings& s = GetPendingWindowSettings();
  s.fps = fps == 0 ? 1000 : fps;
  s.fpsSet = true;
  return true;
}

bool ApplyFps() {
  const PendingWindowSettings& s = GetPendingWindowSettings();
  if (!s.fpsSet || !HostHasMainWindow()) return false;
  RunLoop::SetTargetFps(std::clamp(s.fps, 1, 1000));
  return true;
}

void SetWindowTitle(const std::string& title) {
  PendingWindowSettings& s = GetPendingWindowSettings();
  s.title = title;
  s.titleSet = true;
  MainWindow* window = GetMainWindow();
  if (window != nullptr && window->platform() != nullptr) {
    window->platform()->SetTitle(ApplyDebugTitleMarker(title, IsDebugMode()));
  }
}

void SetSingleInstance(bool on) {
  PendingWindowSettings& s = GetPendingWindowSettings();
  s.singleInstance = on;
  s.singleInstanceSet = true;
}

bool SetSingleInstanceKey(const std::string& key) {
  const std::size_t first = key.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return false;
  const std::size_t last = key.find_last_not_of(" \t\r\n");
  PendingWindowSettings& s = GetPendingWindowSettings();
  s.singleInstanceKey = key.substr(first, last - first + 1);
  s.singleInstanceKeySet = true;
  return true;
}

bool SetVSync(bool on) {
  if (IsPlayerSettingProtected()) return true;
  GetRenderCore().SetVsyncEnabled(on);
  return true;
}

void SetScaleMode(int mode) {
  if (IsPlayerSettingProtected()) return;
  RenderCore& core = GetRenderCore();
  const int clamped = std::clamp(mode, 0, 3);
  core.SetAspectMode(clamped);
  DiagLog::Write("[画面] 拡大の仕方=" + std::to_string(clamped) + "（描画側の値=" +
                 std::to_string(core.GetAspectMode()) + "）\n");
}

void UpdateWindowSizeVar(int width, int height) {
  if (width <= 0 || height <= 0 || GetScriptVarInt("config.windowSeeded") != 1) return;
  const int index = WindowSizeIndex(width, height);
  if (index == GetScriptVarInt("config.windowSize")) return;
  SetScriptVarInt("config.windowSize", index);
  FlushScriptConfigVars();
  DiagLog::Writef("[窓の大きさ] config.windowSize を %d に（%dx%d）\n", index, width, height);
}

void OnWindowSized(int width, int height) {
  if (IsPlayerSettingProtected()) return;
  UpdateWindowSizeVar(width, height);
}

}  // namespace torvex
