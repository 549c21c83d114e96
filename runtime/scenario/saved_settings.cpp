/*
 * Keeps one value and a set flag per slot in a process-wide table, where the first SaveSettingOnce
 * wins but ScenarioDefaults::Set overwrites.
 */
#include "runtime/scenario/saved_settings.h"

namespace torvex {
namespace {

bool ValidSlot(int slot) { return slot == 0 || slot == 1; }

}  // namespace

SavedSettingsTable& GetSavedSettingsTable() {
  static SavedSettingsTable table;
  return table;
}

void SaveSettingOnce(int slot, int value) {
  SavedSettingsTable& t = GetSavedSettingsTable();
  // The slot is checked before it indexes the arrays; other slots are ignored.
  if (!ValidSlot(slot) || t.saved[slot]) return;
  t.saved[slot] = true;
  t.value[slot] = value;
}

int GetSavedSetting(int slot, int fallback) {
  const SavedSettingsTable& t = GetSavedSettingsTable();
  return ValidSlot(slot) && t.saved[slot] ? t.value[slot] : fallback;
}

namespace ScenarioDefaults {
void Set(int index, int value) {
  SavedSettingsTable& t = GetSavedSettingsTable();
  if (!ValidSlot(index)) return;
  // Setting the flag makes later SaveSettingOnce calls leave this value alone.
  t.saved[index] = true;
  t.value[index] = value;
}
}  // namespace ScenarioDefaults

}  // namespace torvex
