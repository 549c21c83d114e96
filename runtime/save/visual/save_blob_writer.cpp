/*
 * Appends values to the end of a caller's byte vector, so a record is built by calling these
 * functions in field order. Integers are split by shifting, low byte first, which makes the bytes
 * independent of the host's byte order. Floats, text, commands and chunks build on the integer
 * functions. Text caps count bytes, not characters, so a cut can fall inside a multi-byte
 * character.
 */
#include "runtime/save/visual/save_blob_writer.h"

#include <algorithm>
#include <cstring>

#include "runtime/save/visual/recorded_commands.h"

namespace torvex {
namespace {

void AppendBytes(std::vector<std::uint8_t>& out, std::string_view text) {
  out.insert(out.end(), text.begin(), text.end());
}

// The stored count is the clamped one, so it matches what follows: 20 arguments with a cap of 16
// give count 16 and drop the last four. A cap must stay at or below 255 to fit the count byte.
void AppendCommand(std::vector<std::uint8_t>& out, const RecordedCommand& command, std::size_t max_args) {
  AppendText32Max1024(out, command.name);
  const std::size_t count = std::min(command.args.size(), max_args);
  out.push_back(static_cast<std::uint8_t>(count));
  for (std::size_t i = 0; i < count; ++i) {
    // The index test comes first because flags may be shorter than args; a missing flag is stored
    // as 0.
    out.push_back(i < command.flags.size() && command.flags[i] != 0 ? 1 : 0);
    AppendText32Max1024(out, command.args[i]);
  }
}

}  // namespace

void AppendU8(std::vector<std::uint8_t>& out, std::uint8_t value) { out.push_back(value); }

void AppendU16LE(std::vector<std::uint8_t>& out, std::uint16_t value) {
  out.push_back(static_cast<std::uint8_t>(value));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void AppendU32LE(std::vector<std::uint8_t>& out, std::uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

void AppendF32LE(std::vector<std::uint8_t>& out, float value) {
  std::uint32_t bits = 0;
  // Copies the bit pattern without a numeric conversion: 1.0f becomes 0x3F800000, stored as 00 00
  // 80 3F.
  std::memcpy(&bits, &value, sizeof(bits));
  AppendU32LE(out, bits);
}

void AppendText32(std::vector<std::uint8_t>& out, std::string_view text) {
  AppendU32LE(out, static_cast<std::uint32_t>(text.size()));
  AppendBytes(out, text);
}

void AppendText32Max1024(std::vector<std::uint8_t>& out, std::string_view text) {
  AppendText32(out, text.substr(0, 1024));
}

void AppendText16Max600(std::vector<std::uint8_t>& out, std::string_view text) {
  const std::string_view cut = text.substr(0, 600);
  AppendU16LE(out, static_cast<std::uint16_t>(cut.size()));
  AppendBytes(out, cut);
}

void AppendText16(std::vector<std::uint8_t>& out, std::string_view text) {
  const std::string_view cut = text.substr(0, 65535);
  AppendU16LE(out, static_cast<std::uint16_t>(cut.size()));
  AppendBytes(out, cut);
}

void AppendRecordedCommand24(std::vector<std::uint8_t>& out, const RecordedCommand& command) {
  AppendCommand(out, command, 24);
}

void AppendRecordedCommand16(std::vector<std::uint8_t>& out, const RecordedCommand& command) {
  AppendCommand(out, command, 16);
}

void AppendChunk(std::vector<std::uint8_t>& out, const char tag[4], const std::vector<std::uint8_t>& payload) {
  out.insert(out.end(), tag, tag + 4);
  // The length covers the payload only, so a 5-byte payload adds 13 bytes in all.
  AppendU32LE(out, static_cast<std::uint32_t>(payload.size()));
  out.insert(out.end(), payload.begin(), payload.end());
}

}  // namespace torvex
