/*
 * Builds the save folder path from one process-wide set of settings: root kind, brand, game,
 * folder name and an optional redirect. A request picks the base folder for the kind from the
 * program folder or the XDG folders, appends a sub-path of cleaned names and ends it with '/'.
 * Kind 0 first passes a cached write test and can move to the roaming folder. The settings carry
 * no lock, while the write-test cache and the list of logged names have a mutex each. Paths are
 * worked out afresh at every request, so a changed setting shows in the next one.
 */
#include "runtime/save/location/save_location.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <system_error>
#include <vector>

#include "platform/clock.h"
#include "platform/debug_output.h"
#include "platform/files.h"
#include "platform/text.h"
#include "runtime/core/diag_log.h"
#include "runtime/save/system/system_save_files.h"

namespace torvex {
namespace {

constexpr char kSystemDataName[] = "systemdata.dat";

struct SaveLocationState {
  std::int32_t root_kind = 0;
  std::u16string brand = u"TORVEX";
  std::u16string game = u"GameEngine";
  std::u16string data_id;
  std::u16string folder_name = u"save";
  bool redirect_active = false;
  std::string redirect_folder;
  // Set at the first migration attempt, whatever its outcome, so EnsureSaveFolderExists tries once
  // per process.
  bool local_appdata_migrated = false;
  // Takes the place of the executable's folder while not empty.
  std::string program_folder_override;
};

SaveLocationState& State() {
  static SaveLocationState state;
  return state;
}

// The write-test map, under its mutex.
struct SaveLocationCache {
  std::mutex mutex;
  // Keyed by the exact folder text, so "a/save" and "a/save/" would be two entries.
  std::map<std::string, bool> write_test;
};

SaveLocationCache& LocationCache() {
  static SaveLocationCache cache;
  return cache;
}

// Original names whose correction was already logged; SanitizeSaveName uses it to keep repeated
// path requests from repeating the log line.
struct SanitizerMemory {
  std::mutex mutex;
  std::vector<std::u16string> names;
};

SanitizerMemory& Sanitized() {
  static SanitizerMemory memory;
  return memory;
}

std::string EnvValue(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::string(value) : std::string();
}

std::string HomeFolder() { return EnvValue("HOME"); }

// XDG_<name>_DIR from user-dirs.dirs ("$HOME/..." or an absolute path).
std::string UserDirFromConfig(std::string_view name) {
  std::string config = EnvValue("XDG_CONFIG_HOME");
  // A relative XDG_CONFIG_HOME counts as unset, as the XDG base directory rules ask.
  if (config.empty() || config[0] != '/') {
    if (HomeFolder().empty()) return {};
    config = HomeFolder() + "/.config";
  }
  std::string text;
  if (!ReadWholeFileText(config + "/user-dirs.dirs", &text)) return {};
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    // The last line may lack its newline; pos then passes the end of the text and the loop stops.
    if (end == std::string::npos) end = text.size();
    const std::string line = Trim(std::string_view(text).substr(pos, end - pos));
    pos = end + 1;
    const std::string key = "XDG_" + std::string(name) + "_DIR=";
    if (line.compare(0, key.size(), key) != 0) continue;
    std::string value = line.substr(key.size());
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
    if (value.compare(0, 5, "$HOME") == 0) {
      if (HomeFolder().empty()) return {};
      value = HomeFolder() + value.substr(5);
    }
    // A value that is still relative ends the search with an empty result, even if the same key
    // comes again further down.
    if (!value.empty() && value[0] == '/') return value;
    return {};
  }
  return {};
}

std::u16string Lower(std::u16string_view text) { return AsciiToLowerWide(text); }

// Takes no lock itself: the caller must hold the mutex of Sanitized().
bool InSanitizerMemory(std::u16string_view name) {
  for (const std::u16string& entry : Sanitized().names) {
    if (entry == name) return true;
  }
  return false;
}

std::string StripTrailingSlashes(std::string_view path) {
  std::string copy(path);
  while (copy.size() > 1 && (copy.back() == '/' || copy.back() == '\\')) copy.pop_back();
  return copy;
}

// Creates and removes a probe file in the folder (or its parent when the
// folder does not exist yet).
bool ProbeWritable(std::string_view folder, int* error) {
  std::string probe_dir = StripTrailingSlashes(folder);
  if (!IsExistingDirectory(probe_dir)) {
    // The save folder is often not there yet, so the test moves up one level: "/opt/game/save" is
    // tested in "/opt/game". It climbs no further, so a missing parent makes the open fail and
    // counts as not writable.
    const std::size_t slash = probe_dir.find_last_of('/');
    probe_dir = slash == std::string::npos ? std::string(".") : probe_dir.substr(0, slash == 0 ? 1 : slash);
  }
  char name[96];
  std::snprintf(name, sizeof(name), "/~torvex_write_test_%lu_%llu.tmp", static_cast<unsigned long>(getpid()),
                static_cast<unsigned long long>(NowUs()));
  // The root folder is dropped here because the probe name brings its own leading '/'.
  const std::string probe = (probe_dir == "/" ? std::string() : probe_dir) + name;
  // O_EXCL makes the open fail when the name is already taken, so the unlink below removes a file
  // this call has created and not an older one.
  const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) {
    *error = errno;
    return false;
  }
  ::close(fd);
  ::unlink(probe.c_str());
  return true;
}

