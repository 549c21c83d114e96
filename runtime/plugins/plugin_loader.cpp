/*
 * Finds plug-ins in folders under the executable's folder, loads them and keeps accepted modules
 * in one process-wide registry. A name is normalised, then passes the allow list, the folder
 * search, the real-path check and the information check before its module is registered.
 * EnsurePluginLoaded is the on-demand route and goes through LoadPlugin;
 * EnsurePluginLoadedWithLegacy adds the fallback to the older audio libraries. A worker thread may
 * map a library early, but checking and registering stay with the calling thread. Loading ahead
 * does nothing until the allow list has been set.
 */
#include "runtime/plugins/plugin_loader.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <list>
#include <mutex>
#include <system_error>
#include <thread>

#include "platform/debug_output.h"
#include "platform/files.h"
#include "plugin/include/torvex_plugin_info.h"
#include "runtime/core/diag_log.h"
#include "runtime/plugins/plugin_files.h"
#include "runtime/plugins/plugin_info_check.h"
#include "runtime/plugins/steam_bridge.h"

namespace torvex {
namespace {

// What the loader remembers outside PluginRegistry; UnloadAllPlugins leaves it alone, so the
// one-time choices and notices outlast an unload.
struct LoaderState {
  // True after the first SetPluginAllowList call, even one with an empty list; the registry's
  // allowListEnabled is false in that case.
  bool allow_list_set = false;
  std::vector<std::string> refused_mapped;  // already-mapped modules refused (logged once)
  std::vector<std::string> legacy_warned;   // current names warned about a legacy library
  std::string exe_folder_for_test;
};

LoaderState& LoaderStateOf() {
  static LoaderState s_state;
  return s_state;
}

// A plug-in loaded ahead by a worker: the worker's reference is dropped once
// the loader has registered (or refused) the module with its own. The worker
// waits first, so that the load does not share the CPU and the loader's lock
// with the busy frames around the request, unless the plug-in is wanted now.
struct PluginAheadLoad {
  std::string name;  // normalised
  std::thread worker;
  ModuleHandle handle = nullptr;  // written by the worker, read after the join
  std::mutex mutex;
  std::condition_variable wake;
  bool wanted = false;
  bool cancelled = false;  // at exit: a load not yet begun is skipped
  std::atomic<bool> done{false};  // the worker has ended

