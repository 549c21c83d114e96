// What joins the other subsystems to the torvex program's start-up.
#pragma once

namespace torvex {

/// Fills the application's hooks with the pack archive, the system save and
/// the script engines. Called once by main before the start-up runs.
void InstallSubsystemHooks();

}  // namespace torvex
