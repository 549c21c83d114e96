#include "runtime/dialogs/app_version_export.h"

#include <mutex>
#include <string>

namespace {

std::mutex g_mutex;
std::u16string g_version;

}  // namespace

extern "C" void SetConfiguredAppVersionW(const char16_t* version) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_version = version != nullptr ? std::u16string(version) : std::u16string();
}

extern "C" const char16_t* GetConfiguredAppVersionW() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_version.empty() ? nullptr : g_version.c_str();
}
