/*
 * Builds the settings window, fills its category tree and moves data between the pages and one
 * shared SettingsModel. The constructor only makes widgets; Initialise must follow, and it loads
 * the model, shows notices, creates the pages and then the tree, whose first selection shows the
 * first page. StoreControls carries a page's edits into the model on a page switch and before a
 * save, and LoadControls brings the model's values back. The window closes after a successful save
 * or a confirmed cancel, and both set m_closing so that no further question is asked.
 */
#include "tools/settings/kelvane/main_dialog.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFont>
#include <QFrame>
#include <QPushButton>
#include <QResizeEvent>
#include <QStyle>
#include <QTreeWidget>

#include <algorithm>
#include <cstdlib>

#include "platform/files.h"
#include "platform/text.h"
#include "platform/text_canvas.h"
#include "platform/window.h"
#include "tools/settings/file_picker.h"
#include "tools/settings/kelvane/g2d_key_rows.h"
#include "tools/settings/running_programs.h"

namespace torvex_tools::settings {

// The order here becomes the order of m_page_list, while the tree sorts by category and item: 205
// stands before 206 here but follows it in the tree, having item 1 against 0. Item numbers must
// stay unique within a category, as they also form the caption keys.
const std::array<PageListing, 24> kPageListings{{
    {201, 0, 0, u"お読みください"},
    {202, 0, 1, u"ライセンス"},
    {203, 1, 0, u"セーブファイルフォルダ"},
    {204, 1, 1, u"ゲームファイル整合性チェック"},
    {234, 2, 0, u"作品の識別・セーブの保存先"},
    {239, 2, 1, u"セーブの移動先"},
    {205, 3, 1, u"拡大時スムージング"},
    {206, 3, 0, u"画面モード"},
    {236, 3, 2, u"表示モニタ"},
    {235, 4, 0, u"ウィンドウ表示時サイズ"},
    {208, 4, 1, u"最大フレームレート"},
    {209, 3, 3, u"描画スレッド分割数"},
    {210, 3, 6, u"垂直同期・使う GPU"},
    {229, 4, 2, u"常に手前に表示"},
    {237, 5, 0, u"起動設定の画面"},
    {238, 6, 0, u"フォント設定"},
    {240, 3, 4, u"拡大の仕方 / 4:3 画面モード"},
    {241, 3, 5, u"メニューバー表示"},
    {242, 5, 2, u"終了確認 (config.ini)"},
    {243, 5, 1, u"ブート設定 (config.ini)"},
    {244, 7, 0, u"バックアップ / リストア"},
    {245, 8, 0, u"音量"},
    {246, 8, 1, u"文章・操作"},
    {247, 8, 2, u"ゲームの操作（2D）"},
}};

namespace {

constexpr char16_t kBuiltInCaption[] = u"エンジン設定";
constexpr const char* kMessageCaption = "エンジン設定";

struct Category {
  int number;
  const char16_t* caption;
};
// The array order is the order shown, the number is the key that PageListing::category refers to.
// That is why 8 can stand between 4 and 5 without renumbering the pages or the caption keys.
constexpr std::array<Category, 9> kCategories{{
    {0, u"はじめに"},
    {1, u"ファイル"},
    {2, u"作品の識別"},
    {3, u"画面"},
    {4, u"ウィンドウ"},
    {8, u"ゲーム内の設定"},
    {5, u"起動"},
    {6, u"フォント"},
    {7, u"バックアップ"},
}};

// Page objects in ascending template order.
constexpr std::array<int, 24> kTemplateOrder = {201, 202, 203, 204, 205, 206, 208, 209, 210, 229, 234, 235,
                                                236, 237, 238, 239, 240, 241, 242, 243, 244, 245, 246, 247};

QString ToQ(const std::u16string& text) { return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size())); }
std::string U8(const std::u16string& text) { return torvex::WideToUtf8(text); }

// Template units to pixels.
int Du(int units) { return DialogUnitsToPixels(units); }

