// Path acceptance and whole-file reading for every load of the library.
// With the host's read and free callbacks set, `pack:///` paths are read
// through the host. The state is process-wide and unlocked: the host sets it
// before loading, and loads run one at a time under the manager's lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace velmotion {

using HostReadCallback = int (*)(const char* path, void** data, std::size_t* size);
using HostFreeCallback = void (*)(void* data);
using FileReader = bool (*)(const char* path, std::string* out);

/// True when the path (UTF-8 bytes) may be opened at all.
bool IsAcceptablePath(std::string_view path);
/// Longer than 8 bytes and starting with `pack:///`.
bool IsPackPath(std::string_view path);
/// Reads a pack path through the host; the host's buffer goes back to its
/// free callback exactly once.
bool ReadPackFileViaHost(const std::string& path, std::string* out);
/// The reader installed by SetHostIo: pack paths through the host, other
/// paths from disk with the game-path rules.
bool ReadFileBytes(const char* path, std::string* out);
/// UTF-8 to UTF-16 with the library's own lenient decoder, then ToLongPath.
std::u16string Utf8ToWide(std::string_view path);
/// Adds the long-path prefix to paths of 240 units or more.
std::u16string ToLongPath(std::u16string path);

void SetHostIoCallbacks(HostReadCallback read, HostFreeCallback free_fn);
/// Both non-null: store them and install ReadFileBytes; else clear all three.
void SetHostIo(HostReadCallback read, HostFreeCallback free_fn);
/// The reader ParseJsonFile uses instead of the disk, or null.
FileReader InstalledFileReader();
/// Reads a whole file for a loader: the installed reader, else the disk.
bool ReadLoaderFile(const std::string& path, std::string* out);

}  // namespace velmotion
