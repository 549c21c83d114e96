#include "platform/audio_library_errors.h"

#include <dlfcn.h>

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>

#include "platform/debug_output.h"

namespace torvex {
namespace {

// The two ALSA entry points used here, as alsa/error.h declares them. The
// library is opened by its run-time name, the one SDL opens, so both reach
// the same handler slot; the handle is kept so the slot outlives SDL's
// own unloading of the library.
using AlsaErrorHandler = void (*)(const char* file, int line, const char* function, int err, const char* fmt, ...);
using AlsaSetErrorHandlerFn = int (*)(AlsaErrorHandler handler);
using AlsaStrerrorFn = const char* (*)(int errnum);

AlsaStrerrorFn g_alsa_strerror = nullptr;

// Mirrors ALSA's default printer: "ALSA lib FILE:LINE:(FUNCTION) TEXT[: ERROR]".
void AlsaErrorToDebugOutput(const char* file, int line, const char* function, int err, const char* fmt, ...) {
  char text[1024];
  va_list args;
  va_start(args, fmt);
  const int length = std::vsnprintf(text, sizeof text, fmt != nullptr ? fmt : "", args);
  va_end(args);
  std::string out = "ALSA lib ";
  out += file != nullptr ? file : "?";
  out += ':' + std::to_string(line) + ":(" + (function != nullptr ? function : "?") + ") ";
  if (length > 0) out += text;
  if (err != 0 && g_alsa_strerror != nullptr) {
    const char* reason = g_alsa_strerror(err);
    out += ": ";
    out += reason != nullptr ? reason : "";
  }
  out += '\n';
  DebugOut(out);
}

}  // namespace

void RouteAudioLibraryErrorsToDebugOutput() {
  static std::once_flag once;
  std::call_once(once, [] {
    void* alsa = ::dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
    if (alsa == nullptr) return;
    auto set_handler = reinterpret_cast<AlsaSetErrorHandlerFn>(::dlsym(alsa, "snd_lib_error_set_handler"));
    g_alsa_strerror = reinterpret_cast<AlsaStrerrorFn>(::dlsym(alsa, "snd_strerror"));
    if (set_handler != nullptr) set_handler(&AlsaErrorToDebugOutput);
  });
}

}  // namespace torvex