// The Windows family name is mapped to one for this platform, and the size is set in pixels, so it
// does not follow the screen's points-to-pixels ratio.
QFont UiFont(const char* windows_family, int pixel_height) {
  QFont font(QString::fromStdString(torvex::MapFontFamily(windows_family)));
  font.setPixelSize(pixel_height);
  font.setStyleStrategy(QFont::NoSubpixelAntialias);
  return font;
}

// Removes trailing slashes but leaves a lone "/": "/a/b//" gives "/a/b". Without this,
// ParentOfPath would return the same folder without its slash instead of the parent, and appending
// "/systemdata.dat" would double the slash.
std::u16string TrimmedSeparators(const std::string& folder) {
  std::string text = folder;
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return torvex::Utf8ToWide(text);
}

}  // namespace

// Reads GameFolder() and AuthorConfigText, so the model must be loaded first. The key path is
// joined without adding a separator, which means the game folder has to end in one.
bool Decide2DPreview(const SettingsModel& model) {
  const char* flag = std::getenv("TORVEX_G2D_PREVIEW");
  if (!flag || std::string_view(flag) != "1") return false;
  const std::string key = model.GameFolder() + "GameData/.author/torvex_work.key";
  if (!torvex::FileExists(key) || torvex::DirectoryExists(key)) return false;
  return !ParseKeyRows(model.AuthorConfigText).empty();
}

// Touches nothing in the model beyond keeping the pointer. The signals are connected already, but
// tree selection, saving and resizing do nothing of their own until m_initialised is set.
MainDialog::MainDialog(SettingsModel* model, QWidget* parent) : QDialog(parent), m_model(model) {
  setObjectName("101");
  setWindowTitle(ToQ(kBuiltInCaption));
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                 Qt::WindowCloseButtonHint);
  setSizeGripEnabled(true);
  setFont(UiFont("MS UI Gothic", 12));
  resize(Du(460), Du(398));
  setMinimumSize(500, 420);

  m_tree = new QTreeWidget(this);
  m_tree->setObjectName("1001");
  m_tree->setHeaderHidden(true);
  m_tree->setRootIsDecorated(true);
  m_tree->setDragDropMode(QAbstractItemView::NoDragDrop);
  m_tree->setGeometry(Du(7), Du(7), Du(120), Du(348));
  m_host = new QFrame(this);
  m_host->setObjectName("1002");
  m_host->setFrameShape(QFrame::Box);
  m_host->setGeometry(Du(134), Du(7), Du(319), Du(348));
  m_separator = new QFrame(this);
  m_separator->setObjectName("-1");
  m_separator->setFrameShape(QFrame::HLine);
  m_separator->setFrameShadow(QFrame::Sunken);
  m_separator->setGeometry(0, Du(360), Du(460), 1);
  m_load = new QPushButton(QString::fromUtf8("ファイルから読み込む"), this);
  m_load->setObjectName("1003");
  // Buttons in a QDialog are auto-default unless told otherwise, and a focused one would then take
  // Enter. Switching that off here and on the cancel button leaves Enter to the save button.
  m_load->setAutoDefault(false);
  m_load->setGeometry(Du(7), Du(371), Du(120), Du(20));
  m_save = new QPushButton(QString::fromUtf8("設定"), this);
  m_save->setObjectName("1004");
  m_save->setDefault(true);
  m_save->setGeometry(Du(271), Du(371), Du(92), Du(20));
  m_cancel = new QPushButton(QString::fromUtf8("キャンセル"), this);
  m_cancel->setObjectName("1005");
  m_cancel->setAutoDefault(false);
  m_cancel->setGeometry(Du(371), Du(371), Du(82), Du(20));

  connect(m_load, &QPushButton::clicked, this, [this] { LoadFromFile(); });
  connect(m_save, &QPushButton::clicked, this, [this] { SaveSettings(); });
  connect(m_cancel, &QPushButton::clicked, this, [this] { reject(); });
  // Fires for mouse, keyboard and setCurrentItem alike, which is how BuildTree brings up the first
  // page.
  connect(m_tree, &QTreeWidget::currentItemChanged, this,
          [this](QTreeWidgetItem* item, QTreeWidgetItem*) { OnTreeSelection(item); });
}

