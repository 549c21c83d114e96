// What the 2D modes' UI asks of the RPG game it shows: the texts an author
// gave to the UI terms. The RPG mode implements it over its database.
#pragma once

#include <string>
#include <string_view>

namespace torvex {

class IRpgUiModel {
 public:
  virtual ~IRpgUiModel() = default;
  /// The game's text for a UI term key; empty when the game has none.
  virtual std::string Term(std::string_view key) = 0;
};

}  // namespace torvex
