// The reading aids and the message aids (Reading, MessageFace, BgMovie,
// PlayerName), the layer objects (Mask, MovieLayer, FxMovie, Filter,
// Cutin), BattleFx, Emote and Update: their binders answer; the call's answer is the
// result value.
#include <charconv>
#include <string>

#include "runtime/api/dispatch/api_objects.h"
#include "runtime/dialogs/update/update_check.h"
#include "runtime/effects/battle/battle_fx_object.h"
#include "runtime/effects/emotes/emote_script_object.h"
#include "runtime/effects/masks/layer_script_objects.h"
#include "runtime/bind/builtin_value.h"
#include "runtime/text/message_face.h"
#include "runtime/text/reading_settings.h"

namespace torvex {
namespace {

// A quoted argument is a text; an unquoted one a number when it reads as one.
BuiltinValue ToBuiltin(const ScriptArg& arg) {
  if (arg.quoted) return BuiltinValue::Text(arg.text);
  const std::string text = arg.ToText();
  double number = 0.0;
  const auto r = std::from_chars(text.data(), text.data() + text.size(), number);
  if (!text.empty() && r.ec == std::errc() && r.ptr == text.data() + text.size()) return BuiltinValue::Number(number);
  return BuiltinValue::Text(text);
}

}  // namespace

bool AnswerThroughBinder(ApiCall& c, BuiltinObjectBinder binder) {
  BuiltinArgs args;
  args.reserve(c.Count());
  for (const ScriptArg& arg : c.call.args) args.push_back(ToBuiltin(arg));
  BuiltinValue result = BuiltinValue::Number(1);
  if (!binder(c.call.object, c.call.method, args, &result)) return c.UnknownMethod();
  return c.Ok(BuiltinValue::ToString(result));
}

bool MessageAidApiObject(ApiCall& c) {
  return AnswerThroughBinder(c, IsReadingObjectName(c.call.object) ? &CallReadingMethod : &CallMessageAidMethod);
}

bool LayerApiObject(ApiCall& c) { return AnswerThroughBinder(c, &CallLayerScriptObject); }

bool BattleFxApiObject(ApiCall& c) { return AnswerThroughBinder(c, &battle::BattleFxScriptCall); }

bool EmoteApiObject(ApiCall& c) { return AnswerThroughBinder(c, &emote::EmoteScriptObject); }

bool UpdateApiObject(ApiCall& c) { return AnswerThroughBinder(c, &UpdateScriptObject); }

}  // namespace torvex
