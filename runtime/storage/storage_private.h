// Internals shared by the pack archive's source files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "runtime/storage/pack_archive.h"
#include "runtime/storage/pack_file.h"
#include "runtime/storage/patch_info.h"

namespace torvex {

/// FNV-1a 64 over the UTF-16LE bytes of the key.
struct PackIndexHash {
  std::size_t operator()(const std::u16string& key) const noexcept;
};

struct PackIndexValue {
  int patch_index = -1;  ///< -1: deleted by a patch
  std::u16string entry_name;
};

struct MountedPack {
  std::unique_ptr<PackFile> file;
  std::string path;
  std::u16string group;
  std::string canonical;  ///< CanonicalPackPath of `path`
};

struct PatchPack {
  std::unique_ptr<PackFile> file;
  std::string path;
  int number = 0;
  bool is_movie = false;
  bool has_info = false;
  PatchInfo info;
  std::uint64_t used_count = 0;
  std::uint64_t delete_count = 0;
};

struct EntryLocation {
  PackFile* file = nullptr;
  const std::string* pack_path = nullptr;
  std::u16string entry_name;
  /// What is left of the path asked once the leading folders that had to be
  /// dropped are gone: asked whole, it reaches this entry at once.
  std::u16string reached;
};

struct PackArchive::State {
  std::vector<PatchPack> patches;
  std::vector<std::string> patch_candidates;
  std::vector<std::string> skipped_patch_paths;
  std::unordered_map<std::u16string, PackIndexValue, PackIndexHash> index;
  std::u16string pass_phrase;
  bool strict_policy = false;
  std::vector<PackRefusal> refusals;
  std::vector<PackLoadFailure> load_failures;
  std::vector<MountedPack> packs;

  void RecordRefusal(const std::string& path, const std::string& reason);
  void RefusePatch(const std::string& path, const std::string& reason);
  void MountPatches(std::u16string_view pass_phrase);
  bool FindEntry(const std::u16string& normalised, EntryLocation* location);
};

/// Folder listing order of pack files (data2 before data10).
bool ComparePackFileNames(std::string_view a, std::string_view b);
/// The index key form: `/` -> `\`, A-Z lowered.
std::u16string PackIndexKey(std::u16string_view path);
/// Opens jobs 0..count-1 on up to 8 workers (only when `parallel`), then
/// the rest on the calling thread.
void RunMountJobs(std::size_t count, bool parallel, const std::function<void(std::size_t)>& open_job);
/// Workers started by the last RunMountJobs call (0: calling thread only).
int LastMountWorkerCount();
/// The debug output line, with a line feed added.
void PackLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace torvex
