// The Transition object: the rule-image background transition. Its other
// methods answer through the stand-in.
#include <string>

#include "runtime/api/dispatch/api_objects.h"
#include "runtime/api/host/script_host_helpers.h"

namespace torvex {
namespace {

bool Rule(ApiCall& c) {
  if (c.Count() < 3) return c.Fail("Transition.rule requires 3 arguments (bgPath, durationMs, ruleName)");
  const bool ok = TransitionRule(c.Text(0), c.Int(1, 0), c.Text(2), c.Int(3, 0));
  return ok ? c.Ok("Transition.rule ok") : c.Fail("Transition.rule failed");
}

constexpr ApiMethod kTransitionMethods[] = {
    {"rule", &Rule},
};

}  // namespace

bool TransitionApiObject(ApiCall& c) { return RunMethodTableOrStandIn(kTransitionMethods, c); }

}  // namespace torvex
