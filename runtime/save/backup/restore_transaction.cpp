// The restore run. Every disk access goes through RestoreFileOps; the live
// folders change only after the backup is staged and verified and every
// current file is copied aside and verified.
#include "runtime/save/backup/restore_transaction.h"

#include <charconv>
#include <set>
#include <string_view>
#include <system_error>
#include <utility>

#include "platform/debug_output.h"
#include "platform/text.h"
#include "runtime/save/backup/backup_state.h"

namespace torvex {
namespace {

using saveload::RestoreFileOps;

// Replaces the live save files with those of a backup so that a failure or a crash can be settled
// to either the new or the old state. RestoreSession::Apply stages the backup, copies the current
// files aside, writes a journal, and only then empties the live folders and moves the staged files
// in. A failure after that goes through FailAndRollBack. If the process dies instead,
// SettleInterruptedRestore reads the journal at a later start and finishes or undoes the run.
// Journal and session share the KeptFile records, whose size and digest show whether an old file
// is back.
constexpr double kMiB = 1048576.0;

// Size and digest are taken from the bytes read from the live file, and a rollback is measured
// against them.
struct KeptFile {
  std::string name;
  std::uint64_t size = 0;
  std::uint64_t digest = 0;
};

// One live folder with its two side folders. The entries point into the vector handed to Apply,
// which must outlive the run; current holds the live names that the include filter accepts.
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

// ---- the journal ----
// Text lines: "torvex restore journal 1", "state apply" or "state rollback",
// "stage <folder>", then per area "area <live>\t<staging>\t<kept>" followed
// by its "old <name>\t<size>\t<digest>" and "new <name>" lines.

struct JournalArea {
  std::string live;
  std::string staging;
  std::string kept;
  std::vector<KeptFile> old;
  std::vector<std::string> fresh;
};

struct Journal {
  bool rollback = false;
  std::string stage;
  std::vector<JournalArea> areas;
};

constexpr std::string_view kJournalHead = "torvex restore journal 1";

// Tab and line breaks separate the journal's fields, so a name with one of them could not be read
// back. EncodeJournal then fails, and Apply stops before it changes a live file.
bool JournalSafe(std::string_view text) {
  return !text.empty() && text.find_first_of("\t\n\r") == std::string_view::npos;
}

bool EncodeJournal(const Journal& journal, std::vector<std::uint8_t>* out) {
  std::string text = std::string(kJournalHead) + "\n";
  text += journal.rollback ? "state rollback\n" : "state apply\n";
  if (!JournalSafe(journal.stage)) return false;
  text += "stage " + journal.stage + "\n";
  for (const JournalArea& area : journal.areas) {
    if (!JournalSafe(area.live) || !JournalSafe(area.staging) || !JournalSafe(area.kept)) return false;
    text += "area " + area.live + "\t" + area.staging + "\t" + area.kept + "\n";
    for (const KeptFile& file : area.old) {
      if (!JournalSafe(file.name)) return false;
      text += "old " + file.name + "\t" + std::to_string(file.size) + "\t" + std::to_string(file.digest) + "\n";
    }
    for (const std::string& name : area.fresh) {
      if (!JournalSafe(name)) return false;
      text += "new " + name + "\n";
    }
  }
  text += "end\n";
  out->assign(text.begin(), text.end());
  return true;
}

bool ReadJournalNumber(std::string_view text, std::uint64_t* out) {
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), *out);
  // The number must fill the whole field: "12x" stops early and an empty field has no digits, so
  // both are refused, as is a value beyond 64 bits.
  return ec == std::errc() && end == text.data() + text.size() && !text.empty();
}

std::vector<std::string_view> SplitTabs(std::string_view text) {
  std::vector<std::string_view> parts;
  for (;;) {
    const std::size_t tab = text.find('\t');
    parts.push_back(text.substr(0, tab));
    if (tab == std::string_view::npos) return parts;
    text.remove_prefix(tab + 1);
  }
}

