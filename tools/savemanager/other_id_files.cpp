/*
 * Turns save-ID findings into names and text: ListOtherIdFiles picks the files of another ID from
 * a scan, and SaveDataIdConfigWarnings words the problems of the Config's ID call.
 */
#include "tools/savemanager/other_id_files.h"

#include "platform/text.h"

namespace torvex_tools::savemanager {

std::vector<std::string> ListOtherIdFiles(const saveid::SaveIdFolderScan& scan) {
  std::vector<std::string> names;
  for (const saveid::SaveIdEntry& entry : scan.entries) {
    if (entry.verdict == saveid::SaveIdVerdict::OtherId) names.push_back(torvex::WideToUtf8(entry.name));
  }
  return names;
}

// A length of zero means that no ID was refused. Both warnings can appear together, the length one
// first.
std::string SaveDataIdConfigWarnings(std::uint64_t rejected_length, bool not_literal) {
  std::string text;
  if (rejected_length != 0) {
    text += "注意: Config の System.setSaveDataId の ID が長すぎます（" + std::to_string(rejected_length) +
            " バイト。上限 1024 バイト）。エンジンはその ID を断り、前の ID のまま動きます（このツールも同じ扱いで確認します）\r\n";
  }
  if (not_literal) {
    text += "注意: Config の System.setSaveDataId の引数が式です。ツールでは値が分からないので、その行は読みません（文字列で書いてください）\r\n";
  }
  return text;
}

}  // namespace torvex_tools::savemanager
