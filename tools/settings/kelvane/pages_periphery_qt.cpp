#include "tools/settings/kelvane/pages_periphery.h"

#include <QDesktopServices>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QUrl>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/text.h"
#include "runtime/save/location/save_location.h"
#include "tools/settings/config_readers.h"
#include "tools/settings/kelvane/info_texts.h"
#include "tools/settings/kelvane/pages_display.h"
#include "tools/settings/kelvane/settings_model.h"
#include "tools/settings/kelvane/tool_texts.h"
#include "tools/settings/kelvane/verify_report.h"
#include "tools/settings/saveid_probe.h"
#include "tools/settings/tool_asker.h"

namespace torvex_tools::settings {
namespace {

using torvex::Utf8ToWide;
using torvex::WideToUtf8;

std::u16string Wide(const std::string& text) { return Utf8ToWide(text); }

std::string WithoutTrailingSeparator(std::string folder) {
  while (folder.size() > 1 && (folder.back() == '/' || folder.back() == '\\')) folder.pop_back();
  return folder;
}

// The controls of these pages, placed at template units.
class PeripheryPage : public DisplayPageBase {
 protected:
  QPlainTextEdit* AddTextBox(QWidget* page, int id, int x, int y, int width, int height) {
    auto* box = new QPlainTextEdit(page);
    box->setReadOnly(true);
    Place(box, id, x, y, width, height);
    return box;
  }
  QLineEdit* AddLineBox(QWidget* page, int id, int x, int y, int width) {
    auto* edit = new QLineEdit(page);
    edit->setReadOnly(true);
    Place(edit, id, x, y, width, 14);
    return edit;
  }
  QPushButton* AddButton(QWidget* page, int id, std::u16string_view caption, int x, int y, int width) {
    auto* button = new QPushButton(DisplayPageText(caption), page);
    button->setAutoDefault(false);
    Place(button, id, x, y, width, 16);
    QObject::connect(button, &QPushButton::clicked, button, [this, id] { OnCommand(id, 0); });
    return button;
  }
};

void SetBoxText(PageBase* page, int id, const std::u16string& text) {
  QWidget* control = page->Control(id);
  if (auto* box = qobject_cast<QPlainTextEdit*>(control)) box->setPlainText(DisplayPageText(text));
  else if (auto* edit = qobject_cast<QLineEdit*>(control)) edit->setText(DisplayPageText(text));
  else if (auto* label = qobject_cast<QLabel*>(control)) label->setText(DisplayPageText(text));
}

void OpenFolderInShell(const std::string& folder) {
  QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(folder)));
}

// ---- information pages ------------------------------------------------

constexpr char16_t kBuiltInCaution[] =
    u"■ はじめに\r\n"
    u"\r\n"
    u"このツールは、ゲームが設定を保存している systemdata.dat を、\r\n"
    u"ゲーム（TORVEX エンジン）と同じ場所・同じ形・同じ意味で読み書きします。\r\n"
    u"表示している値は、ゲームが次に起動したときに使う値です。\r\n"
    u"（まだ保存されていない項目は、ゲームが使う初期値を表示します）\r\n"
    u"\r\n"
    u"■ 注意\r\n"
    u"\r\n"
    u"・ゲームを終了してから使ってください。ゲームが起動している間は保存できません\r\n"
    u"  （起動したまま保存しても、ゲームの終了のときに上書きされて元に戻ります）。\r\n"
    u"・「設定」を押すと、このツールで変えた項目だけを書きます。\r\n"
    u"  既読・バックログ・エクストラの記録などはそのまま残ります。\r\n"
    u"・保存の前に systemdata.dat のバックアップを backup フォルダへ自動で取ります。\r\n"
    u"・「ゲーム内の設定」は、ゲームの環境設定の画面と同じ値です。\r\n"
    u"  ゲームで一度も環境設定を保存していないときは変えられません。\r\n";

class PageCaution final : public PeripheryPage {
 public:
  int TemplateId() const override { return 201; }
  void LoadControls() override {
    std::u16string memo = texts ? GuiList(*texts, u"CautionMemo.list") : std::u16string();
    const std::u16string status = ToolFilesStatus(model);
    SetBoxText(this, 2003, memo.empty() ? kBuiltInCaution + status : memo + u"\r\n" + status);
  }

