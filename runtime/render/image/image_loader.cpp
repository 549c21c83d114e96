#include "runtime/render/image/image_loader.h"

#include <array>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>

#include "platform/clock.h"
#include "platform/debug_output.h"
#include "platform/files.h"
#include "platform/text.h"
#include "runtime/core/diag_log.h"
#include "runtime/render/image/image_private.h"
#include "runtime/render/image/texture_sink.h"
#include "runtime/render/image/vkc_loader.h"
#include "runtime/core/debug_log.h"
#include "runtime/storage/pack_archive.h"
#include "runtime/storage/storage_resolver.h"

namespace torvex {
namespace {

constexpr std::string_view kPackScheme = "pack:///";

struct KindExtension {
  const char* kind;
  const char* default_extension;
};
constexpr std::array<KindExtension, 8> kKindExtensions = {{{"image", "png"},
                                                           {"bgm", "wav"},
                                                           {"se", "wav"},
                                                           {"voice", "wav"},
                                                           {"movie", "mp4"},
                                                           {"systemscript", "txt"},
                                                           {"scenarioscript", "txt"},
                                                           {"macro", "txt"}}};

struct ExtensionSettings {
  std::array<std::string, kKindExtensions.size()> values;
  std::string empty;
  ExtensionSettings() { Reset(); }
  void Reset() {
    for (std::size_t i = 0; i < values.size(); ++i) values[i] = kKindExtensions[i].default_extension;
  }
};

ExtensionSettings& Extensions() {
  static ExtensionSettings s_settings;
  return s_settings;
}

int KindIndex(std::string_view kind) {
  const std::string lower = AsciiToLower(kind);
  for (std::size_t i = 0; i < kKindExtensions.size(); ++i) {
    if (lower == kKindExtensions[i].kind) return static_cast<int>(i);
  }
  return -1;
}

ImageLoadStats g_stats;

void Out(std::string text) {
  text += '\n';
  DebugOut(text);
}

// Author-facing lines go to the script debug log.
void AuthorLog(std::string text) {
  text += '\n';
  DebugLog(text);
}

// After a decode refused for its size: the line that gives the picture's
// size and the limit it passes.
void LogTooLarge(bool known, int width, int height) {
  if (known) AuthorLog("[画像] " + ImageTooLargeText(width, height));
}

std::string PackRest(std::string_view path) { return std::string(path.substr(kPackScheme.size())); }

bool ReadPackEntry(std::string_view rest, std::vector<std::uint8_t>* out) {
  out->clear();
  return PackArchive::Instance().GetFileData(rest, out) && !out->empty();
}

double SpanMs(std::uint64_t from_us, std::uint64_t to_us) {
  return to_us > from_us ? static_cast<double>(to_us - from_us) / 1000.0 : 0.0;
}

void ClearPixels(std::vector<std::uint8_t>* pixels, int* width, int* height, int* stride) {
  pixels->clear();
  *width = *height = *stride = 0;
}

// Copies a decoded common-format image into the caller's outputs.
bool TakeDecoded(ImageBgra&& image, std::vector<std::uint8_t>* pixels, int* width, int* height, int* stride) {
  if (image.width < 1 || image.height < 1 || image.pixels.empty()) return false;
  *pixels = std::move(image.pixels);
  *width = image.width;
  *height = image.height;
  *stride = image.stride;
  return true;
}

// Resolves a script asset name, trying the default image extension first
// for names without a dot.
bool ResolveImageName(const std::string& name, std::string* resolved) {
  StorageResolver& resolver = StorageResolver::Instance();
  const std::string& extension = GetExtensionOfKind("image");
  if (name.find('.') == std::string::npos && !extension.empty()) {
    if (resolver.ResolvePath(name + "." + extension, resolved) && !resolved->empty()) return true;
  }
  return resolver.ResolvePath(name, resolved) && !resolved->empty();
}

template <typename Decode>
bool Guarded(Decode&& decode, std::uint32_t* code) {
  try {
    return decode();
  } catch (const std::bad_alloc&) {
    *code = kImageExceptionOutOfMemory;
  } catch (...) {
    *code = kImageExceptionOther;
  }
  return false;
}

}  // namespace

ImageLoadStats& GetImageLoadStats() { return g_stats; }

std::string ImageTooLargeText(int width, int height) {
  const std::string size = std::to_string(width) + "x" + std::to_string(height);
  if (width > kMaxDecodedImageSide || height > kMaxDecodedImageSide)
    return "画像が大きすぎます: " + size + "（一辺は " + std::to_string(kMaxDecodedImageSide) + " まで）";
  return "画像が大きすぎます: " + size + " は " +
         std::to_string(static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height)) + " 画素（" +
         std::to_string(kMaxDecodedImagePixels) + " 画素まで）";
}

