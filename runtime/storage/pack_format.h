// On-disk constants of the TPCK pack container and of the GSCRYPT1 script
// envelope. The reader and the test writers share this header, so the
// values here are the format: changing one makes every existing pack or
// envelope unreadable.
//
// TPCK, all integers little-endian:
//
//   version 1 (64-byte header)     version 2 (96)            version 3 (160)
//   0  magic "TPCK"                0  magic ^ kPackMaskV2    0   magic ^ kPackMaskV3
//   4  u16 version                 4  u16 version            4   u16 version
//   6  u16 flags                   6  u16 flags              6   u16 flags
//   8  u32 entry count             8  u32 entry count        8   u32 second count
//   12 IV[16]                      12 key-check IV[16]       12  u32 record count
//   28 key check[16]               28 key check[16]          16  salt[16]
//   44 u32 index size              44 u32 index size         32  key check[16]
//   48 reserved[16]                48 salt[16]               48  u32 index size
//                                  64 index IV[16]           52  index nonce[12]
//                                  80 reserved[16]           64  index tag[16]
//                                                            80  key nonce[12]
//                                                            92  file HMAC[32]
//                                                            124 counts nonce[12]
//                                                            136 counts tag[16]
//                                                            152 reserved[8]
//   then the index: records of a 32-byte head (offset, stored size, content
//   size, CRC-32, u16 name length, u16 entry flags), the version's extra
//   fields (v2: IV[16]; v3: nonce[12], tag[16], u8 index flags, 3 reserved)
//   and the UTF-16LE name.
//
// GSCRYPT1: 0 magic[8], 8 u16 version, 10 reserved, 12 key ID[4], 16 salt[32],
// 48 nonce[12], 60 u32 key scheme, 64 HMAC[32], 96 u32 dummy count, dummies
// (u16 length + bytes), 8 reserved, ciphertext, 16-byte GCM tag.
#pragma once

#include <cstddef>
#include <cstdint>

