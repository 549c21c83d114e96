// PackArchive: the process-wide set of mounted packs and patch packs, and
// the lookups through which every loader reads game data from them.
// One mutex guards every operation, entry decoding included.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/storage/pack_naming.h"

namespace torvex {

class PackFile;

/// A pack refused under the strict content policy.
struct PackRefusal {
  std::string path;
  std::string reason;  ///< for the author
};

/// A pack that could not be mounted, and why.
struct PackLoadFailure {
  std::string path;
  std::string message;
};

struct PatchListItem {
  std::string path;
  int number = 0;
  bool is_movie = false;
  std::uint64_t used_count = 0;
  std::uint64_t delete_count = 0;
};

class PackArchive final {
 public:
  /// The single instance (created on first use).
  static PackArchive& Instance();

  /// Mounts the packs of `base_dir` (and of its immediate subfolders), then
  /// patch packs when needed; returns the number of base packs this call
  /// mounted.
  int Init(std::string_view base_dir, std::u16string_view pass_phrase, bool with_subfolders);
  /// Closes every pack and patch; forgets refusals and the pass phrase.
  void Shutdown();
  /// Stores the strict content policy flag (before each mount).
  void SetStrictPolicy(bool strict);
  bool IsStrictPolicy() const;
  /// A copy of the refusals recorded so far.
  std::vector<PackRefusal> GetRefusals() const;
  /// Full paths of the mounted base packs, in mount order.
  std::vector<std::string> GetMountedPackPaths() const;
  /// Listed packs that could not be opened, and packs refused by the strict
  /// policy, in the order they were met.
  std::vector<PackLoadFailure> GetPackLoadFailures() const;

  /// Whether a path (either slash, any case, leading separators ignored)
  /// reaches an entry, its leading folders dropped one at a time.
  bool Exists(std::u16string_view path);
  bool Exists(std::string_view path);
  /// Exists, and what is left of the path once the leading folders that had
  /// to be dropped are gone (the path itself when none had to): asked whole,
  /// it reaches the same entry at once.
  bool FindEntryName(std::u16string_view path, std::u16string* entry);
  /// The entry's whole content, decrypted, decompressed and verified.
  bool GetFileData(std::u16string_view path, std::vector<std::uint8_t>* out);
  bool GetFileData(std::string_view path, std::vector<std::uint8_t>* out);
  /// True while any pack or patch is mounted.
  bool IsActive();
  /// Pack path, offset and size of a stored entry of an unencrypted pack
  /// (movies stream that region themselves).
  bool LocateEntry(std::u16string_view path, std::string* pack_path, std::uint64_t* offset,
                   std::uint64_t* size, bool force_verify);
  /// Copies a stored entry into a new disk file.
  bool ExtractToFile(std::u16string_view path, std::string_view destination);
  /// Up to `max_count` entry names under the prefix.
  void ListEntries(std::u16string_view prefix, std::vector<std::u16string>* out, std::size_t max_count);
  /// Names of the entries of every mounted base pack, in mount order.
  void ListEntryNames(std::vector<std::u16string>* out, std::size_t max_count);
  /// The mounted patch packs in priority order.
  std::vector<PatchListItem> GetPatchList();
  /// Changes the patch settings and mounts patches again; false when the
  /// settings are unchanged.
  bool SetPatchSettings(const PatchSettings& settings, std::u16string_view pass_phrase);

  /// Caps the number of mount workers (tests); 0 restores the default.
  static void SetMountWorkerLimit(int limit);

  struct State;

 private:
  PackArchive();
  ~PackArchive();

  mutable std::mutex m_mutex;
  std::unique_ptr<State> m_state;
};

/// The content policy of a strict build.
bool IsPackAllowedInStrictBuild(const PackFile& file);
/// The author's reason recorded for a refused pack.
std::string DescribePackForRefusal(const PackFile& file);
/// `/` -> `\`, leading `\` removed; case kept.
std::u16string NormalizePackPath(std::u16string_view path);
/// Reads an entry from a pack tried with each pass phrase in turn: the
/// position of the pass phrase that opened it, -1 when the file cannot be
/// opened, -2 when none opens it.
int ReadPackEntryWithPassPhrases(std::string_view pack_path, const std::vector<std::u16string>& pass_phrases,
                                 std::u16string_view entry_name, std::vector<std::uint8_t>* out);

}  // namespace torvex
