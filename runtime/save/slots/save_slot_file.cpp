/*
 * Turns a save slot record into a "TSAV" file and back, and names, reads and writes the slot
 * files. Encoding leaves 16 bytes free, appends the fields, then seals the file with a checksum,
 * the scramble and the header. Decoding checks magic, version, length and checksum before it reads
 * a field. The sealing and the size-limited read serve the resume files too. A caller may pass a
 * SlotSaveBuffers, whose file buffer is used again by the next call unless another owner still
 * holds it.
 */
#include "runtime/save/slots/save_slot_file.h"

#include <cstdio>
#include <cstring>
#include <utility>

#include "platform/debug_output.h"
#include "platform/files.h"
#include "runtime/save/slots/save_file_writer.h"
#include "runtime/save/location/save_location.h"
#include "runtime/save/visual/byte_cursor.h"
#include "runtime/save/visual/save_blob_writer.h"
#include "runtime/save/slots/slot_series.h"

namespace torvex {
namespace {

// More variables than this make a decode fail, while more meta pairs than the limit below only end
// it early, still as a success.
constexpr std::uint32_t kMaxVariables = 100000;
constexpr std::uint32_t kMaxMetaPairs = 10000;

std::uint32_t Fnv1a(const std::uint8_t* data, std::size_t size) { return SaveFileChecksum(data, size); }
void Scramble(std::uint8_t* data, std::size_t size) { ScrambleSaveBytes(data, size); }

std::uint32_t LoadU32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}


// Length of UTF-8 text in UTF-16 units.
std::size_t Utf16Units(const char* text) {
  std::size_t units = 0;
  for (const char* p = text; *p != '\0'; ++p) {
    const auto b = static_cast<unsigned char>(*p);
    // Continuation bytes add nothing, and a lead byte of F0 or more stands for a surrogate pair:
    // E3 81 82 counts 1, F0 9F 98 80 counts 2.
    if ((b & 0xC0) != 0x80) units += b >= 0xF0 ? 2 : 1;
  }
  return units;
}

void AppendBytes32(std::vector<std::uint8_t>& out, const std::vector<std::uint8_t>& bytes) {
  AppendU32LE(out, static_cast<std::uint32_t>(bytes.size()));
  out.insert(out.end(), bytes.begin(), bytes.end());
}

constexpr std::size_t kHeaderBytes = 16;

void StoreU32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// The record's fields after the room for the header.
void AppendSaveSlotPayload(const SaveBlob& blob, std::vector<std::uint8_t>& payload) {
  // DecodeSaveSlotFileInPlace reads the fields in this same order; a field added or moved on one
  // side alone would shift all that follow.
  AppendText32(payload, blob.scenarioPath);
  AppendText32(payload, blob.label);
  AppendU32LE(payload, blob.lineIndex);
  AppendU32LE(payload, static_cast<std::uint32_t>(blob.variables.size()));
  for (const auto& [name, value] : blob.variables) {
    AppendText32(payload, name);
    AppendU32LE(payload, static_cast<std::uint32_t>(value));
  }
  AppendBytes32(payload, blob.visualBlob);
  AppendBytes32(payload, blob.backlogBlob);
  AppendU32LE(payload, static_cast<std::uint32_t>(blob.meta.size()));
  for (const auto& [key, value] : blob.meta) {
    AppendText32(payload, key);
    AppendText32(payload, value);
  }
  AppendU32LE(payload, blob.thumbWidth);
  AppendU32LE(payload, blob.thumbHeight);
  AppendBytes32(payload, blob.thumbPixels);
}

// Lets a vector's buffer go when it grew past `keep` bytes.
template <typename Buffer>
void KeepAtMost(Buffer* buffer, std::size_t keep) {
  // Clearing a vector keeps its capacity, so the memory is released by swapping with an empty
  // temporary. The contents go with it.
  if (buffer->capacity() * sizeof(typename Buffer::value_type) > keep) Buffer().swap(*buffer);
}

}  // namespace

void ClearSaveBlob(SaveBlob* blob) {
  blob->scenarioPath.clear();
  blob->label.clear();
  blob->lineIndex = 0;
  // A new map, not a cleared one: the order its names are written in
  // follows its buckets, which stay as those of a record read afresh.
  decltype(blob->variables)().swap(blob->variables);
  blob->visualBlob.clear();
  blob->backlogBlob.clear();
  blob->meta.clear();
  blob->thumbWidth = 0;
  blob->thumbHeight = 0;
  blob->thumbPixels.clear();
}

