/*
 * Fetches whole files for the loaders, either through the host's callbacks or straight from disk.
 * SetHostIo stores the callback pair and installs ReadFileBytes as the reader; ReadLoaderFile then
 * goes through that reader, and without one it reads the disk with no path check of its own. The
 * three globals hold this choice, so they must be set before a load starts. Utf8ToWide and
 * ToLongPath stand apart from the reading and only prepare UTF-16 paths.
 */
#include "plugin/motion/io/host_files.h"

#include <vector>

#include "platform/files.h"
#include "plugin/motion/io/path_rules.h"

namespace velmotion {
namespace {

constexpr std::string_view kPackPrefix = "pack:///";

HostReadCallback g_host_read = nullptr;
HostFreeCallback g_host_free = nullptr;
FileReader g_file_reader = nullptr;

// Leaves `out` untouched on failure; the callers clear it first, so a failed read yields an empty
// string.
bool ReadDiskFile(const std::string& path, std::string* out) {
  std::vector<std::uint8_t> bytes;
  if (!torvex::ReadWholeFile(path, &bytes)) return false;
  out->assign(bytes.begin(), bytes.end());
  return true;
}

}  // namespace

bool IsPackPath(std::string_view path) {
  return path.size() > kPackPrefix.size() && path.substr(0, kPackPrefix.size()) == kPackPrefix;
}

bool IsAcceptablePath(std::string_view path) { return PassesPathRules(path); }

bool ReadPackFileViaHost(const std::string& path, std::string* out) {
  out->clear();
  if (g_host_read == nullptr || g_host_free == nullptr || !IsPackPath(path)) return false;
  void* data = nullptr;
  std::size_t size = 0;
  // Zero from the host means failure, and no buffer is freed on that route.
  if (g_host_read(path.c_str(), &data, &size) == 0) return false;
  // An empty file is a success with an empty `out`; a non-null buffer of size 0 is still freed.
  if (data != nullptr && size != 0) out->assign(static_cast<const char*>(data), size);
  if (data != nullptr) g_host_free(data);
  return true;
}

bool ReadFileBytes(const char* path, std::string* out) {
  out->clear();
  if (path == nullptr) return false;
  const std::string text(path);
  if (!IsAcceptablePath(text)) return false;
  if (IsPackPath(text)) return ReadPackFileViaHost(text, out);
  return ReadDiskFile(text, out);
}

std::u16string Utf8ToWide(std::string_view path) {
  std::u16string wide;
  std::size_t i = 0;
  while (i < path.size()) {
    const auto lead = static_cast<unsigned char>(path[i]);
    std::size_t length = 0;
    char32_t code = 0;
    if (lead < 0x80) {
      length = 1;
      code = lead;
    } else if (lead >= 0xC0 && lead <= 0xDF) {
      length = 2;
      code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      code = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF7) {
      length = 4;
      code = lead & 0x07;
    } else {
      // A stray continuation byte (0x80 to 0xBF) or a lead above 0xF7 is dropped and decoding
      // resumes at the next byte.
      ++i;
      continue;
    }
    if (path.size() - i < length) break;
    for (std::size_t k = 1; k < length; ++k) code = (code << 6) | (static_cast<unsigned char>(path[i + k]) & 0x3F);
    i += length;
    if (code >= 0x10000) {
      // Surrogate pair: U+1F600 gives v = 0xF600, so the units are 0xD83D and 0xDE00.
      const char32_t v = code - 0x10000;
      wide.push_back(static_cast<char16_t>(0xD800 + ((v >> 10) & 0x3FF)));
      wide.push_back(static_cast<char16_t>(0xDC00 + (v & 0x3FF)));
    } else {
      wide.push_back(static_cast<char16_t>(code));
    }
  }
  return ToLongPath(std::move(wide));
}

std::u16string ToLongPath(std::u16string path) {
  if (path.size() < 240 || path.rfind(u"\\\\?\\", 0) == 0) return path;
  // The tests below look for backslashes only, and Windows does not convert slashes behind the
  // long-path prefix.
  for (char16_t& c : path) {
    if (c == u'/') c = u'\\';
  }
  if (path[1] == u':' && path[2] == u'\\') return u"\\\\?\\" + path;
  if (path[0] == u'\\' && path[1] == u'\\') return u"\\\\?\\UNC\\" + path.substr(2);
  return path;
}

void SetHostIoCallbacks(HostReadCallback read, HostFreeCallback free_fn) {
  g_host_read = read;
  g_host_free = free_fn;
}

void SetHostIo(HostReadCallback read, HostFreeCallback free_fn) {
  if (read != nullptr && free_fn != nullptr) {
    SetHostIoCallbacks(read, free_fn);
    g_file_reader = &ReadFileBytes;
  } else {
    SetHostIoCallbacks(nullptr, nullptr);
    g_file_reader = nullptr;
  }
}

FileReader InstalledFileReader() { return g_file_reader; }

bool ReadLoaderFile(const std::string& path, std::string* out) {
  out->clear();
  if (g_file_reader != nullptr) return g_file_reader(path.c_str(), out);
  return ReadDiskFile(path, out);
}

}  // namespace velmotion
