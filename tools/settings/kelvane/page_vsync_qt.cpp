// The vertical sync and GPU page: whether the game waits for the display
// refresh and which graphics adapter it uses from its next start.
#include "tools/settings/kelvane/page_vsync.h"

#include <QComboBox>
#include <QLabel>
#include <QRadioButton>

#include <string>
#include <vector>

#include "platform/gpu.h"
#include "platform/text.h"
#include "tools/settings/kelvane/pages_display.h"
#include "tools/settings/kelvane/settings_model.h"

namespace torvex_tools::settings {
namespace {

// Shows the vertical sync flag and the GPU choice of the model's Edit record and writes them back.
// LoadControls rebuilds the GPU list from EnumerateGpuAdapters and gives each row an item value as
// its data; StoreControls decides by that value, not by the row number or caption. The adapters
// come from the GPU factory unless this process-wide pointer is set, so a lister left set by one
// test also feeds the pages loaded after it.
GpuAdapterLister g_vsync_adapter_lister = nullptr;

constexpr int kVSyncOn = 2052;
constexpr int kVSyncOff = 2050;
constexpr int kGpuList = 2485;
// Item values of the GPU list.
constexpr int kItemNamedAdapter = 3;
// Values 0 to 2 are GpuPreference itself and 3 means the adapter named by the row. This one exists
// only in the list and is not stored.
constexpr int kItemMissingAdapter = 4;

class PageVSync final : public DisplayPageBase {
 public:
  int TemplateId() const override { return 210; }
  void LoadControls() override {
    if (!model) return;
    const auto& r = model->Edit;
    SetRadio({kVSyncOn, kVSyncOff}, r.VSync != 0 ? kVSyncOn : kVSyncOff);
    auto* list = qobject_cast<QComboBox*>(Control(kGpuList));
    if (list) {
      list->clear();
      list->addItem(DisplayPageText(u"自動（高性能の GPU を選ぶ）"), 0);
      list->addItem(DisplayPageText(u"高性能"), 1);
      list->addItem(DisplayPageText(u"省電力"), 2);
      // Any other preference starts on the automatic row: a stored 7 shows row 0, and the next
      // store writes 0.
      int selected = r.GpuPreference >= 0 && r.GpuPreference <= 2 ? r.GpuPreference : 0;
      bool matched = false;
      for (const std::string& name : EnumerateGpuAdapters()) {
        list->addItem(QString::fromStdString(name), kItemNamedAdapter);
        if (r.GpuPreference == 3 && !matched && torvex::EqualsNoCase(name, r.GpuAdapter)) {
          selected = list->count() - 1;
          matched = true;
        }
      }
      // With two adapters listed in rows 3 and 4, a stored name that matches neither gets row 5.
      // An empty name gets no row and stays on automatic.
      if (r.GpuPreference == 3 && !matched && !r.GpuAdapter.empty()) {
        list->addItem(QString::fromStdString(r.GpuAdapter) + DisplayPageText(u"（この PC に無い→自動）"),
                      kItemMissingAdapter);
        selected = list->count() - 1;
      }
      list->setCurrentIndex(selected);
    }
    ShowDescription({}, u"有効：画面の書き換えを待ってから表示します。フレームレートの上限はその下でも効きます"
                        u"（60 Hz の画面で 30 を選ぶと 1 秒に 30 回）。\r\n"
                        u"無効：待たずにすぐ表示し、速さはフレームレートの上限だけで決まります。"
                        u"できる環境では画面の途中で絵が切り替わる（ちらつく）ことがあります。\r\n"
                        u"ゲームのメニュー（画面 > 垂直同期）と起動時の画面でも同じ設定ができ、次の起動から効きます。\r\n"
                        u"\r\n"
                        u"使う GPU：自動は高性能の GPU を選びます。高性能・省電力はその種類の GPU を、"
                        u"名前を選ぶとその GPU を使います。選んだ GPU が無いときは自動になります。"
                        u"GPU が一つの PC では、どれを選んでも同じ GPU です。\r\n"
                        u"環境変数 TORVEX_FORCE_WARP=1 でゲームを起動すると、この選択よりソフトウェア描画が優先されます。\r\n"
                        u"systemdata.dat の [Graphics] VSync / GpuPreference / GpuAdapter に保存されます"
                        u"（圧縮・暗号の形式でも同じ項目）。");
  }
  void StoreControls() override {
    if (!model) return;
    auto& r = model->Edit;
    if (IsChecked(kVSyncOn)) {
      r.VSync = 1;
    } else if (IsChecked(kVSyncOff)) {
      r.VSync = 0;
    }
    auto* list = qobject_cast<QComboBox*>(Control(kGpuList));
    // An empty list has index -1; its data would convert to 0 and be stored as automatic.
    if (!list || list->currentIndex() < 0) return;
    const int item = list->currentData().toInt();
    if (item >= 0 && item <= 2) {
      r.GpuPreference = item;
    } else if (item == kItemNamedAdapter) {
      r.GpuPreference = 3;
      // The row text is the bare adapter name here. The missing adapter's row carries a suffix,
      // which is why it needs an item value of its own.
      r.GpuAdapter = list->currentText().toStdString();
    }
    // A stored adapter that is not on this machine stays as it is: the game
    // falls back to automatic while it is absent.
  }

 protected:
  void BuildTemplate(QWidget* page) override {
    AddRadio(page, kVSyncOn, u"有効：画面の書き換えに合わせる（既定）", 12, 12, 330, true);
    AddRadio(page, kVSyncOff, u"無効：待たずに表示し、最大フレームレートだけで速さを決める", 12, 26, 330, false);
    AddLabel(page, 2486, u"使う GPU（次の起動から）", 12, 46, 200);
    auto* list = new QComboBox(page);
    Place(list, kGpuList, 12, 58, 250, 14);
    AddDescription(page);
  }
};

}  // namespace

void SetGpuAdapterListerForTests(GpuAdapterLister lister) { g_vsync_adapter_lister = lister; }

std::vector<std::string> EnumerateGpuAdapters() {
  std::vector<std::string> names;
  auto add_once = [&names](const std::string& name) {
    for (const std::string& listed : names) {
      // Two cards with the same description share one row, since the name is all that gets stored.
      if (torvex::EqualsNoCase(listed, name)) return;
    }
    names.push_back(name);
  };
  if (g_vsync_adapter_lister) {
    for (const std::string& name : g_vsync_adapter_lister()) add_once(name);
    return names;
  }
  std::unique_ptr<torvex::GpuFactory> factory;
  // A failure here gives an empty list, and the page still offers its three fixed rows.
  if (torvex::CreateGpuFactory(false, &factory) != torvex::kGpuOk || !factory) return names;
  torvex::GpuAdapterDesc desc;
  // The first result other than kGpuOk ends the loop, so desc is read only after a successful
  // call.
  for (std::uint32_t i = 0; factory->EnumAdapterByGpuPreference(i, torvex::GpuPreference::kUnspecified, &desc) ==
                            torvex::kGpuOk;
       ++i) {
    if (!desc.software) add_once(desc.description);
  }
  return names;
}

std::unique_ptr<PageBase> CreateVSyncPage() { return std::make_unique<PageVSync>(); }

}  // namespace torvex_tools::settings
