/*
 * Remembers achievement ids in a set that lives as long as the process, so a repeated id answers
 * false; the tip functions store nothing.
 */
#include "runtime/screens/unlocks.h"

#include <set>

#include "runtime/core/stand_in_log.h"

namespace torvex {
namespace {

std::set<std::string>& UnlockedAchievements() {
  static std::set<std::string> ids;
  return ids;
}

}  // namespace

bool Achievements::Unlock(const std::string& id) {
  LogStandInOnce("Achievements::Unlock");
  return UnlockedAchievements().insert(id).second;
}

bool Tips::IsDefined(const std::string& /*id*/) { return false; }

void Tips::Unlock(const std::string& /*id*/) { LogStandInOnce("Tips::Unlock"); }

}  // namespace torvex
