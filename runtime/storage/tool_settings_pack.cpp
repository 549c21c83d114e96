#include "runtime/storage/tool_settings_pack.h"

#include <cstdint>

#include "platform/files.h"
#include "runtime/storage/pack_archive.h"
#include "runtime/storage/storage_private.h"

namespace torvex {

std::optional<std::string> ReadToolSettingsConfig(std::string_view folder,
                                                  const std::vector<std::u16string>& pass_phrases) {
  const std::string pack = MakeLongPath(JoinPath(folder, "Kelvane.taf"));
  std::vector<std::uint8_t> bytes;
  const int opened = ReadPackEntryWithPassPhrases(pack, pass_phrases, u"Config.txt", &bytes);
  if (opened >= 0 && !bytes.empty()) return std::string(bytes.begin(), bytes.end());
  if (opened == -2) PackLog("[PackArchive] 設定ツールのパックを開けません（鍵が合いません）: %s", pack.c_str());
  std::string text;
  if (ReadWholeFileText(JoinPath(folder, "Kelvane/Config.txt"), &text)) return text;
  return std::nullopt;
}

}  // namespace torvex
