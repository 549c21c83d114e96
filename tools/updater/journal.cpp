// Install journal and roll-back.
#include "tools/updater/journal.h"

#include <set>
#include <vector>

#include "platform/files.h"
#include "platform/text.h"
#include "tools/updater/manifest.h"
#include "tools/updater/update_log.h"
#include "tools/updater/updater_files.h"

namespace torvex::update {
namespace {

constexpr std::string_view kJournalMagic = "TUPJ1";
constexpr std::uint64_t kJournalReadLimit = 0x4000000;
// The third line of a journal whose every move into the backup folder is
// followed by a "B" record. Readers that do not know it skip it, as they
// skip the "B" records themselves.
constexpr std::string_view kBackupMarksLine = "M|backup-marks";

}  // namespace

UpdateJournal::UpdateJournal(std::string_view root) : m_root(root) {
  if (!m_root.empty() && m_root.back() != '/') m_root += '/';
}

bool UpdateJournal::WriteText() {
  const std::string path = JournalPath(m_root);
  return EnsureParentFolder(path) && torvex::WriteWholeFile(path, m_text);
}

bool UpdateJournal::Begin(std::string_view version) {
  m_text = std::string(kJournalMagic) + "\nV|" + std::string(version) + "\n" + std::string(kBackupMarksLine) + "\n";
  return WriteText();
}

bool UpdateJournal::MarkBackup(std::u16string_view path) {
  m_text += "B|";
  m_text += WideToUtf8(path);
  m_text += "|1\n";
  return WriteText();
}

bool UpdateJournal::Add(char kind, std::u16string_view path, bool old_file_existed) {
  m_text += kind;
  m_text += '|';
  m_text += WideToUtf8(path);
  m_text += old_file_existed ? "|1\n" : "|0\n";
  return WriteText();
}

bool UpdateJournal::Exists() const { return FileExists(JournalPath(m_root)); }

int UpdateJournal::Rollback() {
  std::string bytes;
  if (!ReadWholeFile(JournalPath(m_root), &bytes, kJournalReadLimit)) return 1;
  std::vector<std::string> pieces;
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    const std::size_t end = bytes.find('\n', pos);
    pieces.push_back(Trim(std::string_view(bytes).substr(pos, end == std::string::npos ? std::string::npos : end - pos)));
    if (end == std::string::npos) break;
    pos = end + 1;
  }
  if (pieces.empty() || pieces.front() != kJournalMagic) {
    WriteUpdateLog("記録の形が違うので戻せません");
    return 1;
  }

  // Which old files this run moved into the backup folder. Without the
  // marks (a journal of an older updater) a backup found counts as moved.
  bool marks_kept = false;
  std::set<std::u16string> moved_to_backup;
  for (const std::string& piece : pieces) {
    if (piece == kBackupMarksLine) marks_kept = true;
    const std::size_t last_bar = piece.rfind('|');
    if (piece.size() >= 5 && piece[0] == 'B' && piece[1] == '|' && last_bar > 2) {
      moved_to_backup.insert(NormalizeManifestPath(Utf8ToWide(piece.substr(2, last_bar - 2))));
    }
  }

  const std::string backup_folder = BackupFolder(m_root);
  int failures = 0;
  for (std::size_t i = pieces.size() - 1; i >= 1; --i) {
    const std::string& piece = pieces[i];
    const std::size_t last_bar = piece.rfind('|');
    if (piece.size() < 5 || (piece[0] != 'R' && piece[0] != 'D') || piece[1] != '|' || last_bar <= 2) continue;
    const std::string path_text = piece.substr(2, last_bar - 2);
    const bool old_file = piece.substr(last_bar + 1) == "1";
    const std::u16string normalized = NormalizeManifestPath(Utf8ToWide(path_text));
    if (normalized.empty()) {
      ++failures;
      continue;
    }
    const std::string target = ResolveManifestPath(m_root, normalized);
    if (target.empty()) {
      ++failures;
      continue;
    }
    const std::string backup = backup_folder + ManifestPathOnDisk(normalized);
    if (piece[0] == 'R' && old_file) {
      if (!FileExists(backup)) continue;  // the old file was never moved away
      // A backup that no mark claims while the target is still there is
      // not this run's: the old file never left its place.
      if (marks_kept && moved_to_backup.count(normalized) == 0 && FileExists(target)) continue;
      // One rename puts the old file back over the new one.
      if (!ReplaceFileUtf8(backup, target)) {
        WriteUpdateLog("戻せません: " + ManifestPathOnDisk(normalized));
        ++failures;
      }
    } else if (piece[0] == 'R') {
      if (FileExists(target) && !RemoveFile(target)) {
        WriteUpdateLog("新しいファイルを消せません: " + ManifestPathOnDisk(normalized));
        ++failures;
      }
    } else {
      if (!FileExists(backup) || FileExists(target)) continue;
      EnsureParentFolder(target);
      if (!MoveFileUtf8(backup, target)) {
        WriteUpdateLog("戻せません: " + ManifestPathOnDisk(normalized));
        ++failures;
      }
    }
  }

  if (failures == 0) {
    RemoveFile(JournalPath(m_root));
    DeleteTreeInUpdateFolder(m_root, backup_folder);
    DeleteTreeInUpdateFolder(m_root, StageFolder(m_root));
    WriteUpdateLog("前の置き換えを元へ戻しました");
  } else {
    WriteUpdateLog("戻せないファイルがありました（記録を残します）");
  }
  return failures;
}

}  // namespace torvex::update
