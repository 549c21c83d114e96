// PackArchive: mounting in a fixed order on parallel workers, the strict
// content policy, and lookups over the mounted packs.
#include "runtime/storage/pack_archive.h"

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <thread>
#include <utility>

#include "platform/debug_output.h"
#include "platform/files.h"
#include "platform/text.h"
#include "runtime/core/wipe_text.h"
#include "runtime/storage/pack_crypto.h"
#include "runtime/storage/pack_format.h"
#include "runtime/storage/storage_private.h"

namespace torvex {
namespace {

std::atomic<int> g_worker_limit{0};
std::atomic<int> g_last_worker_count{0};

constexpr char kUnopenableReason[] =
    "開けません（作品の鍵と合わない・壊れている・書き換えられて HMAC が合わない、または 1.0.4 以前の形で暗号化したパック）";

char FoldUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Folded byte order; a folded prefix first; folded ties by plain bytes.
int CompareNames(std::string_view a, std::string_view b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    const auto x = static_cast<unsigned char>(FoldUpper(a[i]));
    const auto y = static_cast<unsigned char>(FoldUpper(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  return a.compare(b) < 0 ? -1 : (a.compare(b) > 0 ? 1 : 0);
}

std::string_view FileNameOf(std::string_view path) {
  const std::size_t slash = path.find_last_of("/\\");
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// "data" (any case) + digits + rest.
bool SplitDataNumber(std::string_view name, std::string_view* digits, std::string_view* rest) {
  if (name.size() <= 4) return false;
  for (int i = 0; i < 4; ++i) {
    if (static_cast<char>(name[i] | 0x20) != "data"[i]) return false;
  }
  std::size_t end = 4;
  while (end < name.size() && name[end] >= '0' && name[end] <= '9') ++end;
  if (end == 4) return false;
  *digits = name.substr(4, end - 4);
  *rest = name.substr(end);
  return true;
}

int CompareNumbers(std::string_view a, std::string_view b) {
  while (a.size() > 1 && a[0] == '0') a.remove_prefix(1);
  while (b.size() > 1 && b[0] == '0') b.remove_prefix(1);
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  const int c = a.compare(b);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

}  // namespace

/// Folder listing order: data2 before data10, data3.taf before
/// data3_movie.taf, other names by their folded text.
bool ComparePackFileNames(std::string_view a, std::string_view b) {
  const std::string_view na = FileNameOf(a);
  const std::string_view nb = FileNameOf(b);
  std::string_view da, ra, db, rb;
  int order;
  if (SplitDataNumber(na, &da, &ra) && SplitDataNumber(nb, &db, &rb)) {
    order = CompareNumbers(da, db);
    if (order == 0) order = CompareNames(ra, rb);
  } else {
    order = CompareNames(na, nb);
  }
  if (order != 0) return order < 0;
  return PathLessNoCase(a, b);
}

void PackLog(const char* format, ...) {
  char buffer[2048];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, sizeof(buffer), format, args);
  va_end(args);
  std::string line(buffer);
  if (line.empty() || line.back() != '\n') line += '\n';
  DebugOut(line);
}

std::size_t PackIndexHash::operator()(const std::u16string& key) const noexcept {
  std::uint64_t hash = 14695981039346656037ull;
  for (char16_t c : key) {
    hash = (hash ^ static_cast<std::uint8_t>(c & 0xFF)) * 1099511628211ull;
    hash = (hash ^ static_cast<std::uint8_t>(c >> 8)) * 1099511628211ull;
  }
  return static_cast<std::size_t>(hash);
}

std::u16string PackIndexKey(std::u16string_view path) { return NormalizeEntryName(path); }

std::u16string NormalizePackPath(std::u16string_view path) {
  std::u16string out(path);
  std::replace(out.begin(), out.end(), u'/', u'\\');
  const std::size_t first = out.find_first_not_of(u'\\');
  return first == std::u16string::npos ? std::u16string() : out.substr(first);
}

void RunMountJobs(std::size_t count, bool parallel, const std::function<void(std::size_t)>& open_job) {
  std::atomic<std::uint64_t> next{0};
  auto loop = [&] {
    for (;;) {
      const std::uint64_t k = next.fetch_add(1);
      if (k >= count) break;
      try {
        open_job(static_cast<std::size_t>(k));
      } catch (...) {
        // The job stays not opened.
      }
    }
  };
  std::vector<std::thread> workers;
  if (parallel) {
    const unsigned hw = std::thread::hardware_concurrency();
    std::size_t n = std::clamp<std::size_t>(hw == 0 ? 1 : hw, 1, 8);
    const int limit = g_worker_limit.load();
    if (limit > 0) n = std::min<std::size_t>(n, static_cast<std::size_t>(limit));
    n = std::min(n, count);
    for (std::size_t i = 0; i < n; ++i) {
      try {
        workers.emplace_back([&loop] {
          loop();
          ReleaseThreadCryptoProviders();
        });
      } catch (...) {
        break;
      }
    }
  }
  g_last_worker_count.store(static_cast<int>(workers.size()));
  for (std::thread& t : workers) t.join();
  loop();
}

int LastMountWorkerCount() { return g_last_worker_count.load(); }

void PackArchive::SetMountWorkerLimit(int limit) { g_worker_limit.store(limit); }

PackArchive::PackArchive() : m_state(std::make_unique<State>()) { m_state->index.max_load_factor(1.0f); }

PackArchive::~PackArchive() {
  if (m_state) WipeWideString(&m_state->pass_phrase);
}

PackArchive& PackArchive::Instance() {
  static PackArchive instance;
  return instance;
}

void PackArchive::SetStrictPolicy(bool strict) {
  std::lock_guard lock(m_mutex);
  m_state->strict_policy = strict;
}

bool PackArchive::IsStrictPolicy() const {
  std::lock_guard lock(m_mutex);
  return m_state->strict_policy;
}

std::vector<PackRefusal> PackArchive::GetRefusals() const {
  std::lock_guard lock(m_mutex);
  return m_state->refusals;
}

std::vector<std::string> PackArchive::GetMountedPackPaths() const {
  std::lock_guard lock(m_mutex);
  std::vector<std::string> paths;
  for (const MountedPack& p : m_state->packs) paths.push_back(p.path);
  return paths;
}

std::vector<PackLoadFailure> PackArchive::GetPackLoadFailures() const {
  std::lock_guard lock(m_mutex);
  return m_state->load_failures;
}

void PackArchive::State::RecordRefusal(const std::string& path, const std::string& reason) {
  const std::string canonical = CanonicalPackPath(path);
  for (const PackRefusal& r : refusals) {
    if (r.path == path || CanonicalPackPath(r.path) == canonical) return;
  }
  refusals.push_back({path, reason});
}

bool IsPackAllowedInStrictBuild(const PackFile& file) {
  if (file.version() < 3) return false;
  const std::uint16_t flags = file.flags();
  const bool encrypted = (flags & kPackFlagEncrypted) != 0;
  if (encrypted && (flags & kPackFlagFileHmac)) return true;
  return (flags & kPackFlagSignedPlain) && !encrypted && file.signed_verified();
}

std::string DescribePackForRefusal(const PackFile& file) {
  const std::uint16_t flags = file.flags();
  const bool encrypted = (flags & kPackFlagEncrypted) != 0;
  std::string text = "版 v" + std::to_string(file.version());
  text += encrypted ? "・暗号化あり" : "・暗号化なし";
  if ((flags & kPackFlagSignedPlain) && !encrypted) {
    text += "・署名つき（作品の鍵と合わない）";
  } else {
    text += (flags & kPackFlagFileHmac) ? "・HMAC あり" : "・HMAC なし";
  }
  text +=
      "。配布物は v3 の、暗号化・HMAC ありのパックか、作品の鍵で署名した動画のパックだけを読みます（1.0.4 以前の "
      "Quillan・torvexpack や、作品の鍵（--workkey）を使わずに作ったパック）";
  return text;
}

int PackArchive::Init(std::string_view base_dir, std::u16string_view pass_phrase, bool with_subfolders) {
  std::lock_guard lock(m_mutex);
  State& s = *m_state;
  const std::size_t candidates_before = s.patch_candidates.size();

  std::vector<std::string> folders{std::string(base_dir)};
  if (with_subfolders) {
    for (std::string& sub : ListSubdirectories(base_dir)) folders.push_back(std::move(sub));
  }
  struct Candidate {
    bool is_folder = false;
    std::string path;
    bool report_failures = false;
  };
  std::vector<Candidate> candidates;
  for (const std::string& folder : folders) {
    candidates.push_back({true, folder, false});
    std::vector<std::string> files = ListFiles(folder, "*.taf");
    std::stable_sort(files.begin(), files.end(),
                     [](const std::string& a, const std::string& b) { return ComparePackFileNames(a, b); });
    for (std::string& f : files) candidates.push_back({false, std::move(f), true});
    const bool has_slash = !folder.empty() && (folder.back() == '/' || folder.back() == '\\');
    const std::string prefix = folder + (has_slash ? "" : "/");
    for (int n = 0; n <= 9; ++n) {
      candidates.push_back({false, prefix + "data" + std::to_string(n) + ".taf", false});
      candidates.push_back({false, prefix + "data" + std::to_string(n) + "_movie.taf", false});
    }
  }

  const PatchSettings settings = GetPatchSettings();
  auto is_mounted = [&s](const std::string& path, const std::string& canonical) {
    for (const MountedPack& p : s.packs) {
      if (p.path == path || p.canonical == canonical) return true;
    }
    return false;
  };

  // Preparation: one slot per distinct pack file that may be mounted.
  struct Slot {
    std::unique_ptr<PackFile> file;
    bool opened = false;
  };
  std::vector<int> slot_of(candidates.size(), -1);
  std::vector<std::string> canonical(candidates.size());
  std::vector<Slot> slots;
  std::vector<std::string> slotted;
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    const Candidate& c = candidates[i];
    if (c.is_folder) continue;
    canonical[i] = CanonicalPackPath(c.path);
    if (IsToolPackName(c.path) || IsPatchPackName(c.path, settings)) continue;
    if (is_mounted(c.path, canonical[i])) continue;
    if (std::find(slotted.begin(), slotted.end(), canonical[i]) != slotted.end()) continue;
    slotted.push_back(canonical[i]);
    slot_of[i] = static_cast<int>(slots.size());
    slots.push_back({std::make_unique<PackFile>(), false});
  }
  std::vector<std::size_t> jobs;
  std::size_t listed_jobs = 0;
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    if (slot_of[i] < 0) continue;
    jobs.push_back(i);
    if (candidates[i].report_failures) ++listed_jobs;
  }
  std::u16string private_pass(pass_phrase);
  RunMountJobs(jobs.size(), listed_jobs >= 2, [&](std::size_t k) {
    Slot& slot = slots[static_cast<std::size_t>(slot_of[jobs[k]])];
    slot.opened = slot.file->Open(candidates[jobs[k]].path, private_pass);
  });
  WipeWideString(&private_pass);

  // Mount pass, in candidate order whatever the workers' timing.
  int mounted = 0;
  std::vector<std::string> failed;
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    const Candidate& c = candidates[i];
    const char* path = c.path.c_str();
    if (c.is_folder) {
      PackLog("[PackArchive] Init: searching %s/*.taf", path);
      continue;
    }
    if (IsToolPackName(c.path)) {
      if (c.report_failures) PackLog("[PackArchive] Skipped (tool settings pack): %s", path);
      continue;
    }
    if (IsPatchPackName(c.path, settings)) {
      const bool known = std::any_of(s.patch_candidates.begin(), s.patch_candidates.end(), [&](const std::string& p) {
        return p == c.path || CanonicalPackPath(p) == canonical[i];
      });
      if (!known) s.patch_candidates.push_back(c.path);
      continue;
    }
    if (is_mounted(c.path, canonical[i])) continue;
    if (std::find(failed.begin(), failed.end(), canonical[i]) != failed.end()) continue;
    std::unique_ptr<PackFile> file;
    bool opened = false;
    if (slot_of[i] >= 0) {
      Slot& slot = slots[static_cast<std::size_t>(slot_of[i])];
      file = std::move(slot.file);
      opened = slot.opened;
    } else {
      file = std::make_unique<PackFile>();
      opened = file->Open(c.path, pass_phrase);
    }
    if (!opened) {
      failed.push_back(canonical[i]);
      if (c.report_failures) PackLog("[PackArchive] Failed to open: %s", path);
      const bool refused = s.strict_policy && CanOpenForRead(c.path);
      if (refused) {
        PackLog("[PackArchive] 配布物のため、開けないパックは読みません: %s", path);
        s.RecordRefusal(c.path, kUnopenableReason);
      }
      if (c.report_failures || refused) s.load_failures.push_back({c.path, refused ? kUnopenableReason : "Failed to open"});
      continue;
    }
    if (!s.strict_policy || IsPackAllowedInStrictBuild(*file)) {
      const std::size_t entries = file->entry_count();
      s.packs.push_back({std::move(file), c.path, PackGroupName(c.path), canonical[i]});
      ++mounted;
      PackLog("[PackArchive] Mounted: %s (entries: %zu)", path, entries);
      continue;
    }
    failed.push_back(canonical[i]);
    PackLog("[PackArchive] 配布物のため、暗号化と改ざんの検査（HMAC）の無いパックは読みません: %s", path);
    s.RecordRefusal(c.path, DescribePackForRefusal(*file));
    s.load_failures.push_back({c.path, DescribePackForRefusal(*file)});
    file->Close();
  }
  slots.clear();

