// Run-time library loading over dlopen/dlsym. Bare names are only looked for
// beside the executable; nothing is handed to the system-wide search.
#include "platform/module.h"

#include <dlfcn.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace torvex {
namespace {

thread_local std::string t_last_error;

void SetError(std::string text) { t_last_error = std::move(text); }

std::string DlErrorText() {
  const char* text = dlerror();
  return text != nullptr ? std::string(text) : std::string("unknown error");
}

char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string LowerAsciiCopy(std::string_view text) {
  std::string result(text);
  for (char& c : result) c = LowerAscii(c);
  return result;
}

bool ModuleEqualsNoCaseAscii(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  }
  return true;
}

bool HasSeparator(std::string_view text) { return text.find_first_of("/\\") != std::string_view::npos; }

std::size_t FileNameStart(std::string_view path) {
  const std::size_t slash = path.find_last_of("/\\");
  return slash == std::string_view::npos ? 0 : slash + 1;
}

bool IsRegularFile(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// Folder of the running executable, without a trailing separator.
std::string ExeDirectory() {
  std::string buffer(4096, '\0');
  const ssize_t len = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
  if (len <= 0 || static_cast<std::size_t>(len) >= buffer.size()) return {};
  buffer.resize(static_cast<std::size_t>(len));
  const std::size_t slash = buffer.find_last_of('/');
  if (slash == std::string::npos) return {};
  buffer.resize(slash);
  return buffer;
}

// Candidate files for `file_name` in `folder`: the mapped name as written,
// then in lower case (Windows names are case-insensitive).
std::vector<std::string> CandidatePaths(const std::string& folder, std::string_view file_name) {
  const std::string mapped = MapLibraryFileName(file_name);
  std::vector<std::string> paths;
  paths.push_back(folder + "/" + mapped);
  const std::string lower = LowerAsciiCopy(mapped);
  if (lower != mapped) paths.push_back(folder + "/" + lower);
  return paths;
}

// Every file a name or path may stand for, most exact first.
std::vector<std::string> ResolveCandidates(std::string_view name_or_path) {
  std::vector<std::string> paths;
  if (HasSeparator(name_or_path)) {
    std::string path(name_or_path);
    for (char& c : path) {
      if (c == '\\') c = '/';
    }
    const std::size_t start = FileNameStart(path);
    std::string folder = path.substr(0, start == 0 ? 0 : start - 1);
    if (start == 1) folder = "/";
    const std::string file_name = path.substr(start);
    paths.push_back(path);
    if (!file_name.empty()) {
      for (std::string& candidate : CandidatePaths(folder == "/" ? std::string() : folder, file_name)) {
        if (candidate != path) paths.push_back(std::move(candidate));
      }
    }
    return paths;
  }
  const std::string folder = ExeDirectory();
  if (folder.empty()) return paths;
  return CandidatePaths(folder, name_or_path);
}

struct FindLoadedState {
  std::string_view wanted_a;  // the name as given
  std::string_view wanted_b;  // the mapped file name
  std::string found;
};

int FindLoadedCallback(dl_phdr_info* info, std::size_t, void* data) {
  auto* state = static_cast<FindLoadedState*>(data);
  if (info->dlpi_name == nullptr || info->dlpi_name[0] == '\0') return 0;
  const std::string_view path(info->dlpi_name);
  const std::string_view file_name = path.substr(FileNameStart(path));
  if (ModuleEqualsNoCaseAscii(file_name, state->wanted_a) || ModuleEqualsNoCaseAscii(file_name, state->wanted_b)) {
    state->found = std::string(path);
    return 1;
  }
  return 0;
}

// The loader's counts of objects added and removed (dl_iterate_phdr): while
// neither moves, the set of loaded objects is the one seen before.
struct LoadCounts {
  unsigned long long adds = 0;
  unsigned long long subs = 0;
  bool known = false;
  bool operator==(const LoadCounts&) const = default;
};

int ReadLoadCountsCallback(dl_phdr_info* info, std::size_t size, void* data) {
  auto* counts = static_cast<LoadCounts*>(data);
  if (size >= offsetof(dl_phdr_info, dlpi_subs) + sizeof(info->dlpi_subs)) {
    *counts = LoadCounts{info->dlpi_adds, info->dlpi_subs, true};
  }
  return 1;  // the first object carries them: no need to walk the rest
}

LoadCounts ReadLoadCounts() {
  LoadCounts counts;
  dl_iterate_phdr(ReadLoadCountsCallback, &counts);
  return counts;
}

// Answers of GetLoadedModule, kept while nothing was loaded or unloaded:
// callers ask every frame for a library that is usually not there, and a walk
// over every loaded object compares each one's name.
struct LoadedAnswer {
  std::string name;
  LoadCounts counts;
  ModuleHandle handle = nullptr;
};
std::mutex g_loaded_answers_mutex;
std::vector<LoadedAnswer> g_loaded_answers;
constexpr std::size_t kMaxLoadedAnswers = 16;

// File names (lower case) that LoadLibraryAhead is loading. Such an object is
// already in the loader's list while its dependencies load, and a dlopen of it
// would wait for the whole load.
std::mutex g_ahead_mutex;
std::vector<std::string> g_loading_ahead;

bool IsAnyLoadingAhead() {
  std::lock_guard<std::mutex> lock(g_ahead_mutex);
  return !g_loading_ahead.empty();
}

bool IsLoadingAhead(std::string_view path) {
  const std::string file_name = LowerAsciiCopy(path.substr(FileNameStart(path)));
  std::lock_guard<std::mutex> lock(g_ahead_mutex);
  for (const std::string& entry : g_loading_ahead) {
    if (entry == file_name) return true;
  }
  return false;
}

}  // namespace

