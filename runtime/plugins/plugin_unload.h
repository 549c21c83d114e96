// Functions that plug-in loaders register to run when all plug-ins unload.
#pragma once

namespace torvex {

using PluginUnloadHook = void (*)();

/// Appends the hook once; a second registration of it is ignored.
void RegisterPluginUnloadHook(PluginUnloadHook hook);
/// Runs every registered hook, last registered first, then forgets them.
void RunPluginUnloadHooks();

}  // namespace torvex
