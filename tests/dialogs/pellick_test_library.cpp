// A stand-in system-information library: records what the runtime hands it
// so the bridge's tests can read it back through the test's own exports.
#define PELLICK_TEST_EXPORT extern "C" __attribute__((visibility("default")))

namespace {
int g_show_calls = 0;
unsigned g_budget_calls = 0;
unsigned g_last_budget = 0;
}  // namespace

#ifndef PELLICK_TEST_NO_SHOW
PELLICK_TEST_EXPORT int ShowPellickDialog(void* /*owner*/) {
  ++g_show_calls;
  return 1;
}
#endif

PELLICK_TEST_EXPORT unsigned SetDriveQueryBudgetMs(unsigned ms) {
  const unsigned previous = g_last_budget;
  ++g_budget_calls;
  g_last_budget = ms;
  return previous;
}

PELLICK_TEST_EXPORT int PellickTest_ShowCalls() { return g_show_calls; }
PELLICK_TEST_EXPORT unsigned PellickTest_BudgetCalls() { return g_budget_calls; }
PELLICK_TEST_EXPORT unsigned PellickTest_LastBudget() { return g_last_budget; }
