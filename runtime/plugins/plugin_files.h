// Plug-in file stems, the notice about plug-ins that still carry a name from
// before 1.1.0, and the unloading of every plug-in at shutdown. Main thread
// only.
#pragma once

#include <string>
#include <string_view>

namespace torvex {

/// The name a plug-in library must announce: the file name without folder,
/// in lower case, without a final ".dll" ("dir\\Kas.DLL" -> "kas").
std::string PluginFileStem(std::string_view path);
/// When `name` (a normalised current name) has a former name whose file
/// lies in a plug-in folder, tells the author once per run.
void ReportRenamedPlugin(std::string_view name);
/// Runs the plug-in shutdown callbacks (last registered first), then frees
/// every loaded plug-in, last loaded first. Folders and allow list stay.
void UnloadAllPlugins();
/// Forgets which names were reported (tests).
void ResetRenamedPluginReportsForTest();

}  // namespace torvex
