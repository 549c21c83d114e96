// config.ini switch and the generated script calls of its keys.
#include "runtime/core/config_ini.h"

#include <atomic>
#include <cmath>

#include "platform/files.h"
#include "platform/ini.h"
#include "platform/text.h"
#include "runtime/core/config_state.h"
#include "runtime/core/diag_log.h"
#include "runtime/core/single_instance.h"

namespace torvex {
namespace {

std::atomic<bool> g_ini_enabled{true};
std::atomic<bool> g_ini_auto_create{false};

constexpr std::size_t kMaxStartupScriptBytes = 260;
// The reader's limit of the whole file, and of one value: longer values are
// refused, so no key can carry megabytes into scripts or the log.
constexpr std::int64_t kMaxConfigIniBytes = 32 << 20;
constexpr std::size_t kMaxValueBytes = 4096;
// How much of a refused value the log line shows.
constexpr std::size_t kLoggedValueBytes = 120;

std::optional<bool> ParseBool(std::string_view text) {
  const std::string value = AsciiToLower(Trim(text));
  if (value == "1" || value == "true" || value == "on" || value == "yes") return true;
  if (value == "0" || value == "false" || value == "off" || value == "no") return false;
  return std::nullopt;
}

const char* BoolWord(bool value) { return value ? "true" : "false"; }

// Walks one config.ini, one key at a time.
class Planner final {
 public:
  Planner(const IniDocument& ini, ConfigIniPlan* plan) : m_ini(ini), m_plan(plan) {}

  std::optional<std::string> Value(std::string_view section, std::string_view key) {
    std::string value;
    if (!m_ini.GetString(section, key, &value)) return std::nullopt;
    if (value.size() > kMaxValueBytes) {
      Refuse(section, key, value, FormatInt(static_cast<std::int64_t>(kMaxValueBytes)) + " バイトまで");
      return std::nullopt;
    }
    return value;
  }

  void Refuse(std::string_view section, std::string_view key, std::string_view value,
              std::string_view rule) {
    m_plan->log_lines.push_back("[config.ini] [" + std::string(section) + "] " + std::string(key) +
                                " の値 \"" + Printable(value) + "\" を使いません（" +
                                std::string(rule) + "）");
  }

  void Take(std::string_view tag, std::string_view key, std::string_view value,
            std::string call) {
    m_plan->log_lines.push_back("[" + std::string(tag) + "] " + std::string(key) + " = " +
                                Printable(value) + (call.empty() ? "" : " -> " + call));
    if (!call.empty()) m_plan->calls.push_back(std::move(call));
  }

  std::optional<bool> Bool(std::string_view section, std::string_view key) {
    const auto value = Value(section, key);
    if (!value) return std::nullopt;
    const auto parsed = ParseBool(*value);
    if (!parsed) Refuse(section, key, *value, "true / false、1 / 0、ON / OFF のどれか");
    return parsed;
  }

  std::optional<int> Int(std::string_view section, std::string_view key, int low, int high) {
    const auto value = Value(section, key);
    if (!value) return std::nullopt;
    const auto parsed = ParseInt32(*value);
    if (!parsed || *parsed < low || *parsed > high) {
      Refuse(section, key, *value,
             "整数 " + FormatInt(low) + "〜" + FormatInt(high));
      return std::nullopt;
    }
    return parsed;
  }

  // A text value; outer double quotes are taken off.
  std::optional<std::string> Text(std::string_view section, std::string_view key) {
    auto value = Value(section, key);
    if (!value) return std::nullopt;
    if (value->size() >= 2 && value->front() == '"' && value->back() == '"') {
      *value = value->substr(1, value->size() - 2);
    }
    if (!QuoteScriptString(*value)) {
      Refuse(section, key, *value, "制御文字は書けません");
      return std::nullopt;
    }
    return value;
  }

  // "Object.method(true|false)"
  void BoolCall(std::string_view section, std::string_view key, std::string_view method) {
    if (const auto value = Bool(section, key)) {
      Take(section, key, BoolWord(*value), std::string(method) + "(" + BoolWord(*value) + ")");
    }
  }

  // "Object.method(<n>)"
  void IntCall(std::string_view section, std::string_view key, int low, int high,
               std::string_view method) {
    if (const auto value = Int(section, key, low, high)) {
      Take(section, key, FormatInt(*value), std::string(method) + "(" + FormatInt(*value) + ")");
    }
  }

  // "Object.method("<text>")"
  void TextCall(std::string_view section, std::string_view key, std::string_view method) {
    if (const auto value = Text(section, key)) {
      Take(section, key, *value, std::string(method) + "(" + *QuoteScriptString(*value) + ")");
    }
  }

