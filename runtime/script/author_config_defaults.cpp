/*
 * Keeps one shared list of default settings behind a mutex; it is replaced whole and read as a
 * copy.
 */
#include "runtime/script/author_config_defaults.h"

#include <mutex>

namespace torvex {
namespace {

std::mutex g_mutex;
AuthorConfigDefaultList g_defaults;

}  // namespace

void SetAuthorConfigDefaults(const AuthorConfigDefaultList& defaults) {
  AuthorConfigDefaultList kept;
  for (const auto& entry : defaults) {
    if (entry.first != "config.initialized") kept.push_back(entry);
  }
  // Filtering happens before locking, so the mutex covers only the swap.
  std::lock_guard<std::mutex> lock(g_mutex);
  g_defaults = std::move(kept);
}

AuthorConfigDefaultList AuthorConfigDefaults() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_defaults;
}

}  // namespace torvex
