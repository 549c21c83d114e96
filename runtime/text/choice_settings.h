// The choice list and its process-wide settings: the entries a choice shows,
// how they are laid out, drawn and timed. The Select script object and the
// scenario's choice commands write them; the choice model (choice_model.h)
// shows and waits on them. The only records of a choice. Main thread only.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace torvex {

struct ChoiceAnimation {
  std::string type = "none";
  int durationMs = 300;
  int delayMs = 0;
};

/// One entry of the choice list; `value` identifies it and is what a pick
/// returns.
struct ChoiceEntry {
  std::string value;
  std::string label;
  bool enabled = true;
  bool read = false;
  int x = -1;
  int y = -1;
  std::string images[4];  ///< normal, hover, pressed, disabled
  int textOffsetX = -1;
  int textOffsetY = -1;
  int textWidth = -1;
  int textHeight = -1;
  ChoiceAnimation show;
  ChoiceAnimation hide;
  std::vector<int> textureIds;  ///< made while the choice shows, released after
  int w = 0;                    ///< laid-out size, set while the choice shows
  int h = 0;
  int pageSlot = -1;
  int labelWidth = 0;  ///< the text area its label textures were drawn for
  int labelHeight = 0;
};

struct ChoiceAnchor {
  int anchor = 0;  ///< 0 center, 1 bottom, 2 msgcenter, 3 top
  int margin = 16;
  int spacing = -1;
};

struct ChoiceArrangement {
  int columns = 1;
  int columnGap = 16;
  int rowGap = -1;
  int itemWidth = -1;
  int fit = 0;
  int minFitWidth = 160;
  int lastRowAlign = 1;  ///< 0 left, 1 centred
  bool hideDisabled = false;
  int overrideX = -1;
  int overrideY = -1;

  /// Brings every field into its range.
  void Normalise() {
    if (columns < 0) columns = 1;
    columns = std::min(columns, 8);
    columnGap = std::clamp(columnGap, 0, 400);
    rowGap = std::clamp(rowGap, -1, 400);
    if (itemWidth > 1280) itemWidth = 1280;
    if (itemWidth == 0 || itemWidth < -1) itemWidth = -1;
    fit = fit == 1 ? 1 : 0;
    minFitWidth = std::clamp(minFitWidth, 40, 1280);
    lastRowAlign = lastRowAlign == 0 ? 0 : 1;
    if (overrideX < -1 || overrideX > 4096) overrideX = -1;
    if (overrideY < -1 || overrideY > 4096) overrideY = -1;
  }
};

struct ChoiceSettings {
  std::string defaultImages[4];
  int defaultTextOffsetX = 30;
  int defaultTextOffsetY = 10;
  int defaultTextWidth = 700;
  int defaultTextHeight = 34;
  int textX = 100;
  int textY = 200;
  int textWidth = 600;
  int textRowHeight = 50;
  int layoutX = -1;
  int layoutY = -1;
  int layoutSpacing = 10;
  ChoiceAnchor anchor;
  ChoiceAnchor anchorOverride;
  bool anchorOverrideSet = false;
  ChoiceArrangement arrangement;
  ChoiceArrangement arrangementOverride;
  bool arrangementOverrideSet = false;
  std::string fontFace = "Meiryo";
  int fontSize = 24;
  bool fontBold = false;
  std::uint32_t colorNormal = 0xFFFFFFFF;
  std::uint32_t colorHover = 0xFFFFFF64;
  std::uint32_t colorDisabled = 0xFF808080;
  std::uint32_t colorRead = 0xFF9FB6DC;
  int textAlign = -1;  ///< -1 automatic, 0 left, 1 centre, 2 right
  std::string hoverSound;
  std::string decideSound;
  std::string thirdSound;  ///< stored only
  bool scrollWhenOverflow = true;
  // While a scenario choice is shown the characters stand lowered by dy
  // design pixels; the scenario moves the progress 0..1000 over ms and the
  // character composition reads it (StandShiftLowering).
  int standShiftDy = 0;         ///< -720..720
  int standShiftMs = 200;       ///< 0..2000
  int standShiftProgress = 0;   ///< 0 in place .. 1000 fully lowered
  bool hideWithMessage = true;
  bool choiceShown = false;     ///< a choice wait is running
  bool hiddenByPlayer = false;
  bool restoreMessageWindow = false;  ///< unhiding shows the message window again
  bool swallowLeftRelease = false;
  /// The message window's hide-button count when the wait began: a change
  /// means the player hid the window with its button during the choice.
  std::int32_t hideButtonCount = 0;
  bool reevaluateOnLoad = false;  ///< a quick resume works a conditional choice list out again
  std::string lastValue;
  int lastIndex = -1;

  /// The arrangement in force (the one-choice override while it is set).
  const ChoiceArrangement& EffectiveArrangement() const {
    return arrangementOverrideSet ? arrangementOverride : arrangement;
  }
  const ChoiceAnchor& EffectiveAnchor() const { return anchorOverrideSet ? anchorOverride : anchor; }
  /// How far the characters stand lowered now, in design pixels: dy times
  /// the eased progress (3t^2 - 2t^3, in thousandths, integer arithmetic).
  int StandShiftLowering() const {
    const std::int64_t c = std::clamp(standShiftProgress, 0, 1000);
    const std::int64_t eased = (1500 - c) * c * c * 2 / 1000000;
    return static_cast<int>(std::clamp(standShiftDy, -720, 720) * eased / 1000);
  }
};

/// The time limit of the next choice and the scale that authors and players
/// set for all limits.
struct ChoiceTimeLimit {
  int armedMs = 0;
  int armedDefaultIndex = 0;
  double scale = 1.0;
  bool enabled = true;
  bool timedOut = false;
  // The running wait: its limit (0 none), default index and counted time.
  int limitMs = 0;
  int defaultIndex = 0;
  std::int64_t elapsedMs = 0;
  std::uint64_t lastTick = 0;

  /// Stores ms (0 when ms <= 0) and the default index for the next choice.
  void Arm(int ms, int index) {
    armedMs = ms <= 0 ? 0 : ms;
    armedDefaultIndex = index;
  }
  /// The effective limit: 0 when off; else ms x scale + 0.5 truncated,
  /// within 1..2,000,000,000.
  int Apply(int ms) const {
    if (ms <= 0 || !enabled) return 0;
    const double scaled = std::floor(static_cast<double>(ms) * scale + 0.5);
    return static_cast<int>(std::clamp(scaled, 1.0, 2000000000.0));
  }
  /// False for NaN or x <= 0; otherwise stores x clamped to 0.25..10.
  bool SetScale(double x) {
    if (std::isnan(x) || x <= 0) return false;
    scale = std::clamp(x, 0.25, 10.0);
    return true;
  }
};

inline std::vector<ChoiceEntry>& GetChoiceEntries() {
  static std::vector<ChoiceEntry> entries;
  return entries;
}
inline ChoiceSettings& GetChoiceSettings() {
  static ChoiceSettings settings;
  return settings;
}
inline ChoiceTimeLimit& GetChoiceTimeLimit() {
  static ChoiceTimeLimit limit;
  return limit;
}

/// Removes all entries and forgets the last pick (choice_model.cpp).
void ClearSelect();

}  // namespace torvex
