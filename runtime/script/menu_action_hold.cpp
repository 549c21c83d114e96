/*
 * Counts nested script runs and remembers the depth at which a confirmation began a hold; calls
 * and quits are then judged against that depth. LeaveRun only reports that the holding run has
 * ended: the caller must still call End, which resets the hold and hands back the kept actions.
 */
#include "runtime/script/menu_action_hold.h"

#include <utility>

namespace torvex {

bool IsSlotSaveCall(const SimpleScript::Call& call) {
  return call.object == "SaveSlot" &&
         (call.method == "saveState" || call.method == "saveThumbnail" || call.method == "save");
}

bool MenuActionHold::EndsAfter(const SimpleScript::Call& call) const {
  return OfTheRun() && call.object == "SaveSlot" && call.method == "save";
}

bool MenuActionHold::LeaveRun() {
  if (m_runs > 0) --m_runs;
  // With a hold begun at depth 2, leaving a nested run goes from 3 to 2 and reports false; leaving
  // the holding run goes to 1 and reports true.
  return m_active && m_runs < m_run_of_hold;
}

bool MenuActionHold::Begin(Confirmed how) {
  if (m_active) {
    if (how == Confirmed::kByAnswer) m_by_pick = false;
    return false;
  }
  if (m_runs == 0) return false;
  m_active = true;
  m_run_of_hold = m_runs;
  m_by_pick = how == Confirmed::kByPick;
  return true;
}

bool MenuActionHold::KeepsRunOnUnderQuit(std::uint64_t now_us) {
  if (!m_active || !m_by_pick || m_slot_called || m_refused) return false;
  if (m_quit_seen_us == 0) m_quit_seen_us = now_us == 0 ? 1 : now_us;
  return now_us - m_quit_seen_us < kMostPickToSaveUs;
}

bool MenuActionHold::NoteCall(const SimpleScript::Call& call, bool passed_over) {
  if (!OfTheRun() || m_slot_called) return false;
  if (IsSlotSaveCall(call)) {
    // After a refusal a slot call is not counted as made, so the refusal stands until End.
    m_slot_called = !m_refused;
    return false;
  }
  if (!passed_over || !m_by_pick || m_refused) return false;
  m_refused = true;
  return true;
}

void MenuActionHold::KeepScreenState(std::vector<std::uint8_t> state) {
  if (!m_active || m_screen_kept) return;
  m_screen = std::move(state);
  m_screen_kept = true;
}

bool MenuActionHold::Keep(const std::string& action_id) {
  if (m_kept.size() >= kMaxHeld) return false;
  m_kept.push_back(action_id);
  return true;
}

std::vector<std::string> MenuActionHold::End() {
  m_active = false;
  m_run_of_hold = 0;
  m_by_pick = m_slot_called = m_refused = m_screen_kept = false;
  m_quit_seen_us = 0;
  m_screen = {};
  return std::exchange(m_kept, {});
}

}  // namespace torvex
