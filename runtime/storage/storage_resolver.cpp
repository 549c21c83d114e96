// Resolution of asset names: rating alternates, result cache, pack form,
// absolute paths, overlay, auto paths, base and executable folders, packs.
#include "runtime/storage/storage_resolver.h"

#include <algorithm>
#include <utility>

#include "platform/debug_output.h"
#include "platform/files.h"
#include "platform/text.h"
#include "runtime/storage/path_forms.h"
#include "runtime/storage/pack_archive.h"

namespace torvex {

namespace {

AssetNameMapper& NameMapper() {
  static AssetNameMapper mapper;
  return mapper;
}

}  // namespace

void SetAssetNameMapper(AssetNameMapper mapper) { NameMapper() = std::move(mapper); }
namespace {

constexpr char16_t kPackScheme[] = u"pack:///";
constexpr const char16_t* kPackExtensions[] = {u".vkc", u".png", u".jpg", u".jpeg", u".bmp",
                                               u".webp", u".ogg", u".wav", u".mp4",  u".ogv"};
constexpr const char16_t* kOverlayExtensions[] = {u".vkc", u".png", u".jpg", u".ogg", u".wav", u".txt", u".tsf"};

std::string g_exe_override;

bool ResolverIsSep(char16_t c) { return c == u'/' || c == u'\\'; }

std::u16string ToBackslashes(std::u16string text) {
  std::replace(text.begin(), text.end(), u'/', u'\\');
  return text;
}

std::u16string WithTrailingSeparator(std::u16string text) {
  if (!text.empty() && !ResolverIsSep(text.back())) text += u'\\';
  return text;
}

const std::u16string& ExeDirectoryWithSlash() {
  static std::u16string cached;
  static std::string cached_for;
  const std::string exe = g_exe_override.empty() ? GetExeDirectory() : g_exe_override;
  if (cached.empty() || cached_for != exe) {
    cached_for = exe;
    cached = WithTrailingSeparator(ToBackslashes(Utf8ToWide(exe)));
  }
  return cached;
}

bool StartsWithNoCase(std::u16string_view text, std::u16string_view prefix) {
  return text.size() >= prefix.size() && EqualsNoCaseWide(text.substr(0, prefix.size()), prefix);
}

// Drive, UNC or single-root forms: the resolver's absolute names.
bool IsAbsoluteForm(std::u16string_view w) {
  if (w.size() >= 2 && w[1] == u':') return true;
  if (w.size() >= 2 && w[0] == u'\\' && w[1] == u'\\') return true;
  return IsDriveAbsolutePath(w);
}

bool HasBadPathCharacter(std::u16string_view text) {
  for (char16_t c : text) {
    if (c < 0x20 || c == u':' || c == 0x7F) return true;
  }
  return false;
}

void WriteLog(const std::string& line) { DebugOut(line + "\n"); }

std::string Quoted(std::u16string_view text) { return "\"" + WideToUtf8(text) + "\""; }

std::string ResolveLine(const std::u16string& norm, const std::string& outcome) {
  return "[StorageResolver] ResolvePath: " + Quoted(norm) + outcome;
}

// Disk results are handed on in the platform's own spelling.
std::string DiskResult(std::u16string_view candidate) { return MakeLongPath(WideToUtf8(candidate)); }

// A folder or file of the disk as the log names it: the path opened.
std::string QuotedDiskPath(std::u16string_view candidate) { return "\"" + DiskResult(candidate) + "\""; }

bool DiskExists(std::u16string_view candidate) {
  const std::string utf8 = WideToUtf8(candidate);
  return !utf8.empty() && FileExists(utf8);
}

}  // namespace

StorageResolver& StorageResolver::Instance() {
  static StorageResolver instance;
  return instance;
}

void StorageResolver::SetExeDirectoryForTesting(std::string_view folder) { g_exe_override = std::string(folder); }

void StorageResolver::Reset() {
  m_base_dir.clear();
  m_auto_paths.clear();
  m_resolve_cache.clear();
  m_folder_hit_cache.clear();
  m_overlay_name.clear();
  m_overlay_dir.clear();
}

std::u16string StorageResolver::BaseOrExe() const { return m_base_dir.empty() ? ExeDirectoryWithSlash() : m_base_dir; }

std::u16string StorageResolver::DataRootFolder() const { return BaseOrExe(); }

std::vector<std::u16string> StorageResolver::GetBaseFolders() const {
  if (m_base_dir.empty()) return {};
  return {ExeDirectoryWithSlash()};
}

bool StorageResolver::IsPathAllowed(std::string_view name) const {
  if (name.empty() || name.size() > 1024) return false;
  const std::u16string w = Utf8ToWide(name);
  // Text that does not convert is judged as bytes; resolution then stops
  // at the conversion without caching.
  if (w.empty()) return IsSafeRelativePath(name);
  std::u16string rest;
  if (StripPackScheme(w, &rest)) {
    return rest.size() <= 1024 && !ResolverIsSep(rest[0]) && !HasBadPathCharacter(rest) && !HasEscapingComponent(rest);
  }
  if (IsDriveAbsolutePath(w)) {
    if (!m_base_dir.empty() && IsPathUnder(w, m_base_dir)) return true;
    if (IsPathUnder(w, ExeDirectoryWithSlash())) return true;
    for (const std::u16string& p : m_auto_paths) {
      if (IsPathUnder(w, p)) return true;
    }
    return false;
  }
  return IsSafeRelativePath(name);
}

bool StorageResolver::StripPackScheme(std::u16string_view path, std::u16string* rest) {
  if (path.size() <= 8 || path.substr(0, 8) != kPackScheme) return false;
  rest->assign(path.substr(8));
  return true;
}

void StorageResolver::Found(const std::string& key, const std::string& result, std::string* out) {
  *out = result;
  Remember(key, result);
}

void StorageResolver::Remember(const std::string& key, std::string result) {
  if (m_resolve_cache.size() >= kMaxCachedNames && !m_resolve_cache.contains(key)) m_resolve_cache.clear();
  m_resolve_cache[key] = std::move(result);
}

bool StorageResolver::ResolvePath(std::string_view name, std::string* out) {
  out->clear();
  if (name.empty()) return false;
  const std::string key = NameMapper() ? NameMapper()(name) : std::string(name);
  if (const auto it = m_resolve_cache.find(key); it != m_resolve_cache.end()) {
    if (it->second.empty()) return false;
    *out = it->second;
    return true;
  }
  if (!IsPathAllowed(key)) {
    ReportRefusedAssetName("素材", key);
    return false;
  }
  const std::u16string wide = Utf8ToWide(key);
  std::u16string rest;
  if (StripPackScheme(wide, &rest)) {
    rest = ToBackslashes(rest);
    PackArchive& archive = PackArchive::Instance();
    if (archive.IsActive() && archive.Exists(std::u16string_view(rest))) {
      Found(key, "pack:///" + WideToUtf8(rest), out);
      return true;
    }
    Remember(key, {});
    return false;
  }
  const std::u16string norm = ToBackslashes(wide);
  if (norm.empty()) return false;

  if (norm.size() >= 2 && IsAbsoluteForm(norm)) {
    if (DiskExists(norm)) {
      Found(key, DiskResult(norm), out);
      WriteLog(ResolveLine(norm, " -> absolute path found"));
      return true;
    }
    Remember(key, {});
    WriteLog(ResolveLine(norm, " -> absolute path not found"));
    return false;
  }

  std::string found;
  if (!m_overlay_dir.empty() && FindInOverlay(norm, &found)) {
    Found(key, found, out);
    WriteLog(ResolveLine(norm, " -> found (overlay): \"" + found + "\""));
    return true;
  }
  const std::size_t last_sep = norm.find_last_of(u"\\/");
  const std::u16string folder = last_sep == std::u16string::npos ? std::u16string() : norm.substr(0, last_sep + 1);
  std::size_t tried = m_auto_paths.size();
  if (const auto hit = m_folder_hit_cache.find(folder);
      hit != m_folder_hit_cache.end() && hit->second < m_auto_paths.size()) {
    const std::u16string candidate = m_auto_paths[hit->second] + norm;
    if (DiskExists(candidate)) {
      Found(key, DiskResult(candidate), out);
      return true;
    }
    tried = hit->second;
  }
  for (std::size_t k = 0; k < m_auto_paths.size(); ++k) {
    if (k == tried) continue;
    const std::u16string candidate = m_auto_paths[k] + norm;
    if (DiskExists(candidate)) {
      Found(key, DiskResult(candidate), out);
      m_folder_hit_cache[folder] = k;
      WriteLog(ResolveLine(norm, " -> found: " + QuotedDiskPath(candidate)));
      return true;
    }
  }
  const std::u16string fallback = BaseOrExe() + norm;
  if (DiskExists(fallback)) {
    Found(key, DiskResult(fallback), out);
    WriteLog(ResolveLine(norm, " -> found (fallback): " + QuotedDiskPath(fallback)));
    return true;
  }
  if (!m_base_dir.empty()) {
    const std::u16string exe_candidate = ExeDirectoryWithSlash() + norm;
    if (DiskExists(exe_candidate)) {
      Found(key, DiskResult(exe_candidate), out);
      WriteLog(ResolveLine(norm, " -> found (exe fallback): " + QuotedDiskPath(exe_candidate)));
      return true;
    }
  }
  if (PackArchive::Instance().IsActive()) {
    const int extension_count = norm.find(u'.') == std::u16string::npos ? 10 : 0;
    const std::u16string& exe = ExeDirectoryWithSlash();
    for (const std::u16string& p : m_auto_paths) {
      if (!m_base_dir.empty() && p.size() > m_base_dir.size() && StartsWithNoCase(p, m_base_dir) &&
          TryPackCandidate(p.substr(m_base_dir.size()) + norm, "auto path (baseDir)", extension_count, key, norm, out)) {
        return true;
      }
      if (p.size() > exe.size() && StartsWithNoCase(p, exe) &&
          TryPackCandidate(p.substr(exe.size()) + norm, "auto path", extension_count, key, norm, out)) {
        return true;
      }
    }
    if (TryPackCandidate(norm, "bare", extension_count, key, norm, out)) return true;
  }
  Remember(key, {});
  WriteLog(ResolveLine(norm, " -> NOT FOUND (checked " + std::to_string(m_auto_paths.size()) + " auto paths + pack)"));
  return false;
}

bool StorageResolver::TryPackCandidate(const std::u16string& candidate, const char* label, int extension_count,
                                       const std::string& key, const std::u16string& norm, std::string* out) {
  PackArchive& archive = PackArchive::Instance();
  std::u16string read;
  // The pack answers a candidate with its leading folders dropped when it
  // has to: the answer and the line name the entry that is used, and the
  // line the candidate looked for too.
  auto hit = [&](const std::u16string& entry) {
    Found(key, "pack:///" + WideToUtf8(read), out);
    std::string line = std::string(" -> found in pack (") + label + "): " + Quoted(read);
    if (read != NormalizePackPath(entry)) line += " (looked for as " + Quoted(entry) + ")";
    WriteLog(ResolveLine(norm, line));
    return true;
  };
  if (archive.FindEntryName(std::u16string_view(candidate), &read)) return hit(candidate);
  for (int i = 0; i < extension_count; ++i) {
    const std::u16string with_extension = candidate + kPackExtensions[i];
    if (archive.FindEntryName(std::u16string_view(with_extension), &read)) return hit(with_extension);
  }
  return false;
}

void StorageResolver::RemoveNegativeEntries() {
  for (auto it = m_resolve_cache.begin(); it != m_resolve_cache.end();) {
    it = it->second.empty() ? m_resolve_cache.erase(it) : std::next(it);
  }
}

void StorageResolver::AddAutoPath(std::string_view folder) {
  const std::u16string original = ToBackslashes(Utf8ToWide(folder));
  if (original.empty()) {
    WriteLog("[StorageResolver] AddAutoPath: empty path - skipped");
    return;
  }
  const std::u16string raw = Utf8ToWide(folder);
  bool accepted;
  if (IsDriveAbsolutePath(raw)) {
    std::u16string probe = original;
    while (!probe.empty() && ResolverIsSep(probe.back())) probe.pop_back();
    probe += u"\\x";
    accepted = IsPathUnder(probe, m_base_dir.empty() ? ExeDirectoryWithSlash() : m_base_dir);
  } else {
    accepted = IsSafeRelativePath(folder);
  }
  if (!accepted) {
    ReportRefusedAssetName("検索パス", folder);
    return;
  }
  std::u16string w = original;
  if (!IsAbsoluteForm(raw)) w = BaseOrExe() + w;
  w = WithTrailingSeparator(w);
  for (const std::u16string& p : m_auto_paths) {
    if (EqualsNoCaseWide(p, w)) {
      WriteLog("[StorageResolver] AddAutoPath: " + Quoted(original) + " -> duplicate, skipped");
      return;
    }
  }
  m_auto_paths.push_back(w);
  m_folder_hit_cache.clear();
  RemoveNegativeEntries();
  WriteLog("[StorageResolver] AddAutoPath: " + Quoted(original) + " -> " + QuotedDiskPath(w));
}

void StorageResolver::ClearAutoPaths() {
  const std::size_t count = m_auto_paths.size();
  m_auto_paths.clear();
  m_resolve_cache.clear();
  m_folder_hit_cache.clear();
  WriteLog("[StorageResolver] ClearAutoPaths: cleared " + std::to_string(count) + " paths");
}

std::vector<std::string> StorageResolver::GetAutoPaths() const {
  std::vector<std::string> list;
  for (const std::u16string& p : m_auto_paths) list.push_back(WideToUtf8(p));
  return list;
}

void StorageResolver::SetBaseDir(std::string_view folder) {
  m_base_dir = WithTrailingSeparator(Utf8ToWide(folder));
  m_resolve_cache.clear();
  m_folder_hit_cache.clear();
  WriteLog("[StorageResolver] SetBaseDir: " + (m_base_dir.empty() ? std::string("\"\"") : QuotedDiskPath(m_base_dir)));
}

void StorageResolver::SetOverlayDir(std::string_view name) {
  std::string n(name);
  std::replace(n.begin(), n.end(), '\\', '/');
  while (!n.empty() && n.back() == '/') n.pop_back();
  const std::size_t first = n.find_first_not_of('/');
  n = first == std::string::npos ? std::string() : n.substr(first);
  if (n.size() > 8 && n.compare(0, 9, "GameData/") == 0) n.erase(0, 9);
  if (n.find("..") != std::string::npos) n.clear();
  if (n.empty() && name.size() >= 2 && name.find("..") != std::string_view::npos) {
    WriteLog("[StorageResolver] SetOverlayDir: rejected path with '..'");
  }
  if (n == m_overlay_name) return;
  m_overlay_name = n;
  m_overlay_dir = n.empty() ? std::u16string() : WithTrailingSeparator(ToBackslashes(Utf8ToWide(n)));
  m_resolve_cache.clear();
  m_folder_hit_cache.clear();
  WriteLog("[StorageResolver] SetOverlayDir: \"" + n + "\"");
}

bool StorageResolver::FindInOverlay(std::u16string_view name, std::string* out) const {
  if (m_overlay_dir.empty() || name.empty()) return false;
  std::u16string stripped(name);
  if (name.size() >= 6 && EqualsNoCaseWide(name.substr(0, 4), u"data")) {
    std::size_t i = 4;
    while (i < name.size() && name[i] >= u'0' && name[i] <= u'9') ++i;
    if (i > 4 && i < name.size() && name[i] == u'\\') stripped = std::u16string(name.substr(i + 1));
  }
  const std::u16string disk = BaseOrExe() + m_overlay_dir + stripped;
  if (DiskExists(disk)) {
    *out = DiskResult(disk);
    return true;
  }
  PackArchive& archive = PackArchive::Instance();
  if (!archive.IsActive()) return false;
  const std::u16string p = m_overlay_dir + stripped;
  if (archive.Exists(std::u16string_view(p))) {
    *out = "pack:///" + WideToUtf8(p);
    return true;
  }
  if (stripped.find(u'.') == std::u16string::npos) {
    for (const char16_t* extension : kOverlayExtensions) {
      const std::u16string with_extension = p + extension;
      if (archive.Exists(std::u16string_view(with_extension))) {
        *out = "pack:///" + WideToUtf8(with_extension);
        return true;
      }
    }
  }
  return false;
}

bool StorageResolver::ResolveOverlayFile(std::string_view name, std::string* out) {
  out->clear();
  if (m_overlay_dir.empty() || name.empty()) return false;
  const std::u16string w = ToBackslashes(Utf8ToWide(name));
  if (w.empty() || IsAbsoluteForm(w)) return false;
  if (!FindInOverlay(w, out)) return false;
  WriteLog("[StorageResolver] ResolveOverlayFile: " + Quoted(w) + " -> found (overlay): \"" + *out + "\"");
  return true;
}

}  // namespace torvex
