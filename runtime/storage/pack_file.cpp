// PackFile: open, index parsing and entry reading of TPCK packs.
//
// Reads are positional (ReadOnlyFile::ReadAt), so entry reads share the
// lock and run in parallel; only Open and Close take it exclusively. The
// verified marks of signed entries are atomics for the same reason.
#include "runtime/storage/pack_file.h"

#include <zstd.h>

#include <algorithm>
#include <cstring>
#include <mutex>

#include "platform/crypto.h"
#include "runtime/storage/pack_crypto.h"
#include "runtime/storage/pack_format.h"

namespace torvex {
namespace {

constexpr std::size_t kHmacChunk = 0x100000;     // whole-file HMAC
constexpr std::size_t kEntryChunk = 0x400000;    // signed entries, extraction
constexpr std::uint64_t kMaxStoredSize = 0xFFFFFFFFull;

std::uint16_t GetU16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
std::uint32_t GetU32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) |
         (std::uint32_t{p[3]} << 24);
}
std::uint64_t GetU64(const std::uint8_t* p) {
  return std::uint64_t{GetU32(p)} | (std::uint64_t{GetU32(p + 4)} << 32);
}
void PutU32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

bool MagicMatches(const std::uint8_t* stored, const std::uint8_t* mask) {
  for (int i = 0; i < 4; ++i) {
    const std::uint8_t m = mask ? mask[i] : 0;
    if (static_cast<std::uint8_t>(stored[i] ^ m) != kPackMagic[i]) return false;
  }
  return true;
}

void Wipe(std::vector<std::uint8_t>* buffer) {
  if (!buffer->empty()) SecureZero(buffer->data(), buffer->size());
  buffer->clear();
}

struct DctxDeleter {
  void operator()(ZSTD_DCtx* ctx) const { ZSTD_freeDCtx(ctx); }
};

ZSTD_DCtx* ThreadDctx() {
  thread_local std::unique_ptr<ZSTD_DCtx, DctxDeleter> ctx(ZSTD_createDCtx());
  return ctx.get();
}

}  // namespace

std::u16string NormalizeEntryName(std::u16string_view name) {
  std::u16string key(name);
  for (char16_t& c : key) {
    if (c == u'/') {
      c = u'\\';
    } else if (c >= u'A' && c <= u'Z') {
      c = static_cast<char16_t>(c - u'A' + u'a');
    }
  }
  return key;
}

PackFile::PackFile() = default;

PackFile::~PackFile() {
  std::unique_lock lock(m_lock);
  CloseLocked();
}

void PackFile::Close() {
  std::unique_lock lock(m_lock);
  CloseLocked();
}

void PackFile::CloseLocked() {
  m_file.Close();
  m_version = 0;
  m_flags = 0;
  m_entry_count = 0;
  m_record_count = 0;
  m_index_size = 0;
  Wipe(&m_header_v3);
  SecureZero(m_iv, sizeof(m_iv));
  SecureZero(m_index_iv, sizeof(m_index_iv));
  SecureZero(m_salt, sizeof(m_salt));
  SecureZero(m_aes_key, sizeof(m_aes_key));
  SecureZero(m_hmac_key, sizeof(m_hmac_key));
  m_key_accepted = false;
  m_signed_verified = false;
  m_verified.reset();
  m_verified_count = 0;
  m_entries.clear();
  m_names.clear();
}

std::uint64_t PackFile::FileSize() const {
  const std::int64_t size = m_file.Size();
  return size > 0 ? static_cast<std::uint64_t>(size) : 0;
}

bool PackFile::Open(std::string_view path, std::u16string_view pass_phrase) {
  std::unique_lock lock(m_lock);
  CloseLocked();
  if (!OpenLocked(path, pass_phrase)) {
    CloseLocked();
    return false;
  }
  return true;
}

bool PackFile::OpenLocked(std::string_view path, std::u16string_view pass_phrase) {
  if (!m_file.Open(path)) return false;
  std::uint8_t head[6];
  if (!m_file.ReadAt(0, head, sizeof(head))) return false;
  const std::uint16_t version = GetU16(head + 4);
  if (version == 1 && MagicMatches(head, nullptr)) return OpenV1(pass_phrase);
  if (version == 2 && MagicMatches(head, kPackMaskV2)) return OpenV2(pass_phrase);
  if (version == 3 && MagicMatches(head, kPackMaskV3)) return OpenV3(pass_phrase);
  return false;
}