std::string DescribeTooLargeImage(const std::string& path) {
  if (path.empty() || IsVkcPath(path)) return {};
  int width = 0, height = 0;
  bool known = false;
  if (IsPackPath(path)) {
    std::vector<std::uint8_t> bytes;
    known = ReadPackEntry(PackRest(path), &bytes) && ReadImageMemorySize(bytes.data(), bytes.size(), &width, &height);
  } else {
    known = ReadImageFileSize(MakeLongPath(path), &width, &height);
  }
  if (!known || width < 1 || height < 1) return {};
  const bool over_side = width > kMaxDecodedImageSide || height > kMaxDecodedImageSide;
  const bool over_pixels =
      static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) > kMaxDecodedImagePixels;
  return over_side || over_pixels ? ImageTooLargeText(width, height) : std::string();
}

void WriteImageLoadSummary(std::string_view label) {
  ImageLoadStats& s = g_stats;
  if (s.count >= 1) {
    char line[320];
    const std::string label_text(label);
    std::snprintf(line, sizeof(line), "[枠の画像] %s %d枚 合計%.0fms（解決%.0f 読み%.0f 変換%.0f）%.1fMB",
                  label_text.c_str(), s.count, s.resolve_ms + s.read_ms + s.convert_ms, s.resolve_ms, s.read_ms,
                  s.convert_ms, static_cast<double>(s.bytes) / (1024.0 * 1024.0));
    DiagLog::Write(line);
  }
  s = ImageLoadStats{};
}

const std::string& GetExtensionOfKind(std::string_view kind) {
  ExtensionSettings& settings = Extensions();
  const int index = KindIndex(kind);
  if (index < 0) {
    settings.empty.clear();
    return settings.empty;
  }
  return settings.values[static_cast<std::size_t>(index)];
}

bool SetExtensionOfKind(std::string_view kind, std::string_view extension) {
  const int index = KindIndex(kind);
  if (index < 0) return false;
  std::string value;
  for (char c : AsciiToLower(extension)) {
    if (c != '.') value += c;
  }
  Extensions().values[static_cast<std::size_t>(index)] = std::move(value);
  return true;
}

void ResetExtensionsOfKinds() { Extensions().Reset(); }

bool EnsureImageDecoders() { return EnsureImageCodecs(); }

bool IsPackPath(std::string_view path) {
  return path.size() > kPackScheme.size() && path.substr(0, kPackScheme.size()) == kPackScheme;
}

bool LoadVkcFileGuarded(const std::string& path, std::vector<std::uint8_t>* pixels, int* width, int* height,
                        int* stride, std::uint32_t* exception_code, const void** exception_address) {
  *exception_code = 0;
  *exception_address = nullptr;
  const bool ok = Guarded([&] { return VKCLoader::LoadFromFile(path, pixels, width, height, stride); },
                          exception_code);
  if (*exception_code != 0) {
    ClearPixels(pixels, width, height, stride);
    char text[512];
    std::snprintf(text, sizeof(text),
                  "[LoadImage] SEH exception in VKCLoader::LoadFromFile!\n  Code: 0x%08" PRIX32 "  Address: 0x%p\n",
                  *exception_code, *exception_address);
    DebugOut(text);
  }
  return ok;
}

bool LoadVkcMemoryGuarded(const std::uint8_t* data, std::size_t size, std::vector<std::uint8_t>* pixels, int* width,
                          int* height, int* stride, std::uint32_t* exception_code, const void** exception_address) {
  *exception_code = 0;
  *exception_address = nullptr;
  const bool ok = Guarded([&] { return VKCLoader::LoadFromMemory(data, size, pixels, width, height, stride); },
                          exception_code);
  if (*exception_code != 0) {
    ClearPixels(pixels, width, height, stride);
    char text[512];
    std::snprintf(text, sizeof(text),
                  "[LoadImage] SEH exception in VKCLoader::LoadFromMemory!\n  Code: 0x%08" PRIX32 "  Address: 0x%p\n",
                  *exception_code, *exception_address);
    DebugOut(text);
  }
  return ok;
}

bool BitmapCopyPixels(ImageBgra* bitmap, const std::uint8_t* source, int source_stride, int width, int height,
                      std::uint32_t* exception_code) {
  *exception_code = 0;
  const bool ok = Guarded(
      [&] {
        if (bitmap == nullptr || source == nullptr || width < 1 || height < 1 || bitmap->width != width ||
            bitmap->height != height || source_stride < width * 4 ||
            bitmap->pixels.size() < static_cast<std::size_t>(bitmap->stride) * static_cast<std::size_t>(height))
          return false;
        const std::size_t row = static_cast<std::size_t>(width) * 4;
        for (int y = 0; y < height; ++y) {
          std::memcpy(bitmap->pixels.data() + static_cast<std::size_t>(y) * bitmap->stride,
                      source + static_cast<std::size_t>(y) * source_stride, row);
        }
        return true;
      },
      exception_code);
  if (*exception_code != 0) {
    char text[256];
    std::snprintf(text, sizeof(text), "[LoadImage] SEH exception in BitmapCopyPixels!\n  Code: 0x%08" PRIX32 "\n",
                  *exception_code);
    DebugOut(text);
  }
  return ok;
}