  if ((!s.patch_candidates.empty() || !s.patches.empty()) &&
      (s.patch_candidates.size() > candidates_before || mounted > 0)) {
    s.MountPatches(pass_phrase);
  }
  if (mounted == 0) {
    PackLog("[PackArchive] Init: no .taf files found");
  } else {
    PackLog("[PackArchive] Total mounted: %d pack(s)", mounted);
  }
  return mounted;
}

void PackArchive::Shutdown() {
  std::lock_guard lock(m_mutex);
  State& s = *m_state;
  for (MountedPack& p : s.packs) p.file->Close();
  s.packs.clear();
  for (PatchPack& p : s.patches) p.file->Close();
  s.patches.clear();
  s.index.clear();
  s.patch_candidates.clear();
  s.skipped_patch_paths.clear();
  WipeWideString(&s.pass_phrase);
  s.refusals.clear();
  s.load_failures.clear();
  DebugOut("[PackArchive] Shutdown complete\n");
}

bool PackArchive::State::FindEntry(const std::u16string& normalised, EntryLocation* location) {
  std::u16string s = normalised;
  for (;;) {
    if (!index.empty()) {
      const auto it = index.find(PackIndexKey(s));
      if (it != index.end()) {
        if (it->second.patch_index < 0) return false;
        PatchPack& patch = patches[static_cast<std::size_t>(it->second.patch_index)];
        *location = {patch.file.get(), &patch.path, it->second.entry_name, s};
        return true;
      }
    }
    for (MountedPack& pack : packs) {
      if (!pack.file->Exists(s)) continue;
      if (!index.empty() && !pack.group.empty()) {
        const auto it = index.find(pack.group + u"\\" + PackIndexKey(s));
        if (it != index.end()) {
          if (it->second.patch_index < 0) return false;
          PatchPack& patch = patches[static_cast<std::size_t>(it->second.patch_index)];
          *location = {patch.file.get(), &patch.path, it->second.entry_name, s};
          return true;
        }
      }
      *location = {pack.file.get(), &pack.path, s, s};
      return true;
    }
    const std::size_t slash = s.find(u'\\');
    if (slash == std::u16string::npos || slash + 1 >= s.size()) return false;
    s.erase(0, slash + 1);
  }
}

namespace {

// The stripping sequence of a normalised path: whole, then without its
// leading folders one at a time.
template <typename Visit>
bool ForEachStripped(std::u16string s, Visit visit) {
  for (;;) {
    if (visit(s)) return true;
    const std::size_t slash = s.find(u'\\');
    if (slash == std::u16string::npos || slash + 1 >= s.size()) return false;
    s.erase(0, slash + 1);
  }
}

}  // namespace

bool PackArchive::Exists(std::u16string_view path) { return FindEntryName(path, nullptr); }

bool PackArchive::FindEntryName(std::u16string_view path, std::u16string* entry) {
  std::lock_guard lock(m_mutex);
  State& s = *m_state;
  const std::u16string normalised = NormalizePackPath(path);
  if (!s.index.empty()) {
    EntryLocation location;
    if (!s.FindEntry(normalised, &location)) return false;
    if (entry != nullptr) *entry = location.reached;
    return true;
  }
  return ForEachStripped(normalised, [&s, entry](const std::u16string& p) {
    for (MountedPack& pack : s.packs) {
      if (!pack.file->Exists(p)) continue;
      if (entry != nullptr) *entry = p;
      return true;
    }
    return false;
  });
}

bool PackArchive::Exists(std::string_view path) {
  if (path.empty()) return false;
  return Exists(std::u16string_view(Utf8ToWide(path)));
}

bool PackArchive::GetFileData(std::u16string_view path, std::vector<std::uint8_t>* out) {
  const std::u16string normalised = NormalizePackPath(path);
  bool found;
  // Entries a pack holds but whose bytes fail a check (cut, changed):
  // named with their pack once the lock is released.
  std::vector<std::pair<std::string, std::u16string>> damaged;
  {
    std::lock_guard lock(m_mutex);
    State& s = *m_state;
    if (!s.index.empty()) {
      EntryLocation location;
      found = s.FindEntry(normalised, &location);
      if (found && !location.file->ReadEntry(location.entry_name, out)) {
        damaged.emplace_back(*location.pack_path, location.entry_name);
        found = false;
      }
    } else {
      found = ForEachStripped(normalised, [&s, out, &damaged](const std::u16string& p) {
        for (MountedPack& pack : s.packs) {
          if (pack.file->ReadEntry(p, out)) return true;
          if (pack.file->Exists(p) && damaged.size() < 8) damaged.emplace_back(pack.path, p);
        }
        return false;
      });
    }
  }
  for (const auto& [pack_path, entry] : damaged) {
    const std::u16string line =
        u"[PackArchive] GetFileData DAMAGED: \"" + entry + u"\" in " + Utf8ToWide(pack_path) + u"\n";
    DebugOutW(line.c_str());
  }
  if (!found) {
    out->clear();
    const std::u16string line = u"[PackArchive] GetFileData NOT FOUND: \"" + normalised + u"\"\n";
    DebugOutW(line.c_str());
  }
  return found;
}

bool PackArchive::GetFileData(std::string_view path, std::vector<std::uint8_t>* out) {
  if (path.empty()) {
    out->clear();
    return false;
  }
  return GetFileData(std::u16string_view(Utf8ToWide(path)), out);
}

bool PackArchive::IsActive() {
  std::lock_guard lock(m_mutex);
  return !m_state->packs.empty() || !m_state->patches.empty();
}

bool PackArchive::LocateEntry(std::u16string_view path, std::string* pack_path, std::uint64_t* offset,
                              std::uint64_t* size, bool force_verify) {
  std::lock_guard lock(m_mutex);
  State& s = *m_state;
  const std::u16string normalised = NormalizePackPath(path);
  if (!s.index.empty()) {
    EntryLocation location;
    if (!s.FindEntry(normalised, &location) ||
        !location.file->LocateStoredEntry(location.entry_name, offset, size, force_verify)) {
      return false;
    }
    *pack_path = *location.pack_path;
    return true;
  }
  return ForEachStripped(normalised, [&](const std::u16string& p) {
    for (MountedPack& pack : s.packs) {
      if (pack.file->LocateStoredEntry(p, offset, size, force_verify)) {
        *pack_path = pack.path;
        return true;
      }
    }
    return false;
  });
}

bool PackArchive::ExtractToFile(std::u16string_view path, std::string_view destination) {
  std::lock_guard lock(m_mutex);
  State& s = *m_state;
  const std::u16string normalised = NormalizePackPath(path);
  if (!s.index.empty()) {
    EntryLocation location;
    return s.FindEntry(normalised, &location) && location.file->ExtractStoredEntry(location.entry_name, destination);
  }
  return ForEachStripped(normalised, [&](const std::u16string& p) {
    for (MountedPack& pack : s.packs) {
      if (pack.file->ExtractStoredEntry(p, destination)) return true;
    }
    return false;
  });
}

void PackArchive::ListEntries(std::u16string_view prefix, std::vector<std::u16string>* out, std::size_t max_count) {
  std::lock_guard lock(m_mutex);
  State& s = *m_state;
  out->clear();
  if (max_count == 0) return;
  const std::u16string p = AsciiToLowerWide(NormalizePackPath(prefix));
  std::u16string q;
  const std::size_t first_slash = p.find(u'\\');
  if (first_slash != std::u16string::npos && first_slash + 1 < p.size()) q = p.substr(first_slash + 1);
  auto matches = [&p, &q](const std::u16string& t) {
    if (t.starts_with(p)) return true;
    const std::size_t slash = t.find(u'\\');
    if (slash != std::u16string::npos && slash + 1 < t.size() && std::u16string_view(t).substr(slash + 1).starts_with(p)) {
      return true;
    }
    return !q.empty() && t.starts_with(q);
  };
  if (!s.index.empty()) {
    std::vector<std::u16string> names;
    for (const auto& [key, value] : s.index) {
      if (value.patch_index >= 0 && matches(key)) names.push_back(value.entry_name);
    }
    std::sort(names.begin(), names.end());
    for (std::u16string& name : names) {
      out->push_back(std::move(name));
      if (out->size() >= max_count) return;
    }
  }
  for (MountedPack& pack : s.packs) {
    for (const PackEntry& entry : pack.file->entries()) {
      if (entry.index_flags & kPackIndexFlagHidden) continue;
      const std::u16string t = PackIndexKey(entry.name);
      if (!s.index.empty() && !pack.group.empty() && s.index.count(pack.group + u"\\" + t) != 0) continue;
      if (!matches(t)) continue;
      out->push_back(entry.name);
      if (out->size() >= max_count) return;
    }
  }
}

void PackArchive::ListEntryNames(std::vector<std::u16string>* out, std::size_t max_count) {
  std::lock_guard lock(m_mutex);
  out->clear();
  for (MountedPack& pack : m_state->packs) {
    for (const PackEntry& entry : pack.file->entries()) {
      if (out->size() >= max_count) return;
      out->push_back(entry.name);
    }
  }
}

std::vector<PatchListItem> PackArchive::GetPatchList() {
  std::lock_guard lock(m_mutex);
  std::vector<PatchListItem> list;
  for (const PatchPack& p : m_state->patches) {
    list.push_back({p.path, p.number, p.is_movie, p.used_count, p.delete_count});
  }
  return list;
}

int ReadPackEntryWithPassPhrases(std::string_view pack_path, const std::vector<std::u16string>& pass_phrases,
                                 std::u16string_view entry_name, std::vector<std::uint8_t>* out) {
  out->clear();
  if (!CanOpenForRead(pack_path)) return -1;
  for (std::size_t i = 0; i < pass_phrases.size(); ++i) {
    PackFile file;
    if (!file.Open(pack_path, pass_phrases[i])) continue;
    file.ReadEntry(entry_name, out);
    file.Close();
    return static_cast<int>(i);
  }
  return -2;
}

}  // namespace torvex
