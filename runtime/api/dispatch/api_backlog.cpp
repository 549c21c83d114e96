// The Backlog object: the entries of the message backlog. The view settings
// answer through their stand-ins until the backlog view takes them.
#include <string>

#include "runtime/api/api_stand_in.h"
#include "runtime/api/dispatch/api_objects.h"
#include "runtime/text/backlog.h"

namespace torvex {
namespace {

bool Push(ApiCall& c) {
  Backlog::Push(c.Text(0), c.Text(1), "", "", {}, 0);
  return c.Ok("Backlog.push ok");
}

bool Clear(ApiCall& c) {
  Backlog::Clear();
  return c.Ok("Backlog.clear ok");
}

bool GetCount(ApiCall& c) { return c.Ok(std::to_string(GetBacklogCount())); }
bool GetSpeaker(ApiCall& c) { return c.Ok(GetBacklogSpeaker(c.Int(0, 0))); }
bool GetText(ApiCall& c) { return c.Ok(GetBacklogText(c.Int(0, 0))); }
bool GetLabel(ApiCall& c) { return c.Ok(GetBacklogLabel(c.Int(0, 0))); }
bool GetScriptPath(ApiCall& c) { return c.Ok(GetBacklogScriptPath(c.Int(0, 0))); }
bool IsJumpable(ApiCall& c) { return c.Ok(OneZero(IsBacklogEntryJumpable(c.Int(0, 0)))); }

bool SetMaxEntries(ApiCall& c) {
  Backlog::SetMaxEntries(c.Int(0, 100));
  return c.Ok("Backlog.setMaxEntries ok");
}

constexpr ApiMethod kBacklog[] = {
    {"push", &Push},
    {"clear", &Clear},
    {"getCount", &GetCount},
    {"getSpeaker", &GetSpeaker},
    {"getText", &GetText},
    {"getLabel", &GetLabel},
    {"getScriptPath", &GetScriptPath},
    {"isJumpable", &IsJumpable},
    {"setMaxEntries", &SetMaxEntries},
};

}  // namespace

bool BacklogApiObject(ApiCall& c) {
  for (const ApiMethod& row : kBacklog) {
    if (row.name == c.call.method) return row.fn(c);
  }
  const ApiStandInObject* stand_in = FindStandInObject("Backlog");
  return stand_in != nullptr ? AnswerStandIn(*stand_in, c) : c.UnknownMethod();
}

}  // namespace torvex
