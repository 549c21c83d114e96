/*
 * Layers a game's settings into one record, compares that record with a baseline and writes the
 * differences back to systemdata.dat and config.ini. LoadAll starts from the author's Config.txt,
 * takes the save identity from the game's script or config.ini, works out the save folder, then
 * lays systemdata.dat and finally config.ini over the result. Edit holds the values being worked
 * on and LoadedRecord those last loaded or saved; Save writes where the two differ. The folder in
 * use is also handed to the runtime through SetSaveRedirect, so it must be resolved before
 * systemdata.dat is read or written. A systemdata.dat of another save-data ID, or a Config that
 * cannot be opened, makes Save return before it writes.
 */
#include "tools/settings/kelvane/settings_model.h"

#include <algorithm>
#include <ctime>
#include <initializer_list>
#include <utility>

#include "platform/crypto.h"
#include "platform/files.h"
#include "platform/ini.h"
#include "platform/text.h"
#include "runtime/core/config_ini.h"
#include "runtime/core/settings_text.h"
#include "runtime/core/work_key.h"
#include "runtime/storage/pack_crypto.h"
#include "runtime/save/location/save_identity.h"
#include "runtime/save/location/save_location.h"
#include "runtime/save/location/save_redirect.h"
#include "runtime/save/system/system_save.h"
#include "runtime/save/system/system_save_sections.h"
#include "runtime/save/system/system_save_files.h"
#include "runtime/save/system/system_save_text.h"
#include "tools/savemanager/game_save_settings.h"
#include "tools/savemanager/old_layouts.h"
#include "tools/settings/kelvane/systemdata_bridge.h"
#include "tools/settings/config_readers.h"
#include "tools/settings/saveid_probe.h"
#include "tools/settings/tool_text.h"

namespace torvex_tools::settings {
namespace {

using torvex::Utf8ToWide;
using torvex::WideToUtf8;

// Number of backups CreateSystemDataBackup leaves in place. It is used as the first index to
// delete in a list sorted newest first.
constexpr std::size_t kKeptBackups = 10;


// Drops trailing slashes of both kinds but leaves at least one character, so "C:/game//" becomes
// "C:/game" while a lone "/" stays as it is.
std::string TrimSeparators(std::string text) {
  while (text.size() > 1 && (text.back() == '/' || text.back() == '\\')) text.pop_back();
  return text;
}

// Year comes first and every field has a fixed width, so stamps sorted as text are also sorted by
// time. ListSystemDataBackups depends on this to find the newest backup.
std::string LocalStamp() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // The stamp takes 15 characters and its terminator, which fits well within the buffer.
  char buffer[32];
  std::strftime(buffer, sizeof buffer, "%Y%m%d-%H%M%S", &local);
  return buffer;
}

// Null means the real local time is used; otherwise BackupStamp takes its text from this function.
BackupClock g_backup_clock = nullptr;

std::string BackupStamp() { return g_backup_clock ? g_backup_clock() : LocalStamp(); }

// Turns the numeric save root into the word used by scripts and folder lookups. 0 and any number
// outside 1 to 3 give "InstallPath", so the result is never null.
const char* KindWord(std::int32_t kind) {
  switch (kind) {
    case 1: return "MyDocuments";
    case 2: return "AppData";
    case 3: return "MyGamesDocuments";
    default: return "InstallPath";
  }
}

// The first bytes of the folder's systemdata.dat (never more, whatever its
// size); empty when there is none.
std::vector<std::uint8_t> SystemDataHead(const std::string& folder, std::size_t count) {
  std::vector<std::uint8_t> bytes;
  std::uint64_t size = 0;
  // The file's full size is not needed here and is dropped. Callers must check how many bytes came
  // back before they index into them.
  saveid::ReadFilePrefix(Utf8ToWide(torvex::MakeLongPath(folder + "systemdata.dat")), count, &bytes, &size);
  return bytes;
}

// Returns 0 when there is no systemdata.dat, 2 when it starts with the four bytes "SDAT" and 1 for
// other content, including a file shorter than four bytes. The value 3 does not come from here;
// NoteSystemDataLoad sets it after a failed read.
int DetectFormat(const std::string& folder) {
  if (!IsExistingFile(folder + "systemdata.dat")) return 0;
  const std::vector<std::uint8_t> bytes = SystemDataHead(folder, 4);
  return bytes.size() >= 4 && std::equal(bytes.begin(), bytes.begin() + 4, "SDAT") ? 2 : 1;
}

// The mode word of the container in `folder` ("c" encrypted, "z"
// compressed); empty for a plain-text file or none.
std::string ContainerModeWord(const std::string& folder) {
  // Six bytes are enough: four for the tag, one that is not looked at, and the mode at index 5.
  const std::vector<std::uint8_t> bytes = SystemDataHead(folder, 6);
  if (bytes.size() < 6 || !std::equal(bytes.begin(), bytes.begin() + 4, "SDAT")) return {};
  // Mode 1 gives "c", modes 2 to 4 give "z" and other values give an empty word. A file that
  // starts with "SDAT" and has 3 at index 5 is therefore reported as "z".
  if (bytes[5] == 1) return "c";
  return bytes[5] >= 2 && bytes[5] <= 4 ? "z" : "";
}

// Takes what a load found out about systemdata.dat into the model.
void NoteSystemDataLoad(SettingsModel* model, const SystemDataLoadFlags& flags) {
  // Cleared before the test, so a good load also removes the message of an earlier bad one.
  model->SystemDataProblem.clear();
  if (!flags.unreadable) return;
  // Overrides the result of DetectFormat, so callers set StorageFormat first and call this
  // afterwards. After a readable load the detected format stays.
  model->StorageFormat = 3;
  model->SystemDataProblem =
      flags.tooLarge
          ? "systemdata.dat が大きすぎるので読みませんでした（読めるのは " +
                std::to_string(torvex::kSystemSaveMaxFileBytes / (1024 * 1024)) + " MiB まで）。"
          : std::string("systemdata.dat を読めませんでした（壊れているか、形式が違います）。");
  // Added to both messages: the player learns that defaults are on screen and that the file stays
  // until a save, which Save then replaces whole.
  model->SystemDataProblem +=
      "\n画面には既定の値を出しています。このファイルは「設定」で保存するまでそのまま残し、"
      "保存のときは backup フォルダに控えを取ってから新しく書きます。";
}

}  // namespace

