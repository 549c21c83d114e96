// The save location dialog over Qt Widgets.
#include <QButtonGroup>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "platform/files.h"
#include "platform/text.h"
#include "tools/savemanager/dialog_layout_qt.h"
#include "tools/savemanager/location_dialog.h"
#include "tools/savemanager/manager_helpers.h"
#include "tools/settings/file_picker.h"
#include "tools/settings/tool_asker.h"
#include "runtime/save/location/save_location.h"

namespace torvex_tools::savemanager {
namespace {

QString LocationText(const char* text) { return QString::fromUtf8(text); }

// The caller's LocationChoice is written only in OnOk, so Cancel or closing the window leaves it
// as ChooseSaveLocation prepared it.
class LocationDialog final : public QDialog {
 public:
  LocationDialog(LocationChoice* choice, QWidget* owner) : QDialog(owner), m_choice(choice) {
    setObjectName(QStringLiteral("102"));
    setWindowTitle(LocationText("セーブフォルダの切り替え"));
    setFont(DialogFont());
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setFixedSize(DialogUnits(0, 0, 320, 292).size());
    Place(new QLabel(LocationText("プログラムがセーブデータを読み書きする場所(フォルダ)を選択してください。"), this), 0, 10, 10, 300, 16);
    const char* texts[] = {"Application Data", "マイドキュメント（ドキュメント）",
                           "マイドキュメント（ドキュメント）の My Games フォルダ",
                           "EXE ファイルのあるフォルダ（プログラムフォルダ）", "任意（非推奨）"};
    const int widths[] = {200, 200, 264, 264, 80};
    // Rows are 16 units apart: the fifth starts at 34 + 16 * 4 = 98 and is 12 high, so it ends at
    // 110, just above the edit line at 112.
    for (int i = 0; i < 5; ++i) {
      m_radios[i] = Place(new QRadioButton(LocationText(texts[i]), this), 1401 + i, 16, 34 + 16 * i, widths[i], 12);
      // The button id is the loop index and is stored unchanged as LocationChoice::kind, so the
      // order of the texts must match the kinds 0 to 4.
      m_group.addButton(m_radios[i], i);
      // The handler uses the edit, the button and the warning, which do not exist yet. That works
      // because no radio button is checked until all three have been created; checking one inside
      // this loop would dereference null.
      connect(m_radios[i], &QRadioButton::toggled, this, [this] { UpdateCustomFolderControls(); });
    }
    m_edit = Place(new QLineEdit(this), 1406, 30, 112, 232, 14);
    m_change = Place(new QPushButton(LocationText("変更..."), this), 1407, 266, 112, 44, 14);
    connect(m_change, &QPushButton::clicked, this, [this] { OnChange(); });
    m_warning = Place(new QLabel(LocationText("⚠ 任意フォルダ指定は非推奨です。動作は保証されず、データ消失等の問題が\n"
                                   "発生した場合もサポート対象外となります。ご利用は自己責任でお願いします。"),
                                 this),
                      1408, 30, 129, 280, 26);
    Place(new QGroupBox(LocationText("注意:"), this), 0, 8, 154, 304, 100);
    const struct {
      const char* text;
      int y, height;
    } notes[] = {{"・ここでの設定は本ツールとゲーム本体に影響します。", 168, 10},
                 {"・切り替え前のフォルダにあるクリア状況データやセーブデータは残りますが使用されなくなります。", 181, 18},
                 {"・切り替え後のフォルダにクリア状況データやセーブデータがある場合はそれを使用するようになります。", 201, 18},
                 {"・無い場合はインストール時の状態になります。", 221, 10},
                 {"・ここでの設定は現在のユーザーアカウントでのみ有効です。", 233, 10}};
    for (const auto& note : notes) {
      QLabel* label = Place(new QLabel(LocationText(note.text), this), 0, 14, note.y, 292, note.height);
      label->setWordWrap(true);
    }
    QPushButton* ok = Place(new QPushButton(LocationText("OK"), this), 1, 196, 270, 56, 14);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, [this] { OnOk(); });
    QPushButton* cancel = Place(new QPushButton(LocationText("キャンセル"), this), 2, 256, 270, 56, 14);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Checked last, as this fires the toggled handler.
    m_radios[0]->setChecked(true);
    m_edit->clear();
    UpdateCustomFolderControls();
  }

  void showEvent(QShowEvent* event) override {
    QDialog::showEvent(event);
    CentreOnScreen(this);
  }

