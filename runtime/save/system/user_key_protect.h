// Protection of a small secret for the current user: the secret is sealed
// with AES-256-GCM under a per-user key kept in a mode-0600 file under
// $XDG_CONFIG_HOME/torvex/, with the caller's entropy as additional data.
// Only a process that can read that file (the same user) can open the blob.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace torvex {

/// Seals `secret`; creates the per-user key file on first use.
bool ProtectForCurrentUser(std::span<const std::uint8_t> secret, std::span<const std::uint8_t> entropy,
                           std::vector<std::uint8_t>* blob);
/// Opens a blob of ProtectForCurrentUser; false for another user's blob, a
/// different entropy or any damage.
bool UnprotectForCurrentUser(std::span<const std::uint8_t> blob, std::span<const std::uint8_t> entropy,
                             std::vector<std::uint8_t>* secret);

}  // namespace torvex