std::string MapLibraryFileName(std::string_view name) {
  const std::string_view file_name = name.substr(FileNameStart(name));
  const std::size_t dot = file_name.find_last_of('.');
  std::string_view stem = file_name;
  if (dot != std::string_view::npos) {
    // Another extension (".so", ".so.1", ...) names the file as it is.
    if (!ModuleEqualsNoCaseAscii(file_name.substr(dot), ".dll")) return std::string(file_name);
    stem = file_name.substr(0, dot);
  }
  if (stem.empty()) return std::string(file_name);
  return "lib" + std::string(stem) + ".so";
}

ModuleHandle LoadLibraryUtf8(std::string_view name_or_path) {
  if (name_or_path.empty()) {
    SetError("empty library name");
    return nullptr;
  }
  if (name_or_path.find('\0') != std::string_view::npos) {
    SetError("library name contains a null character");
    return nullptr;
  }
  const std::vector<std::string> candidates = ResolveCandidates(name_or_path);
  if (candidates.empty()) {
    SetError("cannot find the folder of the executable");
    return nullptr;
  }
  for (const std::string& path : candidates) {
    if (!IsRegularFile(path)) continue;
    dlerror();
    // The path always holds a '/', so dlopen takes it as a file, never a search.
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
      SetError("cannot load " + path + ": " + DlErrorText());
      return nullptr;
    }
    t_last_error.clear();
    return handle;
  }
  SetError("library not found: " + candidates.front());
  return nullptr;
}

