// The settings pages' common part: a child widget built from the page's
// template (controls named by their ids), the model and GUI texts it edits
// and shows, the routing of control events to the page's operations, and
// the proportional re-layout of the controls when the page is resized.
#pragma once

#include <memory>
#include <unordered_map>

class QWidget;

namespace torvex_tools::settings {

class SettingsModel;
struct ToolTextTable;

/// Template sizes are in dialog units of the 9-point UI font.
inline constexpr int DialogUnitsToPixels(int units) { return units * 3 / 2; }
/// The size of every page template (360 x 308 units).
inline constexpr int kPageTemplateWidth = 360;
inline constexpr int kPageTemplateHeight = 308;

class PageBase {
 public:
  struct Rect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
  };

  PageBase() = default;
  virtual ~PageBase();
  PageBase(const PageBase&) = delete;
  PageBase& operator=(const PageBase&) = delete;

  /// Fills the controls from the model.
  virtual void LoadControls() {}
  /// Writes the control values back into the model.
  virtual void StoreControls() {}
  virtual void OnCommand(int /*control_id*/, int /*notify_code*/) {}
  virtual void OnScroll(QWidget* /*control*/) {}
  virtual void OnNotify(QWidget* /*control*/) {}
  virtual int TemplateId() const = 0;

  /// Creates the page window as a child of `parent` from the template,
  /// captures its layout and loads the controls; false when it cannot.
  bool CreatePageWindow(QWidget* parent);
  /// Records each control's rectangle and the page's size, once.
  void CaptureLayout();
  /// Scales every captured control to the page's present size.
  void Relayout();
  /// The control of an id among the page's children, or null.
  QWidget* Control(int control_id) const;
  /// Range and position of the spin control `control_id`; a missing
  /// control is ignored.
  void SetupUpDown(int control_id, int minimum, int maximum, int position);

  QWidget* window = nullptr;
  SettingsModel* model = nullptr;
  const ToolTextTable* texts = nullptr;  ///< null when the GUI text file was not read
  bool layoutCaptured = false;
  int capturedWidth = 0;
  int capturedHeight = 0;
  std::unordered_map<int, Rect> controlRects;

 protected:
  /// Adds the template's controls to the page widget.
  virtual void BuildTemplate(QWidget* /*page*/) {}
  /// Names a control by its id and places it at template units.
  static void Place(QWidget* control, int control_id, int x, int y, int width, int height);
};

/// The page object of a template id (201 to 247); any other id gives a
/// blank page.
std::unique_ptr<PageBase> CreatePage(int template_id);

}  // namespace torvex_tools::settings
