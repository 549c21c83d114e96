// Configuration record and system dialog settings.
#include "runtime/core/config_state.h"

#include <algorithm>
#include <cmath>

#include "platform/text.h"
#include "runtime/core/diag_log.h"

namespace torvex {

bool ConfigState::SetWindowConfig(const WindowConfig& config) {
  const bool valid = config.width >= 1 && config.height >= 1 && config.fps >= 1 && config.fps <= 1000;
  if (!valid) DiagLog::Write("ConfigState: invalid WindowConfig, applying defaults");
  std::lock_guard<std::mutex> lock(m_mutex);
  m_window = valid ? config : WindowConfig{};
  m_window_defaults_applied = !valid;
  return valid;
}

bool FitClientSize(int available_width, int available_height, int* width, int* height) {
  if (*width < 1 || *height < 1 || *width > kMaxClientSize || *height > kMaxClientSize) return false;
  if (available_width > 0) *width = std::min(*width, available_width);
  if (available_height > 0) *height = std::min(*height, available_height);
  return true;
}

WindowConfig ConfigState::GetWindowConfig() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_window;
}

bool ConfigState::WindowDefaultsApplied() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_window_defaults_applied;
}

bool ConfigState::SetDisplayConfig(const DisplayConfig& config) {
  // Written so that NaN fails the test.
  const bool valid = config.cubic_strength >= 0.0f && config.cubic_strength <= 5.0f &&
                     config.core_count >= 1 && config.core_count <= 256;
  if (!valid) DiagLog::Write("ConfigState: invalid DisplayConfig, applying defaults");
  std::lock_guard<std::mutex> lock(m_mutex);
  if (valid) {
    m_display = config;
  } else {
    // The screen mode is kept: only the scaling values were out of range.
    DisplayConfig defaults;
    defaults.screen_mode = config.screen_mode;
    m_display = defaults;
  }
  return valid;
}

DisplayConfig ConfigState::GetDisplayConfig() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_display;
}

void ConfigState::SetGraphicsSettings(const GraphicsSettings& settings) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_graphics = settings;
}

GraphicsSettings ConfigState::GetGraphicsSettings() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_graphics;
}

void ConfigState::SetStartupConfig(const StartupConfig& config) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_startup = config;
}

StartupConfig ConfigState::GetStartupConfig() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_startup;
}

ConfigState& GetConfigState() {
  static ConfigState s_state;
  return s_state;
}

int ScreenModeCode(std::u16string_view screen_mode) {
  if (EqualsNoCaseWide(screen_mode, u"DirectX12")) return 1;
  if (EqualsNoCaseWide(screen_mode, u"Win32")) return 2;
  return 0;
}

DialogKindSettings& GetSystemDialogSettings() {
  static DialogKindSettings s_settings;
  return s_settings;
}

}  // namespace torvex