// Without the known folder, saves fall back to the program folder rather than to no folder at all.
std::string KnownFolderOrProgram(KnownFolder folder) {
  std::string path;
  if (GetKnownFolderPath(folder, &path)) return path;
  return GetProgramFolder();
}

}  // namespace

std::string EnsureTrailingSlash(std::string_view path) {
  std::string result(path);
  if (!result.empty() && result.back() != '/') result += '/';
  return result;
}

std::string ToForwardSlashes(std::string_view path) {
  std::string result(path);
  for (char& c : result) {
    if (c == '\\') c = '/';
  }
  return result;
}

bool IsExistingDirectory(std::string_view path) {
  if (path.empty()) return false;
  std::error_code ec;
  // Building the path from char8_t marks the bytes as UTF-8, and the error_code overload turns a
  // failed lookup into false instead of an exception.
  return std::filesystem::is_directory(std::filesystem::path(std::u8string(path.begin(), path.end())), ec);
}

std::string GetProgramFolder() {
  const SaveLocationState& state = State();
  if (!state.program_folder_override.empty()) return EnsureTrailingSlash(state.program_folder_override);
  const std::string folder = GetExeDirectory();
  // An unknown executable folder stays empty and does not become "/", which would send the joined
  // paths to the file system root.
  return folder.empty() ? std::string() : EnsureTrailingSlash(folder);
}

void SetProgramFolderForTests(std::string_view folder) { State().program_folder_override = std::string(folder); }

std::string GetXdgUserFolder(std::string_view name) { return UserDirFromConfig(name); }

// An environment variable wins if it holds an absolute path; otherwise a default below HOME is
// used. Documents also asks user-dirs.dirs between the two.
bool GetKnownFolderPath(KnownFolder folder, std::string* path) {
  path->clear();
  std::string result;
  switch (folder) {
    case KnownFolder::kDocuments:
      result = EnvValue("XDG_DOCUMENTS_DIR");
      if (result.empty() || result[0] != '/') result = UserDirFromConfig("DOCUMENTS");
      if (result.empty() && !HomeFolder().empty()) result = HomeFolder() + "/Documents";
      break;
    case KnownFolder::kRoamingAppData:
      result = EnvValue("XDG_DATA_HOME");
      if ((result.empty() || result[0] != '/') && !HomeFolder().empty()) result = HomeFolder() + "/.local/share";
      break;
    case KnownFolder::kLocalAppData:
      result = EnvValue("XDG_STATE_HOME");
      if ((result.empty() || result[0] != '/') && !HomeFolder().empty()) result = HomeFolder() + "/.local/state";
      break;
  }
  // Catches what the cases above let through, such as a relative HOME, or a relative variable with
  // no HOME to replace it. The output was cleared at the start, so it stays empty on failure.
  if (result.empty() || result[0] != '/') {
    DebugOut("[SystemSave] SHGetKnownFolderPath failed hr=0x80004005\n");
    return false;
  }
  *path = EnsureTrailingSlash(ToForwardSlashes(result));
  return true;
}

