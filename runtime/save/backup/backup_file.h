// The save backup file (.tsb): every file of the save folder and of a
// separate system-save folder in one file.
//
//   "TORSVBK1"  u32 version (1)  u32 platform
//   u32 len + product label (<= 1024)   u32 len + data ID (<= 1024)
//   u32 len + creation time (<= 64)     u32 len + writer version (<= 64)
//   u32 entry count (<= 100000)
//   entries: u8 area (0 save, 1 system)  u32 len + name (1..128)  u64 len + data
//   u64 BackupDigest of every byte before it
// Little-endian, no padding; the entries' data total at most 64 MiB.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace torvex {

/// The platform value this build writes and restores.
inline constexpr std::uint32_t kBackupPlatform = 1;
/// Limit of the summed entry data, and of a backup file a restore reads.
inline constexpr std::uint64_t kBackupDataLimit = 64ull * 1024 * 1024;
inline constexpr const char* kBackupWriterVersion = "1.0.2";

/// One file of a backup, in file order.
struct BackupEntry {
  std::uint8_t area = 0;  ///< 0 a file of the save folder, 1 of the system folder
  std::string name;       ///< bare file name, UTF-8
  std::vector<std::uint8_t> data;
};

struct BackupHeader {
  std::uint32_t platform = kBackupPlatform;
  std::string productLabel;
  std::string dataId;
  std::string createdAt;
  std::string writerVersion;
};

/// 64-bit FNV-1a from the program's own start value.
std::uint64_t BackupDigest(const std::uint8_t* data, std::size_t size);
inline std::uint64_t BackupDigest(const std::vector<std::uint8_t>& bytes) {
  return BackupDigest(bytes.data(), bytes.size());
}

/// The name may stand in a backup (length, bytes, "..", device names, end).
bool IsValidBackupEntryName(std::string_view name);
/// Temporary and work files of the save folder, never backed up.
bool IsBackupScratchFile(std::string_view name);
/// Valid and not scratch: the files a backup holds and a restore replaces.
inline bool IsBackupFileName(std::string_view name) {
  return IsValidBackupEntryName(name) && !IsBackupScratchFile(name);
}

}  // namespace torvex