// A new buffer is made while another owner, such as a write's worker, still holds the last one, so
// its bytes do not change under it. The pointer is only borrowed, and old contents may still be in
// the buffer.
std::vector<std::uint8_t>* SlotSaveBuffers::File() {
  if (!m_file || m_file.use_count() > 1) m_file = std::make_shared<std::vector<std::uint8_t>>();
  return m_file.get();
}

void SlotSaveBuffers::EndSave() {
  ClearSaveBlob(&record);
  KeepAtMost(&record.visualBlob, kKeptBytes);
  KeepAtMost(&record.backlogBlob, kKeptBytes);
  KeepAtMost(&record.thumbPixels, kKeptBytes);
  thumbnail.clear();
  KeepAtMost(&thumbnail, kKeptBytes);
  KeepAtMost(&record.meta, kKeptBytes);
  // This drops only the share held here; a worker that still writes the bytes keeps them alive.
  if (m_file && m_file->capacity() > kKeptBytes) m_file.reset();
}

// The file must already start with 16 bytes of room, or the length below would wrap. For a 36-byte
// file the payload length is 20, stored low byte first as 14 00 00 00.
void SealSaveFile(const char magic[4], std::uint16_t version, std::vector<std::uint8_t>* file) {
  std::uint8_t* header = file->data();
  std::uint8_t* payload = header + kHeaderBytes;
  const std::size_t length = file->size() - kHeaderBytes;
  // Taken before the scramble, because readers unscramble first and then compare.
  const std::uint32_t checksum = SaveFileChecksum(payload, length);
  ScrambleSaveBytes(payload, length);
  std::memcpy(header, magic, 4);
  header[4] = static_cast<std::uint8_t>(version);
  header[5] = static_cast<std::uint8_t>(version >> 8);
  header[6] = header[7] = 0;
  StoreU32(header + 8, static_cast<std::uint32_t>(length));
  StoreU32(header + 12, checksum);
}

std::vector<std::uint8_t> WrapSaveFilePayload(const char magic[4], std::uint16_t version,
                                              std::vector<std::uint8_t> payload) {
  payload.insert(payload.begin(), kHeaderBytes, 0);
  SealSaveFile(magic, version, &payload);
  return payload;
}

std::string GetSaveSlotPath(int slot) {
  std::string folder = GetSaveFolderPath();
  if (folder.empty()) {
    folder = GetExeDirectory();
    if (folder.empty() || (folder.back() != '/' && folder.back() != '\\')) folder += '/';
  }
  char name[256] = {};  // 59 UTF-16 units of UTF-8 fit
  if (!GetSeriesSlotFileName(slot, name, static_cast<int>(sizeof(name))) || Utf16Units(name) < 1 || Utf16Units(name) > 59) {
    // The fallback name counts from one and pads to three digits: slot 0 becomes save001.dat, slot
    // 999 save1000.dat.
    std::snprintf(name, sizeof(name), "save%03d.dat", slot + 1);
  }
  return folder + name;
}

bool ReadFileLimited(std::string_view path, std::vector<std::uint8_t>* out) {
  out->clear();
  const std::int64_t size = GetFileSizeOf(path);
  if (size > static_cast<std::int64_t>(kMaxSaveFileBytes)) {
    DebugOut("[Save] 大きすぎるので読みません（上限 16MB）: " + std::string(path) + "\n");
    return false;
  }
  if (size < 0 || !ReadWholeFile(path, out)) return false;
  // The file may have grown since its size was asked, so the limit is checked again on what was
  // read.
  if (out->size() > kMaxSaveFileBytes) {
    out->clear();
    return false;
  }
  return true;
}

bool IsSlotFileUnreadable(std::string_view path) {
  if (!FileExists(path)) return false;
  std::vector<std::uint8_t> bytes;
  return !ReadFileLimited(path, &bytes);
}

std::vector<std::uint8_t> EncodeSaveSlotFile(const SaveBlob& blob) {
  std::vector<std::uint8_t> file;
  EncodeSaveSlotFile(blob, &file);
  return file;
}

