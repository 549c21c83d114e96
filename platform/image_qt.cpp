// Image decoding, PNG and BMP writing, and text rasterising over QImageReader and QPainter.
#include <QBuffer>
#include <QImageWriter>
#include <QByteArray>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QString>

#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>

#include "platform/files.h"
#include "platform/image_codec.h"

namespace torvex {
namespace {

std::once_flag g_codec_once;
std::atomic<bool> g_codecs_ready{false};

ImageCodecStatus StatusOfReader(const QImageReader& reader) {
  switch (reader.error()) {
    case QImageReader::FileNotFoundError: return ImageCodecStatus::kFileNotFound;
    case QImageReader::UnsupportedFormatError: return ImageCodecStatus::kUnknownFormat;
    case QImageReader::DeviceError: return ImageCodecStatus::kFileNotFound;
    case QImageReader::InvalidDataError: return ImageCodecStatus::kInvalidData;
    default: return ImageCodecStatus::kInvalidData;
  }
}

// The limit for a single copy of the pixels, as encoding and text drawing use it. 16384 x 8192 x 4
// is exactly 512 MiB and passes; 16384 x 16384 does not. The side checks run first, so the 64-bit
// product cannot overflow.
bool SizeAllowed(qint64 w, qint64 h) {
  return w >= 1 && h >= 1 && w <= kMaxDecodedImageSide && h <= kMaxDecodedImageSide &&
         static_cast<std::uint64_t>(w) * static_cast<std::uint64_t>(h) * 4 <= kMaxDecodedImageBytes;
}

// Every copy a decode holds fits the memory limit together.
bool DecodeAllowed(qint64 w, qint64 h) {
  // Three copies make 12 bytes a pixel: 8192 x 5461 still fits 512 MiB, 8192 x 5462 does not.
  return SizeAllowed(w, h) &&
         static_cast<std::uint64_t>(w) * static_cast<std::uint64_t>(h) * 4 * kImageDecodeCopies <=
             kMaxDecodedImageBytes;
}

// The logical screen of a GIF, which its decoder allocates in full;
// QImageReader::size() gives the first frame's size instead.
QSize GifScreenSize(QImageReader* reader) {
  // Reads the header from the start, then puts the device back where it was for the decoder. An
  // invalid size means no answer: not a GIF, a device that cannot seek, or fewer than ten bytes.
  QIODevice* device = reader->device();
  if (reader->format() != "gif" || device == nullptr || device->isSequential()) return {};
  const qint64 position = device->pos();
  QByteArray head;
  if (device->seek(0)) head = device->read(10);
  device->seek(position);
  if (head.size() < 10) return {};
  // Through unsigned char, as a plain char may be signed and 0xC8 would turn negative.
  const auto byte = [&head](int i) { return static_cast<int>(static_cast<unsigned char>(head[i])); };
  // Low byte first: 0x40 and 0x01 give 64 + 256 = 320.
  return QSize(byte(6) | byte(7) << 8, byte(8) | byte(9) << 8);
}

// Picks the larger area: a first frame of 100 x 100 on a 500 x 400 screen gives 500 x 400. No
// decode limit applies, so refused pictures get an answer too. The outputs stay untouched on
// failure.
bool DeclaredSize(QImageReader* reader, int* width, int* height) {
  QSize size = reader->size();
  const QSize screen = GifScreenSize(reader);
  // Areas are compared in 64 bits, as 65535 x 65535 exceeds an int.
  if (screen.isValid() && !screen.isEmpty() &&
      (!size.isValid() || static_cast<qint64>(screen.width()) * screen.height() >
                              static_cast<qint64>(size.width()) * size.height())) {
    size = screen;
  }
  if (!size.isValid() || size.isEmpty()) return false;
  *width = size.width();
  *height = size.height();
  return true;
}

// Shared by both decode functions, which call EnsureImageCodecs first, because that sets the
// reader's allocation limit, and which empty `out` on failure. Reads one frame, the first of an
// animation.
ImageCodecStatus Decode(QImageReader* reader, ImageBgra* out) {
  // The header's sizes are checked before any pixel memory is allocated;
  // the reader's own allocation limit covers formats that do not report one.
  const QSize declared = reader->size();
  if (declared.isValid() && !DecodeAllowed(declared.width(), declared.height())) return ImageCodecStatus::kTooLarge;
  // Checked apart from the frame: a first frame of 10 x 10 may sit on a screen of 60000 x 60000.
  const QSize screen = GifScreenSize(reader);
  if (screen.isValid() && !screen.isEmpty() && !DecodeAllowed(screen.width(), screen.height()))
    return ImageCodecStatus::kTooLarge;
  // Decode into a zero-filled image of the declared size and format: some
  // decoders leave pixels unwritten (16-bit PNGs with a transparent colour),
  // which would otherwise show whatever the allocator handed out.
  QImage image;
  const QImage::Format format = reader->imageFormat();
  if (declared.isValid() && format != QImage::Format_Invalid) {
    image = QImage(declared, format);
    if (image.isNull()) return ImageCodecStatus::kOutOfMemory;
    image.fill(0);
  }
  if (!reader->read(&image) || image.isNull()) return StatusOfReader(*reader);
  // The real size counts here, as the header may have given none or a different one; conversion
  // and output would add two more copies.
  if (!DecodeAllowed(image.width(), image.height())) return ImageCodecStatus::kTooLarge;
  if (image.format() != QImage::Format_ARGB32) image = image.convertToFormat(QImage::Format_ARGB32);
  if (image.isNull()) return ImageCodecStatus::kOutOfMemory;

  const int w = image.width();
  const int h = image.height();
  const std::size_t row_bytes = static_cast<std::size_t>(w) * 4;
  out->pixels.resize(row_bytes * static_cast<std::size_t>(h));
  // Format_ARGB32 is a native-endian 0xAARRGGBB word: B G R A bytes here.
  static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "BGRA byte order assumes a little-endian host");
  for (int y = 0; y < h; ++y) std::memcpy(out->pixels.data() + row_bytes * y, image.constScanLine(y), row_bytes);
  out->width = w;
  out->height = h;
  out->stride = static_cast<int>(row_bytes);
  return ImageCodecStatus::kOk;
}

void Clear(ImageBgra* out) {
  out->width = out->height = out->stride = 0;
  out->pixels.clear();
}

// Measuring and drawing both take their font from here, so that a measured box suits the drawn
// text.
QFont MakeFont(const TextRasterFont& f) {
  const QString family = QString::fromUtf16(f.family.data(), static_cast<qsizetype>(f.family.size()));
  QFont font;
  if (!family.isEmpty() && QFontDatabase::hasFamily(family)) {
    font = QFont(family);
  } else {
    font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setStyleHint(QFont::SansSerif);
  }
  // Rounded to whole pixels, 15.5 to 16, and at least 1, because Qt takes no pixel size of 0.
  font.setPixelSize(std::max(1, static_cast<int>(std::lround(f.pixel_size))));
  font.setBold(f.bold);
  return font;
}

}  // namespace

