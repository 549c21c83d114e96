/*
 * Checks and stores what scripts register for scene transitions: custom definitions, presets (a
 * type with fixed keys) and the defaults. The setters test their whole input before they write, so
 * a refused call leaves the stored data as it was and puts a message in the error text, if the
 * caller gave one. Definitions and presets share one process-wide object, while the defaults live
 * in another and are reset separately. Storing under an existing name replaces the entry.
 */
#include "runtime/script/scene_trans_registry.h"

#include <algorithm>
#include <vector>

#include "runtime/render/cutin_filter_state.h"
#include "runtime/effects/definition_tokens.h"
#include "runtime/scenario/transitions/definition_values.h"
#include "runtime/scenario/transitions/scene_trans_definition.h"
#include "runtime/scenario/transitions/transition_params.h"

namespace torvex {
namespace {

constexpr std::size_t kMaxDefinitions = 32;
constexpr std::size_t kMaxPresets = 64;
constexpr std::size_t kMaxPresetBytes = 2048;
constexpr std::size_t kMaxKeys = 32;

bool Refuse(std::string text, std::string* error) {
  if (error != nullptr) *error = std::move(text);
  return false;
}

std::string LowerAscii(std::string text) {
  for (char& c : text) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  return text;
}

template <typename List, typename Name>
bool EraseNamed(List& list, const std::string& name, Name name_of) {
  // Erasing the first match is enough, because the setters replace an entry of the same name and
  // so keep names unique.
  const auto it = std::find_if(list.begin(), list.end(), [&](const auto& e) { return name_of(e) == name; });
  if (it == list.end()) return false;
  list.erase(it);
  return true;
}

}  // namespace

bool IsValidDefinitionName(std::string_view name) {
  if (name.empty() || name.size() > 32) return false;
  const bool plain = std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
  });
  // Built-in type names are refused, so a custom name cannot stand for a built-in type.
  return plain && !IsBuiltinSceneTransType(std::string(name));
}

bool IsUsableSceneTransType(std::string_view type) {
  // A name that is not built in is judged by its form alone; the stored definitions are not
  // consulted.
  return IsBuiltinSceneTransType(std::string(type)) || IsUsableNameForm(type, 128);
}

bool DefineSceneTrans(const std::string& name, const std::string& text, std::string* error) {
  if (!IsValidDefinitionName(name)) {
    return Refuse("定義の名前は英数字・_・-（32 字まで。組み込みの型の名前は使えない）: " + name, error);
  }
  SceneTransDefinition parsed;
  std::string inner;
  // The parsed result is thrown away: parsing here only proves the text valid, and the text itself
  // is stored.
  if (!ParseTransitionDefinition(text, DataFolderOf("scenetrans", "data1/scenetrans"), parsed, inner)) {
    return Refuse(inner, error);
  }
  auto& definitions = SceneTransCustomDefs::Instance().definitions;
  // Looked up before the cap is tested, so an existing definition can still be replaced when all
  // 32 places are taken.
  for (auto& [existing, stored] : definitions) {
    if (existing == name) {
      stored = text;
      return true;
    }
  }
  if (definitions.size() >= kMaxDefinitions) return Refuse("定義は 32 まで", error);
  definitions.emplace_back(name, text);
  return true;
}