// Passing null brings the real clock back.
void SetBackupClockForTests(BackupClock clock) { g_backup_clock = clock; }

// The match is exact, including case, and the first of several equal names wins. The pointer goes
// into the vector, so adding an element can make it invalid.
torvex::SavedVar* FindGameConfigVar(std::vector<torvex::SavedVar>* vars, std::string_view name) {
  for (torvex::SavedVar& var : *vars) {
    if (var.name == name) return &var;
  }
  return nullptr;
}

// Changes an existing variable in place and appends a missing one. Keeping the order matters
// because Save compares whole lists to see whether something changed.
void SetGameConfigVar(std::vector<torvex::SavedVar>* vars, std::string_view name, std::int32_t value) {
  if (torvex::SavedVar* var = FindGameConfigVar(vars, name)) var->value = value;
  else vars->push_back({std::string(name), value});
}

std::string SettingsModel::GameFolder() const { return torvex::GetProgramFolder(); }

// Opens the tool's own files and reads the author's defaults from them. It must run before
// ReadSaveSettings, which adds to the notes that are cleared here, and before LoadAll copies
// Author into Edit.
void SettingsModel::ReadAuthorConfig() {
  const std::string folder = GameFolder();
  const bool pack_exists = IsExistingFile(folder + "Kelvane.taf");
  // Tried before a key is looked for, so the key search below runs only when a pack exists and did
  // not open this way.
  bool opened = ToolFiles.Open(folder, "Kelvane", u"");
  ToolPackKeyed = false;
  if (!opened && pack_exists) {
    // A pack sealed for this work opens with the pass phrase of its key.
    for (const std::string& data_folder : {folder + "GameData", folder.substr(0, folder.size() - 1)}) {
      std::uint8_t key[32];
      std::uint8_t key_id[4];
      std::u16string pass;
      const bool have = torvex::FindWorkKey(data_folder, "", 0, key, key_id) != 0 &&
                        torvex::DerivePackPassPhrase(key, &pass);
      // The key bytes are wiped as soon as the pass phrase has been derived, and also when no key
      // was found, before the pack is tried.
      torvex::SecureZero(key, sizeof(key));
      if (have && ToolFiles.Open(folder, "Kelvane", pass)) {
        opened = true;
        ToolPackKeyed = true;
        break;
      }
    }
  }
  // 2 means an open succeeded, 1 that only the loose folder is there, and 0 that the tool runs
  // without files of its own.
  ToolFilesSource = opened ? 2 : (torvex::DirectoryExists(ToolFiles.loose_folder()) ? 1 : 0);
  ToolFilesNotes.clear();
  // A missing pack is normal and gives no note; only a pack that is present but does not open is
  // reported, with what is used instead.
  if (pack_exists && !opened) {
    ToolFilesNotes = u"Kelvane.taf を開けませんでした（この作品の鍵で暗号化したパックでない・壊れている）。";
    ToolFilesNotes += ToolFilesSource == 1 ? u"\r\n・Kelvane フォルダを使っています。" : u"\r\n・設定ファイルなしで動いています。";
  }
  // Start from built-in values, so a second load keeps nothing from a Config.txt that has since
  // gone or changed.
  Author = SettingsRecord();
  AuthorConfigText.clear();
  AuthorDefaultCount = 0;
  std::u16string text;
  if (ToolFiles.ReadText(u"Config.txt", &text)) {
    AuthorConfigText = WideToUtf8(text);
    std::vector<torvex::SavedVar> vars;
    AuthorDefaultCount = ApplyAuthorDefaults(AuthorConfigText, &Author, &vars);
    // The author's list replaces the default one as a whole, but only when the text names at least
    // one variable.
    if (!vars.empty()) Author.GameConfigVars = vars;
  }
}