// The whole journal, or false; a journal without its last line is refused.
bool DecodeJournal(const std::vector<std::uint8_t>& bytes, Journal* out) {
  // The lines are views into this string, so it has to live until the journal has copied what it
  // needs.
  const std::string text(bytes.begin(), bytes.end());
  std::vector<std::string_view> lines;
  std::string_view rest = text;
  while (!rest.empty()) {
    const std::size_t lf = rest.find('\n');
    if (lf == std::string_view::npos) return false;
    lines.push_back(rest.substr(0, lf));
    rest.remove_prefix(lf + 1);
  }
  if (lines.size() < 4 || lines[0] != kJournalHead || lines.back() != "end") return false;
  Journal journal;
  if (lines[1] == "state rollback") {
    journal.rollback = true;
  } else if (lines[1] != "state apply") {
    return false;
  }
  if (!lines[2].starts_with("stage ")) return false;
  journal.stage = std::string(lines[2].substr(6));
  // An area line opens an area, and old and new lines attach to the latest one, so such a line
  // before the first area is refused. The last line, the end mark, is left out.
  for (std::size_t i = 3; i + 1 < lines.size(); ++i) {
    const std::string_view line = lines[i];
    if (line.starts_with("area ")) {
      const std::vector<std::string_view> parts = SplitTabs(line.substr(5));
      if (parts.size() != 3) return false;
      journal.areas.push_back(JournalArea{std::string(parts[0]), std::string(parts[1]), std::string(parts[2]), {}, {}});
    } else if (line.starts_with("old ") && !journal.areas.empty()) {
      const std::vector<std::string_view> parts = SplitTabs(line.substr(4));
      KeptFile file;
      if (parts.size() != 3 || !ReadJournalNumber(parts[1], &file.size) || !ReadJournalNumber(parts[2], &file.digest)) {
        return false;
      }
      file.name = std::string(parts[0]);
      journal.areas.back().old.push_back(std::move(file));
    } else if (line.starts_with("new ") && !journal.areas.empty()) {
      journal.areas.back().fresh.emplace_back(line.substr(4));
    } else {
      return false;
    }
  }
  *out = std::move(journal);
  return true;
}

bool SameFileContent(RestoreFileOps& ops, const std::string& path, std::uint64_t size, std::uint64_t digest) {
  std::vector<std::uint8_t> bytes;
  return ops.ReadFile(path, &bytes) && bytes.size() == size && BackupDigest(bytes) == digest;
}

// Every staged file into the live folder, every old file the backup does not
// replace out of it.
bool FinishFromJournal(RestoreFileOps& ops, const Journal& journal) {
  bool ok = true;
  for (const JournalArea& area : journal.areas) {
    std::set<std::string> fresh;
    for (const std::string& name : area.fresh) {
      fresh.insert(AsciiToLower(name));
      const std::string staged = Join(area.staging, name);
      const std::string live = Join(area.live, name);
      // A staged file that is gone was moved before the interruption, so this can be run again
      // from any point. The check after the block catches a file that stands in neither folder.
      if (ops.Exists(staged)) {
        // Still staged: what stands in the live folder under this name is
        // the old file.
        if (ops.Exists(live) && !ops.RemoveFile(live)) ok = false;
        if (!ops.MoveFile(staged, live)) ok = false;
      }
      if (!ops.Exists(live)) ok = false;
    }
    for (const KeptFile& file : area.old) {
      const std::string live = Join(area.live, file.name);
      // Compared without case: on a file system that ignores case, old "A.dat" and new "a.dat" are
      // one file, and removing the old name would delete the new content.
      if (fresh.count(AsciiToLower(file.name)) == 0 && ops.Exists(live) && !ops.RemoveFile(live)) ok = false;
    }
  }
  return ok;
}

// The old files back from their copies, the backup's files out.
bool RollBackFromJournal(RestoreFileOps& ops, const Journal& journal) {
  bool ok = true;
  for (const JournalArea& area : journal.areas) {
    std::set<std::string> old;
    for (const KeptFile& file : area.old) old.insert(AsciiToLower(file.name));
    for (const std::string& name : area.fresh) {
      const std::string live = Join(area.live, name);
      // A name that also belongs to an old file is left to the next loop, which replaces the file
      // if its content differs.
      if (old.count(AsciiToLower(name)) == 0 && ops.Exists(live) && !ops.RemoveFile(live)) ok = false;
    }
    for (const KeptFile& file : area.old) {
      const std::string live = Join(area.live, file.name);
      // Files not yet removed when the run stopped, or already brought back, are skipped, so a
      // rollback can be repeated.
      if (SameFileContent(ops, live, file.size, file.digest)) continue;
      if (ops.Exists(live)) ops.RemoveFile(live);
      if (!ops.CopyFile(Join(area.kept, file.name), live) || !SameFileContent(ops, live, file.size, file.digest)) {
        ok = false;
      }
    }
  }
  return ok;
}

void RemoveStagingFolders(RestoreFileOps& ops, const std::string& stage, const std::vector<std::string>& areas) {
  if (stage.empty()) return;
  for (const std::string& folder : areas) {
    for (const std::string& name : ops.ListFiles(folder)) ops.RemoveFile(Join(folder, name));
    ops.RemoveDirectory(folder);
  }
  ops.RemoveDirectory(stage);
}