  // The flags change under the mutex so the worker cannot miss the wake-up between testing
  // `wanted` and going to sleep. After the join `handle` can be read without a lock. A second call
  // finds the thread no longer joinable and just returns.
  void Finish(bool cancel = false) {
    {
      std::lock_guard<std::mutex> lock(mutex);
      wanted = true;
      cancelled = cancel;
    }
    wake.notify_one();
    if (worker.joinable()) worker.join();
  }
};

struct PluginAheadLoads {
  std::list<PluginAheadLoad> loads;  // a worker writes into its element
  // Destroying a std::thread that is still joinable ends the process, so each worker is joined
  // first. A load already under way is waited for; one still in its delay is skipped.
  ~PluginAheadLoads() {
    for (PluginAheadLoad& load : loads) load.Finish(true);
  }
};

PluginAheadLoads& PluginAheadLoadsOf() {
  static PluginAheadLoads s_loads;
  return s_loads;
}

// The worker's reference to a plug-in loaded ahead, after waiting for its
// load to end; null when none was started. The record is forgotten.
ModuleHandle TakePluginLoadedAhead(const std::string& name) {
  std::list<PluginAheadLoad>& loads = PluginAheadLoadsOf().loads;
  for (auto it = loads.begin(); it != loads.end(); ++it) {
    if (it->name != name) continue;
    // The worker holds a reference to this element, so it must have ended before the erase, and
    // the handle is copied out before the element goes.
    it->Finish();
    ModuleHandle handle = it->handle;
    loads.erase(it);
    return handle;
  }
  return nullptr;
}

bool Contains(const std::vector<std::string>& list, std::string_view name) {
  for (const std::string& entry : list) {
    if (entry == name) return true;
  }
  return false;
}

std::string LowerAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// The line to the debug output and, when `diag`, also to the diagnostic log
// (whose writer copies every line to the debug output).
void Log(const std::string& line, bool diag = false) {
  if (diag) {
    DiagLog::Write(line);
  } else {
    DebugOut(line);
  }
}

bool IsRegularFile(const std::string& path) {
  // The error_code form answers false for a missing or unreadable path instead of throwing.
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec);
}

// The files a Windows-style library name may be in a folder: the mapped
// shared-library name, then the name as written.
bool FindInFolder(const std::string& folder, std::string_view name, std::string* path) {
  for (const std::string& file : {MapLibraryFileName(name), std::string(name)}) {
    const std::string candidate = folder + file;
    if (IsRegularFile(candidate)) {
      *path = candidate;
      return true;
    }
  }
  return false;
}

// A plug-in folder resolved against the file system (game paths ignore
// letter case), with a trailing '/'.
std::string ResolvedFolder(const std::string& folder) {
  std::string out = MakeLongPath(folder);
  if (out.empty() || out.back() != '/') out += '/';
  return out;
}

std::string FolderOf(std::string_view path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string_view::npos ? std::string() : std::string(path.substr(0, slash + 1));
}

// The lexical absolute form with a trailing '/', for comparing folders.
std::string ComparableFolder(const std::string& folder) {
  // Folds "a/./b" and "a/x/../b" to "a/b" as text only; links are not followed here, that is
  // ResolveFinalPath's part.
  std::string out = std::filesystem::path(folder).lexically_normal().string();
  if (out.empty() || out.back() != '/') out += '/';
  return out;
}

std::string ResolveFinalPath(const std::string& path) {
  // canonical follows links and needs the path to exist; an empty string is the failure answer
  // that callers test for.
  std::error_code ec;
  std::filesystem::path resolved = std::filesystem::canonical(path, ec);
  return ec ? std::string() : resolved.string();
}

}  // namespace

PluginRegistry& PluginRegistry::Instance() {
  static PluginRegistry s_registry;
  return s_registry;
}

std::vector<std::string> GetLoadedPluginNames() { return PluginRegistry::Instance().loadedNames; }

// Expects a name already in lower case with its ".dll", as NormalizePluginName prepares it. Two
// older audio names lead to one current library, so the mapping cannot be reversed.
std::string MapLegacyPluginName(std::string_view normalized) {
  if (normalized == "velsteam.dll") return "dunsteam.dll";
  if (normalized == "velvorbis.dll" || normalized == "velopus.dll") return "velaudio.dll";
  if (normalized == "kasidle.dll") return "kasgenre2d.dll";
  return std::string(normalized);
}

std::string NormalizePluginName(std::string_view name) {
  // "VelOpus" becomes "velopus", then "velopus.dll", then "velaudio.dll". The suffix has to be
  // added before the mapping, which compares whole file names.
  std::string lower = LowerAscii(name);
  if (lower.size() <= 3 || !lower.ends_with(".dll")) lower += ".dll";
  return MapLegacyPluginName(lower);
}

bool IsLegacyPluginPair(std::string_view current, std::string_view legacy) {
  return current == "velaudio.dll" && (legacy == "velvorbis.dll" || legacy == "velopus.dll");
}

// Accepts a bare file name: no separators, no drive colon, and no ".." anywhere, so "a..b.dll" is
// refused as well. FindInFolder appends the name straight to a folder and relies on this.
bool IsValidPluginFileName(std::string_view name) {
  if (name.empty() || name.size() > 255) return false;
  if (name.find_first_of("\\/:") != std::string_view::npos) return false;
  return name.size() < 2 || name.find("..") == std::string_view::npos;
}