bool PackFile::OpenV1(std::u16string_view pass_phrase) {
  std::uint8_t header[kPackHeaderSizeV1];
  if (!m_file.ReadAt(0, header, sizeof(header))) return false;
  m_version = 1;
  m_flags = GetU16(header + 6);
  m_entry_count = m_record_count = GetU32(header + kV12EntryCount);
  m_index_size = GetU32(header + kV12IndexSize);
  std::memcpy(m_iv, header + kV12Iv, 16);
  if (m_flags & kPackFlagEncrypted) {
    if (pass_phrase.empty()) return false;
    if (!DerivePackKeyV1(pass_phrase, m_aes_key)) return false;
    if (!CheckCbcKeyBlock(m_aes_key, m_iv, header + kV12KeyCheck)) return false;
    m_key_accepted = true;
  }
  std::vector<std::uint8_t> index;
  if (!ReadIndexBytes(kPackHeaderSizeV1, &index)) return false;
  return ParseIndex(std::move(index));
}

bool PackFile::OpenV2(std::u16string_view pass_phrase) {
  std::uint8_t header[kPackHeaderSizeV2];
  if (!m_file.ReadAt(0, header, sizeof(header))) return false;
  m_version = 2;
  m_flags = GetU16(header + 6);
  m_entry_count = m_record_count = GetU32(header + kV12EntryCount);
  m_index_size = GetU32(header + kV12IndexSize);
  std::memcpy(m_iv, header + kV12Iv, 16);
  std::memcpy(m_salt, header + kV2Salt, 16);
  std::memcpy(m_index_iv, header + kV2IndexIv, 16);
  if (m_flags & kPackFlagEncrypted) {
    if (pass_phrase.empty()) return false;
    std::uint8_t unused_hmac[32];
    const bool derived = DerivePackKeys(pass_phrase, m_salt, m_aes_key, unused_hmac);
    SecureZero(unused_hmac, sizeof(unused_hmac));
    if (!derived || !CheckCbcKeyBlock(m_aes_key, m_iv, header + kV12KeyCheck)) return false;
    m_key_accepted = true;
  }
  std::vector<std::uint8_t> index;
  if (!ReadIndexBytes(kPackHeaderSizeV2, &index)) return false;
  return ParseIndex(std::move(index));
}

bool PackFile::OpenV3(std::u16string_view pass_phrase) {
  m_header_v3.resize(kPackHeaderSizeV3);
  if (!m_file.ReadAt(0, m_header_v3.data(), kPackHeaderSizeV3)) return false;
  std::uint8_t* header = m_header_v3.data();
  m_version = 3;
  m_flags = GetU16(header + 6);
  m_index_size = GetU32(header + kV3IndexSize);
  const bool encrypted = (m_flags & kPackFlagEncrypted) != 0;
  std::vector<std::uint8_t> index;
  bool have_index = false;
  if (!encrypted && (m_flags & kPackFlagSignedPlain)) {
    m_record_count = GetU32(header + kV3RecordCount);
    if (!CheckSignedPlainKey(pass_phrase, &index)) return false;
    have_index = m_signed_verified;
  } else if (encrypted) {
    if (pass_phrase.empty()) return false;
    if (!DerivePackKeys(pass_phrase, header + kV3Salt, m_aes_key, m_hmac_key)) return false;
    if ((m_flags & kPackFlagCountsEncrypted) && !DecryptHeaderCounts(m_aes_key, header)) return false;
    m_record_count = GetU32(header + kV3RecordCount);
    if (!CheckGcmKeyTag(m_aes_key, header + kV3KeyNonce, header + kV3KeyCheck)) return false;
    m_key_accepted = true;
    if (m_flags & kPackFlagFileHmac) {
      // The index is taken from the same pass that the HMAC covered.
      if (!CheckFileHmac(&index)) return false;
      have_index = true;
    }
  } else {
    m_record_count = GetU32(header + kV3RecordCount);
  }
  m_entry_count = m_record_count;
  if (!have_index && !ReadIndexBytes(kPackHeaderSizeV3, &index)) return false;
  if (!ParseIndex(std::move(index))) return false;
  if (m_signed_verified) {
    m_verified_count = m_entries.size();
    m_verified = std::make_unique<std::atomic<std::uint8_t>[]>(m_verified_count);
    for (std::size_t i = 0; i < m_verified_count; ++i) m_verified[i].store(0);
  }
  return true;
}

