// The sim's four popup screens ("simplan", "simstatus", "simdatechr",
// "simdatespt"): what they need of the screen registry and its modal show,
// the grid of the partner and spot choices, the affection words and the
// coloured changes of the result texts. The layers above implement
// ISimScreens over the script-defined screens. Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "runtime/genres/sim/sim_data.h"

namespace torvex::sim {

/// A text label of a sim screen (no outline); colours are 0xAARRGGBB.
struct SimScreenLabel {
  std::string id;
  int x = 0, y = 0, w = 0, h = 0;
  std::string text;
  float size = 20;
  std::uint32_t color = 0xFFFFFFFF;
  bool bold = false;
};

struct SimScreenGauge {
  std::string id;
  int x = 0, y = 0, w = 0, h = 0;
  float value = 0;
  std::uint32_t back = 0, fill = 0;
};

/// The four images of a button: the base name and "_normal", "_rollover",
/// "_active", "_inactive".
struct SimButtonImages {
  std::string normal, rollover, active, inactive;
};

class ISimScreens {
 public:
  virtual ~ISimScreens() = default;
  /// Makes an empty definition unless one of that name exists.
  virtual void Create(const std::string& screen) = 0;
  virtual void SetBackground(const std::string& screen, const std::string& image) = 0;
  /// Appends an enabled button at (x, y); its images give its size.
  virtual void AddButton(const std::string& screen, const std::string& action, int x, int y,
                         const SimButtonImages& images) = 0;
  virtual void AddLabel(const std::string& screen, const SimScreenLabel& label) = 0;
  virtual void AddGauge(const std::string& screen, const SimScreenGauge& gauge) = 0;
  virtual void SetLabelText(const std::string& screen, const std::string& id, const std::string& text) = 0;
  virtual void SetGaugeValue(const std::string& screen, const std::string& id, float value) = 0;
  virtual void SetButtonEnabled(const std::string& screen, const std::string& action, bool enabled) = 0;
  /// Runs the screen until a "pick:" or "__close__" button; the action in
  /// `answer`, empty when the loop ended otherwise. False (answer empty)
  /// when the screen could not come up at all.
  virtual bool Show(const std::string& screen, std::string* answer) = 0;
  virtual bool QuitRequested() = 0;
  /// A monotonic clock in milliseconds.
  virtual std::int64_t NowMs() = 0;
};

struct SimGridPosition {
  int x = 0, y = 0;
};

/// The i-th entry (0-based) of the partner and spot choices: two columns
/// 272 pixels apart, rows 72 pixels apart from (72, 150).
SimGridPosition SimPickGridPosition(int i);

/// The word for a character's affection and heart ("知り合い" up to
/// "ときめいている").
std::string SimAffectionWord(const SimCharacter& character, int affection, int heart);

/// label, then " <color=#...>" with +n or -n and "</color>"; the down colour
/// when the change is bad (a fall, or a rise when lower is better).
std::string FormatSimDelta(const SimData& data, const std::string& label, int change, bool higher_is_better);

}  // namespace torvex::sim
