#include "storage/storage_test_util.h"

#include <filesystem>
#include <fstream>
#include <random>

#include "platform/files.h"

namespace torvex::testing {

TempDir::TempDir() {
  std::string templ = (std::filesystem::temp_directory_path() / "torvex_storage_XXXXXX").string();
  m_path = ::mkdtemp(templ.data()) ? templ : std::string();
}

TempDir::~TempDir() {
  std::error_code ec;
  if (!m_path.empty()) std::filesystem::remove_all(m_path, ec);
  InvalidatePathCache();
}

std::string TempDir::Write(const std::string& name, const std::vector<std::uint8_t>& bytes) const {
  const std::filesystem::path full = std::filesystem::path(m_path) / name;
  std::filesystem::create_directories(full.parent_path());
  std::ofstream out(full, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  out.close();
  InvalidatePathCache();
  return full.string();
}

std::string TempDir::Write(const std::string& name, const std::string& text) const {
  return Write(name, std::vector<std::uint8_t>(text.begin(), text.end()));
}

std::vector<std::uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

std::string AsText(const std::vector<std::uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

std::vector<std::uint8_t> PatternBytes(std::size_t size, std::uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<std::uint8_t> out(size);
  for (std::size_t i = 0; i < size; ++i) out[i] = static_cast<std::uint8_t>((rng() % 16) + 'a' + (i % 7 == 0 ? 1 : 0));
  return out;
}

const std::vector<TestPackEntry>& ProtectedEntries() {
  static const std::vector<TestPackEntry> entries = [] {
    std::vector<TestPackEntry> list;
    list.push_back(MakeEntry(u"script/main.txt", "print('hello')\n"));
    TestPackEntry big;
    big.name = u"Image\\BG\\Title.png";
    big.content = PatternBytes(300000, 7);
    big.compress = true;
    list.push_back(big);
    list.push_back(MakeEntry(u"empty.bin", ""));
    TestPackEntry hidden = MakeEntry(u"secret/hidden.txt", "not reachable");
    hidden.hidden = true;
    list.push_back(hidden);
    list.push_back(MakeEntry(u"text/\u65e5\u672c\u8a9e.txt", "\xe6\x97\xa5\xe6\x9c\xac", true));
    TestPackEntry odd;
    odd.name = u"odd/33.bin";
    odd.content = PatternBytes(33, 3);
    list.push_back(odd);
    return list;
  }();
  return entries;
}

const std::vector<std::uint8_t>& ProtectedPackBytes() {
  static const std::vector<std::uint8_t> bytes = [] {
    TestPackOptions options;
    options.version = 3;
    options.flags = kAllV3Protection;
    options.pass_phrase = kTestPassPhrase;
    options.second_count = 77;
    return BuildTestPack(options, ProtectedEntries());
  }();
  return bytes;
}

}  // namespace torvex::testing
