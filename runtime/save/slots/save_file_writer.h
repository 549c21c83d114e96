// The shared writer of save slot and resume files.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace torvex {

constexpr std::size_t kMaxSaveFileBytes = 16u * 1024u * 1024u;

/// Refuses more than 16 MiB; else replaces the file atomically (the old file
/// stays as it was on any failure), synced to the disk when `flush` is set
/// (see WriteWholeFile). Failures are logged; the result is
/// recorded as the last write result, and a failure shows the notice.
/// `becomes`: the file a staged write is renamed to afterwards, which the
/// logs and the record name (empty: `path` itself).
bool WriteSaveFileBytes(std::string_view path, const std::vector<std::uint8_t>& bytes, bool flush,
                        std::string_view becomes = {});
/// The same for bytes the caller shares: a flushed write's worker holds them
/// until it has run instead of taking a copy.
bool WriteSaveFileBytes(std::string_view path, std::shared_ptr<const std::vector<std::uint8_t>> bytes, bool flush,
                        std::string_view becomes = {});

}  // namespace torvex
