#include "tools/settings/kelvane/pages_periphery.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/debug_output.h"
#include "platform/files.h"
#include "platform/launcher.h"
#include "platform/text.h"
#include "runtime/save/location/save_location.h"
#include "tools/settings/config_readers.h"
#include "tools/settings/file_picker.h"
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
  QLineEdit* AddEditBox(QWidget* page, int id, int x, int y, int width) {
    auto* edit = new QLineEdit(page);
    edit->setMaxLength(511);
    Place(edit, id, x, y, width, 14);
    return edit;
  }
  QCheckBox* AddCheck(QWidget* page, int id, std::u16string_view caption, int x, int y, int width) {
    auto* box = new QCheckBox(DisplayPageText(caption), page);
    Place(box, id, x, y, width, 10);
    return box;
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

// Opens `folder` in the desktop's folder program; where no program of the
// desktop opens folders, the user is told where the folder is instead.
void OpenFolderInShell(void* window, const std::string& folder) {
  if (torvex::GetProgramLauncher().OpenDocument(folder)) return;
  Tell(window, "フォルダを開けません", "フォルダを開くプログラムが見つかりません。\n場所: " + folder,
       AskIcon::kInformation);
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
      if (model->StorageFormat == 3) {
        std::u16string problem = Wide(model->SystemDataProblem);
        for (std::size_t at = 0; (at = problem.find(u'\n', at)) != std::u16string::npos; at += 3) {
          problem.replace(at, 1, u"\r\n  ");
        }
        text += u"\r\n■ " + problem + u"\r\n";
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
    OpenFolderInShell(window, path);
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
    torvex::DebugOut("[Kelvane] " + WideToUtf8(result.verdict) + "\n" + WideToUtf8(result.report));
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

// ---- boot configuration (config.ini) ---------------------------------

constexpr std::u16string_view kLockedFirstLines =
    u"※ この作品は config.ini を使いません（System.setIniEnabled(false)）。\r\n"
    u"ここで変えてもゲームには効かないので、変えられないようにしています。\r\n";

// Disables every control of the page but the group boxes and the
// description.
void LockPage(PageBase* page) {
  for (QObject* child : page->window->children()) {
    auto* widget = qobject_cast<QWidget*>(child);
    if (!widget) continue;
    const int id = widget->objectName().toInt();
    if (id != 2001 && id != 2002 && id != 2003) widget->setEnabled(false);
  }
}

// Where the game's config.ini lies: its folder joined with this system's separator.
std::u16string ConfigIniPathText(const SettingsModel& model) {
  return Wide(torvex::JoinPath(model.GameFolder(), "config.ini"));
}

// The pages change nothing that the game would not read: config.ini is off
// for this work, or the file is one the game refuses whole.
bool IniPageLocked(const SettingsModel& model) { return !model.IniEnabled || !model.ConfigIniProblem.empty(); }

// The head of the description of a config.ini the game refuses.
std::u16string RefusedIniNotice(const SettingsModel& model) {
  std::u16string text = u"※ " + Wide(model.ConfigIniProblem);
  for (std::size_t at = 0; (at = text.find(u'\n', at)) != std::u16string::npos; at += 2) text.replace(at, 1, u"\r\n");
  return text + u"\r\n\r\n";
}

void FillChoices(QComboBox* combo, std::initializer_list<const char16_t*> texts, int selected) {
  if (!combo) return;
  combo->clear();
  for (const char16_t* text : texts) combo->addItem(DisplayPageText(text));
  combo->setCurrentIndex(std::clamp(selected, 0, combo->count() - 1));
}

int ComboSelection(QWidget* control) {
  auto* combo = qobject_cast<QComboBox*>(control);
  return combo && combo->currentIndex() >= 0 ? combo->currentIndex() : 0;
}

std::string EditText(QWidget* control) {
  auto* edit = qobject_cast<QLineEdit*>(control);
  return edit ? edit->text().left(511).toStdString() : std::string();
}

class PageBootConfig final : public PeripheryPage {
 public:
  int TemplateId() const override { return 243; }
  void LoadControls() override {
    if (!model) return;
    const SettingsRecord& r = model->Edit;
    SetEdit(2401, r.Title);
    SetEdit(2410, r.SingleInstanceKey);
    SetEdit(2412, r.StartupScript);
    SetEdit(2414, r.IconPath);
    SetEdit(2417, r.IconDir);
    SetEdit(2419, r.IconFile);
    SetupUpDown(2404, 30, 240, r.BootFPS > 0 ? r.BootFPS : 60);
    SetCheck(2405, r.WindowResizable);
    SetCheck(2408, r.SingleInstance);
    FillChoices(qobject_cast<QComboBox*>(Control(2407)),
                {u"0: ロックなし (自由)", u"1: 横優先 (高さを比率で追従)", u"2: 縦優先 (幅を比率で追従)"},
                std::clamp(r.AspectRatioLock, 0, 2));
    const std::u16string ini = ConfigIniPathText(*model);
    std::u16string text;
    if (!model->IniEnabled) {
      text = std::u16string(kLockedFirstLines) +
             u"同じ設定は次の場所で変えます:\r\n"
             u"  ウィンドウの枠で大きさを変えられるか → 「ゲーム内の設定 > 文章・操作」\r\n"
             u"  フレームレートの上限 → 「ウィンドウ > 動作フレーム」\r\n"
             u"  タイトル・多重起動・起動スクリプト・アイコン → 作品が決めています\r\n\r\n";
    } else if (!model->ConfigIniProblem.empty()) {
      text = RefusedIniNotice(*model);
    } else if (!model->ConfigIniExists) {
      text = u"※ " + ini + u" が見つかりませんでした。\r\n"
             u"ここで値を変えて「設定」を押したときに、はじめて作られます。\r\n\r\n";
    }
    text += u"ゲーム起動時のブート設定です (" + ini + u")。\r\n"
            u"[Window] Title: ウィンドウのタイトル（空のときは書きません）\r\n"
            u"[Window] FPS: 起動時のフレームレート（systemdata.dat の FPS があればそちらが先です）\r\n"
            u"[Window] WindowResizable: ウィンドウの枠で大きさを変えられるか\r\n"
            u"[Window] AspectRatioLock: 0 ロックなし / 1 横優先 / 2 縦優先\r\n"
            u"[Window] SingleInstance / SingleInstanceKey: 多重起動の禁止と、その判定に使う名前\r\n"
            u"[Startup] StartupScript: エンジンの起動直後に実行するスクリプト\r\n"
            u"[Window] IconPath / IconDir / IconFile: ウィンドウのアイコン。IconPath が IconDir + IconFile より先です。\r\n"
            u"  相対パスは exe のフォルダから探します。";
    ShowDescription({}, text);
    if (IniPageLocked(*model)) LockPage(this);
  }
  void StoreControls() override {
    if (!model || IniPageLocked(*model)) return;
    SettingsRecord& r = model->Edit;
    r.Title = EditText(Control(2401));
    r.SingleInstanceKey = EditText(Control(2410));
    r.StartupScript = EditText(Control(2412));
    r.IconPath = EditText(Control(2414));
    r.IconDir = EditText(Control(2417));
    r.IconFile = EditText(Control(2419));
    if (auto* spin = qobject_cast<QSpinBox*>(Control(2404))) r.BootFPS = spin->value();
    r.WindowResizable = IsChecked(2405) ? 1 : 0;
    r.SingleInstance = IsChecked(2408) ? 1 : 0;
    r.AspectRatioLock = ComboSelection(Control(2407));
  }
  void OnCommand(int control_id, int) override {
    if (control_id != 2415 || !model) return;
    const std::string exe = model->GameFolder();
    std::string current = EditText(Control(2414));
    std::string start = current;
    if (!start.empty() && start[0] != '/') start = torvex::EnsureTrailingSlash(exe) + start;
    OpenFileRequest request;
    request.owner = window;
    request.title = u"ウィンドウアイコンを選択";
    request.filter = std::u16string(u"アイコンファイル (*.ico)") + u'\0' + u"*.ico" + u'\0' + u"すべてのファイル (*.*)" +
                     u'\0' + u"*.*" + u'\0' + u'\0';
    request.filterIndex = 1;
    request.file = Wide(current);
    request.maxFile = 260;
    request.flags = kOfnFileMustExist | kOfnPathMustExist;  // the picker never changes the working folder
    const std::u16string folder =
        FirstExistingFolder({ParentOfPath(Wide(start)), Wide(WithoutTrailingSeparator(exe))});
    if (!ShowOpenFileDialog(&request, folder)) return;
    SetEdit(2414, IconPathForIni(exe, WideToUtf8(request.file)));
  }

 protected:
  void BuildTemplate(QWidget* page) override {
    AddLabel(page, 2400, u"Title:", 12, 10, 70);
    AddEditBox(page, 2401, 86, 8, 260);
    AddLabel(page, 2403, u"Boot FPS:", 12, 26, 70);
    AddSpin(page, 2404, 86, 24);
    AddCheck(page, 2405, u"WindowResizable (ウィンドウサイズ変更可)", 150, 26, 200);
    AddLabel(page, 2406, u"AspectRatioLock:", 12, 42, 70);
    auto* lock = new QComboBox(page);
    Place(lock, 2407, 86, 40, 160, 14);
    AddCheck(page, 2408, u"SingleInstance (多重起動を禁止する)", 12, 58, 200);
    AddLabel(page, 2409, u"SingleInstanceKey:", 12, 74, 70);
    AddEditBox(page, 2410, 86, 72, 260);
    AddLabel(page, 2411, u"StartupScript:", 12, 90, 70);
    AddEditBox(page, 2412, 86, 88, 260);
    AddLabel(page, 2413, u"IconPath:", 12, 106, 70);
    AddEditBox(page, 2414, 86, 104, 200);
    AddButton(page, 2415, u"参照...", 292, 103, 54);
    AddLabel(page, 2416, u"IconDir:", 12, 122, 70);
    AddEditBox(page, 2417, 86, 120, 260);
    AddLabel(page, 2418, u"IconFile:", 12, 138, 70);
    AddEditBox(page, 2419, 86, 136, 260);
    AddDescription(page);
  }

 private:
  void SetEdit(int id, const std::string& text) {
    if (auto* edit = qobject_cast<QLineEdit*>(Control(id))) edit->setText(QString::fromStdString(text));
  }
  void SetCheck(int id, std::int32_t value) {
    if (auto* box = qobject_cast<QCheckBox*>(Control(id))) box->setChecked(value != 0);
  }
};

class PageExitConfirm final : public PeripheryPage {
 public:
  int TemplateId() const override { return 242; }
  void LoadControls() override {
    if (!model) return;
    SetRadio({2390, 2391}, model->Edit.ExitDialog != 0 ? 2390 : 2391);
    FillExitTypeCombo(2393, model->Edit.ExitType);
    FillExitTypeCombo(2395, model->Edit.MenuExitType);
    FillExitTypeCombo(2397, model->Edit.TitleExitType);
    std::u16string text;
    if (!model->IniEnabled) {
      text = std::u16string(kLockedFirstLines) +
             u"終了するときの確認は、ゲームの環境設定の画面（ダイアログ設定）で切り替えます。\r\n\r\n";
    } else if (!model->ConfigIniProblem.empty()) {
      text = RefusedIniNotice(*model);
    } else if (!model->ConfigIniExists) {
      text = u"※ " + ConfigIniPathText(*model) + u" がまだ存在しません。\r\n"
             u"ここで値を変えて「設定」を押したときに、はじめて作られます。\r\n\r\n";
    }
    text += u"終了確認に関するブート設定です (config.ini)。\r\n"
            u"[Display] ExitDialog: ON で終了するときに確認します。OFF ではすぐに終了します（デバッグ用）。\r\n"
            u"[Confirm] ExitType: ふつうの終了のとき\r\n"
            u"[Confirm] MenuExitType: メニューから終了するとき\r\n"
            u"[Confirm] TitleExitType: タイトル画面から終了するとき\r\n"
            u"いずれも 0..3 で指定します:\r\n"
            u"  0=なし / 1=Win MessageBox / 2=RC Dialog / 3=画像 Dialog";
    ShowDescription({}, text);
    if (IniPageLocked(*model)) LockPage(this);
  }
  void StoreControls() override {
    if (!model || IniPageLocked(*model)) return;
    model->Edit.ExitDialog = IsChecked(2391) ? 0 : 1;
    model->Edit.ExitType = ComboSelection(Control(2393));
    model->Edit.MenuExitType = ComboSelection(Control(2395));
    model->Edit.TitleExitType = ComboSelection(Control(2397));
  }

 protected:
  void BuildTemplate(QWidget* page) override {
    AddRadio(page, 2390, u"ON (終了時に確認する)", 12, 10, 160, true);
    AddRadio(page, 2391, u"OFF (確認しない)", 180, 10, 160, false);
    AddLabel(page, 2392, u"ExitType:", 12, 30, 80);
    Place(new QComboBox(page), 2393, 96, 28, 200, 14);
    AddLabel(page, 2394, u"MenuExitType:", 12, 48, 80);
    Place(new QComboBox(page), 2395, 96, 46, 200, 14);
    AddLabel(page, 2396, u"TitleExitType:", 12, 66, 80);
    Place(new QComboBox(page), 2397, 96, 64, 200, 14);
    AddDescription(page);
  }

 private:
  void FillExitTypeCombo(int id, std::int32_t value) {
    FillChoices(qobject_cast<QComboBox*>(Control(id)),
                {u"0: なし (即実行 / ダイアログを出さない)", u"1: Windows MessageBox (はい/いいえ)",
                 u"2: リソースダイアログ (RC ベース)", u"3: 画像ダイアログ (アセット利用)"},
                std::clamp(value, 0, 3));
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
          OpenFolderInShell(window, BackupFolder());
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

std::string IconPathForIni(const std::string& exe_folder, const std::string& chosen) {
  const std::string folder = WithoutTrailingSeparator(exe_folder);
  if (chosen.size() > folder.size() + 1 && torvex::EqualsNoCase(chosen.substr(0, folder.size()), folder) &&
      (chosen[folder.size()] == '/' || chosen[folder.size()] == '\\')) {
    return chosen.substr(folder.size() + 1);
  }
  return chosen;
}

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
    case 242: return std::make_unique<PageExitConfirm>();
    case 243: return std::make_unique<PageBootConfig>();
    case 244: return std::make_unique<PageBackup>();
    default: return nullptr;
  }
}

}  // namespace torvex_tools::settings
