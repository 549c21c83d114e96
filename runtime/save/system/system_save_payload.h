// The field payload carried inside the SDAT container:
//
//   u32 count, then count entries of
//     u16 id | u16 type (1 int, 2 float, 3 UTF-8 text, 4 bytes) | u32 length | value
//
// little-endian, no alignment. Ids name record fields; unknown ids and
// wrong lengths are skipped.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "runtime/save/system/system_save_data.h"

namespace torvex {

/// Payload of the sections whose bits are set in `mask`.
bool SerializeSystemSavePayload(const SystemSaveData& record, std::uint32_t mask, std::vector<std::uint8_t>* out);
/// Reads entries into `record` (reset by the caller), OR-ing presence bits.
bool ParseSystemSavePayload(const std::uint8_t* data, std::size_t size, SystemSaveData* record);

void AppendU32LE(std::vector<std::uint8_t>* out, std::uint32_t value);
void AppendIntEntry(std::vector<std::uint8_t>* out, std::uint16_t id, std::int32_t value);
void AppendFloatEntry(std::vector<std::uint8_t>* out, std::uint16_t id, float value);
void AppendStringEntry(std::vector<std::uint8_t>* out, std::uint16_t id, std::u16string_view text);
void AppendBlobEntry(std::vector<std::uint8_t>* out, std::uint16_t id, const std::vector<std::uint8_t>& bytes);

}  // namespace torvex
