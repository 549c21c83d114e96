// The recording hooks of the start-up prefetch: loaders anywhere in the
// engine report the files they read; the hooks are set only while a start is
// being recorded.
#pragma once

#include <atomic>

namespace torvex {

/// (wide path, UTF-8 path), exactly one set. Set only while recording.
using PrefetchPathHook = void (*)(const char16_t* wide_path, const char* utf8_path);
/// (wide path, 0). Set only while recording.
using PrefetchFileHook = void (*)(const char16_t* wide_path, int reserved);
/// (wide path). Set only while recording.
using PrefetchNoteHook = void (*)(const char16_t* wide_path);

/// Called by LoadFileUtf8 after every successful disk read.
extern std::atomic<PrefetchPathHook> StartupPrefetchReadHook;
/// Called by the embedded-font registration.
extern std::atomic<PrefetchFileHook> StartupPrefetchFileHook;
/// Called by the image loaders (wide path) and the VKC loader.
extern std::atomic<PrefetchPathHook> PrefetchRecordHook;
/// Called by ReadWholeFile and the plug-in and media code.
extern std::atomic<PrefetchPathHook> RecordPrefetchFile;
extern std::atomic<PrefetchNoteHook> NotePrefetchFile;

}  // namespace torvex
