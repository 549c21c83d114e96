// Writer and reader of the .tsb backup file and its entry-name rules.
#include "runtime/save/backup/backup_file.h"

#include <cstring>
#include <set>

#include "platform/text.h"
#include "runtime/save/backup/save_backup.h"
#include "runtime/save/location/save_location.h"

namespace torvex {
namespace {

// Packs a list of save files into one byte buffer and unpacks it again. BuildFile appends the
// magic, the header texts and the entries, then closes the buffer with a digest of the bytes
// before it. ParseFile checks magic and digest on the raw buffer first and then walks the same
// fields through Reader, which refuses a read past the end. The name rules decide which entries
// ParseFile accepts, so path separators and ".." do not get from a backup into a file name.
constexpr char kMagic[8] = {'T', 'O', 'R', 'S', 'V', 'B', 'K', '1'};
constexpr std::uint64_t kDigestStart = 0x54B5A7E1C3D90F27ull;
constexpr std::uint64_t kFnvPrime = 0x100000001b3ull;
constexpr std::uint32_t kMaxEntries = 100000;
constexpr std::uint32_t kMaxNameLength = 128;

bool EndsWith(std::string_view text, std::string_view tail) {
  return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

// Shifts the low byte out first, whatever the byte order of the machine: 0x12345678 becomes 78 56
// 34 12.
void PutU32(std::vector<std::uint8_t>* out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out->push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

void PutU64(std::vector<std::uint8_t>* out, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) out->push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

void PutText(std::vector<std::uint8_t>* out, std::string_view text) {
  PutU32(out, static_cast<std::uint32_t>(text.size()));
  out->insert(out->end(), text.begin(), text.end());
}

std::uint64_t GetU64(const std::uint8_t* p) {
  std::uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

// Reads from [data, data + size) with bounds checks.
class Reader final {
 public:
  Reader(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}
  // m_pos never passes m_size, because the reads below compare with Left() before they advance, so
  // this subtraction cannot wrap.
  std::size_t Left() const { return m_size - m_pos; }
  bool U8(std::uint8_t* v) {
    if (Left() < 1) return false;
    *v = m_data[m_pos++];
    return true;
  }
  bool U32(std::uint32_t* v) {
    if (Left() < 4) return false;
    *v = 0;
    for (int i = 3; i >= 0; --i) *v = (*v << 8) | m_data[m_pos + i];
    m_pos += 4;
    return true;
  }
  bool U64(std::uint64_t* v) {
    if (Left() < 8) return false;
    *v = GetU64(m_data + m_pos);
    m_pos += 8;
    return true;
  }
  bool Bytes(std::uint64_t count, std::string* out) {
    // Compares the full 64-bit count with what is left, so no sum with m_pos can overflow and the
    // casts below cannot cut the count short.
    if (Left() < count) return false;
    out->assign(reinterpret_cast<const char*>(m_data + m_pos), static_cast<std::size_t>(count));
    m_pos += static_cast<std::size_t>(count);
    return true;
  }
  bool Bytes(std::uint64_t count, std::vector<std::uint8_t>* out) {
    if (Left() < count) return false;
    out->assign(m_data + m_pos, m_data + m_pos + count);
    m_pos += static_cast<std::size_t>(count);
    return true;
  }
  // text = u32 length (at most `limit`) + bytes
  bool Text(std::uint32_t limit, std::string* out) {
    std::uint32_t length = 0;
    return U32(&length) && length <= limit && Bytes(length, out);
  }

 private:
  const std::uint8_t* m_data;
  std::size_t m_size;
  std::size_t m_pos = 0;
};

}  // namespace

std::uint64_t BackupDigest(const std::uint8_t* data, std::size_t size) {
  std::uint64_t h = kDigestStart;
  for (std::size_t i = 0; i < size; ++i) {
    h ^= data[i];
    h *= kFnvPrime;
  }
  return h;
}

bool IsValidBackupEntryName(std::string_view name) {
  if (name.empty() || name.size() > kMaxNameLength) return false;
  if (name == "." || name == "..") return false;
  for (unsigned char c : name) {
    if (c < 0x20 || c == 0x7F) return false;
    // strchr would also match its terminating zero, but a zero byte has already been refused one
    // line earlier. Bytes from 0x80 up, as in UTF-8 names, pass.
    if (std::strchr("\"*/:<>?\\|", c) != nullptr) return false;
  }
  if (name.find("..") != std::string_view::npos) return false;
  std::u16string wide;
  for (unsigned char c : name) wide += static_cast<char16_t>(c);
  if (IsReservedDeviceName(wide)) return false;
  // Windows drops a dot or space at the end of a name, so "a.dat." would land on "a.dat" although
  // the duplicate check sees two names.
  return name.back() != '.' && name.back() != ' ';
}

bool IsBackupScratchFile(std::string_view name) {
  const std::string lower = AsciiToLower(name);
  for (std::string_view tail : {".bak", ".tmp", ".part", ".restoretmp", ".tsb", ".writing", ".swap"}) {
    if (EndsWith(lower, tail)) return true;
  }
  if (!name.empty() && name.front() == '.') return true;
  if (lower.find(".tmp-") != std::string::npos) return true;
  return lower == "restore_before" || lower == "backup_work";
}

std::vector<std::uint8_t> SaveBackup::BuildFile(const BackupHeader& header, const std::vector<BackupEntry>& entries) {
  std::vector<std::uint8_t> out(kMagic, kMagic + sizeof(kMagic));
  PutU32(&out, 1);
  PutU32(&out, header.platform);
  PutText(&out, header.productLabel);
  PutText(&out, header.dataId);
  PutText(&out, header.createdAt);
  PutText(&out, header.writerVersion);
  PutU32(&out, static_cast<std::uint32_t>(entries.size()));
  for (const BackupEntry& entry : entries) {
    out.push_back(entry.area);
    PutText(&out, entry.name);
    PutU64(&out, entry.data.size());
    out.insert(out.end(), entry.data.begin(), entry.data.end());
  }
  // The argument is evaluated before PutU64 appends, so the digest covers everything up to this
  // point and not itself.
  PutU64(&out, BackupDigest(out));
  return out;
}

// Returns 1 or -2. A refusal can come after some entries were stored, so header and entries count
// only when the result is 1.
int SaveBackup::ParseFile(const std::vector<std::uint8_t>& bytes, BackupHeader* header,
                          std::vector<BackupEntry>* entries) {
  constexpr int kRefused = -2;
  entries->clear();
  // A minimum of 24 bytes keeps the subtraction of the 8 digest bytes below from wrapping.
  if (bytes.size() < 24 || std::memcmp(bytes.data(), kMagic, sizeof(kMagic)) != 0) return kRefused;
  const std::size_t body = bytes.size() - 8;
  if (GetU64(bytes.data() + body) != BackupDigest(bytes.data(), body)) return kRefused;
  Reader in(bytes.data(), body);
  std::string skipped;
  std::uint32_t version = 0;
  if (!in.Bytes(sizeof(kMagic), &skipped) || !in.U32(&version) || version != 1) return kRefused;
  if (!in.U32(&header->platform)) return kRefused;
  if (!in.Text(1024, &header->productLabel) || !in.Text(1024, &header->dataId) ||
      !in.Text(64, &header->createdAt) || !in.Text(64, &header->writerVersion)) {
    return kRefused;
  }
  std::uint32_t count = 0;
  if (!in.U32(&count) || count > kMaxEntries) return kRefused;
  std::set<std::string> seen[2];
  std::uint64_t total = 0;
  for (std::uint32_t i = 0; i < count; ++i) {
    BackupEntry entry;
    std::uint32_t name_length = 0;
    if (!in.U8(&entry.area) || entry.area > 1) return kRefused;
    if (!in.U32(&name_length) || name_length > kMaxNameLength || !in.Bytes(name_length, &entry.name)) return kRefused;
    if (!IsBackupFileName(entry.name)) return kRefused;
    // Names are folded, so "A.dat" and "a.dat" in one area are duplicates, while the two areas may
    // share a name. The area test above keeps the index within seen.
    if (!seen[entry.area].insert(AsciiToLower(entry.name)).second) return kRefused;
    std::uint64_t size = 0;
    // total never exceeds the limit, so the subtraction cannot wrap, and a huge size cannot
    // overflow a sum. With 60 MiB read, an entry of 5 MiB is refused because 4 MiB are left.
    if (!in.U64(&size) || size > kBackupDataLimit - total) return kRefused;
    total += size;
    if (!in.Bytes(size, &entry.data)) return kRefused;
    entries->push_back(std::move(entry));
  }
  return in.Left() == 0 ? 1 : kRefused;
}

}  // namespace torvex
