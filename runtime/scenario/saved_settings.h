// The settings in force before a scenario first changed them, so that the
// scenario commands given "default" return to them: slot 0 the text speed,
// slot 1 the auto delay. Main thread only.
#pragma once

namespace torvex {

struct SavedSettingsTable {
  bool saved[2] = {};
  int value[2] = {};
};
SavedSettingsTable& GetSavedSettingsTable();

/// Stores the value only while the slot is empty.
void SaveSettingOnce(int slot, int value);
/// The stored value, else `fallback`.
int GetSavedSetting(int slot, int fallback);

namespace ScenarioDefaults {
/// The system script's own default: marks the slot as set and stores the
/// value (a later scenario change keeps it).
void Set(int index, int value);
}  // namespace ScenarioDefaults

}  // namespace torvex
