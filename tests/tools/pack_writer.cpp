// Builds TPCK packs byte by byte from the shared format constants, with its
// own key derivation and HMAC code, so reader faults are not mirrored here.
#include "tools/pack_writer.h"

#include <zstd.h>

#include <cstring>
#include <map>
#include <tuple>
#include <mutex>
#include <utility>

#include "platform/crypto.h"
#include "platform/files.h"
#include "runtime/storage/pack_format.h"

namespace torvex::testing {
namespace {

void PutU16(std::uint8_t* p, std::uint16_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}
void PutU32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
void PutU64(std::uint8_t* p, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

std::vector<std::uint8_t> NameBytes(std::u16string_view name) {
  std::vector<std::uint8_t> out(name.size() * 2);
  for (std::size_t i = 0; i < name.size(); ++i) PutU16(out.data() + 2 * i, name[i]);
  return out;
}

std::uint32_t Crc32(const std::vector<std::uint8_t>& data) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (std::uint8_t b : data) {
    crc ^= b;
    for (int k = 0; k < 8; ++k) crc = (crc & 1) ? (0xEDB88320u ^ (crc >> 1)) : (crc >> 1);
  }
  return ~crc;
}

void Random(std::uint8_t* out, std::size_t size) {
  if (!RandomBytes(out, size)) std::memset(out, 0x5C, size);
}

std::vector<std::uint8_t> Compress(const std::vector<std::uint8_t>& content, bool omit_size) {
  ZSTD_CCtx* ctx = ZSTD_createCCtx();
  ZSTD_CCtx_setParameter(ctx, ZSTD_c_compressionLevel, 3);
  ZSTD_CCtx_setParameter(ctx, ZSTD_c_contentSizeFlag, omit_size ? 0 : 1);
  std::vector<std::uint8_t> out(ZSTD_compressBound(content.size()));
  std::size_t n;
  if (omit_size) {
    // Streaming without a pledged size leaves the size out of the frame.
    ZSTD_inBuffer in{content.data(), content.size(), 0};
    ZSTD_outBuffer o{out.data(), out.size(), 0};
    ZSTD_compressStream2(ctx, &o, &in, ZSTD_e_end);
    n = o.pos;
  } else {
    n = ZSTD_compress2(ctx, out.data(), out.size(), content.data(), content.size());
  }
  ZSTD_freeCCtx(ctx);
  out.resize(n);
  return out;
}

std::vector<std::uint8_t> CbcEncrypt(const std::uint8_t key[32], const std::uint8_t iv[16],
                                     const std::vector<std::uint8_t>& plain) {
  std::vector<std::uint8_t> out;
  AesCbcEncrypt(key, iv, ByteSpan(plain.data(), plain.size()), &out);
  return out;
}

void Keystream(const std::uint8_t key[32], const std::uint8_t nonce[12], std::vector<std::uint8_t>* data) {
  std::uint8_t input[48];
  std::memcpy(input, key, 32);
  std::memcpy(input + 32, nonce, 12);
  for (std::size_t pos = 0, b = 0; pos < data->size(); pos += 32, ++b) {
    PutU32(input + 44, static_cast<std::uint32_t>(b));
    std::uint8_t block[32];
    Sha256(ByteSpan(input, 48), block);
    for (std::size_t i = 0; i < 32 && pos + i < data->size(); ++i) (*data)[pos + i] ^= block[i];
  }
}

struct EncodedEntry {
  std::vector<std::uint8_t> stored;
  std::uint64_t content_size = 0;
  std::uint32_t crc = 0;
  std::uint16_t flags = 0;
  std::uint8_t iv[16] = {};
  std::uint8_t nonce[12] = {};
  std::uint8_t tag[16] = {};
};

}  // namespace

void DeriveWriterKeys(std::u16string_view pass_phrase, const std::array<std::uint8_t, 16>& salt,
                      std::uint8_t aes[32], std::uint8_t hmac[32], std::uint32_t iterations) {
  static std::mutex mutex;
  static std::map<std::tuple<std::u16string, std::array<std::uint8_t, 16>, std::uint32_t>, std::array<std::uint8_t, 64>>
      cache;
  std::lock_guard lock(mutex);
  auto key = std::make_tuple(std::u16string(pass_phrase), salt, iterations);
  auto it = cache.find(key);
  if (it == cache.end()) {
    std::vector<std::uint8_t> password = NameBytes(pass_phrase);
    for (std::size_t i = 0; i < kPackPepperSize; ++i) {
      password.push_back(static_cast<std::uint8_t>(kPackPepperTables[0][i] ^ kPackPepperTables[1][i] ^
                                                   kPackPepperTables[2][i] ^ kPackPepperTables[3][i]));
    }
    std::array<std::uint8_t, 64> derived{};
    Pbkdf2Sha256(ByteSpan(password.data(), password.size()), ByteSpan(salt.data(), 16),
                 iterations, derived.data(), derived.size());
    it = cache.emplace(key, derived).first;
  }
  std::memcpy(aes, it->second.data(), 32);
  std::memcpy(hmac, it->second.data() + 32, 32);
}

std::vector<std::uint8_t> BuildTestPack(const TestPackOptions& options,
                                        const std::vector<TestPackEntry>& entries) {
  const int version = options.version;
  const std::uint16_t flags = options.flags;
  const bool encrypted = (flags & kPackFlagEncrypted) != 0;
  const bool signed_plain = version == 3 && !encrypted && (flags & kPackFlagSignedPlain);
  const std::size_t header_size =
      version == 1 ? kPackHeaderSizeV1 : (version == 2 ? kPackHeaderSizeV2 : kPackHeaderSizeV3);
  const std::size_t record_size =
      version == 1 ? kPackRecordSizeV1 : (version == 2 ? kPackRecordSizeV2 : kPackRecordSizeV3);

  std::uint8_t aes[32] = {};
  std::uint8_t hmac[32] = {};
  if (version == 1 && encrypted) {
    std::vector<std::uint8_t> pw = NameBytes(options.pass_phrase);
    Sha256(ByteSpan(pw.data(), pw.size()), aes);
  } else if (version >= 2 && (encrypted || signed_plain)) {
    DeriveWriterKeys(options.pass_phrase, options.salt, aes, hmac, options.kdf_iterations);
  }

  std::vector<std::uint8_t> header(header_size, 0);
  std::uint8_t key_nonce[12];
  Random(key_nonce, sizeof(key_nonce));
  std::uint8_t v1_iv[16];
  Random(v1_iv, sizeof(v1_iv));

  // Entry data.
  std::vector<EncodedEntry> encoded(entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const TestPackEntry& in = entries[i];
    EncodedEntry& e = encoded[i];
    e.content_size = in.content_size_field.value_or(in.content.size());
    e.crc = in.crc_field.value_or(Crc32(in.content));
    e.flags = in.compress ? 1 : 0;
    std::vector<std::uint8_t> data = in.stored_bytes ? *in.stored_bytes
                                     : in.compress    ? Compress(in.content, in.omit_frame_size)
                                                      : in.content;
    if (encrypted) {
      if (version == 1) {
        data = CbcEncrypt(aes, v1_iv, data);
      } else if (version == 2) {
        Random(e.iv, 16);
        data = CbcEncrypt(aes, e.iv, data);
      } else {
        if (flags & kPackFlagKeystream) Keystream(aes, key_nonce, &data);
        Random(e.nonce, 12);
        const std::vector<std::uint8_t> aad = NameBytes(in.name);
        std::vector<std::uint8_t> cipher(data.size());
        AesGcmEncrypt(aes, e.nonce, ByteSpan(aad.data(), aad.size()), ByteSpan(data.data(), data.size()),
                      cipher.data(), e.tag);
        data.swap(cipher);
      }
    }
    if (signed_plain) {
      HmacSha256Stream mac(ByteSpan(hmac, 32));
      mac.Update(ByteSpan(reinterpret_cast<const std::uint8_t*>(kPackSignedEntryLabel), 25));
      const std::vector<std::uint8_t> name = NameBytes(in.name);
      mac.Update(ByteSpan(name.data(), name.size()));
      std::uint8_t tail[14];
      PutU64(tail, e.content_size);
      PutU32(tail + 8, e.crc);
      PutU16(tail + 12, e.flags);
      mac.Update(ByteSpan(tail, 14));
      mac.Update(ByteSpan(data.data(), data.size()));
      std::uint8_t full[32];
      mac.Finish(full);
      std::memcpy(e.tag, full, 16);
    }
    e.stored = std::move(data);
  }

  // Plain index (offsets filled once its stored size is known).
  auto build_index = [&](std::uint64_t data_start) {
    std::vector<std::uint8_t> index;
    std::uint64_t offset = data_start;
    for (std::size_t i = 0; i < entries.size(); ++i) {
      const EncodedEntry& e = encoded[i];
      std::vector<std::uint8_t> rec(record_size, 0);
      PutU64(rec.data(), offset);
      PutU64(rec.data() + 8, e.stored.size());
      PutU64(rec.data() + 16, e.content_size);
      PutU32(rec.data() + 24, e.crc);
      PutU16(rec.data() + 28, entries[i].name_length_field.value_or(static_cast<std::uint16_t>(entries[i].name.size())));
      PutU16(rec.data() + 30, e.flags);
      if (version == 2) std::memcpy(rec.data() + 32, e.iv, 16);
      if (version == 3) {
        std::memcpy(rec.data() + 32, e.nonce, 12);
        std::memcpy(rec.data() + 44, e.tag, 16);
        rec[60] = entries[i].hidden ? kPackIndexFlagHidden : 0;
      }
      const std::vector<std::uint8_t> name = NameBytes(entries[i].name);
      rec.insert(rec.end(), name.begin(), name.end());
      index.insert(index.end(), rec.begin(), rec.end());
      offset += e.stored.size();
    }
    index.insert(index.end(), options.index_tail.begin(), options.index_tail.end());
    if (options.index_truncate && *options.index_truncate < index.size()) index.resize(*options.index_truncate);
    return index;
  };
  const bool index_encrypted = encrypted && version >= 2 && (flags & kPackFlagIndexEncrypted);
  std::vector<std::uint8_t> plain_index = build_index(0);
  std::size_t stored_index_size = plain_index.size();
  if (index_encrypted && version == 2) stored_index_size = (plain_index.size() / 16 + 1) * 16;
  plain_index = build_index(header_size + stored_index_size);
  const std::uint32_t count = options.count_field.value_or(static_cast<std::uint32_t>(entries.size()));

  std::vector<std::uint8_t> index = plain_index;
  std::uint8_t* h = header.data();
  if (version == 1) {
    std::memcpy(h, kPackMagic, 4);
    PutU16(h + 4, 1);
    PutU16(h + 6, flags);
    PutU32(h + kV12EntryCount, count);
    std::memcpy(h + kV12Iv, v1_iv, 16);
    if (encrypted) {
      const std::vector<std::uint8_t> check = CbcEncrypt(aes, v1_iv, std::vector<std::uint8_t>(16, 0));
      std::memcpy(h + kV12KeyCheck, check.data(), 16);
    }
    PutU32(h + kV12IndexSize, static_cast<std::uint32_t>(index.size()));
  } else if (version == 2) {
    for (int i = 0; i < 4; ++i) h[i] = kPackMagic[i] ^ kPackMaskV2[i];
    PutU16(h + 4, 2);
    PutU16(h + 6, flags);
    PutU32(h + kV12EntryCount, count);
    Random(h + kV12Iv, 16);
    std::memcpy(h + kV2Salt, options.salt.data(), 16);
    Random(h + kV2IndexIv, 16);
    if (encrypted) {
      const std::vector<std::uint8_t> check = CbcEncrypt(aes, h + kV12Iv, std::vector<std::uint8_t>(16, 0));
      std::memcpy(h + kV12KeyCheck, check.data(), 16);
    }
    if (index_encrypted) index = CbcEncrypt(aes, h + kV2IndexIv, plain_index);
    PutU32(h + kV12IndexSize, static_cast<std::uint32_t>(index.size()));
  } else {
    for (int i = 0; i < 4; ++i) h[i] = kPackMagic[i] ^ kPackMaskV3[i];
    PutU16(h + 4, 3);
    PutU16(h + 6, flags);
    PutU32(h + kV3SecondCount, options.second_count);
    PutU32(h + kV3RecordCount, count);
    std::memcpy(h + kV3Salt, options.salt.data(), 16);
    PutU32(h + kV3IndexSize, static_cast<std::uint32_t>(index.size()));
    std::memcpy(h + kV3KeyNonce, key_nonce, 12);
    if (encrypted) {
      const std::uint8_t zeros[16] = {};
      std::uint8_t cipher[16];
      AesGcmEncrypt(aes, key_nonce, ByteSpan(), ByteSpan(zeros, 16), cipher, h + kV3KeyCheck);
      if (index_encrypted) {
        Random(h + kV3IndexNonce, 12);
        std::uint8_t aad[8];
        PutU32(aad, static_cast<std::uint32_t>(index.size()));
        PutU32(aad + 4, count);
        std::vector<std::uint8_t> cipher_index(plain_index.size());
        AesGcmEncrypt(aes, h + kV3IndexNonce, ByteSpan(aad, 8), ByteSpan(plain_index.data(), plain_index.size()),
                      cipher_index.data(), h + kV3IndexTag);
        index.swap(cipher_index);
      }
      if (flags & kPackFlagCountsEncrypted) {
        Random(h + kV3CountsNonce, 12);
        std::uint8_t plain[8];
        std::memcpy(plain, h + 8, 8);
        AesGcmEncrypt(aes, h + kV3CountsNonce, ByteSpan(), ByteSpan(plain, 8), h + 8, h + kV3CountsTag);
      }
    } else if (signed_plain) {
      std::uint8_t message[44];
      std::memcpy(message, kPackKeyCheckLabel, 28);
      std::memcpy(message + 28, options.salt.data(), 16);
      std::uint8_t mac[32];
      HmacSha256(ByteSpan(hmac, 32), ByteSpan(message, 44), mac);
      std::memcpy(h + kV3KeyCheck, mac, 16);
    }
  }

  std::vector<std::uint8_t> pack = header;
  pack.insert(pack.end(), index.begin(), index.end());
  for (const EncodedEntry& e : encoded) pack.insert(pack.end(), e.stored.begin(), e.stored.end());

  if (version == 3 && encrypted && (flags & kPackFlagFileHmac)) {
    std::uint8_t mac[32];
    HmacSha256(ByteSpan(hmac, 32), ByteSpan(pack.data(), pack.size()), mac);
    std::memcpy(pack.data() + kV3FileHmac, mac, 32);
  } else if (signed_plain) {
    std::vector<std::uint8_t> message(pack.begin(), pack.begin() + static_cast<std::ptrdiff_t>(header_size + index.size()));
    std::uint8_t mac[32];
    HmacSha256(ByteSpan(hmac, 32), ByteSpan(message.data(), message.size()), mac);
    std::memcpy(pack.data() + kV3FileHmac, mac, 32);
  }
  return pack;
}

bool WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  return WriteWholeFile(path, bytes.data(), bytes.size());
}

