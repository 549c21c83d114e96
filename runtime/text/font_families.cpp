/*
 * Manages the fonts a game brings along and the list of families a player can choose from. A font
 * is either registered at once or queued under its display name; registering resolves the path,
 * reads the bytes, adds them to the process and records an alias from the display name to the
 * family name inside the file. ResolveFontFamily in font_settings.cpp triggers queued fonts on
 * first use. Queue, names, licences and the family list are process-wide statics without locks.
 * The family list is a snapshot: fonts added after it was built appear only after
 * RefreshFontFamilies.
 */
#include "runtime/text/font_families.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unordered_map>

#include "platform/font_registry.h"
#include "runtime/core/diag_log.h"
#include "runtime/text/line_break.h"
#include "platform/text.h"
#include "runtime/core/debug_log.h"
#include "runtime/storage/pack_archive.h"
#include "runtime/storage/storage_resolver.h"
#include "runtime/text/font_settings.h"

namespace torvex {
namespace {

// The first read when only the family name is wanted; it covers the table directory, which stands
// at the front of a single font.
constexpr std::size_t kHeadRead = 65536;
constexpr std::uintmax_t kMaxFontFile = 64u * 1024 * 1024;

struct QueuedFont {
  std::string path;
  std::string display;
};

std::vector<QueuedFont>& Queue() {
  static std::vector<QueuedFont> queue;
  return queue;
}

// Holds queued fonts as well as registered ones, so a font can be offered for choice before its
// file has been read.
std::vector<std::string>& Names() {
  static std::vector<std::string> names;
  return names;
}

std::unordered_map<std::string, std::string>& Licences() {
  static std::unordered_map<std::string, std::string> licences;
  return licences;
}

// `built` is kept apart from the names so that an empty result is not built again on every call.
struct FamilyList {
  bool built = false;
  std::vector<std::string> names;
};

FamilyList& Families() {
  static FamilyList list;
  return list;
}

void EnsureFamilyList() {
  if (!Families().built) RefreshFontFamilies();
}

// Font files store their numbers big-endian, so the bytes are put together by hand: 0x01 0x02
// gives 258.
std::uint32_t U16(const std::uint8_t* p) { return (std::uint32_t{p[0]} << 8) | p[1]; }
std::uint32_t U32(const std::uint8_t* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

// The count is passed before the two strings, so a format that shows values must name them in that
// order. Lines are cut at 511 bytes.
void Log(const char* format, const std::string& a = {}, const std::string& b = {}, int count = 0) {
  char line[512];
  std::snprintf(line, sizeof(line), format, count, a.c_str(), b.c_str());
  DebugLog(line);
}

// Reads up to `limit` bytes of a file.
bool ReadHead(const std::string& path, std::uintmax_t limit, std::vector<std::uint8_t>* out) {
  std::error_code ec;
  const std::uintmax_t size = std::filesystem::file_size(path, ec);
  if (ec) return false;
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out->resize(static_cast<std::size_t>(std::min(size, limit)));
  in.read(reinterpret_cast<char*>(out->data()), static_cast<std::streamsize>(out->size()));
  // Shrinks to what was really read, in case the file gave fewer bytes than its size promised.
  out->resize(static_cast<std::size_t>(in.gcount()));
  return true;
}

bool UnderFolder(const std::filesystem::path& path, const std::filesystem::path& folder) {
  if (folder.empty()) return false;
  // The added slash makes the match end at a folder boundary: "/usr/share/fonts2/a.ttf" is not
  // under "/usr/share/fonts".
  const std::string p = path.generic_string(), f = folder.generic_string() + "/";
  return p.starts_with(f);
}

// An absolute path inside a system font folder, after resolving links and "..".
bool IsSystemFontFile(const std::string& path) {
  std::error_code ec;
  // canonical fails for a file that does not exist, so such a path counts as not being a system
  // font.
  const std::filesystem::path real = std::filesystem::canonical(path, ec);
  if (ec) return false;
  std::vector<std::filesystem::path> folders = {"/usr/share/fonts", "/usr/local/share/fonts"};
  // A relative value is ignored, since it would depend on the current directory.
  if (const char* data = std::getenv("XDG_DATA_HOME"); data != nullptr && *data == '/') {
    folders.emplace_back(std::filesystem::path(data) / "fonts");
  }
  if (const char* home = std::getenv("HOME"); home != nullptr && *home == '/') {
    folders.emplace_back(std::filesystem::path(home) / ".local/share/fonts");
    folders.emplace_back(std::filesystem::path(home) / ".fonts");
  }
  for (const std::filesystem::path& folder : folders) {
    // The folders are resolved too, because a font folder that is itself a link would otherwise
    // never match the resolved file path. weakly_canonical also accepts folders that do not exist.
    const std::filesystem::path real_folder = std::filesystem::weakly_canonical(folder, ec);
    if (!ec && UnderFolder(real, real_folder)) return true;
  }
  return false;
}

void RecordNames(const std::string& internal, const std::string& display) {
  if (display.empty()) return;
  if (std::find(Names().begin(), Names().end(), display) == Names().end()) Names().push_back(display);
  // A font whose own name equals the display name needs no alias; ResolveFontFamily then returns
  // the name unchanged.
  if (!internal.empty() && internal != display) AddFontAlias(display, internal);
}

}  // namespace

// Walks the table directory to the "name" table, then its records. Offsets are held in 64 bits so
// that sums of 32-bit values from the file cannot wrap round before they are compared with the
// size.
std::string ReadFontFamilyName(const std::uint8_t* bytes, std::size_t size) {
  if (bytes == nullptr || size <= 11) return {};
  std::uint64_t table = 0;
  if (size >= 16 && std::equal(bytes, bytes + 4, "ttcf")) {
    // A collection lists the offsets of its fonts from byte 12 on; the first one is taken.
    table = U32(bytes + 12);
    if (size < table + 12) return {};
  }
  const std::uint64_t num_tables = U16(bytes + table + 4);
  // The directory is 12 bytes of header plus 16 per table: a font at offset 0 with 10 tables needs
  // 172 bytes.
  if (size < table + 12 + 16 * num_tables) return {};
  std::uint64_t name = 0, length = 0;
  for (std::uint64_t i = 0; i < num_tables; ++i) {
    const std::uint8_t* record = bytes + table + 12 + 16 * i;
    if (std::equal(record, record + 4, "name")) {
      name = U32(record + 8);
      length = U32(record + 12);
      break;
    }
  }
  if (name == 0 || length < 6 || name + length > size) return {};
  const std::uint8_t* t = bytes + name;
  const std::uint64_t count = U16(t + 2), storage = U16(t + 4);
  // The name table has a 6-byte header and 12 bytes per record, all of which must fit before the
  // loop reads them.
  if (length < 12 * count + 6) return {};
  std::string japanese, english, fallback;
  for (std::uint64_t k = 0; k < count; ++k) {
    const std::uint8_t* r = t + 6 + 12 * k;
    // Platform 3 with encoding 1 is Windows Unicode, and name id 1 is the family name.
    if (U16(r) != 3 || U16(r + 2) != 1 || U16(r + 6) != 1) continue;
    const std::uint64_t bytes_len = U16(r + 8), offset = storage + U16(r + 10);
    // A record that points outside the table is skipped, so one bad entry does not cost the
    // others.
    if (offset + bytes_len > length) continue;
    std::u16string units;
    for (std::uint64_t u = 0; u < std::min<std::uint64_t>(bytes_len / 2, 255); ++u) {
      units.push_back(static_cast<char16_t>(U16(t + offset + 2 * u)));
    }
    const std::string text = WideToUtf8(units);
    const std::uint32_t language = U16(r + 4);
    // Language 0x0411 is Japanese and 0x0409 is US English; the first record of each is kept.
    if (language == 0x0411 && japanese.empty()) {
      japanese = text;
    } else if (language == 0x0409 && english.empty()) {
      english = text;
    } else if (fallback.empty()) {
      fallback = text;
    }
  }
  if (!japanese.empty()) return japanese;
  return !english.empty() ? english : fallback;
}

std::string ReadFontFamilyNameFromFile(const std::string& path) {
  std::vector<std::uint8_t> bytes;
  if (!ReadHead(path, kHeadRead, &bytes) || bytes.size() <= 11) return {};
  std::string family = ReadFontFamilyName(bytes.data(), bytes.size());
  // The name table may lie past the first 64 KiB: read the whole file then.
  if (family.empty() && bytes.size() == kHeadRead && ReadHead(path, kMaxFontFile, &bytes)) {
    family = ReadFontFamilyName(bytes.data(), bytes.size());
  }
  return family;
}

// Each failing step logs its own line and returns before RecordNames, so a font that did not load
// adds neither a name nor an alias.
bool RegisterEmbeddedFont(const std::string& path, const std::string& display) {
  std::vector<std::uint8_t> bytes;
  std::string resolved;
  const bool absolute = !path.empty() && path[0] == '/';
  // An absolute name is taken only for a font of the system's; the resolver
  // tells of the other names it refuses itself.
  const bool refused_absolute = absolute && !IsSystemFontFile(path);
  if (refused_absolute) ReportRefusedAssetName("フォント", path);
  // An absolute path never goes through the resolver. `resolved` then stays empty, so the pack
  // branch is not taken and `path` itself is read below.
  if (absolute ? refused_absolute
               : !StorageResolver::Instance().ResolvePath(path, &resolved) || resolved.empty()) {
    Log("[FontSettings] RegisterEmbeddedFont: path resolution failed\n");
    return false;
  }
  const bool from_pack = resolved.starts_with("pack:///");
  if (from_pack) {
    if (!PackArchive::Instance().GetFileData(std::string_view(resolved).substr(8), &bytes) || bytes.empty()) {
      Log("[FontSettings] RegisterEmbeddedFont: pack read failed\n");
      return false;
    }
  } else if (!ReadHead(absolute ? path : resolved, kMaxFontFile, &bytes) || bytes.empty()) {
    Log("[FontSettings] RegisterEmbeddedFont: AddFontResourceExW failed\n");
    return false;
  }
  const std::string internal = ReadFontFamilyName(bytes.data(), bytes.size());
  const int count = AddProcessFontFromData(bytes);
  if (count <= 0) {
    Log(from_pack ? "[FontSettings] RegisterEmbeddedFont: AddFontMemResourceEx failed\n"
                  : "[FontSettings] RegisterEmbeddedFont: AddFontResourceExW failed\n");
    return false;
  }
  RecordNames(internal, display);
  Log(from_pack ? "[FontSettings] RegisterEmbeddedFont: loaded %u fonts from pack via memory (internal=\"%s\", "
                  "display=\"%s\")\n"
                : "[FontSettings] RegisterEmbeddedFont: loaded %d fonts from disk (internal=\"%s\", display=\"%s\")\n",
      internal, display, count);
  return true;
}

void QueueEmbeddedFont(const std::string& path, const std::string& display) {
  // Without a display name nothing could ask for the font later, so waiting in the queue would be
  // pointless.
  if (display.empty()) {
    RegisterEmbeddedFont(path, display);
    return;
  }
  std::vector<QueuedFont>& queue = Queue();
  auto it = std::find_if(queue.begin(), queue.end(), [&](const QueuedFont& q) { return q.display == display; });
  // A replaced entry goes to the back of the queue, while its place in Names() stays as it was.
  if (it != queue.end()) queue.erase(it);
  queue.push_back({path, display});
  if (std::find(Names().begin(), Names().end(), display) == Names().end()) Names().push_back(display);
}

bool RegisterQueuedFont(const std::string& display) {
  std::vector<QueuedFont>& queue = Queue();
  auto it = std::find_if(queue.begin(), queue.end(), [&](const QueuedFont& q) { return q.display == display; });
  if (it == queue.end()) return false;
  const QueuedFont font = *it;
  // Taken out before registering, so a font that fails to load is not tried again. The result is
  // true even then, as it only tells that an entry was found.
  queue.erase(it);
  RegisterEmbeddedFont(font.path, font.display);
  return true;
}

int PrewarmEmbeddedFonts(int n) {
  // At least one font is handled even for n of 0 or less. With 5 queued and n = 2 the result is 3,
  // so a caller can repeat until it gets 0.
  for (int i = 0; i < std::max(n, 1) && !Queue().empty(); ++i) {
    const QueuedFont font = Queue().front();
    Queue().erase(Queue().begin());
    RegisterEmbeddedFont(font.path, font.display);
  }
  return static_cast<int>(Queue().size());
}

const std::vector<std::string>& GetEmbeddedFontNames() { return Names(); }

void SetFontLicence(const std::string& name, const std::string& path) { Licences()[name] = path; }

std::string GetFontLicence(const std::string& name) {
  auto it = Licences().find(name);
  return it == Licences().end() ? std::string() : it->second;
}

void RefreshFontFamilies() {
  FamilyList& list = Families();
  list.names.clear();
  list.built = true;
  std::vector<std::string> embedded, hidden;
  for (const std::string& name : Names()) {
    if (name.empty()) continue;
    embedded.push_back(name);
    std::string family;
    // FindFontAlias only looks, whereas ResolveFontFamily would load each queued font. The real
    // family behind a registered font is hidden so that it is not listed a second time beside its
    // display name. A font still in the queue has no alias from its file yet.
    if (FindFontAlias(name, &family)) hidden.push_back(family);
  }
  std::vector<std::u16string> installed;
  for (const std::string& family : ListFontFamilies()) {
    if (family.empty() || family.front() == '@') continue;
    const bool taken = std::any_of(embedded.begin(), embedded.end(), [&](const std::string& e) {
      return EqualsNoCase(e, family);
    }) || std::any_of(hidden.begin(), hidden.end(), [&](const std::string& h) { return EqualsNoCase(h, family); });
    if (!taken) installed.push_back(Utf8ToWide(family));
  }
  // Sorted by UTF-16 code unit; unique removes only neighbours, so the sort must come first.
  std::sort(installed.begin(), installed.end());
  installed.erase(std::unique(installed.begin(), installed.end()), installed.end());
  list.names = embedded;
  for (const std::u16string& family : installed) list.names.push_back(WideToUtf8(family));
  DiagLog::Writef("[書体] 選べる一覧を作成: %d 件（組み込み %d 件）\n", static_cast<int>(list.names.size()),
                  static_cast<int>(embedded.size()));
}

int GetFontFamilyCount() {
  EnsureFamilyList();
  return static_cast<int>(Families().names.size());
}

std::string GetFontFamilyAt(int index) {
  EnsureFamilyList();
  const std::vector<std::string>& names = Families().names;
  return index < 0 || static_cast<std::size_t>(index) >= names.size() ? std::string() : names[index];
}

int GetCurrentFontFamilyIndex() {
  EnsureFamilyList();
  const std::vector<std::string>& names = Families().names;
  // The setting is compared as stored, without resolving it, because the list holds display names
  // for embedded fonts.
  const std::string& current = GetFontSettings().FontFamily;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (EqualsNoCase(names[i], current)) return static_cast<int>(i);
  }
  return 0;
}

// The family list built earlier still gives the embedded names until RefreshFontFamilies runs
// again.
void UnloadEmbeddedFonts() {
  BumpFontGeneration();
  RemoveAllProcessFonts();
  Names().clear();
  ClearFontAliases();
  Licences().clear();
  Queue().clear();
  DebugLog("[FontSettings] UnloadEmbeddedFonts: all embedded fonts unloaded\n");
}

// Aliases, licences, the family list and fonts already added to the process are left alone.
void ResetEmbeddedFontsForTest() {
  Queue().clear();
  Names().clear();
}

}  // namespace torvex
