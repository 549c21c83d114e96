/*
 * Asks the player's questions for a move, a restore or a delete, then hands the disk work to
 * MoveSaveData or, for a delete, to DeleteFolderContents. The three handlers share one shape: the
 * game must not be running, the current folder is scanned for the question text, the answers are
 * collected, and only after SetBusy is save data changed. From SetBusy on, each way out passes
 * through EndAction, with true only when the data was moved or deleted. The names to keep come
 * from ConfirmOtherIdSaves and go unchanged into the later steps, so the overwrite check and the
 * move work on the same set.
 */
#include "tools/savemanager/save_folder_actions.h"

#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/text.h"
#include "runtime/save/location/save_location.h"
#include "tools/savemanager/file_operations.h"
#include "tools/savemanager/location_dialog.h"
#include "tools/savemanager/main_dialog_qt.h"
#include "tools/savemanager/manager_helpers.h"
#include "tools/savemanager/old_layouts.h"
#include "tools/savemanager/redirect_stub.h"
#include "tools/savemanager/save_location_scan.h"
#include "tools/savemanager/save_move.h"
#include "tools/savemanager/saveid_check.h"
#include "tools/settings/tool_asker.h"

namespace torvex_tools::savemanager {
namespace {

// Bounds the list of clashing names asked for; the question box then shows at most the ten of
// kOverwriteListShown, so it stays readable when the target is full.
constexpr std::size_t kOverwriteListLimit = 64;
constexpr std::size_t kOverwriteListShown = 10;

// Both sides go through ToFolderForm first, so a path from the state and one built from a choice
// are compared in the same form; case is ignored.
bool SameFolderForActions(const std::string& a, const std::string& b) {
  return torvex::EqualsNoCase(ToFolderForm(a), ToFolderForm(b));
}

// Question icon with Yes as default for a folder of plain save data, a
// warning with No as default when it holds files of other kinds.
AskAnswer AskByScanForActions(void* owner, const char* caption, const std::string& text,
                              const FolderScanSummary& scan) {
  // One unknown file anywhere in the tree is enough to make No the default. The scan caps that
  // list at 16, which does not matter here, as only emptiness is tested.
  const bool plain = scan.unknownFiles.empty();
  return AskYesNo(owner, caption, text, plain ? AskIcon::kQuestion : AskIcon::kWarning,
                  plain ? AskAnswer::kYes : AskAnswer::kNo);
}

// The list functions take a null pointer for "nothing to keep". The result points into the
// caller's vector, which has to outlive the call it is passed to.
const std::vector<std::string>* KeepListOrNull(const std::vector<std::string>& keep_names) {
  return keep_names.empty() ? nullptr : &keep_names;
}

// The default folder's systemdata.dat is a redirect stub.
bool DefaultFolderHoldsStub(const ManagerState& state) {
  // The target is not checked (false), so a stub still counts as one when the folder it names has
  // lost its systemdata.dat. The name read is dropped; only the success of the read matters.
  const std::string stub = ToFolderForm(state.defaultFolder) + "systemdata.dat";
  std::string named;
  return torvex::FileExists(stub) && ReadRedirectStub(stub, false, &named);
}

// Removes the stub a move to a folder of the player's choice left in the
// default folder (never the runtime's own settings container), then the
// default folder when nothing else is in it. Failures are left alone.
void RemoveDefaultFolderStub(const ManagerState& state) {
  const std::string stub = ToFolderForm(state.defaultFolder) + "systemdata.dat";
  std::string named;
  // The file is read as a stub right before its removal, because the same name may hold the
  // runtime's real settings.
  if (torvex::FileExists(stub) && ReadRedirectStub(stub, false, &named)) torvex::RemoveFile(stub);
  torvex::RemoveEmptyDirectory(state.defaultFolder);
}

// The move's target for a location choice; empty after telling why not.
std::string MoveTargetForChoice(const ManagerState& state, const LocationChoice& choice, void* owner) {
  // Indexed by choice.kind, so the order is fixed by the location dialog's values 0 to 3. These
  // are not the runtime's root kinds; ResolveSaveFolder turns the word into one of those.
  static const char* const kKindWords[] = {"AppData", "MyDocuments", "MyGamesDocuments", "InstallPath"};
  const GameSaveSettings& settings = state.settings;
  std::string known;
  // The lookup only proves that the folder can be found; its path is not used, since
  // ResolveSaveFolder builds the whole path itself.
  if (choice.kind == 0 && !torvex::GetKnownFolderPath(torvex::KnownFolder::kRoamingAppData, &known)) {
    Tell(owner, "セーブデータ移動", "Application Data フォルダを取得できませんでした。", AskIcon::kError);
    return {};
  }
  // Kinds 1 and 2 both lie below the documents folder and share this check. Kind 3, the program
  // folder, needs no lookup.
  if ((choice.kind == 1 || choice.kind == 2) &&
      !torvex::GetKnownFolderPath(torvex::KnownFolder::kDocuments, &known)) {
    Tell(owner, "セーブデータ移動", "マイドキュメント フォルダを取得できませんでした。", AskIcon::kError);
    return {};
  }
  if (choice.kind >= 0 && choice.kind <= 3) {
    return ToFolderForm(ResolveSaveFolder(kKindWords[choice.kind], settings.BrandName, settings.GameName,
                                          settings.SaveFolder));
  }
  // The brand, game and save levels are appended to the chosen folder: "D:/Data" with the levels
  // "brand/game/save/" gives "D:/Data/brand/game/save/". The data thus never lands directly among
  // the player's other files.
  if (choice.kind == 4) {
    return ToFolderForm(ToFolderForm(choice.customPath) +
                        ResolveSaveSubPath(settings.BrandName, settings.GameName, settings.SaveFolder));
  }
  return {};
}

// Ends an action whose move was refused or failed (nothing changed then).
void ReportFailedMoveForActions(MainDialog* dialog, const std::string& message) {
  dialog->EndAction(false);
  dialog->SetStatus("移動に失敗しました: " + message);
  Tell(dialog->Owner(), "エラー", "セーブデータの移動に失敗しました。\n\n" + message, AskIcon::kError);
}

// Compares without case, so a kept "SystemData.dat" is found as well.
bool KeepsSystemData(const std::vector<std::string>& keep_names) {
  for (const std::string& name : keep_names) {
    if (torvex::EqualsNoCase(name, "systemdata.dat")) return true;
  }
  return false;
}

}  // namespace

// Every question comes before SetBusy, so a player who cancels at any of them leaves by a plain
// return with no EndAction. A new question belongs in that first half; a new exit after SetBusy
// has to call EndAction.
void OnMoveSaveFolder(ManagerState* state, MainDialog* dialog) {
  constexpr const char* kCaption = "セーブデータ移動";
  void* owner = dialog->Owner();
  if (!ConfirmGameNotRunning(*state, owner, "移動")) return;
  LocationChoice choice;
  if (!ChooseSaveLocation(&choice, owner, GetExeFolderOrDot())) return;
  // An empty target stops the action here without another box, as MoveTargetForChoice has told the
  // reason for a folder it could not get.
  const std::string target = MoveTargetForChoice(*state, choice, owner);
  if (target.empty()) return;
  const std::string current = ToFolderForm(state->currentFolder);
  // This has to stop the action before the move, because a move empties its source after the copy,
  // and here the source would also be the target.
  if (SameFolderForActions(current, target)) {
    Tell(owner, kCaption, "移動元と移動先が同じです。", AskIcon::kInformation);
    return;
  }

  FolderScanSummary scan;
  ScanFolderTree(state->currentFolder, &scan);
  const std::string question = "以下の内容を移動します。\n\n移動元: " + state->currentFolder + "\n移動先: " + target +
                               "\n\n" + FormatSizeReport(scan) + "\nよろしいですか？";
  if (AskByScanForActions(owner, kCaption, question, scan) != AskAnswer::kYes) return;

  std::vector<std::string> keep_names;
  if (ConfirmOtherIdSaves(state, owner, "移動", &keep_names) == OtherIdDecision::Cancel) return;
  // The stub written below would replace another ID's systemdata.dat left
  // in the default folder.
  if (choice.kind == 4 && SameFolderForActions(current, state->defaultFolder) && KeepsSystemData(keep_names)) {
    // All three conditions are needed: only kind 4 writes a stub, the stub goes into the default
    // folder, and it clashes only when systemdata.dat is among the names that stay there.
    Tell(owner, kCaption,
         "今の保存先の systemdata.dat は別のデータ ID の物です。\n任意の場所へ移すと、ここに移動先の記録（systemdata.dat）"
         "を書くため、その systemdata.dat を上書きしてしまいます。\n\n移しませんでした。別の ID の systemdata.dat "
         "を先に別の場所へ移すか、標準の保存先（AppData など）を選んでください。",
         AskIcon::kWarning);
    return;
  }

  bool overwrite_approved = false;
  std::vector<std::string> overwritten;
  // The keep list is passed so that files staying in the source are not reported as overwriting
  // anything in the target.
  ListOverwrittenFiles(current, target, &overwritten, kOverwriteListLimit, KeepListOrNull(keep_names));
  if (!overwritten.empty()) {
    const std::string text = "移動先には既存のファイルがあります。続行すると上書きされ、\n既存のセーブデータは復旧できません。"
                             "\n\n移動先: " +
                             target + "\n\n[上書きされるファイル]\n" +
                             FormatNameList(overwritten, kOverwriteListShown) +
                             "\n本当に上書きして移動しますか？\n(キャンセル推奨。移動先を空にしてから再実行してください)";
    if (AskYesNo(owner, "セーブデータ移動: 既存ファイル上書き確認", text, AskIcon::kWarning, AskAnswer::kNo) !=
        AskAnswer::kYes) {
      return;
    }
    // Approval is given only for clashes the player has seen. With an empty list it stays false,
    // so the move is not told that it may overwrite a file that turns up in the target later.
    overwrite_approved = true;
  }

  dialog->SetStatus("セーブデータを移動中...");
  dialog->SetBusy();
  // The redirect changes once the copy is complete and verified, before the
  // source is emptied, so the game always finds one whole set.
  SaveMovePlan plan;
  plan.source = current;
  plan.target = target;
  plan.defaultFolder = ToFolderForm(state->defaultFolder);
  // Kind 4 writes a stub even when one exists, so a second custom folder replaces the first in it.
  // From a custom folder back to AppData the default folder holds a stub, which gives kRemoveStub;
  // from one standard place to another without a stub it is kNone.
  plan.redirect = choice.kind == 4 ? RedirectStep::kWriteStub
                  : DefaultFolderHoldsStub(*state) ? RedirectStep::kRemoveStub
                                                   : RedirectStep::kNone;
  plan.overwriteApproved = overwrite_approved;
  plan.keepNames = keep_names;
  std::string message;
  const SaveMoveResult result = MoveSaveData(plan, &message);
  // Told apart from kRefused because the copy had succeeded and was undone again; the player
  // learns that the redirect, not the data, was the obstacle.
  if (result == SaveMoveResult::kRedirectFailed) {
    dialog->EndAction(false);
    dialog->SetStatus("リダイレクトスタブの書き込みに失敗しました。");
    Tell(owner, "警告",
         "リダイレクトスタブの作成に失敗したので、セーブデータは移動しませんでした。\n元の場所のデータはそのままです。",
         AskIcon::kWarning);
    return;
  }
  if (result == SaveMoveResult::kRefused) {
    ReportFailedMoveForActions(dialog, message);
    return;
  }
  // Counts as a success: the game already uses the target, so after the warning the code goes on
  // to the normal ending.
  if (result == SaveMoveResult::kMovedSourceLeft) {
    Tell(owner, "警告",
         "セーブデータは移動先にコピーされましたが、移動元フォルダの削除に失敗しました。\n\n" + message +
             "\n\nリダイレクトは更新済みのため、ゲームは移動先のデータを使用します。\n移動元フォルダを手動で削除してください。",
         AskIcon::kWarning);
  }
  // Reached only when the data has moved. The refused and failed cases return above and leave the
  // older redirect file as it was.
  DeleteLegacyRedirectFile(state->gameFolder);
  dialog->EndAction(true);
  dialog->SetStatus("セーブデータを移動しました: " + target);
}

// Moves the data from the redirected folder back to the default one with the same MoveSaveData.
// The overwrite question comes after SetBusy here, so even its No has to end the action.
void OnRestoreDefaultLocation(ManagerState* state, MainDialog* dialog) {
  void* owner = dialog->Owner();
  if (!ConfirmGameNotRunning(*state, owner, "初期位置への復元")) return;
  // Without an active redirect the data already lies in the default place, and there would be
  // nothing to move.
  if (!state->redirectActive) {
    Tell(owner, "セーブデータ管理", "現在リダイレクトは無効です。すでにデフォルトの位置を使用しています。",
         AskIcon::kInformation);
    return;
  }
  FolderScanSummary scan;
  ScanFolderTree(state->currentFolder, &scan);
  const std::string question = "以下の内容を初期位置に戻します。\n\n現在の位置: " + state->currentFolder +
                               "\n初期位置  : " + state->defaultFolder + "\n\n" + FormatSizeReport(scan) +
                               "\nよろしいですか？";
  if (AskByScanForActions(owner, "初期位置に戻す", question, scan) != AskAnswer::kYes) return;
  std::vector<std::string> keep_names;
  if (ConfirmOtherIdSaves(state, owner, "初期位置への復元", &keep_names) == OtherIdDecision::Cancel) return;

  dialog->SetStatus("セーブデータを初期位置に移動中...");
  dialog->SetBusy();
  std::vector<std::string> overwritten;
  ListOverwrittenFiles(state->currentFolder, state->defaultFolder, &overwritten, kOverwriteListLimit,
                       KeepListOrNull(keep_names));
  // The default folder's systemdata.dat is the stub the restore replaces.
  bool only_stub = true;
  // An empty list leaves only_stub true, so no question is asked. {"systemdata.dat"} also stays
  // true, while {"systemdata.dat", "save01.dat"} gives false and leads to the question.
  for (const std::string& name : overwritten) only_stub = only_stub && torvex::EqualsNoCase(name, "systemdata.dat");
  if (!only_stub) {
    const std::string text = "初期位置に予期せぬファイルが存在します。続行すると上書きされます:\n\n" +
                             FormatNameList(overwritten, kOverwriteListShown) + "\n本当に上書きして復元しますか？";
    if (AskYesNo(owner, "初期位置への復元: 上書き確認", text, AskIcon::kWarning, AskAnswer::kNo) != AskAnswer::kYes) {
      // The dialog is already busy at this point, so a plain return would leave it in that state.
      dialog->EndAction(false);
      return;
    }
  }
  SaveMovePlan plan;
  plan.source = state->currentFolder;
  plan.target = state->defaultFolder;
  plan.defaultFolder = state->defaultFolder;
  // The kind of redirect is read from the disk, not from redirectActive: only a stub that is
  // really there is asked to be removed.
  plan.redirect = DefaultFolderHoldsStub(*state) ? RedirectStep::kRemoveStub : RedirectStep::kNone;
  // True without a further test, because either the player agreed above or systemdata.dat was the
  // only name listed. With false, the stub itself would stand in the way of the restore.
  plan.overwriteApproved = true;
  plan.keepNames = keep_names;
  std::string message;
  const SaveMoveResult result = MoveSaveData(plan, &message);
  if (result == SaveMoveResult::kRefused || result == SaveMoveResult::kRedirectFailed) {
    // A redirect failure can come back without a message, so a text is put in its place to keep
    // the box from ending in a blank.
    ReportFailedMoveForActions(dialog, message.empty() ? std::string("リダイレクトスタブを消せませんでした。") : message);
    return;
  }
  if (result == SaveMoveResult::kMovedSourceLeft) {
    Tell(owner, "警告",
         "セーブデータは初期位置にコピーされましたが、移動元フォルダの削除に失敗しました。\n\n" + message +
             "\n\n移動元フォルダを手動で削除してください。",
         AskIcon::kWarning);
  }
  DeleteLegacyRedirectFile(state->gameFolder);
  dialog->EndAction(true);
  dialog->SetStatus("セーブデータを初期位置に戻しました。");
}

// Asks twice, both times with No as default, whatever the scan found. The keep list is asked for
// last, and the folder is checked again just before the deletion.
void OnDeleteSaveData(ManagerState* state, MainDialog* dialog) {
  constexpr const char* kCaption = "セーブデータ削除";
  void* owner = dialog->Owner();
  if (!ConfirmGameNotRunning(*state, owner, "削除")) return;
  FolderScanSummary scan;
  ScanFolderTree(state->currentFolder, &scan);
  const std::string first = "以下を完全に削除します。この操作は元に戻せません。\n\n削除対象: " + state->currentFolder +
                            "\n\n" + FormatSizeReport(scan) + "\n本当に削除しますか？";
  if (AskYesNo(owner, kCaption, first, AskIcon::kWarning, AskAnswer::kNo) != AskAnswer::kYes) return;
  std::string last = "最終確認: セーブデータを完全に削除します。\nよろしいですか？";
  // The extra warning appears only when the scan met files of other kinds, since those are deleted
  // along with the save data.
  if (!scan.unknownFiles.empty()) {
    last +=
        "\n\n注意: 一覧中の \"!\" マーク付きファイル (セーブで一般的でない拡張子) も同時に削除されます。\n"
        "重要なファイルが混入していないか必ずご確認ください。";
  }
  if (AskYesNo(owner, kCaption, last, AskIcon::kWarning, AskAnswer::kNo) != AskAnswer::kYes) return;
  std::vector<std::string> keep_names;
  if (ConfirmOtherIdSaves(state, owner, "削除", &keep_names) == OtherIdDecision::Cancel) return;

  dialog->SetStatus("セーブデータを削除中...");
  dialog->SetBusy();
  // An empty path is kept empty instead of going through ToFolderForm, so that the test for an
  // empty folder below can refuse it.
  const std::string folder = state->currentFolder.empty() ? std::string() : ToFolderForm(state->currentFolder);
  // The deletion stands last in the chain, so it runs only when each check before it has passed. A
  // refused check and a failed deletion both give false, which is why the error text lists several
  // possible causes.
  const bool deleted = !folder.empty() && IsSafeTargetFolder(folder, GetExeFolderOrDot()) &&
                       torvex::DirectoryExists(folder) && LooksLikeSaveFolder(folder) &&
                       DeleteFolderContents(folder, KeepListOrNull(keep_names));
  if (!deleted) {
    dialog->EndAction(false);
    dialog->SetStatus("セーブデータの削除に失敗しました。");
    Tell(owner, "エラー",
         "セーブデータの削除に失敗しました。\n\n対象: " + state->currentFolder +
             "\n\n考えられる原因:\n"
             "  - ファイルが他プロセスで使用中 (ゲーム本体が起動中など)\n"
             "  - 対象パスがシステムフォルダ・ユーザープロファイル・実行ファイルの祖先\n    のため安全ガードに拒否された\n"
             "  - フォルダがセーブフォルダの形式に見えない\n    (systemdata.dat 等が無く、フォルダ名も 'save' でない)\n"
             "  - 読み取り専用 / アクセス権限不足\n",
         AskIcon::kError);
    return;
  }
  // Follows the deletion on purpose: were the stub removed first and the deletion then failed, the
  // data would remain in a folder that no stub names any more.
  if (state->redirectActive) RemoveDefaultFolderStub(*state);
  DeleteLegacyRedirectFile(state->gameFolder);
  // Kept files of another ID leave the folder non-empty, and then it stays.
  torvex::RemoveEmptyDirectory(folder);
  dialog->EndAction(true);
  dialog->SetStatus(keep_names.empty()
                        ? std::string("セーブデータを削除しました。次回起動時に初期設定が使用されます。")
                        : "この作品のセーブデータを削除しました。別のデータ ID の物 " +
                              std::to_string(keep_names.size()) + " 件は残しています。");
}

}  // namespace torvex_tools::savemanager
