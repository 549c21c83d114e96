// The restore run. Every disk access goes through RestoreFileOps; the live
// folders change only after the backup is staged and verified and every
// current file is copied aside and verified.
#include "runtime/save/backup/restore_transaction.h"

#include <set>
#include <utility>

#include "platform/text.h"
#include "runtime/save/backup/backup_state.h"

namespace torvex {
namespace {

using saveload::RestoreFileOps;

constexpr double kMiB = 1048576.0;

struct KeptFile {
  std::string name;
  std::uint64_t size = 0;
  std::uint64_t digest = 0;
};

struct RestoreArea {
  std::string live;
  std::string staging;
  std::string kept;
  std::string name;
  std::vector<std::string> current;
  std::vector<KeptFile> keptFiles;
  std::vector<const BackupEntry*> entries;
  std::set<std::string> movedIn;  ///< folded names this run moved into the live folder
};

std::string Join(const std::string& folder, const std::string& name) { return folder + "/" + name; }

class RestoreSession final {
 public:
  RestoreSession(RestoreFileOps& ops, const RestoreParams& params) : m_ops(ops), m_params(params) {}

  RestoreOutcome Apply(const std::vector<BackupEntry>& entries);

 private:
  bool Included(const std::string& name) const { return !m_params.include || m_params.include(name); }
  std::set<std::string> IncludedFolded(const std::string& folder, bool only_included);
  bool VerifyFolder(const std::string& folder, const std::vector<const BackupEntry*>& entries, bool only_included,
                    std::string* message);
  bool SameContent(const std::string& path, std::uint64_t size, std::uint64_t digest);
  RestoreOutcome Fail(const std::string& text);
  RestoreOutcome FailAndRollBack(const std::string& text);
  bool RollBack(std::string* message);
  void RemoveStaging();
  RestoreOutcome Outcome() const { return RestoreOutcome{m_code, m_message, m_outcomeKept, m_files}; }

