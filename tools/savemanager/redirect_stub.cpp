/*
 * Writes, reads and deletes the small INI files that send the save folder elsewhere.
 * WriteRedirectStub and ReadRedirectStub agree on one form, a SaveRedirect section with a Path
 * line. Reading goes through ReadIniValue for the raw text, then ResolveStubPath for the folder.
 * The save_redirect.dat in the program folder has the same form and is read by the same route.
 */
#include "tools/savemanager/redirect_stub.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/files.h"
#include "platform/text.h"
#include "runtime/save/location/save_location.h"
#include "runtime/storage/pack_naming.h"
#include "tools/savemanager/file_operations.h"
#include "tools/settings/saveid_probe.h"

namespace torvex_tools::savemanager {
namespace {

constexpr std::uint64_t kMaxIniBytes = 1024 * 1024;
constexpr const char kLegacyFileName[] = "save_redirect.dat";

bool IsFileNotFolder(const std::string& path) {
  struct stat st;
  // stat follows links, so a link to a file counts as a file and a dangling link as nothing.
  return stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

}  // namespace

std::string TrimIniText(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size() && (text[begin] == ' ' || text[begin] == '\t')) ++begin;
  std::size_t end = text.size();
  while (end > begin && (text[end - 1] == ' ' || text[end - 1] == '\t' || text[end - 1] == '\r')) --end;
  return std::string(text.substr(begin, end - begin));
}

bool WriteRedirectStub(std::string_view stub_file, std::string_view target) {
  if (stub_file.empty() || target.empty()) return false;
  const std::string value = ToStubPath(target);
  // Checked before the folder tree is created, so a refused target leaves nothing on disk.
  if (!torvex::IsValidUtf8(value)) return false;
  const std::string parent = torvex::GetParentPath(torvex::ToForwardSlashes(stub_file));
  if (!parent.empty()) CreateFolderTree(parent);
  const std::string content = "[SaveRedirect]\r\nPath=" + value + "\r\n";
  return torvex::WriteWholeFile(torvex::ToForwardSlashes(stub_file), content);
}

// Section and key must be passed in lower case, since only the file's side is lowered. Lines
// before the first section header belong to the empty section. For the line "Path = D:/a=b" the
// split at the first '=' gives the key "path" and the value "D:/a=b".
bool ReadIniValue(std::string_view file, std::string_view section, std::string_view key, std::string* value) {
  value->clear();
  const std::string path = torvex::MakeLongPath(file);
  // Never more than the limit is read, however large the file.
  std::vector<std::uint8_t> bytes;
  std::uint64_t size = 0;
  // An oversized file is refused as a whole; a value within its first part is not used.
  if (!saveid::ReadFilePrefix(torvex::Utf8ToWide(path), kMaxIniBytes, &bytes, &size) || size < 1 ||
      size > kMaxIniBytes) {
    return false;
  }
  std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  // A UTF-8 byte order mark would stick to the first line and hide its section header.
  if (text.size() > 2 && text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  std::string current_section;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find_first_of("\r\n", pos);
    if (end == std::string_view::npos) end = text.size();
    const std::string line = TrimIniText(text.substr(pos, end - pos));
    pos = end;
    while (pos < text.size() && (text[pos] == '\r' || text[pos] == '\n')) ++pos;
    if (line.empty() || line[0] == ';' || line[0] == '#' || line.rfind("//", 0) == 0) continue;
    if (line.front() == '[' && line.back() == ']' && line.size() >= 2) {
      current_section = torvex::AsciiToLower(TrimIniText(std::string_view(line).substr(1, line.size() - 2)));
      continue;
    }
    if (current_section != section) continue;
    const std::size_t equals = line.find('=');
    if (equals == std::string::npos) continue;
    if (torvex::AsciiToLower(TrimIniText(std::string_view(line).substr(0, equals))) != key) continue;
    // The first line of the key decides, even with an empty value.
    const std::string found = TrimIniText(std::string_view(line).substr(equals + 1));
    if (found.empty()) return false;
    // Not strict: invalid bytes become U+FFFD.
    *value = torvex::WideToUtf8(torvex::Utf8ToWideLenient(found));
    return !value->empty();
  }
  return false;
}

bool ReadRedirectStub(std::string_view stub_file, bool require_target, std::string* folder) {
  folder->clear();
  if (stub_file.empty()) return false;
  const std::string path = torvex::ToForwardSlashes(stub_file);
  if (!IsFileNotFolder(path)) return false;
  // Only the mark is read: the runtime's settings container starts "SDAT".
  std::vector<std::uint8_t> mark;
  std::uint64_t size = 0;
  // A systemdata.dat can be the runtime's own data instead of a stub, and such a file must not be
  // searched for INI lines. A file shorter than four bytes does not match the mark and goes on to
  // the INI reader.
  if (saveid::ReadFilePrefix(torvex::Utf8ToWide(torvex::MakeLongPath(path)), 4, &mark, &size) && mark.size() == 4 &&
      std::memcmp(mark.data(), "SDAT", 4) == 0) {
    return false;
  }
  std::string value;
  if (!ReadIniValue(path, "saveredirect", "path", &value)) return false;
  const std::string resolved = ResolveStubPath(value);
  if (resolved.empty()) return false;
  // Keeps a stub from leading to a folder without save data; a folder named systemdata.dat does
  // not count.
  if (require_target && !IsFileNotFolder(resolved + "systemdata.dat")) return false;
  *folder = resolved;
  return true;
}

bool ReadLegacyRedirectFile(std::string_view program_folder, std::string* folder) {
  folder->clear();
  if (program_folder.empty()) return false;
  return ReadRedirectStub(ToFolderForm(program_folder) + kLegacyFileName, true, folder);
}

bool DeleteLegacyRedirectFile(std::string_view program_folder) {
  if (program_folder.empty()) return true;
  const std::string path = ToFolderForm(program_folder) + kLegacyFileName;
  // A file already gone counts as deleted, so a repeated call succeeds too.
  if (unlink(path.c_str()) == 0 || errno == ENOENT) {
    torvex::InvalidatePathCache();
    return true;
  }
  return false;
}

}  // namespace torvex_tools::savemanager