bool IsSafePluginDirectory(std::string_view directory) {
  if (directory.empty() || directory.size() > 255) return false;
  if (directory.front() == '\\' || directory.front() == '/' || directory.find(':') != std::string_view::npos) {
    return false;
  }
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = directory.find_first_of("\\/", start);
    // Whole components are compared, so "a/../b" is refused while "a..b" is an ordinary folder
    // name. Both slash kinds separate components, since GetPluginFolders later turns '\\' into
    // '/'.
    if (directory.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start) == "..") {
      return false;
    }
    if (end == std::string_view::npos) return true;
    start = end + 1;
  }
}

bool IsPluginAllowed(std::string_view name) {
  const PluginRegistry& registry = PluginRegistry::Instance();
  if (!registry.allowListEnabled) return true;
  const std::string normalized = NormalizePluginName(name);
  for (const std::string& entry : registry.allowedNames) {
    // Both sides are normalised, so a list that still says "velopus" allows "velaudio.dll".
    if (NormalizePluginName(entry) == normalized) return true;
  }
  return false;
}

void SetPluginAllowList(const std::vector<std::string>& names) {
  LoaderState& state = LoaderStateOf();
  if (state.allow_list_set) {
    DebugOut("[System] Plugin whitelist already set; ignored (許可一覧は最初の 1 回だけ)\n");
    DiagLog::Write("[System] プラグインの許可一覧は最初の 1 回だけ決められます（2 回目は無視しました）\n");
    return;
  }
  // Set before the names are looked at, so the first call counts even when its list is empty or
  // wholly refused.
  state.allow_list_set = true;
  std::vector<std::string> accepted;
  for (const std::string& name : names) {
    if (IsValidPluginFileName(name)) {
      accepted.push_back(name);
    } else {
      Log("[System] Plugin name rejected (区切り・:・.. を含む): " + name + "\n", true);
    }
  }
  PluginRegistry& registry = PluginRegistry::Instance();
  registry.allowedNames = std::move(accepted);
  // Taken from the given names, not the accepted ones: a list whose entries were all refused still
  // switches the check on and allows nothing, while an empty list leaves every plug-in allowed.
  registry.allowListEnabled = !names.empty();
  Log("[System] Plugin whitelist set: " + std::to_string(names.size()) + " plugins allowed\n");
  for (const std::string& name : names) Log("[System]   - " + name + "\n");
  // An early Steam connection was made before the list existed.
  StopEarlySteamIfNotAllowed();
}

void AddPluginDirectory(std::string_view directory) {
  if (directory.empty()) return;
  if (!IsSafePluginDirectory(directory)) {
    Log("[System] Plugin directory rejected (exe のフォルダの外): " + std::string(directory) + "\n", true);
    return;
  }
  // Stored as written; GetPluginFolders joins it to the executable's folder at each search, so
  // folders added later count from the next search on.
  PluginRegistry::Instance().pluginDirectories.emplace_back(directory);
  Log("[System] Plugin directory added: " + std::string(directory) + "\n");
}

void ClearPluginDirectories() {
  PluginRegistry::Instance().pluginDirectories.clear();
  Log("[System] Plugin directories cleared\n");
}

std::string GetExeFolder() {
  std::string folder = LoaderStateOf().exe_folder_for_test.empty() ? GetExeDirectory() : LoaderStateOf().exe_folder_for_test;
  if (folder.empty()) return {};
  if (folder.back() != '/') folder += '/';
  return folder;
}