  RestoreFileOps& m_ops;
  const RestoreParams& m_params;
  std::vector<RestoreArea> m_areas;
  std::string m_stagingRoot;
  std::string m_keptFolder;
  bool m_touched = false;
  bool m_stepFailed = false;
  std::int32_t m_code = -1;
  std::string m_message;
  std::string m_outcomeKept;
  std::uint32_t m_files = 0;
};

std::set<std::string> RestoreSession::IncludedFolded(const std::string& folder, bool only_included) {
  std::set<std::string> names;
  for (const std::string& name : m_ops.ListFiles(folder)) {
    if (!only_included || Included(name)) names.insert(AsciiToLower(name));
  }
  return names;
}

bool RestoreSession::SameContent(const std::string& path, std::uint64_t size, std::uint64_t digest) {
  std::vector<std::uint8_t> bytes;
  return m_ops.ReadFile(path, &bytes) && bytes.size() == size && BackupDigest(bytes) == digest;
}

bool RestoreSession::VerifyFolder(const std::string& folder, const std::vector<const BackupEntry*>& entries,
                                  bool only_included, std::string* message) {
  const std::set<std::string> found = IncludedFolded(folder, only_included);
  std::set<std::string> expected;
  for (const BackupEntry* entry : entries) {
    expected.insert(AsciiToLower(entry->name));
    std::vector<std::uint8_t> bytes;
    if (!m_ops.ReadFile(Join(folder, entry->name), &bytes)) {
      *message = "読めない: " + entry->name;
      return false;
    }
    if (bytes.size() != entry->data.size() || BackupDigest(bytes) != BackupDigest(entry->data)) {
      *message = "中身が違う: " + entry->name;
      return false;
    }
  }
  if (found != expected) {
    *message = "ファイルの数が違います（" + std::to_string(found.size()) + " と " + std::to_string(expected.size()) + "）";
    return false;
  }
  return true;
}

RestoreOutcome RestoreSession::Fail(const std::string& text) {
  m_code = -1;
  m_message = text;
  return Outcome();
}

void RestoreSession::RemoveStaging() {
  if (m_stagingRoot.empty()) return;
  for (const RestoreArea& area : m_areas) {
    if (area.staging.empty()) continue;
    for (const std::string& name : m_ops.ListFiles(area.staging)) m_ops.RemoveFile(Join(area.staging, name));
    m_ops.RemoveDirectory(area.staging);
  }
  m_ops.RemoveDirectory(m_stagingRoot);
  m_stagingRoot.clear();
}

bool RestoreSession::RollBack(std::string* message) {
  bool ok = true;
  auto failed = [&](const std::string& text) {
    if (message->empty()) *message = text;
    ok = false;
  };
  std::vector<std::set<std::string>> kept_names;
  for (const RestoreArea& area : m_areas) {
    std::set<std::string> names;
    for (const KeptFile& file : area.keptFiles) names.insert(AsciiToLower(file.name));
    // Only files this run moved in: a listing that came back short must
    // not make an old file look added.
    for (const std::string& name : m_ops.ListFiles(area.live)) {
      const std::string folded = AsciiToLower(name);
      if (!Included(name) || names.count(folded) != 0 || area.movedIn.count(folded) == 0) continue;
      if (!m_ops.RemoveFile(Join(area.live, name))) failed("消せない: " + name);
    }
    for (const KeptFile& file : area.keptFiles) {
      const std::string path = Join(area.live, file.name);
      const bool exists = m_ops.Exists(path);
      if (exists && SameContent(path, file.size, file.digest)) continue;
      if (exists) m_ops.RemoveFile(path);
      if (!m_ops.CopyFile(Join(area.kept, file.name), path)) failed("戻せない: " + file.name);
    }
    kept_names.push_back(std::move(names));
  }
  for (std::size_t i = 0; i < m_areas.size(); ++i) {
    const RestoreArea& area = m_areas[i];
    for (const KeptFile& file : area.keptFiles) {
      if (!SameContent(Join(area.live, file.name), file.size, file.digest)) failed("元と違う: " + file.name);
    }
    if (IncludedFolded(area.live, true) != kept_names[i]) failed("ファイルの数が元と違います");
  }
  return ok;
}

RestoreOutcome RestoreSession::FailAndRollBack(const std::string& text) {
  m_message = text;
  if (!m_touched) {
    RemoveStaging();
    m_code = -1;
    return Outcome();
  }
  std::string rollback_message;
  bool ok = RollBack(&rollback_message);
  if (ok && m_params.afterSwap) {
    std::string step_message;
    if (!m_params.afterSwap(&step_message) && !m_stepFailed) {
      ok = false;
      rollback_message = "戻した形を保存しきれませんでした";
    }
  }
  RemoveStaging();
  if (ok) {
    m_code = -5;
  } else {
    m_code = -6;
    if (!rollback_message.empty()) m_message += "／戻すときの失敗: " + rollback_message;
  }
  return Outcome();
}

RestoreOutcome RestoreSession::Apply(const std::vector<BackupEntry>& entries) {
  // 1. inputs
  if (m_params.saveFolder.empty() || m_params.workFolder.empty() || m_params.keptRoot.empty()) {
    return Fail("セーブの場所が分かりません");
  }
  // 2. areas
  m_areas.push_back(RestoreArea{m_params.saveFolder, {}, {}, "save", {}, {}, {}, {}});
  if (!m_params.systemFolder.empty()) {
    m_areas.push_back(RestoreArea{m_params.systemFolder, {}, {}, "system", {}, {}, {}, {}});
  }
  for (const BackupEntry& entry : entries) {
    RestoreArea& area = entry.area == 1 && m_areas.size() > 1 ? m_areas[1] : m_areas[0];
    area.entries.push_back(&entry);
  }
  // 3. names and current files
  std::uint64_t backup_bytes = 0;
  for (RestoreArea& area : m_areas) {
    std::set<std::string> seen;
    for (const BackupEntry* entry : area.entries) {
      if (!seen.insert(AsciiToLower(entry->name)).second) {
        return Fail("バックアップの中に同じ名前のファイルが 2 つあります: " + entry->name);
      }
      backup_bytes += entry->data.size();
    }
    // Two live names that differ only in case would share one copy aside.
    std::set<std::string> live_seen;
    for (const std::string& name : m_ops.ListFiles(area.live)) {
      if (!Included(name)) continue;
      if (!live_seen.insert(AsciiToLower(name)).second) {
        return Fail("セーブのフォルダに大文字と小文字だけが違う名前のファイルがあります: " + name);
      }
      area.current.push_back(name);
    }
  }
  // 4. current size
  std::uint64_t current_bytes = 0;
  for (const RestoreArea& area : m_areas) {
    for (const std::string& name : area.current) {
      std::vector<std::uint8_t> bytes;
      if (m_ops.ReadFile(Join(area.live, name), &bytes)) current_bytes += bytes.size();
    }
  }
  // 5. free space
  const std::int64_t free = m_ops.GetFreeDiskSpace(m_params.saveFolder);
  const std::uint64_t need = backup_bytes + current_bytes + 1048576;
  if (free >= 0 && static_cast<std::uint64_t>(free) < need) {
    return Fail("保存先の空きが足りません（要る量 約 " + FormatOneDecimal(static_cast<double>(need) / kMiB) +
                " MB・空き 約 " + FormatOneDecimal(static_cast<double>(free) / kMiB) + " MB）");
  }
  // 6. staging
  const std::string no_work_folder = "作業用のフォルダを作れませんでした";
  if (!m_ops.CreateDirectory(m_params.workFolder)) return Fail(no_work_folder);
  const std::string staging_root = MakeFreshPath(m_ops, Join(m_params.workFolder, "restore_stage_" + m_params.tag));
  if (staging_root.empty() || !m_ops.CreateDirectory(staging_root)) return Fail(no_work_folder);
  m_stagingRoot = staging_root;
  for (RestoreArea& area : m_areas) {
    area.staging = Join(m_stagingRoot, area.name);
    if (!m_ops.CreateDirectory(area.staging)) {
      RemoveStaging();
      return Fail(no_work_folder);
    }
    for (const BackupEntry* entry : area.entries) {
      if (!m_ops.WriteFile(Join(area.staging, entry->name), entry->data)) {
        RemoveStaging();
        return Fail("バックアップの中身を書けませんでした（空きが足りないか、書けない場所です）: " + entry->name);
      }
    }
    std::string message;
    if (!VerifyFolder(area.staging, area.entries, false, &message)) {
      RemoveStaging();
      return Fail("書いたバックアップの中身が合いませんでした: " + message);
    }
  }
  // 7. copies of the current data
  const std::string no_kept_folder = "今のセーブデータをバックアップする場所を作れませんでした";
  if (!m_ops.CreateDirectory(m_params.keptRoot)) {
    RemoveStaging();
    return Fail(no_kept_folder);
  }
  m_keptFolder = MakeFreshPath(m_ops, Join(m_params.keptRoot, m_params.tag));
  if (m_keptFolder.empty() || !m_ops.CreateDirectory(m_keptFolder)) {
    RemoveStaging();
    return Fail(no_kept_folder);
  }
  for (std::size_t i = 0; i < m_areas.size(); ++i) {
    RestoreArea& area = m_areas[i];
    area.kept = i == 0 ? m_keptFolder : Join(m_keptFolder, "system");
    if (i > 0 && !m_ops.CreateDirectory(area.kept)) {
      RemoveStaging();
      return Fail(no_kept_folder);
    }
    for (const std::string& name : area.current) {
      std::vector<std::uint8_t> live;
      std::vector<std::uint8_t> copy;
      if (!m_ops.ReadFile(Join(area.live, name), &live) || !m_ops.CopyFile(Join(area.live, name), Join(area.kept, name)) ||
          !m_ops.ReadFile(Join(area.kept, name), &copy) || live != copy) {
        RemoveStaging();
        return Fail("今のセーブデータをバックアップできませんでした: " + name);
      }
      area.keptFiles.push_back(KeptFile{name, live.size(), BackupDigest(live)});
    }
  }
  m_outcomeKept = m_keptFolder;
  // 8. removal
  for (const RestoreArea& area : m_areas) {
    for (const KeptFile& file : area.keptFiles) {
      if (!m_ops.RemoveFile(Join(area.live, file.name))) {
        return FailAndRollBack("前のセーブのファイルを消せませんでした（読み取り専用か、ほかのアプリが開いています）: " +
                               file.name);
      }
      m_touched = true;
    }
  }
  // 9. moving in
  for (RestoreArea& area : m_areas) {
    for (const BackupEntry* entry : area.entries) {
      const bool moved = m_ops.MoveFile(Join(area.staging, entry->name), Join(area.live, entry->name));
      m_touched = true;
      if (!moved) return FailAndRollBack("セーブのファイルを書けませんでした: " + entry->name);
      area.movedIn.insert(AsciiToLower(entry->name));
      ++m_files;
    }
  }
  // 10. verification
  for (const RestoreArea& area : m_areas) {
    std::string message;
    if (!VerifyFolder(area.live, area.entries, true, &message)) {
      return FailAndRollBack("入れ替えた後のセーブデータが合いませんでした: " + message);
    }
  }
  // 11. after-swap step
  RemoveStaging();
  if (m_params.afterSwap) {
    std::string step_message;
    if (!m_params.afterSwap(&step_message)) {
      m_stepFailed = true;
      std::string text = "セーブデータを保存しきれませんでした";
      if (!step_message.empty()) text += "（" + step_message + "）";
      return FailAndRollBack(text);
    }
  }
  // 12. success
  m_code = 1;
  m_message.clear();
  return Outcome();
}

}  // namespace

std::string MakeFreshPath(saveload::RestoreFileOps& ops, const std::string& base) {
  if (!ops.Exists(base)) return base;
  for (int n = 2; n <= 99; ++n) {
    std::string candidate = base + "_" + std::to_string(n);
    if (!ops.Exists(candidate)) return candidate;
  }
  return {};
}

RestoreOutcome RunRestore(saveload::RestoreFileOps& ops, const RestoreParams& params,
                          const std::vector<BackupEntry>& entries) {
  RestoreSession session(ops, params);
  return session.Apply(entries);
}

}  // namespace torvex
