// Placing the choice list in 1280 x 720 design pixels: one column against
// an anchor or a grid, and paging when the column does not fit. Runs at the
// start of each choice wait over the records of choice_settings.h. Main
// thread only.
#pragma once

#include <vector>

namespace torvex {

/// The shown page of a paged list.
struct ChoicePaging {
  bool active = false;
  int count = 0;
  int perPage = 0;
  int pageTopY = 0;
  int rowPitch = 0;
  int firstRow = 0;
};
ChoicePaging& GetChoicePaging();

/// One column fit: where the list starts, its spacing and item height.
struct ChoiceColumnFit {
  int y = 0;
  int spacing = 0;
  int itemHeight = 0;
  bool adjusted = false;
  bool doesNotFit = false;
  int perPage = 0;
};

/// Whether the arrangement in force is a grid (not the single column).
bool IsSelectGridLayout();
/// Places every entry without a position and sets up paging.
void LayoutSelect(int width, int height);
ChoiceColumnFit FitSelectColumnCenter(int n, int h, int s, int topReserve, int bandBottom);
ChoiceColumnFit FitSelectColumnMsgCenter(int n, int h, int s, int topReserve, int bottomLimit, int screenHeight,
                                         int margin);

/// Flow items of a grid: x offsets, rows, row widths and the grid width.
struct ChoiceGridArrangement {
  std::vector<int> x;
  std::vector<int> row;
  std::vector<int> rowWidth;
  int gridWidth = 0;
  int rows = 0;
};
ChoiceGridArrangement ArrangeSelectGrid(const std::vector<int>& widths, int columns, int columnGap, bool fit,
                                        bool centreRows);

/// Moves the shown page by delta rows; true when it moved.
bool ScrollSelectPage(int delta);
/// Scrolls so that the entry is on the shown page; true when it moved.
bool EnsureSelectVisible(int index);
/// Whether the entry is on the shown page (always, without paging).
bool IsSelectEntryOnPage(int index);

}  // namespace torvex
