// The 2D controls page: two keys and a pad button for each action row the
// author lists, and the strength of the 2D screen shake, stored as
// [GameConfig] variables once the game has saved its settings.
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QSlider>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/text.h"
#include "tools/settings/kelvane/g2d_key_rows.h"
#include "tools/settings/kelvane/page_game_vars.h"
#include "tools/settings/kelvane/settings_model.h"

namespace torvex_tools::settings {
namespace {

// Each column's control ids start ten apart (2500, 2510, 2520, 2530), so more than ten rows would
// make the ids collide. The ninth row ends at unit 158, just above the shake slider at 164.
constexpr int kRows = 9;
// Item data of the default entry. It must differ from the "none" values 0 and -1 and from real key
// and button numbers, because Choice() recognises the entry by this value alone.
constexpr int kDefaultItem = -1000;
constexpr int kShakeSlider = 2541;
constexpr int kShakeLabel = 2542;

QString Format(const char* format, int value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, format, value);
  return QString::fromUtf8(buffer);
}

// The virtual-key number of a pressed key, 0 for a key the page does not
// offer. Tab, Esc and Enter keep their dialog roles (moving the focus,
// closing, saving) and are chosen from the list instead.
int VirtualKeyOf(const QKeyEvent& event) {
  const int key = event.key();
  // Qt gives keypad digits the same key codes as the main row, so the modifier has to be tested
  // first. A 5 on the keypad gives 101, a 5 on the main row 53.
  if (event.modifiers() & Qt::KeypadModifier) {
    if (key >= Qt::Key_0 && key <= Qt::Key_9) return 96 + (key - Qt::Key_0);
  }
  if (key >= Qt::Key_A && key <= Qt::Key_Z) return 65 + (key - Qt::Key_A);
  if (key >= Qt::Key_0 && key <= Qt::Key_9) return 48 + (key - Qt::Key_0);
  if (key >= Qt::Key_F1 && key <= Qt::Key_F12) return 112 + (key - Qt::Key_F1);
  // X keysyms tell the left and right modifier keys apart.
  switch (event.nativeVirtualKey()) {
    case 0xffe1: return 160;
    case 0xffe2: return 161;
    case 0xffe3: return 162;
    case 0xffe4: return 163;
    default: break;
  }
  switch (key) {
    case Qt::Key_Left: return 37;
    case Qt::Key_Up: return 38;
    case Qt::Key_Right: return 39;
    case Qt::Key_Down: return 40;
    case Qt::Key_Space: return 32;
    case Qt::Key_Backspace: return 8;
    // The general modifier codes are reached only when the native code matched none of the four
    // sided ones above. Alt has no sided case there, so it gives 18.
    case Qt::Key_Shift: return 16;
    case Qt::Key_Control: return 17;
    case Qt::Key_Alt: return 18;
    case Qt::Key_Insert: return 45;
    case Qt::Key_Delete: return 46;
    case Qt::Key_Home: return 36;
    case Qt::Key_End: return 35;
    case Qt::Key_PageUp: return 33;
    case Qt::Key_PageDown: return 34;
    default: return 0;
  }
}

// A key drop-down that takes the key pressed on it as its choice.
class KeyCombo final : public QComboBox {
 public:
  using QComboBox::QComboBox;

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    const int code = VirtualKeyOf(*event);
    // Code 0 must not be searched for: it is the item data of "なし", so an unsupported key would
    // silently select "none". Keys without an entry go to the normal combo box handling instead.
    const int index = code > 0 ? findData(code) : -1;
    if (index < 0) {
      QComboBox::keyPressEvent(event);
      return;
    }
    setCurrentIndex(index);
    event->accept();
  }
};

// Fills a drop-down: the work's default entry (when asked), "なし", the
// named entries, and the stored number when no entry has it.
void FillChoiceCombo(QComboBox* combo, int value, bool use_default, int none_value,
                     const std::vector<std::pair<QString, int>>& entries, const char* unknown_format) {
  if (!combo) return;
  combo->clear();
  int selected = -1;
  if (use_default) {
    combo->addItem(QString::fromUtf8("（作品の既定）"), kDefaultItem);
    // With the default in force the value is ignored, and the tests below leave this selection
    // alone.
    selected = 0;
  }
  combo->addItem(QString::fromUtf8("なし"), none_value);
  if (!use_default && value == none_value) selected = combo->count() - 1;
  for (const auto& [name, code] : entries) {
    combo->addItem(name, code);
    if (!use_default && code == value) selected = combo->count() - 1;
  }
  // The added entry carries the stored number as its data, so Choice() returns it unchanged and an
  // unlisted key or button survives a save.
  if (selected < 0) {
    combo->addItem(Format(unknown_format, value), value);
    selected = combo->count() - 1;
  }
  combo->setCurrentIndex(selected);
}

