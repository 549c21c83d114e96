// config.ini beside the executable: the use switch, and the validation of its
// keys into script calls that run after the system Config script.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace torvex {

class IniDocument;

/// Whether the game uses config.ini (System.setIniEnabled); on at start.
bool IsIniEnabled();
void SetIniEnabled(bool on);
/// Automatic creation of config.ini; the setter always stores false (the
/// engine never creates the file).
bool IsIniAutoCreate();
void SetIniAutoCreate(bool on);
/// <exe folder>/config.ini.
std::string GetConfigIniPath();
/// Whether config.ini is in use now. A file the game refuses as a whole
/// (LoadConfigIniDocument) is not: nothing of it is read and nothing is
/// written into it, and each check that finds it so logs one line naming
/// `user`, the call that wanted the file.
enum class ConfigIniUse : std::uint8_t { kSwitchedOff, kMissing, kRefused, kInUse };
ConfigIniUse CheckConfigIniUse(std::string_view user);
/// config.ini is in use (or missing while automatic creation is on); see
/// CheckConfigIniUse.
bool CanWriteConfigIni(std::string_view user);

/// What a config.ini asks for.
struct ConfigIniPlan final {
  /// Script calls, one per entry, in section order; every text argument is
  /// an escaped string literal and every other argument a checked number or
  /// true/false, so no value adds script text.
  std::vector<std::string> calls;
  /// One line per key taken or refused.
  std::vector<std::string> log_lines;
  /// Values that also go straight into the system dialog settings.
  std::optional<int> exit_type;
  std::optional<int> menu_exit_type;
  std::optional<int> title_exit_type;
  std::optional<bool> exit_dialog;
  std::optional<bool> startup_dialog;
  /// [Window] SingleInstance and SingleInstanceKey, for the start-up check.
  std::optional<bool> single_instance;
  std::optional<std::string> single_instance_key;
  /// The configured window icon ([Window] IconPath, else IconDir + IconFile):
  /// it wins over the scripts' icons while config.ini is in use.
  std::optional<std::string> icon_path;

  /// The calls as one script text, a line each.
  std::string ScriptText() const;
};

/// Validates the sections [Preload], [Update], [Confirm], [Display], [Debug],
/// [Pellick], [Select], [Startup], [SystemSave] and [Window] key by key.
ConfigIniPlan PlanConfigIni(const IniDocument& ini);
/// Reads an existing config.ini as the game takes it. False, with the
/// reason in `why` (Japanese, for the player and the log), when the file is
/// refused as a whole: it cannot be read, is larger than 32 MiB, or is not
/// text (a NUL byte outside UTF-16, or no encoding decodes it). The document
/// is then empty, and nothing of the file may be used.
bool LoadConfigIniDocument(std::string_view path, IniDocument* ini, std::string* why);
/// Reads config.ini at `path` (empty: GetConfigIniPath()); false when the
/// file is missing or refused (the plan is then empty). A file that exists
/// but is unreadable, too large or not text is logged once as refused.
bool PlanConfigIniFile(std::string_view path, ConfigIniPlan* plan);
/// The icon file of a folder and a file name: the file alone for an empty
/// folder, else joined by one `/` unless the folder ends in `/` or `\`.
std::string JoinIconDirAndFile(std::string_view dir, std::string_view file);
/// Puts the direct values into GetSystemDialogSettings(), the start-up
/// record and the window icon of GetConfigState() and the pending
/// single-instance setting, and
/// writes the log lines to DiagLog.
void ApplyConfigIniPlan(const ConfigIniPlan& plan);

/// `text` as a double-quoted script string literal (backslash and double
/// quote escaped); nullopt when it holds a control character or is not
/// valid UTF-8.
std::optional<std::string> QuoteScriptString(std::string_view text);

}  // namespace torvex