bool PackFile::CheckSignedPlainKey(std::u16string_view pass_phrase, std::vector<std::uint8_t>* index) {
  m_signed_verified = false;
  if (pass_phrase.empty()) return true;
  const std::uint8_t* header = m_header_v3.data();
  std::uint8_t aes_unused[32];
  const bool derived = DerivePackKeys(pass_phrase, header + kV3Salt, aes_unused, m_hmac_key);
  SecureZero(aes_unused, sizeof(aes_unused));
  if (!derived) return false;
  std::uint8_t message[28 + 16];
  std::memcpy(message, kPackKeyCheckLabel, 28);
  std::memcpy(message + 28, header + kV3Salt, 16);
  std::uint8_t mac[32];
  if (!PackHmacSha256(ByteSpan(m_hmac_key, 32), ByteSpan(message, sizeof(message)), mac)) return false;
  const bool key_matches = ConstantTimeEqual(mac, header + kV3KeyCheck, 16);
  SecureZero(mac, sizeof(mac));
  if (!key_matches) {
    // Signed for another key: the pack opens as a plain pack.
    SecureZero(m_hmac_key, sizeof(m_hmac_key));
    return true;
  }
  const std::uint64_t file_size = FileSize();
  if (m_index_size > kPackMaxIndexSize || file_size < kPackHeaderSizeV3 ||
      m_index_size > file_size - kPackHeaderSizeV3) {
    return false;
  }
  index->resize(m_index_size);
  if (m_index_size > 0 && !m_file.ReadAt(kPackHeaderSizeV3, index->data(), m_index_size)) return false;
  std::uint8_t zeroed_header[kPackHeaderSizeV3];
  std::memcpy(zeroed_header, header, sizeof(zeroed_header));
  std::memset(zeroed_header + kV3FileHmac, 0, kV3FileHmacSize);
  HmacStream stream;
  if (!stream.Begin(ByteSpan(m_hmac_key, 32)) ||
      !stream.Update(ByteSpan(zeroed_header, sizeof(zeroed_header))) ||
      !stream.Update(ByteSpan(index->data(), index->size())) || !stream.Finish(mac)) {
    return false;
  }
  const bool equal = ConstantTimeEqual(mac, header + kV3FileHmac, 32);
  SecureZero(mac, sizeof(mac));
  if (!equal) return false;
  m_signed_verified = true;
  return true;
}

bool PackFile::CheckFileHmac(std::vector<std::uint8_t>* index) {
  const std::uint64_t file_size = FileSize();
  if (file_size < kPackHeaderSizeV3) return false;
  if (m_index_size > kPackMaxIndexSize || m_index_size > file_size - kPackHeaderSizeV3) return false;
  index->assign(m_index_size, 0);
  const std::uint64_t index_end = kPackHeaderSizeV3 + m_index_size;
  HmacStream stream;
  if (!stream.Begin(ByteSpan(m_hmac_key, 32))) return false;
  std::vector<std::uint8_t> chunk(static_cast<std::size_t>(std::min<std::uint64_t>(kHmacChunk, file_size)));
  std::uint8_t stored[32] = {};
  for (std::uint64_t pos = 0; pos < file_size;) {
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(kHmacChunk, file_size - pos));
    if (!m_file.ReadAt(pos, chunk.data(), n)) return false;
    // The stored HMAC takes no part in its own computation.
    const std::uint64_t lo = std::max<std::uint64_t>(pos, kV3FileHmac);
    const std::uint64_t hi = std::min<std::uint64_t>(pos + n, kV3FileHmac + kV3FileHmacSize);
    for (std::uint64_t i = lo; i < hi; ++i) {
      stored[i - kV3FileHmac] = chunk[i - pos];
      chunk[i - pos] = 0;
    }
    const std::uint64_t index_lo = std::max<std::uint64_t>(pos, kPackHeaderSizeV3);
    const std::uint64_t index_hi = std::min<std::uint64_t>(pos + n, index_end);
    if (index_lo < index_hi) {
      std::memcpy(index->data() + (index_lo - kPackHeaderSizeV3), chunk.data() + (index_lo - pos),
                  static_cast<std::size_t>(index_hi - index_lo));
    }
    if (!stream.Update(ByteSpan(chunk.data(), n))) return false;
    pos += n;
  }
  std::uint8_t mac[32];
  if (!stream.Finish(mac)) return false;
  const bool equal = ConstantTimeEqual(mac, stored, 32);
  SecureZero(mac, sizeof(mac));
  return equal;
}