void FillKeyCombo(QComboBox* combo, int key, bool use_default) {
  // Built on first use and then shared by the key drop-downs of all rows.
  static const std::vector<std::pair<QString, int>> keys = [] {
    std::vector<std::pair<QString, int>> out;
    for (const KeyName& entry : KeyNameTable()) out.emplace_back(QString::fromUtf16(entry.name), entry.code);
    return out;
  }();
  FillChoiceCombo(combo, key, use_default, 0, keys, "キーの番号 %d");
}

void FillPadCombo(QComboBox* combo, int button, bool use_default) {
  static const std::vector<std::pair<QString, int>> buttons = [] {
    std::vector<std::pair<QString, int>> out;
    for (std::size_t i = 0; i < kPadButtonNames.size(); ++i) {
      out.emplace_back(QString::fromUtf16(kPadButtonNames[i]), static_cast<int>(i));
    }
    return out;
  }();
  // Any negative button is "none".
  FillChoiceCombo(combo, button < 0 ? -1 : button, use_default, -1, buttons, "ボタンの番号 %d");
}

class PageGame2D final : public DisplayPageBase {
 public:
  int TemplateId() const override { return 247; }

  void LoadControls() override {
    if (!model) return;
    // The parsed rows are kept because StoreControls matches row numbers to the same actions. Rows
    // past the ninth are neither shown nor stored.
    m_rows = ParseKeyRows(model->AuthorConfigText);
    const bool initialized = IsGameConfigInitialized(*model);
    for (int i = 0; i < kRows; ++i) {
      const bool shown = i < static_cast<int>(m_rows.size());
      // Caption, first key, second key and pad button of the row. Unused rows are hidden, and used
      // ones stay disabled until the game has saved its settings.
      for (int id : {2500 + i, 2510 + i, 2520 + i, 2530 + i}) {
        if (QWidget* control = Control(id)) {
          control->setVisible(shown);
          control->setEnabled(shown && initialized);
        }
      }
      if (!shown) continue;
      const std::string& action = m_rows[static_cast<std::size_t>(i)];
      if (auto* caption = qobject_cast<QLabel*>(Control(2500 + i))) {
        caption->setText(DisplayPageText(ActionDisplayName(action) + u":"));
      }
      const std::optional<std::int32_t> value = CurrentValue(action);
      // A missing value and a stored 0 both mean that the work's default applies.
      const bool use_default = !value || *value == 0;
      const std::uint32_t v = value ? static_cast<std::uint32_t>(*value) : 0;
      // The low byte is the first key, the next byte the second key, and the third byte the button
      // plus one. 0x010D5A gives keys 90 and 13 and button 0.
      const int key1 = use_default ? 0 : static_cast<int>(v & 0xFF);
      const int key2 = use_default ? 0 : static_cast<int>((v >> 8) & 0xFF);
      // The offset of one lets a zero byte stand for "no button", which becomes -1 here.
      const int button = use_default ? -1 : static_cast<int>((v >> 16) & 0xFF) - 1;
      FillKeyCombo(qobject_cast<QComboBox*>(Control(2510 + i)), key1, use_default);
      FillKeyCombo(qobject_cast<QComboBox*>(Control(2520 + i)), key2, use_default);
      FillPadCombo(qobject_cast<QComboBox*>(Control(2530 + i)), button, use_default);
    }
    const torvex::SavedVar* shake = FindGameConfigVar(&model->Edit.GameConfigVars, "config.g2d.shake");
    const int strength = shake ? std::clamp(shake->value, 0, 100) : 100;
    // Rounds to the nearest step of ten: 64 gives position 6 and 65 gives position 7.
    const int position = (strength + 5) / 10;
    // Remembers the rounded strength, not the stored one. With 64 stored this is 60, so an
    // untouched slider compares equal on saving and 64 stays in place.
    m_shake_shown = position * 10;
    if (auto* slider = qobject_cast<QSlider*>(Control(kShakeSlider))) {
      // Keeps setRange and setValue from calling OnScroll during loading; the label is refreshed
      // once below instead.
      slider->blockSignals(true);
      slider->setRange(0, 10);
      slider->setTickInterval(1);
      slider->setValue(position);
      slider->blockSignals(false);
    }
    UpdateShakeLabel();
    EnableControls({2540, kShakeSlider, kShakeLabel}, initialized);
    ShowDescription({}, (initialized ? std::u16string() : NotYetSavedNotice()) + kDescription);
  }

