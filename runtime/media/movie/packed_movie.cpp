/*
 * Turns a movie name into something a player can open: a plain file, a byte range inside a pack,
 * or a temporary file written from a pack entry. Layer movies try a list of candidate names, and
 * each caller owns the slot that holds its temporary file. PreparePackedMovie instead keeps one
 * current file in the shared MovieTempFileState, reuses it for the same entry, and puts files that
 * would not go on a retry list. Both kinds of temporary file share one private folder per process,
 * and folders left by processes that have ended are cleared separately.
 */
#include "runtime/media/movie/packed_movie.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include <unistd.h>

#include "platform/clock.h"
#include "platform/files.h"
#include "platform/process_list.h"
#include "platform/text.h"
#include "runtime/core/diag_log.h"
#include "runtime/api/api_host_settings.h"
#include "runtime/dialogs/missing_resource_notice.h"
#include "runtime/media/movie/movie_dll_binding.h"
#include "runtime/render/image/image_loader.h"
#include "runtime/storage/pack_archive.h"
#include "runtime/storage/storage_resolver.h"

namespace torvex {
namespace {

constexpr char kPackScheme[] = "pack:///";
constexpr std::size_t kPackSchemeLength = 8;
// 4 MiB, the most that one fwrite in WriteInChunks is given.
constexpr std::size_t kWriteChunk = 4194304;

double Mib(std::uint64_t bytes) { return static_cast<double>(bytes) / 1048576.0; }

// The format must take two doubles and then a string, in that order. Text beyond 255 bytes is cut.
std::string PrintfText(const char* format, double a, double b, const char* c) {
  char buffer[256];
  std::snprintf(buffer, sizeof buffer, format, a, b, c);
  return buffer;
}

bool StillThere(const std::string& path) { return FileExists(path); }

/// The process's private folder of movie temporary files: "torvexmv-" +
/// process id + "-" + a unique part, made on first use (again when it went
/// away).
const std::string& PrivateMovieFolder() {
  MovieTempFileState& state = GetMovieTempFileState();
  // Tested at each use, not only the first, because the folder can vanish while the process runs.
  // The result refers to the shared state, so it changes when the folder is made again or cleared.
  if (!state.folder.empty() && IsOwnPrivateFolder(state.folder)) return state.folder;
  state.folder = MakePrivateTempFolder(kMovieTempFolderPrefix + std::to_string(::getpid()) + "-");
  if (state.folder.empty()) DiagLog::Write("[Movie] 一時フォルダを作れない: " + GetTempFolder());
  return state.folder;
}

/// A fresh temporary file name in the private folder: the prefix, a number
/// and the entry's extension.
std::string NewMovieTempPath(const char* prefix, const std::string& extension) {
  // One counter serves all prefixes and is raised before use, so numbers start at 1 and go on
  // rising even after earlier files are removed.
  static unsigned serial = 0;
  const std::string& folder = PrivateMovieFolder();
  if (folder.empty()) return {};
  for (;;) {
    const std::string path = JoinPath(folder, prefix + std::to_string(++serial) + extension);
    if (!FileExists(path)) return path;
  }
}

std::string NewWindowMovieTempPath(const std::string& extension) {
  return NewMovieTempPath(kWindowMovieTempPrefix, extension);
}

/// What differs between the three layer players' name resolution.
struct LayerMovieFamily {
  bool extension_after_separator;  ///< "." must follow the last "/" or "\" to count
  const char* temp_prefix;
  const char* extract_log;  ///< logged with the candidate before extracting; null: nothing
};

bool HasMovieExtension(const std::string& name, bool after_separator) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string::npos) return false;
  if (!after_separator) return true;
  const std::size_t sep = name.find_last_of("/\\");
  // In "op.v2/intro" the dot stands before the separator: it is no extension under this rule, but
  // counts as one when after_separator is false.
  return sep == std::string::npos || dot > sep;
}