// m_page_list only borrows the pages that m_pages owns, so it is emptied before they are
// destroyed. This body runs before Qt deletes the dialog's child widgets.
MainDialog::~MainDialog() {
  // Pages go before their windows' parent: the 2D key page first.
  m_page_list.clear();
  for (auto it = m_pages.rbegin(); it != m_pages.rend(); ++it) it->reset();
}

std::u16string MainDialog::Caption() const {
  return m_gui_texts.loaded ? GuiText(m_gui_texts, u"MainForm.caption", kBuiltInCaption)
                            : std::u16string(kBuiltInCaption);
}

// The order matters: the notices, the preview decision and the pages all depend on the loaded
// model, and the pages also on the tool texts.
void MainDialog::Initialise() {
  m_model->LoadAll();
  ReadToolTextFile(&m_model->ToolFiles, u"Kelvane_gui_u.txt", true, &m_gui_texts);
  ReadToolTextFile(&m_model->ToolFiles, u"Kelvane_message_u.txt", false, &m_message_texts);

  const std::string caption = U8(Caption());
  std::string exe_name;
  if (FinhovnningGame(m_model->GameFolder(), &exe_name)) {
    std::u16string text = m_message_texts.loaded ? MessageText(m_message_texts, u"StartupCaution") : u"";
    if (!text.empty()) {
      // The tool's own text uses {exe} for the program name and :n: for a line break. An absent or
      // empty text falls back to the built-in one below.
      text = ReplaceAll(std::move(text), u"{exe}", torvex::Utf8ToWide(exe_name));
      text = ReplaceAll(std::move(text), u":n:", u"\n");
    } else {
      text = u"ゲーム（" + torvex::Utf8ToWide(exe_name) +
             u"）が起動しています。\n\nゲームを終了してから設定を変えてください。\n起動したまま保存しても、ゲームの終了のときに上書きされて元に戻ります。\n（ゲームが起動している間は「設定」ボタンで保存できません）";
    }
    // The dialog itself is not on screen yet, so the start-up notices have no owner window.
    torvex::ShowMessageBox(nullptr, caption, U8(text), torvex::MessageBoxIcon::kWarning);
  }
  if (m_model->RedirectActive) {
    torvex::ShowMessageBox(nullptr, caption,
                           U8(u"Ostrel のリダイレクトを検出しました。\n以下の場所の systemdata.dat を編集します:\n\n  " +
                              TrimmedSeparators(m_model->SaveFolder) + u"\n\nデフォルト位置: " +
                              torvex::Utf8ToWide(m_model->DefaultSaveFolder)),
                           torvex::MessageBoxIcon::kInformation);
  }
  if (m_model->StorageFormat == 3) {
    torvex::ShowMessageBox(nullptr, caption, m_model->SystemDataProblem, torvex::MessageBoxIcon::kWarning);
  }
  if (m_model->IniEnabled && !m_model->ConfigIniProblem.empty()) {
    torvex::ShowMessageBox(nullptr, caption, m_model->ConfigIniProblem, torvex::MessageBoxIcon::kWarning);
  }
  // Formats 2 and 3 exclude each other, so a start shows either this notice or the one about the
  // file's problem, not both.
  if (m_model->StorageFormat == 2) {
    torvex::ShowMessageBox(
        nullptr, caption,
        "このセーブデータは暗号化／圧縮形式 (System.setSaveDataMode\nが \"c\" または \"z\") で保存されています。\n\n"
        "エンジン本体と同じ読み書きを使うため、この形式のまま\n読み込み・保存できます。形式は変わりません。\n\n"
        "保存前には systemdata.dat のバックアップを自動で取ります。",
        torvex::MessageBoxIcon::kInformation);
  }
  setWindowTitle(ToQ(Caption()));

  for (std::size_t i = 0; i < kTemplateOrder.size(); ++i) {
    // Destroys an earlier page before its successor is created; assignment alone would have both
    // alive for a moment.
    m_pages[i].reset();
    m_pages[i] = CreatePage(kTemplateOrder[i]);
  }
  m_game2d_preview = Decide2DPreview(*m_model);
  m_page_list.clear();
  // m_pages is in template order, so each listing looks up its page by ID. Page 247 is created in
  // any case but listed, and given a window, only in preview mode.
  for (const PageListing& listing : kPageListings) {
    if (listing.templateId == 247 && !m_game2d_preview) continue;
    for (auto& page : m_pages) {
      if (page->TemplateId() == listing.templateId) m_page_list.push_back(page.get());
    }
  }
  const QRect host = HostRect();
  for (PageBase* page : m_page_list) {
    page->model = m_model;
    // Null tells the page that no text file was loaded. Otherwise it points at a member of this
    // dialog, which also owns the page.
    page->texts = m_gui_texts.loaded ? &m_gui_texts : nullptr;
    // A page whose window cannot be made stays in the list; ShowPage and LayoutFor check for the
    // missing window.
    if (!page->CreatePageWindow(this) || !page->window) continue;
    page->window->setGeometry(host);
    page->Relayout();
    page->window->hide();
  }
  if (m_gui_texts.loaded) {
    m_load->setText(ToQ(GuiText(m_gui_texts, u"LoadButton.caption", u"ファイルから読み込む")));
    m_save->setText(ToQ(GuiText(m_gui_texts, u"SaveButton.caption", u"設定")));
    m_cancel->setText(ToQ(GuiText(m_gui_texts, u"CancelButton.caption", u"キャンセル")));
  }
  // Must precede BuildTree: its setCurrentItem call leads to OnTreeSelection, which returns while
  // this is false, and no page would be shown at the start.
  m_initialised = true;
  BuildTree();
  LayoutFor(width(), height());
}

