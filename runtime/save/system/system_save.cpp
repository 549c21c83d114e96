/*
 * Creates, loads, converts and rewrites the system save, moving a SystemSaveData record between
 * the file and the caller's display settings. LoadSystemDataFile tries the cache, then picks the
 * container or the text reader by the first four bytes; WriteSystemDataFile picks the form by its
 * mode, after taking over from the file on disk the sections the record lacks. The bits of
 * presenceMask say which sections of a record count, so fields without their bit are ignored on
 * load. When a load fails, the ensure, load and save calls back up the unreadable file first and
 * then turn to the backups. The write mode and the operation tag are shared by these calls and
 * stay set between them.
 */
#include "runtime/save/system/system_save.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <sys/time.h>

#include "platform/clock.h"
#include "platform/debug_output.h"
#include "platform/files.h"
#include "platform/text.h"
#include "runtime/core/diag_log.h"
#include "runtime/core/exit_codes.h"
#include "runtime/core/localization.h"
#include "runtime/core/log_file_rotation.h"
#include "runtime/save/location/save_identity.h"
#include "runtime/save/location/save_location.h"
#include "runtime/save/system/data_id_separation.h"
#include "runtime/save/system/sdat_container.h"
#include "runtime/save/system/system_save_files.h"
#include "runtime/save/system/system_save_text.h"