 protected:
  void BuildTemplate(QWidget* page) override {
    AddLabel(page, 2001, u"お読みください", 4, 4, 352);
    AddTextBox(page, 2003, 10, 18, 340, 280);
  }
};

class PageLicense final : public PeripheryPage {
 public:
  int TemplateId() const override { return 202; }
  void LoadControls() override {
    if (!Control(2010)) return;
    const std::string path = FindLicenseFile(model ? model->GameFolder() : torvex::GetProgramFolder());
    if (path.empty()) {
      SetBoxText(this, 2010,
                 u"ライセンスファイルが見つかりません。\r\nLicense.txt または Lisence.txt を実行ファイルと同じフォルダ\r\n"
                 u"（またはその上のフォルダ）に配置してください。");
      return;
    }
    SetBoxText(this, 2010, ReadLicenseText(path));
  }

 protected:
  void BuildTemplate(QWidget* page) override {
    AddLabel(page, 2001, u"ライセンス", 4, 4, 352);
    AddTextBox(page, 2010, 10, 18, 340, 280);
  }
};

class PageSaveFile final : public PeripheryPage {
 public:
  int TemplateId() const override { return 203; }
  void LoadControls() override {
    const std::string folder = model ? WithoutTrailingSeparator(model->SaveFolder) : std::string();
    SetBoxText(this, 2011, folder.empty() ? std::u16string(u"(未設定)") : Wide(folder));
    std::u16string text = u"systemdata.dat (フォント設定含む) とセーブデータが保存される\r\nフォルダです。\r\n\r\n";
    if (model) {
      text += u"■ 現在のセーブ設定ソース: ";
      switch (model->SaveSettingsSource) {
        case 1: text += u"スクリプト Config.tsf / Config.txt"; break;
        case 2: text += u"<exe>\\config.ini  [SystemSave]"; break;
        case 3: text += u"既定値 (exeDir\\save)"; break;
        default: text += u"(不明)"; break;
      }
      text += u"\r\n";
      if (model->RedirectActive) {
        text += u"\r\n■ Ostrel によるリダイレクトを追跡中\r\n  デフォルト位置: " + Wide(model->DefaultSaveFolder) +
                u"\r\n  実際の保存先 : " + Wide(model->SaveFolder) + u"\r\n";
      }
      if (model->StorageFormat == 2) {
        text += u"\r\n■ systemdata.dat は暗号化／圧縮形式です\r\n  setSaveDataMode \"c\" / \"z\" 指定中。\r\n"
                u"  エンジン本体と同じ読み書きを使うので、この形式のまま\r\n  読み込み・保存できます。\r\n";
      }
      text += u"\r\n■ セーブデータ ID の確認（ID はフォルダ分けには使いません）\r\n" + BuildSaveIdReport(*model, false) +
              u"\r\n";
    }
    text += u"「フォルダを開く」ボタンでエクスプローラで開きます。\r\n"
            u"(フォルダがまだ作成されていない場合は「設定」ボタンで保存した際に\r\n作成されます。)\r\n\r\n"
            u"別のフォルダを指定したい場合は、メイン画面の「ファイルから読み込む」\r\n"
            u"ボタンで目的の systemdata.dat を選択してください。";
    SetBoxText(this, 2003, text);
  }
  void OnCommand(int control_id, int) override {
    if (control_id != 2012) return;
    auto* edit = qobject_cast<QLineEdit*>(Control(2011));
    const std::string path = edit ? edit->text().left(259).toStdString() : std::string();
    if (path.empty() || !torvex::FileExists(path)) {
      Tell(window, "フォルダが見つかりません", "フォルダが存在しません。\n「設定」ボタンで保存すると作成されます。",
           AskIcon::kInformation);
      return;
    }
    OpenFolderInShell(path);
  }

 protected:
  void BuildTemplate(QWidget* page) override {
    AddLabel(page, 2001, u"セーブファイルフォルダ", 4, 4, 352);
    AddLineBox(page, 2011, 10, 20, 272);
    AddButton(page, 2012, u"フォルダを開く", 290, 19, 60);
    AddLabel(page, 2002, u"説明", 4, 64, 352);
    AddTextBox(page, 2003, 10, 78, 340, 222);
  }
};