// Holds the state of one run: Apply appends to the areas and sets the flags, so each run needs its
// own object. Operations and parameters are held by reference and must outlive it.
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
  /// Writes the journal of this run with the given state.
  bool WriteJournal(bool rollback);
  void RemoveJournal();
  RestoreOutcome Outcome() const { return RestoreOutcome{m_code, m_message, m_outcomeKept}; }

  RestoreFileOps& m_ops;
  const RestoreParams& m_params;
  std::vector<RestoreArea> m_areas;
  std::string m_stagingRoot;
  std::string m_keptFolder;
  bool m_journalled = false;
  // Set once a live folder may have changed. It decides whether a failure just cleans up with -1
  // or has to roll back.
  bool m_touched = false;
  bool m_stepFailed = false;
  std::int32_t m_code = -1;
  std::string m_message;
  // Filled only after all the copies are verified, so a run that fails earlier reports no copy.
  std::string m_outcomeKept;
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

// Each entry is read back and compared, which finds missing and damaged files; the comparison of
// the name sets then finds extra ones. With only_included, an entry whose name the include filter
// rejects also counts as a mismatch, so in the live folder backup and filter must agree.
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

bool RestoreSession::WriteJournal(bool rollback) {
  Journal journal;
  journal.rollback = rollback;
  // The stage path must still be set here, as EncodeJournal refuses an empty one; RemoveStaging
  // may therefore run only after the last journal write.
  journal.stage = m_stagingRoot;
  for (const RestoreArea& area : m_areas) {
    JournalArea entry{area.live, area.staging, area.kept, area.keptFiles, {}};
    for (const BackupEntry* backup : area.entries) entry.fresh.push_back(backup->name);
    journal.areas.push_back(std::move(entry));
  }
  std::vector<std::uint8_t> bytes;
  if (!EncodeJournal(journal, &bytes) || !m_ops.WriteFile(Join(m_params.workFolder, kRestoreJournalName), bytes)) {
    return false;
  }
  m_journalled = true;
  return true;
}

void RestoreSession::RemoveJournal() {
  if (!m_journalled) return;
  if (m_ops.RemoveFile(Join(m_params.workFolder, kRestoreJournalName))) m_journalled = false;
}

bool RestoreSession::RollBack(std::string* message) {
  bool ok = true;
  auto failed = [&](const std::string& text) {
    // Keeps the first failure as the message; the rollback goes on to bring back as much as it
    // can.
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
      // A file moved in under an old name is caught here by its content and replaced with the
      // copy.
      if (exists && SameContent(path, file.size, file.digest)) continue;
      if (exists) m_ops.RemoveFile(path);
      if (!m_ops.CopyFile(Join(area.kept, file.name), path)) failed("戻せない: " + file.name);
    }
    kept_names.push_back(std::move(names));
  }
  // Checks the final state after all changes: the old files with their old content, and no further
  // included name beside them. kept_names runs parallel to m_areas.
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
    // The journal has to go before the staging. Take old files A and B and a backup holding A:
    // with the staging cleared but the journal still there, the next start would take the old A
    // for the new one and delete B.
    RemoveJournal();
    RemoveStaging();
    m_code = -1;
    return Outcome();
  }
  // From here a crash rolls back at the next start, whatever stands where.
  WriteJournal(true);
  std::string rollback_message;
  bool ok = RollBack(&rollback_message);
  // The step may have seen the new files, so it runs again on the old ones. If it was the step
  // that failed in the first place, a second failure does not turn the result into -6.
  if (ok && m_params.afterSwap) {
    std::string step_message;
    if (!m_params.afterSwap(&step_message) && !m_stepFailed) {
      ok = false;
      rollback_message = "戻した形を保存しきれませんでした";
    }
  }
  if (ok) {
    RemoveJournal();
    RemoveStaging();
    m_code = -5;
  } else {
    // The journal and the copies stay: the next start tries again.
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
    // Without a system folder, system entries go to the save folder too. The duplicate check below
    // then matters for a parsed backup, since ParseFile allows the same name once in each area.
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
      // An unreadable file just counts as zero here; the copying in step 7 refuses it before a
      // live file is changed.
      if (m_ops.ReadFile(Join(area.live, name), &bytes)) current_bytes += bytes.size();
    }
  }
  // 5. free space
  const std::int64_t free = m_ops.GetFreeDiskSpace(m_params.saveFolder);
  // Staging and copies exist at the same time, plus 1 MiB to spare: a 3 MiB backup over 2 MiB of
  // saves needs 6 MiB. A negative free value means unknown and skips the test.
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
    // Save files go straight into the copy and system files into its "system" subfolder, the
    // layout that MeasureRestoreBeforeCopy and DeleteRestoreBeforeCopy work on.
    area.kept = i == 0 ? m_keptFolder : Join(m_keptFolder, "system");
    if (i > 0 && !m_ops.CreateDirectory(area.kept)) {
      RemoveStaging();
      return Fail(no_kept_folder);
    }
    for (const std::string& name : area.current) {
      std::vector<std::uint8_t> live;
      std::vector<std::uint8_t> copy;
      // The copy is read back and compared byte by byte, since a rollback takes the old data from
      // it once step 8 has removed the live files.
      if (!m_ops.ReadFile(Join(area.live, name), &live) || !m_ops.CopyFile(Join(area.live, name), Join(area.kept, name)) ||
          !m_ops.ReadFile(Join(area.kept, name), &copy) || live != copy) {
        RemoveStaging();
        return Fail("今のセーブデータをバックアップできませんでした: " + name);
      }
      area.keptFiles.push_back(KeptFile{name, live.size(), BackupDigest(live)});
    }
  }
  m_outcomeKept = m_keptFolder;
  // The journal says how to settle a run cut short from here on.
  if (!WriteJournal(false)) {
    RemoveStaging();
    return Fail("復元の記録を書けませんでした");
  }
  // 8. removal
  for (const RestoreArea& area : m_areas) {
    for (const KeptFile& file : area.keptFiles) {
      // All the copied files go, even those the backup replaces, because MoveFile fails on an
      // existing target. If the very first removal fails, m_touched is still false and the run
      // ends with -1.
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
      // Set even when the move failed, and needed where the live folders were empty and step 8
      // removed nothing.
      m_touched = true;
      if (!moved) return FailAndRollBack("セーブのファイルを書けませんでした: " + entry->name);
      // RollBack deletes a file with no old counterpart only if it is listed here, so a name is
      // added after its move succeeded.
      area.movedIn.insert(AsciiToLower(entry->name));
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
  if (m_params.afterSwap) {
    std::string step_message;
    // Runs while the journal and the copies are still in place, so its failure can be undone like
    // that of a move.
    if (!m_params.afterSwap(&step_message)) {
      m_stepFailed = true;
      std::string text = "セーブデータを保存しきれませんでした";
      if (!step_message.empty()) text += "（" + step_message + "）";
      return FailAndRollBack(text);
    }
  }
  // 12. success
  RemoveJournal();
  // Comes after the journal: a crash in between leaves mere leftover folders, which
  // RemoveLeftoverRestoreStages finds by their name.
  RemoveStaging();
  m_code = 1;
  m_message.clear();
  return Outcome();
}

}  // namespace

