/*
 * Sorts the files of the current save folder and of older save locations by data ID, then asks
 * about, copies or reports what was found. RefreshSaveIdScans fills state->saveIdChecks, and both
 * ConfirmOtherIdSaves and OnCopyFromOldLocations run it before they ask anything. The report, the
 * summary and the copy-button test do not scan by themselves, so they show what the last refresh
 * left. The scans share one static probe without a lock and belong on one thread.
 */
#include "tools/savemanager/saveid_check.h"

#include "platform/files.h"
#include "platform/text.h"
#include "tools/savemanager/manager_helpers.h"
#include "tools/savemanager/other_id_files.h"
#include "tools/settings/saveid_report_option.h"
#include "tools/settings/tool_asker.h"

namespace torvex_tools::savemanager {
namespace {

// Shown before files of another ID are included in a move, a restore or a copy; the delete
// question leaves it out because nothing is carried to a new place.
constexpr std::string_view kOtherIdExplanation =
    "別のデータ ID の物は、この作品のエンジンは読みません（無い物として扱います。ファイルは消しません）。\n"
    "systemdata.dat が別の ID の物なら、ゲームを起動した時に systemdata.dat.otherid-日時 へ寄せられ、\n"
    "設定・既読・開放の記録は新しく始まります。\n"
    "ID を書き換える機能はありません（混ぜると取り違えの元になるため）。";

saveid::SystemDataIdProbe& IdProbe() {
  static saveid::SystemDataIdProbe probe;
  return probe;
}

saveid::SaveIdFolderScan ScanFolder(const std::string& folder, const std::string& work_id) {
  return saveid::ScanSaveIdFolder(torvex::Utf8ToWide(folder), torvex::Utf8ToWide(work_id), &IdProbe());
}

std::string Listing(const saveid::SaveIdFolderScan& scan, const std::string& work_id, std::size_t lines,
                    bool non_saves) {
  return torvex::WideToUtf8(saveid::FormatSaveIdListing(scan, torvex::Utf8ToWide(work_id), lines, non_saves));
}

std::string DescribeId(const std::string& work_id) {
  return torvex::WideToUtf8(saveid::DescribeWorkDataId(torvex::Utf8ToWide(work_id)));
}

}  // namespace

// Run this again after the folder, the settings or the files change. oldLocationScans is rebuilt
// in step with oldLocations: scan i belongs to location i, and the copy and the report pair them
// by that index.
void RefreshSaveIdScans(ManagerState* state) {
  SaveIdCheckResults& checks = state->saveIdChecks;
  checks.currentScan = ScanFolder(state->currentFolder, state->settings.SaveDataID);
  checks.oldLocations = FindOldSaveLocations(state->settings, state->currentFolder, state->defaultFolder);
  checks.oldLocationScans.clear();
  for (const OldSaveLocation& location : checks.oldLocations) {
    checks.oldLocationScans.push_back(ScanFolder(location.folder, state->settings.SaveDataID));
  }
}

// Rescans, so the question rests on the files present now. LeaveOtherIds with an empty keep_names
// means there was nothing to ask about: no work ID to compare with, or no file of another ID.
// Including the other files takes two answers, No and then Yes. The action text is both shown and
// compared with "削除", so the caller's spelling selects the branch.
OtherIdDecision ConfirmOtherIdSaves(ManagerState* state, void* owner, std::string_view action,
                                    std::vector<std::string>* keep_names) {
  keep_names->clear();
  RefreshSaveIdScans(state);
  if (state->settings.SaveDataID.empty()) return OtherIdDecision::LeaveOtherIds;
  const std::vector<std::string> names = ListOtherIdFiles(state->saveIdChecks.currentScan);
  if (names.empty()) return OtherIdDecision::LeaveOtherIds;
  const std::string a(action);
  std::string text = "今の保存先に、別のデータ ID のセーブが " + std::to_string(names.size()) +
                     " 件あります（体験版と製品版など、ほかの作品の物です）。\n\n" + FormatNameList(names, 10) +
                     "\n「はい」: この作品の物だけ" + a +
                     "します（別の ID の物は今の場所に残します）。\n「いいえ」: 別の ID の物も一緒に" + a +
                     "します（次にもう一度確かめます）。\n「キャンセル」: やめます。";
  bool has_system_data = false;
  for (const std::string& name : names)
    has_system_data = has_system_data || torvex::EqualsNoCase(name, "systemdata.dat");
  // Only a move or a restore has a destination that would lack systemdata.dat, so a delete skips
  // this warning.
  if (a != "削除" && has_system_data) {
    text +=
        "\n\n注意: systemdata.dat も別の ID の物です。残すと、移した先に systemdata.dat "
        "が無いので、エンジンは移した先を見つけないことがあります（この作品の "
        "systemdata.dat はゲームを起動した時に新しく作られます）。";
  }
  const AskAnswer first =
      Ask(owner, "別のデータ ID のセーブ", text, AskIcon::kWarning, AskButtons::kYesNoCancel, AskAnswer::kYes);
  if (first == AskAnswer::kYes) {
    *keep_names = names;
    return OtherIdDecision::LeaveOtherIds;
  }
  if (first != AskAnswer::kNo) return OtherIdDecision::Cancel;
  const std::string final_text = a == "削除"
                                     ? "別のデータ ID のセーブ（ほかの作品の物）も消します。元に戻せません。\n\n" +
                                           FormatNameList(names, 10) + "\n本当に一緒に消しますか？"
                                     : "別のデータ ID のセーブも一緒に" + a + "します。\n\n" +
                                           std::string(kOtherIdExplanation) + "\n\n本当に一緒にしますか？";
  // Defaults to No, and a No here cancels the whole action instead of falling back to leaving the
  // files.
  const AskAnswer last =
      Ask(owner, "別のデータ ID のセーブ: 最終確認", final_text, AskIcon::kWarning, AskButtons::kYesNo, AskAnswer::kNo);
  return last == AskAnswer::kYes ? OtherIdDecision::IncludeOtherIds : OtherIdDecision::Cancel;
}

void OnCopyFromOldLocations(ManagerState* state, ManagerView* view) {
  constexpr const char* kCaption = "古い保存先からコピーする";
  void* owner = view->Owner();
  RefreshSaveIdScans(state);
  // Taken as a copy, because ShowState refreshes state->saveIdChecks; the loop keeps its own lists
  // even if that happens while a question is open.
  const SaveIdCheckResults checks = state->saveIdChecks;
  if (checks.oldLocations.empty()) {
    Tell(owner, kCaption, "古い保存先は見つかりません。", AskIcon::kInformation);
    view->ShowState();
    return;
  }
  if (!ConfirmGameNotRunning(*state, owner, "古い保存先からコピーする")) return;
  std::size_t total = 0;
  std::string summary;
  for (std::size_t i = 0; i < checks.oldLocations.size() && i < checks.oldLocationScans.size(); ++i) {
    const OldSaveLocation& location = checks.oldLocations[i];
    std::vector<std::string> own_names, other_names;
    // Redirect records go into neither list and are not offered. Only the OtherId verdict puts a
    // file among the others; with any further verdict it is offered as the work's own.
    for (const saveid::SaveIdEntry& entry : checks.oldLocationScans[i].entries) {
      if (entry.kind == saveid::SaveIdFileKind::RedirectRecord) continue;
      (entry.verdict == saveid::SaveIdVerdict::OtherId ? other_names : own_names)
          .push_back(torvex::WideToUtf8(entry.name));
    }
    std::string question =
        "古い保存先の物を、今の保存先へコピーします（上書きしません。元の場所の物は消しません）。\n\n古い保存先: " +
        location.folder + "\n  " + location.note + "\n今の保存先: " + state->currentFolder +
        "\n\nコピーする物: " + std::to_string(own_names.size()) + " 件\n" + FormatNameList(own_names, 10);
    if (!other_names.empty()) {
      question += "\n別のデータ ID の物 " + std::to_string(other_names.size()) + " 件はコピーしません。\n" +
                  FormatNameList(other_names, 5);
    }
    question += "\nコピーしますか？";
    const AskAnswer answer =
        Ask(owner, kCaption, question, AskIcon::kQuestion, AskButtons::kYesNoCancel, AskAnswer::kYes);
    // No skips this location and goes on to the next. Cancel ends the loop, but copies already
    // made stay and still appear in the summary.
    if (answer == AskAnswer::kNo) continue;
    if (answer != AskAnswer::kYes) break;
    std::vector<std::string> names = own_names;
    if (!other_names.empty()) {
      const std::string include =
          "別のデータ ID の物 " + std::to_string(other_names.size()) +
          " 件はコピーせずに残します。\nこれらも一緒にコピーしますか？（ふつうは「いいえ」）\n\n" +
          std::string(kOtherIdExplanation);
      if (AskYesNo(owner, "別のデータ ID のセーブも含める", include, AskIcon::kWarning, AskAnswer::kNo) ==
          AskAnswer::kYes) {
        names.insert(names.end(), other_names.begin(), other_names.end());
      }
    }
    // Nothing is overwritten, so the order of the old locations matters: if two of them hold
    // save1.dat and the first copy succeeds, the second is counted as skipped.
    const CopyReport report = CopyFilesNoOverwrite(location.folder, state->currentFolder, names);
    total += report.copied.size();
    summary += location.folder + ": コピーした " + std::to_string(report.copied.size()) +
               " 件 / 同じ名前があるのでコピーしなかった " + std::to_string(report.skipped.size()) +
               " 件 / コピーできなかった " + std::to_string(report.failed.size()) + " 件\n";
    if (!report.skipped.empty()) summary += FormatNameList(report.skipped, 8);
    if (!report.failed.empty()) summary += FormatNameList(report.failed, 8);
  }
  // Rescans after the copying, even when the questions were declined. An empty summary means no
  // location was answered with Yes, so no result is shown.
  view->ShowState();
  if (summary.empty()) return;
  Tell(owner, kCaption, summary, AskIcon::kInformation);
  view->SetStatus("古い保存先から " + std::to_string(total) + " 件をコピーました（元の場所の物は残しています）。");
}

// Reads the scans as they stand, so RefreshSaveIdScans has to run before it. The short form lists
// less: its limits are 200 for the current folder and 100 for each old one, against 1000 in the
// full form.
std::string BuildSaveIdStatusReport(const ManagerState& state, bool full) {
  const std::string& id = state.settings.SaveDataID;
  const SaveIdCheckResults& checks = state.saveIdChecks;
  std::string text;
  if (full) {
    text += "Ostrel セーブデータ ID の確認\r\n";
    text += "exe のフォルダ: " + state.gameFolder + "\r\n";
    std::string source;
    // The causes are tested in the same order as in SaveIdSummaryText, so both texts name the same
    // one; keep them in step.
    if (state.settingsRead)
      source = state.settingsSource;
    else if (!ConfigErrorText().empty())
      source = "（パックの中の Config を読めません: " + ConfigErrorText() + "）";
    else if (IsEncryptedConfigUnreadable())
      source = "（Config.tsf を開けません）";
    else
      source = "（見つかりません）";
    text += "Config: " + source + "\r\n";
    text += DescribeId(id) + "\r\n";
    text += SaveDataIdConfigWarnings(state.settings.RejectedIdLength, state.settings.IdNotLiteral);
    text += "初期の保存先: " + state.defaultFolder + "\r\n";
    text += std::string("状態: ") + (state.redirectActive ? "移動先を使う" : "初期の保存先") + "\r\n";
  }
  text += "今の保存先: " + state.currentFolder + "\r\n";
  text += Listing(checks.currentScan, id, full ? 1000 : 200, full);
  if (!checks.oldLocations.empty()) {
    text += "\r\n古い保存先（前の版のツールがデータ ID のフォルダへ移した物。エンジンは読みません。消していません）: " +
            std::to_string(checks.oldLocations.size()) + " か所\r\n";
    for (std::size_t i = 0; i < checks.oldLocations.size(); ++i) {
      text += "■ " + checks.oldLocations[i].folder + "\r\n  " + checks.oldLocations[i].note + "\r\n";
      if (i < checks.oldLocationScans.size()) {
        text += Listing(checks.oldLocationScans[i], id, full ? 1000 : 100, full);
      }
    }
    if (!full) text += "「古い保存先からコピーする」で、今の保存先へコピーできます（上書きしない・元は消さない）。\r\n";
  } else if (full) {
    text += "\r\n古い保存先: なし\r\n";
  }
  return text;
}

// Without read settings the ID is unknown, so the text gives the cause instead of describing an
// empty ID.
std::string SaveIdSummaryText(const ManagerState& state) {
  if (!state.settingsRead) {
    if (!ConfigErrorText().empty()) {
      return "作品のデータ ID: パックの中の Config を読めないので分かりません（" + ConfigErrorText() + "）";
    }
    if (IsEncryptedConfigUnreadable()) {
      return "作品のデータ ID: Config.tsf "
             "を開けないので分かりません（このゲームと一緒に配られたツールを使ってください）";
    }
    return "作品のデータ ID: Config が見つからないので分かりません（確認せずに表示します）";
  }
  std::string summary = DescribeId(state.settings.SaveDataID);
  const std::string warnings = SaveDataIdConfigWarnings(state.settings.RejectedIdLength, state.settings.IdNotLiteral);
  if (!warnings.empty()) summary += "\r\n" + warnings;
  return summary;
}

// A Config read error also blocks the copy, since sorting files into own and other needs the ID
// that the Config declares.
bool CanCopyFromOldLocations(const ManagerState& state) {
  return !state.saveIdChecks.oldLocations.empty() && ConfigErrorText().empty();
}

// Works on a state of its own in a fixed order: PrepareManagerState supplies the folders and the
// ID, the refresh scans with them, and the report prints the result. An empty name returns before
// anything is scanned.
int WriteSaveIdReportFile(const std::string& file_name) {
  if (file_name.empty()) return kReportNoFileName;
  ManagerState state;
  PrepareManagerState(&state);
  RefreshSaveIdScans(&state);
  return WriteSaveIdReportText(file_name, BuildSaveIdStatusReport(state, true));
}

}  // namespace torvex_tools::savemanager
