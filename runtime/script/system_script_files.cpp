/*
 * Turns script names into paths and reads the files behind them, from loose files on disk or from
 * pack archives, as UTF-8 text. BuildScriptPath makes the path, FetchScriptBytes picks the source,
 * and LoadScriptBytes applies the size limit and the source policy, deciphers an envelope and
 * decodes the result. The functions above these differ in the names they try, in which source wins
 * and in how strictly they treat plain text. Scenario reads also try a language's override folder
 * before the common script folder. No state is kept here: folders, extensions and policy are asked
 * for again on each call, and parsed programs go to the engine's parse cache.
 */
#include "runtime/script/system_script_files.h"

#include <sys/stat.h>

#include <mutex>
#include <vector>

#include "platform/crypto.h"
#include "platform/files.h"
#include "platform/text.h"
#include "runtime/api/api_host_settings.h"
#include "runtime/core/diag_log.h"
#include "runtime/core/prefetch_hooks.h"
#include "runtime/core/localization.h"
#include "runtime/core/log_excerpt.h"
#include "runtime/core/work_key.h"
#include "runtime/media/media_folders.h"
#include "runtime/script/script_parser.h"
#include "runtime/core/debug_log.h"
#include "runtime/script/system_script_engine.h"
#include "runtime/storage/pack_archive.h"
#include "runtime/storage/path_forms.h"
#include "runtime/storage/script_envelope.h"
#include "runtime/storage/storage_resolver.h"

