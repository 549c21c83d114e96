// Executable resources: filled into a built program with objcopy and read
// back, and malformed ELF files refused without a crash.
#include "platform/exe_resources.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace torvex {
namespace {

using Bytes = std::vector<std::uint8_t>;

class TempDir final {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "torvex_res_XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) m_path = pattern;
  }
  ~TempDir() {
    std::error_code ignored;
    if (!m_path.empty()) std::filesystem::remove_all(m_path, ignored);
  }
  const std::string& path() const { return m_path; }
  std::string File(const std::string& name) const { return m_path + "/" + name; }

 private:
  std::string m_path;
};

void WriteFile(const std::string& path, const Bytes& data) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
}

void PutLe(Bytes* data, std::size_t offset, std::uint64_t value, std::size_t size) {
  if (data->size() < offset + size) data->resize(offset + size);
  for (std::size_t i = 0; i < size; ++i) (*data)[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// Section contents: the 4-byte little-endian length, the data, zero padding
// up to `total` bytes.
Bytes ResourceImage(std::uint32_t length, const Bytes& data, std::size_t total) {
  Bytes image;
  PutLe(&image, 0, length, 4);
  image.insert(image.end(), data.begin(), data.end());
  if (image.size() < total) image.resize(total);
  return image;
}

std::string Hex(const Bytes& data) {
  std::string out;
  char buffer[3];
  for (std::uint8_t b : data) {
    std::snprintf(buffer, sizeof(buffer), "%02x", b);
    out += buffer;
  }
  return out;
}

std::string Quote(const std::string& text) { return "'" + text + "'"; }

// First output line of `command`.
std::string RunCommand(const std::string& command) {
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return "<popen failed>";
  std::string out;
  char buffer[512];
  while (std::fgets(buffer, sizeof(buffer), pipe) != nullptr) out += buffer;
  const int status = pclose(pipe);
  if (status != 0) return "<exit " + std::to_string(status) + ">";
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

// A copy of the probe program with `section` replaced by `contents`.
std::string PatchedProbe(const TempDir& dir, const std::string& name, const std::string& section,
                         const Bytes& contents) {
  const std::string exe = dir.File(name);
  const std::string data = dir.File(name + ".bin");
  std::filesystem::copy_file(TORVEX_RESOURCE_PROBE, exe, std::filesystem::copy_options::overwrite_existing);
  WriteFile(data, contents);
  const std::string command =
      "objcopy --update-section " + section + "=" + Quote(data) + " " + Quote(exe) + " 2>/dev/null";
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  return exe;
}

TEST(ExeResourceTest, UnfilledSectionsAreAbsent) {
  const std::string probe = TORVEX_RESOURCE_PROBE;
  EXPECT_EQ(RunCommand(Quote(probe) + " TORVEX_WORKKEY"), "absent");
  EXPECT_EQ(RunCommand(Quote(probe) + " TORVEX_ALLOW_MODS"), "absent");
  EXPECT_FALSE(ReadExeResource("TORVEX_WORKKEY", probe));
  // This test program carries no such sections at all.
  EXPECT_FALSE(ReadExeResource("TORVEX_WORKKEY"));
}

TEST(ExeResourceTest, ObjcopyFilledKeyIsReadBack) {
  TempDir dir;
  ASSERT_FALSE(dir.path().empty());
  Bytes key(32);
  for (std::size_t i = 0; i < key.size(); ++i) key[i] = static_cast<std::uint8_t>(0xa0 + i * 3);

  const std::string exe =
      PatchedProbe(dir, "keyed", ".torvex_workkey", ResourceImage(32, key, kExeResourceCapacity));
  // The program reads its own file (/proc/self/exe).
  EXPECT_EQ(RunCommand(Quote(exe) + " TORVEX_WORKKEY"), Hex(key));
  EXPECT_EQ(RunCommand(Quote(exe) + " TORVEX_ALLOW_MODS"), "absent");
  // And another program can read it by path.
  const auto read = ReadExeResource("TORVEX_WORKKEY", exe);
  ASSERT_TRUE(read);
  EXPECT_EQ(*read, key);
  EXPECT_FALSE(ReadExeResource("TORVEX_NOSUCH", exe));

  // A file shorter than the reserved space shrinks the section; still read.
  const std::string mods = PatchedProbe(dir, "mods", ".torvex_allowmods", ResourceImage(1, {'1'}, 0));
  EXPECT_EQ(RunCommand(Quote(mods) + " TORVEX_ALLOW_MODS"), "31");
  EXPECT_EQ(RunCommand(Quote(mods) + " TORVEX_WORKKEY"), "absent");
}

TEST(ExeResourceTest, ObjcopyFilledLengthsAreChecked) {
  TempDir dir;
  ASSERT_FALSE(dir.path().empty());
  const Bytes full(kExeResourceCapacity - 4, 0x5a);
  struct Case {
    const char* name;
    Bytes contents;
    std::string expected;
  };
  const Case cases[] = {
      {"full", ResourceImage(static_cast<std::uint32_t>(full.size()), full, kExeResourceCapacity), Hex(full)},
      {"zero", ResourceImage(0, {1, 2, 3}, kExeResourceCapacity), "absent"},
      {"over_section", ResourceImage(static_cast<std::uint32_t>(full.size() + 1), full, kExeResourceCapacity),
       "absent"},
      {"over_capacity", ResourceImage(0xffffffffu, {}, kExeResourceCapacity), "absent"},
      {"short_length", Bytes{5, 0}, "absent"},
      // A grown section holds more than was reserved: refused.
      {"grown", ResourceImage(4500, Bytes(4500, 1), 0), "absent"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string exe = PatchedProbe(dir, c.name, ".torvex_workkey", c.contents);
    EXPECT_EQ(RunCommand(Quote(exe) + " TORVEX_WORKKEY"), c.expected);
  }
}

// A minimal ELF file: null section, name table, the two resource sections.
struct ElfImage {
  Bytes bytes;
  std::size_t shoff = 0;
  std::size_t entry_size = 0;
  std::size_t key_header = 0;    // offset of the work-key section header
  std::size_t names_header = 0;  // offset of the name-table section header
  std::size_t key_data = 0;      // offset of the work-key contents
  bool is64 = true;
};

ElfImage MakeElf(bool is64, const Bytes& key_contents) {
  ElfImage elf;
  elf.is64 = is64;
  const std::size_t header_size = is64 ? 64 : 52;
  elf.entry_size = is64 ? 64 : 40;
  Bytes& b = elf.bytes;
  b.assign(header_size, 0);
  std::memcpy(b.data(), "\x7f" "ELF", 4);
  b[4] = is64 ? 2 : 1;
  b[5] = 1;
  b[6] = 1;
  const std::string names("\0.shstrtab\0.torvex_workkey\0.torvex_allowmods\0", 45);
  const std::size_t names_offset = b.size();
  b.insert(b.end(), names.begin(), names.end());
  elf.key_data = b.size();
  b.insert(b.end(), key_contents.begin(), key_contents.end());
  const Bytes mods = ResourceImage(1, {'1'}, 8);
  const std::size_t mods_offset = b.size();
  b.insert(b.end(), mods.begin(), mods.end());
  while (b.size() % 8 != 0) b.push_back(0);
  elf.shoff = b.size();

  struct Section {
    std::uint32_t name, type;
    std::uint64_t offset, size;
  };
  const Section sections[] = {
      {0, 0, 0, 0},
      {1, 3, names_offset, names.size()},
      {11, 1, elf.key_data, key_contents.size()},
      {27, 1, mods_offset, mods.size()},
  };
  for (const Section& s : sections) {
    const std::size_t at = b.size();
    b.resize(at + elf.entry_size);
    PutLe(&b, at, s.name, 4);
    PutLe(&b, at + 4, s.type, 4);
    if (is64) {
      PutLe(&b, at + 24, s.offset, 8);
      PutLe(&b, at + 32, s.size, 8);
    } else {
      PutLe(&b, at + 16, s.offset, 4);
      PutLe(&b, at + 20, s.size, 4);
    }
  }
  elf.names_header = elf.shoff + elf.entry_size;
  elf.key_header = elf.shoff + 2 * elf.entry_size;
  if (is64) {
    PutLe(&b, 0x28, elf.shoff, 8);
    PutLe(&b, 0x3a, elf.entry_size, 2);
    PutLe(&b, 0x3c, 4, 2);
    PutLe(&b, 0x3e, 1, 2);
  } else {
    PutLe(&b, 0x20, elf.shoff, 4);
    PutLe(&b, 0x2e, elf.entry_size, 2);
    PutLe(&b, 0x30, 4, 2);
    PutLe(&b, 0x32, 1, 2);
  }
  return elf;
}

TEST(ExeResourceTest, ReadsSyntheticElfOfBothClasses) {
  TempDir dir;
  ASSERT_FALSE(dir.path().empty());
  const Bytes key{1, 2, 3, 4, 5};
  for (bool is64 : {true, false}) {
    SCOPED_TRACE(is64);
    const std::string path = dir.File(is64 ? "elf64" : "elf32");
    WriteFile(path, MakeElf(is64, ResourceImage(5, key, 16)).bytes);
    const auto read = ReadExeResource("TORVEX_WORKKEY", path);
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, key);
    const auto mods = ReadExeResource("torvex_allow_mods", path);  // names ignore case
    ASSERT_TRUE(mods);
    EXPECT_EQ(*mods, Bytes{'1'});
  }
}

TEST(ExeResourceTest, MalformedFilesAreRefused) {
  TempDir dir;
  ASSERT_FALSE(dir.path().empty());
  const ElfImage good = MakeElf(true, ResourceImage(5, {1, 2, 3, 4, 5}, 16));
  const std::size_t key_offset_field = good.key_header + 24;
  const std::size_t key_size_field = good.key_header + 32;
  struct Case {
    const char* name;
    std::size_t at;  // where to write `value`, or SIZE_MAX to truncate to `value`
    std::uint64_t value;
    std::size_t width;
  };
  constexpr std::size_t kTruncate = SIZE_MAX;
  const Case cases[] = {
      {"empty file", kTruncate, 0, 0},
      {"header cut", kTruncate, 40, 0},
      {"section headers cut", kTruncate, good.shoff + 100, 0},
      {"bad magic", 1, 'X', 1},
      {"unknown class", 4, 3, 1},
      {"big-endian", 5, 2, 1},
      {"section table past the end", 0x28, good.bytes.size(), 8},
      {"section table offset wraps", 0x28, ~std::uint64_t{0} - 7, 8},
      {"entry size too small", 0x3a, 8, 2},
      {"entry size huge", 0x3a, 0xffff, 2},
      {"too many sections", 0x3c, 0xfff0, 2},
      {"extended count without section 0 size", 0x3c, 0, 2},
      {"name table index out of range", 0x3e, 9, 2},
      {"name table is NOBITS", good.names_header + 4, 8, 4},
      {"name table past the end", good.names_header + 24, good.bytes.size() - 4, 8},
      {"name table size huge", good.names_header + 32, ~std::uint64_t{0}, 8},
      {"name offset outside table", good.key_header, 4000, 4},
      {"resource past the end", key_offset_field, good.bytes.size() - 8, 8},
      {"resource offset wraps", key_offset_field, ~std::uint64_t{0} - 2, 8},
      {"resource size huge", key_size_field, std::uint64_t{1} << 62, 8},
      {"resource larger than reserved", key_size_field, kExeResourceCapacity + 8, 8},
      {"resource shorter than length field", key_size_field, 3, 8},
      {"length beyond section", good.key_data, 13, 4},
      {"length zero", good.key_data, 0, 4},
      {"resource is NOBITS", good.key_header + 4, 8, 4},
  };
  const std::string path = dir.File("bad");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes bytes = good.bytes;
    if (c.at == kTruncate) {
      bytes.resize(static_cast<std::size_t>(c.value));
    } else {
      PutLe(&bytes, c.at, c.value, c.width);
    }
    WriteFile(path, bytes);
    EXPECT_FALSE(ReadExeResource("TORVEX_WORKKEY", path));
  }
  // An unterminated last name is not read past the table.
  Bytes unterminated = good.bytes;
  unterminated[good.key_data - 1] = 'x';  // the name table's final NUL
  WriteFile(path, unterminated);
  EXPECT_FALSE(ReadExeResource("TORVEX_ALLOW_MODS", path));
  EXPECT_TRUE(ReadExeResource("TORVEX_WORKKEY", path));

  EXPECT_FALSE(ReadExeResource("TORVEX_WORKKEY", dir.File("missing")));
  EXPECT_FALSE(ReadExeResource("TORVEX_WORKKEY", dir.path()));  // a folder
}

TEST(ExeResourceTest, RandomlyDamagedHeadersNeverCrash) {
  TempDir dir;
  ASSERT_FALSE(dir.path().empty());
  const std::string path = dir.File("fuzz");
  std::mt19937 random(20240611);
  for (bool is64 : {true, false}) {
    const ElfImage good = MakeElf(is64, ResourceImage(5, {1, 2, 3, 4, 5}, 16));
    for (int round = 0; round < 1500; ++round) {
      Bytes bytes = good.bytes;
      const int changes = 1 + static_cast<int>(random() % 4);
      for (int i = 0; i < changes; ++i) {
        // Mostly the headers, where the offsets and sizes live.
        const bool in_table = random() % 2 == 0;
        const std::size_t base = in_table ? good.shoff : 0;
        const std::size_t span = in_table ? bytes.size() - good.shoff : good.shoff;
        bytes[base + random() % span] = static_cast<std::uint8_t>(random());
      }
      WriteFile(path, bytes);
      for (const char* name : {"TORVEX_WORKKEY", "TORVEX_ALLOW_MODS"}) {
        const auto read = ReadExeResource(name, path);
        if (read) {
          EXPECT_FALSE(read->empty());
          EXPECT_LE(read->size(), kExeResourceCapacity);
        }
      }
    }
  }
}

}  // namespace
}  // namespace torvex