std::vector<std::string> LayerMovieCandidates(const std::string& name, const LayerMovieFamily& family) {
  // A name that has an extension is tried only as written.
  if (HasMovieExtension(name, family.extension_after_separator)) return {name};
  std::vector<std::string> out{name + ".mp4"};
  std::string setting;
  if (family.extension_after_separator) {
    setting = GetKindExtensionWithDot("movie");
  } else if (!GetExtensionOfKind("movie").empty()) {
    setting = "." + GetExtensionOfKind("movie");
  }
  // ".mp4" always comes first. "intro" with the setting "webm" gives "intro.mp4" and "intro.webm";
  // with "MP4" the lower-case comparison finds it covered and adds nothing.
  if (!setting.empty() && AsciiToLower(setting) != ".mp4") out.push_back(name + setting);
  return out;
}

/// Writes a pack entry to a fresh temporary file; the path or empty.
std::string ExtractLayerMovie(const std::string& entry, const char* prefix) {
  const std::string path = NewMovieTempPath(prefix, MovieNameExtension(entry));
  if (path.empty()) return {};
  // Direct extraction is tried first, as it needs no copy of the entry here. The fallback reads
  // the whole entry into memory and counts an empty one as a failure.
  if (PackArchive::Instance().ExtractToFile(Utf8ToWide(entry), path)) return path;
  std::vector<std::uint8_t> data;
  if (PackArchive::Instance().GetFileData(Utf8ToWide(entry), &data) && !data.empty() &&
      WriteWholeFile(path, data.data(), data.size())) {
    return path;
  }
  // A failed write may have left part of a file under this name, and no slot would hold it for
  // later removal.
  if (FileExists(path)) RemoveFile(path);
  return {};
}

bool ResolveLayerMovie(const LayerMovieFamily& family, bool range_capable, const std::string& name,
                       LayerMovieFile* out, std::string* temp_slot) {
  *out = {};
  if (name.empty()) return false;
  for (const std::string& candidate : LayerMovieCandidates(name, family)) {
    std::string resolved;
    if (!StorageResolver::Instance().ResolvePath(candidate, &resolved) || resolved.empty()) continue;
    // The resolved name must be longer than the scheme, so the entry cut from it below is never
    // empty.
    if (resolved.size() <= kPackSchemeLength || resolved.compare(0, kPackSchemeLength, kPackScheme) != 0) {
      out->path = resolved;
      return true;
    }
    const std::string entry = resolved.substr(kPackSchemeLength);
    PackedMovieRange range;
    // A range is preferred to extraction, as nothing has to be written. It needs a library that
    // can play ranges and an entry that the pack can locate.
    if (range_capable && FillPackedMovieRange(entry, &range)) {
      *out = {range.packPath, range.offset, range.length, range.extension};
      return true;
    }
    if (family.extract_log != nullptr) DiagLog::Write(family.extract_log + candidate);
    const std::string temp = ExtractLayerMovie(entry, family.temp_prefix);
    // A failed extraction is not final: the loop goes on to the next candidate.
    if (temp.empty()) continue;
    // The slot's former file goes only once the new one is written. A resolve that fails, or that
    // ends in a plain file or a range, leaves the slot as it was.
    RemoveLayerMovieTempFile(temp_slot);
    *temp_slot = temp;
    out->path = temp;
    return true;
  }
  return false;
}

// True when the storage finds some file the name may mean.
bool AnyLayerMovieCandidate(const LayerMovieFamily& family, const std::string& name) {
  std::string resolved;
  for (const std::string& candidate : LayerMovieCandidates(name, family)) {
    if (StorageResolver::Instance().ResolvePath(candidate, &resolved) && !resolved.empty()) return true;
  }
  return false;
}

bool ResolveRangedLayerMovie(const LayerMovieFamily& family, bool range_capable, const std::string& name,
                             std::string* out_path, PackedMovieRange* range, std::string* temp_slot) {
  *range = PackedMovieRange{};
  LayerMovieFile file;
  if (!ResolveLayerMovie(family, range_capable, name, &file, temp_slot)) {
    out_path->clear();
    // A file the game lacks is told as a missing picture is; a pack entry
    // that could not be taken out has told its own line.
    if (!name.empty() && !AnyLayerMovieCandidate(family, name)) ShowMissingResourceNotice(name);
    return false;
  }
  *out_path = file.path;
  // Length 0 marks a whole file. The range then stays empty, and the openers take that as the sign
  // to use load and not loadRange.
  if (file.length > 0) {
    *range = PackedMovieRange{file.path, file.offset, file.length, file.extension};
  }
  return true;
}

