/*
 * Keeps one unowned pointer to the installed state; HostState aborts while it is null.
 */
#include "runtime/api/host/api_host_state.h"

#include <cstdio>
#include <cstdlib>

namespace torvex {
namespace {

ApiHostState* g_installed = nullptr;

}  // namespace

ApiHostState::~ApiHostState() {
  // A state that was already replaced leaves its successor installed when destroyed.
  if (g_installed == this) g_installed = nullptr;
}

void InstallApiHostState(ApiHostState* state) { g_installed = state; }

ApiHostState& HostState() {
  if (g_installed == nullptr) {
    std::fputs("torvex: the API host's state is used before it was installed\n", stderr);
    std::abort();
  }
  return *g_installed;
}

}  // namespace torvex
