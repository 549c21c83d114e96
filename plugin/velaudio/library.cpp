// The library frame: plug-in information, family start-up and shut-down,
// version and build texts, instruction-set level, and the load/unload lines.
#include <dlfcn.h>

#include <cstdio>
#include <mutex>
#include <string>

#include "platform/debug_output.h"
#include "platform/text.h"
#include "plugin/include/velaudio.h"
#include "plugin/velaudio/debug_logger.h"
#include "plugin/velaudio/exports.h"
#include "plugin/velaudio/family.h"
#include "plugin/velaudio/pcm_output.h"
#include "plugin/velaudio/simd_level.h"

namespace velaudio {
namespace {

// Filled in by position, so these values must stay in the field order of TorvexPluginInfo.
// TorvexPlugin_GetInfo hands out the address of this very object; the caller must not free it.
const TorvexPluginInfo kPluginInfo = {
    56,
    1,
    0x01010000u,
    0x01010000u,
    "velaudio",
    "vel",
    "TORVEX Media Libraries - Audio (Ogg Vorbis, Opus; libogg, libvorbis, libopus, opusfile)",
    nullptr,
    0,
    0,
};

// The mutex guards the flag and is held while destroy_pool runs. It is not recursive, so
// destroy_pool must not lock it again.
struct Family {
  std::mutex mutex;
  bool initialized = false;
  void (*destroy_pool)();
};

// Built on first use, which C++ makes thread-safe, so the family is ready whichever export or pool
// call comes first.
Family& VorbisFamily() {
  static Family f{{}, false, DestroyVorbisPoolLocked};
  return f;
}

Family& OpusFamily() {
  static Family f{{}, false, DestroyOpusPoolLocked};
  return f;
}

// One text per thread: an error set on a worker thread is not seen from another. A pointer from
// c_str() holds until the same thread sets a new text or ends.
thread_local std::string t_vorbis_last_error;
thread_local std::string t_opus_last_error;
// Kept apart from the error texts, so that asking for the SIMD level does not overwrite the last
// error.
thread_local std::string t_vorbis_simd;
thread_local std::string t_opus_simd;

// Only the first call after loading or after FinalizeAll logs anything; later ones return at the
// flag.
void InternalInit(Family& family, DebugLogger& log, const char* tag) {
  std::lock_guard lock(family.mutex);
  if (family.initialized) return;
  // The line is only informative: if building or writing it throws, the family still counts as
  // initialized.
  try {
    const std::string line = std::string("[") + tag + "] CPU SIMD=" + SimdLevelName(CpuDispatcherLevel()) +
                             " PcmSimd=" + SimdLevelName(PcmSimdLevel()) + "\n";
    log.Log(line);
    torvex::DebugOutA(line.c_str());
  } catch (...) {
  }
  family.initialized = true;
}

// Does not look at the flag, so it also tears down a pool that was made without InternalInit. An
// exception skips the remaining steps, yet the flag is still cleared.
void FinalizeAll(Family& family, DebugLogger& log, const char* tag) {
  std::lock_guard lock(family.mutex);
  try {
    log.Log(std::string("[") + tag + "] finalize start\n");
    // The pool goes before Flush and Stop, so anything logged during its teardown still comes
    // ahead of them.
    family.destroy_pool();
    log.Flush();
    log.Stop();
  } catch (...) {
  }
  family.initialized = false;
}

__attribute__((constructor)) void OnLoad() {
  Dl_info info{};
  const char* path = nullptr;
  // Looking up the address of a function in this library yields the path of the library itself,
  // not that of the host program.
  if (dladdr(reinterpret_cast<void*>(&OnLoad), &info) != 0) path = info.dli_fname;
  const std::size_t length = path ? std::char_traits<char>::length(path) : 0;
  // The fixed text takes 28 characters, so a path of 259 with its newline and terminator needs 289
  // of the 324 bytes. An unknown, empty or longer path gets the plain line.
  if (length >= 1 && length <= 259) {
    char line[324];
    std::snprintf(line, sizeof line, "%s DLL loaded. Module=%s\n", "velaudio", path);
    torvex::DebugOutA(line);
  } else {
    torvex::DebugOutA("velaudio DLL loaded.\n");
  }
}

// Stops both loggers even when the host never called FinalizeAll; after a FinalizeAll this is a
// second Stop on the same logger.
__attribute__((destructor)) void OnUnload() {
  VorbisLog().Stop();
  OpusLog().Stop();
  torvex::DebugOutA("velaudio DLL unloaded.\n");
}

}  // namespace

// The same mutex that InternalInit and FinalizeAll lock, so a pool's Init or Finalize cannot
// overlap with them.
std::mutex& VorbisFamilyMutex() { return VorbisFamily().mutex; }
std::mutex& OpusFamilyMutex() { return OpusFamily().mutex; }
// Copies the text, so the view need not outlive the call.
void SetVorbisLastError(std::string_view text) { t_vorbis_last_error.assign(text); }
void SetOpusLastError(std::string_view text) { t_opus_last_error.assign(text); }
const char* VorbisLastError() { return t_vorbis_last_error.c_str(); }
const char* OpusLastError() { return t_opus_last_error.c_str(); }

}  // namespace velaudio

