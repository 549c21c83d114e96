// The global variable-snapshot blob "TVG1": a sorted name table shared by all
// snapshots, then each snapshot as its difference to the one before it.
// Layout in docs/var_snap_blob_format.md. The one codec of the format: the
// scenario engine's store reads and writes its blob through it.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace torvex {

/// The limit of registered points and of the reader (the store keeps fewer,
/// so every snapshot that it keeps is read back on the next load).
constexpr std::uint32_t kMaxVarSnapshots = 1024;
constexpr std::uint32_t kMaxVarSnapNames = 36864;
constexpr std::uint32_t kMaxVarSnapVariables = 4096;
constexpr std::size_t kMinVarSnapBlobBytes = 16;
constexpr std::size_t kMaxVarSnapBlobBytes = 8388608;

struct VarSnapEntry {
  std::string point;
  std::map<std::string, std::int32_t> variables;
};

/// The blob of the snapshots, given oldest first. Checks no limit.
std::vector<std::uint8_t> SerializeVarSnapEntries(const std::vector<VarSnapEntry>& oldest_first);
/// Rebuilds the snapshots, oldest first; false (and `out` empty) for a blob
/// that breaks the format or a limit. Bytes after the last entry are refused.
bool DeserializeVarSnapEntries(const std::vector<std::uint8_t>& blob, std::vector<VarSnapEntry>* out);

}  // namespace torvex
