// Run-time library loading (LoadLibrary / GetProcAddress). "name.dll" and
// "name" map to "libname.so" beside the executable first; a bare name is
// never handed to the system-wide search.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace torvex {

using ModuleHandle = void*;

/// Name or path -> handle, or null. Sets the text of LastModuleError().
ModuleHandle LoadLibraryUtf8(std::string_view name_or_path);
/// A module of that name already loaded in the process, or null; never loads.
/// A library still being loaded by LoadLibraryAhead counts as not loaded.
ModuleHandle GetLoadedModule(std::string_view name);
/// LoadLibraryUtf8 for a thread that loads a library before its first use
/// (its system libraries, relocations and initialisers off the frame). Until
/// the load ends, GetLoadedModule answers null for that file name instead of
/// waiting on the loader's lock; a LoadLibraryUtf8 of the same file on another
/// thread waits for it and takes its own reference.
ModuleHandle LoadLibraryAhead(std::string_view path);
/// A library of the system by its file name ("libcurl.so.4"), through the
/// system's search: for the system libraries this layer loads at their first
/// use instead of at the program's start. Null when missing (LastModuleError).
ModuleHandle LoadSystemLibrary(const char* file_name);
/// Export address, or null when the module or the name is null or missing.
void* GetProcAddressSafe(ModuleHandle module, const char* name);
/// GetProcAddressSafe as a function of type F; false when it is missing.
template <typename F>
bool ResolveProc(ModuleHandle module, const char* name, F* out) {
  *out = reinterpret_cast<F>(GetProcAddressSafe(module, name));
  return *out != nullptr;
}
void FreeModule(ModuleHandle module);
/// The file the module was loaded from (as the loader opened it), or empty.
std::string GetModulePath(ModuleHandle module);
/// The files of the shared libraries loaded in the process, in load order
/// (the program itself left out).
std::vector<std::string> ListLoadedModulePaths();
/// Text of the last failure of this thread.
std::string LastModuleError();
/// The file name a Windows-style library name maps to ("velaudio.dll" ->
/// "libvelaudio.so").
std::string MapLibraryFileName(std::string_view name);

}  // namespace torvex