bool LoadImage(const std::string& path, std::string* resolved_path, std::unique_ptr<ImageBgra>* image,
               unsigned* width, unsigned* height) {
  const std::uint64_t start_us = NowUs();
  Out("[LoadImage] begin: " + path);
  resolved_path->clear();
  Out("[LoadImage] checkpoint: outImg.reset()");
  image->reset();
  *width = *height = 0;
  if (path.empty()) return false;

  Out("[LoadImage] checkpoint: ResolvePath");
  std::string resolved;
  if (!ResolveImageName(path, &resolved)) {
    AuthorLog("[画像] パス解決失敗: " + path);
    return false;
  }
  const std::uint64_t resolve_end_us = NowUs();

  Out("[LoadImage] checkpoint: EnsureGdiplus");
  if (!EnsureImageDecoders()) {
    AuthorLog("[画像] GDI+ 初期化失敗");
    return false;
  }

  if (IsVkcPath(resolved)) {
    Out("[LoadImage] checkpoint: VKC detected");
    std::vector<std::uint8_t> pixels;
    int w = 0, h = 0, stride = 0;
    std::uint32_t code = 0;
    const void* address = nullptr;
    bool ok = false;
    if (IsPackPath(resolved)) {
      std::vector<std::uint8_t> bytes;
      if (ReadPackEntry(PackRest(resolved), &bytes))
        ok = LoadVkcMemoryGuarded(bytes.data(), bytes.size(), &pixels, &w, &h, &stride, &code, &address);
    } else {
      ok = LoadVkcFileGuarded(resolved, &pixels, &w, &h, &stride, &code, &address);
    }
    if (!ok) {
      if (code != 0) {
        char text[256];
        std::snprintf(text, sizeof(text), "[LoadImage] VKC decode crashed: SEH 0x%08" PRIX32 " at %p", code, address);
        Out(text);
        AuthorLog(text);
      }
      AuthorLog("[画像] VKC デコード失敗: " + path);
      return false;
    }
    const std::uint64_t decode_end_us = NowUs();
    Out("[LoadImage] checkpoint: VKC decoded " + std::to_string(w) + "x" + std::to_string(h) +
        " stride=" + std::to_string(stride) + " bgra=" + std::to_string(pixels.size()));
    if (w < 1 || h < 1 || stride < 1 || pixels.empty()) {
      AuthorLog("[画像] VKC 不正な画像サイズ: " + path);
      return false;
    }
    Out("[LoadImage] checkpoint: creating Bitmap");
    auto bitmap = std::make_unique<ImageBgra>();
    const std::size_t byte_count = pixels.size();
    if (stride == w * 4) {
      // The decoder's rows are already the bitmap's layout: take them over.
      bitmap->pixels = std::move(pixels);
    } else {
      try {
        bitmap->pixels.resize(static_cast<std::size_t>(w) * 4 * static_cast<std::size_t>(h));
      } catch (const std::bad_alloc&) {
        AuthorLog("[画像] Bitmap 確保失敗: " + path);
        return false;
      }
    }
    bitmap->width = w;
    bitmap->height = h;
    bitmap->stride = w * 4;
    if (stride != w * 4) {
      Out("[LoadImage] checkpoint: LockBits (SEH protected)");
      if (!BitmapCopyPixels(bitmap.get(), pixels.data(), stride, w, h, &code)) {
        if (code != 0) {
          char text[256];
          std::snprintf(text, sizeof(text), "[LoadImage] BitmapCopyPixels crashed: SEH 0x%08" PRIX32, code);
          Out(text);
          AuthorLog(text);
        }
        AuthorLog("[画像] LockBits/memcpy 失敗: " + path);
        return false;
      }
    }
    *width = static_cast<unsigned>(w);
    *height = static_cast<unsigned>(h);
    *resolved_path = resolved;
    *image = std::move(bitmap);
    const std::uint64_t end_us = NowUs();
    g_stats.resolve_ms += SpanMs(start_us, resolve_end_us);
    g_stats.read_ms += SpanMs(resolve_end_us, decode_end_us);
    g_stats.convert_ms += SpanMs(decode_end_us, end_us);
    g_stats.bytes += byte_count;
    g_stats.count += 1;
    Out("[LoadImage] done: " + path + " " + std::to_string(w) + "x" + std::to_string(h));
    return true;
  }

  Out("[LoadImage] checkpoint: GDI+ direct load");
  auto decoded = std::make_unique<ImageBgra>();
  if (!IsPackPath(resolved)) {
    const ImageCodecStatus status = DecodeImageFile(MakeLongPath(resolved), decoded.get());
    if (status != ImageCodecStatus::kOk) {
      AuthorLog("[画像] GDI+ 読み込み失敗: " + path + " status=" + std::to_string(static_cast<int>(status)));
      if (status == ImageCodecStatus::kTooLarge) {
        int w = 0, h = 0;
        LogTooLarge(ReadImageFileSize(MakeLongPath(resolved), &w, &h), w, h);
      }
      return false;
    }
    RecordImagePrefetch(resolved);
    *width = static_cast<unsigned>(decoded->width);
    *height = static_cast<unsigned>(decoded->height);
    *resolved_path = resolved;
    *image = std::move(decoded);
    Out("[LoadImage] done: " + path + " " + std::to_string(*width) + "x" + std::to_string(*height));
    return true;
  }
  std::vector<std::uint8_t> bytes;
  if (!ReadPackEntry(PackRest(resolved), &bytes)) {
    AuthorLog("[画像] pack file not found: " + path);
    return false;
  }
  const ImageCodecStatus pack_status = DecodeImageMemory(bytes.data(), bytes.size(), decoded.get());
  if (pack_status != ImageCodecStatus::kOk) {
    AuthorLog("[画像] GDI+ pack 読み込み失敗: " + path);
    if (pack_status == ImageCodecStatus::kTooLarge) {
      int w = 0, h = 0;
      LogTooLarge(ReadImageMemorySize(bytes.data(), bytes.size(), &w, &h), w, h);
    }
    return false;
  }
  *width = static_cast<unsigned>(decoded->width);
  *height = static_cast<unsigned>(decoded->height);
  *resolved_path = resolved;
  *image = std::move(decoded);
  Out("[LoadImage] done (pack): " + path + " " + std::to_string(*width) + "x" + std::to_string(*height));
  return true;
}

