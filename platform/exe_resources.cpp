// Data resources as named ELF sections, read from the executable file. The
// file is untrusted input: every offset and size is checked against the file
// before it is used, and only the headers and the one section are read.
#include "platform/exe_resources.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/crypto.h"

namespace torvex {
namespace {

constexpr std::uint16_t kSectionIndexExtended = 0xffff;  // SHN_XINDEX
constexpr std::uint32_t kSectionTypeNoBits = 8;          // SHT_NOBITS
constexpr std::uint64_t kMaxSectionCount = 1u << 20;
constexpr std::uint64_t kMaxNameTableSize = 1u << 20;

struct ResourceName {
  std::string_view name;
  std::string_view section;
};
constexpr ResourceName kResources[] = {
    {"TORVEX_WORKKEY", ".torvex_workkey"},
    {"TORVEX_ALLOW_MODS", ".torvex_allowmods"},
};

bool EqualsNoCaseAscii(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i];
    char y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
    if (x != y) return false;
  }
  return true;
}

std::uint64_t ReadLe(const std::uint8_t* p, std::size_t size) {
  std::uint64_t value = 0;
  for (std::size_t i = size; i > 0; --i) value = (value << 8) | p[i - 1];
  return value;
}

class FileReader final {
 public:
  explicit FileReader(const std::string& path) {
    m_fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat info {};
    if (m_fd >= 0 && ::fstat(m_fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0) {
      m_size = static_cast<std::uint64_t>(info.st_size);
    }
  }
  ~FileReader() {
    if (m_fd >= 0) ::close(m_fd);
  }
  FileReader(const FileReader&) = delete;
  FileReader& operator=(const FileReader&) = delete;

  std::uint64_t size() const { return m_size; }

  /// True when [offset, offset + size) lies inside the file.
  bool Contains(std::uint64_t offset, std::uint64_t size) const {
    return offset <= m_size && size <= m_size - offset;
  }

  bool Read(std::uint64_t offset, void* out, std::size_t size) const {
    if (m_fd < 0 || !Contains(offset, size)) return false;
    auto* dest = static_cast<std::uint8_t*>(out);
    while (size > 0) {
      const ssize_t got = ::pread(m_fd, dest, size, static_cast<off_t>(offset));
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) return false;
      dest += got;
      offset += static_cast<std::uint64_t>(got);
      size -= static_cast<std::size_t>(got);
    }
    return true;
  }

 private:
  int m_fd = -1;
  std::uint64_t m_size = 0;
};

struct SectionHeader {
  std::uint32_t name = 0;
  std::uint32_t type = 0;
  std::uint64_t offset = 0;
  std::uint64_t size = 0;
  std::uint32_t link = 0;
};

struct ElfLayout {
  bool is64 = false;
  std::uint64_t section_offset = 0;
  std::uint64_t entry_size = 0;
  std::uint64_t count = 0;
  std::uint64_t name_index = 0;
};

bool ReadSectionHeader(const FileReader& file, const ElfLayout& layout, std::uint64_t index,
                       SectionHeader* out) {
  std::uint8_t raw[64];
  const std::size_t need = layout.is64 ? 64 : 40;
  if (index >= layout.count) return false;
  if (!file.Read(layout.section_offset + index * layout.entry_size, raw, need)) return false;
  out->name = static_cast<std::uint32_t>(ReadLe(raw + 0, 4));
  out->type = static_cast<std::uint32_t>(ReadLe(raw + 4, 4));
  if (layout.is64) {
    out->offset = ReadLe(raw + 24, 8);
    out->size = ReadLe(raw + 32, 8);
    out->link = static_cast<std::uint32_t>(ReadLe(raw + 40, 4));
  } else {
    out->offset = ReadLe(raw + 16, 4);
    out->size = ReadLe(raw + 20, 4);
    out->link = static_cast<std::uint32_t>(ReadLe(raw + 24, 4));
  }
  return true;
}

