#include "runtime/storage/asset_bytes.h"

#include <cstdint>
#include <vector>

#include "platform/files.h"
#include "runtime/storage/pack_archive.h"
#include "runtime/storage/storage_resolver.h"

namespace torvex {

bool ReadAssetBytes(std::string_view path, std::string& out) {
  std::vector<std::uint8_t> raw;
  bool ok = PackArchive::Instance().IsActive() && PackArchive::Instance().GetFileData(path, &raw);
  if (!ok) ok = ReadResolvedAsset(path, &raw);
  if (ok) out.assign(raw.begin(), raw.end());
  return ok;
}

bool ReadResolvedAsset(std::string_view name, std::vector<std::uint8_t>* out) {
  std::string resolved;
  if (!StorageResolver::Instance().ResolvePath(name, &resolved) || resolved.empty()) return false;
  if (resolved.size() > 8 && resolved.rfind("pack:///", 0) == 0) {
    return PackArchive::Instance().GetFileData(std::string_view(resolved).substr(8), out);
  }
  return ReadWholeFile(resolved, out);
}

std::string StripDataFolderPrefix(std::string_view path) {
  std::string out(path);
  for (char& c : out) {
    if (c == '\\') c = '/';
  }
  if (out.size() > 6 && out.starts_with("data")) {
    std::size_t i = 4;
    while (i < out.size() && out[i] >= '0' && out[i] <= '9') ++i;
    if (i > 4 && i < out.size() && out[i] == '/') return out.substr(i + 1);
  }
  return out;
}

}  // namespace torvex
