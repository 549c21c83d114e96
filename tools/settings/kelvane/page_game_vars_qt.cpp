/*
 * Edits saved game variables through tables, in which each row ties a variable to a control, its
 * labels, its range and a kind that decides how the value is shown and read back. The base class
 * walks the table to build, load and store the controls, while the two concrete pages supply the
 * table and the texts. Loading must come before storing, since a value is written only when its
 * control differs from what the variable would show. Variables that are absent stay absent, and
 * nothing is written until the game has saved its settings once.
 */
#include "tools/settings/kelvane/page_game_vars.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QSlider>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "tools/settings/kelvane/settings_model.h"

namespace torvex_tools::settings {
namespace {

// Converts a stored value to a slider position, dropping the remainder and clamping to the item's
// range. With divisor 10 and range 0 to 10, 75 gives 7 and 130 gives 10. A divisor below 1 counts
// as 1, which avoids division by zero. Loading and storing both use this, so an untouched slider
// compares equal.
int SliderStep(std::int32_t stored, const GameConfigItem& item) {
  const std::int32_t step = item.divisor >= 1 ? stored / item.divisor : stored;
  return std::clamp<std::int32_t>(step, item.min, item.max);
}

std::u16string GameVarNumber(long long value) {
  const std::string digits = std::to_string(value);
  // Digits and the minus sign are ASCII, so widening each char gives correct UTF-16.
  return std::u16string(digits.begin(), digits.end());
}

}  // namespace

bool IsGameConfigInitialized(const SettingsModel& model) {
  if (!model.GameConfigLoaded) return false;
  for (const auto& var : model.Edit.GameConfigVars) {
    // The first entry of that name decides, even if a later duplicate has another value.
    if (var.name == "config.initialized") return var.value == 1;
  }
  return false;
}

std::u16string NotYetSavedNotice() {
  return u"※ いまは変えられません。ゲームの環境設定がまだ保存されていません。\r\n"
         u"ゲームを一度起動して終了すると、ここで変えられるようになります。\r\n\r\n";
}

std::vector<std::u16string> PageGameVarsBase::ChoiceList(const GameConfigItem& /*item*/) const { return {}; }

// Lays the items out from top to bottom in table order, 17 units apart, so reordering a table
// reorders the page. Ten items start at 10 and the last one sits at 163. Values are filled in
// later by LoadControls.
void PageGameVarsBase::BuildTemplate(QWidget* page) {
  int count = 0;
  const GameConfigItem* items = ItemTable(count);
  int y = 10;
  for (int i = 0; i < count; ++i) {
    const GameConfigItem& item = items[i];
    if (item.caption) AddLabel(page, item.caption, item.text, 12, y + 2, 90);
    switch (item.kind) {
      case 0: {
        auto* slider = new QSlider(Qt::Horizontal, page);
        slider->setTickPosition(QSlider::TicksBelow);
        Place(slider, item.control, 104, y, 150, 14);
        // Slider moves are routed to OnScroll, which refreshes the value label; the variable
        // itself changes only in StoreControls.
        QObject::connect(slider, &QSlider::valueChanged, slider, [this, slider](int) { OnScroll(slider); });
        if (item.valueLabel) AddLabel(page, item.valueLabel, u"", 258, y + 2, 96);
        break;
      }
      case 1: {
        auto* box = new QCheckBox(DisplayPageText(item.text), page);
        Place(box, item.control, 12, y, 330, 12);
        break;
      }
      // Kinds 2 and 3 both get an empty drop-down; they differ only in how it is filled and read.
      default: {
        auto* combo = new QComboBox(page);
        Place(combo, item.control, 104, y, 200, 14);
        break;
      }
    }
    y += 17;
  }
  AddDescription(page);
}

void PageGameVarsBase::LoadControls() {
  if (!model) return;
  const bool initialized = IsGameConfigInitialized(*model);
  int count = 0;
  const GameConfigItem* items = ItemTable(count);
  for (int i = 0; i < count; ++i) {
    const GameConfigItem& item = items[i];
    const torvex::SavedVar* var = FindGameConfigVar(&model->Edit.GameConfigVars, item.variable);
    const std::int32_t v = var ? var->value : 0;
    QWidget* input = Control(item.control);
    switch (item.kind) {
      case 0:
        if (auto* slider = qobject_cast<QSlider*>(input)) {
          // Without this, setRange and setValue would call OnScroll and write a label even for a
          // missing variable, which should show "-".
          const QSignalBlocker quiet(slider);
          slider->setRange(item.min, item.max);
          slider->setTickInterval(1);
          slider->setValue(SliderStep(v, item));
          if (auto* label = qobject_cast<QLabel*>(Control(item.valueLabel))) {
            // Reads the value back from the slider so that the label matches the clamped position.
            label->setText(var ? DisplayPageText(ValueLabel(item, slider->value())) : QStringLiteral("-"));
          }
        }
        break;
      case 1:
        // Any nonzero number counts as checked.
        if (auto* box = qobject_cast<QCheckBox*>(input)) box->setChecked(var && v != 0);
        break;
      case 2:
        if (auto* combo = qobject_cast<QComboBox*>(input)) {
          combo->clear();
          // This entry takes index 0, so the item index equals the stored number and the languages
          // start at 1.
          combo->addItem(DisplayPageText(u"（まだ選んでいない＝作品の既定）"));
          for (const auto& [code, name] : model->Languages) {
            combo->addItem(QString::fromStdString(name + " (" + code + ")"));
          }
          // With two languages the list holds three items, so a stored 3 or -1 gets an extra entry
          // showing the number.
          if (var && (v < 0 || v >= combo->count())) {
            combo->addItem(QString::number(v) + DisplayPageText(u" 番目（一覧に無い）"));
            // The extra entry lies past the range StoreControls accepts, so leaving it selected
            // keeps the stored number.
            combo->setCurrentIndex(combo->count() - 1);
          } else {
            combo->setCurrentIndex(var ? v : 0);
          }
        }
        break;
      case 3:
        if (auto* combo = qobject_cast<QComboBox*>(input)) {
          combo->clear();
          for (const std::u16string& choice : ChoiceList(item)) combo->addItem(DisplayPageText(choice));
          if (!var) {
            // No selection gives index -1, which StoreControls would also refuse to write.
            combo->setCurrentIndex(-1);
          } else if (v < 0 || v >= combo->count()) {
            combo->addItem(QString::number(v) + DisplayPageText(u" 番（一覧に無い）"));
            combo->setCurrentIndex(combo->count() - 1);
          } else {
            combo->setCurrentIndex(v);
          }
        }
        break;
      default:
        break;
    }
    // An item is editable only when the game has saved its settings and has written this variable;
    // otherwise it stays visible but disabled.
    EnableControls({item.control, item.valueLabel, item.caption}, initialized && var != nullptr);
  }
  ShowDescription({}, (initialized ? std::u16string() : NotYetSavedNotice()) + DescriptionText());
}

void PageGameVarsBase::StoreControls() {
  if (!model || !IsGameConfigInitialized(*model)) return;
  int count = 0;
  const GameConfigItem* items = ItemTable(count);
  for (int i = 0; i < count; ++i) {
    const GameConfigItem& item = items[i];
    torvex::SavedVar* var = FindGameConfigVar(&model->Edit.GameConfigVars, item.variable);
    if (!var) continue;  // never added
    QWidget* input = Control(item.control);
    switch (item.kind) {
      case 0:
        if (auto* slider = qobject_cast<QSlider*>(input)) {
          const int p = slider->value();
          // Writing only on a changed step preserves values between steps. A stored 75 with
          // divisor 10 loads as 7 and stays 75 if untouched, while moving to 8 writes 80.
          if (p != SliderStep(var->value, item)) var->value = p * std::max(item.divisor, 1);
        }
        break;
      case 1:
        if (auto* box = qobject_cast<QCheckBox*>(input)) {
          // Compares truth values, so a stored 5 stays 5 while the box remains checked.
          if (box->isChecked() != (var->value != 0)) var->value = box->isChecked() ? 1 : 0;
        }
        break;
      case 2: {
        auto* combo = qobject_cast<QComboBox*>(input);
        const int sel = combo ? combo->currentIndex() : 0;
        // The upper bound is inclusive because the "not chosen" entry comes before the languages.
        // With two languages, 0 to 2 are accepted and the extra entry at 3 is not.
        if (sel >= 0 && sel <= static_cast<int>(model->Languages.size()) && sel != var->value) var->value = sel;
        break;
      }
      case 3:
        if (auto* combo = qobject_cast<QComboBox*>(input)) {
          const int sel = combo->currentIndex();
          // The bound is the size of the choice list rather than the item count, which leaves out
          // the entry added for an unknown number.
          if (sel >= 0 && sel < static_cast<int>(ChoiceList(item).size()) && sel != var->value) var->value = sel;
        }
        break;
      default:
        break;
    }
  }
}

// Finds the table row whose control is the one that moved. Items that are not sliders or have no
// value label are passed over.
void PageGameVarsBase::OnScroll(QWidget* control) {
  int count = 0;
  const GameConfigItem* items = ItemTable(count);
  for (int i = 0; i < count; ++i) {
    const GameConfigItem& item = items[i];
    if (item.kind != 0 || !item.valueLabel || Control(item.control) != control) continue;
    auto* slider = qobject_cast<QSlider*>(control);
    auto* label = qobject_cast<QLabel*>(Control(item.valueLabel));
    if (slider && label) label->setText(DisplayPageText(ValueLabel(item, slider->value())));
  }
}

namespace {

// Fields follow the order of GameConfigItem: variable, kind, control, value label, caption,
// minimum, maximum, divisor and text. The first 0 after the control id in the check-box row means
// it has no value label, the second that it has no caption.
constexpr GameConfigItem kGameSoundItems[] = {
    {"config.vol.master", 0, 2440, 2450, 2430, 0, 10, 1, u"全体:"},
    {"config.vol.bgm", 0, 2441, 2451, 2431, 0, 10, 1, u"BGM:"},
    {"config.vol.se", 0, 2442, 2452, 2432, 0, 10, 1, u"効果音:"},
    {"config.vol.voice", 0, 2443, 2453, 2433, 0, 10, 1, u"声:"},
    {"config.vol.sysse", 0, 2444, 2454, 2434, 0, 10, 1, u"システム効果音:"},
    {"config.vol.sysvoice", 0, 2445, 2455, 2435, 0, 10, 1, u"システムボイス:"},
    {"config.vol.movie", 0, 2446, 2456, 2436, 0, 10, 1, u"動画:"},
    {"config.masterMute", 1, 2457, 0, 0, 0, 0, 1, u"全体の音を消す（消音）"},
};

// The opacity row is the only one with divisor 10, so its positions 0 to 10 are stored as 0 to
// 100. Controls 2463, 2464, 2488 and 2490 are also tested by number in PageGameText, so changing
// an id here means changing it there.
constexpr GameConfigItem kGameTextItems[] = {
    {"config.textSpeed", 0, 2463, 2466, 2460, 0, 10, 1, u"文字の速さ:"},
    {"config.autoPlaySpeed", 0, 2464, 2467, 2461, 0, 10, 1, u"オートの速さ:"},
    {"config.msgWindowOpacity", 0, 2465, 2468, 2462, 0, 10, 10, u"文章の枠の濃さ:"},
    {"config.skip", 1, 2469, 0, 0, 0, 0, 1, u"既読でない文章もスキップする"},
    {"config.ctrlSkipMode", 1, 2470, 0, 0, 0, 0, 1, u"Ctrl を押している間は既読でない文章も送る"},
    {"config.windowResizable", 1, 2471, 0, 0, 0, 0, 1, u"ウィンドウの枠をつかんで大きさを変えられる"},
    {"config.pauseOnInactive", 1, 2472, 0, 0, 0, 0, 1, u"ほかのウィンドウを使っている間は音と動画を止める"},
    {"config.language", 2, 2474, 0, 2473, 0, 0, 1, u"言語:"},
    {"config.wheelUp", 3, 2488, 0, 2487, 0, 0, 1, u"ホイールを上へ:"},
    {"config.wheelDown", 3, 2490, 0, 2489, 0, 0, 1, u"ホイールを下へ:"},
};

// The index in this list is the number stored in the wheel variables, so inserting or reordering
// entries would change the meaning of saved settings. Index 1 is the backlog and index 2 advances
// the text.
constexpr const char16_t* kWheelActions[] = {u"何もしない", u"バックログ", u"文字送り", u"オート",   u"スキップ",
                                             u"セーブ",     u"ロード",     u"Q.セーブ", u"Q.ロード", u"設定",
                                             u"リピート",   u"シーンバック", u"中断"};

class PageGameSound final : public PageGameVarsBase {
 public:
  int TemplateId() const override { return 245; }
  const GameConfigItem* ItemTable(int& count) const override {
    count = static_cast<int>(std::size(kGameSoundItems));
    return kGameSoundItems;
  }
  std::u16string ValueLabel(const GameConfigItem& /*item*/, int value) const override {
    // Shows the step and its percentage; position 7 reads "7（70%）".
    return GameVarNumber(value) + u"（" + GameVarNumber(value * 10) + u"%）";
  }
  std::u16string DescriptionText() const override {
    return u"ゲームの環境設定の画面（サウンド）と同じ値です。0〜10 の段で、ゲームは段 × 10% の音量にします。\r\n"
           u"次にゲームを起動したときから効きます。\r\n"
           u"全体 (config.vol.master) はすべての音にかかります。BGM・効果音・声・動画はそれぞれの音量です。\r\n"
           u"システム効果音・システムボイスは、メニューを操作したときの音と声です。\r\n"
           u"全体の音を消す (config.masterMute) は、段をそのままにして音を 0 にします。\r\n"
           u"※ 作品がその項目を使っていないときは灰色になります。";
  }
};

// Supplies the text page's table and formats its sliders by control id, since the three use
// different units. The choice list is filled only for the two wheel items.
class PageGameText final : public PageGameVarsBase {
 public:
  int TemplateId() const override { return 246; }
  const GameConfigItem* ItemTable(int& count) const override {
    count = static_cast<int>(std::size(kGameTextItems));
    return kGameTextItems;
  }
  std::u16string ValueLabel(const GameConfigItem& item, int value) const override {
    if (item.control == 2463) {
      // Each step takes 10 milliseconds off the time per character: position 0 gives 100 and
      // position 3 gives 70. Position 10 would give 0, so it has its own wording.
      if (value < 10) return GameVarNumber(value) + u"（1 文字 " + GameVarNumber(100 - value * 10) + u" ミリ秒）";
      return GameVarNumber(value) + u"（一度に表示）";
    }
    if (item.control == 2464) {
      // The wait in milliseconds, from 5500 at position 0 down to 500 at position 10. Steps of 500
      // fit one decimal exactly: position 2 gives 4500, shown as 4.5.
      const int c = 5500 - value * 500;
      return GameVarNumber(value) + u"（待ち " + GameVarNumber(c / 1000) + u"." + GameVarNumber((c % 1000) / 100) +
             u" 秒）";
    }
    // The remaining slider is the opacity, where each position stands for 10 percent.
    return GameVarNumber(static_cast<long long>(value) * 10) + u"%";
  }
  std::vector<std::u16string> ChoiceList(const GameConfigItem& item) const override {
    if (item.control != 2488 && item.control != 2490) return {};
    return std::vector<std::u16string>(std::begin(kWheelActions), std::end(kWheelActions));
  }
  std::u16string DescriptionText() const override {
    return u"ゲームの環境設定の画面と同じ値です。次にゲームを起動したときから効きます。\r\n"
           u"文字の速さ (config.textSpeed)：0 がいちばん遅く、10 は一度に表示します。\r\n"
           u"オートの速さ (config.autoPlaySpeed)：オートで文章を出し終えてから次へ進むまでの待ちです。\r\n"
           u"文章の枠の濃さ (config.msgWindowOpacity)：文章の枠とバックログの背景の濃さです。\r\n"
           u"config.skip：既読でない文章もスキップします。\r\n"
           u"config.ctrlSkipMode：Ctrl を押している間は既読でない文章も送ります。\r\n"
           u"config.windowResizable：ウィンドウの枠で大きさを変えられます。\r\n"
           u"config.pauseOnInactive：ほかのウィンドウを使っている間は音と動画を止めます。\r\n"
           u"言語 (config.language)：作品の言語から選びます。\r\n"
           u"ホイール (config.wheelUp / config.wheelDown)：既定は上 = バックログ、下 = 文字送りです。"
           u"入れ替えるときは両方を変えてください。\r\n"
           u"※ 作品がその項目を使っていないときは灰色になります。";
  }
};

}  // namespace

// Returns null for other ids, which lets CreatePage go on to its next candidate.
std::unique_ptr<PageBase> CreateGameVarsPage(int template_id) {
  if (template_id == 245) return std::make_unique<PageGameSound>();
  if (template_id == 246) return std::make_unique<PageGameText>();
  return nullptr;
}

}  // namespace torvex_tools::settings
