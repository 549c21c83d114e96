// Result texts and method tables shared by the object files.
#include "runtime/api/dispatch/api_call.h"

#include "runtime/api/api_dispatcher.h"
#include "runtime/script/system_script_engine.h"

namespace torvex {

// Sets result and returns success in one step, so a handler can end with it; Fail differs only in
// returning false.
bool ApiCall::Ok(std::string_view text) {
  result = WithLinePrefix(call, std::string(text));
  return true;
}

// Leaves out the line prefix that Ok and Fail put on.
bool ApiCall::Bare(std::string_view text) {
  result = std::string(text);
  return true;
}

bool ApiCall::Fail(std::string_view text) {
  result = WithLinePrefix(call, std::string(text));
  return false;
}

bool ApiCall::UnknownMethod() { return Fail("Unknown " + call.object + " method: " + call.method); }

// Creates the variable if it is missing, else overwrites it.
void ApiCall::StoreInt(const std::string& name, int value) { engine.intVars[name] = value; }

// The first row whose name matches exactly, case included, runs and its bool is passed back; no
// match fails.
bool RunMethodTable(std::span<const ApiMethod> table, ApiCall& c) {
  for (const ApiMethod& row : table) {
    if (row.name == c.call.method) return row.fn(c);
  }
  return c.UnknownMethod();
}

}  // namespace torvex