void EncodeSaveSlotFile(const SaveBlob& blob, std::vector<std::uint8_t>* file) {
  file->assign(kHeaderBytes, 0);
  // One allocation usually suffices: the blobs are counted exactly and 4096 bytes are set aside
  // for texts, variables and meta. A record that needs more just makes the vector grow.
  file->reserve(kHeaderBytes + blob.thumbPixels.size() + blob.visualBlob.size() + blob.backlogBlob.size() + 4096);
  AppendSaveSlotPayload(blob, *file);
  SealSaveFile("TSAV", 1, file);
}

bool DecodeSaveSlotFile(const std::vector<std::uint8_t>& file, SaveBlob* blob) {
  std::vector<std::uint8_t> copy = file;
  return DecodeSaveSlotFileInPlace(&copy, blob);
}

// The payload is unscrambled inside `bytes`, so a second call on the same buffer would scramble it
// again. `blob` should come in cleared: meta pairs are appended, and fields a short file lacks are
// left as they were.
bool DecodeSaveSlotFileInPlace(std::vector<std::uint8_t>* bytes, SaveBlob* blob) {
  const std::vector<std::uint8_t>& file = *bytes;
  if (file.size() < kHeaderBytes || std::memcmp(file.data(), "TSAV", 4) != 0) return false;
  if ((file[4] | (file[5] << 8)) != 1) return false;
  const std::uint32_t length = LoadU32(file.data() + 8);
  if (file.size() - kHeaderBytes < length) return false;
  std::uint8_t* payload = bytes->data() + kHeaderBytes;
  Scramble(payload, length);
  if (Fnv1a(payload, length) != LoadU32(file.data() + 12)) return false;

  ByteCursor in(payload, length);
  std::uint32_t count = 0;
  if (!in.Text32(&blob->scenarioPath) || !in.Text32(&blob->label) || !in.U32(&blob->lineIndex) || !in.U32(&count) ||
      count > kMaxVariables) {
    return false;
  }
  blob->variables.clear();
  for (std::uint32_t i = 0; i < count; ++i) {
    std::string name;
    std::uint32_t value = 0;
    if (!in.Text32(&name) || !in.U32(&value)) return false;
    if (!name.empty()) blob->variables[name] = static_cast<std::int32_t>(value);
  }
  // From here on the file may end early: the rest keeps its empty values.
  if (!in.Bytes32(&blob->visualBlob) || !in.Bytes32(&blob->backlogBlob)) return true;
  std::uint32_t pairs = 0;
  if (!in.U32(&pairs) || pairs > kMaxMetaPairs) return true;
  for (std::uint32_t i = 0; i < pairs; ++i) {
    std::string key, value;
    if (!in.Text32(&key) || !in.Text32(&value)) return true;
    blob->meta.emplace_back(std::move(key), std::move(value));
  }
  if (in.Left() < 8) return true;
  in.U32(&blob->thumbWidth);
  in.U32(&blob->thumbHeight);
  // Into the record's own buffer, which a kept record has used before.
  in.Bytes32(&blob->thumbPixels);
  return true;
}

bool LoadSaveSlotBlob(int slot, SaveBlob* blob, SlotSaveBuffers* buffers) {
  std::vector<std::uint8_t> own;
  std::vector<std::uint8_t>* file = buffers != nullptr ? buffers->File() : &own;
  return ReadFileLimited(GetSaveSlotPath(slot), file) && DecodeSaveSlotFileInPlace(file, blob);
}

bool WriteSaveSlotBlob(int slot, const SaveBlob& blob, SlotSaveBuffers* buffers) {
  SlotSaveBuffers own;
  SlotSaveBuffers& use = buffers != nullptr ? *buffers : own;
  EncodeSaveSlotFile(blob, use.File());
  EnsureSaveFolderExists();
  // Flushed, so the bytes may go to a worker; passing the shared owner spares a copy and keeps
  // them alive even after `own` is gone.
  return WriteSaveFileBytes(GetSaveSlotPath(slot), use.SharedFile(), true);
}

// False means that a file is there but could not be read, so a rewrite would lose its contents. A
// missing file gives true with `blob` untouched. The decode's result is not passed on: true does
// not promise that `blob` holds a record.
bool ReadSlotForRewrite(int slot, SaveBlob* blob, SlotSaveBuffers* buffers) {
  std::vector<std::uint8_t> own;
  std::vector<std::uint8_t>* file = buffers != nullptr ? buffers->File() : &own;
  const std::string path = GetSaveSlotPath(slot);
  if (!ReadFileLimited(path, file)) return !FileExists(path);
  DecodeSaveSlotFileInPlace(file, blob);
  return true;
}

}  // namespace torvex