// Finds who decides the save location and records it in SaveSettingsSource: 1 for the game's
// script, 2 for config.ini, 3 for neither. The first source that answers wins and the sources are
// not mixed. Script fields are cleared up front, so they stay empty for sources 2 and 3.
void SettingsModel::ReadSaveSettings() {
  ScriptConfigPath.clear();
  ScriptBrand.clear();
  ScriptGame.clear();
  ScriptSaveDataId.clear();
  ScriptSaveRoot.clear();
  ScriptSaveDataMode.clear();
  ScriptSaveFolderName.clear();
  ScriptIdRejectedLength = 0;
  ScriptIdNotLiteral = false;
  // Writing config.ini is allowed unless the game's script says otherwise.
  IniEnabled = true;
  PackError.clear();
  savemanager::GameSaveSettings script;
  std::string source;
  if (savemanager::ReadGameSaveSettings(GameFolder(), &script, &source)) {
    SaveSettingsSource = 1;
    ScriptConfigPath = source;
    ScriptBrand = script.BrandName;
    ScriptGame = script.GameName;
    ScriptSaveDataId = script.SaveDataID;
    ScriptSaveRoot = script.SaveRoot;
    ScriptSaveDataMode = script.SaveDataMode;
    ScriptSaveFolderName = script.SaveFolder;
    ScriptIdRejectedLength = script.RejectedIdLength;
    ScriptIdNotLiteral = script.IdNotLiteral;
    IniEnabled = script.IniEnabled;
    Edit.BrandName = script.BrandName;
    Edit.GameName = script.GameName;
    Edit.SaveDataID = script.SaveDataID;
    // No root in the script means kind 0, and max turns a negative answer from the lookup into 0
    // as well.
    const int kind = script.SaveRoot.empty() ? 0 : std::max(0, torvex_tools::SaveRootKindFromText(script.SaveRoot));
    Edit.SaveRoot = kind;
    return;
  }
  // Reading goes on with config.ini after this, so the tool still has values to show, but Save
  // refuses to run while PackError is set.
  if (!savemanager::ConfigErrorText().empty() || savemanager::IsEncryptedConfigUnreadable()) {
    // PackError must not stay empty here, because Save tests only whether it has text. A general
    // message stands in when no detailed one is available.
    PackError = savemanager::ConfigErrorText().empty() ? std::string("Config を開けません。")
                                                       : savemanager::ConfigErrorText();
    // Joined to the notes ReadAuthorConfig may have left, with a line break and bullet only when
    // there is something before it.
    ToolFilesNotes += (ToolFilesNotes.empty() ? u"" : u"\r\n・");
    ToolFilesNotes += u"ゲームの設定（パックの中の Config）を読めないので、保存先が分からず保存しません。" +
                      Utf8ToWide(PackError);
  }
  torvex::IniDocument ini;
  std::string brand;
  std::string game;
  std::string id;
  std::string root;
  // Every key is read, whichever of them are present.
  auto read_any = [&ini](std::initializer_list<std::pair<const char*, std::string*>> keys) {
    bool any = false;
    // The lookup stands to the left of "|| any" on purpose: the other way round, the first hit
    // would short-circuit the remaining lookups.
    for (const auto& [key, value] : keys) any = ini.GetString("SystemSave", key, value) || any;
    return any;
  };
  // One of the four keys is enough to make config.ini the source. The four are then taken as a
  // set, so values from the author's defaults do not mix in.
  if (LoadGameConfigIni(&ini) &&
      read_any({{"BrandName", &brand}, {"GameName", &game}, {"SaveDataID", &id}, {"SaveRoot", &root}})) {
    SaveSettingsSource = 2;
    Edit.BrandName = brand;
    Edit.GameName = game;
    Edit.SaveDataID = id;
    // A config.ini without SaveRoot counts as InstallPath, and a negative lookup result is raised
    // to kind 0.
    Edit.SaveRoot = std::max(0, torvex_tools::SaveRootKindFromText(root.empty() ? "InstallPath" : root));
    return;
  }
  // Nobody names a location, so Edit keeps the identity and root it received from Author.
  SaveSettingsSource = 3;
}

// The save-location state the game would have: set directly, without the
// carrying of files that the game's own setters do.
void SettingsModel::ApplySaveLocationState() {
  // The redirect goes off first, because an earlier load leaves it on and ResolveSaveFolders needs
  // the plain default folder. DataId must already be decided when this runs.
  torvex::SetSaveRedirect(false, "");
  torvex::SetSaveRootKind(Edit.SaveRoot);
  torvex::SetSaveProduct(Utf8ToWide(Edit.BrandName), Utf8ToWide(Edit.GameName));
  torvex::SetSaveDataIdValue(Utf8ToWide(DataId));
  torvex::SetSaveFolderName(Utf8ToWide(ScriptSaveFolderName));
}

// Decides which folder is in use: the default one, then the target of a redirect, then another
// root that holds a systemdata.dat. It ends by pinning the runtime to that folder.
void SettingsModel::ResolveSaveFolders() {
  RedirectActive = false;
  ApplySaveLocationState();
  // DefaultSaveFolder is kept without a trailing separator, while SaveFolder has one, so file
  // names can be appended to SaveFolder directly.
  DefaultSaveFolder = TrimSeparators(torvex::GetSaveFolderPath());
  SaveFolder = torvex::EnsureTrailingSlash(DefaultSaveFolder);
  std::string redirect;
  if (torvex::TryLoadRedirectPath(&redirect)) {
    SaveFolder = torvex::EnsureTrailingSlash(redirect);
    // Other roots are searched only when the script gave the settings and the default folder has
    // no systemdata.dat. With config.ini or defaults as the source, the default folder stands.
    RedirectActive = true;
  } else if (SaveSettingsSource == 1 && !IsExistingFile(SaveFolder + "systemdata.dat")) {
    FindFallbackSaveFolder();
  }
  BrokenRedirectTarget.clear();
  // Skipped when a redirect or a fallback folder was found, as both set RedirectActive.
  if (!RedirectActive) {
    // A stub the game passes over: it names a folder without systemdata.dat.
    torvex::SystemSaveData stub;
    stub.Reset();
    const std::string stub_path = torvex::EnsureTrailingSlash(DefaultSaveFolder) + "systemdata.dat";
    // Only a plain-text file is looked at as a stub, and it must both flag a redirect and name a
    // path.
    if (DetectFormat(torvex::EnsureTrailingSlash(DefaultSaveFolder)) == 1 &&
        torvex::ReadSystemDataText(stub_path, &stub) && (stub.presenceMask & torvex::HasSaveRedirect) != 0 && !stub.SaveRedirectPath.empty()) {
      BrokenRedirectTarget = torvex::ResolveRedirectTarget(WideToUtf8(stub.SaveRedirectPath));
      // The raw path is kept when it cannot be resolved, so the broken target can still be shown.
      if (BrokenRedirectTarget.empty()) BrokenRedirectTarget = WideToUtf8(stub.SaveRedirectPath);
    }
  }
  // Every following read and write goes to the folder in use.
  torvex::SetSaveRedirect(true, SaveFolder);
}

// Tries the roots in the order InstallPath, MyDocuments, AppData, MyGamesDocuments and stops at
// the first with a systemdata.dat. If none has one, SaveFolder and RedirectActive stay as they
// were.
void SettingsModel::FindFallbackSaveFolder() {
  for (int kind = 0; kind <= 3; ++kind) {
    const std::string folder =
        ComputeSaveFolderForKind(KindWord(kind), Edit.BrandName, Edit.GameName, ScriptSaveFolderName);
    if (IsExistingFile(folder + "systemdata.dat")) {
      SaveFolder = torvex::EnsureTrailingSlash(folder);
      RedirectActive = true;
      return;
    }
  }
}

