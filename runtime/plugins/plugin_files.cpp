/*
 * Derives the name a plug-in must announce from its path, reports when just a plug-in's former
 * file is found, and frees the registered modules at shutdown. The notice uses the loader's folder
 * search, and the unloading empties the loader's registry while its folders and allow list stay.
 */
#include "runtime/plugins/plugin_files.h"

#include <vector>

#include "platform/debug_output.h"
#include "runtime/core/diag_log.h"
#include "runtime/plugins/plugin_loader.h"
#include "runtime/plugins/plugin_unload.h"

namespace torvex {
namespace {

struct FormerName {
  std::string_view current, former;
};
constexpr FormerName kFormerNames[] = {
    {"dunsteam.dll", "velsteam.dll"},
    {"kasgenre2d.dll", "kasidle.dll"},
};

std::vector<std::string>& Reported() {
  static std::vector<std::string> s_reported;
  return s_reported;
}

}  // namespace

std::string PluginFileStem(std::string_view path) {
  const std::size_t slash = path.find_last_of("\\/");
  std::string stem(slash == std::string_view::npos ? path : path.substr(slash + 1));
  for (char& c : stem) {
    // Only ASCII letters change, so the bytes of multi-byte UTF-8 characters pass through
    // untouched.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  // One suffix is cut: "a.dll.dll" leaves "a.dll", and a bare ".dll" leaves an empty stem.
  if (stem.size() >= 4 && stem.ends_with(".dll")) stem.resize(stem.size() - 4);
  return stem;
}

void ReportRenamedPlugin(std::string_view name) {
  const FormerName* row = nullptr;
  for (const FormerName& entry : kFormerNames) {
    if (entry.current == name) row = &entry;
  }
  if (row == nullptr) return;
  for (const std::string& done : Reported()) {
    if (done == name) return;
  }
  // The former file is searched like any plug-in, but never loaded.
  std::string path;
  if (!FindPluginFile(row->former, &path)) return;
  // Recorded after the former file was found, so a search that finds nothing does not use up the
  // one notice.
  Reported().emplace_back(name);
  const std::string current(row->current), former(row->former);
  const std::string line = "[プラグイン] " + former + " だけがあり、" + current +
                           " がありません。1.1.0 から名前が替わりました。エンジンの DLL フォルダの " + current +
                           "（と付き添いの DLL）を作品の DLL フォルダへ入れ直してください（" + former +
                           " は読みません）\n";
  DiagLog::Write(line);  // also on the debug output
}

void UnloadAllPlugins() {
  // The hooks come before the first FreeModule, so a callback that calls into its library still
  // finds it mapped.
  RunPluginUnloadHooks();
  PluginRegistry& registry = PluginRegistry::Instance();
  for (auto it = registry.loadedNames.rbegin(); it != registry.loadedNames.rend(); ++it) {
    auto module = registry.modules.find(*it);
    if (module == registry.modules.end() || module->second == nullptr) continue;
    DebugPrintf("[System] UnloadPlugin: FreeLibrary %s\n", PluginFileName(module->second, *it).c_str());
    FreeModule(module->second);
  }
  // Both containers are cleared together; a handle left behind would be returned by
  // EnsurePluginLoaded after its library was freed.
  registry.modules.clear();
  registry.loadedNames.clear();
}

void ResetRenamedPluginReportsForTest() { Reported().clear(); }

}  // namespace torvex
