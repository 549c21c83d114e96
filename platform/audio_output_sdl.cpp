/*
 * Opens SDL playback devices, passing a numbered capture file name as the device name when the
 * capture folder is set and asking for the default device otherwise.
 */
#include "platform/audio_output.h"

#include <SDL.h>

#include <atomic>
#include <cstdlib>
#include <mutex>

namespace torvex {
namespace {

std::atomic<int> g_device_count{0};
std::mutex g_open_mutex;

}  // namespace

std::string AudioOutputFileName(std::string_view kind, int rate, int channels, std::string_view format) {
  const char* dir = std::getenv("TORVEX_AUDIO_CAPTURE_DIR");
  if (dir == nullptr || dir[0] == '\0') return {};
  // The number is taken only when a name is made, and stays used if the device then fails to open,
  // so the numbers can have gaps.
  return std::string(dir) + "/" + std::to_string(g_device_count.fetch_add(1)) + "-" + std::string(kind) + "-" +
         std::to_string(rate) + "-" + std::to_string(channels) + "-" + std::string(format) + ".raw";
}

std::uint32_t OpenAudioOutputDevice(std::string_view kind, const SDL_AudioSpec* want, SDL_AudioSpec* have,
                                    int allowed_changes) {
  const char* format = SDL_AUDIO_ISFLOAT(want->format) ? "f32" : "s16";
  const std::string file = AudioOutputFileName(kind, want->freq, want->channels, format);
  // The disk driver takes any device name and writes to the file of that name.
  std::lock_guard<std::mutex> lock(g_open_mutex);
  // The null name picks the default device, and the 0 after it asks for playback, not recording.
  return SDL_OpenAudioDevice(file.empty() ? nullptr : file.c_str(), 0, want, have, allowed_changes);
}

}  // namespace torvex