bool IsReservedDeviceName(std::u16string_view name) {
  std::string ascii;
  // Units outside 1..127 become '?', so a non-ASCII look-alike cannot match a device name and the
  // result keeps one char per unit.
  for (char16_t unit : name) ascii += (unit >= 1 && unit <= 127) ? static_cast<char>(unit) : '?';
  const std::size_t dot = ascii.find('.');
  // Just the part before the first dot counts: "CON.txt" and "con .txt" both come down to "con"
  // once the blanks are trimmed.
  if (dot != std::string::npos) ascii.resize(dot);
  while (!ascii.empty() && ascii.back() == ' ') ascii.pop_back();
  ascii = AsciiToLower(ascii);
  if (ascii == "con" || ascii == "prn" || ascii == "aux" || ascii == "nul") return true;
  if (ascii.size() == 4 && (ascii.compare(0, 3, "com") == 0 || ascii.compare(0, 3, "lpt") == 0) && ascii[3] >= '0' &&
      ascii[3] <= '9') {
    return true;
  }
  return false;
}

// Drops control characters, turns forbidden ones into '_', trims dots and blanks at the end and
// then guards device names. "Quest: One. " becomes "Quest_ One". The result can be empty, as for
// "...", and slashes pass through, so a caller that needs a single path component must replace
// them first.
std::u16string SanitizeSaveName(std::u16string_view name, std::string_view label) {
  std::u16string result;
  for (char16_t unit : name) {
    if (unit < 32 || unit == 127) continue;
    switch (unit) {
      case u'"': case u'*': case u':': case u'<': case u'>': case u'?': case u'|':
        result += u'_';
        break;
      default:
        result += unit;
    }
  }
  while (!result.empty() && (result.back() == u'.' || result.back() == u' ')) result.pop_back();
  // Runs after the trimming because that can uncover a device name: "CON." is first cut to "CON"
  // and then becomes "_CON".
  if (!result.empty() && IsReservedDeviceName(result)) result.insert(result.begin(), u'_');
  if (result == name) return result;
  {
    SanitizerMemory& memory = Sanitized();
    std::lock_guard<std::mutex> lock(memory.mutex);
    // The original name is the key and the label plays no part, so a brand and a game with the
    // same spelling are logged once between them.
    if (InSanitizerMemory(name)) return result;
    // The list stops growing at 16 names; a further changed name is still corrected, but logged at
    // each call.
    if (memory.names.size() < 16) memory.names.emplace_back(name);
  }
  const std::string line = "[SystemSave] " + std::string(label) + " の名前を使える形に直しました: \"" +
                           WideToUtf8(name) + "\" -> \"" + WideToUtf8(result) + "\"\n";
  DiagLog::Write(line);  // the diagnostic log also sends it to the debug output
  return result;
}

// Kind 0 lies beside the program and needs no product folders; the other kinds share their base
// folder with other software, so brand and game come first. An empty name is left out: brand ""
// and game "Quest" give "Quest/save/".
std::string BuildSaveSubPath(std::int32_t kind, std::u16string_view brand, std::u16string_view game) {
  const std::string folder = WideToUtf8(GetSaveFolderName());
  if (kind == 0) return folder + "/";
  std::u16string b(brand);
  std::u16string g(game);
  if (b.empty() && g.empty()) {
    b = u"TORVEX";
    g = u"GameEngine";
  }
  auto clean = [](std::u16string* name, std::string_view label) {
    if (name->empty()) return;
    for (char16_t& unit : *name) {
      // Slashes go before the sanitising so that a name stays one folder: "A/B" becomes "A_B". A
      // name of ".." loses its dots in SanitizeSaveName, so it cannot lead out of the base folder.
      if (unit == u'/' || unit == u'\\') unit = u'_';
    }
    *name = SanitizeSaveName(*name, label);
  };
  clean(&b, "System.setSaveProduct(brand)");
  clean(&g, "System.setSaveProduct(game)");
  // Both names made only of dropped characters: keep the saves under the
  // default product folder rather than directly in the base folder.
  if (b.empty() && g.empty()) {
    b = u"TORVEX";
    g = u"GameEngine";
  }
  if (!b.empty() && !g.empty()) return WideToUtf8(b) + "/" + WideToUtf8(g) + "/" + folder + "/";
  if (!b.empty()) return WideToUtf8(b) + "/" + folder + "/";
  return WideToUtf8(g) + "/" + folder + "/";
}

