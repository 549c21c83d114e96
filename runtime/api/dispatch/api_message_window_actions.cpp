// The message window's action code (System.messageWindow.register/invoke and
// their MessageWindow twins) and the MessageWindow object's text rows.
#include <string>

#include "platform/text.h"
#include "runtime/api/dispatch/api_objects.h"
#include "runtime/script/system_script_engine.h"
#include "runtime/text/message_window.h"

namespace torvex {
namespace {

// "System.messageWindow" reaches the rows as System methods.
std::string Owner(const ApiCall& c) { return c.call.object == "System" ? "System.messageWindow" : "MessageWindow"; }

bool ActionRegister(ApiCall& c) {
  const std::string owner = Owner(c);
  if (c.Count() != 2) return c.Fail(owner + ".register requires 2 arguments (actionId, code)");
  const std::string id = Trim(c.Text(0));
  if (id.empty()) return c.Fail(owner + ".register requires non-empty actionId");
  SystemScriptEngine& engine = EngineOf(c);
  if (!engine.RegisterHandler(&engine.messageWindowHandlers, id, Trim(c.Text(1)))) {
    return c.FailStoreFull(SystemScriptEngine::kHandlerCap);
  }
  return c.Ok(owner + ".register: " + id);
}

bool Invoke(ApiCall& c) {
  const std::string owner = Owner(c);
  if (c.Count() != 1) return c.Fail(owner + ".invoke requires 1 argument (actionId)");
  const std::string id = Trim(c.Text(0));
  const auto it = EngineOf(c).messageWindowHandlers.find(id);
  if (it == EngineOf(c).messageWindowHandlers.end()) return c.Fail(owner + ".invoke: unknown actionId: " + id);
  const std::string code = it->second;  // the code may change the table
  std::string ignored;
  EngineOf(c).ExecuteString(code, ignored);
  return c.Ok(owner + ".invoke: " + id);
}

bool SetTextSpeedObjectRow(ApiCall& c) {
  SetTextSpeed(c.Int(0, 0));
  return c.Ok("MessageWindow.setTextSpeed ok");
}

bool GetTextSpeedObjectRow(ApiCall& c) { return c.Ok(std::to_string(GetTextSpeed())); }

bool CompleteText(ApiCall& c) {
  CompleteMessageText();
  return c.Ok("MessageWindow.completeText ok");
}

bool IsTextCompleteRow(ApiCall& c) { return c.Ok(OneZero(IsTextComplete())); }

constexpr ApiMethod kSystemRows[] = {
    // args: actionId: text, code: text; answer: "System.messageWindow.register: <actionId>"; does: the script code an
    //   action of the window runs, replacing its earlier code
    {"messageWindow.register", &ActionRegister},
    // args: actionId: text; answer: "System.messageWindow.invoke: <actionId>"; does: runs the action's code
    {"messageWindow.invoke", &Invoke},
};

constexpr ApiMethod kMessageWindowObjectRows[] = {
    // args: actionId: text, code: text; answer: "MessageWindow.register: <actionId>"; does: the script code an action
    //   of the message window runs, replacing its earlier code
    {"register", &ActionRegister},
    // args: actionId: text; answer: "MessageWindow.invoke: <actionId>"; does: runs the action's code
    {"invoke", &Invoke},
    // args: ms: int = 0; answer: "MessageWindow.setTextSpeed ok"; does: milliseconds per character for the text's
    //   typing
    {"setTextSpeed", &SetTextSpeedObjectRow},
    // args: none; answer: "<ms>"; does: milliseconds per character for the text's typing
    {"getTextSpeed", &GetTextSpeedObjectRow},
    // args: none; answer: "MessageWindow.completeText ok"; does: shows the text being typed whole at once
    {"completeText", &CompleteText},
    // args: none; answer: "1" or "0"; does: whether the text has been typed out
    {"isTextComplete", &IsTextCompleteRow},
};

}  // namespace

std::span<const ApiMethod> SystemMessageWindowActionMethods() { return kSystemRows; }
bool MessageWindowApiObject(ApiCall& c) { return RunMethodTable(kMessageWindowObjectRows, c); }

}  // namespace torvex
