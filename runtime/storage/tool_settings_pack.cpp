#include "runtime/storage/tool_settings_pack.h"

#include <cstdint>

#include "platform/files.h"
#include "runtime/storage/pack_source.h"
#include "runtime/storage/storage_private.h"

namespace torvex {

std::optional<std::string> ReadToolSettingsConfig(std::string_view folder,
                                                  const std::vector<std::u16string>& pass_phrases) {
  PackSource source;
  bool opened = false;
  for (const std::u16string& pass : pass_phrases) {
    if (source.Open(folder, "Kelvane", pass)) {
      opened = true;
      break;
    }
  }
  std::vector<std::uint8_t> bytes;
  if (opened && source.ReadBytes(u"Config.txt", &bytes) && !bytes.empty()) {
    return std::string(bytes.begin(), bytes.end());
  }
  if (!opened && FileExists(MakeLongPath(source.pack_path()))) {
    const std::string pack = MakeLongPath(source.pack_path());
    PackLog("[PackArchive] 設定ツールのパックを開けません（鍵が合いません）: %s", pack.c_str());
  }
  if (source.ReadLooseBytes(u"Config.txt", &bytes)) return std::string(bytes.begin(), bytes.end());
  return std::nullopt;
}

}  // namespace torvex
