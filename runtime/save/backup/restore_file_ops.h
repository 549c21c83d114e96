// The only way a restore touches the disk: eleven operations on UTF-8 paths,
// so tests can fail any one of them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace torvex::saveload {

class RestoreFileOps {
 public:
  virtual ~RestoreFileOps() = default;
  /// Creates or replaces the file with all bytes.
  virtual bool WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes) = 0;
  /// The whole file; on false the buffer holds nothing of it.
  virtual bool ReadFile(const std::string& path, std::vector<std::uint8_t>* bytes) = 0;
  /// A missing file is a failure.
  virtual bool RemoveFile(const std::string& path) = 0;
  /// Fails when the target exists.
  virtual bool MoveFile(const std::string& from, const std::string& to) = 0;
  /// Replaces an existing target.
  virtual bool CopyFile(const std::string& from, const std::string& to) = 0;
  /// With every missing parent; an existing folder counts as success.
  virtual bool CreateDirectory(const std::string& path) = 0;
  /// Only an empty folder.
  virtual bool RemoveDirectory(const std::string& path) = 0;
  virtual bool Exists(const std::string& path) = 0;
  /// Bare names of the files directly in the folder, in byte order.
  virtual std::vector<std::string> ListFiles(const std::string& folder) = 0;
  /// Bytes the user may still write there; -1 when unknown.
  virtual std::int64_t GetFreeDiskSpace(const std::string& folder) = 0;
};

/// The operations on the real file system; holds no state.
class RestoreFileOpsReal final : public RestoreFileOps {
 public:
  bool WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes) override;
  bool ReadFile(const std::string& path, std::vector<std::uint8_t>* bytes) override;
  bool RemoveFile(const std::string& path) override;
  bool MoveFile(const std::string& from, const std::string& to) override;
  bool CopyFile(const std::string& from, const std::string& to) override;
  bool CreateDirectory(const std::string& path) override;
  bool RemoveDirectory(const std::string& path) override;
  bool Exists(const std::string& path) override;
  std::vector<std::string> ListFiles(const std::string& folder) override;
  std::int64_t GetFreeDiskSpace(const std::string& folder) override;
};

}  // namespace torvex::saveload
