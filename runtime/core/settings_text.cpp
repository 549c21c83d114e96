// Settings texts and the author's default settings.
#include "runtime/core/settings_text.h"

#include <cmath>
#include <limits>
#include <mutex>

#include "platform/ini.h"
#include "platform/text.h"

namespace torvex {
namespace {

class Reader final {
 public:
  explicit Reader(const IniDocument& ini) : m_ini(ini) {}

  // The value without outer double quotes.
  std::optional<std::string> Get(std::string_view section, std::string_view key) const {
    std::string value;
    if (!m_ini.GetString(section, key, &value) && !m_ini.GetString("", key, &value)) {
      return std::nullopt;
    }
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
      value = value.substr(1, value.size() - 2);
    }
    return value;
  }

  void Int(std::string_view section, std::string_view key, int low, int high,
           SettingsField<int>* field) const {
    const auto text = Get(section, key);
    if (!text) return;
    const auto value = ParseInt32(*text);
    if (value && *value >= low && *value <= high) *field = {true, *value};
  }

  void Word(std::string_view section, std::string_view key,
            std::initializer_list<const char*> words, SettingsField<std::string>* field) const {
    const auto text = Get(section, key);
    if (!text) return;
    const std::string trimmed = Trim(*text);
    for (const char* word : words) {
      if (EqualsNoCase(trimmed, word)) *field = {true, word};
    }
  }

  void Text(std::string_view section, std::string_view key, SettingsField<std::string>* field) const {
    if (const auto text = Get(section, key)) *field = {true, *text};
  }

 private:
  const IniDocument& m_ini;
};

bool IsHexColour(std::string_view text) {
  if ((text.size() != 7 && text.size() != 9) || text[0] != '#') return false;
  for (char c : text.substr(1)) {
    const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    if (!hex) return false;
  }
  return true;
}

// "%XX" back to the byte; any other '%' stays.
std::string UnescapeVarName(std::string_view name) {
  auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string out;
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (name[i] == '%' && i + 2 < name.size() && hex(name[i + 1]) >= 0 && hex(name[i + 2]) >= 0) {
      out.push_back(static_cast<char>(hex(name[i + 1]) * 16 + hex(name[i + 2])));
      i += 2;
    } else {
      out.push_back(name[i]);
    }
  }
  return out;
}


struct AuthorState {
  std::mutex mutex;
  AuthorSettingsPackReader reader;
};

AuthorState& Author() {
  static AuthorState* s_state = new AuthorState();
  return *s_state;
}

}  // namespace

int SettingsTextRecord::CountValues() const {
  int count = 0;
  auto add = [&count](bool present) { count += present ? 1 : 0; };
  add(target_monitor_index.present);
  add(screen_mode.present);
  add(window_mode.present);
  add(cubic_strength.present);
  add(lanczos_lobes.present);
  add(multi_core.present);
  add(core_count.present);
  add(render_width.present);
  add(render_height.present);
  add(scale_mode.present);
  add(content_aspect_mode.present);
  add(menu_bar_mode.present);
  add(startup_dialog.present);
  add(fps.present);
  add(top_most.present);
  add(client_width.present);
  add(client_height.present);
  add(vsync.present);
  add(gpu_preference.present);
  add(gpu_adapter.present);
  add(font_family.present);
  add(font_quality.present);
  add(font_bold.present);
  add(font_drop_shadow.present);
  add(font_outline.present);
  add(font_outline_emphasis.present);
  add(style_color.present);
  return count + static_cast<int>(game_config.size());
}

