/*
 * Shows the state of a game's save folder and starts the actions on it. The constructor builds the
 * window, loads the settings, settles an interrupted move and locates the current folder. All data
 * lives in the ManagerState that the caller passes in and must keep alive as long as the dialog;
 * the action functions get the same state together with this dialog. ShowState turns that state
 * into texts and enabled buttons, while SetBusy locks the buttons and EndAction releases them
 * again.
 */
#include "tools/savemanager/main_dialog_qt.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include "platform/files.h"
#include "platform/launcher.h"
#include "tools/savemanager/dialog_layout_qt.h"
#include "tools/savemanager/file_operations.h"
#include "tools/savemanager/manager_helpers.h"
#include "tools/savemanager/save_folder_actions.h"
#include "tools/savemanager/save_move.h"
#include "tools/settings/tool_asker.h"

namespace torvex_tools::savemanager {
namespace {

QString Q(const char* text) { return QString::fromUtf8(text); }
QString Q(const std::string& text) { return QString::fromStdString(text); }

QLineEdit* ReadOnlyLine(QWidget* parent) {
  auto* edit = new QLineEdit(parent);
  edit->setReadOnly(true);
  return edit;
}

// With wrap off, long lines run past the right edge and need the horizontal scroll bar, as the ID
// details below have it.
QPlainTextEdit* ReadOnlyText(QWidget* parent, bool wrap) {
  auto* edit = new QPlainTextEdit(parent);
  edit->setReadOnly(true);
  edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  if (!wrap) edit->setLineWrapMode(QPlainTextEdit::NoWrap);
  return edit;
}

// The edits show CR LF line ends as single breaks.
QString ForEdit(const std::string& text) {
  QString out = Q(text);
  out.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  return out;
}

}  // namespace

MainDialog::MainDialog(ManagerState* state, QWidget* parent) : QDialog(parent), m_state(state) {
  setObjectName(QStringLiteral("101"));
  setWindowTitle(Q("セーブデータ管理ツール"));
  setFont(DialogFont());
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  setFixedSize(DialogUnits(0, 0, 440, 390).size());

  Place(new QGroupBox(Q("現在のセーブフォルダ"), this), 0, 8, 4, 424, 58);
  m_current = Place(ReadOnlyLine(this), 1101, 16, 18, 370, 14);
  m_open = Place(new QPushButton(Q("開く"), this), 1102, 390, 18, 34, 14);
  Place(new QLabel(Q("保存先:"), this), 0, 16, 38, 30, 10);
  m_label = Place(ReadOnlyLine(this), 1103, 48, 36, 100, 14);
  Place(new QLabel(Q("状態:"), this), 0, 168, 38, 24, 10);
  m_redirect = Place(ReadOnlyLine(this), 1112, 194, 36, 230, 14);
  Place(new QGroupBox(Q("初期の保存先"), this), 0, 8, 68, 424, 40);
  m_default = Place(ReadOnlyLine(this), 1111, 16, 82, 408, 14);
  Place(new QGroupBox(Q("操作"), this), 0, 8, 114, 424, 78);
  m_move = Place(new QPushButton(Q("セーブフォルダを移動..."), this), 1201, 16, 130, 130, 18);
  m_restore = Place(new QPushButton(Q("初期位置に戻す"), this), 1202, 154, 130, 130, 18);
  m_delete = Place(new QPushButton(Q("セーブデータを削除"), this), 1203, 292, 130, 130, 18);
  Place(new QLabel(Q("「移動」: セーブデータを別の場所に移動し、エンジンに新しい場所を通知します。"), this), 0, 16, 152, 408, 10);
  Place(new QLabel(Q("「初期位置に戻す」: セーブデータを初期の保存先に戻します。「削除」: セーブデータを完全に削除します。"), this), 0,
        16, 164, 408, 10);
  Place(new QLabel(Q("別のデータ ID のセーブ（体験版と製品版など）は、移動・初期位置に戻す・削除では、既定で対象から外します。"),
                   this),
        0, 16, 176, 408, 10);
  Place(new QGroupBox(Q("セーブデータ ID の確認"), this), 0, 8, 198, 424, 132);
  m_idSummary = Place(ReadOnlyText(this, true), 1121, 16, 212, 408, 24);
  m_idDetails = Place(ReadOnlyText(this, false), 1122, 16, 240, 408, 64);
  m_idDetails->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  m_copy = Place(new QPushButton(Q("古い保存先からコピーする..."), this), 1204, 16, 308, 130, 16);
  m_recheck = Place(new QPushButton(Q("再確認"), this), 1205, 154, 308, 90, 16);
  m_status = Place(ReadOnlyText(this, true), 1301, 8, 336, 424, 28);
  m_close = Place(new QPushButton(Q("閉じる"), this), 2, 372, 370, 60, 14);
  // Enter closes the window as long as no other button has the focus, so it does not start a move
  // or a delete by accident.
  m_close->setDefault(true);

  connect(m_close, &QPushButton::clicked, this, [this] { done(0); });
  connect(m_open, &QPushButton::clicked, this, [this] { OnOpenFolder(); });
  connect(m_move, &QPushButton::clicked, this, [this] { OnMoveSaveFolder(m_state, this); });
  connect(m_restore, &QPushButton::clicked, this, [this] { OnRestoreDefaultLocation(m_state, this); });
  connect(m_delete, &QPushButton::clicked, this, [this] { OnDeleteSaveData(m_state, this); });
  connect(m_copy, &QPushButton::clicked, this, [this] { OnCopyFromOldLocations(m_state, this); });
  // Only the ID scans and the display are renewed here; the current folder is not searched for
  // again. The status is set last so that it describes a finished check.
  connect(m_recheck, &QPushButton::clicked, this, [this] {
    ShowState();
    SetStatus("セーブデータ ID を再確認しました。");
  });

  // These steps pass their results on through m_state, so their order counts: the game folder is
  // set before the settings are loaded, and defaultFolder is read only after that.
  m_state->gameFolder = GetExeFolderOrDot();
  LoadGameSettings(m_state);
  // A move that a kill cut short is finished (or undone) before anything is
  // shown, so the folders below are the ones the game uses.
  std::string finished_move;
  FinishInterruptedMove(m_state->defaultFolder, &finished_move);
  FindCurrentSaveFolder(m_state);
  ApplyCurrentFolder(m_state);
  ShowState();
  // The first case that applies wins. News of a finished move outranks the rest, since the
  // player's data may just have changed place. The failure cases go from the pack's error text to
  // an encrypted Config, and the last one is left for when neither gave a reason.
  if (!finished_move.empty()) {
    SetStatus(finished_move);
  } else if (m_state->settingsRead) {
    SetStatus("初期設定を読み込みました。");
  } else if (!ConfigErrorText().empty()) {
    SetStatus("ゲームの設定（パックの中の Config）を読めないので、移動・削除はできません。" + ConfigErrorText());
  } else if (IsEncryptedConfigUnreadable()) {
    SetStatus("設定ファイル（Config.tsf）を開けません。このゲームと一緒に配られた Ostrel.exe を使ってください。");
  } else {
    SetStatus("スクリプトファイルが見つかりません。torvex と同じ場所にこのツールを配置してください。");
  }
}

void MainDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  CentreOnScreen(this);
}

