// The work key in use and the content policy of this build.
#pragma once

#include <cstdint>
#include <string>

namespace torvex {

/// The process-wide work key: written once during start-up, then read only.
struct WorkKeyStore final {
  std::uint8_t key[32] = {};
  std::uint8_t key_id[4] = {};
  bool present = false;
};

/// The work key in use (read-only view).
const WorkKeyStore& GetWorkKeyStore();
/// Replaces the work key (start-up and tests only).
void SetWorkKeyStore(const WorkKeyStore& store);
/// The build kind: true for a distribution build (cached).
bool IsDistributionBuild();
/// Distribution build without a TORVEX_ALLOW_MODS resource beginning with '1'.
bool IsStrictContentPolicy();

}  // namespace torvex