// ---- integrity check ---------------------------------------------------

class PageVerify final : public PeripheryPage {
 public:
  int TemplateId() const override { return 204; }
  void LoadControls() override {
    SetBoxText(this, 2019, u"「開始」で設定ファイルの整合性を確認します");
    SetBoxText(this, 2014, u"");
    SetBoxText(this, 2003,
               u"設定ファイルの整合性を確認します。\r\n"
               u"「開始」を押すと、次の項目を順に調べて、結果を上の欄に表示します。\r\n"
               u"  1) systemdata.dat があるか・大きさ\r\n"
               u"  2) [FontSettings] の保存の有無\r\n"
               u"  3) 古い fontsettings.ini が残っていないか\r\n"
               u"  4) セーブフォルダへの書き込み権限\r\n"
               u"  5) [SystemSave] BrandName / GameName / SaveRoot\r\n"
               u"  6) [Display] ScreenMode\r\n"
               u"  7) [Window] ClientWidth / ClientHeight\r\n"
               u"  8) Kelvane フォルダの config.ini\r\n"
               u"  9) スクリプト Config.tsf / Config.txt のセーブ設定\r\n"
               u" 10) systemdata.dat の形式 (PlainIni / SDAT コンテナ)\r\n"
               u" 11) Ostrel によるリダイレクトの追跡");
  }
  void OnCommand(int control_id, int) override {
    if (control_id != 2013 || !model) return;
    const VerifyResult result = RunIntegrityCheck(model);
    SetBoxText(this, 2019, result.verdict);
    SetBoxText(this, 2014, result.report);
  }

 protected:
  void BuildTemplate(QWidget* page) override {
    AddButton(page, 2013, u"開始", 8, 8, 60);
    AddLabel(page, 2019, u"チェック準備ができています", 76, 11, 276);
    AddTextBox(page, 2014, 8, 28, 344, 160);
    AddTextBox(page, 2003, 8, 194, 344, 106);
  }
};

// ---- identity and save location --------------------------------------

constexpr int kRootRadios[4] = {2306, 2307, 2308, 2309};

class PageSystemSave final : public PeripheryPage {
 public:
  int TemplateId() const override { return 234; }
  void LoadControls() override {
    if (!model) return;
    const bool script = model->SaveSettingsSource == 1;
    const auto pick = [script](const std::string& from_script, const std::string& from_record) {
      return Wide(script && !from_script.empty() ? from_script : from_record);
    };
    SetBoxText(this, 2301, pick(model->ScriptBrand, model->Edit.BrandName));
    SetBoxText(this, 2303, pick(model->ScriptGame, model->Edit.GameName));
    SetBoxText(this, 2305, pick(model->ScriptSaveDataId, model->Edit.SaveDataID));
    int kind = model->Edit.SaveRoot >= 0 && model->Edit.SaveRoot <= 3 ? model->Edit.SaveRoot : 0;
    if (script && !model->ScriptSaveRoot.empty()) kind = std::max(0, SaveRootKindFromText(model->ScriptSaveRoot));
    SetRadio({2306, 2307, 2308, 2309}, kRootRadios[kind]);
    EnableControls({2301, 2303, 2305, 2306, 2307, 2308, 2309}, false);
    if (script) {
      ShowDescription({}, kScriptText);
    } else {
      ShowDescription(u"SystemSaveMemo.list", kIniText);
    }
  }

 protected:
  void BuildTemplate(QWidget* page) override {
    AddLabel(page, 2300, u"BrandName:", 12, 14, 70);
    AddLineBox(page, 2301, 86, 12, 200);
    AddLabel(page, 2302, u"GameName:", 12, 32, 70);
    AddLineBox(page, 2303, 86, 30, 200);
    AddLabel(page, 2304, u"SaveDataID:", 12, 50, 70);
    AddLineBox(page, 2305, 86, 48, 200);
    AddRadio(page, 2306, u"InstallPath (EXE\\save)", 12, 70, 330, true);
    AddRadio(page, 2307, u"MyDocuments (%Documents%\\Brand\\Game\\save)", 12, 82, 330, false);
    AddRadio(page, 2308, u"AppData (%APPDATA%\\Brand\\Game\\save)", 12, 94, 330, false);
    AddRadio(page, 2309, u"MyGamesDocuments (%Documents%\\My Games\\Brand\\Game\\save)", 12, 106, 330, false);
    AddDescription(page);
  }

