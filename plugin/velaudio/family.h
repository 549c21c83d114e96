// Library-wide state of the two families shared by the frame and the
// sound-effect pools: the family mutex (start-up, shut-down, pool Init and
// Finalize), the pools' teardown (called with that mutex held) and the
// per-thread last-error texts that the encoders write.
#pragma once

#include <mutex>
#include <string_view>

namespace velaudio {

std::mutex& VorbisFamilyMutex();
std::mutex& OpusFamilyMutex();
void DestroyVorbisPoolLocked();
void DestroyOpusPoolLocked();
void SetVorbisLastError(std::string_view text);
void SetOpusLastError(std::string_view text);
const char* VorbisLastError();
const char* OpusLastError();

}  // namespace velaudio