// Adds a bold root for each category with its pages below, taking captions from the tool texts
// with the built-in ones as fallback, and ends by selecting the first page.
void MainDialog::BuildTree() {
  if (m_gui_texts.loaded) {
    const std::u16string face = GuiText(m_gui_texts, u"PageCategory.fontname", u"Tahoma");
    const auto height = torvex::ParseInt32(torvex::Trim(U8(GuiText(m_gui_texts, u"PageCategory.fontheight", u"-13"))));
    // Font heights may be written as negative numbers, so -13 and 13 both mean 13 pixels. Text
    // that is not a number, and 0, also give 13.
    const int pixels = std::abs(height && *height != 0 ? *height : -13);
    m_tree->setFont(UiFont(U8(face).c_str(), pixels));
  }
  m_tree->clear();
  QTreeWidgetItem* first_child = nullptr;
  for (const Category& category : kCategories) {
    // Category 3 reads PageCategory[3].caption, and its item 1 reads PageCategory[3][1].caption.
    const std::u16string key = u"PageCategory[" + torvex::AsciiToWide(torvex::FormatInt(category.number)) + u"].caption";
    auto* root = new QTreeWidgetItem(m_tree, QStringList(ToQ(GuiCaption(m_gui_texts, key, category.caption))));
    QFont bold = m_tree->font();
    bold.setBold(true);
    root->setFont(0, bold);
    std::vector<const PageListing*> items;
    for (const PageListing& listing : kPageListings) {
      if (listing.category != category.number) continue;
      if (listing.templateId == 247 && !m_game2d_preview) continue;
      items.push_back(&listing);
    }
    std::sort(items.begin(), items.end(), [](const PageListing* a, const PageListing* b) { return a->item < b->item; });
    for (const PageListing* listing : items) {
      const std::u16string item_key = u"PageCategory[" + torvex::AsciiToWide(torvex::FormatInt(listing->category)) +
                                      u"][" + torvex::AsciiToWide(torvex::FormatInt(listing->item)) + u"].caption";
      auto* child = new QTreeWidgetItem(root, QStringList(ToQ(GuiCaption(m_gui_texts, item_key, listing->caption))));
      // Only page items carry this ID; OnTreeSelection recognises a category by its absence.
      child->setData(0, Qt::UserRole, listing->templateId);
      if (!first_child) first_child = child;
    }
  }
  m_tree->expandAll();
  if (m_tree->topLevelItemCount() > 0) m_tree->scrollToItem(m_tree->topLevelItem(0));
  // Changes the current item and thereby shows the first page through OnTreeSelection.
  if (first_child) m_tree->setCurrentItem(first_child);
}