std::vector<std::string> GetPluginFolders() {
  const std::string exe = GetExeFolder();
  if (exe.empty()) return {};
  std::vector<std::string> entries = PluginRegistry::Instance().pluginDirectories;
  // The defaults apply only while no folder was added; the first AddPluginDirectory replaces them
  // and ClearPluginDirectories brings them back. The order of the entries is the search order.
  if (entries.empty()) entries = {".", "DLL"};
  std::vector<std::string> folders;
  for (const std::string& entry : entries) {
    if (!IsSafePluginDirectory(entry)) continue;
    if (entry == ".") {
      folders.push_back(exe);
      continue;
    }
    // With "/game/" as the executable's folder, "DLL\\x" becomes "/game/DLL/x/"; callers append
    // file names directly, so the final slash matters.
    std::string folder = exe + entry;
    for (char& c : folder) {
      if (c == '\\') c = '/';
    }
    if (folder.back() != '/') folder += '/';
    folders.push_back(std::move(folder));
  }
  return folders;
}

// The first folder that holds the file wins. When nothing is found `path` is left as it was.
bool FindPluginFile(std::string_view normalized, std::string* path) {
  if (!IsValidPluginFileName(normalized)) return false;
  for (const std::string& folder : GetPluginFolders()) {
    if (FindInFolder(ResolvedFolder(folder), normalized, path)) return true;
  }
  return false;
}

bool IsFileInsideExeFolder(const std::string& path) {
  std::string real_exe = ResolveFinalPath(GetExeFolder());
  const std::string real_file = ResolveFinalPath(path);
  if (real_exe.empty() || real_file.empty()) return false;
  // The closing slash keeps "/game" from matching "/game2/x.dll". Both paths have had their links
  // resolved, so a link inside the folder that leads elsewhere fails the prefix test.
  if (real_exe.back() != '/') real_exe += '/';
  return real_file.size() > real_exe.size() && real_file.starts_with(real_exe);
}

bool IsModuleInsideExeFolder(ModuleHandle module) {
  if (module == nullptr) return false;
  const std::string module_path = GetModulePath(module);
  const std::string module_folder = FolderOf(module_path);
  if (module_folder.empty()) return false;
  bool in_plugin_folder = false;
  for (const std::string& folder : GetPluginFolders()) {
    // The folder must equal a plug-in folder exactly; a module in a subfolder of one does not
    // match.
    if (ComparableFolder(ResolvedFolder(folder)) == ComparableFolder(module_folder)) in_plugin_folder = true;
  }
  if (!in_plugin_folder) return false;
  std::string real_exe = ResolveFinalPath(GetExeFolder());
  const std::string real_module = ResolveFinalPath(module_path);
  if (real_exe.empty() || real_module.empty()) return true;
  if (real_exe.back() != '/') real_exe += '/';
  if (real_module.size() > real_exe.size() && real_module.starts_with(real_exe)) return true;
  Log("[プラグイン] DLL の本当の場所が exe のフォルダの外です（DLL のフォルダがジャンクション・symlink）。読みません\n", true);
  return false;
}

std::string QueryPluginInfo(ModuleHandle module, std::string_view file_name) {
  // The place is checked before the module's exported function is looked up and called.
  if (!IsModuleInsideExeFolder(module)) return "DLL の場所が置き場所（exe のフォルダの中）の外です";
  auto get_info = reinterpret_cast<TorvexPluginGetInfoFn>(GetProcAddressSafe(module, "TorvexPlugin_GetInfo"));
  if (get_info == nullptr) {
    // The record is optional, but the audio library always carries one: a
    // file of that name without it is some other library.
    return PluginFileStem(file_name) == "velaudio" ? "TorvexPlugin_GetInfo がありません" : std::string();
  }
  // The empty expected kind means that any known kind will do, as long as it agrees with the start
  // of the name.
  return CheckPluginInfo(get_info(), PluginFileStem(file_name), {}, kPluginEngineVersion);
}