bool IsFolderWritable(std::string_view folder) {
  SaveLocationCache& cache = LocationCache();
  // Held through the probe as well, so two threads asking about the same folder do not both test
  // it.
  std::lock_guard<std::mutex> lock(cache.mutex);
  const std::string key(folder);
  const auto found = cache.write_test.find(key);
  // The first answer stands until ResetSaveLocationForTests, so the save folder does not switch
  // during a run when the folder's permissions change.
  if (found != cache.write_test.end()) return found->second;
  int error = 0;
  const bool writable = ProbeWritable(folder, &error);
  cache.write_test[key] = writable;
  if (!writable) {
    DebugPrintf("[SystemSave] InstallPath is not writable (err=%lu): \"%s\" -> saves go to AppData\n",
                static_cast<unsigned long>(error), key.c_str());
  }
  return writable;
}

// Works from its arguments, the folder name and the environment, and for kind 0 also from the
// write test, which may create and remove a probe file.
std::string GetSaveFolderForKind(std::int32_t kind, std::u16string_view brand, std::u16string_view game) {
  std::string folder;
  if (kind == 0) {
    folder = GetProgramFolder() + BuildSaveSubPath(0, brand, game);
    if (!IsFolderWritable(folder)) {
      std::string appdata;
      if (GetKnownFolderPath(KnownFolder::kRoamingAppData, &appdata)) {
        // The sub-path is rebuilt for the AppData kind because this base is shared: "save/"
        // becomes "TORVEX/GameEngine/save/" with the default names. If there is no roaming folder,
        // the program folder stays in use.
        folder = appdata + BuildSaveSubPath(kSaveRootAppData, brand, game);
      }
    }
  } else if (kind == 1) {
    folder = KnownFolderOrProgram(KnownFolder::kDocuments) + BuildSaveSubPath(kind, brand, game);
  } else if (kind == 3) {
    std::string documents;
    // Without a documents folder the program folder takes its place, with
    // the same sub-path as kind 1, so the save folder is one folder.
    if (GetKnownFolderPath(KnownFolder::kDocuments, &documents)) {
      folder = documents + "My Games/" + BuildSaveSubPath(kind, brand, game);
    } else {
      folder = GetProgramFolder() + BuildSaveSubPath(kind, brand, game);
    }
  } else {
    // Takes kind 2 and also any value outside 0..3.
    folder = KnownFolderOrProgram(KnownFolder::kRoamingAppData) + BuildSaveSubPath(kind, brand, game);
  }
  return EnsureTrailingSlash(ToForwardSlashes(folder));
}

std::string GetSaveFolderPath() {
  const SaveLocationState& state = State();
  // Both parts are needed: an active flag with an empty folder still gives the computed path.
  if (state.redirect_active && !state.redirect_folder.empty()) return EnsureTrailingSlash(state.redirect_folder);
  return GetSaveFolderForKind(state.root_kind, state.brand, state.game);
}

std::string GetSystemDataPath() {
  // Whoever asks is about to read or write the file: a write still on its
  // worker lands first.
  FinishSystemSaveWrites();
  return GetSaveFolderPath() + kSystemDataName;
}