// config.ini as the game reads it: a file the game refuses gives no value,
// and ConfigIniProblem tells the player why.
bool SettingsModel::LoadGameConfigIni(torvex::IniDocument* ini) {
  const std::string path = GameFolder() + "config.ini";
  // Cleared before the existence test: a missing file also returns false, but it is no problem to
  // report. ConfigIniProblem is what tells the two cases apart, and Save relies on it.
  ConfigIniProblem.clear();
  if (!IsExistingFile(path)) return false;
  std::string why;
  if (torvex::LoadConfigIniDocument(path, ini, &why)) return true;
  ConfigIniProblem = "config.ini を読めませんでした（" + why +
                     "）。\nゲームもこのファイルを使わず、作品の初期値で起動します。画面には既定の値を出しています。"
                     "このファイルには書きません（直すか消してから、このツールを開き直してください）。";
  return false;
}

// Runs after systemdata.dat has been loaded, so keys in config.ini win. A missing key, or a file
// that is absent or refused, leaves the value already in Edit.
void SettingsModel::ReadConfigIni() {
  ConfigIniExists = IsExistingFile(GameFolder() + "config.ini");
  torvex::IniDocument ini;
  if (!LoadGameConfigIni(&ini)) return;
  auto text = [&](const char* section, const char* key, std::string* out) {
    std::string value;
    if (ini.GetString(section, key, &value)) *out = value;
  };
  // Text that is not a number leaves the old value, and a number out of range is pulled to the
  // nearest limit: AspectRatioLock=7 becomes 2 and Width=-5 becomes 0.
  auto number = [&](const char* section, const char* key, std::int32_t* out, int low, int high) {
    std::string value;
    if (!ini.GetString(section, key, &value)) return;
    if (const auto parsed = torvex::ParseInt32(torvex::Trim(value))) *out = std::clamp(*parsed, low, high);
  };
  // Accepts true/on/1 and false/off/0 in any letter case, with surrounding space trimmed. Another
  // word changes nothing instead of counting as off.
  auto flag = [&](const char* section, const char* key, std::int32_t* out) {
    std::string value;
    if (!ini.GetString(section, key, &value)) return;
    const std::string word = torvex::AsciiToLower(torvex::Trim(value));
    if (word == "true" || word == "on" || word == "1") *out = 1;
    else if (word == "false" || word == "off" || word == "0") *out = 0;
  };
  text("Window", "Title", &Edit.Title);
  number("Window", "Width", &Edit.Width, 0, 65535);
  number("Window", "Height", &Edit.Height, 0, 65535);
  flag("Window", "WindowResizable", &Edit.WindowResizable);
  number("Window", "AspectRatioLock", &Edit.AspectRatioLock, 0, 2);
  flag("Window", "SingleInstance", &Edit.SingleInstance);
  text("Window", "SingleInstanceKey", &Edit.SingleInstanceKey);
  // Goes to BootFPS, which is separate from the FPS field that Config.txt can set.
  number("Window", "FPS", &Edit.BootFPS, 0, 1000);
  flag("Display", "ExitDialog", &Edit.ExitDialog);
  number("Confirm", "ExitType", &Edit.ExitType, 0, 3);
  number("Confirm", "MenuExitType", &Edit.MenuExitType, 0, 3);
  number("Confirm", "TitleExitType", &Edit.TitleExitType, 0, 3);
  text("Startup", "StartupScript", &Edit.StartupScript);
  text("Window", "IconPath", &Edit.IconPath);
  text("Window", "IconDir", &Edit.IconDir);
  text("Window", "IconFile", &Edit.IconFile);
}

// Rebuilds the model from disk. The order is fixed: the identity gives the data ID, both give the
// folder, and the ID scan of that folder decides whether systemdata.dat may be read at all.
// Problems are left in the model's fields, since the result is always true.
bool SettingsModel::LoadAll() {
  RedirectActive = false;
  SystemDataOtherId = false;
  SystemDataOtherIdValue.clear();
  ReadAuthorConfig();
  // The author's defaults are the lowest layer; each later source overwrites only what it names.
  Edit = Author;
  ReadSaveSettings();
  DataId = SaveSettingsSource == 1 ? ScriptSaveDataId : Edit.SaveDataID;
  // An ID over the limit is treated as no ID, before it reaches the save location or the scan.
  if (!torvex::IsSaveDataIdWithinLimit(Utf8ToWide(DataId))) DataId.clear();
  ResolveSaveFolders();
  // Copies into the backups that a kill cut short leave their temporary
  // files; the tool's start removes them, as the game's does.
  torvex::RemoveSystemDataBackupLeftovers(SaveFolder);
  // Must come before NoteSystemDataLoad, which may replace this value with 3.
  StorageFormat = DetectFormat(SaveFolder);
  SystemDataProblem.clear();
  // A systemdata.dat of another save-data ID is neither shown nor touched
  // (the runtime's loader would move it aside).
  ScanSaveIds(this);
  if (!SystemDataOtherId) {
    SystemDataLoadFlags flags;
    LoadSettingsFromSystemData(&Edit, &flags);
    FontSaved = flags.fontSaved;
    GameConfigLoaded = flags.gameConfigLoaded;
    NoteSystemDataLoad(this, flags);
  }
  Languages.clear();
  std::string localisation;
  if (torvex_tools::ReadGameSystemScript(GameFolder(), "Localization", "[Kelvane] ", &localisation)) {
    Languages = torvex_tools::ScanLanguageTable(localisation);
    std::fill(localisation.begin(), localisation.end(), '\0');
  }
  ReadConfigIni();
  // The baseline is taken after the last layer, so values that merely came from a file do not
  // count as edits at the next Save.
  LoadedRecord = Edit;
  Disk = Edit;
  return true;
}

