// The one place that turns a plug-in name into a loaded module: names are
// normalised ("Kas" -> "kas.dll", names from before 1.1.0 mapped to their
// current ones), checked against the allow list the initialise script sets
// once, searched only in the plug-in folders inside the executable's folder,
// and a module whose real file lies outside that folder or whose information
// record fails its check is refused. Main thread only; no lock.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/module.h"

namespace torvex {

/// The process-wide record of plug-in folders, the allow list and the
/// modules this loader loaded.
struct PluginRegistry final {
  std::vector<std::string> pluginDirectories;  ///< relative to the executable's folder
  std::vector<std::string> allowedNames;       ///< as given (not normalised)
  std::vector<std::string> loadedNames;        ///< normalised, in load order
  std::map<std::string, ModuleHandle> modules;  ///< normalised name -> module
  bool allowListEnabled = false;

  static PluginRegistry& Instance();
};

/// A copy of the plug-in names loaded so far, in load order (empty before
/// the first).
std::vector<std::string> GetLoadedPluginNames();

/// Lower case, ".dll" appended unless present, legacy names mapped.
std::string NormalizePluginName(std::string_view name);
/// velsteam.dll -> dunsteam.dll, velvorbis.dll and velopus.dll ->
/// velaudio.dll, kasidle.dll -> kasgenre2d.dll; other names unchanged.
std::string MapLegacyPluginName(std::string_view normalized);
/// True only for velaudio.dll with velvorbis.dll or velopus.dll.
bool IsLegacyPluginPair(std::string_view current, std::string_view legacy);
/// 1..255 bytes, no `\`, `/` or `:`, and no "..".
bool IsValidPluginFileName(std::string_view name);
/// 1..255 bytes, relative, no `:` and no ".." component.
bool IsSafePluginDirectory(std::string_view directory);

bool IsPluginAllowed(std::string_view name);
/// Only the first call of a run counts.
void SetPluginAllowList(const std::vector<std::string>& names);
void AddPluginDirectory(std::string_view directory);
void ClearPluginDirectories();

/// The executable's folder with a trailing '/'; empty when unknown.
std::string GetExeFolder();
/// The added folders, else the executable's folder and its DLL folder.
std::vector<std::string> GetPluginFolders();
/// The file of a normalised name in the first plug-in folder holding it.
bool FindPluginFile(std::string_view normalized, std::string* path);
/// Empty when the module may be used, else why not.
std::string QueryPluginInfo(ModuleHandle module, std::string_view file_name);
bool IsModuleInsideExeFolder(ModuleHandle module);
/// The file's real location (links followed) lies inside the executable's
/// real folder; a path that cannot be resolved counts as outside. Checked
/// before a library is loaded, so a refused one never runs its initialisers.
bool IsFileInsideExeFolder(const std::string& path);
/// The file a loaded plug-in came from, as the logs name it ("libvelaudio.so"
/// for velaudio.dll).
std::string PluginFileName(ModuleHandle module, std::string_view name);

/// Loads and registers the plug-in; true when it is registered afterwards.
bool LoadPlugin(std::string_view name);
/// The module of the plug-in, loaded on first use; null when unavailable.
ModuleHandle EnsurePluginLoaded(std::string_view name);
/// Loads an allowed plug-in on a worker thread after `delay_ms` (at once when
/// it is wanted sooner), once the allow list is decided, so that its first
/// use does not wait for the system libraries it brings in; EnsurePluginLoaded
/// then checks and registers it as usual. No-op when already loaded, loading,
/// not allowed or not found.
void LoadPluginAhead(std::string_view name, int delay_ms);
/// A load LoadPluginAhead began for `name` has not ended yet.
bool PluginLoadingAhead(std::string_view name);
/// Some load that LoadPluginAhead began has not ended yet: until it does, a
/// thread started elsewhere waits for the system loader's lock.
bool AnyPluginLoadingAhead();
/// As EnsurePluginLoaded, falling back to the older separate library.
ModuleHandle EnsurePluginLoadedWithLegacy(std::string_view current, std::string_view legacy);

/// Tests: the executable's folder (empty: the real one) and a fresh
/// registry with the allow list not yet set.
void SetPluginExeFolderForTest(std::string folder);
void ResetPluginRegistryForTest();

}  // namespace torvex
