// The one mechanism behind every stand-in object: find the object's table,
// check the method, log its first call, answer the neutral result.
#include <array>
#include <set>
#include <string>

#include "runtime/bind/api_stand_in.h"
#include "runtime/bind/api_call.h"
#include "runtime/api/dispatch/api_objects.h"
#include "runtime/api/host/api_host_state.h"
#include "runtime/core/diag_log.h"

namespace torvex {
namespace {

using OwnerTable = std::span<const ApiStandInObject> (*)();

constexpr OwnerTable kOwners[] = {
    &ApiHostStandIns,  &MessageApiStandIns, &ScreensApiStandIns, &PluginApiStandIns,
    &InputApiStandIns, &DialogsApiStandIns,
};

std::set<std::string>& LoggedCalls() { return HostState().loggedStandInCalls; }

const ApiStandInMethod* FindMethod(const ApiStandInObject& object, std::string_view method) {
  for (const ApiStandInMethod& row : object.methods) {
    if (row.name == method) return &row;
  }
  return nullptr;
}

}  // namespace

const ApiStandInObject* FindStandInObject(std::string_view object) {
  for (OwnerTable owner : kOwners) {
    for (const ApiStandInObject& entry : owner()) {
      if (entry.object == object) return &entry;
    }
  }
  return nullptr;
}

bool AnswerStandIn(const ApiStandInObject& object, ApiCall& c) {
  const ApiStandInMethod* row = FindMethod(object, c.call.method);
  if (row == nullptr && !object.methods.empty()) {
    if (!object.unknown_text.empty()) return c.Fail(std::string(object.unknown_text) + c.call.method);
    return c.UnknownMethod();
  }
  const std::string name = c.call.object + "." + c.call.method;
  if (LoggedCalls().insert(name).second) {
    DiagLog::Write("[" + std::string(object.owner) + "] " + name + ": 未実装のため既定の結果で続けます");
  }
  const std::string_view answer = row != nullptr && !row->answer.empty() ? row->answer : std::string_view(" ok");
  if (row != nullptr && row->fails) return c.Fail(name + std::string(answer));
  return c.Ok(name + std::string(answer));
}

bool RunMethodTableOrStandIn(std::span<const ApiMethod> table, ApiCall& c) {
  for (const ApiMethod& row : table) {
    if (row.name == c.call.method) return row.fn(c);
  }
  const ApiStandInObject* object = FindStandInObject(c.call.object);
  return object != nullptr ? AnswerStandIn(*object, c) : c.UnknownMethod();
}

void ForgetLoggedStandInCalls() { LoggedCalls().clear(); }

bool StandInApiObject(ApiCall& c) {
  const ApiStandInObject* object = FindStandInObject(c.call.object);
  if (object == nullptr) return c.Fail("Unknown object: " + c.call.object);
  return AnswerStandIn(*object, c);
}

}  // namespace torvex