// Chooses a reader by file name: systemdata.dat, fontsettings.ini, or a settings text for other
// names. LoadedRecord is left alone, so imported values that differ from it count as changes at
// the next Save. Returns false when nothing could be taken.
bool SettingsModel::LoadFromFile(const std::string& path) {
  const std::string name = torvex::GetFileName(path);
  if (torvex::EqualsNoCase(name, "systemdata.dat")) {
    if (!IsExistingFile(path)) return false;
    // Choosing a systemdata.dat also moves the working folder: later loads, backups and saves use
    // the folder of that file.
    SaveFolder = torvex::EnsureTrailingSlash(torvex::GetParentPath(path));
    torvex::SetSaveRedirect(true, SaveFolder);
    StorageFormat = DetectFormat(SaveFolder);
    SystemDataLoadFlags flags;
    const bool taken = LoadSettingsFromSystemData(&Edit, &flags);
    FontSaved = flags.fontSaved;
    GameConfigLoaded = flags.gameConfigLoaded;
    NoteSystemDataLoad(this, flags);
    return taken;
  }
  if (torvex::EqualsNoCase(name, "fontsettings.ini")) {
    torvex::IniDocument ini;
    if (!ini.LoadFile(path)) return false;
    std::string text;
    for (const auto& section : ini.sections()) {
      // Pairs from every section are put under one heading, so font values are found whatever
      // section the ini keeps them in. The text then goes through the same parser as Config.txt.
      text += "[FontSettings]\n";
      for (const auto& [key, value] : section.pairs) text += WideToUtf8(key) + "=" + WideToUtf8(value) + "\n";
    }
    std::vector<torvex::SavedVar> vars;
    return ApplyAuthorDefaults(text, &Edit, &vars) > 0;
  }
  // A settings text is small; a larger file is refused, never read whole.
  constexpr std::uint64_t kSettingsTextLimit = 1024 * 1024;
  std::vector<std::uint8_t> bytes;
  std::uint64_t size = 0;
  std::string text;
  // The read stops at the limit, so the reported size is what shows that there was more. A file of
  // exactly 1048576 bytes passes, and one byte more is refused.
  if (!saveid::ReadFilePrefix(Utf8ToWide(torvex::MakeLongPath(path)), kSettingsTextLimit, &bytes, &size) ||
      size > kSettingsTextLimit ||
      !torvex::TextFileBytesToUtf8(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                                   &text)) {
    return false;
  }
  std::vector<torvex::SavedVar> vars;
  const int taken = ApplyAuthorDefaults(text, &Edit, &vars);
  // A text without game variables leaves the present list in place.
  if (!vars.empty()) Edit.GameConfigVars = vars;
  return taken > 0;
}

// Writes only keys whose value differs from LoadedRecord, so untouched keys stay out of the file.
// A failed write does not stop the later ones, and the result is false if one of them failed.
bool SettingsModel::WriteConfigIni() {
  const std::string path = GameFolder() + "config.ini";
  bool ok = true;
  auto text = [&](const char* section, const char* key, const std::string& now, const std::string& before) {
    // An emptied text is not written, so the key in the file keeps its former value.
    if (now != before && !now.empty()) ok &= torvex::WriteIniString(path, section, key, now);
  };
  auto number = [&](const char* section, const char* key, std::int32_t now, std::int32_t before, bool positive) {
    // With "positive" set, zero and below are skipped: changing Width from 1280 to 0 writes
    // nothing, while ExitType from 2 to 0 is written as 0.
    if (now != before && (!positive || now > 0)) ok &= torvex::WriteIniString(path, section, key, torvex::FormatInt(now));
  };
  // Both word pairs used below, TRUE/FALSE and ON/OFF, are understood by the flag reader in
  // ReadConfigIni.
  auto word = [&](const char* section, const char* key, std::int32_t now, std::int32_t before, const char* on,
                  const char* off) {
    if (now != before) ok &= torvex::WriteIniString(path, section, key, now != 0 ? on : off);
  };
  const SettingsRecord& a = Edit;
  const SettingsRecord& b = LoadedRecord;
  text("Window", "Title", a.Title, b.Title);
  number("Window", "Width", a.Width, b.Width, true);
  number("Window", "Height", a.Height, b.Height, true);
  word("Window", "WindowResizable", a.WindowResizable, b.WindowResizable, "TRUE", "FALSE");
  number("Window", "AspectRatioLock", a.AspectRatioLock, b.AspectRatioLock, false);
  word("Window", "SingleInstance", a.SingleInstance, b.SingleInstance, "TRUE", "FALSE");
  text("Window", "SingleInstanceKey", a.SingleInstanceKey, b.SingleInstanceKey);
  number("Window", "FPS", a.BootFPS, b.BootFPS, true);
  word("Display", "ExitDialog", a.ExitDialog, b.ExitDialog, "ON", "OFF");
  number("Confirm", "ExitType", a.ExitType, b.ExitType, false);
  number("Confirm", "MenuExitType", a.MenuExitType, b.MenuExitType, false);
  number("Confirm", "TitleExitType", a.TitleExitType, b.TitleExitType, false);
  text("Startup", "StartupScript", a.StartupScript, b.StartupScript);
  text("Window", "IconPath", a.IconPath, b.IconPath);
  text("Window", "IconDir", a.IconDir, b.IconDir);
  text("Window", "IconFile", a.IconFile, b.IconFile);
  if (ok) ConfigIniExists = IsExistingFile(path);
  return ok;
}

