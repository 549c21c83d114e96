#include "runtime/script/menu_action_hold.h"

#include <utility>

namespace torvex {

bool IsSlotSaveCall(const SimpleScript::Call& call) {
  return call.object == "SaveSlot" &&
         (call.method == "saveState" || call.method == "saveThumbnail" || call.method == "save");
}

bool MenuActionHold::EndsAfter(const SimpleScript::Call& call) const {
  return m_active && m_runs >= m_run_of_hold && call.object == "SaveSlot" && call.method == "save";
}

bool MenuActionHold::LeaveRun() {
  if (m_runs > 0) --m_runs;
  return m_active && m_runs < m_run_of_hold;
}

void MenuActionHold::Begin() {
  if (m_runs == 0 || m_active) return;
  m_active = true;
  m_run_of_hold = m_runs;
}

bool MenuActionHold::Keep(const std::string& action_id) {
  if (m_kept.size() >= kMaxHeld) return false;
  m_kept.push_back(action_id);
  return true;
}

std::vector<std::string> MenuActionHold::End() {
  m_active = false;
  m_run_of_hold = 0;
  return std::exchange(m_kept, {});
}

}  // namespace torvex