bool PackFile::ReadIndexBytes(std::uint64_t offset, std::vector<std::uint8_t>* index) {
  index->clear();
  if (m_index_size == 0) return true;
  const std::uint64_t file_size = FileSize();
  if (m_index_size > kPackMaxIndexSize || m_index_size > file_size) return false;
  index->resize(m_index_size);
  return m_file.ReadAt(offset, index->data(), m_index_size);
}

bool PackFile::ParseIndex(std::vector<std::uint8_t> index) {
  const std::uint32_t count = m_version == 3 ? m_record_count : m_entry_count;
  if (m_index_size == 0) return count == 0;
  if (index.size() != m_index_size) return false;
  const bool encrypted_index = (m_flags & kPackFlagEncrypted) && (m_flags & kPackFlagIndexEncrypted);
  if (encrypted_index && m_version == 2) {
    std::vector<std::uint8_t> plain;
    const bool ok = AesCbcDecrypt(m_aes_key, m_index_iv, ByteSpan(index.data(), index.size()), &plain);
    Wipe(&index);
    if (!ok) {
      Wipe(&plain);
      return false;
    }
    index.swap(plain);
  } else if (encrypted_index && m_version == 3) {
    std::uint8_t aad[8];
    PutU32(aad, m_index_size);
    PutU32(aad + 4, m_record_count);
    std::vector<std::uint8_t> plain;
    const std::uint8_t* header = m_header_v3.data();
    const bool ok = AesGcmDecryptWithAad(m_aes_key, header + kV3IndexNonce, ByteSpan(aad, 8),
                                         ByteSpan(index.data(), index.size()), header + kV3IndexTag, &plain);
    Wipe(&index);
    if (!ok) return false;
    index.swap(plain);
  }
  const std::size_t record_size =
      m_version == 1 ? kPackRecordSizeV1 : (m_version == 2 ? kPackRecordSizeV2 : kPackRecordSizeV3);
  m_entries.clear();
  m_entries.reserve(std::min<std::size_t>(count, index.size() / record_size));
  m_names.clear();
  std::size_t pos = 0;
  bool ok = true;
  for (std::uint32_t r = 0; r < count; ++r) {
    if (index.size() - pos < record_size) {
      ok = false;
      break;
    }
    const std::uint8_t* rec = index.data() + pos;
    PackEntry entry;
    entry.data_offset = GetU64(rec);
    entry.stored_size = GetU64(rec + 8);
    entry.content_size = GetU64(rec + 16);
    entry.crc32 = GetU32(rec + 24);
    const std::size_t name_length = GetU16(rec + 28);
    entry.entry_flags = GetU16(rec + 30);
    if (m_version == 2) std::memcpy(entry.iv, rec + 32, 16);
    if (m_version == 3) {
      std::memcpy(entry.nonce, rec + 32, 12);
      std::memcpy(entry.tag, rec + 44, 16);
      entry.index_flags = rec[60];
    }
    if (name_length == 0 || name_length > kPackMaxNameLength ||
        (index.size() - pos - record_size) / 2 < name_length) {
      ok = false;
      break;
    }
    const std::uint8_t* name_bytes = rec + record_size;
    entry.name.resize(name_length);
    for (std::size_t i = 0; i < name_length; ++i) entry.name[i] = static_cast<char16_t>(GetU16(name_bytes + 2 * i));
    pos += record_size + 2 * name_length;
    if (!(m_version == 3 && (entry.index_flags & kPackIndexFlagHidden))) {
      m_names[NormalizeEntryName(entry.name)] = m_entries.size();
    }
    m_entries.push_back(std::move(entry));
  }
  Wipe(&index);
  if (!ok) {
    m_entries.clear();
    m_names.clear();
  }
  return ok;
}

