// Scenario commands whose families are not built yet. Each answers through
// one stand-in that logs the first use of the name and succeeds without
// doing anything. A family that gets built moves its names into its own
// commands_<family>.cpp table and deletes its rows here; the dispatcher
// takes the first table that holds a name (scenario_dispatch.cpp). Every
// family is built: both tables are empty.
#include <array>

#include "runtime/scenario/scenario_commands.h"

namespace torvex {
namespace {

constexpr std::array<ScenarioCommandEntry, 0> kPendingCommands = {};

// Object-qualified calls, compared as written.
constexpr std::array<ObjectCommandEntry, 0> kObjectCommands = {};

}  // namespace

std::span<const ScenarioCommandEntry> PendingCommands() { return kPendingCommands; }
std::span<const ObjectCommandEntry> PendingObjectCommands() { return kObjectCommands; }

}  // namespace torvex