ModuleHandle GetLoadedModule(std::string_view name) {
  if (name.empty() || name.find('\0') != std::string_view::npos) {
    SetError("empty library name");
    return nullptr;
  }
  const LoadCounts counts = ReadLoadCounts();
  if (counts.known) {
    // While a library loads ahead, the counts move with each object it brings
    // in; a module found before stays loaded, and finding it again would wait
    // on the loader's lock for that whole load.
    const bool loading_ahead = IsAnyLoadingAhead();
    std::lock_guard<std::mutex> lock(g_loaded_answers_mutex);
    for (const LoadedAnswer& answer : g_loaded_answers) {
      if (answer.name != name) continue;
      if (!(answer.counts == counts) && !(loading_ahead && answer.handle != nullptr)) continue;
      if (answer.handle == nullptr) SetError("module not loaded: " + std::string(name));
      return answer.handle;
    }
  }
  const auto remember = [&](ModuleHandle handle) {
    if (!counts.known) return handle;
    std::lock_guard<std::mutex> lock(g_loaded_answers_mutex);
    std::erase_if(g_loaded_answers, [&](const LoadedAnswer& answer) { return answer.name == name; });
    if (g_loaded_answers.size() >= kMaxLoadedAnswers) g_loaded_answers.clear();
    g_loaded_answers.push_back(LoadedAnswer{std::string(name), counts, handle});
    return handle;
  };
  const std::string_view file_name = name.substr(FileNameStart(name));
  const std::string mapped = MapLibraryFileName(file_name);
  FindLoadedState state{file_name, mapped, {}};
  dl_iterate_phdr(FindLoadedCallback, &state);
  if (state.found.empty()) {
    SetError("module not loaded: " + std::string(name));
    return remember(nullptr);
  }
  if (IsLoadingAhead(state.found)) {
    // Not remembered: the loader's counts no longer move when that load ends.
    SetError("module not loaded yet: " + std::string(name));
    return nullptr;
  }
  dlerror();
  void* handle = ::dlopen(state.found.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (handle == nullptr) {
    SetError("module not loaded: " + std::string(name) + ": " + DlErrorText());
    return nullptr;
  }
  // Like a module-handle query, the answer adds no reference: the module
  // stays mapped by the reference its loader holds.
  ::dlclose(handle);
  return remember(handle);
}

ModuleHandle LoadLibraryAhead(std::string_view path) {
  const std::string file_name = LowerAsciiCopy(path.substr(FileNameStart(path)));
  {
    std::lock_guard<std::mutex> lock(g_ahead_mutex);
    g_loading_ahead.push_back(file_name);
  }
  ModuleHandle handle = LoadLibraryUtf8(path);
  std::lock_guard<std::mutex> lock(g_ahead_mutex);
  if (auto it = std::find(g_loading_ahead.begin(), g_loading_ahead.end(), file_name); it != g_loading_ahead.end()) {
    g_loading_ahead.erase(it);
  }
  return handle;
}

ModuleHandle LoadSystemLibrary(const char* file_name) {
  dlerror();
  void* handle = ::dlopen(file_name, RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    SetError(std::string("cannot load ") + file_name + ": " + DlErrorText());
    return nullptr;
  }
  t_last_error.clear();
  return handle;
}

void* GetProcAddressSafe(ModuleHandle module, const char* name) {
  if (module == nullptr || name == nullptr) {
    SetError(module == nullptr ? "null module" : "null export name");
    return nullptr;
  }
  dlerror();
  void* address = ::dlsym(module, name);
  if (address == nullptr) {
    const char* text = dlerror();
    SetError(std::string("export not found: ") + name + (text != nullptr ? std::string(": ") + text : std::string()));
  }
  return address;
}

void FreeModule(ModuleHandle module) {
  if (module != nullptr) ::dlclose(module);
}

std::string GetModulePath(ModuleHandle module) {
  if (module == nullptr) return {};
  link_map* map = nullptr;
  if (::dlinfo(module, RTLD_DI_LINKMAP, &map) != 0 || map == nullptr || map->l_name == nullptr) return {};
  return map->l_name;
}

std::string LastModuleError() { return t_last_error; }

std::vector<std::string> ListLoadedModulePaths() {
  std::vector<std::string> paths;
  dl_iterate_phdr(
      [](dl_phdr_info* info, std::size_t, void* data) {
        // The program itself comes first with an empty name; the vDSO has
        // a name but no file.
        if (info->dlpi_name != nullptr && info->dlpi_name[0] == '/')
          static_cast<std::vector<std::string>*>(data)->push_back(info->dlpi_name);
        return 0;
      },
      &paths);
  return paths;
}

}  // namespace torvex
