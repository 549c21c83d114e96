// Library-wide state of the two families shared by the frame and the
// sound-effect pools: the family mutex (start-up, shut-down, pool Init and
// Finalize) and the pools' teardown, called with that mutex held.
#pragma once

#include <mutex>

namespace velaudio {

std::mutex& VorbisFamilyMutex();
std::mutex& OpusFamilyMutex();
void DestroyVorbisPoolLocked();
void DestroyOpusPoolLocked();

}  // namespace velaudio
