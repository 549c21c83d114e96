/*
 * Keeps the hooks in a function-local static, so registering works even during another file's
 * static initialisation.
 */
#include "runtime/plugins/plugin_unload.h"

#include <algorithm>
#include <vector>

namespace torvex {
namespace {

std::vector<PluginUnloadHook>& Hooks() {
  static std::vector<PluginUnloadHook> hooks;
  return hooks;
}

}  // namespace

void RegisterPluginUnloadHook(PluginUnloadHook hook) {
  if (hook == nullptr || std::find(Hooks().begin(), Hooks().end(), hook) != Hooks().end()) return;
  Hooks().push_back(hook);
}

void RunPluginUnloadHooks() {
  std::vector<PluginUnloadHook> hooks;
  // Taken out first, so a hook that registers another cannot disturb this loop.
  hooks.swap(Hooks());
  for (auto it = hooks.rbegin(); it != hooks.rend(); ++it) (*it)();
}

}  // namespace torvex