// Runs its body once; threads that come meanwhile wait. The allocation limit is in MiB, 512 / 3
// rounded down to 170, and holds for every QImageReader of the process.
bool EnsureImageCodecs() {
  std::call_once(g_codec_once, [] {
    // Loads the format plug-ins here, on the calling thread.
    const QList<QByteArray> formats = QImageReader::supportedImageFormats();
    // One decoder image may take its share of the memory limit.
    QImageReader::setAllocationLimit(static_cast<int>((kMaxDecodedImageBytes / kImageDecodeCopies) >> 20));
    g_codecs_ready.store(formats.contains("png"));
  });
  return g_codecs_ready.load();
}

ImageCodecStatus DecodeImageFile(std::string_view path, ImageBgra* out) {
  if (out == nullptr) return ImageCodecStatus::kInvalidParameter;
  Clear(out);
  if (path.empty()) return ImageCodecStatus::kInvalidParameter;
  EnsureImageCodecs();
  QImageReader reader(QString::fromUtf8(path.data(), static_cast<qsizetype>(path.size())));
  // The content decides, not the extension: a JPEG named .png still decodes.
  reader.setDecideFormatFromContent(true);
  ImageCodecStatus status = Decode(&reader, out);
  if (status != ImageCodecStatus::kOk) Clear(out);
  return status;
}