  // The value as one log-safe line, cut after kLoggedValueBytes.
  static std::string Printable(std::string_view value) {
    std::string out;
    const std::size_t whole = value.size();
    if (whole > kLoggedValueBytes) {
      value = CutUtf8(value, kLoggedValueBytes);
    }
    for (char c : value) {
      const auto byte = static_cast<unsigned char>(c);
      if (byte < 0x20 || byte == 0x7F) {
        static constexpr char kHex[] = "0123456789ABCDEF";
        out += "\\x";
        out.push_back(kHex[byte >> 4]);
        out.push_back(kHex[byte & 15]);
      } else {
        out.push_back(c);
      }
    }
    if (whole > value.size()) out += "…（全 " + FormatInt(static_cast<std::int64_t>(whole)) + " バイト）";
    return out;
  }

  ConfigIniPlan* plan() { return m_plan; }

 private:
  const IniDocument& m_ini;
  ConfigIniPlan* m_plan;
};

void PlanPreloadAndUpdate(Planner* p) {
  p->BoolCall("Preload", "Enabled", "Preload.setEnabled");
  p->IntCall("Preload", "LimitMB", 8, 1024, "Preload.setLimit");
  p->IntCall("Preload", "Auto", 0, 64, "Preload.setAuto");
  p->BoolCall("Update", "CheckOnStart", "Update.setCheckOnStart");
  p->IntCall("Update", "IntervalHours", 0, 8760, "Update.setInterval");
}

void PlanConfirmAndDisplay(Planner* p) {
  struct ExitKind {
    const char* key;
    const char* kind;
    std::optional<int> ConfigIniPlan::*field;
  };
  static constexpr ExitKind kKinds[] = {
      {"ExitType", "exit", &ConfigIniPlan::exit_type},
      {"MenuExitType", "menuExit", &ConfigIniPlan::menu_exit_type},
      {"TitleExitType", "titleExit", &ConfigIniPlan::title_exit_type},
  };
  for (const ExitKind& kind : kKinds) {
    if (const auto value = p->Int("Confirm", kind.key, 0, 3)) {
      p->plan()->*kind.field = *value;
      p->Take("Confirm", kind.key, FormatInt(*value),
              std::string("System.setDialogType(\"") + kind.kind + "\", " + FormatInt(*value) + ")");
    }
  }
  if (const auto style = p->Value("Confirm", "UpdateStyle")) {
    const std::string word = AsciiToLower(Trim(*style));
    if (word == "image" || word == "system") {
      p->Take("Confirm", "UpdateStyle", word,
              "System.setVarStr(\"upd.confirmStyle\", \"" + word + "\")");
    } else {
      p->Refuse("Confirm", "UpdateStyle", *style, "image か system");
    }
  }
  if (const auto value = p->Bool("Display", "ExitDialog")) {
    p->plan()->exit_dialog = *value;
    p->Take("Display", "ExitDialog", *value ? "ON" : "OFF",
            std::string("System.setExitDialog(") + BoolWord(*value) + ")");
  }
  if (const auto mode = p->Value("Display", "ScreenMode")) {
    static constexpr const char* kModes[] = {"FALSE", "Window", "Normal", "DirectX12", "Win32"};
    const std::string trimmed = Trim(*mode);
    const char* match = nullptr;
    for (const char* known : kModes) {
      if (EqualsNoCase(trimmed, known)) match = known;
    }
    if (match != nullptr) {
      p->Take("Display", "ScreenMode", match,
              std::string("Window.applyScreenMode(\"") + match + "\")");
    } else {
      p->Refuse("Display", "ScreenMode", *mode, "FALSE、Window、DirectX12、Win32 のどれか");
    }
  }
}

void PlanDebugSelectPellick(Planner* p) {
  p->IntCall("Debug", "MissingResourceNotice", 0, 2, "System.setMissingResourceNotice");
  p->IntCall("Pellick", "DriveTimeout", 100, 30000, "Pellick.setDriveTimeout");
  if (const auto scale = p->Value("Select", "TimeLimitScale")) {
    const auto value = ParseDouble(*scale);
    if (value && std::isfinite(*value) && *value > 0.0) {
      const std::string number = FormatDouble(*value);
      p->Take("Select", "TimeLimitScale", number, "Select.setTimeLimitScale(" + number + ")");
    } else {
      p->Refuse("Select", "TimeLimitScale", *scale, "0 より大きい数");
    }
  }
  p->BoolCall("Select", "TimeLimitEnabled", "Select.setTimeLimitEnabled");
}

void PlanStartupAndSave(Planner* p) {
  if (const auto value = p->Bool("Startup", "StartupDialog")) {
    p->plan()->startup_dialog = *value;
    p->Take("Startup", "StartupDialog", *value ? "ON" : "OFF", "");
  }
  if (const auto name = p->Text("Startup", "StartupScript")) {
    if (name->empty() || name->size() > kMaxStartupScriptBytes) {
      p->Refuse("Startup", "StartupScript", *name, "1〜260 バイトの名前");
    } else {
      p->Take("Startup", "StartupScript", *name,
              "System.setStartupScript(" + *QuoteScriptString(*name) + ")");
    }
  }
  p->TextCall("SystemSave", "SaveRoot", "System.setSaveRoot");
  const auto brand = p->Text("SystemSave", "BrandName");
  const auto game = p->Text("SystemSave", "GameName");
  if (brand || game) {
    const std::string brand_text = brand.value_or("");
    const std::string game_text = game.value_or("");
    p->Take("SystemSave", "BrandName/GameName", brand_text + " / " + game_text,
            "System.setSaveProduct(" + *QuoteScriptString(brand_text) + ", " +
                *QuoteScriptString(game_text) + ")");
  }
  p->TextCall("SystemSave", "SaveDataID", "System.setSaveDataId");
}

void PlanWindow(Planner* p) {
  p->TextCall("Window", "Title", "Window.setTitle");
  const auto width = p->Int("Window", "Width", 1, 65535);
  const auto height = p->Int("Window", "Height", 1, 65535);
  if (width && height) {
    p->Take("Window", "Width/Height", FormatInt(*width) + "x" + FormatInt(*height),
            "Window.setSize(" + FormatInt(*width) + ", " + FormatInt(*height) + ")");
  }
  p->IntCall("Window", "FPS", 1, 1000, "Window.setFPS");
  p->BoolCall("Window", "WindowResizable", "Window.setResizable");
  p->IntCall("Window", "AspectRatioLock", 0, 2, "Window.setAspectLock");
  p->BoolCall("Window", "TopMost", "Window.setTopMost");
  if (const auto value = p->Bool("Window", "SingleInstance")) {
    p->plan()->single_instance = *value;
    p->Take("Window", "SingleInstance", BoolWord(*value),
            std::string("Window.setSingleInstance(") + BoolWord(*value) + ")");
  }
  if (const auto key = p->Text("Window", "SingleInstanceKey")) {
    const std::string trimmed = Trim(*key);
    if (trimmed.empty()) {
      p->Refuse("Window", "SingleInstanceKey", *key, "空にはできません");
    } else {
      p->plan()->single_instance_key = trimmed;
      p->Take("Window", "SingleInstanceKey", trimmed,
              "Window.setSingleInstanceKey(" + *QuoteScriptString(trimmed) + ")");
    }
  }
  // IconPath wins over IconDir + IconFile.
  const auto icon_path = p->Text("Window", "IconPath");
  if (icon_path && !Trim(*icon_path).empty()) {
    p->Take("Window", "IconPath", *icon_path,
            "Window.setIcon(" + *QuoteScriptString(*icon_path) + ")");
    p->plan()->icon_path = Trim(*icon_path);
    return;
  }
  const auto icon_dir = p->Text("Window", "IconDir");
  const auto icon_file = p->Text("Window", "IconFile");
  if (icon_file && !Trim(*icon_file).empty()) {
    const std::string dir = icon_dir.value_or("");
    p->Take("Window", "IconDir/IconFile", dir + " / " + *icon_file,
            "Window.setIcon(" + *QuoteScriptString(dir) + ", " + *QuoteScriptString(*icon_file) +
                ")");
    p->plan()->icon_path = JoinIconDirAndFile(Trim(dir), Trim(*icon_file));
  }
}

// LoadConfigIniDocument of an existing file; a refused file is logged, by
// the call that wanted it (`user`) when one did.
bool TakeConfigIni(const std::string& file, std::string_view user, IniDocument* ini) {
  std::string why;
  if (LoadConfigIniDocument(file, ini, &why)) return true;
  const std::string by = user.empty() ? std::string() : std::string(user) + ": ";
  const char* instead = user.empty() ? "" : "。何も読まず、何も書き込みません";
  DiagLog::Write("[config.ini] " + by + file + " を使いません（" + why + "）" + instead);
  return false;
}

}  // namespace

bool IsIniEnabled() { return g_ini_enabled.load(std::memory_order_acquire); }

void SetIniEnabled(bool on) { g_ini_enabled.store(on, std::memory_order_release); }

bool IsIniAutoCreate() { return g_ini_auto_create.load(std::memory_order_acquire); }

void SetIniAutoCreate(bool /*on*/) { g_ini_auto_create.store(false, std::memory_order_release); }

std::string GetConfigIniPath() { return JoinPath(GetExeDirectory(), "config.ini"); }

ConfigIniUse CheckConfigIniUse(std::string_view user) {
  if (!IsIniEnabled()) return ConfigIniUse::kSwitchedOff;
  const std::string file = GetConfigIniPath();
  if (!FileExists(file)) return ConfigIniUse::kMissing;
  IniDocument ini;
  return TakeConfigIni(file, user, &ini) ? ConfigIniUse::kInUse : ConfigIniUse::kRefused;
}

bool CanWriteConfigIni(std::string_view user) {
  const ConfigIniUse use = CheckConfigIniUse(user);
  return use == ConfigIniUse::kInUse || (use == ConfigIniUse::kMissing && IsIniAutoCreate());
}

std::string ConfigIniPlan::ScriptText() const {
  std::string text;
  for (const std::string& call : calls) {
    text += call;
    text.push_back('\n');
  }
  return text;
}

ConfigIniPlan PlanConfigIni(const IniDocument& ini) {
  ConfigIniPlan plan;
  Planner planner(ini, &plan);
  PlanPreloadAndUpdate(&planner);
  PlanConfirmAndDisplay(&planner);
  PlanDebugSelectPellick(&planner);
  PlanStartupAndSave(&planner);
  PlanWindow(&planner);
  return plan;
}

bool LoadConfigIniDocument(std::string_view path, IniDocument* ini, std::string* why) {
  *ini = IniDocument{};
  auto refuse = [why](std::string text) {
    *why = std::move(text);
    return false;
  };
  const std::int64_t size = GetFileSizeOf(path);
  if (size < 0) return refuse("読めません");
  if (size > kMaxConfigIniBytes) {
    return refuse(FormatInt(size) + " バイトで、" + FormatInt(kMaxConfigIniBytes) + " バイトを超えています");
  }
  std::string bytes;
  if (!ReadWholeFileText(path, &bytes)) return refuse("読めません");
  const bool utf16 = bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
                     static_cast<unsigned char>(bytes[1]) == 0xFE;
  if ((!utf16 && bytes.find('\0') != std::string::npos) || !ini->LoadBytes(bytes)) {
    *ini = IniDocument{};
    return refuse("テキストではありません（UTF-8、UTF-16、Shift_JIS で書いてください）");
  }
  why->clear();
  return true;
}

bool PlanConfigIniFile(std::string_view path, ConfigIniPlan* plan) {
  *plan = ConfigIniPlan{};
  const std::string file = path.empty() ? GetConfigIniPath() : std::string(path);
  if (!FileExists(file)) return false;  // no config.ini: nothing to say
  IniDocument ini;
  if (!TakeConfigIni(file, "", &ini)) return false;
  *plan = PlanConfigIni(ini);
  return true;
}

std::string JoinIconDirAndFile(std::string_view dir, std::string_view file) {
  if (dir.empty()) return std::string(file);
  if (dir.back() == '/' || dir.back() == '\\') return std::string(dir) + std::string(file);
  return std::string(dir) + "/" + std::string(file);
}

void ApplyConfigIniPlan(const ConfigIniPlan& plan) {
  DialogKindSettings& dialogs = GetSystemDialogSettings();
  if (plan.exit_type) dialogs.exit_type = *plan.exit_type;
  if (plan.menu_exit_type) dialogs.menu_exit_type = *plan.menu_exit_type;
  if (plan.title_exit_type) dialogs.title_exit_type = *plan.title_exit_type;
  if (plan.exit_dialog) dialogs.exit_dialogs_enabled = *plan.exit_dialog;
  if (plan.startup_dialog) dialogs.startup_dialog = *plan.startup_dialog;
  if (plan.startup_dialog) {
    StartupConfig startup = GetConfigState().GetStartupConfig();
    startup.startup_dialog = *plan.startup_dialog;
    GetConfigState().SetStartupConfig(startup);
  }
  if (plan.icon_path) {
    WindowConfig window = GetConfigState().GetWindowConfig();
    window.icon_path = *plan.icon_path;
    GetConfigState().SetWindowConfig(window);
  }
  if (plan.single_instance) SetPendingSingleInstance(*plan.single_instance);
  if (plan.single_instance_key) SetPendingSingleInstanceKey(*plan.single_instance_key);
  for (const std::string& line : plan.log_lines) DiagLog::Write(line);
}

std::optional<std::string> QuoteScriptString(std::string_view text) {
  if (!IsValidUtf8(text)) return std::nullopt;
  std::string out = "\"";
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) return std::nullopt;
    if (c == '\\' || c == '"') out.push_back('\\');
    out.push_back(c);
  }
  out.push_back('"');
  return out;
}

}  // namespace torvex
