/*
 * Keeps one recording in memory as a raw header image plus a list of frames, and moves both to and
 * from disk. Header fields are read and written at byte offsets rather than through a struct, so
 * padding and host byte order play no part. Start, Stop and StartPlayback are guarded by the
 * state, while Save works in any state and Load ends whatever was running.
 */
#include "runtime/input/input_recorder.h"

#include <cstring>
#include <fstream>
#include <string>

#include "platform/files.h"

namespace torvex {
namespace {

constexpr std::size_t kStopCounterAOffset = 8;
constexpr std::size_t kFrameCountOffset = 16;
constexpr std::size_t kStopCounterBOffset = 24;
constexpr std::size_t kUserValueOffset = 32;
constexpr std::size_t kNameOffset = 40;
constexpr std::size_t kNameSize = 32;

void PutRecordingU64(std::uint8_t* at, std::uint64_t v) {
  // Lowest byte first: 258 is stored as 2, 1 and six zeros.
  for (int i = 0; i < 8; ++i) at[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

std::uint64_t GetRecordingU64(const std::uint8_t* at) {
  std::uint64_t v = 0;
  for (int i = 0; i < 8; ++i) v |= static_cast<std::uint64_t>(at[i]) << (8 * i);
  return v;
}

}  // namespace

InputRecorder::InputRecorder() {
  std::memcpy(m_header.data(), "INPR", 4);
  m_header[4] = 1;  // version 1, little-endian
}

bool InputRecorder::Start(std::int64_t user_value) {
  if (m_state != kIdle) return false;
  m_frames.clear();
  PutRecordingU64(&m_header[kUserValueOffset], static_cast<std::uint64_t>(user_value));
  PutRecordingU64(&m_header[kStopCounterAOffset], 0);
  PutRecordingU64(&m_header[kFrameCountOffset], 0);
  PutRecordingU64(&m_header[kStopCounterBOffset], 0);
  // A loaded file may have left a name here; the version and reserved bytes it brought stay.
  std::memset(&m_header[kNameOffset], 0, kNameSize);
  m_state = kRecording;
  return true;
}

void InputRecorder::Stop() {
  if (m_state != kRecording) return;
  PutRecordingU64(&m_header[kStopCounterAOffset], 0);
  PutRecordingU64(&m_header[kFrameCountOffset], m_frames.size());
  PutRecordingU64(&m_header[kStopCounterBOffset], 0);
  m_state = kIdle;
}

bool InputRecorder::StartPlayback() {
  if (m_frames.empty() || m_state != kIdle) return false;
  m_state = kPlayingBack;
  return true;
}

bool InputRecorder::Save(std::string_view path) const {
  std::vector<std::uint8_t> bytes(m_header.begin(), m_header.end());
  // Patched in the copy because the member header holds 0 between Start and Stop.
  PutRecordingU64(&bytes[kFrameCountOffset], m_frames.size());
  bytes.reserve(bytes.size() + m_frames.size() * kInputRecordingFrameSize);
  for (const InputRecordingFrame& frame : m_frames) bytes.insert(bytes.end(), frame.begin(), frame.end());
  return WriteWholeFile(path, bytes.data(), bytes.size());
}

bool InputRecorder::Load(std::string_view path) {
  // Only the header and the frames it claims are read: whatever follows the
  // last frame is ignored, however long it is.
  const std::string resolved = MakeLongPath(path);
  const std::int64_t size = GetFileSizeOf(resolved);
  // Also keeps the unsigned subtraction below from wrapping.
  if (size < static_cast<std::int64_t>(kInputRecordingHeaderSize)) return false;
  std::ifstream in(resolved, std::ios::binary);
  std::array<std::uint8_t, kInputRecordingHeaderSize> header{};
  if (!in.read(reinterpret_cast<char*>(header.data()), static_cast<std::streamsize>(header.size()))) return false;
  if (std::memcmp(header.data(), "INPR", 4) != 0) return false;
  const std::uint64_t count = GetRecordingU64(&header[kFrameCountOffset]);
  if (count > kInputRecordingMaxFrames) return false;
  // Dividing avoids an overflowing product and rounds down: 240 bytes leave 104 after the header,
  // so 2 frames fit and a count of 3 is refused.
  if (count > (static_cast<std::uint64_t>(size) - kInputRecordingHeaderSize) / kInputRecordingFrameSize) return false;
  // All header checks have passed; from here the old recording is gone, even if a frame read
  // fails.
  m_header = header;
  m_frames.assign(static_cast<std::size_t>(count), InputRecordingFrame{});
  m_state = kIdle;
  for (InputRecordingFrame& frame : m_frames) {
    // After a short read the list still has the claimed length, its unread frames zero.
    if (!in.read(reinterpret_cast<char*>(frame.data()), static_cast<std::streamsize>(frame.size()))) return false;
  }
  return true;
}

}  // namespace torvex