bool CreateFolderTree(std::string_view path) {
  if (path.empty()) return false;
  std::string folder(path);
  if (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  // The second test accepts a folder that is already there even if the creation call reports
  // failure.
  if (CreateDirectoryTree(folder) || IsExistingDirectory(folder)) return true;
  DebugPrintf("[SystemSave] SHCreateDirectoryExW failed r=%d dir=\"%s\"\n", errno, folder.c_str());
  return false;
}

bool EnsureSaveFolderExists() {
  SaveLocationState& state = State();
  if (!state.local_appdata_migrated && state.root_kind == kSaveRootAppData) {
    // Set before the work, so a failed attempt is not repeated at each save. While another root
    // kind is in use the flag stays clear, and a later change to AppData still migrates.
    state.local_appdata_migrated = true;
    std::string local;
    std::string roaming;
    if (GetKnownFolderPath(KnownFolder::kLocalAppData, &local) &&
        GetKnownFolderPath(KnownFolder::kRoamingAppData, &roaming)) {
      const std::string sub = BuildSaveSubPath(kSaveRootAppData, state.brand, state.game);
      const std::string old_folder = local + sub;
      const std::string new_folder = roaming + sub;
      // A systemdata.dat in the roaming folder means saves already live there, and copying the
      // older local folder over them could replace newer data.
      if (IsExistingDirectory(old_folder) && !IsExistingFileW(new_folder + kSystemDataName)) {
        CreateFolderTree(new_folder);
        CopyFolderTree(old_folder, new_folder);
      }
    }
  }
  return CreateFolderTree(GetSaveFolderPath());
}

// Matches whole words without trimming, and leaves *kind as it was when it returns false. The
// local AppData words give kind 2 as well, the same as the roaming ones.
bool ParseSaveRootKind(std::u16string_view text, std::int32_t* kind) {
  const std::u16string w = Lower(text);
  if (w == u"installpath" || w == u"install" || w == u"exe" || w == u"exedir") {
    *kind = 0;
  } else if (w == u"mydocuments" || w == u"documents" || w == u"docs" || w == u"doc") {
    *kind = 1;
  } else if (w == u"appdata" || w == u"roamingappdata" || w == u"roaming" || w == u"localappdata" || w == u"local") {
    *kind = 2;
  } else if (w == u"mygamesdocuments" || w == u"mygames" || w == u"mygame" || w == u"documentsmygames" ||
             w == u"my games" || w == u"my_games") {
    *kind = 3;
  } else {
    return false;
  }
  return true;
}

// Every name returned here is read back by ParseSaveRootKind as the same kind for 0..3; other
// values are named like kind 0.
const char16_t* SaveRootKindName(std::int32_t kind) {
  switch (kind) {
    case 1: return u"MyDocuments";
    case 2: return u"AppData";
    case 3: return u"MyGamesDocuments";
    default: return u"InstallPath";
  }
}

std::int32_t GetSaveRootKind() { return State().root_kind; }
std::u16string GetSaveBrandName() { return State().brand; }
std::u16string GetSaveGameName() { return State().game; }
std::u16string GetSaveDataId() { return State().data_id; }

std::u16string GetSaveFolderName() {
  const std::u16string& name = State().folder_name;
  return name.empty() ? u"save" : name;
}

// Joins the names with '/' when both are set; with one of them empty it is the other name alone,
// without a slash.
std::u16string GetSaveProductLabel() {
  const SaveLocationState& state = State();
  if (!state.brand.empty() && !state.game.empty()) return state.brand + u"/" + state.game;
  return state.brand.empty() ? state.game : state.brand;
}

// Changes the setting in memory and moves no file. A kind outside 0..3 becomes 0, so stored kinds
// stay in range.
void SetSaveRootKind(std::int32_t kind) { State().root_kind = (kind >= 0 && kind <= 3) ? kind : 0; }

void SetSaveProduct(std::u16string_view brand, std::u16string_view game) {
  State().brand = std::u16string(brand);
  State().game = std::u16string(game);
}

void SetSaveDataIdValue(std::u16string_view id) { State().data_id = std::u16string(id); }
void SetSaveFolderName(std::u16string_view name) { State().folder_name = std::u16string(name); }

// Normalises the folder so that GetSaveFolderPath can append file names directly; an empty folder
// stays empty.
void SetSaveRedirect(bool active, std::string_view folder) {
  State().redirect_active = active;
  State().redirect_folder = EnsureTrailingSlash(ToForwardSlashes(folder));
}

bool IsSaveRedirectFlagSet() { return State().redirect_active; }

void ResetSaveLocationForTests() {
  // Also drops the program folder override, so a test must set it again after this call.
  State() = SaveLocationState{};
  {
    SaveLocationCache& cache = LocationCache();
    std::lock_guard<std::mutex> lock(cache.mutex);
    cache.write_test.clear();
  }
  std::lock_guard<std::mutex> lock(Sanitized().mutex);
  Sanitized().names.clear();
}

}  // namespace torvex