// Writes systemdata.dat first, then config.ini. LoadedRecord moves on only at the very end, so
// after a failure the edits still count as unsaved. If config.ini fails after systemdata.dat was
// written, the result is false although SaveWroteChanges is already true.
bool SettingsModel::Save() {
  SaveWroteChanges = false;
  if (!PackError.empty()) return false;
  if (SaveFolder.empty()) SaveFolder = GameFolder() + "save/";
  // The folder is looked at again, since the file may have been replaced after loading. The scan
  // has to come before the first write, so that a file of another ID is left alone.
  StorageFormat = DetectFormat(SaveFolder);
  ScanSaveIds(this);
  if (SystemDataOtherId) return false;

  ConfigSaveInput input;
  // Brand and game are taken as a pair. If the script names either one, both come from the script,
  // even when the other is empty.
  input.brand = SaveSettingsSource == 1 && (!ScriptBrand.empty() || !ScriptGame.empty()) ? ScriptBrand : Edit.BrandName;
  input.game = SaveSettingsSource == 1 && (!ScriptBrand.empty() || !ScriptGame.empty()) ? ScriptGame : Edit.GameName;
  input.dataId = DataId;
  input.folderName = ScriptSaveFolderName;
  // Without a mode of the game's the file keeps the form it has.
  input.modeWord = !ScriptSaveDataMode.empty() ? ScriptSaveDataMode : ContainerModeWord(SaveFolder);
  // The script's own word is passed on unchanged; only without one is the number in Edit turned
  // into a word.
  input.kindWord = !ScriptSaveRoot.empty() ? ScriptSaveRoot : KindWord(Edit.SaveRoot);
  input.saveFolder = SaveFolder;
  ApplyConfigSaveSettings(input);

  // Disk starts from the loaded values, so settings the file does not hold keep a sensible value.
  // This load also shows whether the file can be read right now.
  Disk = LoadedRecord;
  SystemDataLoadFlags disk_flags;
  if (IsExistingFile(SaveFolder + "systemdata.dat")) LoadSettingsFromSystemData(&Disk, &disk_flags);

  // Compared with LoadedRecord and not with Disk, so the mask covers what was edited here and not
  // what another program changed meanwhile.
  std::uint32_t mask = CompareSystemDataGroups(Edit, LoadedRecord);
  // A file that could not be read is replaced whole, after its backup.
  if (disk_flags.unreadable) mask = kChangeAllGroups;
  // Top-most and the font switches also exist as config.* game variables, so a change to the
  // window or font group has to be carried over to them.
  if (mask & (kChangeWindow | kChangeFont)) {
    std::vector<torvex::SavedVar> vars = Edit.GameConfigVars;
    if (mask & kChangeWindow) SetGameConfigVar(&vars, "config.windowTopMost", Edit.TopMost);
    if (mask & kChangeFont) {
      SetGameConfigVar(&vars, "config.fontBold", Edit.Bold);
      SetGameConfigVar(&vars, "config.fontDropShadow", Edit.DropShadow);
      SetGameConfigVar(&vars, "config.fontOutline", Edit.Outline);
      SetGameConfigVar(&vars, "config.fontOutlineEmphasis", Edit.OutlineEmphasis);
      SetGameConfigVar(&vars, "config.fontQuality", Edit.Quality);
    }
    // The work is done on a copy, so the game variable group joins the mask only when a variable
    // was really added or changed.
    if (vars != Edit.GameConfigVars) {
      Edit.GameConfigVars = std::move(vars);
      mask |= kChangeGameConfig;
    }
  }
  // Without changes no folder is created, no backup is made and the file is not touched.
  if (mask != 0) {
    if (!torvex::CreateFolderTree(SaveFolder)) return false;
    if (IsExistingFile(SaveFolder + "systemdata.dat")) {
      std::string backup;
      CreateSystemDataBackup(*this, &backup);  // a failed backup does not stop the save
    }
    if (!WriteSettingsToSystemData(Edit, mask)) return false;
    SaveWroteChanges = true;
    if (mask & kChangeFont) FontSaved = true;
  }
  // A config.ini the game refuses is left as it is: the game would go on
  // refusing it whole, keys written here included.
  if (IniEnabled && ConfigIniProblem.empty() && ConfigIniValuesDiffer(Edit, LoadedRecord)) {
    if (!WriteConfigIni()) return false;
    SaveWroteChanges = true;
  }
  // The write may have created the file or changed its form, so the format is detected again.
  StorageFormat = DetectFormat(SaveFolder);
  SystemDataProblem.clear();
  // The new baseline: saving again without further edits writes nothing.
  LoadedRecord = Edit;
  return true;
}

// Refreshes IdScan and the other-ID flag from SaveFolder and DataId, which must both be current.
// Only an entry for systemdata.dat itself sets the flag, so a backup with a foreign ID does not
// block loading or saving. One probe object is kept and shared between calls.
void ScanSaveIds(SettingsModel* model) {
  static saveid::SystemDataIdProbe probe;
  model->IdScan = saveid::ScanSaveIdFolder(Utf8ToWide(model->SaveFolder), Utf8ToWide(model->DataId), &probe);
  model->SystemDataOtherId = false;
  model->SystemDataOtherIdValue.clear();
  for (const saveid::SaveIdEntry& entry : model->IdScan.entries) {
    if (entry.kind == saveid::SaveIdFileKind::SystemData && entry.verdict == saveid::SaveIdVerdict::OtherId) {
      model->SystemDataOtherId = true;
      model->SystemDataOtherIdValue = entry.fileId;
    }
  }
}

// Judges a single backup by the same ID check as the folder scan, without changing the model.
saveid::SaveIdEntry ProbeBackupFile(const SettingsModel& model, const std::string& path) {
  static saveid::SystemDataIdProbe probe;
  // The size is signed; zero or a negative value is passed on as 0, so it cannot turn into a huge
  // unsigned number.
  const std::int64_t size = torvex::GetFileSizeOf(path);
  return saveid::ClassifySaveIdFile(&probe, Utf8ToWide(path), Utf8ToWide(torvex::GetFileName(path)),
                                    size > 0 ? static_cast<std::uint64_t>(size) : 0, model.DataId);
}

