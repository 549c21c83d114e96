// The result of the last save-file write and the failure notice that a failed
// slot, quick-save, suspend, copy or thumbnail write shows. Quick-resume
// writes leave both alone. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace torvex {

struct LastWriteResult {
  std::string writeFailText;
  std::string browserFailText;
  bool writeFailTextSet = false;
  bool browserFailTextSet = false;
  std::int32_t lastResult = -1;  ///< -1 no write yet, 1 success, 0 failure
  std::uint64_t lastNoticeTick = 0;
  bool noticeShown = false;
};

/// The process-wide record.
LastWriteResult& GetLastSlotWriteResult();
/// Kind "write" or empty sets the write text, "browser" the browser text;
/// any other kind is refused.
bool SetSaveFailText(std::string_view kind, const std::string& text);
/// Kind 1 the browser text, else the write text; Japanese for an empty
/// language code or one that begins with "ja".
std::string GetDefaultSaveFailText(int kind, std::string_view language);
/// After a write through the shared save-file writer: records the result and,
/// on a failure, shows the notice (at most once every 5 seconds).
void RecordSaveFileWrite(std::string_view path, bool ok);

}  // namespace torvex
