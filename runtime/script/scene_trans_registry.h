// The scripts' scene-transition registries: custom definitions and presets
// by name, and the defaults every transition starts from. Each edit checks
// everything first, so a refused call leaves the registries as they were.
// Main thread only; nothing here is saved.
#pragma once

#include <string>
#include <string_view>

namespace torvex {

/// 1..32 bytes of ASCII letters, digits, `_` and `-`, and no built-in type.
bool IsValidDefinitionName(std::string_view name);
/// A built-in type, or a 1..128-byte relative name without `|+"*?<>`.
bool IsUsableSceneTransType(std::string_view type);

/// Stores or replaces the custom definition `name` (a `transition 1` text).
bool DefineSceneTrans(const std::string& name, const std::string& text, std::string* error);
/// Stores or replaces the preset `name`: "type key=value ...".
bool SetSceneTransPreset(const std::string& name, const std::string& body, std::string* error);
/// False when no definition or preset of that name existed.
bool RemoveSceneTransDefinition(const std::string& name);
bool RemoveSceneTransPreset(const std::string& name);
/// Empties presets and definitions; the defaults stay.
void ClearSceneTransCustom();
/// Sets (or with an empty value or `-` removes) one default key.
bool SetSceneTransDefault(const std::string& key, const std::string& value, std::string* error);
/// Default type "fade", no keys, hide message window and menu bar, no fade.
void ResetSceneTransDefaults();

}  // namespace torvex