/// The process id in a private folder's name ("torvexmv-<pid>-..."), or 0.
int FolderOwnerPid(const std::string& name) {
  // Less one for the terminator. This needs kMovieTempFolderPrefix to be an array; sizeof a
  // pointer would give another number.
  const std::size_t prefix = sizeof kMovieTempFolderPrefix - 1;
  if (name.size() <= prefix || name.compare(0, prefix, kMovieTempFolderPrefix) != 0) return 0;
  const std::size_t dash = name.find('-', prefix);
  // At most 9 digits keep the number within int, the largest being 999999999. "torvexmv-4312-ab"
  // has its dash at 13, after four digits, and gives 4312; "torvexmv--ab" has none and gives 0.
  if (dash == std::string::npos || dash == prefix || dash - prefix > 9) return 0;
  int pid = 0;
  for (std::size_t i = prefix; i < dash; ++i) {
    if (name[i] < '0' || name[i] > '9') return 0;
    pid = pid * 10 + (name[i] - '0');
  }
  return pid;
}

bool WriteInChunks(const std::string& path, const std::vector<std::uint8_t>& data) {
  std::FILE* file = std::fopen(path.c_str(), "wbx");  // never follows an existing name
  // An extraction that failed before this call may have left the name taken, so it is removed and
  // the exclusive open tried once more.
  if (file == nullptr) {
    RemoveFile(path);
    file = std::fopen(path.c_str(), "wbx");
  }
  if (file == nullptr) {
    DiagLog::Write("[Movie] pack展開失敗: 一時ファイル作成エラー");
    return false;
  }
  for (std::size_t at = 0; at < data.size(); at += kWriteChunk) {
    // The last piece is whatever remains: 10000000 bytes go out as 4194304, 4194304 and 1611392.
    const std::size_t n = std::min(kWriteChunk, data.size() - at);
    if (std::fwrite(data.data() + at, 1, n, file) != n) {
      std::fclose(file);
      RemoveFile(path);
      DiagLog::Write("[Movie] pack展開失敗: 書き出しエラー");
      return false;
    }
  }
  // fclose writes out what is still buffered, so a full disk may show only here. Its failure
  // counts as a write error, and the file is removed.
  if (std::fclose(file) != 0) {
    RemoveFile(path);
    DiagLog::Write("[Movie] pack展開失敗: 書き出しエラー");
    return false;
  }
  return true;
}

}  // namespace

LayerMovieFile ResolvePairMovieFile(bool range_capable, const std::string& name, std::string* temp_slot) {
  static const LayerMovieFamily family{
      true, kPairMovieTempPrefix,
      "[透過ムービー] パックの中を直接読めない（暗号化・圧縮したパック）ので一時ファイルへ出す: "};
  LayerMovieFile file;
  // The result can be ignored: the output is cleared on entry, so a failure returns an empty path.
  // No missing-file notice is shown on this way.
  ResolveLayerMovie(family, range_capable, name, &file, temp_slot);
  return file;
}

bool ResolveBgMovieFile(bool range_capable, const std::string& name, std::string* out_path,
                        PackedMovieRange* range, std::string* temp_slot) {
  // Here a dot anywhere in the name counts as an extension, and nothing is logged before an
  // extraction.
  static const LayerMovieFamily family{false, kBgMovieTempPrefix, nullptr};
  return ResolveRangedLayerMovie(family, range_capable, name, out_path, range, temp_slot);
}

bool ResolveSurfaceMovieFile(bool range_capable, const std::string& name, std::string* out_path,
                             PackedMovieRange* range, std::string* temp_slot) {
  static const LayerMovieFamily family{false, kSurfaceMovieTempPrefix, nullptr};
  return ResolveRangedLayerMovie(family, range_capable, name, out_path, range, temp_slot);
}