// Works from m_state as it stands and does not look for the folder itself, so whoever changes
// folders must first update the state, as EndAction does.
void MainDialog::ShowState() {
  m_current->setText(Q(m_state->currentFolder));
  m_label->setText(Q(m_state->locationLabel));
  m_default->setText(Q(m_state->defaultFolder));
  m_redirect->setText(Q(m_state->redirectActive ? "リダイレクト有効（ツールで移動済み）" : "デフォルト（初期設定を使用）"));
  const bool exists = !m_state->currentFolder.empty() && torvex::DirectoryExists(m_state->currentFolder);
  // The folder is listed only when it exists. An empty one can still be opened, but there is
  // nothing in it to move or delete.
  const bool filled = exists && FolderHasEntries(m_state->currentFolder);
  // A pack Config that could not be read bars move, delete and restore, because the folders shown
  // may then not be the game's. Opening and copying do not depend on this flag.
  const bool blocked = !ConfigErrorText().empty();
  m_move->setEnabled(filled && !blocked);
  m_delete->setEnabled(filled && !blocked);
  // Restoring depends on the redirect and not on the contents, so a redirect to an empty folder
  // can be taken back as well.
  m_restore->setEnabled(m_state->redirectActive && !blocked);
  m_open->setEnabled(exists);
  // Must come before the summary, the report and the copy button, which are all worked out from
  // the state this call refreshes.
  RefreshSaveIdScans(m_state);
  m_idSummary->setPlainText(ForEdit(SaveIdSummaryText(*m_state)));
  m_idDetails->setPlainText(ForEdit(BuildSaveIdStatusReport(*m_state, false)));
  m_copy->setEnabled(CanCopyFromOldLocations(*m_state));
}

void MainDialog::SetStatus(const std::string& text) { m_status->setPlainText(ForEdit(text)); }

void MainDialog::SetBusy() {
  for (QPushButton* button : {m_move, m_delete, m_restore, m_open, m_copy, m_recheck, m_close}) {
    button->setEnabled(false);
  }
  // Paints at once. A mere update request would wait for the event loop, which does not run while
  // an action occupies this thread, and the buttons would go on looking usable.
  repaint();
}

void MainDialog::EndAction(bool folders_changed) {
  // A search is needed only when data or redirect may have changed; after a cancelled action the
  // known folder is still right.
  if (folders_changed) {
    FindCurrentSaveFolder(m_state);
    ApplyCurrentFolder(m_state);
  }
  // ShowState decides about the other five buttons but never touches these two, so without these
  // lines they would stay disabled after SetBusy.
  m_close->setEnabled(true);
  m_recheck->setEnabled(true);
  ShowState();
}

void MainDialog::OnOpenFolder() {
  const std::string& folder = m_state->currentFolder;
  // Tested again at the click, since the folder may have vanished after ShowState enabled the
  // button.
  if (!folder.empty() && torvex::DirectoryExists(folder)) {
    // Where no program of the desktop opens folders, the player is told
    // where the folder is instead.
    if (!torvex::GetProgramLauncher().OpenDocument(folder)) {
      SetStatus("セーブフォルダを開けませんでした（フォルダを開くプログラムが見つかりません）。\n場所: " + folder);
    }
    return;
  }
  Tell(this, "セーブデータ管理", "セーブフォルダが見つかりません。", AskIcon::kWarning);
}

}  // namespace torvex_tools::savemanager