namespace torvex {

inline constexpr std::uint8_t kPackMagic[4] = {'T', 'P', 'C', 'K'};
inline constexpr std::uint8_t kPackMaskV2[4] = {0x5A, 0xC3, 0x17, 0x9E};
inline constexpr std::uint8_t kPackMaskV3[4] = {0xB4, 0x2D, 0xE8, 0x61};

// Header flags (u16 at offset 6).
inline constexpr std::uint16_t kPackFlagEncrypted = 0x0001;
inline constexpr std::uint16_t kPackFlagIndexEncrypted = 0x0004;
inline constexpr std::uint16_t kPackFlagFileHmac = 0x0010;
inline constexpr std::uint16_t kPackFlagCountsEncrypted = 0x0020;
inline constexpr std::uint16_t kPackFlagKeystream = 0x0080;
inline constexpr std::uint16_t kPackFlagSignedPlain = 0x0100;

inline constexpr std::size_t kPackHeaderSizeV1 = 64;
inline constexpr std::size_t kPackHeaderSizeV2 = 96;
inline constexpr std::size_t kPackHeaderSizeV3 = 160;

// Version-3 header field offsets.
inline constexpr std::size_t kV3SecondCount = 8;
inline constexpr std::size_t kV3RecordCount = 12;
inline constexpr std::size_t kV3Salt = 16;
inline constexpr std::size_t kV3KeyCheck = 32;
inline constexpr std::size_t kV3IndexSize = 48;
inline constexpr std::size_t kV3IndexNonce = 52;
inline constexpr std::size_t kV3IndexTag = 64;
inline constexpr std::size_t kV3KeyNonce = 80;
inline constexpr std::size_t kV3FileHmac = 92;
inline constexpr std::size_t kV3FileHmacSize = 32;
inline constexpr std::size_t kV3CountsNonce = 124;
inline constexpr std::size_t kV3CountsTag = 136;

// Version-1 and version-2 header field offsets.
inline constexpr std::size_t kV12EntryCount = 8;
inline constexpr std::size_t kV12Iv = 12;
inline constexpr std::size_t kV12KeyCheck = 28;
inline constexpr std::size_t kV12IndexSize = 44;
inline constexpr std::size_t kV2Salt = 48;
inline constexpr std::size_t kV2IndexIv = 64;

// Index records.
inline constexpr std::size_t kPackRecordSizeV1 = 32;
inline constexpr std::size_t kPackRecordSizeV2 = 48;
inline constexpr std::size_t kPackRecordSizeV3 = 64;
inline constexpr std::uint8_t kPackIndexFlagHidden = 0x01;
inline constexpr std::size_t kPackMaxNameLength = 4096;
inline constexpr std::uint64_t kPackMaxIndexSize = 0x10000000;
inline constexpr std::uint64_t kPackMaxContentSize = 0x40000000;

// Key derivation and HMAC constants.
inline constexpr std::uint32_t kPackPbkdf2Iterations = 500000;
inline constexpr std::size_t kPackPepperSize = 48;
// The pepper is the XOR of these four tables, so it never lies in the
// binary as one run of bytes.
inline constexpr std::uint8_t kPackPepperTables[4][kPackPepperSize] = {
    {0xCE, 0x83, 0x74, 0xEA, 0x21, 0xC7, 0x0E, 0xC8, 0x10, 0xD5, 0xD3, 0xE0, 0x4A, 0x5B, 0x34, 0x15,
     0xF1, 0x1D, 0xDC, 0xCE, 0x58, 0x45, 0x97, 0x68, 0xB7, 0x41, 0xA1, 0x63, 0x64, 0xD9, 0x90, 0x28,
     0x52, 0xD8, 0xD2, 0x73, 0x80, 0xEA, 0x3B, 0x57, 0xE3, 0xDD, 0x7D, 0x19, 0x84, 0x5F, 0x7F, 0x84},
    {0x43, 0xF4, 0xC5, 0xEC, 0xED, 0xA7, 0xCD, 0x74, 0x41, 0x14, 0xFB, 0x65, 0xBE, 0x08, 0x27, 0x8C,
     0x41, 0xF9, 0x6D, 0x1B, 0x9D, 0xFF, 0xED, 0xF0, 0x00, 0x86, 0xC6, 0x86, 0xF0, 0x37, 0xDF, 0x8C,
     0xB4, 0x4D, 0x94, 0xA8, 0xD6, 0x0A, 0xEE, 0x64, 0x5E, 0xCB, 0x57, 0x9D, 0x3B, 0x37, 0x2D, 0x22},
    {0xB2, 0x7B, 0x7F, 0xB9, 0xEE, 0xD8, 0xE5, 0xB7, 0xE5, 0x7E, 0xFB, 0xF4, 0xA0, 0x6F, 0x3C, 0x0E,
     0x69, 0x5C, 0x61, 0xA7, 0x11, 0xF5, 0xDC, 0xD4, 0x1D, 0x3E, 0x01, 0x99, 0xA9, 0x63, 0x7B, 0xA7,
     0x82, 0x26, 0xA8, 0x96, 0x45, 0x1F, 0x47, 0x0B, 0x3D, 0x79, 0x64, 0xB5, 0xEE, 0xFD, 0x40, 0x9A},
    {0xF5, 0x88, 0xB9, 0xCD, 0xE4, 0xC6, 0x10, 0x5F, 0x3A, 0xEE, 0xB0, 0xCC, 0x37, 0xBC, 0x25, 0x7A,
     0xDE, 0x8D, 0xAD, 0xD1, 0x38, 0x08, 0x2B, 0xA0, 0xE5, 0x57, 0x02, 0x3C, 0x43, 0xCB, 0x96, 0x5E,
     0x5F, 0xCD, 0xE9, 0x61, 0x5C, 0x26, 0x71, 0x11, 0x8E, 0xCF, 0xE3, 0x3A, 0xB0, 0x03, 0xD2, 0x3D},
};
// Opens the HMAC message of every signed entry (25 bytes, no terminator).
inline constexpr char kPackSignedEntryLabel[] = "TorvexPack signed entry 1";
// Opens the key-check message of signed plain packs (28 bytes).
inline constexpr char kPackKeyCheckLabel[] = "TorvexPack key check label 1";
static_assert(sizeof(kPackSignedEntryLabel) - 1 == 25);
static_assert(sizeof(kPackKeyCheckLabel) - 1 == 28);

// The pack pass phrase derived from the work key (HKDF-SHA256).
inline constexpr char kPackPassSalt[] = "FERROW-CaldaMornel-Dusk72";
inline constexpr char kPackPassInfo[] = "FERROW CaldaMornel.qpx watchcodes r5";
static_assert(sizeof(kPackPassSalt) - 1 == 25);
static_assert(sizeof(kPackPassInfo) - 1 == 36);

// Script envelope.
inline constexpr char kEnvelopeMagic[8] = {'G', 'S', 'C', 'R', 'Y', 'P', 'T', '1'};
inline constexpr std::size_t kEnvelopeHeaderSize = 64;
inline constexpr std::size_t kEnvelopeMinSize = 124;
inline constexpr std::size_t kEnvelopeVersion = 8;
inline constexpr std::size_t kEnvelopeKeyId = 12;
inline constexpr std::size_t kEnvelopeSalt = 16;
inline constexpr std::size_t kEnvelopeSaltSize = 32;
inline constexpr std::size_t kEnvelopeNonce = 48;
inline constexpr std::size_t kEnvelopeScheme = 60;
inline constexpr std::size_t kEnvelopeHmac = 64;
inline constexpr std::size_t kEnvelopeDummyCount = 96;
inline constexpr std::uint32_t kEnvelopeMaxDummies = 1000;
inline constexpr std::size_t kEnvelopeMaxDummySize = 4096;
inline constexpr std::uint32_t kEnvelopeV1Iterations = 10000;
inline constexpr char kEnvelopeV2InfoLabel[] = "BOSKET-QVD-9";
static_assert(sizeof(kEnvelopeV2InfoLabel) - 1 == 12);

}  // namespace torvex