const PackEntry* PackFile::Find(std::u16string_view name, std::size_t* position) const {
  const auto it = m_names.find(NormalizeEntryName(name));
  if (it == m_names.end()) return nullptr;
  *position = it->second;
  return &m_entries[it->second];
}

bool PackFile::Exists(std::u16string_view name) const {
  std::shared_lock lock(m_lock);
  std::size_t position = 0;
  return Find(name, &position) != nullptr;
}

bool PackFile::EntryInsideFile(const PackEntry& entry, std::uint64_t file_size) const {
  return file_size != 0 && entry.stored_size <= file_size &&
         entry.data_offset <= file_size - entry.stored_size;
}

bool PackFile::SignedEntryMatches(std::size_t position, const std::uint8_t* stored, std::size_t size) const {
  const PackEntry& entry = m_entries[position];
  HmacStream stream;
  if (!SignedEntryHmacBegin(&stream, m_hmac_key, entry.name, entry.content_size, entry.crc32,
                            entry.entry_flags)) {
    return false;
  }
  std::uint8_t mac[32];
  if (!stream.Update(ByteSpan(stored, size)) || !stream.Finish(mac)) return false;
  const bool equal = ConstantTimeEqual(mac, entry.tag, 16);
  SecureZero(mac, sizeof(mac));
  return equal;
}

bool PackFile::VerifySignedEntry(std::size_t position) {
  if (!m_signed_verified) return true;
  if (position >= m_entries.size() || position >= m_verified_count) return false;
  if (m_verified[position].load() != 0) return true;
  const PackEntry& entry = m_entries[position];
  if (!EntryInsideFile(entry, FileSize())) return false;
  HmacStream stream;
  if (!SignedEntryHmacBegin(&stream, m_hmac_key, entry.name, entry.content_size, entry.crc32,
                            entry.entry_flags)) {
    return false;
  }
  std::vector<std::uint8_t> chunk(static_cast<std::size_t>(std::min<std::uint64_t>(kEntryChunk, entry.stored_size)));
  for (std::uint64_t done = 0; done < entry.stored_size;) {
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(kEntryChunk, entry.stored_size - done));
    if (!m_file.ReadAt(entry.data_offset + done, chunk.data(), n) || !stream.Update(ByteSpan(chunk.data(), n))) {
      return false;
    }
    done += n;
  }
  std::uint8_t mac[32];
  if (!stream.Finish(mac)) return false;
  const bool equal = ConstantTimeEqual(mac, entry.tag, 16);
  SecureZero(mac, sizeof(mac));
  if (equal) m_verified[position].store(1);
  return equal;
}

// Per-thread work buffers of entry reads. They keep their capacity and are
// never value-initialised, so repeated reads neither allocate, fault pages
// in nor clear memory twice; every use ends with the used part wiped, and
// very large buffers are given back.
class ScratchBuffer final {
 public:
  ~ScratchBuffer() { Release(); }
  std::uint8_t* Resize(std::size_t size) {
    if (size > m_capacity) {
      m_data.reset(new std::uint8_t[size]);
      m_capacity = size;
    }
    m_size = size;
    return m_data.get();
  }
  std::uint8_t* data() { return m_data.get(); }
  std::size_t size() const { return m_size; }
  bool empty() const { return m_size == 0; }
  /// Wipes the used part; drops the memory when it is very large.
  void Release() {
    if (m_size != 0) SecureZero(m_data.get(), m_size);
    m_size = 0;
    if (m_capacity > kScratchKeepLimit) {
      m_data.reset();
      m_capacity = 0;
    }
  }