bool LoadPlugin(std::string_view given) {
  if (given.empty()) {
    Log("[System] LoadPlugin: empty plugin name\n");
    return false;
  }
  // From here on the normalised name is the key for the allow list, the registry and the file
  // search, so every spelling of one plug-in shares one entry.
  const std::string name = NormalizePluginName(given);
  if (!IsValidPluginFileName(name)) {
    Log("[System] LoadPlugin: plugin name rejected: " + name + "\n", true);
    return false;
  }
  if (!IsPluginAllowed(name)) {
    Log("[System] LoadPlugin: plugin not allowed: " + name + "\n");
    return false;
  }
  PluginRegistry& registry = PluginRegistry::Instance();
  if (registry.modules.contains(name)) {
    Log("[System] LoadPlugin: already loaded: " + name + "\n");
    return true;
  }
  std::string path;
  if (!FindPluginFile(name, &path)) {
    // Built from the name as given, because normalising has already turned "velopus" into
    // "velaudio.dll" and lost which older file was meant. A request for "velaudio" gives legacy ==
    // name and skips the fallback. The call below does not come back here: EnsurePluginLoaded
    // returns early when the current file is missing.
    const std::string legacy = PluginFileStem(given) + ".dll";
    if (legacy != name && IsLegacyPluginPair(name, legacy) && EnsurePluginLoadedWithLegacy(name, legacy) != nullptr) {
      return true;
    }
    Log("[System] LoadPlugin: plugin not found: " + name + "\n");
    ReportRenamedPlugin(name);
    return false;
  }
  // Has to come before LoadLibraryUtf8, since mapping a library already runs its initialisation
  // code.
  if (!IsFileInsideExeFolder(path)) {
    Log("[プラグイン] DLL の本当の場所が exe のフォルダの外です。読みません: " + name + "\n", true);
    return false;
  }
  ModuleHandle module = LoadLibraryUtf8(path);
  if (module == nullptr) {
    Log("[System] LoadPlugin: LoadLibrary failed: " + name + "\n");
    Log("[System] LoadPlugin: resolved path: " + path + "\n");
    return false;
  }
  if (const std::string reason = QueryPluginInfo(module, name); !reason.empty()) {
    Log("[System] LoadPlugin: " + name + " を使いません: " + reason + "\n", true);
    // Gives back the reference taken just above; nothing was registered yet, so the registry needs
    // no undoing.
    FreeModule(module);
    return false;
  }
  // The two containers are updated together: the map serves lookups, and loadedNames keeps the
  // load order that unloading walks backwards.
  registry.modules[name] = module;
  registry.loadedNames.push_back(name);
  Log("[System] LoadPlugin: successfully loaded: " + PluginFileName(module, name) + "\n");
  return true;
}

std::string PluginFileName(ModuleHandle module, std::string_view name) {
  const std::string path = GetModulePath(module);
  return path.empty() ? MapLibraryFileName(name) : GetFileName(path);
}

// Answers from the registry first, then from a library already mapped in the process, and loads
// from disk last. Null covers an empty name, a plug-in not allowed, a missing file and a refused
// module alike.
ModuleHandle EnsurePluginLoaded(std::string_view given) {
  if (given.empty()) return nullptr;
  const std::string name = NormalizePluginName(given);
  if (!IsPluginAllowed(name)) return nullptr;
  PluginRegistry& registry = PluginRegistry::Instance();
  if (auto it = registry.modules.find(name); it != registry.modules.end() && it->second != nullptr) return it->second;
  // A module our own worker mapped is checked and registered as on a first
  // load, not taken as one some other code loaded.
  const ModuleHandle ahead = TakePluginLoadedAhead(name);
  // Held until the function returns, so the library stays mapped while LoadPlugin takes its own
  // reference; dropped earlier, it could be unmapped and loaded a second time. When LoadPlugin
  // refuses the module, this gives up the worker's reference too.
  struct AheadReference {
    ModuleHandle handle;
    ~AheadReference() { FreeModule(handle); }
  } const ahead_reference{ahead};
  if (ModuleHandle mapped = ahead != nullptr ? nullptr : GetLoadedModule(name)) {
    const std::string reason = QueryPluginInfo(mapped, name);
    // A library some other code mapped is used without being registered, so UnloadAllPlugins does
    // not free it and the check runs again at each call.
    if (reason.empty()) return mapped;
    if (!Contains(LoaderStateOf().refused_mapped, name)) {
      LoaderStateOf().refused_mapped.push_back(name);
      Log("[プラグイン] すでに読まれている " + name + " を使いません: " + reason + "\n", true);
    }
    return nullptr;
  }
  std::string path;
  // A missing file is no error here: nothing is logged, and the next call searches again.
  if (!FindPluginFile(name, &path)) return nullptr;
  const auto start = std::chrono::steady_clock::now();
  const bool ok = LoadPlugin(name);
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  DiagLog::Writef("[プラグイン] %s を使う直前に読み込み: %.0fms%s\n", name.c_str(), ms, ok ? "" : "（失敗）");
  if (!ok) return nullptr;
  auto it = registry.modules.find(name);
  return it == registry.modules.end() ? nullptr : it->second;
}