// A null item can arrive when the tree is cleared. Selecting a category leaves the current page in
// place.
void MainDialog::OnTreeSelection(QTreeWidgetItem* item) {
  if (!m_initialised || !item) return;
  const QVariant data = item->data(0, Qt::UserRole);
  if (!data.isValid()) return;  // a category carries no page
  for (PageBase* page : m_page_list) {
    if (page->TemplateId() != data.toInt()) continue;
    // The old page must store before ShowPage runs, since showing a page reloads its controls from
    // the model and unsaved edits would be lost.
    if (m_current) m_current->StoreControls();
    ShowPage(page);
    return;
  }
}

// The inside of the host frame in dialog coordinates, because page windows are created with the
// dialog as parent, not the frame. One pixel on each side keeps the border visible: a 200 by 100
// frame leaves 198 by 98.
QRect MainDialog::HostRect() const {
  if (!m_host) return QRect(QPoint(144, 7), QPoint(531, 401));
  return m_host->geometry().adjusted(1, 1, -1, -1);
}

void MainDialog::ShowPage(PageBase* page) {
  for (PageBase* listed : m_page_list) {
    if (listed->window) listed->window->hide();
  }
  // Set before the window test, so a page without a window still becomes the current one and the
  // host area stays empty.
  m_current = page;
  if (!page->window) return;
  page->window->setGeometry(HostRect());
  // Values and layout are brought up to date while the window is still hidden, so old contents do
  // not flash up.
  page->LoadControls();
  page->Relayout();
  page->window->show();
  // The first control of the page that Tab would reach (labels are passed
  // over), else the page itself.
  for (QWidget* focus = page->window->nextInFocusChain(); focus && page->window->isAncestorOf(focus);
       focus = focus->nextInFocusChain()) {
    // isVisibleTo asks whether the control would show if the page did. A plain isVisible would be
    // false for the first page, which is selected before the dialog is on screen.
    if ((focus->focusPolicy() & Qt::TabFocus) && focus->isVisibleTo(page->window) && focus->isEnabled()) {
      focus->setFocus();
      return;
    }
  }
  page->window->setFocus();
}

// Places everything from the client size. At height 420 with 28-pixel buttons h is 392: the tree
// and host end at 369, the separator lies at 375 and the buttons span 382 to 410, which leaves a
// 10-pixel margin.
void MainDialog::LayoutFor(int width, int height) {
  if (!m_tree || width <= 0 || height <= 0) return;
  const int bh = std::max(28, style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 10);
  // Takes the present width as the minimum, so repeated calls keep the button sizes and only move
  // them.
  const int load_width = std::max(110, m_load->width());
  const int save_width = std::max(80, m_save->width());
  const int cancel_width = std::max(80, m_cancel->width());
  // The tree keeps its 120 to 460 share of the width within limits: 690 gives 180, and 1200 would
  // give 313 but is held at 260.
  const int tw = std::clamp(width * 120 / 460, 120, 260);
  const int h = height - bh;
  m_tree->setGeometry(10, 10, tw, h - 33);
  m_host->setGeometry(tw + 16, 10, width - tw - 26, h - 33);
  m_load->setGeometry(10, h - 10, load_width, bh);
  m_save->setGeometry(width - cancel_width - save_width - 22, h - 10, save_width, bh);
  m_cancel->setGeometry(width - cancel_width - 10, h - 10, cancel_width, bh);
  if (m_current && m_current->window) {
    m_current->window->setGeometry(HostRect());
    m_current->Relayout();
  }
  m_separator->setGeometry(0, h - 17, width, 1);
  update();
}

