// The script-driven interface parts over a 2D game's picture: message and
// choice windows shown one at a time from a queue, one timed notice, up to
// 32 gauges bound to named values, and a full-screen fade or wipe. Answers
// come back as event words and, for tagged choices, as results the host
// stores as game variables. The host keeps one layer for its whole life.
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace torvex {

class IRpgDrawContext;
class IGame2DUiValues;
class Game2DRpgDrawContext;
class GameState;
struct UiInputState;

inline constexpr std::size_t kUiMaxGauges = 32;
inline constexpr std::size_t kUiMaxQueued = 16;
inline constexpr std::size_t kUiMaxChoices = 64;

struct UiGauge {
  std::string name;
  float x = 0, y = 0, width = 0, height = 0;
  std::string source;  ///< the value's name (a "g2d:" key or a game variable)
  float max = 0;
  std::int32_t rgb = 0;   ///< 0xRRGGBB of the bar
  std::int32_t back = 0;  ///< 0xRRGGBB of the background
};

struct UiChoiceResult {
  std::string tag;
  std::int32_t value = 0;
};

/// 0 fade, 1 wipe_left, 2 wipe_right, 3 wipe_up, 4 wipe_down.
using UiFadeKind = std::int32_t;

struct Game2DUiPartsState;

class Game2DUiPartsLayer final {
 public:
  Game2DUiPartsLayer();
  ~Game2DUiPartsLayer();
  Game2DUiPartsLayer(const Game2DUiPartsLayer&) = delete;
  Game2DUiPartsLayer& operator=(const Game2DUiPartsLayer&) = delete;

  /// Adds the gauge, or replaces every field of the one of that name.
  bool AddGauge(const UiGauge& gauge, std::string* error);
  /// The first gauge of that name (changeable in place); null when none.
  UiGauge* FindGauge(const std::string& name);
  bool RemoveGauge(const std::string& name);
  std::size_t GaugeCount() const { return m_gauges.size(); }

  /// Queues a message (refused when empty or 16 wait).
  bool Message(const std::string& text);
  /// Queues a choice of 1..64 entries (refused when 16 wait).
  bool Choose(const std::vector<std::string>& choices, const std::string& tag);
  /// Shows the notice for the seconds (2 when not above 0), replacing any.
  bool Notice(const std::string& text, float seconds);
  /// Covers (or uncovers) the screen in `rgb` over `ms`, from the coverage
  /// there is now; refused for a kind outside 0..4 or a duration that is
  /// not a number.
  bool Fade(UiFadeKind kind, std::int32_t rgb, float ms, bool to_cover);
  /// "fade", "wipe_left", "wipe_right", "wipe_up", "wipe_down" (blanks
  /// ignored, any case); empty gives fade; false for any other word.
  static bool ParseWipeKind(const std::string& word, UiFadeKind* kind);
  void SetChooseTouch(bool on);
  void SetSkin(const std::string& name, std::int32_t border);

  /// One frame: windows open, react to input once fully open and close;
  /// the notice and the cover advance. Finished entries and fades append
  /// their words to `events`.
  void Update(float dt, const UiInputState& input, IRpgDrawContext* dc, std::vector<std::string>* events);
  /// Answers of closed choice windows since the last call.
  std::vector<UiChoiceResult> TakeChoiceResults();
  /// Gauges, the window, the notice and the cover, on layers 40..43.
  void Draw(IRpgDrawContext* dc, IGame2DUiValues* values);
  /// Everything shown goes at once; the skin, the text size and the touch
  /// setting stay.
  void Reset();
  /// Gives the cached text canvases back to `dc`.
  void ReleaseTextures(IRpgDrawContext* dc);

  bool IsDialogBusy() const;
  bool IsMessageShowing() const;
  /// The text of the message window shown; empty while none (or a choice)
  /// is shown.
  const std::string& CurrentMessage() const;
  /// Where the layer reads the story's message speed, in milliseconds per
  /// character (0: whole at once): the player's text speed, set by the
  /// program. Without one messages count as shown whole.
  using MessageDelaySource = std::function<std::int32_t()>;
  void SetMessageDelaySource(MessageDelaySource source);
  /// The characters a message reveals per step of `step_seconds` at that
  /// speed, at least 1; 0 when messages show whole at once.
  std::int32_t MessageSpeed(double step_seconds) const;
  bool IsChoiceShowing() const;
  std::size_t QueuedCount() const;
  bool IsNoticeShowing() const;
  bool IsFadeRunning() const;
  float FadeCoverage() const;
  std::int32_t TextSize() const;
  std::int32_t SkinBorder() const;
  const std::string& SkinName() const;
  /// Whether the back button is offered (a finger made the last press).
  bool BackArmed() const;
  /// The shown window's rectangle (x, y, width, height).
  void WindowRect(float rect[4]) const;

 private:
  void StartNext();
  void FinishEntry(std::vector<std::string>* events);
  void LayOut(IRpgDrawContext* dc);

  std::vector<UiGauge> m_gauges;
  std::unique_ptr<Game2DUiPartsState> m_state;
  MessageDelaySource m_messageDelay;
};

/// One frame of the layer as the host's step runs it: the draw context
/// sized to the game (each side at least 16), the layer's update, then each
/// tagged answer stored in `variables` as an integer under its tag, so that
/// the variable holds the answer in the frame its "choose:" word appears.
void StepGame2DUiParts(Game2DUiPartsLayer* layer, float dt, const UiInputState& input,
                       Game2DRpgDrawContext* dc, std::int32_t game_width, std::int32_t game_height,
                       std::vector<std::string>* events, GameState* variables);
/// Whether the layer has anything to step or draw: a gauge, a window shown
/// or queued, a notice, a running fade or a cover left on the screen.
bool IsGame2DUiPartsBusy(const Game2DUiPartsLayer& layer);

}  // namespace torvex
