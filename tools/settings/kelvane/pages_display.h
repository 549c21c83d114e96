// The pages of single display, window and font values, and the helpers
// they share with the other value pages: radio groups, spins whose stored
// value stays unless the user moved them, and the description box.
#pragma once

#include <QString>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

#include "tools/settings/kelvane/page_base.h"

class QButtonGroup;
class QLabel;
class QRadioButton;
class QSpinBox;

namespace torvex_tools::settings {

inline constexpr int kPageDescriptionId = 2003;

QString DisplayPageText(std::u16string_view text);

class DisplayPageBase : public PageBase {
 protected:
  /// Box 2003 below the page's controls.
  void AddDescription(QWidget* page);
  /// Box 2003 shows the memo `memo_key` of the GUI texts when that is not
  /// empty, else `built_in`.
  void ShowDescription(std::u16string_view memo_key, const std::u16string& built_in);
  QRadioButton* AddRadio(QWidget* page, int id, std::u16string_view caption, int x, int y, int width,
                         bool first_of_group);
  QSpinBox* AddSpin(QWidget* page, int id, int x, int y);
  QLabel* AddLabel(QWidget* page, int id, std::u16string_view caption, int x, int y, int width);
  void SetRadio(std::initializer_list<int> group, int checked_id);
  /// The id of the checked radio of `group`, 0 when none is.
  int CheckedRadio(std::initializer_list<int> group) const;
  bool IsChecked(int id) const;
  /// Stores the spin's position unless the spin still shows `*value`
  /// clamped into its range: a value out of range survives a visit.
  void StoreKeptSpin(int spin_id, std::int32_t* value) const;
  void EnableControls(std::initializer_list<int> ids, bool enabled);
  /// Routes the control's changes to OnCommand (a combo's with code 1).
  void ConnectCommand(QWidget* control, int id);

 private:
  QButtonGroup* m_radio_group = nullptr;
};

/// The page of a template id among the display, window and font pages;
/// null for any other id.
std::unique_ptr<PageBase> CreateDisplayPage(int template_id);

}  // namespace torvex_tools::settings