bool WriteTestPack(const std::string& path, const TestPackOptions& options,
                   const std::vector<TestPackEntry>& entries) {
  return WriteBytes(path, BuildTestPack(options, entries));
}

std::vector<std::uint8_t> ToBytes(std::string_view text) {
  return std::vector<std::uint8_t>(text.begin(), text.end());
}

TestPackEntry MakeEntry(std::u16string name, std::string_view content, bool compress) {
  TestPackEntry entry;
  entry.name = std::move(name);
  entry.content = ToBytes(content);
  entry.compress = compress;
  return entry;
}

std::string PackMarkOf(const std::vector<std::uint8_t>& pack) {
  if (pack.size() < kPackHeaderSizeV3 || pack[4] != 3) return {};
  const std::uint16_t flags = static_cast<std::uint16_t>(pack[6] | (pack[7] << 8));
  if (!(flags & (kPackFlagFileHmac | kPackFlagSignedPlain))) return {};
  static constexpr char kHex[] = "0123456789abcdef";
  std::string mark;
  for (std::size_t i = 0; i < 16; ++i) {
    mark += kHex[pack[kV3FileHmac + i] >> 4];
    mark += kHex[pack[kV3FileHmac + i] & 15];
  }
  return mark;
}

std::string MakePatchInfo(int number, const std::vector<TestPatchBase>& bases,
                          const std::vector<std::string>& deletes, std::string_view movie_mark) {
  std::string text = "format=1\nnumber=" + std::to_string(number) + "\n";
  if (!movie_mark.empty()) text += "movie=" + std::string(movie_mark) + "\n";
  for (const TestPatchBase& b : bases) text += "base=" + b.name + "\t" + std::to_string(b.size) + "\t" + b.mark + "\n";
  for (const std::string& d : deletes) text += "delete=" + d + "\n";
  return text;
}

}  // namespace torvex::testing
