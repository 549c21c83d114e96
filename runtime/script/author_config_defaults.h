// The author's default settings that the settings tool ships (its
// Config.txt [GameConfig] entries), handed over once at start-up.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace torvex {

using AuthorConfigDefaultList = std::vector<std::pair<std::string, std::int32_t>>;

/// Replaces the list, dropping every entry named exactly "config.initialized".
void SetAuthorConfigDefaults(const AuthorConfigDefaultList& defaults);
/// A copy of the list.
AuthorConfigDefaultList AuthorConfigDefaults();

}  // namespace torvex
