// The window menu's actions held back while a slot save the player
// confirmed is written. A menu action runs at once even while a script
// waits; one that runs between the player's confirmation and the slot's
// writes (a quick load in the save screen's or the question's fade-out, or
// in the frames drawn while a write is flushed) hands the engine another
// position, and the save that follows writes a slot that is neither. The
// confirmation is the pick of a slot on the save screen (an empty slot is
// written without a question) or the yes to the question before a slot is
// written over. From it on, the actions that arrive wait, and run in the
// order they came once the run that holds has made its SaveSlot.save (the
// slot's keys, the last of a slot save's calls), or ends. The run's other
// calls (a log line, a sound, a variable set before the save) leave the
// hold as it is.
//
// A quit that comes after a pick (SIGTERM, a lost display) lets the run go
// on to the slot's first call instead of stopping it at its next statement
// or loop turn: the pick was the player's word for the save. A call the
// quit passes over on that way (the overwrite question of a used slot,
// never asked) means the script wanted more than the pick: the slot is then
// not written, and the run stops as under any quit. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "runtime/bind/simple_script_call.h"

namespace torvex {

/// The calls a slot's save is made of: its state, its picture and its keys
/// (SaveSlot.saveState, SaveSlot.saveThumbnail, SaveSlot.save).
bool IsSlotSaveCall(const SimpleScript::Call& call);

class MenuActionHold final {
 public:
  /// Actions held at most; a further one is dropped (and told).
  static constexpr std::size_t kMaxHeld = 16;
  /// How long a run under a quit may go on from a pick towards the slot's
  /// first call; past it the quit stops the run as any other (a loop that
  /// never gets there).
  static constexpr std::uint64_t kMostPickToSaveUs = 1'000'000;

  /// The player's confirmation of the slot save.
  enum class Confirmed { kByPick, kByAnswer };

  /// A script run begins and ends; false from LeaveRun while the hold goes
  /// on, true when the run it belongs to ended with it.
  void EnterRun() { ++m_runs; }
  bool LeaveRun();
  /// Holds from now until the run under way ends (nothing outside a run);
  /// true when this began the hold. The yes to a question asked after a
  /// pick makes the hold the answer's.
  bool Begin(Confirmed how);
  bool Active() const { return m_active; }
  /// Active, and confirmed by a pick alone so far.
  bool ByPick() const { return m_active && m_by_pick; }
  /// While active: true when the call, once it has returned, ends the hold:
  /// SaveSlot.save made by the run that holds or a run it started.
  bool EndsAfter(const SimpleScript::Call& call) const;
  /// Under a quit, asked at the run's statements and loop turns: true while
  /// the run is on its way from a pick to the slot's first call, within
  /// kMostPickToSaveUs of the first time it was asked (`now_us`, real time).
  bool KeepsRunOnUnderQuit(std::uint64_t now_us);
  /// A call of the run the dispatcher takes, or passes over under a quit;
  /// true when that pass-over is what keeps the picked slot from being
  /// written.
  bool NoteCall(const SimpleScript::Call& call, bool passed_over);
  /// Under a quit: the slot a pick confirmed is not written (NoteCall).
  bool RefusesSlotSaveUnderQuit() const { return m_active && m_refused; }
  /// The screen's state as it was when a quit was asked for before the
  /// slot's state was written, which that state records (the quit's own
  /// steps stop the music); kept until the hold's end.
  void KeepScreenState(std::vector<std::uint8_t> state);
  const std::vector<std::uint8_t>* KeptScreenState() const { return m_screen_kept ? &m_screen : nullptr; }
  /// Keeps an action to run later; false when kMaxHeld are kept already.
  bool Keep(const std::string& action_id);
  /// Ends the hold; the actions kept, in the order they came.
  std::vector<std::string> End();

 private:
  bool OfTheRun() const { return m_active && m_runs >= m_run_of_hold; }

  int m_runs = 0;
  int m_run_of_hold = 0;  // the runs under way at Begin
  bool m_active = false;
  bool m_by_pick = false;
  bool m_slot_called = false;  // one of the slot's calls was made
  bool m_refused = false;
  std::uint64_t m_quit_seen_us = 0;  // 0: not asked under a quit yet
  bool m_screen_kept = false;
  std::vector<std::uint8_t> m_screen;
  std::vector<std::string> m_kept;
};

}  // namespace torvex
