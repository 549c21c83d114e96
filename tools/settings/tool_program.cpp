/*
 * Gives the tools' programs their report switch, the writing of the report file and a search for a
 * running game. The switch parser hands over a path that may be empty, and the writer turns that
 * case into its own exit code. The game search walks /proc and compares each process's executable
 * folder with the wanted one as text, so both sides must have the same form.
 */
#include "tools/settings/tool_program.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>

#include "platform/files.h"
#include "platform/text.h"

namespace torvex_tools {
namespace {

constexpr std::string_view kReportSwitch = "--saveid-report=";

// Executables of the maker's own tools, never taken for the game.
constexpr std::array<std::string_view, 3> kToolNames = {"Kelvane", "Ostrel", "Brannock"};

// The extension is dropped first, so "ostrel.EXE" and "Ostrel" both match.
bool IsToolName(std::string_view name) {
  if (name.size() > 4 && torvex::EqualsNoCase(name.substr(name.size() - 4), ".exe")) name.remove_suffix(4);
  for (std::string_view tool : kToolNames) {
    if (torvex::EqualsNoCase(name, tool)) return true;
  }
  return false;
}

// Brings the folder to the form of a /proc link's parent: "\games\a\" becomes "/games/a". A lone
// "/" is kept, as the size test stops the trimming there.
std::string WithoutTrailingSeparators(std::string_view path) {
  std::string text(path);
  for (char& c : text) {
    if (c == '\\') c = '/';
  }
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

// write may take only part of the data, so the loop moves on by what was taken. An interrupted
// call is repeated, and a result of 0 counts as failure so that the loop cannot spin.
bool WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t wrote = ::write(fd, data, size);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return false;
    data += wrote;
    size -= static_cast<std::size_t>(wrote);
  }
  return true;
}

}  // namespace

// The path is empty both without a switch and with nothing after "=", so only the return value
// tells the two apart.
bool FindSaveIdReportSwitch(const std::vector<std::string>& args, std::string* path) {
  path->clear();
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg.size() >= kReportSwitch.size() &&
        torvex::EqualsNoCase(std::string_view(arg).substr(0, kReportSwitch.size()), kReportSwitch)) {
      *path = arg.substr(kReportSwitch.size());
      return true;
    }
  }
  return false;
}

int WriteSaveIdReportFile(std::string_view path, const std::u16string& text) {
  if (path.empty()) return kReportNoFileName;
  const std::string target = torvex::MakeLongPath(path);
  const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return kReportNotWritten;
  const std::string body = torvex::WideToUtf8(text);
  const bool ok = WriteAll(fd, "\xEF\xBB\xBF", 3) && WriteAll(fd, body.data(), body.size());
  // Closed on its own line so that the descriptor is released even after a failed write. close can
  // itself report a late write error, which is why its result counts too.
  const bool closed = ::close(fd) == 0;
  return ok && closed ? kReportWritten : kReportNotWritten;
}

bool FinhovnningGame(std::string_view folder, std::string* exe_name) {
  exe_name->clear();
  const std::string wanted = WithoutTrailingSeparators(folder);
  if (wanted.empty()) return false;
  DIR* proc = ::opendir("/proc");
  if (!proc) return false;
  const pid_t self = ::getpid();
  bool found = false;
  while (dirent* entry = ::readdir(proc)) {
    // Process folders in /proc are named by number; other entries such as "self" do not parse and
    // are passed over.
    const auto pid = torvex::ParseInt64(entry->d_name);
    if (!pid || *pid <= 0 || *pid == self) continue;
    const std::string link = std::string("/proc/") + entry->d_name + "/exe";
    std::array<char, 4096> buffer{};
    const ssize_t size = ::readlink(link.c_str(), buffer.data(), buffer.size() - 1);
    if (size <= 0) continue;  // gone, or not ours to look at
    std::string image(buffer.data(), static_cast<std::size_t>(size));
    // Linux adds this to the link when the executable was removed or replaced while running.
    // Without the cut, the reported name would be "play (deleted)" instead of "play".
    constexpr std::string_view kDeleted = " (deleted)";
    if (image.size() > kDeleted.size() && image.ends_with(kDeleted)) image.resize(image.size() - kDeleted.size());
    const std::size_t slash = image.find_last_of('/');
    if (slash == std::string::npos) continue;
    const std::string name = image.substr(slash + 1);
    if (IsToolName(name)) continue;
    const std::string parent = slash == 0 ? std::string("/") : image.substr(0, slash);
    // The whole parent must match: "/games/a/play" is found for "/games/a", but
    // "/games/a/bin/play" is not.
    if (torvex::EqualsNoCase(parent, wanted)) {
      *exe_name = name;
      found = true;
      break;
    }
  }
  ::closedir(proc);
  return found;
}

}  // namespace torvex_tools
