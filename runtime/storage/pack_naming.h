// What a pack file is, told by its name: tool packs, data and movie packs of
// a numbered group, patch packs; the canonical identity of a pack path; the
// patch settings; and the entry-path rule of patch packs.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "runtime/core/patch_pack_args.h"

namespace torvex {

class PackFile;

/// Which patch packs are in use (process-wide, guarded by its own mutex).

/// A copy of the process-wide patch settings.
PatchSettings GetPatchSettings();
/// Replaces the process-wide patch settings.
void StorePatchSettings(const PatchSettings& settings);

/// File name (after the last `/` or `\`) with A-Z lowered.
std::string PackFileNameLower(std::string_view path);
/// kelvane.taf, dovrin.taf, hesketh.taf, hesketh_filelist.taf.
bool IsToolPackName(std::string_view path);
/// One identity for every spelling of a pack path: separators unified,
/// made absolute, existing components matched without regard to case,
/// `.` and `..` folded, then lower-cased.
std::string CanonicalPackPath(std::string_view path);
/// "data" + digits for dataN.taf and dataN_movie.taf (1..3 digits); else empty.
std::u16string PackGroupName(std::string_view path);
/// prefix + two digits + ".taf" (movie false) or "_movie.taf" (movie true).
bool ParsePatchPackName(std::string_view path, std::u16string_view prefix, int* number, bool* movie);
/// A patch name under "patch" or the settings' prefix.
bool IsPatchPackName(std::string_view path, const PatchSettings& settings);
/// Enabled, named with the settings' prefix and numbered within first..last.
bool IsPatchPackInUse(std::string_view path, const PatchSettings& settings, int* number, bool* movie);
/// The extension is one of the ten movie extensions.
bool IsMovieFileName(std::u16string_view name);
/// Validates a patch entry path and gives its index-key form
/// (data<digits>\..., lower case, backslashes).
bool NormalizeDataEntryPath(std::u16string_view path, std::u16string* out);
/// The pack's FileHmac flag.
bool PackHasHmac(const PackFile& file);
/// First 16 bytes of the file-HMAC field as hex for protected version-3
/// packs; empty otherwise.
std::string PackMarkHex(const PackFile& file);
/// The pack file exists and can be opened for reading.
bool CanOpenForRead(std::string_view path);
/// UTF-8 -> UTF-16 with every malformed sequence replaced by U+FFFD.
std::u16string Utf8ToWideLenient(std::string_view bytes);
/// UTF-16 -> UTF-8 encoding lone surrogates by their own value.
std::string WideToUtf8Direct(std::u16string_view text);

}  // namespace torvex
