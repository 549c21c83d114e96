// What the RPG host's battle driver asks of the battle screen: it opens on
// a battle, plays the events the core wrote one by one, asks a member for
// a command and hands back what was chosen. The host drives it once per
// frame; frame thread only.
#pragma once

#include <cstdint>
#include <string>

#include "runtime/game2d/ui/rpg_draw_context.h"
#include "runtime/game2d/ui_input_state.h"
#include "runtime/genres/rpg/rpg_battle_core.h"
#include "runtime/genres/rpg/rpg_battle_screen.h"

namespace torvex::game2d {

class IRpgBattleScreen {
 public:
  virtual ~IRpgBattleScreen() = default;
  virtual void Open(const rpg::RpgDatabase& database, rpg::RpgBattleCore* battle, const std::string& background) = 0;
  /// Drops everything the screen held of the battle.
  virtual void Close() = 0;
  /// One frame: the screen takes its input and advances by `seconds`.
  virtual void Update(float seconds) = 0;
  /// Window skin and border (0 or less: 8) and text size (0 or less: 24).
  virtual void SetLook(const std::string& skin, std::int32_t border, std::int32_t text_size) = 0;
  /// Message speed 0..2 and the host's UI speed factor.
  virtual void SetSpeed(std::int32_t speed, float ui_speed) = 0;
  /// The strength hits shake the party with (the host's shake setting).
  virtual void SetShake(float strength) = 0;
  /// Whether a member is being asked for a command.
  virtual bool HasMember() const = 0;
  virtual void BeginCommand(std::int32_t member) = 0;
  /// A finished choice: a command, or (`*back` true) the wish to return
  /// to the member before. False while the member still chooses.
  virtual bool TakeCommand(rpg::RpgBattleCommand* command, bool* back) = 0;
  virtual void ShowEvents(const rpg::RpgBattleLog& events) = 0;
  /// Still playing events it was given.
  virtual bool IsBusy() const = 0;
};

/// The mode's battle screen behind the port. It plays with the scene input
/// and draws through the draw context the host hands it; without a draw
/// context it stands still.
class RpgBattleScreenLink final : public IRpgBattleScreen {
 public:
  explicit RpgBattleScreenLink(rpg::RpgBattleScreen* screen) : m_screen(screen) {}

  void Open(const rpg::RpgDatabase& database, rpg::RpgBattleCore* battle, const std::string& background) override {
    m_screen->Begin(&database, battle, background);
  }
  void Close() override { m_screen->End(); }
  /// The frame time runs at the UI speed factor.
  void Update(float seconds) override {
    if (input != nullptr && drawContext != nullptr) m_screen->Update(*input, seconds * m_uiSpeed, drawContext);
  }
  void SetLook(const std::string& skin, std::int32_t border, std::int32_t text_size) override {
    m_screen->SetWindowSkin(skin, border);
    m_screen->SetTextSize(text_size);
  }
  void SetSpeed(std::int32_t speed, float ui_speed) override {
    m_screen->speed = speed;
    m_uiSpeed = ui_speed;
  }
  void SetShake(float strength) override { m_screen->shake = strength; }
  bool HasMember() const override { return m_screen->actor >= 0; }
  void BeginCommand(std::int32_t member) override { m_screen->BeginActorInput(member); }
  bool TakeCommand(rpg::RpgBattleCommand* command, bool* back) override { return m_screen->TakeCommand(command, back); }
  void ShowEvents(const rpg::RpgBattleLog& events) override { m_screen->PushEvents(events); }
  bool IsBusy() const override { return m_screen->IsBusy(); }

  const UiInputState* input = nullptr;
  IRpgDrawContext* drawContext = nullptr;

 private:
  rpg::RpgBattleScreen* m_screen;
  float m_uiSpeed = 1.0f;
};

}  // namespace torvex::game2d
