// The caps of the system save's lists and blobs, chosen together: with every
// one of them full, the file still reads back whole in each form the game
// writes. The plain-text form (UTF-16, every blob byte as two hex digits) is
// read only up to 16 MiB; the container holds at most 8 MiB of field payload.
// The stores that fill a section (the flags, the configuration variables, the
// read marks, the backlog, the gallery, the variable snapshots) take their
// caps from here and refuse past them; the writers refuse what would still
// not fit, and keep the last good file.
#pragma once

#include <cstddef>
#include <string_view>

#include "runtime/save/system/sdat_container.h"
#include "runtime/save/system/system_save_files.h"

namespace torvex {

/// A section's cap: entries and bytes, as the section's store counts them.
struct SystemSaveSectionCap {
  std::size_t entries;
  std::size_t bytes;
};

/// Read marks: 8 bytes each.
inline constexpr SystemSaveSectionCap kSaveReadMarksCap{60000, 480000};
/// PersistFlags: names with their 4-byte family prefix, counted as the
/// plain-text form writes them (EscapedVarNameSize); values 0..9.
inline constexpr SystemSaveSectionCap kSavePersistFlagsCap{100000, 2u << 20};
/// GameConfig: the configuration variables and the saved entries no
/// variable matches, names counted as escaped.
inline constexpr SystemSaveSectionCap kSaveGameConfigCap{16384, 512u << 10};
/// The BLOG blob: lines and blob bytes.
inline constexpr SystemSaveSectionCap kSaveBacklogCap{10000, 1u << 20};
/// One backlog line's bytes in the blob, its variables included.
inline constexpr std::size_t kSaveBacklogLineBytes = 65536;
/// The GAL1 blob: CGs and scenes together, and blob bytes.
inline constexpr SystemSaveSectionCap kSaveGalleryCap{20000, 256u << 10};
/// The TVG1 blob of the snapshots kept across playthroughs: blob bytes.
inline constexpr std::size_t kSaveVarSnapBytes = 512u << 10;
/// Code units of the plain-text form and bytes of the payload left for the
/// sections of single keys (identity, display, window, fonts, graphics,
/// redirect) and the section headers.
inline constexpr std::size_t kSaveSingleKeysReserve = 65536;

/// The bytes of a name as the plain-text form writes it (%XX for the bytes
/// EscapeVarName escapes); never less than the name's own bytes.
std::size_t EscapedVarNameSize(std::string_view name);

namespace save_budget {

constexpr std::size_t Lines(std::size_t items, std::size_t per_line) { return (items + per_line - 1) / per_line; }
// "[name]" with its line end and the blank line before it.
constexpr std::size_t Header(std::size_t name) { return name + 2 + 2 + 2; }

// Plain text, in code units.
constexpr std::size_t ReadMarksUnits(std::size_t marks) {
  return Header(9) + 16 + Lines(marks, 250) * 10 + marks * 16;
}
constexpr std::size_t VarListUnits(SystemSaveSectionCap cap, std::size_t value_digits) {
  return Header(12) + cap.bytes + cap.entries * (1 + value_digits + 2);
}
constexpr std::size_t BlobUnits(std::size_t bytes) { return Header(13) + 15 + Lines(bytes, 2000) * 11 + bytes * 2; }

// Field payload, in bytes.
constexpr std::size_t ReadMarksPayload(std::size_t marks) { return 8 + 4 + marks * 8; }
constexpr std::size_t VarListPayload(SystemSaveSectionCap cap) { return 8 + 4 + cap.entries * 6 + cap.bytes; }
constexpr std::size_t BlobPayload(std::size_t bytes) { return 8 + bytes; }

constexpr std::size_t kTextBytes =
    2 + 2 * (kSaveSingleKeysReserve + ReadMarksUnits(kSaveReadMarksCap.entries) +
             VarListUnits(kSavePersistFlagsCap, 1) + VarListUnits(kSaveGameConfigCap, 11) +
             BlobUnits(kSaveBacklogCap.bytes) + BlobUnits(kSaveGalleryCap.bytes) + BlobUnits(kSaveVarSnapBytes));
constexpr std::size_t kPayloadBytes = 4 + kSaveSingleKeysReserve + ReadMarksPayload(kSaveReadMarksCap.entries) +
                                      VarListPayload(kSavePersistFlagsCap) + VarListPayload(kSaveGameConfigCap) +
                                      BlobPayload(kSaveBacklogCap.bytes) + BlobPayload(kSaveGalleryCap.bytes) +
                                      BlobPayload(kSaveVarSnapBytes);

static_assert(kTextBytes <= kSystemSaveMaxFileBytes, "every section full must fit the plain-text reader");
static_assert(kPayloadBytes <= kSdatMaxPlainSize, "every section full must fit the container");
// The counts the readers take.
static_assert(kSavePersistFlagsCap.entries <= 100000 && kSaveGameConfigCap.entries <= 100000);
static_assert(kSaveReadMarksCap.entries <= 10000000 && kSaveReadMarksCap.bytes == kSaveReadMarksCap.entries * 8);
static_assert(kSaveGalleryCap.entries <= 100000 && kSaveBacklogCap.entries <= 10000);
static_assert(kSaveBacklogLineBytes / 8 <= 100000, "a line's variables stay within what the blob reader takes");

}  // namespace save_budget
}  // namespace torvex