// The slot is emptied whatever the removal did, so a second call does nothing. A player reading
// the file should be destroyed first.
void RemoveLayerMovieTempFile(std::string* temp_slot) {
  if (temp_slot->empty()) return;
  if (FileExists(*temp_slot)) RemoveFile(*temp_slot);
  temp_slot->clear();
}

MovieTempFileState& GetMovieTempFileState() {
  static MovieTempFileState state;
  return state;
}

std::string MovieNameExtension(const std::string& name) {
  const std::size_t dot = name.rfind('.');
  // The dot is kept and the case lowered: "Intro.MP4" gives ".mp4". A name without a dot gives an
  // empty string.
  return dot == std::string::npos ? std::string() : AsciiToLower(name.substr(dot));
}

bool FillPackedMovieRange(const std::string& entry, PackedMovieRange* range) {
  *range = PackedMovieRange{};
  std::string pack;
  std::uint64_t offset = 0;
  std::uint64_t length = 0;
  // An entry of length 0 is refused because callers read a zero length as no range at all.
  if (!PackArchive::Instance().LocateEntry(Utf8ToWide(entry), &pack, &offset, &length, false) || length == 0) {
    return false;
  }
  *range = PackedMovieRange{pack, offset, length, MovieNameExtension(entry)};
  return true;
}

// Leaves one of three results in `path`: unchanged for a plain file, the pack's own path with
// `entry` set when it is played in place, or a temporary file with `entry` empty. If extraction
// fails too, the pack name stays in `path`.
void PreparePackedMovie(std::string* path, std::string* entry, bool cleanup) {
  entry->clear();
  if (path->size() <= kPackSchemeLength || path->compare(0, kPackSchemeLength, kPackScheme) != 0) {
    if (cleanup) CleanupMovieTempFiles();
    return;
  }
  const std::string name = path->substr(kPackSchemeLength);
  const std::string extension = MovieNameExtension(name);
  MovieDllBinding& binding = MovieDllBinding::Instance();
  PackedMovieRange range;
  // The order matters: the binding is given the range only after it has accepted the extension and
  // the entry has been located.
  if (binding.CanPlayRange(Utf8ToWide(extension)) && FillPackedMovieRange(name, &range) &&
      binding.SetNextSourceRange(range.offset, range.length, Utf8ToWide(extension))) {
    if (cleanup) CleanupMovieTempFiles();
    *path = range.packPath;
    *entry = name;
    char line[128];
    std::snprintf(line, sizeof line, "[Movie] パックの中を直接（%.0fMB 展開なし）", Mib(range.length));
    DiagLog::Write(line);
    return;
  }
  std::string temp;
  // `cleanup` has no say here, since ExtractPackedMovie clears the former file itself unless it
  // can use it again.
  if (ExtractPackedMovie(name, &temp)) *path = temp;
}

