// PackSource: a tool's own files, read from its pack `<folder>/<name>.taf`
// when that pack opens, else from the tool's loose folder (ToolFilesFolder).
// A pack that is open answers alone: a name missing from it is not looked
// for in the folder. Not thread-safe; one owner.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace torvex {

class PackFile;

/// The loose folder of the tool `name`'s files in the game folder `folder`:
/// `<folder>/<name>` when that is a folder, else `<folder>/<name>.d`. The
/// program file of the tool is itself `<folder>/<name>` here (there is no
/// ".exe"), so beside it the folder takes the ".d" name.
std::string ToolFilesFolder(std::string_view folder, std::string_view name);

class PackSource final {
 public:
  PackSource();
  ~PackSource();
  PackSource(const PackSource&) = delete;
  PackSource& operator=(const PackSource&) = delete;

  /// Sets the loose folder (ToolFilesFolder) and replaces any pack held
  /// before with a new reader of `<folder>/<name>.taf` opened with the pass
  /// phrase (may be empty). False, with no pack held, when it does not open.
  bool Open(std::string_view folder, std::string_view name, std::u16string_view pass_phrase);
  /// The pack's entry while a pack is open, else the loose file.
  bool ReadBytes(std::u16string_view name, std::vector<std::uint8_t>* out);
  /// The loose file alone, whether a pack is open or not.
  bool ReadLooseBytes(std::u16string_view name, std::vector<std::uint8_t>* out) const;
  /// ReadBytes decoded: FF FE starts UTF-16LE (an odd last byte dropped),
  /// else UTF-8 with an optional byte-order mark; false when that gives no
  /// characters. Bytes from the pack are wiped once decoded.
  bool ReadText(std::u16string_view name, std::u16string* out);

  bool has_pack() const { return m_pack != nullptr; }
  const std::string& pack_path() const { return m_pack_path; }
  const std::string& loose_folder() const { return m_loose_folder; }

 private:
  std::unique_ptr<PackFile> m_pack;
  std::string m_pack_path;
  std::string m_loose_folder;
};

}  // namespace torvex
