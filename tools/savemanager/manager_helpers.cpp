/*
 * Gives the manager's dialogs their shared answers about folders: whether one holds anything, what
 * kind of place it lies in, and how its scan reads as text. It also guards actions against a
 * running game. FindLockedExecutables collects program names, and ConfirmGameNotRunning turns them
 * into a question only when there are some. Sizes pass through FormatByteSize into the report.
 * Nothing here keeps state between calls.
 */
#include "tools/savemanager/manager_helpers.h"

#include <dirent.h>

#include <algorithm>
#include <charconv>

#include "platform/files.h"
#include "platform/text.h"
#include "runtime/save/location/save_location.h"
#include "tools/savemanager/file_operations.h"
#include "tools/savemanager/manager_state.h"
#include "tools/settings/running_programs.h"
#include "tools/settings/tool_asker.h"

namespace torvex_tools::savemanager {
namespace {

// An empty prefix matches nothing, so a folder that could not be determined never claims a path.
// Without that test every path would match it.
bool HasPrefixNoCase(std::string_view text, std::string_view prefix) {
  return !prefix.empty() && text.size() >= prefix.size() && torvex::EqualsNoCase(text.substr(0, prefix.size()), prefix);
}

// Fixed-point text of a value, rounded as printf rounds; never the locale.
std::string Fixed(double value, int decimals) {
  char buffer[64];
  // The largest input is a 64-bit byte count in GB, 17179869184.00, which takes 14 characters, so
  // the buffer cannot run out.
  const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::fixed, decimals);
  return std::string(buffer, result.ptr);
}

}  // namespace

bool FolderHasEntries(std::string_view folder) {
  if (folder.empty()) return false;
  DIR* dir = opendir(std::string(folder).c_str());
  if (dir == nullptr) return false;
  bool found = false;
  while (const dirent* entry = readdir(dir)) {
    const std::string_view name = entry->d_name;
    // Directory listings contain these two names even when the folder is empty, so they do not
    // count as entries.
    if (name != "." && name != "..") {
      found = true;
      break;
    }
  }
  closedir(dir);
  return found;
}

std::string LocationLabel(std::string_view folder) {
  if (folder.empty()) return "(不明)";
  const std::string path = torvex::ToForwardSlashes(folder);
  std::string known;
  if (torvex::GetKnownFolderPath(torvex::KnownFolder::kDocuments, &known) && !known.empty()) {
    const std::string documents = torvex::EnsureTrailingSlash(known);
    // My Games lies below the documents folder, so it must be tested first; in the other order its
    // paths would get the wider label.
    if (HasPrefixNoCase(path, documents + "My Games/")) return "My Games フォルダ";
    if (HasPrefixNoCase(path, documents)) return "マイドキュメント";
  }
  known.clear();
  if (torvex::GetKnownFolderPath(torvex::KnownFolder::kRoamingAppData, &known) && !known.empty()) {
    if (HasPrefixNoCase(path, torvex::EnsureTrailingSlash(known))) return "アプリデータ";
  }
  if (HasPrefixNoCase(path, GetExeFolderOrDot())) return "インストール先";
  return "カスタム";
}

std::string FormatByteSize(std::uint64_t bytes) {
  constexpr std::uint64_t kKiB = 1024, kMiB = 1048576, kGiB = 1073741824;
  if (bytes < kKiB) return std::to_string(bytes) + " B";
  // The unit is chosen before rounding: 1536 bytes give "1.5 KB", while 1048575 bytes are still
  // below the next unit and give "1024.0 KB".
  if (bytes < kMiB) return Fixed(static_cast<double>(bytes) / 1024.0, 1) + " KB";
  if (bytes < kGiB) return Fixed(static_cast<double>(bytes) / 1048576.0, 2) + " MB";
  return Fixed(static_cast<double>(bytes) / 1073741824.0, 2) + " GB";
}

std::string FormatSizeReport(const FolderScanSummary& summary) {
  std::string text = "対象: ファイル " + std::to_string(summary.fileCount) + " 件 / フォルダ " +
                     std::to_string(summary.folderCount) + " 件 / 合計 " + FormatByteSize(summary.totalBytes) + "\n";
  if (summary.skippedLinks) text += "※ ジャンクション/シンボリックリンクを検出 (中に潜らず処理します)\n";
  if (!summary.hasSystemData && summary.fileCount != 0) text += "※ systemdata.dat が見つかりません\n";
  if (!summary.sampleFiles.empty()) {
    text += "\n[ファイル一覧]\n";
    const std::size_t listed = std::min<std::size_t>(10, summary.sampleFiles.size());
    for (std::size_t i = 0; i < listed; ++i) text += "  - " + summary.sampleFiles[i] + "\n";
    // The remainder is taken from the full file count, not from the sample list: 25 files with 10
    // samples end in 他 15 件.
    if (summary.fileCount > listed) text += "  (他 " + std::to_string(summary.fileCount - listed) + " 件)\n";
  }
  if (!summary.unknownFiles.empty()) {
    text += "\n[警告: セーブで一般的でない拡張子のファイル]\n";
    for (const std::string& path : summary.unknownFiles) text += "  ! " + path + "\n";
    text +=
        "※ これらは元々ゲームのセーブデータではない可能性があります。\n"
        "   操作の前に対象フォルダが正しいかご確認ください。\n";
  }
  return text;
}

bool FindLockedExecutables(std::string_view game_folder, std::vector<std::string>* names) {
  *names = ListProgramsRunningIn(game_folder);
  return !names->empty();
}

bool ConfirmGameNotRunning(const ManagerState& state, void* owner, std::string_view action) {
  std::vector<std::string> names;
  if (!FindLockedExecutables(state.gameFolder, &names)) return true;
  std::string text = "以下の実行ファイルが現在起動中の可能性があります:\n\n";
  for (std::size_t i = 0; i < names.size() && i < 8; ++i) text += "  - " + names[i] + "\n";
  if (names.size() > 8) text += "  ...\n";
  text += "\nゲーム本体が起動したまま「" + std::string(action) +
          "」を行うと、セーブデータが破損したり、変更がエンジンに\n反映されない可能性があります。\n\n"
          "ゲームを完全に終了させてから実行することを推奨します。\n\nこのまま続行しますか？";
  // Only an explicit yes lets the action go on; any other answer counts as a refusal.
  return AskYesNo(owner, "Ostrel: ゲーム起動中の警告", text, AskIcon::kWarning, AskAnswer::kNo) == AskAnswer::kYes;
}

}  // namespace torvex_tools::savemanager
