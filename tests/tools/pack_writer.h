// Test writer of TPCK packs: versions 1 to 3 with any combination of header
// flags, hidden records, zstd entries and deliberate faults, plus the patch
// information text of patch packs.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/storage/pack_format.h"

namespace torvex::testing {

struct TestPackEntry {
  std::u16string name;
  std::vector<std::uint8_t> content;
  bool compress = false;
  bool hidden = false;  ///< version 3 only
  // Faults.
  bool omit_frame_size = false;  ///< zstd frame that does not declare its size
  std::optional<std::uint64_t> content_size_field;
  std::optional<std::uint32_t> crc_field;
  std::optional<std::uint16_t> name_length_field;
  /// Stored in place of the (compressed) content, as written: a hand-made
  /// zstd frame, for instance.
  std::optional<std::vector<std::uint8_t>> stored_bytes;
};

struct TestPackOptions {
  int version = 3;
  std::uint16_t flags = 0;
  std::u16string pass_phrase;
  /// PBKDF2 iterations of the version-2 and -3 keys (the reader's count,
  /// unless a test lowers both).
  std::uint32_t kdf_iterations = kPackPbkdf2Iterations;
  /// The same salt and pass phrase reuse one key derivation within a run.
  std::array<std::uint8_t, 16> salt = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  std::uint32_t second_count = 0;
  /// Record count written in the header; the number of entries when unset.
  std::optional<std::uint32_t> count_field;
  /// Bytes appended to the plain index before it is encrypted.
  std::vector<std::uint8_t> index_tail;
  /// Truncates the plain index to this many bytes (before encryption).
  std::optional<std::size_t> index_truncate;
};

std::vector<std::uint8_t> BuildTestPack(const TestPackOptions& options,
                                        const std::vector<TestPackEntry>& entries);
bool WriteTestPack(const std::string& path, const TestPackOptions& options,
                   const std::vector<TestPackEntry>& entries);
bool WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes);

TestPackEntry MakeEntry(std::u16string name, std::string_view content, bool compress = false);
std::vector<std::uint8_t> ToBytes(std::string_view text);

/// The mark that patch information uses for a protected version-3 pack:
/// the first 16 bytes of its file-HMAC field as hex; empty otherwise.
std::string PackMarkOf(const std::vector<std::uint8_t>& pack);

struct TestPatchBase {
  std::string name;
  std::uint64_t size = 0;
  std::string mark;
};
/// torvex_patch.txt text: format=1, number, optional movie mark, bases and
/// delete lines.
std::string MakePatchInfo(int number, const std::vector<TestPatchBase>& bases,
                          const std::vector<std::string>& deletes = {}, std::string_view movie_mark = {});

/// The 32-byte AES and HMAC keys the writer derives (cached per run).
void DeriveWriterKeys(std::u16string_view pass_phrase, const std::array<std::uint8_t, 16>& salt,
                      std::uint8_t aes[32], std::uint8_t hmac[32], std::uint32_t iterations = kPackPbkdf2Iterations);

}  // namespace torvex::testing
