// What joins the other subsystems to the torvex program's start-up.
#pragma once

namespace torvex {

class ApiHostState;

/// Fills the application's hooks with the pack archive, the system save and
/// the script engines, and installs `api_host` as the API host's state (the
/// caller keeps it until the program ends). Called once by main before the
/// start-up runs.
void InstallSubsystemHooks(ApiHostState& api_host);

}  // namespace torvex
