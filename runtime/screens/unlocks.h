// Achievements and glossary tips as scenario commands unlock them. Not built
// yet: unlocks are kept in memory for the run and logged once.
#pragma once

#include <string>

namespace torvex {

namespace Achievements {
/// True when `id` was not unlocked before.
bool Unlock(const std::string& id);
}  // namespace Achievements

namespace Tips {
bool IsDefined(const std::string& id);
void Unlock(const std::string& id);
}  // namespace Tips

}  // namespace torvex