bool LoadBitmapBgra32(const std::string& path, std::vector<std::uint8_t>* pixels, int* width, int* height,
                      int* stride) {
  ClearPixels(pixels, width, height, stride);
  if (path.empty()) return false;
  std::uint32_t code = 0;
  const void* address = nullptr;

  if (IsPackPath(path)) {
    const std::string rest = PackRest(path);
    std::vector<std::uint8_t> bytes;
    if (!ReadPackEntry(rest, &bytes)) {
      Out("[LoadBitmapBgra32] pack file not found: " + rest);
      return false;
    }
    if (IsVkcPath(path)) {
      if (LoadVkcMemoryGuarded(bytes.data(), bytes.size(), pixels, width, height, stride, &code, &address))
        return true;
      Out("[LoadBitmapBgra32] VKC decode from pack failed: " + rest);
      return false;
    }
    if (!EnsureImageDecoders()) return false;
    ImageBgra image;
    if (DecodeImageMemory(bytes.data(), bytes.size(), &image) != ImageCodecStatus::kOk) return false;
    return TakeDecoded(std::move(image), pixels, width, height, stride);
  }

  if (IsVkcPath(path)) {
    if (VKCLoader::LoadFromFile(path, pixels, width, height, stride)) return true;
    if (!PackArchive::Instance().IsActive()) return false;
    std::string exe = GetExeDirectory();
    if (exe.empty() || (exe.back() != '/' && exe.back() != '\\')) exe += '/';
    if (exe.size() >= path.size() || !EqualsNoCase(std::string_view(path).substr(0, exe.size()), exe)) return false;
    std::vector<std::uint8_t> bytes;
    if (!ReadPackEntry(std::string_view(path).substr(exe.size()), &bytes)) return false;
    return LoadVkcMemoryGuarded(bytes.data(), bytes.size(), pixels, width, height, stride, &code, &address);
  }

  if (!EnsureImageDecoders()) return false;
  ImageBgra image;
  if (DecodeImageFile(MakeLongPath(path), &image) != ImageCodecStatus::kOk) return false;
  RecordImagePrefetch(path);
  return TakeDecoded(std::move(image), pixels, width, height, stride);
}

// ---- texture sink ----

namespace {
std::atomic<ImageTextureSink*> g_texture_sink{nullptr};
}  // namespace

void SetImageTextureSink(ImageTextureSink* sink) { g_texture_sink.store(sink, std::memory_order_release); }
ImageTextureSink* GetImageTextureSink() { return g_texture_sink.load(std::memory_order_acquire); }

}  // namespace torvex