 private:
  static constexpr std::size_t kScratchKeepLimit = 64u << 20;
  std::unique_ptr<std::uint8_t[]> m_data;
  std::size_t m_capacity = 0;
  std::size_t m_size = 0;
};

namespace {

struct ReadScratch {
  ScratchBuffer raw;
  ScratchBuffer plain;
};

ReadScratch& ThreadScratch() {
  thread_local ReadScratch scratch;
  return scratch;
}

}  // namespace

bool PackFile::DecodeEntry(const PackEntry& entry, ScratchBuffer* raw, std::vector<std::uint8_t>* out) const {
  ScratchBuffer* plain = raw;
  ScratchBuffer& decrypted = ThreadScratch().plain;
  if (m_key_accepted) {
    bool ok;
    if (m_version <= 2) {
      std::vector<std::uint8_t> cbc_plain;
      ok = AesCbcDecrypt(m_aes_key, m_version == 1 ? m_iv : entry.iv, ByteSpan(raw->data(), raw->size()),
                         &cbc_plain);
      if (ok && !cbc_plain.empty()) std::memcpy(decrypted.Resize(cbc_plain.size()), cbc_plain.data(), cbc_plain.size());
      if (ok && cbc_plain.empty()) decrypted.Resize(0);
      Wipe(&cbc_plain);
    } else {
      std::uint8_t aad_small[512];
      std::vector<std::uint8_t> aad_large;
      const std::uint8_t* aad = aad_small;
      if (entry.name.size() * 2 <= sizeof(aad_small)) {
        for (std::size_t i = 0; i < entry.name.size(); ++i) {
          aad_small[2 * i] = static_cast<std::uint8_t>(entry.name[i] & 0xFF);
          aad_small[2 * i + 1] = static_cast<std::uint8_t>(entry.name[i] >> 8);
        }
      } else {
        AppendUtf16Le(entry.name, &aad_large);
        aad = aad_large.data();
      }
      std::uint8_t* target = decrypted.Resize(raw->size());
      ok = AesGcmDecrypt(m_aes_key, entry.nonce, ByteSpan(aad, entry.name.size() * 2),
                         ByteSpan(raw->data(), raw->size()), entry.tag, target);
      if (ok && (m_flags & kPackFlagKeystream)) {
        ok = ApplyPackKeystream(m_aes_key, m_header_v3.data() + kV3KeyNonce, decrypted.data(), decrypted.size());
      }
    }
    raw->Release();
    if (!ok) {
      decrypted.Release();
      return false;
    }
    plain = &decrypted;
  }
  bool ok;
  if (entry.entry_flags == 0) {
    out->assign(plain->data(), plain->data() + plain->size());
    ok = true;
  } else {
    ok = entry.content_size <= kPackMaxContentSize && !plain->empty();
    if (ok) {
      const unsigned long long declared = ZSTD_getFrameContentSize(plain->data(), plain->size());
      const std::size_t frame = ZSTD_findFrameCompressedSize(plain->data(), plain->size());
      // The frame header may declare any size. Every block costs at least its
      // 3-byte header and gives at most ZSTD_BLOCKSIZE_MAX bytes, so a short
      // frame that declares more is refused before anything is allocated.
      const unsigned long long bound =
          (static_cast<unsigned long long>(plain->size()) / 3 + 1) * ZSTD_BLOCKSIZE_MAX;
      ok = declared != ZSTD_CONTENTSIZE_UNKNOWN && declared != ZSTD_CONTENTSIZE_ERROR &&
           declared == entry.content_size && declared <= bound && !ZSTD_isError(frame) &&
           frame == plain->size();
    }
    if (ok) {
      // Resizing an output of the same size again writes nothing.
      out->resize(static_cast<std::size_t>(entry.content_size));
      ZSTD_DCtx* ctx = ThreadDctx();
      const std::size_t got = ctx ? ZSTD_decompressDCtx(ctx, out->data(), out->size(), plain->data(), plain->size())
                                  : static_cast<std::size_t>(-1);
      ok = ctx && !ZSTD_isError(got) && got == entry.content_size;
    }
  }
  plain->Release();
  if (!ok) Wipe(out);
  return ok;
}

