#include "runtime/save/visual_state_services.h"

#include "runtime/core/stand_in_log.h"
#include "runtime/save/visual/visual_restore.h"
#include "runtime/save/visual/visual_state.h"
#include "runtime/script/system_script_persist.h"

namespace torvex {

void ClearAllVisuals() {
  VisualStateHost& host = GetVisualStateHost();
  for (int slot = 0; slot < 10; ++slot) host.EmptyCharacterSlot(slot);
  ResetAllCharacterTransforms(GetCharacterTransforms());
  host.ComposeFrame();
  host.RefreshMessageFace();
}

void SaveQuickResume(const std::string& /*script*/, const std::string& /*label*/,
                     const std::unordered_map<std::string, int>& /*variables*/, std::size_t /*index*/) {
  LogStandInOnce("SaveQuickResume");
}

void FlushPersistentState() { FlushScriptPersistentState(); }

}  // namespace torvex
