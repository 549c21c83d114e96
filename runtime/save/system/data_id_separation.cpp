#include "runtime/save/system/data_id_separation.h"

#include "platform/files.h"
#include "platform/text.h"
#include "runtime/core/diag_log.h"
#include "runtime/save/location/save_location.h"
#include "runtime/save/system/system_save.h"
#include "runtime/save/system/system_save_files.h"

namespace torvex {
namespace {

bool g_running = false;
std::string g_last_test_key;

constexpr const char* kCompanions[] = {"readflags.dat", "gallerydata.dat"};

std::string TestKey(std::string_view path, std::u16string_view id) {
  return std::string(path) + "|" + WideToUtf8(id);
}

}  // namespace

bool IsOtherDataIdRecord(const SystemSaveData& record) {
  const std::u16string current = GetSaveDataId();
  if (current.empty()) return false;
  if (!(record.presenceMask & HasSaveDataId) || record.SaveDataID.empty()) return false;
  return record.SaveDataID != current;
}

void CheckDataIdBeforeLoad(std::string_view path) {
  if (g_running) return;
  const std::u16string id = GetSaveDataId();
  if (id.empty() || path.empty()) return;
  if (!EqualsNoCase(path, GetSystemDataPath())) return;
  if (!IsExistingFileW(path)) return;
  if (TestKey(path, id) == g_last_test_key) return;
  SeparateOtherDataIdSystemData();
}

bool SeparateOtherDataIdSystemData() {
  if (g_running) return false;
  const std::string path = GetSystemDataPath();
  const std::u16string id = GetSaveDataId();
  if (path.empty() || id.empty() || !IsExistingFileW(path)) return false;
  SystemSaveData record;
  record.Reset();
  g_running = true;
  const bool loaded = LoadSystemDataFile(path, &record);
  g_running = false;
  if (!loaded) return false;
  g_last_test_key = TestKey(path, id);
  if ((record.presenceMask & HasSaveDataId) && !record.SaveDataID.empty() && record.SaveDataID != id) {
    const bool moved = MoveOtherDataIdSystemData(path);
    InvalidateSystemSaveCache(false);
    g_last_test_key.clear();
    return moved;
  }
  return false;
}

bool MoveOtherDataIdSystemData(std::string_view path) {
  const std::string stamp = SystemSaveTimeStamp();
  const std::string base = GetDirectoryPart(path) + GetFileNamePart(path) + ".otherid-" + stamp;
  for (int k = 0; k <= 9; ++k) {
    const std::string suffix_k = k == 0 ? std::string() : "-" + std::to_string(k);
    const std::string target = base + suffix_k;
    if (FileExists(target)) continue;
    if (!MoveFileUtf8(path, target)) continue;
    DiagLog::Write("[SystemSave] systemdata.dat は別のデータ ID の物なので読みません（体験版と製品版などを分ける）。寄せた先: " +
                   target + "\n");
    MoveOtherDataIdCompanions(GetDirectoryPart(path), ".otherid-" + stamp + suffix_k);
    return true;
  }
  DiagLog::Write("[SystemSave] 別のデータ ID の systemdata.dat を寄せられませんでした（名前を変えられない置き場）\n");
  return false;
}

void MoveOtherDataIdCompanions(std::string_view folder, std::string_view suffix) {
  for (const char* name : kCompanions) {
    const std::string from = std::string(folder) + name;
    if (!IsExistingFileW(from)) continue;
    const std::string to = from + std::string(suffix);
    if (IsExistingFileW(to)) continue;
    if (MoveFileUtf8(from, to)) {
      DiagLog::Write(std::string("[SystemSave] 別のデータ ID の置き場の ") + name + " も読みません。寄せた先: " + to + "\n");
    } else {
      DiagLog::Write(std::string("[SystemSave] ") + name + " を寄せられませんでした\n");
    }
  }
}

void ResetDataIdCheckForTests() {
  g_running = false;
  g_last_test_key.clear();
}

}  // namespace torvex
