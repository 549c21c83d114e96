// The SDAT container, the packed form of systemdata.dat:
//
//   0  "SDAT"            4  version (1..3)     5  mode
//   6  reserved (2)      8  plainSize (u32)   12  storedSize (u32)
//  16  crc32 of payload 20  keyBlobSize (u32, version 3 only)
//  24  keyBlob           .. stored data (storedSize bytes)
//
// Version 3 modes: 1 AES-GCM with a per-file key protected for the current
// user, 2 XPRESS Huffman, 3 LZNT1, 4 zstd. Older versions are read only.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "runtime/save/system/system_save_data.h"

namespace torvex {

inline constexpr std::uint32_t kSdatMaxPlainSize = 0x800000;
inline constexpr std::uint32_t kSdatMaxStoredSize = 0x1000000;
inline constexpr std::uint32_t kSdatMaxKeyBlobSize = 0x100000;

/// Reads and decodes the container at `path`; `out` changes only on success.
bool ReadSdatContainer(std::string_view path, SystemSaveData* out);
/// Writes in write mode 1 (Crypto) or 2 (Compressed); every candidate is
/// decoded in memory before it replaces the file.
bool WriteSdatContainer(std::string_view path, const SystemSaveData& record, int write_mode);
/// Decodes container bytes into the field payload (no file, no cache).
bool DecodeSdatBytes(const std::uint8_t* data, std::size_t size, std::vector<std::uint8_t>* payload);
/// Decodes the bytes and parses the payload into a scratch record.
bool ValidateSdatBytes(const std::vector<std::uint8_t>& bytes, const char* form_name);

/// CRC-32 (IEEE 802.3).
std::uint32_t Crc32(const std::uint8_t* data, std::size_t size);

/// Built-in values for reading version-1 and version-2 files are settings:
/// the version-2 AES key and the version-1 scrambler seed. Unset by default,
/// so those files are refused until a value is configured.
void SetSystemSaveLegacyKey(const std::uint8_t key[32]);
void SetSystemSaveLegacyScramblerSeed(std::uint32_t seed);
void ClearSystemSaveLegacySettings();

/// Entropy bound to the protected key of encrypted files.
std::vector<std::uint8_t> SystemSaveKeyEntropy();
/// True once an XPRESS Huffman file failed its check in this process.
bool IsXpressDisabled();
/// Test seams: clears the XPRESS flag; lets a test change a built container
/// (mode byte, bytes) before it is checked.
void ResetSdatStateForTests();
using SdatTamperHook = void (*)(int mode_byte, std::vector<std::uint8_t>* container);
void SetSdatTamperHookForTests(SdatTamperHook hook);

}  // namespace torvex
