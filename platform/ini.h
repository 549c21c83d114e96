// INI files: a parsed document, a cached integer reader and a one-key writer
// that keeps every other byte of the file.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace torvex {

class IniDocument final {
 public:
  struct Section {
    std::u16string name;
    std::vector<std::pair<std::u16string, std::u16string>> pairs;
  };

  /// Replaces the document with the parsed file: at most 32 MiB; UTF-16LE
  /// with BOM, else UTF-8 (BOM skipped), else CP932. False (document
  /// emptied) when it cannot be read or decoded.
  bool LoadFile(std::string_view path);
  /// Same from bytes already in memory.
  bool LoadBytes(std::string_view bytes);
  /// Values of `key` in the first section named `section` (both without
  /// regard to case), in file order.
  std::vector<std::u16string> GetValues(std::u16string_view section, std::u16string_view key) const;
  /// UTF-8 convenience: the last value, or nullopt-like empty + false.
  bool GetString(std::string_view section, std::string_view key, std::string* out) const;

  const std::string& path() const { return m_path; }
  const std::vector<Section>& sections() const { return m_sections; }

 private:
  std::string m_path;
  std::vector<Section> m_sections;
};

/// Integer value of the key (cached per file and modification time); the
/// default when the file, section or key is missing or not a number.
int ReadIniInt(std::string_view path, std::string_view section, std::string_view key, int default_value);
/// Drops the cache of ReadIniInt.
void ClearIniCache();

/// Sets one key, keeping every other line, the comments and the file's
/// encoding (UTF-16LE with BOM, UTF-8 with or without BOM, CP932). Adds the
/// section or key when missing. Written atomically.
bool WriteIniString(std::string_view path, std::string_view section, std::string_view key,
                    std::string_view value);

}  // namespace torvex