 private:
  static constexpr char16_t kScriptText[] =
      u"作品の識別と、セーブデータのフォルダです（表示のみ）。\r\n\r\n"
      u"この作品では system\\Config.tsf / Config.txt が、起動のたびにこれらの値を決めます。\r\n"
      u"  System.setSaveProduct(\"...\")  … Brand / Game\r\n"
      u"  System.setSaveRoot(\"...\")     … SaveRoot\r\n"
      u"  System.setSaveDataId(\"...\")   … SaveDataID\r\n\r\n"
      u"SaveDataID はフォルダを決めません。セーブに書き込まれ、読むときに確かめられます\r\n"
      u"（体験版と製品版が同じフォルダを使うときなどに、混ざらないようにするためです）。\r\n"
      u"名前でも GUID でも、1 文字ずつ大文字・小文字を区別して比べます。\r\n"
      u"確認の結果は「セーブファイルフォルダ」と「整合性チェック」のページに出ます。\r\n\r\n"
      u"セーブの移動は Ostrel で行います（移動先は「セーブの移動先」のページに出ます）。";
  static constexpr char16_t kIniText[] =
      u"作品の識別と、セーブデータのフォルダです（表示のみ）。\r\n\r\n"
      u"これらの値は、起動のたびに config.ini か既定値から決まります。\r\n"
      u"SaveRoot ごとのフォルダ:\r\n"
      u"  InstallPath      : EXE の横の save フォルダ\r\n"
      u"  MyDocuments      : %USERPROFILE%\\Documents\\Brand\\Game\\save\r\n"
      u"  AppData          : %APPDATA%\\Brand\\Game\\save\r\n"
      u"  MyGamesDocuments : %USERPROFILE%\\Documents\\My Games\\Brand\\Game\\save\r\n\r\n"
      u"SaveDataID でフォルダが増えることはありません。\r\n"
      u"セーブの移動は Ostrel で行います。";
};

class PageSaveRedirect final : public PeripheryPage {
 public:
  int TemplateId() const override { return 239; }
  void LoadControls() override {
    if (!model) return;
    SetBoxText(this, 2361, model->RedirectActive ? Wide(model->SaveFolder) : std::u16string(u"（移動していません）"));
    if (QWidget* browse = Control(2362)) {
      browse->setEnabled(false);
      browse->hide();
    }
    ShowDescription({}, u"セーブデータの移動先です（表示のみ）。\r\n\r\n既定の場所 : " + Wide(model->DefaultSaveFolder) +
                            u"\r\nいまの保存先 : " + Wide(model->SaveFolder) +
                            u"\r\n\r\n"
                            u"セーブデータをほかの場所（別のドライブ・ドキュメント・ネットワークなど）へ移すときは Ostrel を使います。\r\n"
                            u"Ostrel はデータをコピーし、ゲームが移動先を見つけるための記録を書きます。\r\n"
                            u"このツールはゲームと同じ決まりで移動先を見つけ、そこの systemdata.dat を読み書きします。");
  }

 protected:
  void BuildTemplate(QWidget* page) override {
    AddLabel(page, 2360, u"移動先:", 12, 14, 40);
    AddLineBox(page, 2361, 56, 12, 230);
    auto* browse = new QPushButton(DisplayPageText(u"参照..."), page);
    Place(browse, 2362, 292, 11, 56, 16);
    AddDescription(page);
  }
};

// ---- backup ------------------------------------------------------------

constexpr int kBackupListId = 2420;