bool ParseSettingsText(std::string_view text, SettingsTextRecord* out) {
  *out = SettingsTextRecord{};
  IniDocument ini;
  if (!ini.LoadBytes(text)) return false;
  const Reader r(ini);
  SettingsTextRecord& s = *out;

  r.Int("Display", "TargetMonitorIndex", -1, 64, &s.target_monitor_index);
  r.Word("Display", "ScreenMode", {"FALSE", "DirectX12", "Win32"}, &s.screen_mode);
  r.Word("Display", "WindowMode", {"Linear", "Cubic", "SharpLinear", "Lanczos"}, &s.window_mode);
  if (const auto strength = r.Get("Display", "CubicStrength")) {
    const auto value = ParseDouble(*strength);
    if (value && std::isfinite(*value) && *value >= 0.0 && *value <= 5.0) {
      s.cubic_strength = {true, *value};
    }
  }
  r.Int("Display", "LanczosLobes", 2, 4, &s.lanczos_lobes);
  r.Int("Display", "MultiCore", 0, 1, &s.multi_core);
  r.Int("Display", "CoreCount", 1, 256, &s.core_count);
  r.Int("Display", "RenderWidth", 0, 16384, &s.render_width);
  r.Int("Display", "RenderHeight", 0, 16384, &s.render_height);
  r.Int("Display", "ScaleMode", 0, 3, &s.scale_mode);
  r.Int("Display", "ContentAspectMode", 0, 2, &s.content_aspect_mode);
  r.Word("Display", "MenuBarMode", {"AlwaysShow", "AlwaysHide", "Dynamic"}, &s.menu_bar_mode);
  if (const auto dialog = r.Get("Startup", "StartupDialog")) {
    const std::string word = Trim(*dialog);
    if (EqualsNoCase(word, "ON") || word == "1") s.startup_dialog = {true, 1};
    if (EqualsNoCase(word, "OFF") || word == "0") s.startup_dialog = {true, 0};
  }
  r.Int("Window", "FPS", 1, 1000, &s.fps);
  r.Int("Window", "TopMost", 0, 1, &s.top_most);
  r.Int("Window", "ClientWidth", 1, 16384, &s.client_width);
  r.Int("Window", "ClientHeight", 1, 16384, &s.client_height);
  r.Int("Graphics", "VSync", 0, 1, &s.vsync);
  SettingsField<std::string> preference;
  r.Word("Graphics", "GpuPreference", {"Auto", "HighPerformance", "PowerSaving", "Adapter"},
         &preference);
  if (preference.present) {
    const int code = preference.value == "HighPerformance" ? 1
                     : preference.value == "PowerSaving"   ? 2
                     : preference.value == "Adapter"       ? 3
                                                           : 0;
    s.gpu_preference = {true, code};
  }
  r.Text("Graphics", "GpuAdapter", &s.gpu_adapter);
  r.Text("FontSettings", "FontFamily", &s.font_family);
  r.Int("FontSettings", "Quality", 0, 6, &s.font_quality);
  r.Int("FontSettings", "Bold", 0, 1, &s.font_bold);
  r.Int("FontSettings", "DropShadow", 0, 1, &s.font_drop_shadow);
  r.Int("FontSettings", "Outline", 0, 1, &s.font_outline);
  r.Int("FontSettings", "OutlineEmphasis", 0, 1, &s.font_outline_emphasis);
  if (const auto colour = r.Get("FontSettings", "StyleColor")) {
    if (IsHexColour(Trim(*colour))) s.style_color = {true, Trim(*colour)};
  }
  for (const IniDocument::Section& section : ini.sections()) {
    if (!EqualsNoCaseWide(section.name, u"GameConfig")) continue;
    for (const auto& [key, value] : section.pairs) {
      s.game_config.emplace_back(UnescapeVarName(WideToUtf8(key)), ParseLeadingInt32(WideToUtf8(value)));
    }
    break;  // the first section of that name
  }
  return true;
}

void SetAuthorSettingsPackReader(AuthorSettingsPackReader reader) {
  std::lock_guard<std::mutex> lock(Author().mutex);
  Author().reader = std::move(reader);
}

std::optional<std::vector<std::pair<std::string, std::int32_t>>> ReadAuthorSettingsPack() {
  AuthorSettingsPackReader reader;
  {
    std::lock_guard<std::mutex> lock(Author().mutex);
    reader = Author().reader;
  }
  if (!reader) return std::nullopt;
  const std::optional<std::string> text = reader();
  SettingsTextRecord record;
  if (!text || !ParseSettingsText(*text, &record)) return std::nullopt;
  return record.game_config;
}

}  // namespace torvex
