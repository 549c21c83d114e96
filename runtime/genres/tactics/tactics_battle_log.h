// The battle log of the tactics screen: combat events told one line at a
// time in a window near the top, each for a moment that follows the
// player's battle speed and skippable with decide or a tap; and the band
// across the middle that announces a phase ("第 3 ターン  敵の手番") or the
// outcome, fading in and out. The host waits while the log is not idle.
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "runtime/game2d/ui/ui_widgets.h"
#include "runtime/genres/tactics/tactics_combat.h"

namespace torvex {
class IRpgDrawContext;
class IRpgUiModel;
struct UiInputState;
}  // namespace torvex

namespace torvex::tac {

enum TacticsBannerKind : std::int32_t { kTacBannerPhase = 0, kTacBannerWin = 1, kTacBannerLose = 2 };

class TacticsBattleLog {
 public:
  float banner_time = 0.0f;
  std::string banner_text;
  std::vector<TacticsCombatEvent> pending;  ///< oldest first
  float banner_duration = 0.0f;
  std::int32_t banner_kind = kTacBannerPhase;
  std::int32_t banner_side = 0;
  bool line_showing = false;
  TacticsCombatEvent current;
  float line_time = 0.0f;
  std::int32_t shown_count = 0;
  /// The newest kMaxHistory events shown, oldest first.
  TacticsCombatEvents history;
  static constexpr std::size_t kMaxHistory = 1024;
  std::string line_text;
  std::int32_t speed = 0;  ///< 0..2
  IRpgUiModel* model = nullptr;
  /// Names and ids to display names; an empty answer keeps the text.
  std::function<std::string(const std::string&)> name_mapper;
  UiWindow window;
  std::int32_t text_size = 24;

  /// Seconds a line stays at the current speed, before the kind's factor.
  float LineSeconds() const;
  void AddEvents(const std::vector<TacticsCombatEvent>& events);
  void Update(const UiInputState& input, float dt);
  /// Everything pending goes to the history unshown; band, line and window end.
  void Flush();
  void ShowPhase(std::int32_t turn, std::int32_t side, float seconds);
  void ShowResult(bool won, const std::string& text, float seconds);
  bool IsIdle() const;
  std::string LineText(const TacticsCombatEvent& event) const;
  void Draw(IRpgDrawContext* dc, UiTextCache* cache, std::int32_t size, std::int32_t layer);

 private:
  std::string Mapped(const std::string& text) const;
  void ShowNextLine();
  void KeepHistory(const std::vector<TacticsCombatEvent>& shown);
};

}  // namespace torvex::tac
