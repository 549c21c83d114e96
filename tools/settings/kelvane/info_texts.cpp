/*
 * Composes the tool-file status from the settings model, and finds and decodes the licence text
 * from disk. The licence takes two steps: FindLicenseFile yields a path and ReadLicenseText
 * decodes that file. Failures are reported as empty strings, not as errors.
 */
#include "tools/settings/kelvane/info_texts.h"

#include <cstdio>
#include <vector>

#include "platform/files.h"
#include "platform/text.h"
#include "tools/settings/kelvane/settings_model.h"

namespace torvex_tools::settings {

std::u16string ToolFilesStatus(const SettingsModel* model) {
  if (!model) return {};
  std::u16string out = u"\r\n■ このツールの設定ファイル\r\n\r\n";
  // For source 2 the keyed pack must be tested before the plain one, whose condition would match
  // it as well.
  if (model->ToolFilesSource == 1) out += u"・Kelvane フォルダから読んでいます。\r\n";
  else if (model->ToolFilesSource == 2 && model->ToolPackKeyed) out += u"・Kelvane.taf（作品の鍵で暗号化したパック）から読んでいます。\r\n";
  else if (model->ToolFilesSource == 2) out += u"・Kelvane.taf（パック）から読んでいます。\r\n";
  else out += u"・設定ファイルはありません（ツールの既定の文言・値で動いています）。\r\n";
  if (!model->ToolFilesNotes.empty()) out += u"・" + model->ToolFilesNotes + u"\r\n";
  char count[96];
  std::snprintf(count, sizeof count, "・Config.txt の既定値: %d 項目\r\n", model->AuthorDefaultCount);
  out += torvex::Utf8ToWide(count);
  if (model->AuthorDefaultCount > 0) {
    // With config.ini in use only its own note appears, even if systemdata.dat does not exist yet.
    if (model->IniEnabled) {
      out += u"・この作品は config.ini を使うので、最初の起動では Config.txt の画面・ウィンドウの既定値は使いません\r\n"
             u"  （「全項目をデフォルトに戻す」とゲーム内の設定の初期値では使います）。\r\n";
    } else if (model->StorageFormat == 0) {
      out += u"・systemdata.dat がまだ無いので、Config.txt の既定値を表示しています。\r\n"
             u"  ゲームも最初の起動でこの値を使います（「設定」を押さなくても同じ）。\r\n";
    }
  }
  return out;
}

std::string FindLicenseFile(const std::string& start_folder) {
  // Trailing separators go first, or the step to the parent would only strip the separator and
  // waste a level.
  std::string folder = start_folder;
  while (folder.size() > 1 && (folder.back() == '/' || folder.back() == '\\')) folder.pop_back();
  for (int level = 0; level < 3 && !folder.empty(); ++level) {
    for (const char* name : {"License.txt", "LICENSE.txt", "LICENSE", "Lisence.txt", "LISENCE.txt"}) {
      const std::string path = folder + "/" + name;
      // A folder that bears one of these names must not be taken for the licence.
      if (!torvex::FileExists(path) || torvex::DirectoryExists(path)) continue;
      // Opening the file proves it can be read; if that fails, the search goes on with the next
      // name.
      if (std::FILE* file = std::fopen(path.c_str(), "rb")) {
        std::fclose(file);
        return path;
      }
    }
    const std::size_t cut = folder.find_last_of("/\\");
    // Stops before a root: "C:/game" cuts at 2 and "/opt" at 0, while "/opt/game" cuts at 4 and
    // goes on to "/opt".
    if (cut == std::string::npos || cut < 3) break;
    folder.resize(cut);
  }
  return {};
}

std::u16string ReadLicenseText(const std::string& path) {
  std::vector<std::uint8_t> bytes;
  if (!torvex::ReadWholeFile(path, &bytes)) return {};
  if (bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) {
    std::u16string text;
    // Joins two bytes, low one first: 41 00 gives A. An odd last byte is ignored.
    for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
      text.push_back(static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8)));
    }
    return text;
  }
  std::string_view body(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (body.size() >= 3 && body.substr(0, 3) == "\xEF\xBB\xBF") body.remove_prefix(3);
  // Text in another encoding is normally not valid UTF-8 and yields an empty result instead of
  // garbled characters.
  if (!torvex::IsValidUtf8(body)) return {};
  return torvex::Utf8ToWide(body);
}

}  // namespace torvex_tools::settings
