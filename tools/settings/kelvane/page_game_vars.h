// The in-game settings pages: table-driven editors of the [GameConfig]
// variables the game itself has written. They never add a variable and
// change nothing before the game has saved its settings once.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tools/settings/kelvane/pages_display.h"

namespace torvex_tools::settings {

class SettingsModel;

/// The model has read [GameConfig] and its first "config.initialized" is 1.
bool IsGameConfigInitialized(const SettingsModel& model);
/// The lines that head a description while the game has not saved its
/// settings yet (an empty line ends them).
std::u16string NotYetSavedNotice();

struct GameConfigItem {
  const char* variable;  ///< ASCII name of the [GameConfig] variable
  int kind;              ///< 0 slider, 1 check box, 2 language list, 3 choice list
  int control;
  int valueLabel;  ///< 0 none
  int caption;     ///< 0 none
  int min;
  int max;
  int divisor;  ///< stored value = slider position x divisor
  const char16_t* text;  ///< caption or check-box text
};

class PageGameVarsBase : public DisplayPageBase {
 public:
  void LoadControls() override;
  void StoreControls() override;
  void OnScroll(QWidget* control) override;

  virtual const GameConfigItem* ItemTable(int& count) const = 0;
  virtual std::u16string DescriptionText() const = 0;
  virtual std::u16string ValueLabel(const GameConfigItem& item, int value) const = 0;
  virtual std::vector<std::u16string> ChoiceList(const GameConfigItem& item) const;

 protected:
  void BuildTemplate(QWidget* page) override;
};

std::unique_ptr<PageBase> CreateGameVarsPage(int template_id);
/// The 2D controls page (template 247).
std::unique_ptr<PageBase> CreateGame2DPage();

}  // namespace torvex_tools::settings