// Builds the text from what the model already knows. The ID listing shows the last ScanSaveIds, so
// scan first if the folder may have changed; older save folders are looked up afresh. Lines added
// here end in CRLF, and the heading adds the program folder and the source of the settings.
std::u16string BuildSaveIdReport(const SettingsModel& model, bool with_heading) {
  std::u16string out;
  auto line = [&](const std::u16string& text) { out += text + u"\r\n"; };
  if (with_heading) {
    line(u"Kelvane セーブデータ ID の確認");
    line(u"exe のフォルダ: " + Utf8ToWide(TrimSeparators(model.GameFolder())));
    // Stays in place when SaveSettingsSource is none of 1 to 3.
    std::u16string source = u"不明";
    if (model.SaveSettingsSource == 1) source = u"Config スクリプト（" + Utf8ToWide(model.ScriptConfigPath) + u"）";
    else if (model.SaveSettingsSource == 2) source = u"config.ini";
    else if (model.SaveSettingsSource == 3) source = u"既定値";
    line(u"セーブ設定の元: " + source);
    if (!model.PackError.empty()) line(u"パックの中の Config を読めません（保存しません）: " + Utf8ToWide(model.PackError));
  }
  line(saveid::DescribeWorkDataId(Utf8ToWide(model.DataId)));
  if (model.ScriptIdRejectedLength > 0) {
    line(u"注意: Config の System.setSaveDataId の ID が長すぎます（" +
         torvex::AsciiToWide(torvex::FormatInt(static_cast<std::int64_t>(model.ScriptIdRejectedLength))) +
         u" バイト。上限 1024 バイト）。エンジンはその ID を断り、前の ID のまま動きます（このツールも同じ扱いで確認します）");
  }
  if (model.ScriptIdNotLiteral) {
    line(u"注意: Config の System.setSaveDataId の引数が式です。ツールでは値が分からないので、その行は読みません（文字列で書いてください）");
  }
  line(u"今の保存先: " + Utf8ToWide(model.SaveFolder));
  out += saveid::FormatSaveIdListing(model.IdScan, Utf8ToWide(model.DataId), with_heading ? 1000 : 40, with_heading);
  if (model.SystemDataOtherId) {
    line(u"systemdata.dat は別のデータ ID " + saveid::QuoteForDisplay(model.SystemDataOtherIdValue, 60) +
         u" の物です。このツールは読みません・保存しません（ゲームは起動の時に systemdata.dat.otherid-日時 へ寄せて、新しく始めます）");
  }
  const std::vector<std::string> older = ListOlderLayoutSaves(model);
  if (!older.empty()) {
    line(u"古い保存先（前の版のツールがデータ ID のフォルダに置いた物。エンジンは読みません）:");
    for (const std::string& folder : older) line(u"  " + Utf8ToWide(folder));
    line(u"  Ostrel の「古い保存先からコピーする」で、今の保存先へコピーできます");
  } else if (with_heading) {
    line(u"古い保存先: なし");
  }
  return out;
}

std::vector<std::string> ListOlderLayoutSaves(const SettingsModel& model) {
  std::vector<std::string> out;
  // Without a data ID there is no old folder to look for, so the list is empty.
  if (model.DataId.empty()) return out;
  savemanager::GameSaveSettings settings;
  settings.BrandName = model.Edit.BrandName;
  settings.GameName = model.Edit.GameName;
  settings.SaveRoot = model.ScriptSaveRoot;
  settings.SaveDataID = model.DataId;
  settings.SaveFolder = model.ScriptSaveFolderName;
  for (const savemanager::OldSaveLocation& location :
       savemanager::FindOldSaveLocations(settings, model.SaveFolder, model.DefaultSaveFolder)) {
    out.push_back(location.folder);
  }
  return out;
}

// Lays a settings text over the record: fields the text does not name keep their value. Returns
// how many were taken, so a text with fps, vsync and two game variables gives 4, and 0 means that
// parsing failed or nothing was named. Variables go to vars, which is emptied even on failure; the
// caller decides whether to put them in the record.
int ApplyAuthorDefaults(std::string_view text, SettingsRecord* r, std::vector<torvex::SavedVar>* vars) {
  vars->clear();
  torvex::SettingsTextRecord parsed;
  if (!torvex::ParseSettingsText(text, &parsed)) return 0;
  int taken = 0;
  // Generic because the fields have different types; it copies and counts a field only when the
  // text contained it.
  auto take = [&](const auto& field, auto* out) {
    if (!field.present) return;
    *out = field.value;
    ++taken;
  };
  take(parsed.target_monitor_index, &r->TargetMonitorIndex);
  take(parsed.screen_mode, &r->ScreenMode);
  take(parsed.window_mode, &r->WindowMode);
  take(parsed.cubic_strength, &r->CubicStrength);
  take(parsed.lanczos_lobes, &r->LanczosLobes);
  take(parsed.multi_core, &r->MultiCore);
  take(parsed.core_count, &r->CoreCount);
  take(parsed.render_width, &r->RenderWidth);
  take(parsed.render_height, &r->RenderHeight);
  take(parsed.scale_mode, &r->ScaleMode);
  take(parsed.content_aspect_mode, &r->ContentAspectMode);
  take(parsed.menu_bar_mode, &r->MenuBarMode);
  take(parsed.startup_dialog, &r->StartupDialog);
  take(parsed.fps, &r->FPS);
  take(parsed.top_most, &r->TopMost);
  take(parsed.client_width, &r->ClientWidth);
  take(parsed.client_height, &r->ClientHeight);
  take(parsed.vsync, &r->VSync);
  take(parsed.gpu_preference, &r->GpuPreference);
  take(parsed.gpu_adapter, &r->GpuAdapter);
  take(parsed.font_family, &r->FontFamily);
  take(parsed.font_quality, &r->Quality);
  take(parsed.font_bold, &r->Bold);
  take(parsed.font_drop_shadow, &r->DropShadow);
  take(parsed.font_outline, &r->Outline);
  take(parsed.font_outline_emphasis, &r->OutlineEmphasis);
  take(parsed.style_color, &r->StyleColor);
  for (const auto& [name, value] : parsed.game_config) {
    vars->push_back({name, value});
    ++taken;
  }
  return taken;
}

