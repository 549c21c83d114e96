/*
 * Keeps one process-wide set of hooks; installing a set replaces every member, including those
 * left unset.
 */
#include "runtime/save/slots/save_hooks.h"

#include <utility>

namespace torvex {
namespace {

SaveServiceHooks& Hooks() {
  static SaveServiceHooks hooks;
  return hooks;
}

}  // namespace

void SetSaveServiceHooks(SaveServiceHooks hooks) { Hooks() = std::move(hooks); }
const SaveServiceHooks& GetSaveServiceHooks() { return Hooks(); }

}  // namespace torvex
