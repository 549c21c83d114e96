#include "runtime/render/image/named_images.h"

#include <algorithm>
#include <cstdio>

#include "platform/clock.h"
#include "platform/files.h"
#include "platform/image_codec.h"
#include "platform/pump.h"
#include "platform/text.h"
#include "runtime/core/diag_log.h"
#include "runtime/render/texture_registry.h"
#include "runtime/storage/path_forms.h"
#include "runtime/render/image/image_loader.h"
#include "runtime/render/image/image_preload.h"
#include "runtime/render/image/texture_sink.h"
#include "runtime/render/image/vkc_loader.h"
#include "runtime/core/debug_log.h"
#include "runtime/storage/asset_bytes.h"
#include "runtime/storage/pack_archive.h"
#include "runtime/storage/storage_resolver.h"

namespace torvex {
namespace {

constexpr int kPreloadWaitMs = 1500;
constexpr double kSlowDecodeMs = 40.0;

void TaggedLine(const char* tag, const std::string& text) {
  std::string line = "[";
  line += tag != nullptr ? tag : "";
  line += "] ";
  line += text;
  line += '\n';
  DebugLog(line);
}

MissingImageReporter& MissingReporter() {
  static MissingImageReporter reporter;
  return reporter;
}

OversizeImageReporter& OversizeReporter() {
  static OversizeImageReporter reporter;
  return reporter;
}

// A resolved path as the game names it: a pack entry's name (with
// slashes), a disk file below the data root from there.
std::string GameNameOfPath(const std::string& path) {
  if (IsPackPath(path))
    return StripDataFolderPrefix(std::string_view(path).substr(std::string_view("pack:///").size()));
  const std::string root = MakeLongPath(WideToUtf8(StorageResolver::Instance().DataRootFolder()));
  if (!root.empty() && path.size() > root.size() && EqualsNoCase(std::string_view(path).substr(0, root.size()), root))
    return path.substr(root.size());
  return path;
}

// After a decode that failed: a picture refused for its size is told.
void TellIfTooLarge(const std::string& path) {
  if (IsOffPumpThread()) return;
  const std::string reason = DescribeTooLargeImage(path);
  if (reason.empty()) return;
  const std::string text = reason + ": " + GameNameOfPath(path);
  if (OversizeReporter() && OversizeReporter()(text)) return;
  DebugLog("[画像] " + text + "\n");
}

std::size_t LastSeparator(std::string_view name) { return name.find_last_of("/\\"); }

}  // namespace

bool ResolveScriptImageName(const std::string& name, std::string* resolved) {
  StorageResolver& resolver = StorageResolver::Instance();
  const std::string& extension = GetExtensionOfKind("image");
  resolved->clear();
  if (name.find('.') == std::string::npos && !extension.empty()) resolver.ResolvePath(name + "." + extension, resolved);
  if (resolved->empty()) resolver.ResolvePath(name, resolved);
  return !resolved->empty();
}

namespace {

bool LoadTaggedCommon(const std::string& name, const char* tag, std::vector<std::uint8_t>* pixels, int* width,
                      int* height, int* stride) {
  pixels->clear();
  *width = *height = *stride = 0;
  if (name.empty()) return false;
  std::string resolved;
  if (!ResolveScriptImageName(name, &resolved)) {
    TaggedLine(tag, "FAILED: リソースが見つかりません: " + name);
    if (MissingReporter()) MissingReporter()(name);
    return false;
  }
  if (!IsVkcPath(resolved) && !EnsureImageDecoders()) {
    TaggedLine(tag, "FAILED: GDI+初期化失敗: " + name);
    return false;
  }
  if (!LoadImageCachedBgra32(resolved, pixels, width, height, stride)) {
    TaggedLine(tag, "FAILED: ビットマップ読み込み失敗: " + name);
    return false;
  }
  return true;
}

}  // namespace

void SetMissingImageReporter(MissingImageReporter reporter) { MissingReporter() = std::move(reporter); }
void SetOversizeImageReporter(OversizeImageReporter reporter) { OversizeReporter() = std::move(reporter); }

bool LoadImageCachedBgra32(const std::string& path, std::vector<std::uint8_t>* pixels, int* width, int* height,
                           int* stride) {
  preload::ImagePreloadStore& store = WinImagePreload::Store();
  if (!path.empty() && store.HasEntries()) {
    preload::ImagePreloadStore::Image image;
    if (store.Take(PreloadCacheKey(path), &image, kPreloadWaitMs)) {
      *pixels = std::move(image.pixels);
      *width = image.width;
      *height = image.height;
      *stride = image.stride;
      return true;
    }
  }
  if (WinImagePreload::IsWorkerThread()) return LoadBitmapBgra32(path, pixels, width, height, stride);

  const std::uint64_t start_us = NowUs();
  const bool ok = LoadBitmapBgra32(path, pixels, width, height, stride);
  if (!ok) TellIfTooLarge(path);
  const std::uint64_t end_us = NowUs();
  const double ms = end_us > start_us ? static_cast<double>(end_us - start_us) / 1000.0 : 0.0;
  if (ok && ms >= kSlowDecodeMs) {
    char line[320];
    std::snprintf(line, sizeof(line), "[絵の読み込み] その場で解いた: %s %dx%d %.0fms（Preload・preload 命令で先に読める）",
                  GetFileName(path).c_str(), *width, *height, ms);
    DiagLog::Write(line);
  }
  return ok;
}

bool LoadTaggedPixels(const std::string& name, const char* tag, std::vector<std::uint8_t>* pixels, int* width,
                      int* height, int* stride) {
  return LoadTaggedCommon(name, tag, pixels, width, height, stride);
}

bool LoadTaggedTexture(const std::string& name, const char* tag, bool track, int* texture_id, int* width,
                       int* height) {
  *texture_id = *width = *height = 0;
  std::vector<std::uint8_t> pixels;
  int w = 0, h = 0, stride = 0;
  if (!LoadTaggedCommon(name, tag, &pixels, &w, &h, &stride)) return false;
  ImageTextureSink* sink = GetImageTextureSink();
  const int id = sink != nullptr ? sink->CreateSystemUiTextureFromBgra32(pixels.data(), w, h, stride) : 0;
  pixels = {};
  if (id <= 0) {
    TaggedLine(tag, "FAILED: テクスチャ作成失敗: " + name + " (" + std::to_string(w) + "x" + std::to_string(h) + ")");
    return false;
  }
  TaggedLine(tag, "OK: " + name + " texId=" + std::to_string(id) + " " + std::to_string(w) + "x" + std::to_string(h));
  if (track) TrackTextureResource(id, name, w, h);
  *texture_id = id;
  *width = w;
  *height = h;
  return true;
}

bool HasFileExtension(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot + 1 == name.size()) return false;
  const std::size_t sep = LastSeparator(name);
  return sep == std::string_view::npos || dot > sep;
}

