#include "runtime/script/builtin_object_call.h"

#include "runtime/bind/builtin_value.h"

namespace torvex {

bool CallBuiltinObject(ScriptInterpreter&, const TScriptValue& receiver, const std::string& method,
                       const ValueList& args, std::int64_t, std::string&, TScriptValue* result) {
  BuiltinArgs values;
  values.reserve(args.size());
  for (const TScriptValue& arg : args) {
    if (arg.tag == ValueTag::Number || arg.tag == ValueTag::Bool) {
      values.push_back(BuiltinValue::Number(ValueToNumber(arg)));
    } else if (arg.tag == ValueTag::String) {
      values.push_back(BuiltinValue::Text(arg.text()));
    } else {
      values.push_back(BuiltinValue::Text(ValueToDisplayText(arg)));
    }
  }
  BuiltinValue answer = BuiltinValue::Number(1);
  if (!CallBuiltinObjectBinders(receiver.text(), method, values, &answer)) return false;
  *result = answer.isText ? MakeString(std::move(answer.text)) : MakeNumber(answer.number);
  return true;
}

}  // namespace torvex