bool PackFile::ReadEntry(std::u16string_view name, std::vector<std::uint8_t>* out) {
  std::shared_lock lock(m_lock);
  std::size_t position = 0;
  const PackEntry* entry = Find(name, &position);
  if (entry == nullptr || entry->stored_size > kMaxStoredSize || !EntryInsideFile(*entry, FileSize())) {
    out->clear();
    return false;
  }
  ScratchBuffer& raw = ThreadScratch().raw;
  raw.Resize(static_cast<std::size_t>(entry->stored_size));
  if (!raw.empty() && !m_file.ReadAt(entry->data_offset, raw.data(), raw.size())) {
    raw.Release();
    out->clear();
    return false;
  }
  if (m_signed_verified && m_verified) {
    // The bytes are checked on every read: the file may have been rewritten
    // since an earlier read checked them.
    if (position >= m_verified_count || !SignedEntryMatches(position, raw.data(), raw.size())) {
      raw.Release();
      out->clear();
      return false;
    }
    m_verified[position].store(1);
  }
  if (!DecodeEntry(*entry, &raw, out)) return false;
  if (PackCrc32(out->data(), out->size()) != entry->crc32) {
    Wipe(out);
    return false;
  }
  return true;
}

bool PackFile::ExtractStoredEntry(std::u16string_view name, std::string_view destination) {
  std::shared_lock lock(m_lock);
  std::size_t position = 0;
  const PackEntry* entry = Find(name, &position);
  if (entry == nullptr || m_key_accepted) return false;
  if (entry->entry_flags != 0 || entry->stored_size != entry->content_size) return false;
  if (!EntryInsideFile(*entry, FileSize())) return false;
  if (m_signed_verified && position >= m_verified_count) return false;
  HmacStream stream;
  if (m_signed_verified && !SignedEntryHmacBegin(&stream, m_hmac_key, entry->name, entry->content_size,
                                                 entry->crc32, entry->entry_flags)) {
    return false;
  }
  NewFileWriter writer;
  if (!writer.Create(destination)) return false;
  // The signature is computed over the very bytes that are written, so a
  // pack rewritten after an earlier check cannot slip other bytes in.
  std::vector<std::uint8_t> chunk(static_cast<std::size_t>(std::min<std::uint64_t>(kEntryChunk, entry->stored_size)));
  std::uint32_t crc = 0;
  for (std::uint64_t done = 0; done < entry->stored_size;) {
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(kEntryChunk, entry->stored_size - done));
    if (!m_file.ReadAt(entry->data_offset + done, chunk.data(), n) || !writer.Write(chunk.data(), n)) return false;
    if (m_signed_verified && !stream.Update(ByteSpan(chunk.data(), n))) return false;
    crc = PackCrc32(chunk.data(), n, crc);
    done += n;
  }
  if (crc != entry->crc32) return false;
  if (m_signed_verified) {
    std::uint8_t mac[32];
    if (!stream.Finish(mac)) return false;
    const bool equal = ConstantTimeEqual(mac, entry->tag, 16);
    SecureZero(mac, sizeof(mac));
    if (!equal) return false;
    m_verified[position].store(1);
  }
  return writer.Commit();
}

bool PackFile::LocateStoredEntry(std::u16string_view name, std::uint64_t* offset, std::uint64_t* size,
                                 bool force_verify) {
  std::shared_lock lock(m_lock);
  std::size_t position = 0;
  const PackEntry* entry = Find(name, &position);
  if (entry == nullptr || m_key_accepted) return false;
  if (entry->entry_flags != 0 || entry->stored_size != entry->content_size || entry->stored_size == 0) {
    return false;
  }
  if (!EntryInsideFile(*entry, FileSize())) return false;
  // The caller streams the bytes later, so the signature is checked again
  // now whatever an earlier check found.
  (void)force_verify;
  if (m_verified && position < m_verified_count) m_verified[position].store(0);
  if (!VerifySignedEntry(position)) return false;
  *offset = entry->data_offset;
  *size = entry->stored_size;
  return true;
}

bool CanOpenPackForRead(std::string_view path) {
  ReadOnlyFile file;
  return file.Open(path);
}

}  // namespace torvex