namespace torvex {
namespace {

std::u16string ReplaceAll(std::u16string text, char16_t from, char16_t to) {
  for (char16_t& c : text) {
    if (c == from) c = to;
  }
  return text;
}

// Working byte by byte is correct on UTF-8 as long as both characters are ASCII, since no byte of
// a multi-byte sequence has an ASCII value.
std::string ReplaceAll(std::string text, char from, char to) {
  for (char& c : text) {
    if (c == from) c = to;
  }
  return text;
}

bool StartsWithNoCase(std::u16string_view text, std::u16string_view prefix) {
  return text.size() >= prefix.size() && EqualsNoCaseWide(text.substr(0, prefix.size()), prefix);
}

// An unset folder falls back to "script", so the paths built from it never lack the folder part.
std::u16string ScriptFolderW() {
  std::u16string folder = GetFolderOfKindW("script");
  return folder.empty() ? std::u16string(u"script") : folder;
}

// The script folder name for the override comparison: `/` separators, no
// trailing `/`.
std::string ScriptFolderName() {
  std::string folder = ReplaceAll(WideToUtf8(ScriptFolderW()), '\\', '/');
  while (!folder.empty() && folder.back() == '/') folder.pop_back();
  return folder;
}

// "A.TSF" gives ".tsf". A name under four bytes gives an empty string, which matches no extension
// and has no alternate form.
std::string LastFourLower(const std::string& name) {
  return name.size() >= 4 ? AsciiToLower(name.substr(name.size() - 4)) : std::string();
}

// ".tsf" <-> ".txt"; empty for anything else.
std::string AlternateExtension(const std::string& ext) {
  if (ext == ".tsf") return ".txt";
  if (ext == ".txt") return ".tsf";
  return {};
}

bool ReadPack(std::u16string_view relative, std::vector<std::uint8_t>* bytes) {
  PackArchive& packs = PackArchive::Instance();
  return packs.Exists(relative) && packs.GetFileData(relative, bytes);
}

// The version is the little-endian 16-bit number in bytes 8 and 9: 02 00 reads as 2, while 00 02
// reads as 512. The size test comes first because both bytes must exist.
bool IsEnvelopeVersion2(const std::vector<std::uint8_t>& raw) {
  return raw.size() >= 10 && (raw[8] | (raw[9] << 8)) == 2;
}

}  // namespace

// The result ends in a separator unless it is empty, so callers append folder names directly and
// strip it again as a plain prefix. An empty result makes the built paths relative, and
// ReadPackedFormOf then finds nothing.
std::u16string GetExeDirW() {
  std::string folder = ScriptExeDirectory();
  if (!folder.empty() && folder.back() != '/' && folder.back() != '\\') folder += '/';
  return Utf8ToWide(folder);
}

// The data root's copy is chosen only when it exists on disk at this moment. Otherwise the path
// below the executable is returned without a check, so a non-empty result does not mean that the
// file exists. With the executable in "/app/", root "data" and folder "script", "a.tsf" gives
// "/app/data\script\a.tsf" if that file is there, else "/app/script\a.tsf". An empty result means
// the name was rejected, and callers test for it before they load.
std::u16string BuildScriptPath(std::string_view name) {
  std::u16string wide = ReplaceAll(Utf8ToWide(name), u'/', u'\\');
  // A non-empty name that converts to nothing was not valid UTF-8. Without this test it would go
  // on as the bare script folder.
  if (wide.empty() && !name.empty()) {
    DebugLog("[BuildScriptPath] rejected path that is not UTF-8\n");
    return {};
  }
  // The test looks for two dots in a row anywhere, not only as a whole path part, so a name such
  // as "a..b" is rejected too.
  if (wide.size() >= 2 && wide.find(u"..") != std::u16string::npos) {
    DebugLog("[BuildScriptPath] rejected path with '..': " + std::string(name) + "\n");
    return {};
  }
  const std::u16string folder = ScriptFolderW();
  const std::u16string exe = GetExeDirW();
  const std::u16string root = GetDataRootW();
  if (!root.empty()) {
    std::u16string candidate = exe + root + (root.back() == u'\\' ? u"" : u"\\") + folder + u"\\" + wide;
    if (FileExists(WideToUtf8(candidate))) return candidate;
  }
  return exe + folder + u"\\" + wide;
}

std::u16string GetScriptRootDir() {
  const std::u16string folder = ScriptFolderW();
  const std::u16string exe = GetExeDirW();
  const std::u16string root = GetDataRootW();
  if (!root.empty()) {
    std::u16string candidate = exe + root + (root.back() == u'\\' ? u"" : u"\\") + folder + u"\\";
    if (FileExists(WideToUtf8(candidate))) return candidate;
  }
  return exe + folder + u"\\";
}

// The time is in nanoseconds since the epoch, so two files written within the same second can
// still be ordered. On failure `time` is left as it was, and callers must look at the answer
// first.
bool GetFileWriteTime(std::u16string_view path, std::int64_t* time) {
  if (path.empty()) return false;
  struct stat st;
  if (stat(MakeLongPath(WideToUtf8(path)).c_str(), &st) != 0) return false;
  *time = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
  return true;
}

// Accepts names of 10 to 260 bytes that start with "scenario/" in either case and with either
// slash. The prefix takes 9 bytes, so the minimum of 10 demands at least one byte after it. Two
// dots in a row, a colon or a control character refuse the name, wherever they stand.
bool IsSafeScenarioName(std::string_view name) {
  if (name.size() < 10 || name.size() > 260) return false;
  std::string prefix = AsciiToLower(ReplaceAll(std::string(name.substr(0, 9)), '\\', '/'));
  if (prefix != "scenario/") return false;
  if (name.find("..") != std::string_view::npos) return false;
  if (name.find(':') != std::string_view::npos) return false;
  for (unsigned char c : name) {
    if (c < 0x20) return false;
  }
  return true;
}

namespace {

// The packed form of a disk path beside the executable: the path below the
// executable's folder, then that path below the data root.
bool ReadPackedFormOf(std::u16string_view path, std::vector<std::uint8_t>* raw, bool quiet) {
  // With the executable in "/app/" and data root "data", the path "/app/data\script\a.tsf" is
  // looked up as "data\script\a.tsf" and then as "script\a.tsf". A path outside the executable's
  // folder has no packed form. `quiet` silences the misses only; a hit is logged either way.
  const std::u16string exe = GetExeDirW();
  if (exe.empty() || exe.size() >= path.size() || !StartsWithNoCase(path, exe)) {
    if (!quiet) DebugLog("[LoadFileUtf8] path does not start with exeDir, cannot compute relPath\n");
    return false;
  }
  std::u16string relative(path.substr(exe.size()));
  if (!quiet) DebugLog("[LoadFileUtf8] pack lookup\n");
  if (ReadPack(relative, raw)) {
    DebugLog("[LoadFileUtf8] pack hit, size=" + std::to_string(raw->size()) + "\n");
    return true;
  }
  std::u16string root = GetDataRootW();
  if (!root.empty()) {
    if (root.back() != u'\\') root += u'\\';
    if (root.size() < relative.size() && StartsWithNoCase(relative, root) &&
        ReadPack(std::u16string_view(relative).substr(root.size()), raw)) {
      DebugLog("[LoadFileUtf8] pack hit (DataRoot stripped), size=" + std::to_string(raw->size()) + "\n");
      return true;
    }
  }
  if (!quiet) DebugLog("[LoadFileUtf8] pack miss\n");
  return false;
}

// A script path as the scripts name it: below the script folder, with `/`.
std::string ScriptNameForLog(std::u16string_view path) {
  const std::u16string root = GetScriptRootDir();
  if (path.size() > root.size() && StartsWithNoCase(path, root)) path.remove_prefix(root.size());
  return LogExcerpt(ReplaceAll(WideToUtf8(path), '\\', '/'), 160);
}

// A script past the size limit is named once and not read. The caller
// answers it as a missing file: the debug log, where that answer goes, is
// told the real cause first.
bool ScriptTooLarge(std::u16string_view path, std::uint64_t size, std::uint64_t max_bytes) {
  // A file of exactly max_bytes is still read.
  if (size <= max_bytes) return false;
  const std::string line = "[スクリプト] ファイルが大きすぎるので読みません（" + std::to_string(size) + " バイト、" +
                           std::to_string(max_bytes) + " バイトまで）: " + ScriptNameForLog(path);
  DiagLog::Write(line);
  DebugLogFileOnly((line + "\n").c_str());
  return true;
}

// `refused` separates a file that is there but too large from one that cannot be read. The caller
// needs the difference, because only the second may fall through to the packs.
bool ReadLooseScriptFile(std::u16string_view path, std::vector<std::uint8_t>* raw, std::uint64_t max_bytes,
                         bool* refused) {
  const std::string utf8 = WideToUtf8(path);
  if (utf8.empty()) return false;
  const std::int64_t size = GetFileSizeOf(utf8);
  // The size is tested before the read so that an oversized file is never brought into memory.
  // Zero or a negative size skips the test, since a negative value cast to unsigned would look
  // enormous; ReadWholeFile then decides.
  if (size > 0 && ScriptTooLarge(path, static_cast<std::uint64_t>(size), max_bytes)) {
    *refused = true;
    return false;
  }
  if (!ReadWholeFile(utf8, raw)) return false;
  if (PrefetchPathHook hook = StartupPrefetchReadHook.load()) {
    // The hook takes a null-terminated string, which a view does not promise, hence the copy. It
    // is told only of files that were really read from disk.
    const std::u16string wide(path);
    hook(wide.c_str(), nullptr);
  }
  return true;
}

// Which comes first for a disk path that both a loose file and a pack entry
// may answer.
enum class ScriptSourceOrder { kLooseFirst, kPacksFirst };

// The bytes of a script path: "pack:///" paths from the packs, others from
// disk and the packs in the order given. `too_large` is set when a loose
// file was refused by its size.
bool FetchScriptBytes(std::u16string_view path, std::vector<std::uint8_t>* raw, bool* from_disk, bool quiet,
                      ScriptSourceOrder order, std::uint64_t max_bytes, bool* too_large) {
  std::u16string rest;
  if (path.size() > 8 && StorageResolver::StripPackScheme(path, &rest)) {
    return PackArchive::Instance().GetFileData(std::u16string_view(rest), raw);
  }
  const bool active = PackArchive::Instance().IsActive();
  // `from_disk` stays false on this way out, which matters later: the policy refuses plain text
  // only when it came from disk.
  if (order == ScriptSourceOrder::kPacksFirst && active && ReadPackedFormOf(path, raw, true)) return true;
  bool refused = false;
  if (ReadLooseScriptFile(path, raw, max_bytes, &refused)) {
    *from_disk = true;
    return true;
  }
  // An oversized loose file ends the search here; a pack entry of the same path is not read in its
  // place.
  if (refused) {
    *too_large = true;
    return false;
  }
  if (!quiet) {
    DebugLog(std::string("[LoadFileUtf8] disk open failed, PackArchive active=") + (active ? "YES" : "NO") + "\n");
  }
  // With kPacksFirst the packs were already asked above, so only the loose-first order looks there
  // now.
  return active && order == ScriptSourceOrder::kLooseFirst && ReadPackedFormOf(path, raw, quiet);
}

// The order of the steps matters: the size and the policy are settled before any deciphering, and
// the byte-order mark is handled last, because in an envelope it is part of the enciphered text. A
// null `too_large` is pointed at a local, so the rest can write to it freely.
bool LoadScriptBytes(std::u16string_view path, std::string& text, bool quiet, bool strictPlain,
                     ScriptSourceOrder order, std::uint64_t max_bytes = UINT64_MAX, bool* too_large = nullptr) {
  bool refused = false;
  if (too_large == nullptr) too_large = &refused;
  *too_large = false;
  std::vector<std::uint8_t> raw;
  bool from_disk = false;
  // A loose file refused by its size has already been reported inside the fetch, and returning
  // here keeps the size test below from running on empty bytes.
  if (!FetchScriptBytes(path, &raw, &from_disk, quiet, order, max_bytes, too_large)) return false;
  // A packed file is only known by its size once read.
  if (ScriptTooLarge(path, raw.size(), max_bytes)) {
    *too_large = true;
    return false;
  }

  const bool envelope = IsScriptEnvelope(raw.data(), raw.size());
  // While the policy is on, an envelope of another version than 2 is refused wherever it came
  // from. Plain text is refused only from disk, and then only if the caller asked for strictness
  // or the path lies in a script location; plain text in a pack passes.
  if (IsScriptSourcePolicyOn()) {
    if (raw.size() >= 10 && envelope && !IsEnvelopeVersion2(raw)) {
      ReportRefusedScriptSource(u"版 1 の .tsf（作品の鍵で作り直してください）", path);
      return false;
    }
    if (!envelope && from_disk && (strictPlain || IsScriptLocationPath(path))) {
      ReportRefusedScriptSource(u"平文のスクリプト", path);
      return false;
    }
  }
  std::string out;
  if (raw.size() > 7 && envelope) {
    std::vector<std::uint8_t> plain;
    // A failed decipher may have left partial output in `plain`, so it is wiped on this way out as
    // well.
    if (!DecryptScriptEnvelope(raw.data(), raw.size(), &plain, path)) {
      SecureZero(plain.data(), plain.size());
      DebugLog("[LoadFileUtf8] .tsf 復号失敗 (パスワード不一致の可能性)\n");
      return false;
    }
    out.assign(plain.begin(), plain.end());
    SecureZero(plain.data(), plain.size());
  } else {
    out.assign(raw.begin(), raw.end());
  }
  // A byte-order mark is dropped and UTF-16 becomes UTF-8. The bytes as read
  // are wiped, so no copy of deciphered text lingers.
  const bool decoded = TextFileBytesToUtf8(out, &text);
  // The wipe stands before the test of `decoded`, so that the success and the failure path both go
  // through it.
  SecureZero(out.data(), out.size());
  if (!decoded) {
    DebugLog("[LoadFileUtf8] UTF-16 のファイルの字が壊れていて読めません: " + WideToUtf8(path) + "\n");
    DiagLog::Write("[スクリプト] UTF-16 のファイルの字が壊れていて読めません: " + WideToUtf8(path));
    return false;
  }
  return true;
}

}  // namespace

// Loose files win here, so a file on disk takes the place of the pack entry with the same path.
// LoadScriptFileText uses the opposite order.
bool LoadFileUtf8(std::u16string_view path, std::string& text, bool quiet, bool strictPlain, std::uint64_t maxBytes,
                  bool* tooLarge) {
  return LoadScriptBytes(path, text, quiet, strictPlain, ScriptSourceOrder::kLooseFirst, maxBytes, tooLarge);
}

// Tries the override folder, then the name as given, then the same base with the other extension:
// for base "scenario/a" and "scenario/a.tsf" the last try is "scenario/a.txt". `nameWithExt` is
// rewritten only when that last form was the one read. `tooLarge` is raised only when every try
// failed, so a refused first form followed by a readable second one counts as plain success.
bool ReadScriptWithExtFallback(const std::string& overrideFolder, const std::string& baseName,
                               std::string& nameWithExt, std::u16string& path, std::string& text, bool* tooLarge) {
  // A candidate refused by its size is remembered, so that a name whose
  // only file is too large is not answered as missing.
  bool refused = false;
  const auto load = [&](const std::u16string& candidate, bool quiet) {
    bool too_large = false;
    const bool read = LoadFileUtf8(candidate, text, quiet, true, kMaxScenarioFileBytes, &too_large);
    refused = refused || too_large;
    return read;
  };
  if (tooLarge != nullptr) *tooLarge = false;
  if (LoadFromOverrideFolder(overrideFolder, baseName, nameWithExt, path, text, &refused)) return true;
  std::string alternate;
  // A dot in the base means that the caller chose the extension, and then no other form is tried.
  if ((baseName.empty() || baseName.find('.') == std::string::npos) && nameWithExt.size() >= 4) {
    alternate = AlternateExtension(LastFourLower(nameWithExt));
  }
  path = BuildScriptPath(nameWithExt);
  // The first try is quiet when another is to follow, since its miss is not yet the final answer.
  if (!path.empty() && load(path, !alternate.empty())) return true;
  if (!alternate.empty()) {
    std::string name2 = baseName + alternate;
    std::u16string path2 = BuildScriptPath(name2);
    if (!path2.empty() && load(path2, false)) {
      nameWithExt = name2;
      path = path2;
      return true;
    }
  }
  if (tooLarge != nullptr) *tooLarge = refused;
  return false;
}

bool ReadScriptForCurrentLanguage(const std::string& baseName, std::string& nameWithExt, std::u16string& path,
                                  std::string& text, bool* tooLarge) {
  return ReadScriptWithExtFallback(GetOverlayDir(), baseName, nameWithExt, path, text, tooLarge);
}

// A name with a dot is taken as it is. Otherwise the configured extension competes with its
// counterpart, and the newer file on disk wins; equal times keep the configured one. Files held
// only in packs have no time here, so such a name gets the configured extension.
std::string PickSystemScriptName(const std::string& name) {
  if (name.find('.') != std::string::npos) return name;
  const std::string ext = GetKindExtensionWithDot("systemScript");
  if (ext.empty()) return name;
  const std::string primary = name + ext;
  const std::string alt_ext = ext == ".tsf" ? ".txt" : ext == ".txt" ? ".tsf" : "";
  if (alt_ext.empty()) return primary;
  const std::string alternate = name + alt_ext;
  std::int64_t primary_time = 0, alternate_time = 0;
  const bool has_primary = GetFileWriteTime(BuildScriptPath(primary), &primary_time);
  const bool has_alternate = GetFileWriteTime(BuildScriptPath(alternate), &alternate_time);
  // The policy puts ".tsf" ahead whatever the times say: it is taken at once when configured, and
  // when ".txt" is configured it is taken if it exists on disk.
  if (IsScriptSourcePolicyOn()) {
    if (ext == ".tsf") return primary;
    return has_alternate ? alternate : primary;
  }
  if (has_primary && has_alternate) return alternate_time > primary_time ? alternate : primary;
  if (has_alternate) return alternate;
  return primary;
}

// No size can exceed UINT64_MAX, so this form never refuses a file for its length and the flag can
// be ignored.
bool LoadScriptFileText(const std::string& path, std::string& text) {
  bool too_large = false;
  return LoadScriptFileText(path, text, UINT64_MAX, &too_large);
}

// "save/a.json" yields just itself, while "save/a" yields two names, the preferred extension
// first. The count tells LoadScriptFileText which case it has.
std::vector<std::string> ScriptFileTextNames(const std::string& path) {
  if (path.empty()) return {};
  // A data file named with its own ending (a settings file's ".json") is
  // read under that name.
  const std::size_t file_part = path.find_last_of("/\\");
  const std::size_t dot = path.rfind('.');
  const std::string ending = AsciiToLower(dot == std::string::npos ? std::string() : path.substr(dot));
  // The dot must come after the last slash: in "v1.2/data" it belongs to the folder, and the file
  // still gets both extensions.
  if (dot != std::string::npos && (file_part == std::string::npos || dot > file_part) && dot + 1 < path.size() &&
      ending != ".txt" && ending != ".tsf") {
    return {path};
  }
  // Anything but ".tsf" counts as ".txt", so AlternateExtension always has an answer for it.
  const std::string preferred = AsciiToLower(GetKindExtensionWithDot("scenarioScript")) == ".tsf" ? ".tsf" : ".txt";
  return {path + preferred, path + AlternateExtension(preferred)};
}

// Lists the places for a message, in the order in which they are tried, such as
// "script/save/a.tsf, script/save/a.txt".
std::string ScriptFileTextPlaces(const std::string& path) {
  std::string places;
  for (const std::string& name : ScriptFileTextNames(path)) {
    if (!places.empty()) places += ", ";
    places += ScriptFolderName() + "/" + ReplaceAll(name, '\\', '/');
  }
  return places;
}

// Packs come before loose files here, and plain text on disk is not refused by strictness alone.
// On failure `text` is empty, even if a try had written to it.
bool LoadScriptFileText(const std::string& path, std::string& text, std::uint64_t max_bytes, bool* too_large) {
  *too_large = false;
  text.clear();
  const std::vector<std::string> names = ScriptFileTextNames(path);
  if (names.size() == 1) {
    const std::u16string full = BuildScriptPath(names[0]);
    if (!full.empty() && LoadScriptBytes(full, text, true, false, ScriptSourceOrder::kPacksFirst, max_bytes, too_large)) {
      return true;
    }
    text.clear();
    return false;
  }
  for (const std::string& name : names) {
    const std::u16string full = BuildScriptPath(name);
    // The names differ only in their extension, so what BuildScriptPath rejects in one it rejects
    // in the other.
    if (full.empty()) break;
    bool refused = false;
    if (LoadScriptBytes(full, text, true, false, ScriptSourceOrder::kPacksFirst, max_bytes, &refused)) {
      *too_large = false;
      return true;
    }
    // As for scripts, the other form may still read.
    if (refused) *too_large = true;
  }
  text.clear();
  return false;
}

// The known extension is split off so that the base has no dot, which is what lets the fallback
// try the other form: "scenario/a.txt" can be answered by "scenario/a.tsf". A name without one
// gets the configured scenario extension.
bool ResolveScenarioFile(const std::string& name, const std::string& overrideFolder, std::string& text) {
  if (name.empty()) return false;
  std::string base = name;
  const std::string tail = LastFourLower(name);
  bool removed = false;
  if (name.size() > 3 && (tail == ".txt" || tail == ".tsf")) {
    base = name.substr(0, name.size() - 4);
    removed = true;
  }
  std::string name_with_ext = removed ? name : name + GetKindExtensionWithDot("scenarioScript");
  std::u16string path;
  return ReadScriptWithExtFallback(overrideFolder, base, name_with_ext, path, text);
}

// Only looks for the file and reads nothing, so a true answer does not promise that a load
// succeeds: the policy, the size limit or the deciphering may still refuse it.
bool SystemScriptExists(const std::string& name) {
  std::string chosen = PickSystemScriptName(name);
  std::vector<std::string> candidates{chosen};
  if (name.find('.') == std::string::npos) {
    std::string alternate = AlternateExtension(LastFourLower(chosen));
    if (!alternate.empty()) candidates.push_back(name + alternate);
  }
  for (const std::string& candidate : candidates) {
    std::u16string path = BuildScriptPath(candidate);
    if (path.empty()) continue;
    if (FileExists(WideToUtf8(path))) return true;
    if (ScriptHeldInPack(candidate)) return true;
  }
  return false;
}

bool ScriptHeldInPack(const std::string& name) {
  const std::u16string path = BuildScriptPath(name);
  const std::u16string exe = GetExeDirW();
  PackArchive& packs = PackArchive::Instance();
  // Pack entries are named relative to the executable's folder, so that prefix is cut off before
  // the lookup.
  return !path.empty() && packs.IsActive() && path.size() > exe.size() &&
         packs.Exists(std::u16string_view(path).substr(exe.size()));
}

// Answers the number of entries loaded. Zero also stands for an empty argument and for a table
// that is missing, unreadable or empty.
int LoadLanguageTable(const std::string& language, const std::string& file) {
  if (language.empty() || file.empty()) return 0;
  std::string name = file;
  if (name.find('.') == std::string::npos) name += ".txt";
  std::string text;
  std::u16string path = BuildScriptPath(name);
  if (!path.empty() && LoadFileUtf8(path, text, false, false) && !text.empty()) {
    int n = LoadLocalizationTable(language, text);
    DebugLog("[多言語] 表を読んだ: " + language + " <- " + name + " (" + std::to_string(n) + " 件)\n");
    return n;
  }
  DebugLog("[多言語] 表が見つからない: " + name + "\n");
  return 0;
}

// With script folder "script", override folder "script/lang/en" and "scenario/a.tsf", the
// candidates are "lang/en/scenario/a.tsf" and then the same with ".txt". `path` and `text` are
// written only on success. `tooLarge` is only ever raised, never lowered, so the caller must clear
// it beforehand.
bool LoadFromOverrideFolder(const std::string& overrideFolder, const std::string& baseName,
                            const std::string& nameWithExt, std::u16string& path, std::string& text,
                            bool* tooLarge) {
  if (overrideFolder.empty()) return false;
  const std::string base = ReplaceAll(baseName, '\\', '/');
  if (base.rfind("scenario/", 0) != 0) return false;
  const std::string folder = ScriptFolderName();
  const std::string prefix = folder + "/";
  const std::string override_folder = ReplaceAll(overrideFolder, '\\', '/');
  // The override folder has to lie below the script folder, because BuildScriptPath puts the
  // script folder in front of each candidate; the prefix is therefore cut off here and added again
  // there.
  if (override_folder.size() <= prefix.size() || override_folder.compare(0, prefix.size(), prefix) != 0) {
    return false;
  }
  const std::string rel = override_folder.substr(prefix.size());
  std::vector<std::string> candidates{rel + "/" + ReplaceAll(nameWithExt, '\\', '/')};
  const std::string tail = LastFourLower(nameWithExt);
  if (baseName.find('.') == std::string::npos && nameWithExt.size() >= 4 && (tail == ".tsf" || tail == ".txt")) {
    candidates.push_back(rel + "/" + base + AlternateExtension(tail));
  }
  for (const std::string& candidate : candidates) {
    std::u16string p = BuildScriptPath(candidate);
    if (p.empty()) continue;
    const bool on_disk = FileExists(WideToUtf8(p));
    const bool in_pack = !on_disk && PackArchive::Instance().IsActive() &&
                         PackArchive::Instance().Exists(std::string_view(folder + "/" + candidate));
    // Skipping absent candidates here keeps the load, which is not quiet, from logging a miss for
    // each scenario that has no override.
    if (!on_disk && !in_pack) continue;
    std::string read;
    bool too_large = false;
    if (!LoadFileUtf8(p, read, false, true, kMaxScenarioFileBytes, &too_large)) {
      if (too_large && tooLarge != nullptr) *tooLarge = true;
      continue;
    }
    path = p;
    text = std::move(read);
    DebugLog("[多言語] シナリオを上書きフォルダから: " + candidate + "\n");
    return true;
  }
  return false;
}

// True means that the parsed program is in the cache, whether it was there already or was parsed
// now. A text that does not parse is not stored, and its error message is not passed on.
bool PreloadScript(SystemScriptEngine& /*engine*/, const std::string& name) {
  if (!IsRelativePathForm(name, 0)) {
    ReportRefusedAssetName("スクリプト", name);
    return false;
  }
  std::string chosen = PickSystemScriptName(name);
  std::u16string path;
  std::string text;
  if (!ReadScriptWithExtFallback(GetOverlayDir(), name, chosen, path, text)) return false;
  // The cache is keyed by the text, so the file has to be read even when its program is already
  // parsed; only the parse is saved.
  if (FindParsedProgram(text)) return true;
  std::shared_ptr<const StmtList> program;
  std::string error;
  NoteScriptParse();
  if (!ParseScriptText(text, &program, &error)) return false;
  StoreParsedProgram(text, std::move(program));
  return true;
}

}  // namespace torvex
