#include "runtime/save/visual_state_services.h"

#include "runtime/save/visual/visual_restore.h"
#include "runtime/save/visual/visual_state.h"

namespace torvex {

void ClearAllVisuals() {
  VisualStateHost& host = GetVisualStateHost();
  for (int slot = 0; slot < 10; ++slot) host.EmptyCharacterSlot(slot);
  ResetAllCharacterTransforms(GetCharacterTransforms());
  host.ComposeFrame();
  host.RefreshMessageFace();
}

}  // namespace torvex