// Tries base, then base_2 to base_99, so a second restore with the same tag gets its own folder.
// An empty result means all are taken, and callers must treat it as a failure.
std::string MakeFreshPath(saveload::RestoreFileOps& ops, const std::string& base) {
  if (!ops.Exists(base)) return base;
  for (int n = 2; n <= 99; ++n) {
    std::string candidate = base + "_" + std::to_string(n);
    if (!ops.Exists(candidate)) return candidate;
  }
  return {};
}

// Returns 0 without a journal, 1 when the run was finished, -5 when it was undone and -1 when the
// journal is unreadable or the rollback incomplete; with -1 the journal stays for another try.
std::int32_t SettleInterruptedRestore(saveload::RestoreFileOps& ops, const std::string& work_folder) {
  const std::string path = Join(work_folder, kRestoreJournalName);
  if (work_folder.empty() || !ops.Exists(path)) return 0;
  std::vector<std::uint8_t> bytes;
  Journal journal;
  if (!ops.ReadFile(path, &bytes) || !DecodeJournal(bytes, &journal)) {
    DebugOut("[SaveBackup] 途中で止まった復元の記録を読めません: " + path + "\n");
    return -1;
  }
  // A journal in rollback state is not finished forwards, since old files may already stand in the
  // live folders again and would be taken for new ones.
  const bool finished = !journal.rollback && FinishFromJournal(ops, journal);
  // A move that cannot be finished is undone like a failed one.
  if (!finished && !journal.rollback) {
    // The new state is written before the rollback starts, so that a crash in the middle leads the
    // next start back into the rollback.
    journal.rollback = true;
    std::vector<std::uint8_t> rollback;
    if (EncodeJournal(journal, &rollback)) ops.WriteFile(path, rollback);
  }
  if (!finished && !RollBackFromJournal(ops, journal)) {
    DebugOut("[SaveBackup] 途中で止まった復元を戻しきれませんでした（次の起動でもう一度試します）\n");
    return -1;
  }
  std::vector<std::string> staging;
  for (const JournalArea& area : journal.areas) staging.push_back(area.staging);
  RemoveStagingFolders(ops, journal.stage, staging);
  // The journal goes last, so a crash during the clearing just settles the same run once more.
  ops.RemoveFile(path);
  DebugOut(finished ? "[SaveBackup] 途中で止まった復元を最後まで済ませました\n"
                    : "[SaveBackup] 途中で止まった復元を元に戻しました\n");
  return finished ? 1 : -5;
}

RestoreOutcome RunRestore(saveload::RestoreFileOps& ops, const RestoreParams& params,
                          const std::vector<BackupEntry>& entries) {
  RestoreSession session(ops, params);
  return session.Apply(entries);
}

}  // namespace torvex
