/*
 * Routes a script's method call to the binder registered for the receiver's name, converting
 * arguments on the way in and the answer on the way out. The return value tells only whether a
 * binder exists, not whether the method worked.
 */
#include "runtime/script/builtin_object_call.h"

#include "runtime/bind/builtin_value.h"
#include "runtime/script/system_script_engine.h"

namespace torvex {

bool CallBuiltinObject(ScriptInterpreter&, const TScriptValue& receiver, const std::string& method,
                       const ValueList& args, std::int64_t line, std::string& output, TScriptValue* result) {
  const BuiltinObjectBinder binder = FindBuiltinObjectBinder(receiver.text());
  if (binder == nullptr) return false;
  // A script string goes as its text, every other value as its number.
  BuiltinArgs values;
  values.reserve(args.size());
  for (const TScriptValue& arg : args) {
    values.push_back(arg.tag == ValueTag::String ? BuiltinValue::Text(arg.text())
                                                 : BuiltinValue::Number(ValueToNumber(arg)));
  }
  // A method that sets no answer answers 0.
  BuiltinValue answer = BuiltinValue::Number(0);
  // Still returns true for a refused method, so the caller treats the call as answered, with
  // undefined as its value.
  if (!binder(receiver.text(), method, values, &answer)) {
    AnswerUnknownObjectMethod(receiver.text(), method, line, output, result);
    return true;
  }
  *result = answer.isText ? MakeString(std::move(answer.text)) : MakeNumber(answer.number);
  return true;
}

void AnswerUnknownObjectMethod(const std::string& object, const std::string& method, std::int64_t line,
                               std::string& output, TScriptValue* result) {
  const std::string message = "[Line " + std::to_string(line) + "] Unknown " + object + " method: " + method;
  LogFailedScriptCall(object + "." + method, message);
  AppendRunOutput(output, message);
  *result = TScriptValue();
}

}  // namespace torvex
