// Adding a text entry to the choice list, shared by the scenario's choice
// commands and the Select script object.
#pragma once

#include <string>
#include <utility>

#include "runtime/text/choice_settings.h"

namespace torvex::Select {

/// Appends a text entry; a disabled entry is left out while the effective
/// hide-disabled setting is on.
inline void AddText(std::string label, std::string value, bool enabled) {
  if (!enabled && GetChoiceSettings().EffectiveArrangement().hideDisabled) return;
  ChoiceEntry entry;
  entry.label = std::move(label);
  entry.value = std::move(value);
  entry.enabled = enabled;
  GetChoiceEntries().push_back(std::move(entry));
}

}  // namespace torvex::Select
