// The window menu's actions held back while a slot save the player
// confirmed is written. A menu action runs at once even while a script
// waits; one that runs between the yes to the overwrite question and the
// slot's writes (a quick load in the question's fade-out, or in the frames
// drawn while a write is flushed) hands the engine another position, and the
// save that follows writes a slot that is neither. From the yes on, the
// actions that arrive wait, and run in the order they came once the run
// that asked the question has made its SaveSlot.save (the slot's keys, the
// last of a slot save's calls), or ends. The run's other calls (a log line,
// a sound, a variable set before the save) leave the hold as it is. Main
// thread only.
#pragma once

#include <cstddef>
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

  /// A script run begins and ends; false from LeaveRun while the hold goes
  /// on, true when the run it belongs to ended with it.
  void EnterRun() { ++m_runs; }
  bool LeaveRun();
  /// Holds from now until the run under way ends (nothing outside a run).
  void Begin();
  bool Active() const { return m_active; }
  /// While active: true when the call, once it has returned, ends the hold:
  /// SaveSlot.save made by the run that holds or a run it started.
  bool EndsAfter(const SimpleScript::Call& call) const;
  /// Keeps an action to run later; false when kMaxHeld are kept already.
  bool Keep(const std::string& action_id);
  /// Ends the hold; the actions kept, in the order they came.
  std::vector<std::string> End();

 private:
  int m_runs = 0;
  int m_run_of_hold = 0;  // the runs under way at Begin
  bool m_active = false;
  std::vector<std::string> m_kept;
};

}  // namespace torvex