// Puts display, performance and font settings back to built-in values and then lays the author's
// defaults over them. Save identity, config.ini values and game variables are not reset. Nothing
// is written until Save.
void ResetToDefaults(SettingsModel* model, SettingsRecord* record) {
  const SettingsRecord defaults;
  record->ScreenMode = defaults.ScreenMode;
  record->WindowMode = defaults.WindowMode;
  record->CubicStrength = defaults.CubicStrength;
  record->LanczosLobes = defaults.LanczosLobes;
  record->MultiCore = defaults.MultiCore;
  record->CoreCount = defaults.CoreCount;
  record->TargetMonitorIndex = defaults.TargetMonitorIndex;
  record->ScaleMode = defaults.ScaleMode;
  record->ContentAspectMode = defaults.ContentAspectMode;
  record->MenuBarMode = defaults.MenuBarMode;
  record->RenderWidth = defaults.RenderWidth;
  record->RenderHeight = defaults.RenderHeight;
  record->VSync = defaults.VSync;
  record->GpuPreference = defaults.GpuPreference;
  record->GpuAdapter = defaults.GpuAdapter;
  // Config.txt is applied further down, so an author's value for the dialog still wins over this
  // one.
  record->StartupDialog = 1;  // the reset turns the start-up dialog on
  record->FPS = defaults.FPS;
  record->TopMost = defaults.TopMost;
  record->ClientWidth = defaults.ClientWidth;
  record->ClientHeight = defaults.ClientHeight;
  record->FontFamily = defaults.FontFamily;
  record->Quality = defaults.Quality;
  record->Bold = defaults.Bold;
  record->DropShadow = defaults.DropShadow;
  record->Outline = defaults.Outline;
  record->OutlineEmphasis = defaults.OutlineEmphasis;
  record->StyleColor = defaults.StyleColor;
  // Needed only for the call: the author's variables are dropped here and the record keeps its
  // own.
  std::vector<torvex::SavedVar> vars;
  if (!model->AuthorConfigText.empty()) ApplyAuthorDefaults(model->AuthorConfigText, record, &vars);
  // The fonts now hold defaults and not a saved choice; Save sets this again once it has written a
  // font change.
  model->FontSaved = false;
}

// Returns full paths with the newest first. Other files in the backup folder are passed over, and
// an unset SaveFolder gives an empty list.
std::vector<std::string> ListSystemDataBackups(const SettingsModel& model) {
  std::vector<std::string> out;
  if (model.SaveFolder.empty()) return out;
  const std::string folder = model.SaveFolder + "backup/";
  for (const std::string& path : torvex::ListFiles(folder, "*")) {
    if (torvex::DirectoryExists(path)) continue;
    if (torvex::IsSystemDataBackupName(torvex::GetFileName(path))) out.push_back(path);
  }
  // The paths share one folder, so the stamp in the name decides, and descending text order means
  // newest first.
  std::sort(out.begin(), out.end(), std::greater<>());
  return out;
}

// Having nothing to copy counts as success, so true does not prove that a backup exists: out_path
// is filled only when a copy was made.
bool CreateSystemDataBackup(const SettingsModel& model, std::string* out_path) {
  out_path->clear();
  if (model.SaveFolder.empty()) return true;
  const std::string source = model.SaveFolder + "systemdata.dat";
  if (!IsExistingFile(source)) return true;
  const std::string folder = model.SaveFolder + "backup/";
  if (!torvex::CreateFolderTree(folder)) return false;
  const std::string target = folder + "systemdata." + BackupStamp() + ".bak";
  if (!torvex::CopyFileUtf8(source, target)) return false;
  *out_path = target;
  // Listed after the copy, so the new backup takes one of the places. With 12 backups found,
  // indexes 10 and 11, the two oldest, are removed. A removal that fails does not change the
  // result.
  const std::vector<std::string> backups = ListSystemDataBackups(model);
  for (std::size_t i = kKeptBackups; i < backups.size(); ++i) torvex::RemoveFile(backups[i]);
  return true;
}

// Replaces systemdata.dat with the chosen backup and reloads it into Edit. The path must name an
// existing file. False means the restore did not take place.
bool RestoreSystemDataBackup(SettingsModel* model, const std::string& path) {
  if (path.empty() || !IsExistingFile(path)) return false;
  if (model->SaveFolder.empty()) model->SaveFolder = model->GameFolder() + "save/";
  if (!torvex::CreateFolderTree(model->SaveFolder)) return false;
  const std::string target = model->SaveFolder + "systemdata.dat";
  // The present file is copied aside first, and if that copy fails the restore stops before
  // overwriting it. The different ending tells it from the backups that Save makes.
  if (IsExistingFile(target)) {
    const std::string folder = model->SaveFolder + "backup/";
    if (!torvex::CreateFolderTree(folder) ||
        !torvex::CopyFileUtf8(target, folder + "systemdata." + BackupStamp() + ".before-restore.bak")) {
      return false;
    }
  }
  if (!torvex::CopyFileUtf8(path, target)) return false;
  model->StorageFormat = DetectFormat(model->SaveFolder);
  // The runtime must point at this folder before the load below, as SaveFolder may only just have
  // been set.
  torvex::SetSaveRedirect(true, model->SaveFolder);
  SystemDataLoadFlags flags;
  LoadSettingsFromSystemData(&model->Edit, &flags);
  model->FontSaved = flags.fontSaved;
  model->GameConfigLoaded = flags.gameConfigLoaded;
  // The restored values are already on disk, so they become the baseline and are not written again
  // by the next Save.
  model->LoadedRecord = model->Edit;
  return true;
}

}  // namespace torvex_tools::settings