void MainDialog::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  // Before Initialise has finished there are no pages to arrange; it calls LayoutFor itself at the
  // end.
  if (m_initialised) LayoutFor(event->size().width(), event->size().height());
}

// Asks for a file, hands it to the model and refreshes the page on view. The controls are not
// stored first, so edits on that page not yet in the model are replaced by the model's values.
void MainDialog::LoadFromFile() {
  OpenFileRequest request;
  request.owner = this;
  request.title = u"設定ファイルを選択してください";
  request.file = u"systemdata.dat";
  request.maxFile = 260;
  // The NULs are appended one by one, because a literal containing them would be cut at the first
  // when converted to a string. The extra NUL at the end closes the list of four pairs.
  const std::u16string filter =
      std::u16string(u"エンジン設定 (systemdata.dat)") + u'\0' + u"systemdata.dat" + u'\0' +
      u"フォント設定 旧形式 (fontsettings.ini)" + u'\0' + u"fontsettings.ini" + u'\0' + u"旧テンプレート (*.txt)" +
      u'\0' + u"*.txt" + u'\0' + u"すべてのファイル (*.*)" + u'\0' + u"*.*" + u'\0' + u'\0';
  request.filter = filter;
  request.filterIndex = 1;
  request.flags = kOfnFileMustExist | kOfnPathMustExist;
  std::vector<std::u16string> candidates;
  // The save folder and its parent come before the game folder and its parent, so the dialog opens
  // near the save data if that exists.
  for (const std::string& folder : {m_model->SaveFolder, m_model->GameFolder()}) {
    if (folder.empty()) continue;
    candidates.push_back(TrimmedSeparators(folder));
    candidates.push_back(ParentOfPath(TrimmedSeparators(folder)));
  }
  // A cancel and a refused path look the same here, and both end without a message.
  if (!ShowOpenFileDialog(&request, FirstExistingFolder(candidates))) return;
  if (m_model->LoadFromFile(U8(request.file))) {
    setWindowTitle(ToQ(Caption()));
    // Only the visible page needs this; the others load their controls when they are shown.
    if (m_current) m_current->LoadControls();
    torvex::ShowMessageBox(this, kMessageCaption, "設定ファイルを読み込みました。", torvex::MessageBoxIcon::kInformation);
    return;
  }
  std::u16string text = m_message_texts.loaded ? MessageText(m_message_texts, u"ErrorLoadFile") : u"";
  if (text.empty()) {
    text = u"ファイルを読み込めませんでした。\nsystemdata.dat、または Kelvane\\Config.txt と同じ書き方の .txt を選んでください。";
  }
  torvex::ShowMessageBox(this, kMessageCaption, U8(ReplaceAll(std::move(text), u":n:", u"\n")),
                         torvex::MessageBoxIcon::kWarning);
}

