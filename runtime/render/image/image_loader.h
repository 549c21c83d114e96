// Image loading: any image of the game, from the packs ("pack:///<entry>")
// or from disk, VKC or a common format, into BGRA32 pixels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/image_codec.h"

namespace torvex {

/// Counters of successful VKC loads through LoadImage, reported and zeroed
/// by the asset-batch summary. Main thread only.
struct ImageLoadStats {
  int count = 0;
  double resolve_ms = 0.0;
  double read_ms = 0.0;
  double convert_ms = 0.0;
  std::uint64_t bytes = 0;
};
ImageLoadStats& GetImageLoadStats();
/// Writes "[枠の画像] <label> N枚 合計..ms（解決.. 読み.. 変換..）..MB" through
/// DiagLog when at least one image was counted, then zeroes the counters.
void WriteImageLoadSummary(std::string_view label);

/// How a picture refused for its size is told: its size and the side or
/// pixel limit it passes ("画像が大きすぎます: 30000x30000（一辺は 16384 まで）").
std::string ImageTooLargeText(int width, int height);
/// After the decode of a resolved disk or "pack:///" path failed: that text
/// when the picture's header declares a size beyond the decoders' limits,
/// else empty (VKC pictures, unreadable headers, pictures within them).
std::string DescribeTooLargeImage(const std::string& path);

/// Per-kind default extension (image, bgm, se, voice, movie, systemscript,
/// scenarioscript, macro; the kind in any case). Unknown kinds answer a
/// shared empty string. Main thread only.
const std::string& GetExtensionOfKind(std::string_view kind);
/// System.setExtension: stores the extension lower-cased without dots;
/// false for an unknown kind.
bool SetExtensionOfKind(std::string_view kind, std::string_view extension);
/// Restores the default extensions (tests).
void ResetExtensionsOfKinds();

/// Makes the common-format decoders ready; true once they are. Called on the
/// main thread before any other thread decodes a non-VKC image.
bool EnsureImageDecoders();

/// Loads a script asset name (with or without extension), an absolute path
/// or a "pack:///" path into an owned image. `resolved_path` gets the path
/// that was opened. On failure every output is empty or 0.
bool LoadImage(const std::string& path, std::string* resolved_path, std::unique_ptr<ImageBgra>* image,
               unsigned* width, unsigned* height);

/// Decodes an already resolved disk or "pack:///" path into BGRA32 pixels
/// (rows from the top, straight alpha). On failure the outputs are empty/0.
bool LoadBitmapBgra32(const std::string& path, std::vector<std::uint8_t>* pixels, int* width, int* height,
                      int* stride);

/// Codes reported by the guarded calls when the decoder threw.
inline constexpr std::uint32_t kImageExceptionOutOfMemory = 0xC0000017u;
inline constexpr std::uint32_t kImageExceptionOther = 0xE0000001u;

/// VKCLoader calls under a guard that turns an exception into a failure with
/// its code (0 when none) and address (null when unknown).
bool LoadVkcFileGuarded(const std::string& path, std::vector<std::uint8_t>* pixels, int* width, int* height,
                        int* stride, std::uint32_t* exception_code, const void** exception_address);
bool LoadVkcMemoryGuarded(const std::uint8_t* data, std::size_t size, std::vector<std::uint8_t>* pixels, int* width,
                          int* height, int* stride, std::uint32_t* exception_code, const void** exception_address);
/// Copies width x 4 bytes a row from the source into the bitmap's rows (the
/// bitmap must be width x height already); guarded like the decoders.
bool BitmapCopyPixels(ImageBgra* bitmap, const std::uint8_t* source, int source_stride, int width, int height,
                      std::uint32_t* exception_code);

/// True for "pack:///" followed by at least one character.
bool IsPackPath(std::string_view path);

}  // namespace torvex
