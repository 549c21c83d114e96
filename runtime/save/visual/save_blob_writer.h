// Append operations shared by the encoders of the save blobs. Every text cap
// is part of a format: its reader refuses longer fields.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace torvex {

struct RecordedCommand;

void AppendU32LE(std::vector<std::uint8_t>& out, std::uint32_t value);
void AppendF32LE(std::vector<std::uint8_t>& out, float value);
/// u32 byte count, then the bytes; no cap.
void AppendText32(std::vector<std::uint8_t>& out, std::string_view text);
/// The text cut to 1024 bytes, u32 count first.
void AppendText32Max1024(std::vector<std::uint8_t>& out, std::string_view text);
/// The text cut to 600 bytes, u16 count first.
void AppendText16Max600(std::vector<std::uint8_t>& out, std::string_view text);
/// Name, u8 argument count (at most 24), then per argument a flag byte and the text.
void AppendRecordedCommand24(std::vector<std::uint8_t>& out, const RecordedCommand& command);
/// The same with at most 16 arguments.
void AppendRecordedCommand16(std::vector<std::uint8_t>& out, const RecordedCommand& command);

// Small helpers of the fixed records.
void AppendU8(std::vector<std::uint8_t>& out, std::uint8_t value);
void AppendU16LE(std::vector<std::uint8_t>& out, std::uint16_t value);
/// u16 byte count (the text cut to 65535 bytes), then the bytes.
void AppendText16(std::vector<std::uint8_t>& out, std::string_view text);
/// Chunk frame: u32 tag (four characters in reading order), u32 length, payload.
void AppendChunk(std::vector<std::uint8_t>& out, const char tag[4], const std::vector<std::uint8_t>& payload);

}  // namespace torvex
