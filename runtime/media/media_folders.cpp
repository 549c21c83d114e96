/*
 * Maps asset kinds to folders and turns a script's sound name into a path to open. The state sits
 * in one object behind a mutex that is not recursive, so a function holding it must not call
 * another that locks; calls to the storage resolver are made outside it. SetFolder fills the kind
 * table and, for sound kinds, the base folders, which callers can read and hand to
 * ResolveSoundPath. Resolved paths are cached until ClearSoundPathCache or ResetMediaFolders
 * empties the table.
 */
#include "runtime/media/media_folders.h"

#include <array>
#include <map>
#include <mutex>
#include <unordered_map>

#include "platform/text.h"
#include "runtime/api/api_host_settings.h"
#include "runtime/core/debug_log.h"
#include "runtime/core/diag_log.h"
#include "runtime/core/prefetch_hooks.h"
#include "runtime/storage/path_forms.h"
#include "runtime/storage/storage_resolver.h"

namespace torvex {
namespace {

constexpr std::size_t kSoundPathCacheLimit = 256;

struct KindStart {
  const char* kind;
  const char* folder;
};
// The kinds with a folder of their own from the start.
constexpr KindStart kKindStarts[] = {
    {"script", "script"}, {"bgimage", "image"}, {"sprite", "image"}, {"eventcg", "image"}, {"bgm", "sound"},
    {"se", "sound"},      {"voice", "sound"},   {"movie", "movie"},
};

struct ChannelKind {
  const char* kind;
  SoundChannel channel;
};
constexpr ChannelKind kChannelKinds[] = {
    {"bgm", SoundChannel::kBgm},     {"se", SoundChannel::kSe},           {"voice", SoundChannel::kVoice},
    {"sysse", SoundChannel::kSysSe}, {"sysvoice", SoundChannel::kSysVoice},
};

struct Folders {
  std::mutex mutex;
  std::map<std::string, std::string> by_kind;  // lower-case kind
  // Indexed by the channel's numeric value, so a channel numbered 5 or higher would need a larger
  // array.
  std::array<std::string, 5> base_dirs;        // by SoundChannel
  std::string data_root;
  std::unordered_map<std::string, std::string> sound_paths;  // kind|base|name -> resolved
  Folders() { Restart(); }
  // Needs the mutex held, except in the constructor, where no other thread can reach the object
  // yet. Only the kind table gets starting folders: after a restart GetFolder("bgm") is "sound"
  // while the BGM base folder is empty.
  void Restart() {
    by_kind.clear();
    for (const KindStart& start : kKindStarts) by_kind[start.kind] = start.folder;
    for (std::string& dir : base_dirs) dir.clear();
    data_root.clear();
    sound_paths.clear();
  }
};

Folders& FolderState() {
  static Folders folders;
  return folders;
}

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// A base folder is joined to names only when it is a safe relative path.
bool CheckSoundBaseDir(std::string_view label, std::string_view base_folder) {
  if (IsSafeRelativePath(base_folder)) return true;
  ReportRefusedAssetName(label, base_folder);
  return false;
}

}  // namespace

std::string GetFolder(std::string_view kind) {
  Folders& s = FolderState();
  std::lock_guard<std::mutex> lock(s.mutex);
  auto it = s.by_kind.find(AsciiToLower(kind));
  return it == s.by_kind.end() ? std::string() : it->second;
}

std::u16string GetFolderOfKindW(std::string_view kind) { return Utf8ToWide(GetFolder(kind)); }

// Changes the kind table alone and keeps trailing separators; SetFolder also updates the base
// folder and the search paths.
void SetFolderOfKind(std::string_view kind, std::string_view folder) {
  Folders& s = FolderState();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.by_kind[AsciiToLower(kind)] = std::string(folder);
}

// SetFolder("BGM", "music//") stores "music" under "bgm" and as the BGM base folder. A folder of
// separators only becomes empty.
std::string SetFolder(std::string_view kind, std::string_view folder) {
  std::string stored(folder);
  while (!stored.empty() && IsSeparator(stored.back())) stored.pop_back();
  const std::string lower = AsciiToLower(kind);
  {
    Folders& s = FolderState();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.by_kind[lower] = stored;
    for (const ChannelKind& channel : kChannelKinds) {
      if (lower == channel.kind) s.base_dirs[static_cast<std::size_t>(channel.channel)] = stored;
    }
  }
  // Runs after the lock is released, so the resolver never works under this mutex. An empty folder
  // adds no search path.
  if (!stored.empty()) StorageResolver::Instance().AddAutoPath(stored);
  DebugLog("[フォルダ設定] " + std::string(kind) + " = " + stored + "\n");
  return stored;
}

std::string GetSoundBaseDir(SoundChannel channel) {
  Folders& s = FolderState();
  std::lock_guard<std::mutex> lock(s.mutex);
  return s.base_dirs[static_cast<std::size_t>(channel)];
}

// Leaves the kind table as it is, so GetFolder("bgm") may name another folder afterwards.
void SetBgmBaseDir(std::string_view folder) {
  Folders& s = FolderState();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.base_dirs[static_cast<std::size_t>(SoundChannel::kBgm)] = std::string(folder);
}

void SetSeBaseDir(std::string_view folder) {
  Folders& s = FolderState();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.base_dirs[static_cast<std::size_t>(SoundChannel::kSe)] = std::string(folder);
}

std::u16string GetDataRootW() {
  Folders& s = FolderState();
  std::lock_guard<std::mutex> lock(s.mutex);
  return Utf8ToWide(s.data_root);
}

void SetDataRoot(std::string_view folder) {
  Folders& s = FolderState();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.data_root = std::string(folder);
}

void ResetMediaFolders() {
  Folders& s = FolderState();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.Restart();
}

// Tries the cache, then the resolver, then the base folder. `found` turns true only for the first
// two; a joined path is unchecked and comes back with false. Base "sound" and name "door.ogg" give
// "sound/door.ogg" when the resolver has no match.
std::string ResolveSoundPath(std::string_view base_folder, std::string_view name, std::string_view kind,
                             bool* found) {
  if (found != nullptr) *found = false;
  if (name.empty()) return {};
  const std::string key = std::string(kind) + "|" + std::string(base_folder) + "|" + std::string(name);
  Folders& s = FolderState();
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    // A hit may skip the name checks below, because only names that passed them were stored under
    // this key.
    if (auto it = s.sound_paths.find(key); it != s.sound_paths.end()) {
      if (found != nullptr) *found = true;
      return it->second;
    }
  }
  std::string candidate(name);
  if (candidate.find('.') == std::string::npos) candidate += GetKindExtensionWithDot(kind);
  if (IsSeparator(candidate.front())) {
    DiagLog::Write("[Sound] 頭が区切りの名前は開きません: " + candidate + "\n");
    return {};
  }
  // Drive forms are refused here too: script sound names stay inside the game.
  if (!IsSafeRelativePath(candidate)) {
    ReportRefusedAssetName("音", candidate);
    return {};
  }
  std::string resolved;
  if (StorageResolver::Instance().ResolvePath(candidate, &resolved)) {
    // An empty path from a successful lookup is returned as not found and not cached, so the next
    // call asks again.
    if (found != nullptr) *found = !resolved.empty();
    if (!resolved.empty()) {
      std::lock_guard<std::mutex> lock(s.mutex);
      // A full cache evicts nothing: further paths are still returned, only not remembered. The
      // lock was free during the lookup, so another thread may have stored the key already;
      // emplace then keeps that entry.
      if (s.sound_paths.size() < kSoundPathCacheLimit) s.sound_paths.emplace(key, resolved);
    }
    // The hook is loaded once into a local, so the pointer tested is the one called, even if it is
    // changed meanwhile.
    if (PrefetchNoteHook note = NotePrefetchFile.load()) note(Utf8ToWide(resolved).c_str());
    return resolved;
  }
  if (base_folder.empty()) return candidate;
  // Must follow the empty test and precede the join: an unsafe base gives an empty result, and
  // back() below needs at least one character.
  if (!CheckSoundBaseDir("音の置き場所", base_folder)) return {};
  std::string joined(base_folder);
  if (!IsSeparator(joined.back())) joined += '/';
  return joined + candidate;
}

void ClearSoundPathCache() {
  Folders& s = FolderState();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.sound_paths.clear();
}

std::size_t SoundPathCacheSize() {
  Folders& s = FolderState();
  std::lock_guard<std::mutex> lock(s.mutex);
  return s.sound_paths.size();
}

// The dot is part of the result: "Door.OGG" gives ".ogg", the form IsSupportedSoundExtension
// compares with.
std::string ExtensionOfPath(std::string_view path) {
  const std::size_t dot = path.find_last_of('.');
  return dot == std::string_view::npos ? std::string() : AsciiToLower(path.substr(dot));
}

bool IsSupportedSoundExtension(std::string_view path) {
  const std::string ext = ExtensionOfPath(path);
  return ext == ".wav" || ext == ".ogg" || ext == ".opus";
}

}  // namespace torvex