ModuleHandle EnsurePluginLoadedWithLegacy(std::string_view current_given, std::string_view legacy_given) {
  if (ModuleHandle module = EnsurePluginLoaded(current_given)) return module;
  if (current_given.empty() || legacy_given.empty()) return nullptr;
  const std::string current = NormalizePluginName(current_given);
  // NormalizePluginName would turn "velopus.dll" into "velaudio.dll", so the stem is used to keep
  // the older file's own name.
  const std::string legacy = PluginFileStem(legacy_given) + ".dll";
  // Permission is asked for the current name, to which an older name in the allow list also
  // normalises.
  if (!IsValidPluginFileName(legacy) || !IsLegacyPluginPair(current, legacy) || !IsPluginAllowed(current)) {
    return nullptr;
  }
  PluginRegistry& registry = PluginRegistry::Instance();
  // An older library is registered under its own name, so the lookup by current name above misses
  // it and later calls are answered here.
  if (auto it = registry.modules.find(legacy); it != registry.modules.end() && it->second != nullptr) {
    return it->second;
  }
  std::string path;
  // The current library exists but did not load or was refused: the old one
  // does not stand in for it.
  if (FindPluginFile(current, &path)) return nullptr;
  if (!FindPluginFile(legacy, &path)) return nullptr;
  if (!IsFileInsideExeFolder(path)) {
    Log("[プラグイン] DLL の本当の場所が exe のフォルダの外です。読みません: " + legacy + "\n", true);
    return nullptr;
  }
  ModuleHandle module = LoadLibraryUtf8(path);
  if (module == nullptr) {
    Log("[System] LoadPlugin: LoadLibrary failed: " + legacy + "\n");
    return nullptr;
  }
  // Checked against the older name: if the library carries a record, it must announce "velopus",
  // say, and not "velaudio".
  if (const std::string reason = QueryPluginInfo(module, legacy); !reason.empty()) {
    Log("[System] LoadPlugin: " + legacy + " を使いません: " + reason + "\n", true);
    FreeModule(module);
    return nullptr;
  }
  registry.modules[legacy] = module;
  registry.loadedNames.push_back(legacy);
  // One long notice per current name: when "velvorbis.dll" has caused it, loading "velopus.dll"
  // writes just the short line.
  if (!Contains(LoaderStateOf().legacy_warned, current)) {
    LoaderStateOf().legacy_warned.push_back(current);
    Log("[プラグイン] 古い DLL（" + legacy + "）を使っています。1.1.0 から " + current +
            " の 1 本にまとめました。エンジンの DLL フォルダの " + current + " を作品の DLL フォルダへ入れて、" +
            current + " に替えてください\n",
        true);
  } else {
    Log("[System] LoadPlugin: legacy plugin loaded: " + legacy + "\n");
  }
  return module;
}

