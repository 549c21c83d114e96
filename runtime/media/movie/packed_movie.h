// Movies inside packs: a raw entry reaches the movie library as a byte range
// of the pack file; anything else is written to one temporary file that is
// reused while the same entry plays again and removed when the movie ends
// (a file still held open waits in a retry list). Temporary files live in a
// folder of this process that only its user may enter, removed at exit.
// Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace torvex {

/// A pack entry read in place: pack file, offset and length of the entry
/// (length 0: no range) and its lower-case extension (".mp4").
struct PackedMovieRange {
  std::string packPath;
  std::uint64_t offset = 0;
  std::uint64_t length = 0;
  std::string extension;
};

struct MovieTempFileState {
  std::string currentFile;   ///< the window movie's extracted file
  std::string currentEntry;  ///< the pack entry it came from
  std::vector<std::string> retryList;
  std::string folder;  ///< the private folder; empty until first needed
};
MovieTempFileState& GetMovieTempFileState();

/// Prefix of the window movie's temporary files.
inline constexpr char kWindowMovieTempPrefix[] = "torvexmv_";
/// Prefix of the private folders in the temporary folder; the process id
/// and "-" follow it.
inline constexpr char kMovieTempFolderPrefix[] = "torvexmv-";

/// `path` becomes what the library opens; `entry` the pack entry when the
/// library was handed a range (empty otherwise). Paths outside packs are
/// left as they are (`cleanup` then removes an earlier temporary file).
void PreparePackedMovie(std::string* path, std::string* entry, bool cleanup);
/// Writes (or reuses) the window movie's temporary file for a pack entry.
bool ExtractPackedMovie(const std::string& entry, std::string* out_path);
/// Removes the window movie's temporary file and retries the retry list.
void CleanupMovieTempFiles();
/// Once per process: RemoveLeftoverMovieTempFolders.
void CleanupLeftoverMovieTempFiles();
/// Removes the private folders (and their files) that processes of this
/// user which no longer run left behind; answers the number of files.
int RemoveLeftoverMovieTempFolders();
/// At exit: CleanupMovieTempFiles, then the private folder with whatever
/// is still in it.
void RemoveMovieTempFolder();
/// The raw location of an entry; false when it is not stored raw.
bool FillPackedMovieRange(const std::string& entry, PackedMovieRange* range);
/// A layer movie as its player opens it: a disk path, or the pack file with
/// the entry's range (length above 0). An empty path: not found.
struct LayerMovieFile {
  std::string path;
  std::uint64_t offset = 0;
  std::uint64_t length = 0;
  std::string extension;  ///< of a pack entry read in place
};
/// Temporary-file prefixes of the layer players.
inline constexpr char kPairMovieTempPrefix[] = "tfx";
inline constexpr char kBgMovieTempPrefix[] = "tbm";
inline constexpr char kSurfaceMovieTempPrefix[] = "txp";

/// One video of a transparent pair. A name without extension (after its
/// last separator) tries name.mp4, then the configured movie extension. A
/// pack entry is read in place when `range_capable`, else extracted into
/// the private folder and its path kept in `temp_slot`.
LayerMovieFile ResolvePairMovieFile(bool range_capable, const std::string& name, std::string* temp_slot);
/// The background movie and the movie surfaces: the same with "." anywhere
/// in the name counting as an extension; `range` is cleared first and
/// filled when the entry is read in place. False: not found (a name the
/// game's files do not hold goes to the missing-resource notice).
bool ResolveBgMovieFile(bool range_capable, const std::string& name, std::string* out_path,
                        PackedMovieRange* range, std::string* temp_slot);
bool ResolveSurfaceMovieFile(bool range_capable, const std::string& name, std::string* out_path,
                             PackedMovieRange* range, std::string* temp_slot);
/// Removes a layer player's temporary file (when set) and empties the slot.
void RemoveLayerMovieTempFile(std::string* temp_slot);

/// Part of the name from its last "." (lower case); empty without one.
std::string MovieNameExtension(const std::string& name);

}  // namespace torvex