bool ExtractPackedMovie(const std::string& entry, std::string* out_path) {
  if (entry.empty()) return false;
  MovieTempFileState& state = GetMovieTempFileState();
  // Reuse needs the same entry and a file that still exists, as it may have been deleted from
  // outside.
  if (entry == state.currentEntry && !state.currentFile.empty() && StillThere(state.currentFile)) {
    *out_path = state.currentFile;
    DiagLog::Write("[Movie] 取り出し済みを使い回す");
    return true;
  }
  // Also clears the current entry and file, so a failure further down leaves no stale name to be
  // reused.
  CleanupMovieTempFiles();
  const std::uint64_t started = NowUs();
  const std::string final_path = NewWindowMovieTempPath(MovieNameExtension(entry));
  if (final_path.empty()) {
    DiagLog::Write("[Movie] pack展開失敗: 一時ファイル作成エラー");
    return false;
  }
  const char* mode = "読みながら書いた";
  if (!PackArchive::Instance().ExtractToFile(Utf8ToWide(entry), final_path)) {
    std::vector<std::uint8_t> data;
    if (!PackArchive::Instance().GetFileData(Utf8ToWide(entry), &data) || data.empty()) {
      DiagLog::Write("[Movie] packアーカイブからデータ取得失敗: " + entry);
      return false;
    }
    // WriteInChunks logs its own failure and removes what it wrote, so nothing more is needed
    // here.
    if (!WriteInChunks(final_path, data)) return false;
    mode = "一度メモリへ載せた";
  }
  // A negative size is raised to 0 before the cast to unsigned below, which would turn it into a
  // huge number.
  const std::int64_t size = std::max<std::int64_t>(GetFileSizeOf(final_path), 0);
  // Recorded only now that the file is complete, so a broken one can never be reused.
  state.currentFile = final_path;
  state.currentEntry = entry;
  *out_path = final_path;
  // NowUs counts microseconds, so dividing by 1000 gives the milliseconds shown: 1250000 becomes
  // 1250.
  DiagLog::Write(PrintfText("[Movie] pack展開完了 → 一時ファイル %.0fMB %.0fms（%s）", Mib(static_cast<std::uint64_t>(size)),
                            static_cast<double>(NowUs() - started) / 1000.0, mode));
  return true;
}

void CleanupMovieTempFiles() {
  MovieTempFileState& state = GetMovieTempFileState();
  std::vector<std::string> kept;
  for (const std::string& path : state.retryList) {
    RemoveFile(path);
    // Success is judged by whether the file is still there, not by what RemoveFile returns. Files
    // that remain are tried again at the next cleanup.
    if (StillThere(path)) kept.push_back(path);
  }
  state.retryList = std::move(kept);
  if (!state.currentFile.empty()) {
    RemoveFile(state.currentFile);
    if (StillThere(state.currentFile)) {
      DiagLog::Write("[Movie] 一時ファイルを消せなかった（まだ開かれている）: " + state.currentFile);
      // Keeps a path from entering the list twice, as the same file may already have been kept by
      // the loop above.
      if (std::find(state.retryList.begin(), state.retryList.end(), state.currentFile) == state.retryList.end()) {
        state.retryList.push_back(state.currentFile);
      }
    }
  }
  // Cleared even if the file could not be removed; from then on only the retry list knows it, and
  // it is not reused.
  state.currentFile.clear();
  state.currentEntry.clear();
}

int RemoveLeftoverMovieTempFolders() {
  const std::string& own = GetMovieTempFileState().folder;
  int removed = 0;
  for (const std::string& folder : ListSubdirectories(GetTempFolder())) {
    const std::string name = GetFileName(folder);
    // Names that do not carry a process id give 0 and are skipped below, which leaves unrelated
    // folders in the shared temporary folder alone.
    const int pid = FolderOwnerPid(name);
    // Another running process of ours keeps its folder; the folders of
    // other users are never touched.
    if (pid <= 0 || folder == own || pid == ::getpid() || !ProcessProgramPath(pid).empty()) continue;
    if (!IsOwnPrivateFolder(folder)) continue;
    const int count = RemovePrivateFolder(folder);
    // Only positive counts are added, so a failed removal cannot lower the total.
    if (count > 0) removed += count;
  }
  if (removed > 0) {
    char line[96];
    std::snprintf(line, sizeof line, "[Movie] 前回の置き土産を片付けました: %d 件", removed);
    DiagLog::Write(line);
  }
  return removed;
}

void CleanupLeftoverMovieTempFiles() {
  // The sweep runs once per process, at the first call; later calls return at once.
  static bool done = false;
  if (done) return;
  done = true;
  RemoveLeftoverMovieTempFolders();
}

void RemoveMovieTempFolder() {
  // Files are removed before the folder that holds them. Clearing the folder name afterwards makes
  // PrivateMovieFolder create a new one if a movie is extracted later.
  CleanupMovieTempFiles();
  MovieTempFileState& state = GetMovieTempFileState();
  if (!state.folder.empty()) RemovePrivateFolder(state.folder);
  state.folder.clear();
  state.retryList.clear();
}

}  // namespace torvex
