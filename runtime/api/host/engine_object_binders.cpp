/*
 * Registers name tests paired with call handlers, so that a script object's name decides which
 * subsystem receives its calls.
 */
#include "runtime/api/host/engine_object_binders.h"

#include <string_view>

#include "runtime/bind/builtin_value.h"
#include "runtime/dialogs/update/update_check.h"
#include "runtime/effects/battle/battle_fx_object.h"
#include "runtime/effects/emotes/emote_script_object.h"
#include "runtime/effects/filter_cutin_objects.h"
#include "runtime/effects/masks/layer_script_objects.h"

namespace torvex {

void AddEngineObjectBinders() {
  // Filter and Cutin join the layer objects as the binder's extension pair.
  SetLayerScriptExtension(&IsFilterOrCutinObject, &FilterCutinObjects::Call);
  AddBuiltinObjectBinder(&IsLayerScriptObject, &CallLayerScriptObject);
  // The name tests from here on are exact and case-sensitive: "BattleFx" matches, "battlefx" does
  // not. A new object needs its own test and handler pair.
  AddBuiltinObjectBinder([](std::string_view object) { return object == "BattleFx"; }, &battle::BattleFxScriptCall);
  AddBuiltinObjectBinder([](std::string_view object) { return object == "Emote"; }, &emote::EmoteScriptObject);
  AddBuiltinObjectBinder([](std::string_view object) { return object == "Update"; }, &UpdateScriptObject);
}

}  // namespace torvex
