// The choice model: entries, layout and anchor settings, paging state, the
// time limit and hiding the list with the message window; and the choice
// label textures. Process-wide values shared by the script API, the scenario
// engine and the choice wait. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace torvex {

class RenderCore;

struct SelectTextArea {
  std::int32_t offX = -1, offY = -1, w = -1, h = -1;
};

struct SelectAnimation {
  std::string type = "none";
  std::int32_t durationMs = 300;
  std::int32_t delayMs = 0;
};

struct SelectEntry {
  std::string id;
  std::string text;
  bool enabled = true;
  bool read = false;
  std::int32_t x = -1, y = -1;
  std::string normalImage, hoverImage, pressedImage, disabledImage;
  SelectTextArea textArea;
  SelectAnimation showAnimation, hideAnimation;
  std::int32_t normalTexture = 0, hoverTexture = 0, pressedTexture = 0, disabledTexture = 0;
  std::int32_t labelTexture = 0, hoverLabelTexture = 0;
  std::int32_t w = 0, h = 0;
  std::int32_t pageSlot = -1;
};

struct SelectLayout {
  std::int32_t columns = 1;
  std::int32_t columnGap = 16;
  std::int32_t rowGap = -1;
  std::int32_t itemWidth = -1;
  bool fitWidthToText = false;
  std::int32_t minimumWidth = 160;
  bool centreRows = true;
  bool hideDisabled = false;
  std::int32_t gridX = -1, gridY = -1;
  bool IsClassic() const { return columns == 1 && itemWidth < 0 && !fitWidthToText && gridX < 0 && gridY < 0; }
};

struct SelectAnchor {
  std::int32_t kind = 0;  ///< 0 center, 1 bottom, 2 msgcenter, 3 top
  std::int32_t margin = 16;
  std::int32_t spacing = -1;
  std::int32_t overrideKind = 0;
  std::int32_t overrideMargin = 16;
  bool overrideActive = false;
};

struct SelectTimeLimit {
  std::int32_t armedLimitMs = 0;
  std::int32_t armedDefaultIndex = 0;
  std::int32_t limitMs = 0;
  std::int32_t defaultIndex = 0;
  std::int64_t elapsedMs = 0;
  std::uint64_t lastTick = 0;
  bool timedOut = false;
};

struct SelectHideState {
  bool active = false;
  bool hiddenByPlayer = false;
  bool restoreMessageWindow = false;
  bool swallowLeftRelease = false;
  bool hideWithMessage = true;
  std::int32_t hideButtonCounter = 0;
};

/// Every value of the choice model.
struct SelectModel {
  std::vector<SelectEntry> entries;
  std::string selectedId;
  std::int32_t selectedIndex = -1;
  SelectTextArea defaultTextArea{30, 10, 700, 34};
  std::string defaultNormal, defaultHover, defaultPressed, defaultDisabled;
  std::string hoverSound, decideSound, thirdSound;
  std::int32_t columnX = -1, columnY = -1, columnSpacing = 10;
  SelectLayout baseLayout, overrideLayout;
  bool overrideLayoutActive = false;
  SelectAnchor anchor;
  bool pagingActive = false;
  std::int32_t pagingCount = 0, perPage = 0, pageTopY = 0, rowPitch = 0, firstRow = 0;
  bool scrollWhenOverflow = true;
  SelectHideState hide;
  SelectTimeLimit timeLimit;
  double timeLimitScale = 1.0;
  bool timeLimitEnabled = true;
  std::int32_t textX = 100, textY = 200, textW = 600, textRowH = 50;
  std::int32_t standShiftDy = 0, standShiftMs = 200;
  bool reevaluateOnLoad = false;
};

SelectModel& GetSelectModel();
/// Restores every value to its start (tests).
void ResetSelectModelForTest();

void ClearSelect();
std::int32_t GetSelectedIndex();
const SelectLayout& ActiveSelectLayout();
/// index -1: the last entry; false when out of range.
bool SetSelectItemPos(std::int32_t index, std::int32_t x, std::int32_t y);
/// Appends a text entry; a disabled one is skipped while the active layout
/// hides disabled entries. False when skipped.
bool AddSelectEntry(const std::string& text, const std::string& id, bool enabled);
/// The entry with that id (first match), or null.
SelectEntry* FindSelectEntry(const std::string& id);
/// "Select.setTimeLimit": arms ms x scale for the next wait; answers the
/// effective limit (0: nothing armed).
std::int32_t ArmSelectTimeLimit(double ms, std::int32_t defaultIndex);
/// Called once per pass of the wait while the list shows; true when the time
/// limit ended the wait (with a pick when an enabled entry exists).
bool TickSelectTimeLimit();
void HideSelectByPlayer(const std::string& reason);
void UnhideSelect(const std::string& reason);
bool SelectWasTimedOut();

/// A choice label in the choice font: coverage of white text becomes the
/// alpha of one colour (0xAARRGGBB). Texture id, 0 on failure.
int RenderChoiceLabelTexture(RenderCore* core, const std::string& text, int width, int height, std::uint32_t colour);
/// The whole list as one picture (plain text mode); texture id.
int RenderChoiceListTexture(RenderCore* core, int width, int height, int highlighted);
bool RenderChoiceListPixels(int width, int height, int highlighted, std::vector<std::uint8_t>* bgra);
/// Width of the text in the choice font; 0 for an empty text.
int MeasureChoiceTextWidth(const std::string& text);
/// The BGRA pixels a label texture is made from (tests and callers that
/// upload themselves); false for an empty text or size.
bool RenderChoiceLabelPixels(const std::string& text, int width, int height, std::uint32_t colour,
                             std::vector<std::uint8_t>* bgra);

}  // namespace torvex
