// Cursor files decoded with the toolkit's ICO reader; the directory entry
// (hot spot) and the animated RIFF container are read here.
#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>

#include <atomic>
#include <cstring>

#include "platform/cursor_file.h"
#include "platform/files.h"

namespace torvex {
namespace {

constexpr std::size_t kIconDirSize = 6;
constexpr std::size_t kIconEntrySize = 16;
constexpr int kMaxCursorSide = 256;

// Starts at 1 because an empty CursorImage has serial 0. Atomic, so decodes on different threads
// still get different numbers.
std::atomic<std::uint64_t> g_next_serial{1};

std::uint16_t U16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
std::uint32_t U32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// ICONDIR: reserved 0, type (1 icon, 2 cursor), count; then count entries of
// width, height, colours, reserved, planes | hot x, bits | hot y, size,
// offset. The entry is rebuilt as a one-picture icon for the reader.
bool DecodeIconDirectoryEntry(const std::uint8_t* data, std::size_t size, int index, CursorImage* out) {
  // Checks the header, then the directory entry, then the picture's range before reading each of
  // them. `out` is filled in only after the picture has decoded within the size limit.
  if (size < kIconDirSize + kIconEntrySize || index < 0) return false;
  const std::uint16_t type = U16(data + 2);
  if (U16(data) != 0 || (type != 1 && type != 2) || U16(data + 4) <= index) return false;
  // The directory must reach past the wanted entry: index 2 needs 6 + 16 * 3 = 54 bytes.
  if (kIconDirSize + kIconEntrySize * (static_cast<std::size_t>(index) + 1) > size) return false;
  const std::uint8_t* entry = data + kIconDirSize + kIconEntrySize * static_cast<std::size_t>(index);
  const std::uint32_t bytes = U32(entry + 8);
  const std::uint32_t offset = U32(entry + 12);
  // Written as a subtraction because offset + bytes could overflow 32 bits and pass. The first
  // test keeps size - offset from going below zero.
  if (bytes == 0 || offset > size || bytes > size - offset) return false;
  // Zero-filled, so the reserved field and the high bytes of type and count are already right, and
  // setting the two low bytes completes the header.
  QByteArray single(static_cast<qsizetype>(kIconDirSize + kIconEntrySize + bytes), '\0');
  auto* w = reinterpret_cast<std::uint8_t*>(single.data());
  w[2] = 1;  // an icon directory of one picture
  w[4] = 1;
  std::memcpy(w + kIconDirSize, entry, kIconEntrySize);
  // The reader takes planes and bit count from the entry; a cursor keeps
  // its hot spot there, so they are cleared and read from the bitmap.
  std::memset(w + kIconDirSize + 4, 0, 4);
  // The picture now follows the single entry directly, at 6 + 16 = 22, so the offset copied from
  // the original directory has to be replaced.
  const std::uint32_t new_offset = kIconDirSize + kIconEntrySize;
  std::memcpy(w + kIconDirSize + 12, &new_offset, 4);
  std::memcpy(w + new_offset, data + offset, bytes);
  QBuffer buffer(&single);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer, "ICO");
  const QSize declared = reader.size();
  // Refuses an oversized picture before its pixels are decoded. The reader may not know the size
  // in advance, so the decoded image is measured again below.
  if (declared.isValid() && (declared.width() > kMaxCursorSide || declared.height() > kMaxCursorSide)) return false;
  QImage image;
  if (!reader.read(&image) || image.isNull()) return false;
  if (image.width() > kMaxCursorSide || image.height() > kMaxCursorSide) return false;
  // ARGB32 pixels are 32-bit values with alpha on top, which lie in memory as B, G, R, A on a
  // little-endian machine, the order CursorImage promises.
  image = image.convertToFormat(QImage::Format_ARGB32);
  out->width = image.width();
  out->height = image.height();
  // The file may place the hot spot outside the picture; it is pulled back to the last column or
  // row. In a 32-pixel picture, 40 becomes 31.
  out->hot_x = type == 2 ? std::min<int>(U16(entry + 4), out->width - 1) : 0;
  out->hot_y = type == 2 ? std::min<int>(U16(entry + 6), out->height - 1) : 0;
  out->bgra.resize(static_cast<std::size_t>(out->width) * static_cast<std::size_t>(out->height) * 4);
  // Copied row by row, so the result is tightly packed whatever the image's own row stride is.
  for (int y = 0; y < out->height; ++y) {
    std::memcpy(out->bgra.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(out->width) * 4,
                image.constScanLine(y), static_cast<std::size_t>(out->width) * 4);
  }
  out->serial = g_next_serial.fetch_add(1);
  return true;
}

bool DecodeIconDirectory(const std::uint8_t* data, std::size_t size, CursorImage* out) {
  return DecodeIconDirectoryEntry(data, size, 0, out);
}

// RIFF "ACON": chunks of id, size, data (padded to even); the frames are
// "icon" chunks inside a LIST of type "fram". The first one is shown.
bool FindFirstAniFrame(const std::uint8_t* data, std::size_t size, const std::uint8_t** frame,
                       std::size_t* frame_size) {
  std::size_t pos = 0;
  while (pos + 8 <= size) {
    const std::uint32_t chunk = U32(data + pos + 4);
    // The loop condition guarantees 8 bytes from `pos`, so the subtraction can't go below zero. A
    // chunk that claims more than is left ends the search.
    if (chunk > size - pos - 8) return false;
    const std::uint8_t* body = data + pos + 8;
    if (std::memcmp(data + pos, "LIST", 4) == 0 && chunk >= 4 && std::memcmp(body, "fram", 4) == 0) {
      // The list type takes the first 4 bytes of the body, and the frames follow it as ordinary
      // chunks, so the same walk serves for them. A list without a frame is passed over.
      if (FindFirstAniFrame(body + 4, chunk - 4, frame, frame_size)) return true;
    } else if (std::memcmp(data + pos, "icon", 4) == 0) {
      *frame = body;
      *frame_size = chunk;
      return true;
    }
    // An odd chunk is followed by a pad byte: 5 bytes of data move the position by 8 + 5 + 1 = 14.
    pos += 8 + chunk + (chunk & 1u);
  }
  return false;
}

}  // namespace

