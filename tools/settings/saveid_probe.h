// The save-data ID probe: tells for one file of a save folder what kind of
// save it is and which save-data ID it carries, reading each format only as
// far as its ID, and judges that ID against the work's own. Never writes.
// Runs on the calling thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace torvex_tools::saveid {

enum class SaveIdFileKind : int {
  Slot = 0,
  Resume = 1,
  QuickSave = 2,
  Suspend = 3,
  ResumeOtherName = 4,
  Backup = 5,
  SystemData = 6,
  MovedSystemData = 7,
  SystemDataBackup = 8,
  RedirectRecord = 9,
  Companion = 10,
  MovedCompanion = 11,
  NotSave = 12,
};

enum class SaveIdReadStatus : int { IdFound = 0, IdEmpty = 1, NoId = 2, Unreadable = 3 };

enum class SaveIdVerdict : int { ThisWork = 0, OtherId = 1, NoIdOlder = 2, NotChecked = 3, Unreadable = 4, NotSave = 5 };

struct SaveIdEntry {
  std::u16string name;  ///< file name without folder
  std::uint64_t size = 0;
  SaveIdFileKind kind = SaveIdFileKind::NotSave;
  SaveIdReadStatus status = SaveIdReadStatus::NoId;
  std::string fileId;  ///< UTF-8; empty when none
  SaveIdVerdict verdict = SaveIdVerdict::NotSave;
  std::u16string note;
};

/// Report labels of the kinds and verdicts.
const char16_t* SaveIdKindLabel(SaveIdFileKind kind);
const char16_t* SaveIdVerdictLabel(SaveIdVerdict verdict);

/// Files above this size are not read.
inline constexpr std::uint64_t kSaveIdReadLimit = 16ull * 1024 * 1024;

/// Reader of the ID a systemdata file holds.
class ISystemDataIdReader {
 public:
  virtual ~ISystemDataIdReader() = default;
  /// All outputs cleared first; `ok` false when the file cannot be read or
  /// parsed.
  virtual void ReadSystemDataId(const std::u16string& path, bool* ok, bool* redirect_only, bool* has_id,
                                std::string* id) = 0;
};

/// The implementation over the runtime's system-save readers; stateless.
class SystemDataIdProbe final : public ISystemDataIdReader {
 public:
  void ReadSystemDataId(const std::u16string& path, bool* ok, bool* redirect_only, bool* has_id,
                        std::string* id) override;
};

/// At most `limit` bytes from the start of a regular file (symbolic links
/// and folders refused); `size` receives the whole file's size. True only
/// when every requested byte arrived.
bool ReadFilePrefix(const std::u16string& path, std::uint64_t limit, std::vector<std::uint8_t>* bytes,
                    std::uint64_t* size);

/// Reads the ID out of the bytes of a slot, resume-family or backup file.
/// Outputs are cleared first and set only with IdFound or IdEmpty.
SaveIdReadStatus ProbeSlotDataId(const std::vector<std::uint8_t>& bytes, std::string* id);
SaveIdReadStatus ProbeResumeDataId(const std::vector<std::uint8_t>& bytes, std::string* id);
SaveIdReadStatus ProbeBackupDataId(const std::vector<std::uint8_t>& bytes, std::string* id,
                                   std::string* folder_name);

/// Kind, status, ID and verdict of one file; `work_id` is UTF-8 (empty: the
/// work sets none).
SaveIdEntry ClassifySaveIdFile(ISystemDataIdReader* reader, const std::u16string& path,
                               const std::u16string& name, std::uint64_t size, std::string_view work_id);

/// UTF-8 text for a note or a report line: control and direction characters
/// become "?", more than `max_units` UTF-16 units are cut with "…", and the
/// result is wrapped in double quotes.
std::u16string QuoteForDisplay(std::string_view text, std::size_t max_units);

}  // namespace torvex_tools::saveid
