// Shared by the image loading files only.
#pragma once

#include <atomic>
#include <string_view>

#include "runtime/core/prefetch_hooks.h"

namespace torvex {

/// Reports a file read from disk to the start-up prefetch recorder, when it
/// is recording.
inline void RecordImagePrefetch(std::string_view utf8_path) {
  if (utf8_path.empty()) return;
  PrefetchPathHook hook = PrefetchRecordHook.load(std::memory_order_acquire);
  if (hook == nullptr) return;
  std::string copy(utf8_path);
  hook(nullptr, copy.c_str());
}

}  // namespace torvex