class PageBackup final : public PeripheryPage {
 public:
  int TemplateId() const override { return 244; }
  void LoadControls() override {
    if (!model) return;
    auto* list = qobject_cast<QListWidget*>(Control(kBackupListId));
    if (list) {
      list->clear();
      for (const std::string& path : ListSystemDataBackups(*model)) {
        list->addItem(QString::fromStdString(torvex::GetFileName(path)));
      }
      if (list->count() > 0) list->setCurrentRow(0);
    }
    const std::string folder = BackupFolder();
    ShowDescription({}, u"systemdata.dat の世代バックアップを管理します。\r\n保存先: " + Wide(folder) +
                            u"\r\n\r\n"
                            u"・「設定」で保存する直前にも、自動でバックアップを取ります。\r\n"
                            u"・新しい 10 世代を残し、それより古い物は削除します。\r\n"
                            u"・「選択を復元」は、いまの systemdata.dat を <日時>.before-restore.bak として退避してから、\r\n"
                            u"  選んだバックアップを systemdata.dat に書き戻します。\r\n"
                            u"・「全項目をデフォルトに戻す」は、画面の値を戻すだけです。「設定」を押すまで何も書き換えません。");
  }
  void OnCommand(int control_id, int) override {
    if (!model) return;
    switch (control_id) {
      case 2421: BackupNow(); break;
      case 2422: Restore(); break;
      case 2423: Delete(); break;
      case 2424:
        if (!model->SaveFolder.empty()) {
          torvex::CreateFolderTree(BackupFolder());
          OpenFolderInShell(BackupFolder());
        }
        break;
      case 2425: Reset(); break;
      default: break;
    }
  }

 protected:
  void BuildTemplate(QWidget* page) override {
    AddLabel(page, 2426, u"バックアップ世代一覧 (新しい順):", 8, 6, 200);
    auto* list = new QListWidget(page);
    Place(list, kBackupListId, 8, 18, 232, 120);
    AddButton(page, 2421, u"今すぐバックアップ", 248, 18, 104);
    AddButton(page, 2422, u"選択を復元", 248, 38, 104);
    AddButton(page, 2423, u"選択を削除", 248, 58, 104);
    AddButton(page, 2424, u"フォルダを開く", 248, 78, 104);
    AddButton(page, 2425, u"全項目をデフォルトに戻す...", 248, 122, 104);
    AddDescription(page);
  }

 private:
  std::string BackupFolder() const {
    return model->SaveFolder.empty() ? std::string() : torvex::EnsureTrailingSlash(model->SaveFolder) + "backup";
  }
  int SelectedRow() const {
    auto* list = qobject_cast<QListWidget*>(Control(kBackupListId));
    return list && list->currentItem() ? list->currentRow() : -1;
  }
  // The entry at the selected position of a list made afresh; empty when
  // the list got shorter.
  std::string SelectedBackup(int row) const {
    const std::vector<std::string> backups = ListSystemDataBackups(*model);
    return row >= 0 && row < static_cast<int>(backups.size()) ? backups[static_cast<std::size_t>(row)] : std::string();
  }

  void BackupNow() {
    std::string path;
    if (!CreateSystemDataBackup(*model, &path)) {
      Tell(window, "バックアップ", "バックアップの作成に失敗しました。\nセーブフォルダの書き込み権限を確認してください。",
           AskIcon::kError);
    } else if (path.empty()) {
      Tell(window, "バックアップ", "systemdata.dat がまだ存在しないため、\nバックアップは作成されませんでした。",
           AskIcon::kInformation);
    } else {
      Tell(window, "バックアップ", "バックアップを作成しました:\n" + path, AskIcon::kInformation);
    }
    LoadControls();
  }

