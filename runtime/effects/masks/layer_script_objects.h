// The Mask and MovieLayer script objects: positional-argument forms of the
// mask and movie-layer scenario commands. The binder also forwards FxMovie
// and one extension pair (the Filter and Cutin objects, installed at
// start-up).
#pragma once

#include <string_view>

#include "runtime/bind/builtin_value.h"

namespace torvex {

using LayerScriptPredicate = bool (*)(std::string_view object);
using LayerScriptCall = bool (*)(std::string_view object, std::string_view method, const BuiltinArgs& args,
                                 BuiltinValue* result);

/// True for "Mask", "MovieLayer" and "FxMovie", else the extension's answer.
bool IsLayerScriptObject(std::string_view object);
/// Answers one call; false (unhandled) for an unknown object or method.
/// Names match exactly; `*result` starts as the number 1.
bool CallLayerScriptObject(std::string_view object, std::string_view method, const BuiltinArgs& args,
                           BuiltinValue* result);
/// Installs the extension object pair (nulls remove it).
void SetLayerScriptExtension(LayerScriptPredicate predicate, LayerScriptCall call);

}  // namespace torvex