// The caller's bytes must stay unchanged until the call returns. `bytes`, `buffer` and `reader`
// each refer to the one before, so they are declared in this order and destroyed in reverse.
ImageCodecStatus DecodeImageMemory(const std::uint8_t* data, std::size_t size, ImageBgra* out) {
  if (out == nullptr) return ImageCodecStatus::kInvalidParameter;
  Clear(out);
  if (data == nullptr || size == 0 || size > static_cast<std::size_t>(INT32_MAX))
    return ImageCodecStatus::kInvalidParameter;
  EnsureImageCodecs();
  // The reader works on a view of the caller's bytes; nothing is copied.
  QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  QBuffer buffer(&bytes);
  if (!buffer.open(QIODevice::ReadOnly)) return ImageCodecStatus::kInvalidParameter;
  QImageReader reader(&buffer);
  ImageCodecStatus status = Decode(&reader, out);
  if (status != ImageCodecStatus::kOk) Clear(out);
  return status;
}

bool ReadImageFileSize(std::string_view path, int* width, int* height) {
  if (path.empty() || width == nullptr || height == nullptr) return false;
  EnsureImageCodecs();
  QImageReader reader(QString::fromUtf8(path.data(), static_cast<qsizetype>(path.size())));
  reader.setDecideFormatFromContent(true);
  return DeclaredSize(&reader, width, height);
}

bool ReadImageMemorySize(const std::uint8_t* data, std::size_t size, int* width, int* height) {
  if (data == nullptr || size == 0 || size > static_cast<std::size_t>(INT32_MAX) || width == nullptr ||
      height == nullptr) {
    return false;
  }
  EnsureImageCodecs();
  QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  QBuffer buffer(&bytes);
  if (!buffer.open(QIODevice::ReadOnly)) return false;
  QImageReader reader(&buffer);
  return DeclaredSize(&reader, width, height);
}

namespace {

// Keeps the low 16 bits, low byte first: 54 (0x36) becomes 36 00.
void PutLe16(std::vector<std::uint8_t>* out, std::uint32_t v) {
  out->push_back(static_cast<std::uint8_t>(v));
  out->push_back(static_cast<std::uint8_t>(v >> 8));
}

void PutLe32(std::vector<std::uint8_t>* out, std::uint32_t v) {
  PutLe16(out, v & 0xFFFFu);
  PutLe16(out, v >> 16);
}

}  // namespace

// Builds the file in memory: 14 bytes of file header, 40 of info header, then the rows without
// gaps. A 2 x 2 picture has rows of 8 bytes, 16 bytes of pixels and a file of 70.
bool WriteBmpFile(std::string_view path, int width, int height, const std::uint8_t* pixels, int stride) {
  if (path.empty() || width <= 0 || height <= 0 || pixels == nullptr || stride <= 0) return false;
  const std::uint32_t row = static_cast<std::uint32_t>(width) * 4;
  const std::uint32_t size = row * static_cast<std::uint32_t>(height);
  std::vector<std::uint8_t> file;
  file.reserve(54 + size);
  file.push_back('B');
  file.push_back('M');
  // File size, a reserved field, the offset of the pixels, then the info header's own size.
  PutLe32(&file, 54 + size);
  PutLe32(&file, 0);
  PutLe32(&file, 54);
  PutLe32(&file, 40);
  PutLe32(&file, static_cast<std::uint32_t>(width));
  PutLe32(&file, static_cast<std::uint32_t>(-height));  // negative: rows from the top
  // One colour plane, 32 bits a pixel, no compression.
  PutLe16(&file, 1);
  PutLe16(&file, 32);
  PutLe32(&file, 0);
  PutLe32(&file, size);
  // Horizontal and vertical resolution, colours used and important colours: 0 leaves them
  // unspecified.
  for (int i = 0; i < 4; ++i) PutLe32(&file, 0);
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* src = pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(stride);
    file.insert(file.end(), src, src + row);
  }
  return WriteWholeFile(path, file.data(), file.size());
}

