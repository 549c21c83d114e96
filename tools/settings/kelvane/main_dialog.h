// The settings tool's window: the category tree, the page host and the
// load, save and cancel buttons. Reads the tool texts, warns about a running
// game, a redirect and a container file at start, switches pages on the
// tree, loads a settings file and saves through the model. Enter saves, Esc
// and the cancel button ask before closing. Dialog thread only.
#pragma once

#include <QDialog>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "tools/settings/kelvane/page_base.h"
#include "tools/settings/kelvane/settings_model.h"
#include "tools/settings/kelvane/tool_texts.h"

class QFrame;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace torvex_tools::settings {

/// Where a listed page sits in the tree.
struct PageListing {
  int templateId;
  int category;
  int item;
  const char16_t* caption;
};
/// The 24 pages in list order; the last is listed only in 2D preview mode.
extern const std::array<PageListing, 24> kPageListings;

class MainDialog final : public QDialog {
 public:
  /// The model is owned by the dialog's owner and outlives it.
  explicit MainDialog(SettingsModel* model, QWidget* parent = nullptr);
  ~MainDialog() override;

  /// Runs the start-up steps (load, texts, notices, pages, tree); before
  /// this the dialog does nothing.
  void Initialise();
  /// Lays the dialog out for a client size.
  void LayoutFor(int width, int height);

  PageBase* currentPage() const { return m_current; }
  const std::vector<PageBase*>& pageList() const { return m_page_list; }
  bool game2DPreview() const { return m_game2d_preview; }
  QTreeWidget* tree() const { return m_tree; }
  const ToolTextTable& guiTexts() const { return m_gui_texts; }
  const ToolTextTable& messageTexts() const { return m_message_texts; }

  void LoadFromFile();
  void SaveSettings();
  void ShowPage(PageBase* page);

 protected:
  void reject() override;
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  std::u16string Caption() const;
  QRect HostRect() const;
  void BuildTree();
  void OnTreeSelection(QTreeWidgetItem* item);
  bool AskToClose();

  SettingsModel* m_model;
  ToolTextTable m_gui_texts;
  ToolTextTable m_message_texts;
  PageBase* m_current = nullptr;
  std::array<std::unique_ptr<PageBase>, 24> m_pages;
  bool m_game2d_preview = false;
  std::vector<PageBase*> m_page_list;
  bool m_initialised = false;
  bool m_closing = false;

  QTreeWidget* m_tree = nullptr;
  QFrame* m_host = nullptr;
  QFrame* m_separator = nullptr;
  QPushButton* m_load = nullptr;
  QPushButton* m_save = nullptr;
  QPushButton* m_cancel = nullptr;
};

/// The 2D preview conditions: TORVEX_G2D_PREVIEW is "1", the work key file
/// exists under the game folder and the author lists 2D key rows.
bool Decide2DPreview(const SettingsModel& model);

}  // namespace torvex_tools::settings
