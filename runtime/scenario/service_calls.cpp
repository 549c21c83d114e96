#include "runtime/scenario/service_calls.h"

namespace torvex {
namespace {

ServiceCallHook& Hook() {
  static ServiceCallHook hook;
  return hook;
}

}  // namespace

void SetServiceCallHookForTesting(ServiceCallHook hook) { Hook() = std::move(hook); }

bool HasServiceCallHook() { return static_cast<bool>(Hook()); }

std::optional<std::string> ReportServiceCall(const std::string& call) {
  if (!Hook()) return std::nullopt;
  return Hook()(call);
}

}  // namespace torvex
