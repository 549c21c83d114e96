// The script bundle (scenario engine and system script engine) and the
// start-up scripts: the pre-initialise script, the system Config script, the
// generated config.ini calls, system/Initialize and the start-up script.
#pragma once

#include <string>
#include <string_view>

namespace torvex {

struct EngineHooks;
class SubsystemModules;
class SystemScriptEngine;

/// Creates the bundle once (scenario engine, then the system engine, then
/// the link); answers the system engine.
SystemScriptEngine& EnsureScriptBundle();
/// Destroys the bundle: the system engine before the scenario engine.
void DestroyScriptBundle();
/// The subsystem modules the bundle's system engine reads (the composition
/// root's list; null for none), handed to the engine when it is created and
/// to one that exists.
void SetScriptBundleModules(const SubsystemModules* modules);

/// `Scripts.execStorage("<name>");` for a name without a quote, backslash
/// escape or control byte; false (nothing built) otherwise.
bool BuildExecStorageScript(std::string_view name, std::string* script);
/// System.setStartupScript: at most 260 bytes, no byte below 0x20.
bool SetStartupScriptName(std::string_view name);

/// The text of the system Config script, found and read as when it runs
/// (for the pre-scan before any script runs); false when it cannot be read.
bool ReadSystemConfigText(std::string* text);
/// Runs the system Config script once; false when it cannot be read.
bool RunSystemConfigScript(std::string* error);
/// True while start-up runs the system Config script (that run opens no
/// save-location batch).
bool IsStartupConfigRun();
/// system/PreInitialize when present.
bool RunPreInitializeScript(std::string* error);
/// The Config script (when not run yet), system/Initialize when present and
/// the start-up script (the System.setStartupScript name, else "startup").
/// Outside debug mode a start-up script that is missing or does not parse,
/// and a first scenario it plays that is missing, fail the start: false
/// with the reason in `error`.
bool RunStartupScripts(std::string* error);
/// A scenario that a play did not find, or found too large to read; the
/// first one asked for while the start-up scripts run is the game's first
/// scenario.
void NoteScenarioNotFound(const std::string& name, bool too_large = false);

/// Fills the start-up, frame and shutdown hooks of the application with the
/// script bundle and the start-up scripts.
void InstallSystemScriptHooks(EngineHooks& hooks);

}  // namespace torvex
