// Handle-based file access for readers that keep a file open and read parts
// of it (pack containers), and for writers that stream a new file in pieces.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace torvex {

/// A file opened for reading (other readers allowed). Reads are positional,
/// so one open file may be read from several threads at once.
class ReadOnlyFile final {
 public:
  ReadOnlyFile() = default;
  ~ReadOnlyFile();
  ReadOnlyFile(const ReadOnlyFile&) = delete;
  ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;
  ReadOnlyFile(ReadOnlyFile&& other) noexcept;
  ReadOnlyFile& operator=(ReadOnlyFile&& other) noexcept;

  /// Opens the game path (MakeLongPath form) for reading; false when it
  /// cannot be opened or is not a regular file.
  bool Open(std::string_view path);
  void Close();
  bool IsOpen() const { return m_fd >= 0; }
  /// Current size in bytes; -1 when closed or on failure.
  std::int64_t Size() const;
  /// Reads exactly `size` bytes at `offset`; false on a short read or error.
  bool ReadAt(std::uint64_t offset, void* data, std::size_t size) const;

 private:
  int m_fd = -1;
};

/// Streams a new file: the bytes go to a temporary file beside the target,
/// which Commit syncs and renames into place (replacing an existing file).
/// Destroying an uncommitted writer deletes the temporary file.
class NewFileWriter final {
 public:
  NewFileWriter() = default;
  ~NewFileWriter();
  NewFileWriter(const NewFileWriter&) = delete;
  NewFileWriter& operator=(const NewFileWriter&) = delete;

  bool Create(std::string_view path);
  /// Writes all bytes; false on any failure.
  bool Write(const void* data, std::size_t size);
  /// Sync, rename over the target, sync the folder.
  bool Commit();
  /// Deletes the temporary file.
  void Discard();

 private:
  int m_fd = -1;
  std::string m_target;
  std::string m_temp;
};

}  // namespace torvex
