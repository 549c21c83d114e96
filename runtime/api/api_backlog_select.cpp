// Backlog.* script methods.
#include <algorithm>
#include <cstdio>
#include <functional>
#include <unordered_map>

#include "runtime/api/api_message_text.h"
#include "runtime/api/api_message_text_args.h"
#include "runtime/text/backlog.h"

namespace torvex {
namespace {

using Args = std::vector<std::string>;
using Method = std::function<void(const Args&, ApiAnswer*)>;

constexpr auto Ok = ApiOk;

std::string Flag(bool on) { return on ? "1" : "0"; }

const std::unordered_map<std::string_view, Method>& BacklogMethods() {
  static const std::unordered_map<std::string_view, Method> methods = {
      {"push",
       [](const Args& a, ApiAnswer* r) {
         Backlog::Push(ArgText(a, 0), ArgText(a, 1), "", "", {}, 0);
         Ok(r, "Backlog.push ok");
       }},
      {"clear", [](const Args&, ApiAnswer* r) { Backlog::Clear(), Ok(r, "Backlog.clear ok"); }},
      {"getCount", [](const Args&, ApiAnswer* r) { Ok(r, std::to_string(GetBacklogCount())); }},
      {"getSpeaker", [](const Args& a, ApiAnswer* r) { Ok(r, GetBacklogSpeaker(ArgInt(a, 0, 0))); }},
      {"getText", [](const Args& a, ApiAnswer* r) { Ok(r, GetBacklogText(ArgInt(a, 0, 0))); }},
      {"getLabel", [](const Args& a, ApiAnswer* r) { Ok(r, GetBacklogLabel(ArgInt(a, 0, 0))); }},
      {"getScriptPath", [](const Args& a, ApiAnswer* r) { Ok(r, GetBacklogScriptPath(ArgInt(a, 0, 0))); }},
      {"isJumpable", [](const Args& a, ApiAnswer* r) { Ok(r, Flag(IsBacklogEntryJumpable(ArgInt(a, 0, 0)))); }},
      {"setMaxEntries",
       [](const Args& a, ApiAnswer* r) {
         Backlog::SetMaxEntries(ArgInt(a, 0, 100));
         Ok(r, "Backlog.setMaxEntries ok");
       }},
  };
  return methods;
}

}  // namespace

bool CallBacklogMethod(std::string_view method, const std::vector<std::string>& args, ApiAnswer* answer) {
  auto it = BacklogMethods().find(method);
  if (it == BacklogMethods().end()) return false;
  *answer = ApiAnswer{};
  it->second(args, answer);
  return true;
}

}  // namespace torvex