// On failure `out` is left empty. The stride may exceed 4 x width, but `pixels` must hold stride x
// height bytes, the padding of the last row included.
bool EncodePng(const ImageBgra& image, std::vector<std::uint8_t>* out, PngPacking packing) {
  if (out == nullptr) return false;
  out->clear();
  if (!SizeAllowed(image.width, image.height) || image.stride < image.width * 4 ||
      image.pixels.size() < static_cast<std::size_t>(image.stride) * static_cast<std::size_t>(image.height))
    return false;
  // A view of the caller's pixels, not a copy; `image` has to outlive it.
  const QImage view(image.pixels.data(), image.width, image.height, image.stride, QImage::Format_ARGB32);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  // Qt's PNG quality q packs at zlib level (100 - q) * 9 / 91: 89 is level 1.
  const int quality = packing == PngPacking::kFast ? 89 : -1;
  if (!buffer.open(QIODevice::WriteOnly) || !view.save(&buffer, "PNG", quality)) return false;
  out->assign(bytes.begin(), bytes.end());
  return true;
}

bool EncodePngOpaque(const ImageBgra& image, std::vector<std::uint8_t>* out) {
  if (out == nullptr) return false;
  out->clear();
  if (!SizeAllowed(image.width, image.height) || image.stride < image.width * 4 ||
      image.pixels.size() < static_cast<std::size_t>(image.stride) * static_cast<std::size_t>(image.height))
    return false;
  // Format_RGB32 reads the same bytes but ignores the alpha, so colours are kept unblended: a
  // fully transparent red pixel is saved as red.
  const QImage view(image.pixels.data(), image.width, image.height, image.stride, QImage::Format_RGB32);
  const QImage rgb = view.convertToFormat(QImage::Format_RGB888);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  if (rgb.isNull() || !buffer.open(QIODevice::WriteOnly)) return false;
  QImageWriter writer(&buffer, "PNG");
  if (!writer.write(rgb)) return false;
  out->assign(bytes.begin(), bytes.end());
  return !out->empty();
}

bool CanRasterText() { return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr; }

// The box is the text's advance by the font's line height, both rounded up, so 41.2 becomes 42.
// Empty text gives a width of 1. Without a GUI application both sizes are 0.
bool MeasureTextBox(const TextRasterFont& font, std::u16string_view text, int* width, int* height) {
  if (width == nullptr || height == nullptr) return false;
  *width = *height = 0;
  if (!CanRasterText()) return false;
  const QFontMetricsF metrics(MakeFont(font));
  const QString s = QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
  *width = std::max(1, static_cast<int>(std::ceil(metrics.horizontalAdvance(s))));
  *height = std::max(1, static_cast<int>(std::ceil(metrics.height())));
  return true;
}

bool RasterText(const TextRasterFont& font, std::u16string_view text, int width, int height,
                const std::vector<TextRasterDraw>& draws, std::vector<std::uint8_t>* rgba) {
  if (rgba == nullptr) return false;
  rgba->clear();
  if (!CanRasterText() || !SizeAllowed(width, height)) return false;
  QImage canvas(width, height, QImage::Format_ARGB32_Premultiplied);
  if (canvas.isNull()) return false;
  canvas.fill(Qt::transparent);
  const QString s = QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
  {
    // The inner scope ends the painting before the canvas is converted.
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.setRenderHint(QPainter::Antialiasing, true);
    const QFont qfont = MakeFont(font);
    painter.setFont(qfont);
    // drawText takes the baseline, while d.y is the top of the box: y 10 with an ascent of 12.5
    // draws at 22.5.
    const qreal ascent = QFontMetricsF(qfont).ascent();
    for (const TextRasterDraw& d : draws) {
      // fromRgba keeps the alpha; a QColor made straight from the number would be opaque.
      painter.setPen(QColor::fromRgba(d.argb));
      painter.drawText(QPointF(d.x, d.y + ascent), s);
    }
  }
  // Divides the alpha out of the colours again; this format has R G B A bytes in memory on any
  // host.
  const QImage straight = canvas.convertToFormat(QImage::Format_RGBA8888);
  if (straight.isNull()) return false;
  const std::size_t row_bytes = static_cast<std::size_t>(width) * 4;
  rgba->resize(row_bytes * static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y) std::memcpy(rgba->data() + row_bytes * y, straight.constScanLine(y), row_bytes);
  return true;
}

}  // namespace torvex
