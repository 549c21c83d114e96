#include "runtime/core/prefetch_hooks.h"

namespace torvex {

std::atomic<PrefetchPathHook> StartupPrefetchReadHook{nullptr};
std::atomic<PrefetchFileHook> StartupPrefetchFileHook{nullptr};
std::atomic<PrefetchPathHook> PrefetchRecordHook{nullptr};
std::atomic<PrefetchPathHook> RecordPrefetchFile{nullptr};
std::atomic<PrefetchNoteHook> NotePrefetchFile{nullptr};

}  // namespace torvex
