#include "runtime/save/slots/save_file_writer.h"

#include <string>

#include "platform/debug_output.h"
#include "platform/files.h"
#include "runtime/core/diag_log.h"
#include "runtime/save/slots/last_write_result.h"
#include "runtime/save/system/system_save_files.h"

namespace torvex {

bool WriteSaveFileBytes(std::string_view path, const std::vector<std::uint8_t>& bytes, bool flush,
                        std::string_view becomes) {
  const std::string_view named = becomes.empty() ? path : becomes;
  if (bytes.size() > kMaxSaveFileBytes) {
    DebugOut("[Save] 大きすぎるので書きません（上限 16MB）: " + std::string(named) + "\n");
    RecordSaveFileWrite(named, false);
    return false;
  }
  // Flushed, the file and its folder are synced before and after the
  // rename; unflushed, the rename alone keeps the old file or the new one
  // whole for the next start after a kill.
  const bool written = WriteWholeFile(path, bytes.data(), bytes.size(), flush);
  LogAtomicWriteTimes(named, bytes.size());
  if (!written) {
    DiagLog::Write("[Save] 書けませんでした（前のセーブはそのまま）: " + std::string(named));
    RecordSaveFileWrite(named, false);
    return false;
  }
  RecordSaveFileWrite(named, true);
  return true;
}

}  // namespace torvex