 private:
  void UpdateCustomFolderControls() {
    // Read from the button rather than from the signal: switching between two choices toggles both
    // buttons and runs this twice, with the same final result.
    const bool custom = m_radios[4]->isChecked();
    m_edit->setEnabled(custom);
    m_change->setEnabled(custom);
    m_warning->setVisible(custom);
  }

  void OnChange() {
    const std::string typed = m_edit->text().toStdString();
    // Trailing separators go, but a lone "/" stays: "/opt/game/" becomes "/opt/game".
    std::string base = m_choice->installFolder;
    while (base.size() > 1 && (base.back() == '/' || base.back() == '\\')) base.pop_back();
    // The typed folder is offered first and the program folder second, so browsing can go on from
    // what the player has entered.
    const std::u16string start =
        FirstExistingFolder({torvex::Utf8ToWide(typed), torvex::Utf8ToWide(base)});
    const std::string chosen = PickFolder(this, torvex::WideToUtf8(start));
    // An empty result means that nothing was picked; the typed text is then left alone.
    if (!chosen.empty()) m_edit->setText(QString::fromStdString(chosen));
  }

  // The dialog stays open after the message, with the focus back in the edit so that the text can
  // be corrected.
  void Refuse(const char* caption, const char* text) {
    Tell(this, caption, text, AskIcon::kWarning);
    m_edit->setFocus();
  }

  void OnOk() {
    // checkedId is -1 when no button is checked; that counts as kind 0.
    const int kind = m_group.checkedId() < 0 ? 0 : m_group.checkedId();
    // For the fixed places the edit's text is ignored, even if something was typed before the
    // player switched away from the custom choice.
    if (kind != 4) {
      m_choice->kind = kind;
      m_choice->customPath.clear();
      m_choice->accepted = true;
      accept();
      return;
    }
    std::string path;
    // Every result but kOk returns from inside the switch, so the code after it can rely on path
    // being trimmed, absolute and free of ".." parts. Whether the folder exists is not checked.
    switch (CheckCustomFolder(m_edit->text().toStdString(), &path)) {
      case CustomFolderCheck::kEmpty:
        Refuse("セーブフォルダの切り替え", "「任意」を選択した場合はフォルダを指定してください。");
        return;
      case CustomFolderCheck::kNotAbsolute:
        Refuse("パスの形式が不正",
               "絶対パスを指定してください。\n(例: C:\\Games\\Saves や \\\\server\\share\\saves など)\n\n"
               "相対パスはサポートされていません。");
        return;
      case CustomFolderCheck::kParentPart:
        Refuse("パスの形式が不正", "パスに \"..\" を含めることはできません。\nフォルダを直接指定してください。");
        return;
      case CustomFolderCheck::kOk:
        break;
    }
    const char* question =
        "【注意】任意フォルダ指定は非推奨の操作です。\n\n指定したフォルダが存在しない場合や書き込み権限がない場合、"
        "セーブデータが正常に読み書きされない可能性があります。\n\nまた、この操作によって生じたデータ消失・破損等のいかなる問題に"
        "対しても、サポートおよび補償の対象外となります。\n\n自己責任において続行しますか？";
    // No is the preset answer, and anything but Yes leads back to the open dialog with the choice
    // still untouched.
    if (AskYesNo(this, "任意フォルダ指定の確認（非推奨）", question, AskIcon::kWarning, AskAnswer::kNo) != AskAnswer::kYes) {
      return;
    }
    m_choice->kind = 4;
    m_choice->customPath = path;
    m_choice->accepted = true;
    accept();
  }

  LocationChoice* m_choice;
  // The widgets are created with this dialog as parent, which deletes them; the pointers here do
  // not own them.
  QRadioButton* m_radios[5] = {};
  QButtonGroup m_group;
  QLineEdit* m_edit = nullptr;
  QPushButton* m_change = nullptr;
  QLabel* m_warning = nullptr;
};

}  // namespace

bool ChooseSaveLocation(LocationChoice* choice, void* owner, std::string_view install_folder) {
  // Set before the dialog runs, because OnChange reads it as the fallback start folder.
  choice->installFolder = torvex::EnsureTrailingSlash(install_folder);
  // Cleared so that a choice object used a second time does not report its earlier acceptance
  // after a cancel.
  choice->accepted = false;
  LocationDialog dialog(choice, static_cast<QWidget*>(owner));
  dialog.exec();
  return choice->accepted;
}

}  // namespace torvex_tools::savemanager
