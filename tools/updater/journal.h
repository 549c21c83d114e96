// The install journal "_update/journal.txt": every replacement and deletion
// is recorded and flushed to disk before it happens, so an interrupted
// install can put every old file back. A journal starts with its magic, the
// version line and the line that says its backups are marked.
#pragma once

#include <string>
#include <string_view>

namespace torvex::update {

class UpdateJournal final {
 public:
  /// `root` is the game folder; a missing trailing `/` is added.
  explicit UpdateJournal(std::string_view root);

  /// Starts a journal for the version being installed (replacing any old
  /// one) and flushes it. False when it could not be written.
  bool Begin(std::string_view version);
  /// Appends one record ('R' replace, 'D' delete) and rewrites the journal,
  /// flushed, before the caller touches the file. The record stays in memory
  /// even when the write fails.
  bool Add(char kind, std::u16string_view path, bool old_file_existed);
  /// Records, flushed, that the old file of `path` is now in the backup
  /// folder, moved there by this run. Roll-back puts a backup over a file
  /// still in place only when this record says it is the run's own.
  bool MarkBackup(std::u16string_view path);
  bool Exists() const;
  /// Undoes the journal from its last record back; answers the number of
  /// entries that could not be undone (1 when the journal is unreadable or
  /// has the wrong form). With no failure the journal, the backup and the
  /// stage folders are removed; otherwise all stay for a later retry.
  int Rollback();

  const std::string& root() const { return m_root; }
  const std::string& text() const { return m_text; }

 private:
  bool WriteText();

  std::string m_root;
  std::string m_text;
};

}  // namespace torvex::update
