// Settings texts: the plain-text systemdata.dat form and the key=value form
// of the settings tool's Config.txt, and the author's default settings that
// the settings tool ships.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace torvex {

/// A value and whether the text named it with an allowed value.
template <typename T>
struct SettingsField final {
  bool present = false;
  T value{};
};

struct SettingsTextRecord final {
  // [Display]
  SettingsField<int> target_monitor_index;
  SettingsField<std::string> screen_mode;     ///< FALSE, DirectX12, Win32
  SettingsField<std::string> window_mode;     ///< scaling filter: Linear, Cubic, SharpLinear, Lanczos
  SettingsField<double> cubic_strength;       ///< 0..5
  SettingsField<int> lanczos_lobes;           ///< 2..4
  SettingsField<int> multi_core;              ///< 0 or 1
  SettingsField<int> core_count;              ///< 1..256
  SettingsField<int> render_width;            ///< 0..16384
  SettingsField<int> render_height;           ///< 0..16384
  SettingsField<int> scale_mode;              ///< 0..3
  SettingsField<int> content_aspect_mode;     ///< 0..2
  SettingsField<std::string> menu_bar_mode;   ///< AlwaysShow, AlwaysHide, Dynamic
  // [Startup]
  SettingsField<int> startup_dialog;          ///< ON 1, OFF 0
  // [Window]
  SettingsField<int> fps;                     ///< 1..1000
  SettingsField<int> top_most;                ///< 0 or 1
  SettingsField<int> client_width;            ///< 1..16384
  SettingsField<int> client_height;           ///< 1..16384
  // [Graphics]
  SettingsField<int> vsync;                   ///< 0 or 1
  SettingsField<int> gpu_preference;          ///< Auto 0, HighPerformance 1, PowerSaving 2, Adapter 3
  SettingsField<std::string> gpu_adapter;
  // [FontSettings]
  SettingsField<std::string> font_family;
  SettingsField<int> font_quality;            ///< 0..6
  SettingsField<int> font_bold;               ///< 0 or 1
  SettingsField<int> font_drop_shadow;        ///< 0 or 1
  SettingsField<int> font_outline;            ///< 0 or 1
  SettingsField<int> font_outline_emphasis;   ///< 0 or 1
  SettingsField<std::string> style_color;     ///< #RRGGBB or #AARRGGBB
  /// [GameConfig] entries (name unescaped, value as a signed 32-bit number),
  /// in the order of the text.
  std::vector<std::pair<std::string, std::int32_t>> game_config;

  /// Number of fields present plus game-config entries.
  int CountValues() const;
};

/// Reads a settings text. Keys are looked up in their section, and in the
/// lines before any section (the key=value form). False when the text
/// cannot be decoded.
bool ParseSettingsText(std::string_view text, SettingsTextRecord* out);

/// Reader of the settings tool's pack (Kelvane.taf); registered by the pack
/// archive. Answers the Config.txt text of the pack.
using AuthorSettingsPackReader = std::function<std::optional<std::string>()>;
void SetAuthorSettingsPackReader(AuthorSettingsPackReader reader);
/// The author's default settings of the settings tool's pack as (name,
/// value) pairs; nullopt when nothing was found (no reader registered, no
/// pack, or a text that cannot be read).
std::optional<std::vector<std::pair<std::string, std::int32_t>>> ReadAuthorSettingsPack();

}  // namespace torvex
