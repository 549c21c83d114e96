// The previous update's result.
#include "runtime/dialogs/update/update_result.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "runtime/core/localization.h"
#include "runtime/dialogs/update/update_check.h"
#include "runtime/dialogs/update/update_offer.h"
#include "tools/updater/manifest.h"
#include "tools/updater/updater_files.h"

namespace torvex {
namespace {

constexpr std::size_t kResultMaxBytes = 8192;
constexpr std::string_view kResultMarker = "TORVEX-UPDATE-RESULT 1";
constexpr std::int64_t kResultMaxAgeSeconds = 86400;
constexpr std::int64_t kResultMaxFutureSeconds = 300;

}  // namespace

bool ReadUpdateResult(std::string_view text, UpdateResultInfo* out) {
  *out = UpdateResultInfo{};
  // The marker must open the text. Its line then passes through the loop below without matching
  // any key, as unknown lines do.
  if (text.size() > kResultMaxBytes || text.size() < kResultMarker.size() ||
      text.substr(0, kResultMarker.size()) != kResultMarker) {
    return false;
  }
  std::string reason;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t end = text.find('\n', pos);
    std::string_view line = text.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.starts_with("Result=")) {
      const std::string_view value = line.substr(7);
      // An unknown word gives 0, which makes the function return false. If the key appears twice,
      // the last one counts.
      out->kind = value == "failed" ? 1 : value == "cancelled" ? 2 : value == "info" ? 3 : 0;
    } else if (line.starts_with("Version=")) {
      // A version that doesn't parse is dropped and the rest of the report still counts.
      if (update::ParseVersion(line.substr(8))) out->version = std::string(line.substr(8));
    } else if (line.starts_with("Reason=")) {
      // Repeated lines are joined: "Reason=a" and "Reason=b" give "a\nb". The whole is sanitized
      // once, after the loop.
      if (!reason.empty()) reason += '\n';
      reason += line.substr(7);
    }
    if (end == std::string_view::npos) break;
    pos = end + 1;
  }
  out->reason = update::SanitizeReason(reason);
  return out->kind != 0;
}

bool ReadLastUpdateResult(std::string_view folder, UpdateResultInfo* out) {
  *out = UpdateResultInfo{};
  const std::string path = update::LastResultPath(folder);
  // O_NOFOLLOW refuses a symbolic link, and O_NONBLOCK keeps the open from hanging if the name is
  // a FIFO.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return false;
  // One byte more than the limit, so an oversized file shows itself: 8193 bytes read is over 8192
  // and is rejected below.
  std::string bytes(kResultMaxBytes + 1, '\0');
  std::size_t got = 0;
  bool read_ok = true;
  while (got < bytes.size()) {
    const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) read_ok = false;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  struct stat st;
  const bool timed = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  ::close(fd);
  // Read once: whatever it says, the next start must not see it again.
  ::unlink(path.c_str());
  // Checked only after the deletion, so a rejected file doesn't come back at the next start
  // either.
  if (!read_ok || !timed || got > kResultMaxBytes) return false;
  bytes.resize(got);
  // A file stamped 200 seconds ahead has age -200 and passes, while one 400 seconds ahead is
  // refused. The margin allows for small clock differences.
  const std::int64_t age = UpdateClockSeconds() - static_cast<std::int64_t>(st.st_mtime);
  if (age < -kResultMaxFutureSeconds || age > kResultMaxAgeSeconds) return false;
  return ReadUpdateResult(bytes, out);
}

void ShowLastUpdateResult(bool manual) {
  UpdateCheckState& state = GetUpdateCheckState();
  {
    std::lock_guard<std::mutex> lock(state.lock);
    // Claimed under the lock before the file is read, so later calls in this run return here.
    if (state.lastResultHandled) return;
    state.lastResultHandled = true;
  }
  UpdateResultInfo info;
  if (!ReadLastUpdateResult(GetUpdateExeFolder(), &info)) return;
  static constexpr const char* kKinds[] = {"", "failed", "cancelled", "info"};
  // The index stays within 1 to 3, because a successful read implies a kind other than 0.
  std::string line = std::string("前のアップデートの結果: ") + kKinds[info.kind];
  if (!info.version.empty()) line += " " + info.version;
  WriteUpdateLog(line);
  // Makes the title's automatic offer stay silent in this run. The lock ends with this block,
  // which matters because ShowUpdateNotice below takes it again.
  if (info.kind == 1 || info.kind == 2) {
    std::lock_guard<std::mutex> lock(state.lock);
    state.lastUpdateIncomplete = true;
  }
  // By now the file is used up and the outcome recorded, so a manual call loses only the notice.
  if (manual) return;
  if (info.kind == 1) {
    std::string text = Localize("updatedlg.lastFailed", "前回のアップデートはできませんでした（ファイルは元のままです）。");
    if (!info.reason.empty()) text += "\n" + info.reason;
    text += "\n" + Localize("updatedlg.retryNext", "次にゲームを起動した時に、もう一度お知らせします。");
    ShowUpdateNotice(text);
  } else if (info.kind == 3 && !info.reason.empty()) {
    ShowUpdateNotice(info.reason);
  }
}

}  // namespace torvex
