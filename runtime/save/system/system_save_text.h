// The plain-text form of systemdata.dat: an INI-like UTF-16LE text. The
// writer updates only the sections named in a mask and keeps every other
// line; the reader fills a record in two passes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/save/system/sectioned_text.h"
#include "runtime/save/system/system_save_data.h"

namespace torvex {

/// Writes the sections of `mask` into the file, keeping everything else.
bool WriteSystemDataText(std::string_view path, const SystemSaveData& record, std::uint32_t mask);
/// Fills `out` from a text file; false only when the file cannot be read.
bool ReadSystemDataText(std::string_view path, SystemSaveData* out);
/// Copies the display keys of an older settings file into a plain-text system
/// save, key by key with their defaults; stops at the first failed write.
bool CopyLegacyDisplaySettings(std::string_view from, std::string_view to);

/// Quotes a value whose ends are white space or that holds ; # " or //.
std::u16string QuoteIniValue(std::u16string_view value);
/// Removes one pair of outer double quotes.
std::u16string UnquoteIniValue(std::u16string_view value);
/// %XX-escapes control bytes, DEL, " # % / ; = [ ] and edge spaces/tabs.
std::string EscapeVarName(std::string_view name);
std::string UnescapeVarName(std::string_view key);
/// Size and Data<k> pairs of 2000 bytes each.
TextPairs EncodeHexBlob(const std::vector<std::uint8_t>& blob);
/// Back into bytes; false (and no bytes) on any damage.
bool DecodeHexBlob(const TextPairs& pairs, std::vector<std::uint8_t>* blob);

}  // namespace torvex