bool SetSceneTransPreset(const std::string& name, const std::string& body, std::string* error) {
  if (!IsValidDefinitionName(name)) {
    return Refuse("組の名前は英数字・_・-（32 字まで。組み込みの型の名前は使えない）: " + name, error);
  }
  if (body.size() > kMaxPresetBytes) return Refuse("組の中身が長すぎます（2KB まで）", error);
  // One token more than allowed is read, so that too many keys are seen.
  std::vector<std::string> tokens;
  if (!TokenizeDefinitionLine(body, tokens, kMaxKeys + 2) || tokens.empty()) {
    return Refuse("組の中身は \"型 キー=値 …\" で書きます", error);
  }
  SceneTransCustomDefs& defs = SceneTransCustomDefs::Instance();
  const std::string& head = tokens.front();
  if (head.find('=') != std::string::npos) return Refuse("組の頭は型の名前です: " + head, error);
  // The preset's own name is compared separately, because a new preset is not in the list yet and
  // FindPreset cannot see it.
  if (defs.FindPreset(head) != nullptr || head == name) return Refuse("組の型に組は書けません: " + head, error);
  if (!IsUsableSceneTransType(head)) return Refuse("使えない型の名前です: " + head, error);
  // The type at the head is a token too, so 33 tokens are the 32 keys allowed.
  if (tokens.size() > kMaxKeys + 1) return Refuse("組のキーは 32 まで", error);

  std::vector<std::string> parameters;
  for (std::size_t i = 1; i < tokens.size(); ++i) {
    const std::string& token = tokens[i];
    // Only the first equals sign divides: "a=b=c" is the key "a" with the value "b=c".
    const std::size_t eq = token.find('=');
    if (eq == std::string::npos || eq == 0) return Refuse("組のキーは キー=値 で書きます: " + token, error);
    const std::string key = LowerAscii(token.substr(0, eq));
    const std::string value = token.substr(eq + 1);
    if (key == "type" || key == "bg") return Refuse(key + " は組に書けません", error);
    // A fresh scratch for each key means each is judged alone; the values applied to it are
    // discarded, and only the text is kept.
    SceneTransParams scratch;
    std::string inner;
    if (!ApplySceneTransKey(key, value, scratch, inner)) return Refuse(inner, error);
    parameters.push_back(key + "=" + value);
  }

  // Nothing is written before this point, so a bad key late in the body leaves an older preset of
  // this name intact.
  for (SceneTransPreset& preset : defs.presets) {
    if (preset.name == name) {
      preset.base_type = head;
      preset.arguments = std::move(parameters);
      return true;
    }
  }
  if (defs.presets.size() >= kMaxPresets) return Refuse("組は 64 まで", error);
  defs.presets.push_back(SceneTransPreset{name, head, std::move(parameters)});
  return true;
}

bool RemoveSceneTransDefinition(const std::string& name) {
  return EraseNamed(SceneTransCustomDefs::Instance().definitions, name, [](const auto& e) { return e.first; });
}

bool RemoveSceneTransPreset(const std::string& name) {
  return EraseNamed(SceneTransCustomDefs::Instance().presets, name,
                    [](const SceneTransPreset& p) { return p.name; });
}

void ClearSceneTransCustom() {
  SceneTransCustomDefs& defs = SceneTransCustomDefs::Instance();
  defs.presets.clear();
  defs.definitions.clear();
}

bool SetSceneTransDefault(const std::string& key_as_given, const std::string& value, std::string* error) {
  const std::string key = LowerAscii(key_as_given);
  SceneTransDefaults& defaults = SceneTransDefault::Instance();
  if (key == "type") {
    if (!IsUsableSceneTransType(value)) return Refuse("使えない型の名前です: " + value, error);
    // The type has its own field and takes none of the 32 places for keys.
    defaults.type = value;
    return true;
  }
  if (key == "bg" || key == "text") return Refuse(key + " は既定にできません", error);
  auto& options = defaults.options;
  const auto it = std::find_if(options.begin(), options.end(), [&](const auto& o) { return o.first == key; });
  // An empty value or "-" removes the default. Removing a key that has none also succeeds, and the
  // key's name is not checked on this path.
  if (value.empty() || value == "-") {
    if (it != options.end()) options.erase(it);
    return true;
  }
  SceneTransParams scratch;
  std::string inner;
  if (!ApplySceneTransKey(key, value, scratch, inner)) return Refuse(inner, error);
  // The iterator is still valid, as options has not changed since the search.
  if (it != options.end()) {
    it->second = value;
    return true;
  }
  if (options.size() >= kMaxKeys) return Refuse("既定のキーは 32 まで", error);
  options.emplace_back(key, value);
  return true;
}

// Assigning a fresh object clears the type and the options together; custom definitions and
// presets stay.
void ResetSceneTransDefaults() { SceneTransDefault::Instance() = SceneTransDefaults(); }

}  // namespace torvex
