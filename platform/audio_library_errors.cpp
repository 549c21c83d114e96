#include "platform/audio_library_errors.h"

#include <dlfcn.h>

#include <mutex>

namespace torvex {
namespace {

// The ALSA entry point used here, as alsa/error.h declares it. The library
// is opened by its run-time name, the one SDL opens, so both reach the same
// handler slot; the handle is kept so the slot outlives SDL's own unloading
// of the library.
using AlsaErrorHandler = void (*)(const char* file, int line, const char* function, int err, const char* fmt, ...);
using AlsaSetErrorHandlerFn = int (*)(AlsaErrorHandler handler);

void DropAlsaError(const char*, int, const char*, int, const char*, ...) {}

}  // namespace

void SilenceAudioLibraryErrors() {
  static std::once_flag once;
  std::call_once(once, [] {
    void* alsa = ::dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
    if (alsa == nullptr) return;
    auto set_handler = reinterpret_cast<AlsaSetErrorHandlerFn>(::dlsym(alsa, "snd_lib_error_set_handler"));
    if (set_handler != nullptr) set_handler(&DropAlsaError);
  });
}

}  // namespace torvex
