// PackFile: one opened TPCK pack container (format versions 1, 2 and 3).
// Opening checks the header, the keys and the protection of the pack; reading
// an entry decrypts, checks HMACs, decompresses and checks its CRC-32.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/file_handle.h"

namespace torvex {

struct PackEntry final {
  std::u16string name;  ///< as stored (mixed case, either slash)
  std::uint64_t data_offset = 0;
  std::uint64_t stored_size = 0;
  std::uint64_t content_size = 0;
  std::uint32_t crc32 = 0;
  std::uint16_t entry_flags = 0;  ///< 0 stored, else one zstd frame
  std::uint8_t iv[16] = {};       ///< version 2
  std::uint8_t nonce[12] = {};    ///< version 3
  std::uint8_t tag[16] = {};      ///< version 3
  std::uint8_t index_flags = 0;   ///< version 3; bit 0 hidden
};

/// Lookup key of an entry name: `/` -> `\`, A-Z lowered.
std::u16string NormalizeEntryName(std::u16string_view name);

class ScratchBuffer;

class PackFile final {
 public:
  PackFile();
  ~PackFile();
  PackFile(const PackFile&) = delete;
  PackFile& operator=(const PackFile&) = delete;

  /// Opens and checks the pack; the pass phrase may be empty. On failure the
  /// object is left closed.
  bool Open(std::string_view path, std::u16string_view pass_phrase);
  /// Closes the file and discards all state (keys wiped).
  void Close();
  /// True when the name (any case, either slash) reaches an entry.
  bool Exists(std::u16string_view name) const;
  /// The entry's content after every check; false (output emptied) on any
  /// failure.
  bool ReadEntry(std::u16string_view name, std::vector<std::uint8_t>* out);
  /// Copies a stored entry of an unencrypted pack into a new file.
  bool ExtractStoredEntry(std::u16string_view name, std::string_view destination);
  /// Offset and size of a stored, non-empty entry of an unencrypted pack,
  /// after its signature check.
  bool LocateStoredEntry(std::u16string_view name, std::uint64_t* offset, std::uint64_t* size,
                         bool force_verify);

  int version() const { return m_version; }
  std::uint16_t flags() const { return m_flags; }
  bool key_accepted() const { return m_key_accepted; }
  bool signed_verified() const { return m_signed_verified; }
  std::size_t entry_count() const { return m_entries.size(); }
  const std::vector<PackEntry>& entries() const { return m_entries; }
  /// The stored version-3 header (counts decrypted); empty for versions 1, 2.
  const std::vector<std::uint8_t>& header_v3() const { return m_header_v3; }
  /// Size of the open file in bytes; 0 when closed.
  std::uint64_t FileSize() const;

 private:
  bool OpenLocked(std::string_view path, std::u16string_view pass_phrase);
  bool OpenV1(std::u16string_view pass_phrase);
  bool OpenV2(std::u16string_view pass_phrase);
  bool OpenV3(std::u16string_view pass_phrase);
  bool CheckSignedPlainKey(std::u16string_view pass_phrase, std::vector<std::uint8_t>* index);
  bool CheckFileHmac(std::vector<std::uint8_t>* index);
  bool ReadIndexBytes(std::uint64_t offset, std::vector<std::uint8_t>* index);
  bool ParseIndex(std::vector<std::uint8_t> index);
  void CloseLocked();
  const PackEntry* Find(std::u16string_view name, std::size_t* position) const;
  bool EntryInsideFile(const PackEntry& entry, std::uint64_t file_size) const;
  bool SignedEntryMatches(std::size_t position, const std::uint8_t* stored, std::size_t size) const;
  bool VerifySignedEntry(std::size_t position);
  bool DecodeEntry(const PackEntry& entry, ScratchBuffer* raw, std::vector<std::uint8_t>* out) const;

  mutable std::shared_mutex m_lock;
  ReadOnlyFile m_file;
  int m_version = 0;
  std::uint16_t m_flags = 0;
  std::uint32_t m_entry_count = 0;
  std::uint32_t m_record_count = 0;
  std::uint32_t m_index_size = 0;
  std::vector<std::uint8_t> m_header_v3;
  std::uint8_t m_iv[16] = {};        // v1: entry IV; v2: key-check IV
  std::uint8_t m_index_iv[16] = {};  // v2
  std::uint8_t m_salt[16] = {};      // v2
  std::uint8_t m_aes_key[32] = {};
  std::uint8_t m_hmac_key[32] = {};
  bool m_key_accepted = false;
  bool m_signed_verified = false;
  std::unique_ptr<std::atomic<std::uint8_t>[]> m_verified;
  std::size_t m_verified_count = 0;
  std::vector<PackEntry> m_entries;
  std::unordered_map<std::u16string, std::size_t> m_names;
};

/// Whether the pack file can be opened for reading.
bool CanOpenPackForRead(std::string_view path);

}  // namespace torvex