  void Restore() {
    const int row = SelectedRow();
    if (row < 0) {
      Tell(window, "リストア", "復元するバックアップを選択してください。", AskIcon::kWarning);
      return;
    }
    const std::string path = SelectedBackup(row);
    if (path.empty()) return;
    const saveid::SaveIdEntry probe = ProbeBackupFile(*model, path);
    if (probe.verdict == saveid::SaveIdVerdict::OtherId) {
      const std::string text =
          "このバックアップは別のデータ ID " + WideToUtf8(saveid::QuoteForDisplay(probe.fileId, 60)) +
          " の systemdata です\n（この作品の ID: " + WideToUtf8(saveid::QuoteForDisplay(model->DataId, 60)) +
          "）。\n\n戻しても、この作品のエンジンは読みません。ゲームは起動の時にこのファイルを "
          "systemdata.dat.otherid-日時 へ寄せて、設定・既読・解放の記録を新しく始めます。\n"
          "戻した後は、このツールもこのファイルを読まず、保存もしません。\n\n"
          "それでも戻しますか？（ふつうは「いいえ」）";
      if (AskYesNo(window, "別のデータ ID のバックアップ", text, AskIcon::kWarning, AskAnswer::kNo) != AskAnswer::kYes) {
        return;
      }
    } else if (probe.verdict == saveid::SaveIdVerdict::Unreadable) {
      if (AskYesNo(window, "リストア確認",
                   "このバックアップは読めません（壊れているか、この PC では開けない暗号の形です）。\nそれでも戻しますか？",
                   AskIcon::kWarning, AskAnswer::kNo) != AskAnswer::kYes) {
        return;
      }
    }
    const std::string confirm =
        "以下のバックアップを systemdata.dat に書き戻します。\n現在の systemdata.dat は <timestamp>.before-restore.bak として\n"
        "退避された後、上書きされます。\n\n対象: " +
        torvex::GetFileName(path) + "\n\nよろしいですか?";
    if (AskYesNo(window, "リストア確認", confirm, AskIcon::kQuestion, AskAnswer::kNo) != AskAnswer::kYes) return;
    if (RestoreSystemDataBackup(model, path)) {
      ScanSaveIds(model);
      Tell(window, "リストア", "バックアップから復元しました。\n設定を反映するには再度ページを切り替えてください。",
           AskIcon::kInformation);
    } else {
      Tell(window, "リストア", "バックアップの復元に失敗しました。", AskIcon::kError);
    }
    LoadControls();
  }

  void Delete() {
    const int row = SelectedRow();
    if (row < 0) {
      Tell(window, "削除", "削除するバックアップを選択してください。", AskIcon::kWarning);
      return;
    }
    const std::string path = SelectedBackup(row);
    if (path.empty()) return;
    if (AskYesNo(window, "削除確認",
                 "以下のバックアップファイルを削除します:\n" + torvex::GetFileName(path) +
                     "\n\nこの操作は取り消せません。よろしいですか?",
                 AskIcon::kWarning, AskAnswer::kNo) != AskAnswer::kYes) {
      return;
    }
    if (torvex::RemoveFile(path)) LoadControls();
    else Tell(window, "削除", "ファイルを削除できませんでした。", AskIcon::kError);
  }

  void Reset() {
    if (AskYesNo(window, "デフォルトに戻す",
                 "全項目を既定値に戻します。\n(systemdata.dat は「設定」ボタンを押すまで上書きされません)\n\nよろしいですか?",
                 AskIcon::kQuestion, AskAnswer::kNo) != AskAnswer::kYes) {
      return;
    }
    ResetEditToDefaults(model);
    Tell(window, "デフォルトに戻す",
         "全ページの値を既定値で初期化しました。\n設定ボタンを押すと systemdata.dat に書き出されます。\n"
         "取り消すには「キャンセル」で本ツールを閉じてください。",
         AskIcon::kInformation);
  }
};

}  // namespace

void ResetEditToDefaults(SettingsModel* model) {
  SettingsRecord copy = model->Edit;
  const bool font_saved = model->FontSaved;
  ResetToDefaults(model, &copy);
  copy.FontFamily = model->LoadedRecord.FontFamily;
  model->FontSaved = font_saved;
  std::vector<torvex::SavedVar> defaults;
  ApplyAuthorDefaults(model->AuthorConfigText, &copy, &defaults);
  for (const torvex::SavedVar& value : defaults) {
    for (torvex::SavedVar& var : copy.GameConfigVars) {
      if (var.name == value.name) var.value = value.value;
    }
  }
  model->Edit = std::move(copy);
}

std::unique_ptr<PageBase> CreatePeripheryPage(int template_id) {
  switch (template_id) {
    case 201: return std::make_unique<PageCaution>();
    case 202: return std::make_unique<PageLicense>();
    case 203: return std::make_unique<PageSaveFile>();
    case 204: return std::make_unique<PageVerify>();
    case 234: return std::make_unique<PageSystemSave>();
    case 239: return std::make_unique<PageSaveRedirect>();
    case 244: return std::make_unique<PageBackup>();
    default: return nullptr;
  }
}

}  // namespace torvex_tools::settings