using namespace velaudio;

extern "C" {

VELAUDIO_EXPORT const TorvexPluginInfo* TorvexPlugin_GetInfo(void) { return &kPluginInfo; }

// Answers 1 whatever happens inside, so the result says nothing about whether the log line was
// written.
VELAUDIO_EXPORT int Vorbis_InternalInit(void) {
  try {
    InternalInit(VorbisFamily(), VorbisLog(), "Vorbis_InternalInit");
  } catch (...) {
  }
  return 1;
}

VELAUDIO_EXPORT void Vorbis_FinalizeAll(void) {
  try {
    FinalizeAll(VorbisFamily(), VorbisLog(), "Vorbis_FinalizeAll");
  } catch (...) {
  }
}

VELAUDIO_EXPORT int Opus_InternalInit(void) {
  try {
    InternalInit(OpusFamily(), OpusLog(), "Opus_InternalInit");
  } catch (...) {
  }
  return 1;
}

VELAUDIO_EXPORT void Opus_FinalizeAll(void) {
  try {
    FinalizeAll(OpusFamily(), OpusLog(), "Opus_FinalizeAll");
  } catch (...) {
  }
}

VELAUDIO_EXPORT const char16_t* Vorbis_GetVersionString(void) {
  return u"velvorbis.dll v1.1.0.0 (libvorbis, contract-driven)";
}

VELAUDIO_EXPORT const char16_t* Opus_GetVersionString(void) { return u"velopus.dll v1.1.0.0"; }

VELAUDIO_EXPORT const char16_t* Vorbis_GetBuildInfo(void) {
  // Built once, on the first call, so the pointer stays the same afterwards. Widening char by char
  // is enough for ASCII level names.
  static const std::u16string text = [] {
    std::u16string s = u"velvorbis.dll v1.1.0.0 SIMD=";
    for (const char* p = SimdLevelName(CpuDispatcherLevel()); *p; ++p) s.push_back(static_cast<char16_t>(*p));
    return s;
  }();
  return text.c_str();
}

VELAUDIO_EXPORT const char16_t* Opus_GetBuildInfo(void) {
  return u"velopus.dll v1.1.0.0 | libopus | libopusfile | libogg | WASAPI/WaveOut | SIMD: MMX/SSE2/AVX2/AVX512";
}

VELAUDIO_EXPORT const char* Vorbis_GetLastError(void) { return t_vorbis_last_error.c_str(); }
VELAUDIO_EXPORT const char* Opus_GetLastError(void) { return t_opus_last_error.c_str(); }

VELAUDIO_EXPORT const char* Vorbis_DebugSimd(void) {
  try {
    // If this throws, the function returns what the thread's string held before: the text of an
    // earlier call, or an empty one.
    t_vorbis_simd = std::string("CPU SIMD: ") + SimdLevelName(CpuDispatcherLevel()) + ", PcmSimd=" +
                    SimdLevelName(PcmSimdLevel());
    torvex::DebugOutA(t_vorbis_simd.c_str());
  } catch (...) {
  }
  return t_vorbis_simd.c_str();
}

VELAUDIO_EXPORT const char* Opus_DebugSimd(void) {
  try {
    t_opus_simd = CpuDispatcherDump();
    torvex::DebugOutA(t_opus_simd.c_str());
    // Sent separately, so the string handed to the caller has no newline added.
    torvex::DebugOutA("\n");
  } catch (...) {
  }
  return t_opus_simd.c_str();
}

VELAUDIO_EXPORT uint64_t Velaudio_GetUnderrunCount(void) { return PcmOutput::TotalUnderruns(); }

}  // extern "C"
