// Image decoding of the common formats (PNG, JPEG, BMP, GIF, ...) into
// BGRA32 pixels, and text rasterising for the system graphics backend.
// Stands in for GDI+ and WIC; std types only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace torvex {

/// A decoded image: rows from the top, 4 bytes a pixel B G R A, straight
/// alpha, stride = 4 x width.
struct ImageBgra {
  int width = 0;
  int height = 0;
  int stride = 0;
  std::vector<std::uint8_t> pixels;
};

/// Outcome of a decode; the numbers appear in log lines.
enum class ImageCodecStatus : int {
  kOk = 0,
  kInvalidParameter = 2,
  kOutOfMemory = 3,
  kFileNotFound = 10,
  kUnknownFormat = 13,
  kInvalidData = 14,
  kTooLarge = 15,
};

/// Largest width or height a decode accepts: the largest texture side, so
/// no decoded image is too large to draw.
inline constexpr int kMaxDecodedImageSide = 16384;
/// Most memory a decode may hold for pixels (4 x width x height a copy).
inline constexpr std::uint64_t kMaxDecodedImageBytes = 0x20000000;  // 512 MiB
/// Copies of the pixels a decode holds at once (the decoder's frame, its
/// 32-bit conversion, the output), counted against kMaxDecodedImageBytes
/// from the declared size before any pixel is decoded.
inline constexpr std::uint64_t kImageDecodeCopies = 3;

/// Most pixels a decode accepts: the copies it holds fit
/// kMaxDecodedImageBytes together.
inline constexpr std::uint64_t kMaxDecodedImagePixels = kMaxDecodedImageBytes / (4 * kImageDecodeCopies);

/// Loads the decoders once; true when at least PNG can be decoded. Call on
/// the main thread before decoding on other threads.
bool EnsureImageCodecs();
/// Decodes a file (UTF-8 path, used as given). `out` is emptied first.
ImageCodecStatus DecodeImageFile(std::string_view path, ImageBgra* out);
/// Decodes file bytes held in memory. `out` is emptied first.
ImageCodecStatus DecodeImageMemory(const std::uint8_t* data, std::size_t size, ImageBgra* out);

/// How hard a PNG's data is packed: kFast packs it at zlib's quickest level
/// (larger files, the same pixels) for pictures written often and kept
/// briefly.
enum class PngPacking { kDefault, kFast };
/// The size a picture's header declares (for a GIF the larger of its
/// logical screen and its first frame), read without decoding: what a
/// decode that answered kTooLarge was refused for. False when the header
/// gives none.
bool ReadImageFileSize(std::string_view path, int* width, int* height);
bool ReadImageMemorySize(const std::uint8_t* data, std::size_t size, int* width, int* height);

/// Encodes BGRA32 pixels as PNG (with alpha); false on failure.
bool EncodePng(const ImageBgra& image, std::vector<std::uint8_t>* out, PngPacking packing = PngPacking::kDefault);
/// Encodes BGRA32 pixels as a 24-bit PNG: the alpha is dropped, as a saved
/// screen has none. False on failure.
bool EncodePngOpaque(const ImageBgra& image, std::vector<std::uint8_t>* out);
/// Writes a BMP of 32-bit top-down rows, `stride` bytes apart in `pixels`.
bool WriteBmpFile(std::string_view path, int width, int height, const std::uint8_t* pixels, int stride);

/// Font of a text raster: family (falls back to the generic sans-serif
/// family when missing), em size in pixels, weight.
struct TextRasterFont {
  std::u16string family;
  float pixel_size = 16.0f;
  bool bold = false;
};

/// One copy of the text drawn at (x, y) (top-left of its line box) in a
/// straight-alpha colour 0xAARRGGBB.
struct TextRasterDraw {
  int x = 0;
  int y = 0;
  std::uint32_t argb = 0xFF000000u;
};

/// True when text can be measured and drawn (a GUI application exists).
bool CanRasterText();
/// Size of the text's box in pixels (ceiling), each at least 1.
bool MeasureTextBox(const TextRasterFont& font, std::u16string_view text, int* width, int* height);
/// Draws the copies in order onto a transparent canvas of width x height
/// with anti-aliasing; `rgba` gets R G B A bytes, straight alpha, rows from
/// the top without gaps.
bool RasterText(const TextRasterFont& font, std::u16string_view text, int width, int height,
                const std::vector<TextRasterDraw>& draws, std::vector<std::uint8_t>* rgba);

}  // namespace torvex