bool DecodeCursorBytes(const std::uint8_t* data, std::size_t size, CursorImage* out) {
  *out = CursorImage{};
  if (data == nullptr) return false;
  if (size >= 12 && std::memcmp(data, "RIFF", 4) == 0 && std::memcmp(data + 8, "ACON", 4) == 0) {
    // The RIFF size counts from byte 8 and includes the 4 bytes of "ACON". A 100-byte file states
    // 92, leaving 88 for the chunks from byte 12. A size beyond the data is cut to what is there.
    const std::size_t riff = std::min<std::size_t>(U32(data + 4), size - 8);
    const std::uint8_t* frame = nullptr;
    std::size_t frame_size = 0;
    if (riff < 4 || !FindFirstAniFrame(data + 12, riff - 4, &frame, &frame_size)) return false;
    return DecodeIconDirectory(frame, frame_size, out);
  }
  return DecodeIconDirectory(data, size, out);
}

bool LoadCursorFile(std::string_view path, CursorImage* out) {
  std::vector<std::uint8_t> bytes;
  if (!ReadWholeFile(path, &bytes)) {
    *out = CursorImage{};
    return false;
  }
  return DecodeCursorBytes(bytes.data(), bytes.size(), out);
}

bool IsIconFile(const std::uint8_t* data, std::size_t size) {
  if (data == nullptr || size < kIconDirSize || U16(data) != 0 || U16(data + 2) != 1) return false;
  const std::size_t count = U16(data + 4);
  // At least one entry is required, and the whole directory must fit, which lets PickIconEntry
  // read its entries without further checks.
  return count > 0 && kIconDirSize + kIconEntrySize * count <= size;
}

int PickIconEntry(const std::uint8_t* data, std::size_t size, int wanted, std::vector<int>* outside) {
  if (!IsIconFile(data, size)) return -1;
  const int count = U16(data + 4);
  int best = -1;
  long long best_score = 0;
  for (int i = 0; i < count; ++i) {
    const std::uint8_t* entry = data + kIconDirSize + kIconEntrySize * static_cast<std::size_t>(i);
    const std::uint32_t bytes = U32(entry + 8);
    const std::uint32_t offset = U32(entry + 12);
    if (bytes == 0) continue;
    if (offset > size || bytes > size - offset) {
      if (outside != nullptr) outside->push_back(i);
      continue;
    }
    // The width is stored in one byte, where 0 stands for 256.
    const int width = entry[0] == 0 ? 256 : entry[0];
    const long long bits = U16(entry + 6);
    // The lowest score wins. For a wanted width of 32 at 32 bits, a 16-pixel entry scores 16 * 4 *
    // 64 - 32 = 4064 and a 48-pixel one 16 * 64 - 32 = 992, so the larger is taken. One pixel
    // weighs 64, so a depth of up to 32 bits can't outweigh it.
    const long long score =
        (width < wanted ? static_cast<long long>(wanted - width) * 4 * 64 : static_cast<long long>(width - wanted) * 64) -
        bits;
    // A strict comparison keeps the earlier entry when scores are equal.
    if (best < 0 || score < best_score) {
      best = i;
      best_score = score;
    }
  }
  return best;
}

bool DecodeIconEntry(const std::uint8_t* data, std::size_t size, int index, CursorImage* out) {
  // IsIconFile comes first because the shared decoder would also accept a cursor directory.
  return IsIconFile(data, size) && DecodeIconDirectoryEntry(data, size, index, out);
}

}  // namespace torvex
