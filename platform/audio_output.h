// The one road to an SDL output device for every player of the program (the
// engine's mixer, the audio library's players, the movie and video
// libraries). With TORVEX_AUDIO_CAPTURE_DIR set, each device gets a file
// name of its own, "<dir>/<n>-<kind>-<rate>-<channels>-<format>.raw", which
// SDL's disk driver writes to: tests read back what each device played.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct SDL_AudioSpec;

namespace torvex {

/// The capture file name of the next device (empty without the capture
/// folder); `format` is "f32" or "s16".
std::string AudioOutputFileName(std::string_view kind, int rate, int channels, std::string_view format);
/// SDL_OpenAudioDevice of the default output with the device's capture
/// name in place; 0 on failure (SDL's error text stays set).
std::uint32_t OpenAudioOutputDevice(std::string_view kind, const SDL_AudioSpec* want, SDL_AudioSpec* have,
                                    int allowed_changes);

}  // namespace torvex