namespace torvex {
namespace {

// SetSaveDataMode changes this before it looks at any file, so later writes use the new mode even
// when the conversion of the present file is put off or fails.
int g_write_mode = kWriteModeText;
const char* g_operation_tag = "?";

// Bit masks for presenceMask. The display bits are contained in the new-file mask: 0x800FF0 &
// 0xF4FFFF is still 0x800FF0, so a new file already marks what SaveSystemSave later sets.
constexpr std::uint32_t kNewFileMask = 0xF4FFFF;
constexpr std::uint32_t kDisplaySectionBits = 0x800FF0;

bool IsSdat(const std::vector<std::uint8_t>& bytes, std::size_t min_size) {
  // The size test comes first and guards the four reads, so min_size must be at least 4. FileForm
  // asks for 6 because it goes on to read bytes[5].
  return bytes.size() >= min_size && bytes[0] == 'S' && bytes[1] == 'D' && bytes[2] == 'A' && bytes[3] == 'T';
}

std::string SaveRootFilePath() { return GetProgramFolder() + "system_save_root.ini"; }

void SetIdentity(SystemSaveData* record) {
  record->SaveRoot = GetSaveRootKind();
  record->BrandName = GetSaveBrandName();
  record->GameName = GetSaveGameName();
  record->SaveDataID = GetSaveDataId();
}

bool CreateCurrentSaveFolder() {
  return CreateFolderTree(GetSaveFolderForKind(GetSaveRootKind(), GetSaveBrandName(), GetSaveGameName()));
}

// Form of the file on disk: 1 crypto, 2 compressed, 0 anything else.
int FileForm(std::string_view path) {
  std::vector<std::uint8_t> bytes;
  // An unreadable file gives 0 just as a text file does. SetSaveDataMode compares the result
  // directly with a write mode, so the numbers returned here and the kWriteMode constants have to
  // stay in step.
  if (!ReadSystemSaveFileBytes(path, &bytes) || !IsSdat(bytes, 6)) return 0;
  if (bytes[5] == 1) return 1;
  if (bytes[5] >= 2 && bytes[5] <= 4) return 2;
  return 0;
}

// An empty record (an empty or zeroed file, a file without sections) must
// never replace the good .bak of the packed forms.
bool EmptyBesideBak(std::string_view path, const SystemSaveData& record) {
  // Without a .bak an empty record is accepted, since there is nothing better to fall back to.
  return record.presenceMask == 0 && HasSystemSaveBak(path);
}

bool RestoreRecord(std::string_view path, SystemSaveData* restored) {
  restored->Reset();
  // The order matters: the .bak is tried only when no bad backup could be restored.
  return RestoreFromBadBackups(path, restored) || RestoreFromBak(path, restored);
}

}  // namespace

int GetSystemSaveWriteMode() { return g_write_mode; }
// Keeps the pointer and not a copy, so the text must live as long as it is the current tag, as a
// string literal does. Null becomes "?" because the log lines pass the tag to %s and to a string
// concatenation.
void SetSystemSaveOperationTag(const char* tag) { g_operation_tag = tag ? tag : "?"; }
const char* GetSystemSaveOperationTag() { return g_operation_tag; }

void SystemSaveDebugLog(const char* utf8_line) {
  if (!utf8_line || !*utf8_line || !DiagLog::IsEnabled()) return;
  DiagLog::Write(utf8_line);
  const std::string folder = GetProgramFolder();
  if (folder.empty()) return;
  const std::string path = folder + "systemsave_debug.log";
  // The log is bounded as the engine's other logs are: a line that would
  // take it past their size sets it aside as systemsave_debug.old.log.
  std::error_code error;
  const std::uintmax_t bytes = std::filesystem::file_size(path, error);
  // The time prefix written below takes 15 bytes, as in "[12:34:56.789] ", so 16 covers it with
  // one to spare. A file that does not exist yet sets error, which skips the rotation and lets
  // fopen create it.
  if (!error && LogFileIsFull(bytes, std::strlen(utf8_line) + 16, kLogFileMaxBytes)) SetAsideFullLogFile(path);
  std::FILE* file = std::fopen(path.c_str(), "ab");
  if (!file) return;
  timeval now{};
  gettimeofday(&now, nullptr);
  std::tm local{};
  const std::time_t seconds = now.tv_sec;
  localtime_r(&seconds, &local);
  // No line end is added here, so the caller's line has to bring its own.
  std::fprintf(file, "[%02d:%02d:%02d.%03d] %s", local.tm_hour, local.tm_min, local.tm_sec,
               static_cast<int>(now.tv_usec / 1000), utf8_line);
  std::fclose(file);
}

void SystemSaveDebugLogf(const char* format, ...) {
  if (!DiagLog::IsEnabled()) return;
  // A longer line is cut to 511 bytes plus the terminator.
  char buffer[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, sizeof(buffer), format, args);
  va_end(args);
  SystemSaveDebugLog(buffer);
}

// Writes *out only on success, so the caller's record keeps its content when this returns false.
// The data id check runs on each call, ahead of the cache.
bool LoadSystemDataFile(std::string_view path, SystemSaveData* out) {
  CheckDataIdBeforeLoad(path);
  if (IsSystemSaveCacheValid(path) && !EmptyBesideBak(path, CachedSystemSaveRecord())) {
    *out = CachedSystemSaveRecord();
    return true;
  }
  std::vector<std::uint8_t> bytes;
  const bool read = ReadSystemSaveFileBytes(path, &bytes);
  // A failed read counts as not binary, so the text reader then decides whether the load fails.
  const bool binary = read && IsSdat(bytes, 4);
  SystemSaveData record;
  record.Reset();
  const bool ok = binary ? ReadSdatContainer(path, &record) : ReadSystemDataText(path, &record);
  if (!ok) {
    SystemSaveDebugLogf("[SystemSave] 読取失敗 二進=%d バイト数=%d path=\"%.*s\"\n", binary ? 1 : 0,
                        static_cast<int>(bytes.size()), static_cast<int>(path.size()), path.data());
    return false;
  }
  if (EmptyBesideBak(path, record)) {
    // Dropping the cache makes the next load read the file again instead of meeting the same empty
    // record.
    InvalidateSystemSaveCache(true);
    DebugPrintf("[SystemSave] systemdata holds no section; treated as unreadable (a .bak exists) path=\"%.*s\"\n",
                static_cast<int>(path.size()), path.data());
    return false;
  }
  if (!binary) UpdateSystemSaveCache(path, record, nullptr);
  *out = std::move(record);
  return true;
}

// A bit left out of the record means "keep what the file has", not "delete the section". When the
// file is missing or cannot be loaded, the record stays as it is.
void FillMissingSectionsFromFile(std::string_view path, SystemSaveData* record) {
  if (!IsExistingFileW(path)) return;
  SystemSaveData file;
  file.Reset();
  if (!LoadSystemDataFile(path, &file)) return;
  // With a record mask of 0x800FF0 and a file mask of 0xF4FFFF, the first two terms leave
  // 0x74F00F. Sections present in both are not in it, so the record's own values win.
  const std::uint32_t missing = file.presenceMask & ~record->presenceMask & kAllSystemSaveBits;
  // HasVarSnapGlobal has to remain the highest section bit; a section above it would not be
  // visited.
  for (std::uint32_t bit = 1; bit <= HasVarSnapGlobal; bit <<= 1) {
    if (missing & bit) CopySystemSaveSection(file, bit, record);
  }
  if (missing) SystemSaveDebugLogf("[SystemSave] 補完 欠けていた区画=0x%08X を既存ファイルから戻した\n", missing);
}

namespace {
std::function<void(const std::string&)>& RefusalNotice() {
  // Built on first use, so the setter works even when called during static initialisation.
  static std::function<void(const std::string&)> notice;
  return notice;
}
}  // namespace

void SetSystemSaveRefusalNotice(std::function<void(const std::string& text)> notice) {
  RefusalNotice() = std::move(notice);
}

void TellSystemSaveWriteRefused(std::string_view reason) {
  const std::string line = std::string("[SystemSave] 書込を断りました tag=") + g_operation_tag + ": " +
                           std::string(reason.substr(0, 300)) + "（前のファイルはそのまま）\n";
  DiagLog::Write(line);
  // A write retried every frame or second tells the player once a while.
  static std::uint64_t last_notice_ms = 0;
  const std::uint64_t now = NowMs();
  // A notice at 50000 ms silences refusals up to 59999; the one at 60000 is told again. Zero
  // stands for no notice so far. The log line above is written for each refusal regardless.
  if (last_notice_ms != 0 && now - last_notice_ms < 10000) return;
  last_notice_ms = now;
  if (RefusalNotice()) {
    RefusalNotice()(Localize("systemsave.refused", "設定と記録を保存できませんでした（前の保存はそのまま）"));
  }
}

bool WriteSystemDataFile(std::string_view path, const SystemSaveData& record, int mode) {
  // The sections are filled in on a copy, so the caller's record is unchanged by a write.
  SystemSaveData copy = record;
  FillMissingSectionsFromFile(path, &copy);
  SystemSaveDebugLogf("[SystemSave] 書込 tag=%s mode=%d mask=0x%08X 設定%d件 旗%d件 path=\"%.*s\"\n", g_operation_tag,
                      mode, copy.presenceMask, static_cast<int>(copy.GameConfigVars.size()),
                      static_cast<int>(copy.PersistFlags.size()), static_cast<int>(path.size()), path.data());
  if (mode == kWriteModeText) {
    // An empty mask would select no section, so it is widened to the low 24 bits.
    const bool ok = WriteSystemDataText(path, copy, copy.presenceMask ? copy.presenceMask : 0xFFFFFF);
    // Done after a failed write too, so the next load looks at the file itself.
    InvalidateSystemSaveCache(true);
    return ok;
  }
  return WriteSdatContainer(path, copy, mode);
}

// Tries in turn the present file, its backups, the file at the legacy path and a new record.
// restored_out may be null and is only ever set to true, so the caller must initialise it.
bool EnsureSystemSaveExists(const DisplayConfig& display, bool startup_dialog, int target_monitor_index,
                            bool* restored_out) {
  SetSystemSaveOperationTag("EnsureSystemSaveExists");
  if (!CreateCurrentSaveFolder()) return false;
  const std::string path = GetSystemDataPath();
  RemoveLeftoverWriteTemps(path);
  if (IsExistingFileW(path)) {
    SystemSaveData loaded;
    loaded.Reset();
    if (LoadSystemDataFile(path, &loaded)) {
      DeleteFileIfExists(SaveRootFilePath());
      return true;
    }
    DebugOut("[SystemSave] EnsureSystemSaveExists: load failed, will try restore\n");
    // Has to come before the rewrite or recreation below, which puts new bytes at this path.
    BackupBadSystemData(path, "load");
    SystemSaveData restored;
    if (RestoreRecord(path, &restored)) {
      if (WriteSystemDataFile(path, restored, g_write_mode)) {
        DebugOut("[SystemSave] EnsureSystemSaveExists: restored from backup and rewritten\n");
        if (restored_out != nullptr) *restored_out = true;
        DeleteFileIfExists(SaveRootFilePath());
        return true;
      }
      DebugOut("[SystemSave] EnsureSystemSaveExists: restore rewrite failed\n");
    }
    DebugOut("[SystemSave] EnsureSystemSaveExists: restore not available, will recreate\n");
  }
  const std::string legacy = GetProgramFolder() + "save/systemdata.dat";
  // When the save folder is the legacy one, both names mean the same file, and copying then
  // removing it would delete the save. The comparison ignores case.
  if (!EqualsNoCase(legacy, path) && IsExistingFileW(legacy)) {
    if (CopyFileVerified(legacy, path)) {
      // The old file goes only after the copy has succeeded; if the copy fails, it stays and a new
      // record is written instead.
      RemoveFile(legacy);
      DebugOut("[SystemSave] systemdata.dat migrated from legacy fixed path\n");
      return true;
    }
    DebugOut("[SystemSave] systemdata.dat migrate failed (CopyFileW)\n");
  }
  SystemSaveData record;
  record.Reset();
  record.presenceMask = kNewFileMask;
  SetIdentity(&record);
  // A negative index, such as -1, is stored as 0. SaveSystemSave stores the index as given.
  record.TargetMonitorIndex = target_monitor_index < 0 ? 0 : target_monitor_index;
  // Empty names leave the values that Reset gave. The scaling filter travels in the WindowMode
  // field here, and the load and save calls use the same pairing.
  if (!display.screen_mode.empty()) record.ScreenMode = display.screen_mode;
  if (!display.scaling_filter.empty()) record.WindowMode = display.scaling_filter;
  record.CubicStrength = display.cubic_strength;
  record.MultiCore = display.multi_core ? 1 : 0;
  record.CoreCount = display.core_count;
  record.RenderWidth = display.render_width;
  record.RenderHeight = display.render_height;
  record.StartupDialog = startup_dialog ? 1 : 0;
  if (WriteSystemDataFile(path, record, g_write_mode)) {
    DeleteFileIfExists(SaveRootFilePath());
    return true;
  }
  DebugOut("[SystemSave] EnsureSystemSaveExists: write failed\n");
  return false;
}

bool LoadSystemSave(DisplayConfig* display, bool* startup_dialog, int* target_monitor_index, bool* restored_out) {
  const std::string path = GetSystemDataPath();
  if (!IsExistingFileW(path)) return false;
  SystemSaveData record;
  record.Reset();
  if (!LoadSystemDataFile(path, &record)) {
    DebugOut("[SystemSave] LoadSystemSave: load failed, will try restore\n");
    BackupBadSystemData(path, "load");
    SystemSaveData restored;
    // A restored record counts only once it has been written back; if that fails, the caller's
    // settings stay untouched.
    if (!RestoreRecord(path, &restored) || !WriteSystemDataFile(path, restored, g_write_mode)) return false;
    record = restored;
    DebugOut("[SystemSave] LoadSystemSave: restored from backup\n");
    if (restored_out != nullptr) *restored_out = true;
  }
  // Sections without their bit leave the caller's value alone, so the arguments should hold
  // defaults on entry.
  const std::uint32_t mask = record.presenceMask;
  if (mask & HasTargetMonitor) *target_monitor_index = record.TargetMonitorIndex;
  if (mask & HasScreenMode) display->screen_mode = record.ScreenMode;
  if (mask & HasWindowMode) display->scaling_filter = record.WindowMode;
  if (mask & HasCubicStrength) display->cubic_strength = record.CubicStrength;
  if (mask & HasLanczosLobes) display->lanczos_lobes = record.LanczosLobes;
  if (mask & HasMultiCore) display->multi_core = record.MultiCore != 0;
  if (mask & HasCoreCount) display->core_count = record.CoreCount;
  if (mask & HasRenderSize) {
    display->render_width = record.RenderWidth;
    display->render_height = record.RenderHeight;
  }
  if (mask & HasStartupDialog) *startup_dialog = record.StartupDialog != 0;
  return true;
}

// Changes the record that is already on disk instead of starting afresh, so sections other than
// the display ones are carried over.
bool SaveSystemSave(const DisplayConfig& display, bool startup_dialog, int target_monitor_index) {
  SetSystemSaveOperationTag("SaveSystemSave");
  if (!CreateCurrentSaveFolder()) return false;
  const std::string path = GetSystemDataPath();
  SystemSaveData record;
  record.Reset();
  bool loaded = false;
  if (IsExistingFileW(path)) {
    loaded = LoadSystemDataFile(path, &record);
    if (!loaded) {
      DebugOut("[SystemSave] SaveSystemSave: load failed, will backup and recreate\n");
      BackupBadSystemData(path, "save");
      loaded = RestoreBakForRewrite(path, &record);
    }
  }
  if (!loaded) {
    record.Reset();
    record.presenceMask = 0;
    SetIdentity(&record);
    // Only identity is marked at this point; the display bits follow below, and the rest stays
    // unmarked so that unset fields do not pass for saved ones.
    record.presenceMask |= kIdentityBits;
  }
  record.TargetMonitorIndex = target_monitor_index;
  record.ScreenMode = display.screen_mode;
  record.WindowMode = display.scaling_filter;
  record.CubicStrength = display.cubic_strength;
  record.LanczosLobes = display.lanczos_lobes;
  record.MultiCore = display.multi_core ? 1 : 0;
  record.CoreCount = display.core_count;
  record.RenderWidth = display.render_width;
  record.RenderHeight = display.render_height;
  record.StartupDialog = startup_dialog ? 1 : 0;
  record.presenceMask |= kDisplaySectionBits;
  const bool ok = WriteSystemDataFile(path, record, g_write_mode);
  if (!ok) DebugOut("[SystemSave] SaveSystemSave: write failed\n");
  return ok;
}

void SetSaveDataMode(int mode) {
  g_write_mode = mode;
  // Inside a run of the Config script the location may still change: the
  // file is moved at the end of the run and takes the new form when next
  // written.
  if (IsSaveLocationBatchOpen()) return;
  const std::string path = GetSystemDataPath();
  if (!IsExistingFileW(path)) return;
  const int form = FileForm(path);
  if (form == mode) return;
  if (form == 0) {
    SystemSaveData text;
    text.Reset();
    // Read with the text reader directly, because the redirect has to be recognised before the
    // file is loaded for conversion and rewritten.
    if (ReadSystemDataText(path, &text) && (text.presenceMask & HasSaveRedirect) && !text.SaveRedirectPath.empty()) {
      return;  // a redirect stub stays as it is
    }
  }
  SystemSaveData record;
  record.Reset();
  // A file that cannot be loaded is left as it is, without backup or restore.
  if (!LoadSystemDataFile(path, &record)) return;
  // The new form replaces the old file in one step; the old one is never
  // deleted first.
  if (!WriteSystemDataFile(path, record, mode)) DebugOut("[SystemSave] SetSaveDataMode: convert failed\n");
}

// An empty word selects text; "c" and "z" match in either case. Any other word returns false and
// leaves the mode unchanged.
bool SetSaveDataModeFromString(std::string_view word) {
  const std::string w = AsciiToLower(word);
  if (w.empty()) {
    SetSaveDataMode(kWriteModeText);
  } else if (w == "c") {
    SetSaveDataMode(kWriteModeCrypto);
  } else if (w == "z") {
    SetSaveDataMode(kWriteModeCompressed);
  } else {
    return false;
  }
  return true;
}

bool StartUpSystemSave(DisplayConfig* display, bool* startup_dialog, int* target_monitor_index) {
  SeparateOtherDataIdSystemData();
  // The result is not needed: if no file could be made, LoadSystemSave finds none and returns
  // false.
  EnsureSystemSaveExists(*display, *startup_dialog, *target_monitor_index);
  return LoadSystemSave(display, startup_dialog, target_monitor_index);
}

int RunSystemSaveSmokeTest(std::string_view mode_word, const SystemSaveSmokeHooks* hooks) {
  const std::string word = AsciiToLower(mode_word);
  // An empty word keeps the current mode here, although SetSaveDataModeFromString would take it as
  // text.
  if (word == "c" || word == "z") SetSaveDataModeFromString(word);
  auto before = [&](int step) {
    if (hooks && hooks->before_step) hooks->before_step(step);
  };
  DisplayConfig display;
  bool startup_dialog = true;
  int target_monitor = 0;
  before(1);
  if (!EnsureSystemSaveExists(display, startup_dialog, target_monitor)) {
    DebugOut("[SmokeTest] EnsureSystemSaveExists failed\n");
    return kExitSmokeEnsureFailed;
  }
  before(2);
  if (!LoadSystemSave(&display, &startup_dialog, &target_monitor)) {
    DebugOut("[SmokeTest] LoadSystemSave failed\n");
    return kExitSmokeLoadFailed;
  }
  before(3);
  // Writes back the values that step 2 loaded, at the current save path. Each step has its own
  // exit code, so the code tells which one failed.
  if (!SaveSystemSave(display, startup_dialog, target_monitor)) {
    DebugOut("[SmokeTest] SaveSystemSave failed\n");
    return kExitSmokeSaveFailed;
  }
  DebugOut("[SmokeTest] OK systemdata=\"" + GetSystemDataPath() + "\"\n");
  return kExitOk;
}

void ResetSystemSaveStateForTests() {
  g_write_mode = kWriteModeText;
  g_operation_tag = "?";
  InvalidateSystemSaveCache(true);
  ResetDataIdCheckForTests();
  ResetSdatStateForTests();
}

}  // namespace torvex