void MainDialog::SaveSettings() {
  if (!m_initialised) return;
  // Edits on the visible page are still only in its controls and would be missing from the save.
  if (m_current) m_current->StoreControls();
  std::string exe_name;
  // Checked again at each save, since the game may have been started after the notice in
  // Initialise. Returning here leaves the window open with the edits already in the model.
  if (FinhovnningGame(m_model->GameFolder(), &exe_name)) {
    torvex::ShowMessageBox(this, kMessageCaption,
                           "ゲーム（" + exe_name +
                               "）が起動しています。\n\nゲームを終了してから、もう一度「設定」を押してください。\n（起動したまま保存しても、ゲームの終了のときに上書きされて元に戻ります）",
                           torvex::MessageBoxIcon::kWarning);
    return;
  }
  // The path as known before Save(), kept for the message about another data ID. If the folder was
  // empty then, that message uses the folder the model holds afterwards.
  const std::string data_file =
      m_model->SaveFolder.empty() ? std::string() : U8(TrimmedSeparators(m_model->SaveFolder)) + "/systemdata.dat";
  if (m_model->Save()) {
    const std::string saved_file = U8(TrimmedSeparators(m_model->SaveFolder)) + "/systemdata.dat";
    std::string text = "設定を保存しました。\n\nsystemdata.dat : " + (m_model->SaveFolder.empty() ? "" : saved_file);
    text += m_model->SaveWroteChanges ? "\n\n変えた項目だけを書きました。次にゲームを起動したときから効きます。"
                                      : "\n\n変えた項目が無かったので、何も書いていません。";
    if (m_model->RedirectActive) text += "\n\nゲームが使っている移動先（Ostrel で移した場所など）に保存しています。";
    torvex::ShowMessageBox(this, kMessageCaption, text, torvex::MessageBoxIcon::kInformation);
    // Set before accept(), so a close event that follows passes without the question about unsaved
    // changes.
    m_closing = true;
    accept();
    return;
  }
  // The causes are tested from the specific to the general: an unreadable pack first, then a plain
  // write failure unless the model reports a file with another data ID. In all three cases the
  // window stays open.
  if (!m_model->PackError.empty()) {
    torvex::ShowMessageBox(this, kMessageCaption,
                           "保存しませんでした。\n\nゲームの設定（パックの中の Config）を読めないので、ゲームが使う保存先が分かりません。\n" +
                               m_model->PackError +
                               "\n\nこのゲームと一緒に配られた Kelvane.exe を、ゲームの exe と同じフォルダで使ってください。",
                           torvex::MessageBoxIcon::kWarning);
  } else if (!m_model->SystemDataOtherId) {
    torvex::ShowMessageBox(this, kMessageCaption,
                           "ファイルの保存に失敗しました。\n保存先フォルダへの書き込み権限があるか確認してください。",
                           torvex::MessageBoxIcon::kError);
  } else {
    torvex::ShowMessageBox(
        this, kMessageCaption,
        "保存しませんでした。\n\nいまの保存先の systemdata.dat は、別のデータ ID（ほかの作品・体験版と製品版など）の物です。\n"
        "この作品のエンジンはこのファイルを読まず、ゲームを起動した時に systemdata.dat.otherid-日時 へ寄せて新しく始めます。\n"
        "混ざらないよう、このツールはこのファイルに書きません（ID を書き換える機能もありません）。\n\nsystemdata.dat : " +
            (data_file.empty() ? U8(TrimmedSeparators(m_model->SaveFolder)) + "/systemdata.dat" : data_file),
        torvex::MessageBoxIcon::kWarning);
  }
}

bool MainDialog::AskToClose() {
  // A question, No the default: Return after Escape keeps the tool and its edits.
  return torvex::ShowTwoButtonDialog(this, kMessageCaption, "変更を保存せずに終了しますか？", "はい", "いいえ", false,
                                     torvex::TwoButtonDefault::kReject, torvex::MessageBoxIcon::kQuestion);
}

// Escape, the cancel button and closeEvent all come through here, so the question is asked in one
// place. Answering no leaves the dialog running.
void MainDialog::reject() {
  if (!AskToClose()) return;
  m_closing = true;
  QDialog::reject();
}

void MainDialog::closeEvent(QCloseEvent* event) {
  if (m_closing) {
    QDialog::closeEvent(event);
    return;
  }
  // The event is refused first, so that only the answer given in reject() can close the window.
  event->ignore();
  reject();
}

}  // namespace torvex_tools::settings
