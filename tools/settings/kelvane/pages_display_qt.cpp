// The pages of single display, window and font values: each moves values
// between its controls and the model; nothing here writes a file.
#include "tools/settings/kelvane/pages_display.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScreen>
#include <QSpinBox>

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/text.h"
#include "tools/settings/kelvane/settings_model.h"
#include "tools/settings/kelvane/tool_texts.h"

namespace torvex_tools::settings {

// Builds the pages that edit single display, window and font values, with the control helpers they
// share. CreateDisplayPage picks a page by template id; the page creates its controls in
// BuildTemplate, fills them from the model's Edit record in LoadControls and writes them back in
// StoreControls. Controls are found again by number through Control, so the ids in those methods
// must agree. The controls have to exist before a load, and the load has to come before a store,
// because the stores take whatever the controls show. Some stores first compare with what the load
// displayed, so that a value the control cannot show survives a visit.
QString DisplayPageText(std::u16string_view text) {
  return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

void DisplayPageBase::AddDescription(QWidget* page) {
  auto* box = new QPlainTextEdit(page);
  box->setReadOnly(true);
  // The box starts at y 200, so a page's own controls have to end above that. The lowest in this
  // file is the font page's last check box, from 110 to 120.
  Place(box, kPageDescriptionId, 8, 200, 344, 100);
}

void DisplayPageBase::ShowDescription(std::u16string_view memo_key, const std::u16string& built_in) {
  auto* box = qobject_cast<QPlainTextEdit*>(Control(kPageDescriptionId));
  if (!box) return;
  std::u16string text = built_in;
  // The built-in text stays when there are no GUI texts, when no key is given or when the key's
  // entry is empty.
  if (texts && !memo_key.empty()) {
    std::u16string memo = GuiList(*texts, memo_key);
    if (!memo.empty()) text = std::move(memo);
  }
  box->setPlainText(DisplayPageText(text));
}

QRadioButton* DisplayPageBase::AddRadio(QWidget* page, int id, std::u16string_view caption, int x, int y, int width,
                                        bool first_of_group) {
  auto* radio = new QRadioButton(DisplayPageText(caption), page);
  // Several radio groups share a page: each group starts at its first radio.
  if (first_of_group || !m_radio_group) m_radio_group = new QButtonGroup(page);
  // The member is the group being filled, so the radios of one group have to be added one after
  // another. Radios under one parent exclude each other by default; separate groups let a page
  // keep one checked radio in each.
  m_radio_group->addButton(radio);
  Place(radio, id, x, y, width, 10);
  return radio;
}

QSpinBox* DisplayPageBase::AddSpin(QWidget* page, int id, int x, int y) {
  auto* spin = new QSpinBox(page);
  Place(spin, id, x, y, 50, 12);
  return spin;
}

QLabel* DisplayPageBase::AddLabel(QWidget* page, int id, std::u16string_view caption, int x, int y, int width) {
  auto* label = new QLabel(DisplayPageText(caption), page);
  Place(label, id, x, y, width, 10);
  return label;
}

void DisplayPageBase::SetRadio(std::initializer_list<int> group, int checked_id) {
  for (int id : group) {
    // In an exclusive group Qt ignores setChecked(false) on the checked radio; it goes off when
    // another one is checked. An id outside the group therefore leaves the earlier choice
    // standing.
    if (auto* radio = qobject_cast<QRadioButton*>(Control(id))) radio->setChecked(id == checked_id);
  }
}

int DisplayPageBase::CheckedRadio(std::initializer_list<int> group) const {
  for (int id : group) {
    auto* radio = qobject_cast<QRadioButton*>(Control(id));
    if (radio && radio->isChecked()) return id;
  }
  return 0;
}

bool DisplayPageBase::IsChecked(int id) const {
  // QAbstractButton covers radios and check boxes alike. A missing control reads as not checked,
  // and callers turn that into their own default.
  auto* button = qobject_cast<QAbstractButton*>(Control(id));
  return button && button->isChecked();
}

void DisplayPageBase::StoreKeptSpin(int spin_id, std::int32_t* value) const {
  auto* spin = qobject_cast<QSpinBox*>(Control(spin_id));
  if (!spin) return;
  // Recomputes what the load displayed, so the spin must already have its range. A width of 10000
  // in a spin of 320 to 7680 shows 7680: left alone, 10000 stays; moved to 7000, 7000 is stored.
  // Moving away and back to 7680 counts as no change.
  const int shown = std::clamp<int>(*value, spin->minimum(), spin->maximum());
  if (spin->value() != shown) *value = spin->value();
}

void DisplayPageBase::EnableControls(std::initializer_list<int> ids, bool enabled) {
  for (int id : ids) {
    if (QWidget* control = Control(id)) control->setEnabled(enabled);
  }
}

void DisplayPageBase::ConnectCommand(QWidget* control, int id) {
  // Control types other than radios and combos are not connected. The control is also the
  // receiver, so the connection ends with it, but the lambda keeps the page pointer: the page must
  // live as long as the control can send signals. Changes made by LoadControls are reported in the
  // same way as the user's.
  if (auto* radio = qobject_cast<QRadioButton*>(control)) {
    QObject::connect(radio, &QRadioButton::toggled, radio, [this, id](bool) { OnCommand(id, 0); });
  } else if (auto* combo = qobject_cast<QComboBox*>(control)) {
    QObject::connect(combo, &QComboBox::currentIndexChanged, combo, [this, id](int) { OnCommand(id, 1); });
  }
}

namespace {

constexpr int kRadioWindow = 2020;
constexpr int kRadioFast = 2021;
constexpr int kRadioCompat = 2024;
constexpr int kRenderSize = 2476;

// 0 window, 1 the fast full-screen mode, 2 the compatible one.
int ScreenModeKind(const std::string& mode) {
  // Any other word, an empty or misspelled one included, counts as window mode.
  if (torvex::EqualsNoCase(mode, "DirectX12")) return 1;
  if (torvex::EqualsNoCase(mode, "Win32")) return 2;
  return 0;
}

struct RenderSizeChoice {
  int width;
  int height;
};
// The position here is also the combo row, and StoreControls indexes this table with the row. The
// 0 x 0 entry is the native size.
constexpr RenderSizeChoice kRenderSizes[] = {{0, 0}, {1920, 1080}, {1600, 900}, {1366, 768}, {1280, 720}};

class PageScreenMode final : public DisplayPageBase {
 public:
  int TemplateId() const override { return 206; }
  void LoadControls() override {
    if (!model) return;
    const auto& r = model->Edit;
    const int kind = ScreenModeKind(r.ScreenMode);
    SetRadio({kRadioWindow, kRadioFast, kRadioCompat}, kind == 1 ? kRadioFast : kind == 2 ? kRadioCompat : kRadioWindow);
    if (auto* combo = qobject_cast<QComboBox*>(Control(kRenderSize))) {
      combo->clear();
      combo->addItem(DisplayPageText(u"ネイティブ（デスクトップ）"));
      // Row 0 has its own caption above, so the sizes start at 1.
      for (std::size_t i = 1; i < std::size(kRenderSizes); ++i) {
        combo->addItem(QStringLiteral("%1x%2").arg(kRenderSizes[i].width).arg(kRenderSizes[i].height));
      }
      int selected = -1;
      for (std::size_t i = 0; i < std::size(kRenderSizes); ++i) {
        if (kRenderSizes[i].width == r.RenderWidth && kRenderSizes[i].height == r.RenderHeight) selected = static_cast<int>(i);
      }
      // A size outside the table gets a row of its own after the five fixed ones: 1024x576 becomes
      // row 5. When neither number is positive, no row is added and the native one is selected.
      if (selected < 0 && (r.RenderWidth > 0 || r.RenderHeight > 0)) {
        combo->addItem(QStringLiteral("%1x%2").arg(r.RenderWidth).arg(r.RenderHeight) + DisplayPageText(u"（いまの値）"));
        selected = combo->count() - 1;
      }
      combo->setCurrentIndex(selected < 0 ? 0 : selected);
    }
    ShowDescription(u"FullScreenMemo.list",
                    u"ゲームのメニューの「画面」と同じ設定です。\r\n"
                    u"ウィンドウ表示 → ScreenMode=FALSE\r\n"
                    u"フルスクリーン（高速） → ScreenMode=DirectX12\r\n"
                    u"フルスクリーン（互換） → ScreenMode=Win32\r\n"
                    u"高速の形で始められないときは、ゲームが自分で互換の形に切り替えます。\r\n"
                    u"フルスクリーンで描く大きさは [Display] RenderWidth / RenderHeight に保存されます。");
  }
  void StoreControls() override {
    if (!model) return;
    auto& r = model->Edit;
    const int checked = CheckedRadio({kRadioWindow, kRadioFast, kRadioCompat});
    if (checked != 0) {
      const int kind = checked == kRadioFast ? 1 : checked == kRadioCompat ? 2 : 0;
      // Written only when the kind changes. A stored "directx12" keeps its spelling while the fast
      // radio stays checked, and an unknown word stays while the window radio does.
      if (kind != ScreenModeKind(r.ScreenMode)) r.ScreenMode = kind == 1 ? "DirectX12" : kind == 2 ? "Win32" : "FALSE";
    }
    if (auto* combo = qobject_cast<QComboBox*>(Control(kRenderSize))) {
      const int index = combo->currentIndex();
      // Row 5, the extra row for an unlisted size, fails this test, so the stored width and height
      // stay as they are.
      if (index >= 0 && index < static_cast<int>(std::size(kRenderSizes))) {
        r.RenderWidth = kRenderSizes[index].width;
        r.RenderHeight = kRenderSizes[index].height;
      }
    }
  }

 protected:
  void BuildTemplate(QWidget* page) override {
    AddRadio(page, kRadioWindow, u"ウィンドウ表示", 12, 12, 300, true);
    AddRadio(page, kRadioFast, u"フルスクリーン：ボーダーレス（高速・DirectX12）", 12, 26, 300, false);
    AddRadio(page, kRadioCompat, u"フルスクリーン：ボーダーレス（互換・Win32）", 12, 40, 300, false);
    AddLabel(page, 2475, u"フルスクリーンで描く大きさ:", 12, 60, 140);
    auto* combo = new QComboBox(page);
    Place(combo, kRenderSize, 156, 58, 160, 14);
    AddDescription(page);
  }
};

constexpr int kFilterCombo = 2015;
// Same order as the entries added in BuildTemplate: the row number is the only link between
// caption and stored word. UpdateFilterControls also counts on Cubic being 2 and Lanczos 3.
constexpr const char* kFilterWords[] = {"Linear", "SharpLinear", "Cubic", "Lanczos"};

class PageDispDevice final : public DisplayPageBase {
 public:
  int TemplateId() const override { return 205; }
  void LoadControls() override {
    if (!model) return;
    const auto& r = model->Edit;
    if (auto* combo = qobject_cast<QComboBox*>(Control(kFilterCombo))) {
      int selected = 0;
      for (int i = 0; i < 4; ++i) {
        // An unknown word leaves row 0 selected, and StoreControls then replaces it with "Linear".
        if (torvex::EqualsNoCase(r.WindowMode, kFilterWords[i])) selected = i;
      }
      combo->setCurrentIndex(selected);
    }
    SetupUpDown(2479, 0, 100, CubicPercent(r.CubicStrength));
    SetupUpDown(2482, 2, 4, std::clamp<int>(r.LanczosLobes, 2, 4));
    // Called directly because the combo signals only a change of row: on a first load with Linear,
    // row 0 is already current and OnCommand is not reached.
    UpdateFilterControls();
    ShowDescription(u"DispDeviceMemo.list",
                    u"ウィンドウの大きさに合わせて絵を拡大・縮小するときのフィルターです。\r\n"
                    u"Linear：軽く、なめらかに拡大します。\r\n"
                    u"SharpLinear：ドット絵などの輪郭をくっきり保ちます。\r\n"
                    u"Cubic：強さを変えられる高品質のフィルターです。\r\n"
                    u"Lanczos：フィルター幅を変えられる最高品質のフィルターで、いちばん重くなります。\r\n"
                    u"[Display] WindowMode / CubicStrength / LanczosLobes に保存されます。");
  }
  void StoreControls() override {
    if (!model) return;
    auto& r = model->Edit;
    if (auto* combo = qobject_cast<QComboBox*>(Control(kFilterCombo))) {
      const int index = combo->currentIndex();
      r.WindowMode = kFilterWords[index >= 0 && index < 4 ? index : 0];
    }
    // Comparing whole percentages keeps finer stored values. A strength of 0.333 shows as 33 and
    // stays 0.333 unless the spin is moved; a strength of 1.5 counts as 150 against a shown 100
    // and becomes 1.0.
    if (auto* spin = qobject_cast<QSpinBox*>(Control(2479))) {
      // Compared with the unclamped percentage: a value out of range is stored clamped.
      if (spin->value() != UnclampedPercent(r.CubicStrength)) r.CubicStrength = spin->value() / 100.0;
    }
    // Written on each store, even while the spin is disabled: a stored 7 was loaded as 4 and is
    // saved as 4.
    if (auto* spin = qobject_cast<QSpinBox*>(Control(2482))) r.LanczosLobes = spin->value();
  }
  void OnCommand(int control_id, int notify_code) override {
    if (control_id == kFilterCombo && notify_code == 1) UpdateFilterControls();
  }

 protected:
  void BuildTemplate(QWidget* page) override {
    auto* combo = new QComboBox(page);
    for (const char16_t* entry :
         {u"標準：なめらか (Linear)", u"くっきり (SharpLinear)", u"高品質 (Cubic)", u"最高品質 (Lanczos)"}) {
      combo->addItem(DisplayPageText(entry));
    }
    Place(combo, kFilterCombo, 12, 12, 200, 14);
    ConnectCommand(combo, kFilterCombo);
    AddLabel(page, 2477, u"Cubic の強さ (0 - 100%):", 12, 36, 140);
    AddSpin(page, 2479, 156, 34);
    AddLabel(page, 2480, u"Lanczos のフィルター幅 (2 - 4):", 12, 54, 140);
    AddSpin(page, 2482, 156, 52);
    AddDescription(page);
  }

 private:
  // Adding 0.5 before cutting off the fraction rounds a positive strength to the nearest percent:
  // 0.456 gives 46.1, then 46. The result may lie outside 0 to 100; StoreControls needs it that
  // way to notice such a value, while CubicPercent clamps it for display.
  static int UnclampedPercent(double strength) { return static_cast<int>(std::trunc(strength * 100.0 + 0.5)); }
  static int CubicPercent(double strength) { return std::clamp(UnclampedPercent(strength), 0, 100); }
  void UpdateFilterControls() {
    auto* combo = qobject_cast<QComboBox*>(Control(kFilterCombo));
    // Without a combo the index is -1 and both sets of controls are disabled.
    const int index = combo ? combo->currentIndex() : -1;
    // BuildTemplate places no 2478 and, in the next line, no 2481; EnableControls passes over ids
    // that have no control.
    EnableControls({2477, 2478, 2479}, index == 2);
    EnableControls({2480, 2481, 2482}, index == 3);
  }
};

class PageMonitor final : public DisplayPageBase {
 public:
  int TemplateId() const override { return 236; }
  void LoadControls() override {
    if (!model) return;
    SetupUpDown(2322, 0, 9, model->Edit.TargetMonitorIndex);
    std::u16string text =
        u"ゲームを表示するモニタの番号です。モニタは 0 から数えます（主モニタはたいてい 0 です）。\r\n"
        u"フルスクリーンもこのモニタに表示します。\r\n";
    // Gathered anew on each load, so the text lists the monitors connected at that moment. The
    // numbers are positions in Qt's screen list, starting at 0.
    QString list;
    const auto screens = QGuiApplication::screens();
    for (int i = 0; i < screens.size(); ++i) {
      const QRect g = screens[i]->geometry();
      list += QStringLiteral("\r\n%1: %2 (%3x%4)").arg(i).arg(screens[i]->name()).arg(g.width()).arg(g.height());
    }
    text += u"[Display] TargetMonitorIndex に保存されます。\r\n";
    text += u"この PC のモニタ:";
    text += list.toStdU16String();
    ShowDescription({}, text);
  }
  void StoreControls() override {
    // A stored index of 12 shows as 9 and stays 12 until the spin is moved.
    if (model) StoreKeptSpin(2322, &model->Edit.TargetMonitorIndex);
  }

 protected:
  void BuildTemplate(QWidget* page) override {
    AddLabel(page, 2320, u"モニタの番号:", 12, 14, 80);
    AddSpin(page, 2322, 96, 12);
    AddDescription(page);
  }
};

class PageMultiCore final : public DisplayPageBase {
 public:
  int TemplateId() const override { return 209; }
  void LoadControls() override {
    if (!model) return;
    SetRadio({2040, 2041}, model->Edit.MultiCore != 0 ? 2040 : 2041);
    SetupUpDown(2044, 1, 8, model->Edit.CoreCount);
    UpdateCoreControls();
    ShowDescription(u"MultiCoreMemo.list",
                    u"描画の準備をいくつのスレッドで分けて行うかを決めます。\r\n"
                    u"有効のときは 2 以上になります（1 を選ぶとゲームは 2 として扱います）。\r\n"
                    u"[Display] MultiCore (0/1) / CoreCount (1 - 8) に保存されます。");
  }
  void StoreControls() override {
    if (!model) return;
    // Off needs its radio checked; anything else stores 1. Since any nonzero value loads as on, a
    // stored 5 becomes 1.
    model->Edit.MultiCore = IsChecked(2041) ? 0 : 1;
    // Stored even when the spin is disabled, so a thread count survives turning the feature off
    // and on again.
    StoreKeptSpin(2044, &model->Edit.CoreCount);
  }
  void OnCommand(int control_id, int /*notify_code*/) override {
    // Switching radios signals twice, once for the one going off and once for the one going on.
    // The update reads the radio's state instead of the signal's value, so the last call leaves
    // the right result.
    if (control_id == 2040 || control_id == 2041) UpdateCoreControls();
  }

 protected:
  void BuildTemplate(QWidget* page) override {
    ConnectCommand(AddRadio(page, 2040, u"有効", 12, 12, 80, true), 2040);
    ConnectCommand(AddRadio(page, 2041, u"無効", 12, 26, 80, false), 2041);
    AddLabel(page, 2042, u"使うスレッドの数:", 24, 44, 90);
    AddSpin(page, 2044, 118, 42);
    AddLabel(page, 2045, u"(最大 8)", 172, 44, 50);
    AddDescription(page);
  }

 private:
  void UpdateCoreControls() { EnableControls({2042, 2043, 2044, 2045}, IsChecked(2040)); }
};

// The position in these tables is the stored value: ScaleMode 3 is radio 2483. The ids are not
// consecutive, so they cannot be computed from the value, and the lists passed to SetRadio and
// StoreRadioKept must keep this order.
constexpr int kScaleRadios[] = {2370, 2371, 2372, 2483};
constexpr int kAspectRadios[] = {2373, 2374, 2484};

class PageDisplayScale final : public DisplayPageBase {
 public:
  int TemplateId() const override { return 240; }
  void LoadControls() override {
    if (!model) return;
    const auto& r = model->Edit;
    // InRange keeps the table index valid: a stored 9 or -1 shows the first radio.
    SetRadio({2370, 2371, 2372, 2483}, kScaleRadios[InRange(r.ScaleMode, 4)]);
    SetRadio({2373, 2374, 2484}, kAspectRadios[InRange(r.ContentAspectMode, 3)]);
    ShowDescription({}, u"フルスクリーンやウィンドウの大きさがゲームの絵と合わないときの拡大の仕方です。\r\n"
                        u"内接（初期値）：全体が入るように拡大し、端に黒帯を付けます。\r\n"
                        u"外接：画面を埋めるように拡大し、はみ出た端を切ります。\r\n"
                        u"拡大しない：そのままの大きさで中央に表示します。\r\n"
                        u"中間：少し切り、少し黒帯を付けます。\r\n"
                        u"4:3 の表示：無効（初期値）は常にワイド、有効は常にスクエア、自動はフルスクリーンのときだけ"
                        u"モニタの形で決めます。\r\n"
                        u"[Display] ScaleMode / ContentAspectMode に保存されます。");
  }
  void StoreControls() override {
    if (!model) return;
    auto& r = model->Edit;
    StoreRadioKept({2370, 2371, 2372, 2483}, 4, &r.ScaleMode);
    StoreRadioKept({2373, 2374, 2484}, 3, &r.ContentAspectMode);
  }

 protected:
  void BuildTemplate(QWidget* page) override {
    AddRadio(page, 2370, u"内接で拡大・端に黒帯（全体が入る）", 12, 12, 300, true);
    AddRadio(page, 2371, u"外接で拡大・端をカット（画面を埋める）", 12, 26, 300, false);
    AddRadio(page, 2372, u"拡大しない・中央に表示", 12, 40, 300, false);
    AddRadio(page, 2483, u"中間で拡大・少しカットして黒帯", 12, 54, 300, false);
    // Passing true starts a second group. With false these radios would join the scale group, and
    // choosing an aspect would clear the chosen scale.
    AddRadio(page, 2373, u"無効：常にワイド (16:9) で表示", 12, 80, 300, true);
    AddRadio(page, 2374, u"有効：常にスクエア (4:3) で表示", 12, 94, 300, false);
    AddRadio(page, 2484, u"自動：フルスクリーンのときだけモニタの形で決める", 12, 108, 300, false);
    AddDescription(page);
  }

 private:
  // Maps anything outside 0 to count - 1 to 0. Load and store both use it, so they agree on which
  // radio stands for a stored value.
  static int InRange(std::int32_t value, int count) { return value >= 0 && value < count ? value : 0; }
  // The checked radio's position (the first when none is); the stored value
  // stays while the shown radio is still the checked one.
  void StoreRadioKept(std::initializer_list<int> group, int count, std::int32_t* value) const {
    int position = 0;
    int i = 0;
    for (int id : group) {
      if (IsChecked(id)) {
        position = i;
        break;
      }
      ++i;
    }
    // With a stored ScaleMode of 9 the load checks radio 2370. Left alone, position 0 equals
    // InRange(9, 4) and 9 stays; choosing 2372 gives position 2, which is stored.
    if (position != InRange(*value, count)) *value = position;
  }
};

class PageMenuBar final : public DisplayPageBase {
 public:
  int TemplateId() const override { return 241; }
  void LoadControls() override {
    if (!model) return;
    const std::string& mode = model->Edit.MenuBarMode;
    // Any word other than the two tested, an empty one included, shows as AlwaysShow.
    SetRadio({2380, 2381, 2382}, torvex::EqualsNoCase(mode, "Dynamic")      ? 2380
                                 : torvex::EqualsNoCase(mode, "AlwaysHide") ? 2382
                                                                            : 2381);
    ShowDescription({}, u"ウィンドウ表示のときのメニューバーの出し方です。\r\n"
                        u"AlwaysShow が初期値です（何も保存されていないときも同じです）。\r\n"
                        u"メニューバーを使わない作品では、この値は使われません。\r\n"
                        u"[Display] MenuBarMode に保存されます。");
  }
  void StoreControls() override {
    if (!model) return;
    // Written without comparing, so an unknown word or another spelling is replaced by the
    // standard word of the checked radio. With no radio checked the result is "Dynamic".
    model->Edit.MenuBarMode = IsChecked(2381) ? "AlwaysShow" : IsChecked(2382) ? "AlwaysHide" : "Dynamic";
  }

 protected:
  void BuildTemplate(QWidget* page) override {
    AddRadio(page, 2380, u"Dynamic (マウスを上の端へ近づけたときだけ表示)", 12, 12, 320, true);
    AddRadio(page, 2381, u"AlwaysShow (常時表示) ※既定", 12, 26, 320, false);
    AddRadio(page, 2382, u"AlwaysHide (常時非表示)", 12, 40, 320, false);
    AddDescription(page);
  }
};

class PageWindowSize final : public DisplayPageBase {
 public:
  int TemplateId() const override { return 235; }
  void LoadControls() override {
    if (!model) return;
    SetupUpDown(2312, 320, 7680, model->Edit.ClientWidth);
    SetupUpDown(2315, 180, 4320, model->Edit.ClientHeight);
    ShowDescription({}, u"ウィンドウ表示のときの中身の大きさ（ピクセル）です。\r\n"
                        u"ゲームで選べる大きさ：1920x1080 / 1600x900 / 1280x720 / 1024x576 / 854x480\r\n"
                        u"縦横の比が 16:9（4:3 の表示では 4:3）から大きく外れるときは、起動時にゲームが高さを直します。\r\n"
                        u"ウィンドウの枠で大きさを変えたときも、ゲームがその大きさを覚えます。\r\n"
                        u"[Window] ClientWidth / ClientHeight に保存されます。");
  }
  void StoreControls() override {
    if (!model) return;
    // Width and height are kept separately: moving one spin leaves an out-of-range value in the
    // other untouched.
    StoreKeptSpin(2312, &model->Edit.ClientWidth);
    StoreKeptSpin(2315, &model->Edit.ClientHeight);
  }

 protected:
  void BuildTemplate(QWidget* page) override {
    AddLabel(page, 2310, u"幅:", 12, 14, 30);
    AddSpin(page, 2312, 46, 12);
    AddLabel(page, 2313, u"高さ:", 110, 14, 30);
    AddSpin(page, 2315, 144, 12);
    AddDescription(page);
  }
};

class PageFPS final : public DisplayPageBase {
 public:
  int TemplateId() const override { return 208; }
  void LoadControls() override {
    if (!model) return;
    SetupUpDown(2032, 1, 1000, model->Edit.FPS);
    // BuildTemplate places 2034 and 2036 of these; the loop skips ids without a control. Hiding
    // them here leaves only the frame rate limit on show, and StoreControls reads nothing from
    // them.
    for (int id : {2034, 2035, 2036, 2037}) {
      if (QWidget* control = Control(id)) control->hide();
    }
    ShowDescription(u"FPSMemo.list", u"1 秒に描く回数の上限です。\r\n"
                                     u"ゲームで選べる値：15 / 30 / 45 / 60 / 75 / 90 / 120 / 144、制限なし = 1000\r\n"
                                     u"ここでは 1 から 1000 までのどの値でも選べます。多くの作品の初期値は 60 です。\r\n"
                                     u"[Window] FPS に保存されます。");
  }
  void StoreControls() override {
    if (!model) return;
    // Unlike the window size, the shown value is always stored: an FPS of 0 comes back from the
    // spin's range of 1 to 1000 as at least 1.
    if (auto* spin = qobject_cast<QSpinBox*>(Control(2032))) model->Edit.FPS = spin->value();
  }

 protected:
  void BuildTemplate(QWidget* page) override {
    AddLabel(page, 2030, u"フレームレートの上限:", 12, 14, 110);
    AddSpin(page, 2032, 126, 12);
    AddLabel(page, 2034, u"非アクティブ時:", 12, 32, 110);
    AddSpin(page, 2036, 126, 30);
    AddDescription(page);
  }
};

// A page of one on/off value shown as two radios.
class OnOffPage : public DisplayPageBase {
 protected:
  // The pointer to member selects which SettingsRecord value the page edits, so a new on/off page
  // needs only a constructor call. The captions and the memo key are kept as bare pointers and
  // must outlive the page, as string literals do; the description is owned by the page.
  OnOffPage(int template_id, int on_id, int off_id, std::int32_t SettingsRecord::*field, const char16_t* on_text,
            const char16_t* off_text, const char16_t* memo, std::u16string description)
      : m_template_id(template_id), m_on(on_id), m_off(off_id), m_field(field), m_on_text(on_text),
        m_off_text(off_text), m_memo(memo), m_description(std::move(description)) {}

 public:
  int TemplateId() const override { return m_template_id; }
  void LoadControls() override {
    if (!model) return;
    SetRadio({m_on, m_off}, model->Edit.*m_field != 0 ? m_on : m_off);
    ShowDescription(m_memo, m_description);
  }
  void StoreControls() override {
    // Only a checked off radio gives 0. Any nonzero value is shown as on and comes back as 1.
    if (model) model->Edit.*m_field = IsChecked(m_off) ? 0 : 1;
  }

 protected:
  void BuildTemplate(QWidget* page) override {
    AddRadio(page, m_on, m_on_text, 12, 12, 200, true);
    AddRadio(page, m_off, m_off_text, 12, 26, 200, false);
    AddDescription(page);
  }

 private:
  int m_template_id;
  int m_on;
  int m_off;
  std::int32_t SettingsRecord::*m_field;
  const char16_t* m_on_text;
  const char16_t* m_off_text;
  const char16_t* m_memo;
  std::u16string m_description;
};

class PageStayOnTop final : public OnOffPage {
 public:
  // Passes the template id first, then the ids of the on and off radios. That first number must
  // match the case in CreateDisplayPage.
  PageStayOnTop()
      : OnOffPage(229, 2240, 2241, &SettingsRecord::TopMost, u"有効", u"無効", u"StayOnTopMemo.list",
                  u"ゲームのウィンドウをいつもほかのウィンドウより手前に表示します。\r\n"
                  u"[Window] TopMost (0/1) に保存され、config.windowTopMost にも同じ値が入ります。") {}
};

class PageStartupDialog final : public OnOffPage {
 public:
  PageStartupDialog()
      : OnOffPage(237, 2330, 2331, &SettingsRecord::StartupDialog, u"出す (ON)", u"出さない (OFF)", u"",
                  u"ゲームの起動時に設定の画面を出すかどうかです。\r\n"
                  u"起動時の画面では、拡大のフィルター・画面の形・マルチコアを選べます。\r\n"
                  u"[Startup] StartupDialog=ON/OFF に保存されます。") {}
};

constexpr int kFontFamily = 2341;
constexpr int kStyleColor = 2346;

class PageFont final : public DisplayPageBase {
 public:
  int TemplateId() const override { return 238; }
  void LoadControls() override {
    if (!model) return;
    const auto& r = model->Edit;
    if (auto* combo = qobject_cast<QComboBox*>(Control(kFontFamily))) {
      combo->clear();
      // The installed families are only suggestions; the stored name does not have to be among
      // them.
      combo->addItems(QFontDatabase::families());
      // Has to follow addItems: adding entries to an empty combo makes the first one current and
      // puts its name in the edit field. Without this line an empty stored family would be saved
      // as that first name.
      combo->setEditText(QString::fromStdString(r.FontFamily));
    }
    if (auto* edit = qobject_cast<QLineEdit*>(Control(kStyleColor))) edit->setText(QString::fromStdString(r.StyleColor));
    SetupUpDown(2344, 0, 6, r.Quality);
    SetCheck(2347, r.Bold);
    SetCheck(2348, r.DropShadow);
    SetCheck(2349, r.Outline);
    SetCheck(2350, r.OutlineEmphasis);
    std::u16string text;
    // FontSaved changes only the description; the controls are filled either way.
    if (!model->FontSaved) {
      text = u"※ まだ書体が保存されていません。ゲームは作品が決めた書体で表示しています。\r\n"
             u"書体名が空のままなら、書体については何も保存されません（作品の書体のままです）。\r\n\r\n";
    }
    text += u"書体名：文章に使う書体の名前です。空なら作品の書体を使います。\r\n"
            u"Quality：0=標準 3=なめらかにしない 4=なめらか 5=ClearType（ゲームの初期値は 5）\r\n"
            u"太字・影・縁取り・縁取りを強く：それぞれ入れると有効になります。\r\n"
            u"色 (#RRGGBB)：影と縁取りの色です（文字の色ではありません）。\r\n"
            u"[FontSettings] に保存されます。";
    ShowDescription({}, text);
  }
  void StoreControls() override {
    if (!model) return;
    auto& r = model->Edit;
    // For an editable combo currentText is the typed text, so names outside the list are stored
    // too. The limit counts UTF-16 units, not bytes: 255 Japanese characters become 765 bytes of
    // UTF-8.
    if (auto* combo = qobject_cast<QComboBox*>(Control(kFontFamily))) r.FontFamily = combo->currentText().left(255).toStdString();
    // Stored as typed; the #RRGGBB form is not checked here.
    if (auto* edit = qobject_cast<QLineEdit*>(Control(kStyleColor))) r.StyleColor = edit->text().left(255).toStdString();
    // A stored quality of 9 shows as 6 and stays 9 until the spin is moved.
    StoreKeptSpin(2344, &r.Quality);
    r.Bold = IsChecked(2347) ? 1 : 0;
    r.DropShadow = IsChecked(2348) ? 1 : 0;
    r.Outline = IsChecked(2349) ? 1 : 0;
    r.OutlineEmphasis = IsChecked(2350) ? 1 : 0;
  }

 protected:
  void BuildTemplate(QWidget* page) override {
    AddLabel(page, 2340, u"書体名:", 12, 14, 60);
    auto* family = new QComboBox(page);
    family->setEditable(true);
    // Pressing Enter on a typed name does not add it to the list; the name still counts as the
    // current text.
    family->setInsertPolicy(QComboBox::NoInsert);
    family->lineEdit()->setMaxLength(255);
    Place(family, kFontFamily, 76, 12, 200, 14);
    AddLabel(page, 2342, u"Quality:", 12, 32, 60);
    AddSpin(page, 2344, 76, 30);
    AddLabel(page, 2345, u"色:", 12, 50, 60);
    auto* color = new QLineEdit(page);
    color->setMaxLength(255);
    Place(color, kStyleColor, 76, 48, 80, 12);
    int y = 68;
    // Rows are 14 apart, which puts the boxes at y 68, 82, 96 and 110. The ids must match those
    // used by SetCheck in LoadControls and IsChecked in StoreControls.
    for (auto [id, caption] : {std::pair{2347, u"太字"}, std::pair{2348, u"影"}, std::pair{2349, u"縁取り"},
                               std::pair{2350, u"縁取りを強く"}}) {
      auto* box = new QCheckBox(DisplayPageText(caption), page);
      Place(box, id, 12, y, 160, 10);
      y += 14;
    }
    AddDescription(page);
  }

 private:
  void SetCheck(int id, std::int32_t value) {
    if (auto* box = qobject_cast<QCheckBox*>(Control(id))) box->setChecked(value != 0);
  }
};

}  // namespace

// Each case number has to equal the TemplateId of the page it creates. The vertical sync page,
// 210, is not made here but by CreateVSyncPage, so 210 gives null.
std::unique_ptr<PageBase> CreateDisplayPage(int template_id) {
  switch (template_id) {
    case 205: return std::make_unique<PageDispDevice>();
    case 206: return std::make_unique<PageScreenMode>();
    case 208: return std::make_unique<PageFPS>();
    case 209: return std::make_unique<PageMultiCore>();
    case 229: return std::make_unique<PageStayOnTop>();
    case 235: return std::make_unique<PageWindowSize>();
    case 236: return std::make_unique<PageMonitor>();
    case 237: return std::make_unique<PageStartupDialog>();
    case 238: return std::make_unique<PageFont>();
    case 240: return std::make_unique<PageDisplayScale>();
    case 241: return std::make_unique<PageMenuBar>();
    default: return nullptr;
  }
}

}  // namespace torvex_tools::settings