bool ReadLayout(const FileReader& file, ElfLayout* layout) {
  std::uint8_t header[64] = {};
  if (!file.Read(0, header, 52)) return false;  // the smaller (32-bit) header
  if (std::memcmp(header, "\x7f" "ELF", 4) != 0) return false;
  if (header[5] != 1) return false;  // little-endian only
  if (header[4] == 2) {
    if (!file.Read(0, header, 64)) return false;
    layout->is64 = true;
    layout->section_offset = ReadLe(header + 0x28, 8);
    layout->entry_size = ReadLe(header + 0x3a, 2);
    layout->count = ReadLe(header + 0x3c, 2);
    layout->name_index = ReadLe(header + 0x3e, 2);
  } else if (header[4] == 1) {
    layout->is64 = false;
    layout->section_offset = ReadLe(header + 0x20, 4);
    layout->entry_size = ReadLe(header + 0x2e, 2);
    layout->count = ReadLe(header + 0x30, 2);
    layout->name_index = ReadLe(header + 0x32, 2);
  } else {
    return false;
  }
  if (layout->section_offset == 0) return false;
  if (layout->entry_size < (layout->is64 ? 64u : 40u)) return false;
  // Extended numbering keeps the real count and name index in section 0.
  if (layout->count == 0 || layout->name_index == kSectionIndexExtended) {
    const std::uint64_t stated_count = layout->count;
    layout->count = 1;
    SectionHeader first;
    if (!ReadSectionHeader(file, *layout, 0, &first)) return false;
    layout->count = stated_count == 0 ? first.size : stated_count;
    if (layout->name_index == kSectionIndexExtended) layout->name_index = first.link;
  }
  if (layout->count == 0 || layout->count > kMaxSectionCount) return false;
  if (layout->name_index >= layout->count) return false;
  return file.Contains(layout->section_offset, layout->count * layout->entry_size);
}

// The contents of the section named `section_name`, or nullopt.
std::optional<std::vector<std::uint8_t>> ReadSection(const FileReader& file, std::string_view section_name) {
  ElfLayout layout;
  if (!ReadLayout(file, &layout)) return std::nullopt;
  SectionHeader names;
  if (!ReadSectionHeader(file, layout, layout.name_index, &names)) return std::nullopt;
  if (names.type == kSectionTypeNoBits || names.size == 0 || names.size > kMaxNameTableSize ||
      !file.Contains(names.offset, names.size)) {
    return std::nullopt;
  }
  std::string table(static_cast<std::size_t>(names.size), '\0');
  if (!file.Read(names.offset, table.data(), table.size())) return std::nullopt;

  for (std::uint64_t i = 1; i < layout.count; ++i) {
    SectionHeader section;
    if (!ReadSectionHeader(file, layout, i, &section)) return std::nullopt;
    if (section.name >= table.size()) continue;
    const std::size_t end = table.find('\0', section.name);
    if (end == std::string::npos) continue;  // unterminated name
    if (std::string_view(table).substr(section.name, end - section.name) != section_name) continue;
    if (section.type == kSectionTypeNoBits || !file.Contains(section.offset, section.size)) {
      return std::nullopt;
    }
    // Never more than the reserved capacity plus the length field.
    if (section.size > kExeResourceCapacity + 4) return std::nullopt;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(section.size));
    if (!file.Read(section.offset, bytes.data(), bytes.size())) {
      SecureZero(bytes.data(), bytes.size());
      return std::nullopt;
    }
    return bytes;
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> ReadExeResource(std::string_view name, std::string_view exe_path) {
  std::string_view section_name;
  for (const ResourceName& resource : kResources) {
    if (EqualsNoCaseAscii(name, resource.name)) section_name = resource.section;
  }
  if (section_name.empty()) return std::nullopt;

  const FileReader file(exe_path.empty() ? std::string("/proc/self/exe") : std::string(exe_path));
  std::optional<std::vector<std::uint8_t>> section = ReadSection(file, section_name);
  if (!section) return std::nullopt;

  std::optional<std::vector<std::uint8_t>> result;
  if (section->size() >= 4) {
    const std::uint64_t length = ReadLe(section->data(), 4);
    if (length > 0 && length <= kExeResourceCapacity && length <= section->size() - 4) {
      result.emplace(section->begin() + 4, section->begin() + 4 + static_cast<std::ptrdiff_t>(length));
    }
  }
  // The section may hold a key: wipe the working copy.
  SecureZero(section->data(), section->size());
  return result;
}

}  // namespace torvex