std::vector<std::string> ImageCandidateNames(const std::string& name, const std::string& preferred_extension) {
  if (name.empty()) return {};
  const std::string extension = preferred_extension.empty() ? ".vkc" : preferred_extension;
  const bool has_extension = HasFileExtension(name);
  const std::string stem = has_extension ? name.substr(0, name.rfind('.')) : name;
  std::vector<std::string> out{name};
  if (stem + extension != name) out.push_back(stem + extension);
  if (has_extension) out.push_back(stem);
  return out;
}

bool ResolveMotionImagePath(const std::string& name, std::string* path) {
  path->clear();
  StorageResolver& resolver = StorageResolver::Instance();
  if (!IsSafeRelativePath(name) && !resolver.IsPathAllowed(name)) {
    ReportRefusedAssetName("モーションの絵", name);
    return false;
  }
  const std::string& setting = GetExtensionOfKind("image");
  const std::string extension = setting.empty() ? std::string() : "." + setting;
  for (const std::string& candidate : ImageCandidateNames(name, extension)) {
    if (IsPackPath(candidate)) {
      if (PackArchive::Instance().Exists(std::string_view(candidate).substr(8))) {
        *path = candidate;
        return true;
      }
    } else if (FileExists(candidate) && !DirectoryExists(candidate)) {
      *path = candidate;
      return true;
    }
    std::string resolved;
    if (resolver.ResolvePath(candidate, &resolved)) {
      *path = resolved;
      return true;
    }
  }
  return false;
}

bool ResolveOverlayImage(const std::string& name, std::string* path) {
  path->clear();
  if (name.empty()) return false;
  StorageResolver& resolver = StorageResolver::Instance();
  const std::size_t dot = name.rfind('.');
  const std::size_t sep = LastSeparator(name);
  if (dot != std::string::npos && (sep == std::string::npos || dot > sep)) return resolver.ResolveOverlayFile(name, path);
  std::vector<std::string> tries;
  const std::string& setting = GetExtensionOfKind("image");
  if (!setting.empty()) tries.push_back(name + "." + setting);
  for (const char* ext : {".vkc", ".png"}) {
    const std::string candidate = name + ext;
    if (std::find(tries.begin(), tries.end(), candidate) == tries.end()) tries.push_back(candidate);
  }
  for (const std::string& candidate : tries) {
    if (resolver.ResolveOverlayFile(candidate, path)) return true;
  }
  path->clear();
  return false;
}

}  // namespace torvex