  void StoreControls() override {
    if (!model || !IsGameConfigInitialized(*model)) return;
    for (int i = 0; i < kRows && i < static_cast<int>(m_rows.size()); ++i) {
      const std::string& action = m_rows[static_cast<std::size_t>(i)];
      bool default1 = false;
      bool default2 = false;
      bool default_pad = false;
      const int key1 = Choice(2510 + i, 0, &default1);
      const int key2 = Choice(2520 + i, 0, &default2);
      const int button = Choice(2530 + i, -1, &default_pad);
      // A row left wholly at the default writes nothing, so it keeps following the author's
      // setting.
      if (default1 && default2 && default_pad) continue;
      const std::optional<std::int32_t> held = CurrentValue(action);
      // The held value may be the author's default as well as a stored one. Choices equal to it
      // are skipped, which avoids copying the default into the variables and leaves the bits above
      // the low 24 of a stored value alone.
      if (held && *held != 0) {
        const auto h = static_cast<std::uint32_t>(*held);
        if (static_cast<std::uint32_t>(key1) == (h & 0xFF) && static_cast<std::uint32_t>(key2) == ((h >> 8) & 0xFF) &&
            static_cast<std::uint32_t>(button + 1) == ((h >> 16) & 0xFF)) {
          continue;
        }
      }
      // One changed field writes the whole row. Choosing only button 2 on a default row passes 0,
      // 0 and 2, so both keys become "none".
      SetGameConfigVar(&model->Edit.GameConfigVars, "config.g2d.key." + action, PackKeyBinding(key1, key2, button));
    }
    if (auto* slider = qobject_cast<QSlider*>(Control(kShakeSlider))) {
      const int value = slider->value() * 10;
      // Compared with the position shown at load time, so a save without a slider move adds no
      // shake variable and does not round a stored one.
      if (value != m_shake_shown) SetGameConfigVar(&model->Edit.GameConfigVars, "config.g2d.shake", value);
    }
  }

  void OnScroll(QWidget* control) override {
    if (control == Control(kShakeSlider)) UpdateShakeLabel();
  }

 protected:
  void BuildTemplate(QWidget* page) override {
    AddLabel(page, 2543, u"キー 1", 70, 4, 80);
    AddLabel(page, 2544, u"キー 2", 160, 4, 80);
    AddLabel(page, 2545, u"パッド", 250, 4, 80);
    for (int i = 0; i < kRows; ++i) {
      const int y = 16 + i * 16;
      AddLabel(page, 2500 + i, u"", 8, y + 2, 60);
      // The first two columns need KeyCombo so that pressing a key selects it; the pad column is a
      // plain list.
      Place(new KeyCombo(page), 2510 + i, 70, y, 84, 14);
      Place(new KeyCombo(page), 2520 + i, 160, y, 84, 14);
      Place(new QComboBox(page), 2530 + i, 250, y, 84, 14);
    }
    AddLabel(page, 2540, u"画面の揺れ:", 8, 166, 60);
    auto* slider = new QSlider(Qt::Horizontal, page);
    slider->setTickPosition(QSlider::TicksBelow);
    Place(slider, kShakeSlider, 70, 164, 180, 16);
    // The slider is also the context object, so the connection ends when the slider is destroyed.
    QObject::connect(slider, &QSlider::valueChanged, slider, [this, slider](int) { OnScroll(slider); });
    AddLabel(page, kShakeLabel, u"", 256, 166, 40);
    AddDescription(page);
  }

 private:
  static constexpr char16_t kDescription[] =
      u"2D のゲームのキーの設定の画面と同じ値です（config.g2d.key.<動作>）。次にゲームを起動したときから効きます。\r\n"
      u"行は、作者が Kelvane\\Config.txt の config.g2d.keyRows に書いた動作です。\r\n"
      u"「（作品の既定）」のままの行は書きません。1 か所でも変えると行の全部を書き、作品の既定のままの欄は「なし」になります。\r\n"
      u"パッドのボタンの番号は W3C の標準の並び（A・B・X・Y・LB・RB …）です。\r\n"
      u"画面の揺れは 2D のゲームの画面の揺れの強さです（config.g2d.shake、0〜100 %、既定は 100）。"
      u"会話の画面の揺れ（quake）には効きません。";

  // The row's stored value, else the author's default.
  std::optional<std::int32_t> CurrentValue(const std::string& action) {
    const std::string name = "config.g2d.key." + action;
    // A stored value wins even when it is 0, and the author's default is then not looked up.
    // LoadControls still shows such a row as default.
    if (const torvex::SavedVar* var = FindGameConfigVar(&model->Edit.GameConfigVars, name)) return var->value;
    return FindAuthorDefault(model->AuthorConfigText, name);
  }

  // The item value of a drop-down; `fallback` and *is_default when it has
  // no choice or shows the work's default.
  int Choice(int id, int fallback, bool* is_default) const {
    auto* combo = qobject_cast<QComboBox*>(Control(id));
    // A missing drop-down, or one without a selection, counts as the default, so a row whose
    // controls do not exist is not written.
    const int value = combo && combo->currentIndex() >= 0 ? combo->currentData().toInt() : kDefaultItem;
    *is_default = value == kDefaultItem;
    return *is_default ? fallback : value;
  }

  void UpdateShakeLabel() {
    auto* slider = qobject_cast<QSlider*>(Control(kShakeSlider));
    if (auto* label = qobject_cast<QLabel*>(Control(kShakeLabel))) {
      label->setText(Format("%d%%", (slider ? slider->value() : 0) * 10));
    }
  }

  std::vector<std::string> m_rows;
  // The shake strength the slider stood for after loading, a multiple of ten from 0 to 100.
  int m_shake_shown = 100;
};

}  // namespace

std::unique_ptr<PageBase> CreateGame2DPage() { return std::make_unique<PageGame2D>(); }

}  // namespace torvex_tools::settings
