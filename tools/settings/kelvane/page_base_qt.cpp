/*
 * Builds a page's window, finds controls through their numeric object names and scales them when
 * the window changes size. Creation runs in a fixed order: the template is built, the window is
 * attached, the layout is captured and the model values are loaded. From then on each resize event
 * leads to a re-layout that works from the captured rectangles. The factory at the end picks the
 * page object for a template id.
 */
#include "tools/settings/kelvane/page_base.h"

#include "tools/settings/kelvane/page_game_vars.h"
#include "tools/settings/kelvane/page_vsync.h"
#include "tools/settings/kelvane/pages_display.h"
#include "tools/settings/kelvane/pages_periphery.h"

#include <QResizeEvent>
#include <QSpinBox>
#include <QWidget>

#include <algorithm>

namespace torvex_tools::settings {
namespace {

constexpr int kDescriptionBox = 2003;
constexpr int kBackupList = 2420;
constexpr int kMargin = 6;

// The page's window: hands size changes to its page once the page has
// taken it over; before that nothing reaches the page.
class PageWindow final : public QWidget {
 public:
  explicit PageWindow(QWidget* parent) : QWidget(parent) {}
  void Attach(PageBase* page) { m_page = page; }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QWidget::resizeEvent(event);
    if (m_page) m_page->Relayout();
  }

 private:
  PageBase* m_page = nullptr;
};

// Names that are not numbers, and the number 0, are rejected, so looking up control 0 gives null.
// Item tables rely on that when they use 0 for "no label".
bool ControlId(const QWidget* widget, int* id) {
  bool ok = false;
  *id = widget->objectName().toInt(&ok);
  return ok && *id != 0;
}

// The page of a template id the tool does not know.
class BlankPage final : public PageBase {
 public:
  explicit BlankPage(int template_id) : m_template_id(template_id) {}
  int TemplateId() const override { return m_template_id; }

 private:
  int m_template_id;
};

}  // namespace

PageBase::~PageBase() { delete window; }

void PageBase::Place(QWidget* control, int control_id, int x, int y, int width, int height) {
  control->setObjectName(QString::number(control_id));
  control->setGeometry(DialogUnitsToPixels(x), DialogUnitsToPixels(y), DialogUnitsToPixels(width),
                       DialogUnitsToPixels(height));
}

bool PageBase::CreatePageWindow(QWidget* parent) {
  if (window) return true;
  auto* page = new PageWindow(parent);
  page->setObjectName(QString::number(TemplateId()));
  page->resize(DialogUnitsToPixels(kPageTemplateWidth), DialogUnitsToPixels(kPageTemplateHeight));
  // The window member is still null here, so Control() finds nothing while the template is being
  // built.
  BuildTemplate(page);
  window = page;
  page->Attach(this);
  // Must follow BuildTemplate, since only controls that exist now are recorded and later scaled.
  CaptureLayout();
  LoadControls();
  return true;
}

QWidget* PageBase::Control(int control_id) const {
  if (!window) return nullptr;
  for (QObject* child : window->children()) {
    auto* widget = qobject_cast<QWidget*>(child);
    int id = 0;
    if (widget && ControlId(widget, &id) && id == control_id) return widget;
  }
  return nullptr;
}

void PageBase::CaptureLayout() {
  if (layoutCaptured || !window) return;
  // At least 1, because Relayout divides by both sizes.
  capturedWidth = std::max(1, window->width());
  capturedHeight = std::max(1, window->height());
  for (QObject* child : window->children()) {
    auto* widget = qobject_cast<QWidget*>(child);
    int id = 0;
    if (!widget || !ControlId(widget, &id)) continue;
    const QRect g = widget->geometry();
    // Right and bottom are stored as position plus size, one past QRect's own right() and
    // bottom().
    controlRects[id] = Rect{g.x(), g.y(), g.x() + g.width(), g.y() + g.height()};
  }
  layoutCaptured = true;
}

// Scaling starts from the captured rectangles each time, so rounding errors do not add up over
// many resizes.
void PageBase::Relayout() {
  if (!window) return;
  if (!layoutCaptured) CaptureLayout();
  const int width = window->width();
  const int height = window->height();
  if (controlRects.empty() || width <= 0 || height <= 0) return;
  const float sx = static_cast<float>(width) / static_cast<float>(capturedWidth);
  const float sy = static_cast<float>(height) / static_cast<float>(capturedHeight);
  for (const auto& [id, r] : controlRects) {
    QWidget* control = Control(id);
    if (!control) continue;
    int x = static_cast<int>(static_cast<float>(r.left) * sx + 0.5f);
    int y = static_cast<int>(static_cast<float>(r.top) * sy + 0.5f);
    // The width comes from two rounded edges, which keeps neighbours aligned. Edges 105 and 231 at
    // scale 1.5 become 158 and 347, giving a width of 189.
    int w = std::max(4, static_cast<int>(static_cast<float>(r.right) * sx + 0.5f) - x);
    int h = std::max(4, static_cast<int>(static_cast<float>(r.bottom) * sy + 0.5f) - y);
    if (id == kDescriptionBox) {
      h = std::max(24, height - y - kMargin);
    } else if (id == kBackupList) {
      // The list reaches down to at least 138 pixels at the captured height, and to 276 at twice
      // that height.
      const int reach = static_cast<int>(sy * 138.0f + 0.5f);
      if (y + h < reach) h = reach - y;
    } else {
      h = std::max(14, h);
    }
    if (x < kMargin) {
      w -= kMargin - x;
      x = kMargin;
    }
    if (x + w > width - kMargin) w = width - x - kMargin;
    if (y + h > height - kMargin) h = height - y - kMargin;
    // Clipping to the margins can leave a tiny or negative size on a small page, hence the second
    // lower limit.
    control->setGeometry(x, y, std::max(w, 4), std::max(h, 4));
  }
}

void PageBase::SetupUpDown(int control_id, int minimum, int maximum, int position) {
  auto* spin = qobject_cast<QSpinBox*>(Control(control_id));
  if (!spin) return;
  spin->setRange(minimum, maximum);
  spin->setValue(position);
}

std::unique_ptr<PageBase> CreatePage(int template_id) {
  // A null result means the id belongs to another group, so the next factory is asked.
  if (auto page = CreateDisplayPage(template_id)) return page;
  if (template_id == 210) return CreateVSyncPage();
  if (auto page = CreateGameVarsPage(template_id)) return page;
  if (auto page = CreatePeripheryPage(template_id)) return page;
  if (template_id == 247) return CreateGame2DPage();
  return std::make_unique<BlankPage>(template_id);
}

}  // namespace torvex_tools::settings