void LoadPluginAhead(std::string_view given, int delay_ms) {
  // Without a decided allow list a worker could map a library that the list would then forbid, so
  // the request is dropped and the plug-in loads at first use.
  if (given.empty() || !LoaderStateOf().allow_list_set) return;
  const std::string name = NormalizePluginName(given);
  if (!IsValidPluginFileName(name) || !IsPluginAllowed(name)) return;
  if (PluginRegistry::Instance().modules.contains(name)) return;
  std::list<PluginAheadLoad>& loads = PluginAheadLoadsOf().loads;
  for (const PluginAheadLoad& load : loads) {
    // One worker per name; the record stays after its load has ended, until EnsurePluginLoaded
    // takes it.
    if (load.name == name) return;
  }
  std::string path;
  // The search and the real-path check run on the calling thread, so the worker gets a finished
  // path and touches neither the registry nor the loader's state.
  if (!FindPluginFile(name, &path) || !IsFileInsideExeFolder(path) || GetLoadedModule(name) != nullptr) return;
  // The worker keeps a reference to this element; std::list leaves element addresses unchanged
  // when others are added or erased, which a vector would not.
  PluginAheadLoad& load = loads.emplace_back();
  load.name = name;
  try {
    load.worker = std::thread([&load, path, delay_ms] {
      {
        std::unique_lock<std::mutex> lock(load.mutex);
        // With a delay of 500 the load starts after 500 ms, or at once when Finish sets `wanted`.
        // The predicate also covers a Finish that came before the wait began, and stray wake-ups.
        load.wake.wait_for(lock, std::chrono::milliseconds(delay_ms), [&load] { return load.wanted; });
        // Looked at once, before the load: a cancelled worker leaves `handle` null, and one that
        // has passed this point runs to its end.
        if (load.cancelled) {
          load.done = true;
          return;
        }
      }
      // Runs with the mutex released, so Finish can set its flags at once and then waits in the
      // join alone.
      load.handle = LoadLibraryAhead(path);
      load.done = true;
    });
  } catch (const std::system_error&) {
    // Left in the list, a record without a thread would never set `done`, and PluginLoadingAhead
    // would go on answering true.
    loads.pop_back();  // no thread: loaded at first use
    return;
  }
  DiagLog::Write("[プラグイン] " + name + " を先に読み込み始めた\n");
}

// Lets a caller poll without blocking. False means the worker has ended, successfully or not, or
// that none was started; a call to EnsurePluginLoaded then has no load to wait for.
bool PluginLoadingAhead(std::string_view given) {
  const std::string name = NormalizePluginName(given);
  for (const PluginAheadLoad& load : PluginAheadLoadsOf().loads) {
    if (load.name == name) return !load.done.load();
  }
  return false;
}

bool AnyPluginLoadingAhead() {
  const std::list<PluginAheadLoad>& loads = PluginAheadLoadsOf().loads;
  return std::any_of(loads.begin(), loads.end(), [](const PluginAheadLoad& load) { return !load.done.load(); });
}

void SetPluginExeFolderForTest(std::string folder) { LoaderStateOf().exe_folder_for_test = std::move(folder); }

void ResetPluginRegistryForTest() {
  // Workers are finished first, so none is still mapping a library while the registered modules
  // are freed.
  for (PluginAheadLoad& load : PluginAheadLoadsOf().loads) {
    load.Finish(true);
    FreeModule(load.handle);
  }
  PluginAheadLoadsOf().loads.clear();
  PluginRegistry& registry = PluginRegistry::Instance();
  // Frees in reverse load order like UnloadAllPlugins, but without running the shutdown hooks.
  for (auto it = registry.loadedNames.rbegin(); it != registry.loadedNames.rend(); ++it) {
    FreeModule(registry.modules[*it]);
  }
  // Unlike UnloadAllPlugins this also drops the folders and the allow list. The test's executable
  // folder is not reset below and stays in force.
  registry = PluginRegistry{};
  LoaderState& state = LoaderStateOf();
  state.allow_list_set = false;
  state.refused_mapped.clear();
  state.legacy_warned.clear();
}

}  // namespace torvex
