// Stand-ins of the sound and movie script objects until the audio engine and
// the movie glue are built.
#include "runtime/api/api_stand_in.h"

namespace torvex {
namespace {

constexpr ApiStandInMethod kSoundMethods[] = {
    {"play"}, {"stop"}, {"pause"},
    {"playBgm"}, {"bgm.play"}, {"stopBgm"}, {"bgm.stop"}, {"pauseBgm"},
    {"bgm.pause"}, {"resumeBgm"}, {"bgm.resume"},
    {"setBgmLoop"}, {"bgm.setLoop"},
    {"seekBgm"}, {"bgm.seek"}, {"setBgmPan"}, {"bgm.setPan"}, {"pushBgmSegment"},
    {"bgm.pushSegment"}, {"playSe"}, {"se.play"}, {"playSeLoop"}, {"se.playLoop"}, {"stopSe"}, {"se.stop"},
    {"stopAllSe"}, {"se.stopAll"},
    {"setSePan"}, {"se.setPan"}, {"preloadSe"}, {"se.preload"}, {"unloadSe"}, {"se.unload"}, {"clearSeCache"},
    {"se.clearCache"}, {"playVoice"}, {"voice.play"},
    {"stopVoice"}, {"voice.stop"}, {"pauseVoice"}, {"voice.pause"}, {"resumeVoice"}, {"voice.resume"},
    {"setVoicePan"}, {"voice.setPan"},
    {"isVoicePlaying"}, {"voice.isPlaying"}, {"getVoicePositionMs"},
    {"voice.getPositionMs"}, {"getVoiceTotalMs"}, {"voice.getTotalMs"}, {"sysse.play"}, {"sysvoice.play"}, {"setDuckingEnabled"},
    {"ducking.setEnabled"}, {"setDuckingFade"},
    {"ducking.setFade"},
};

constexpr ApiStandInMethod kSoundBgmMethods[] = {
    {"play"}, {"stop"}, {"pause"}, {"resume"},
};

constexpr ApiStandInMethod kSoundSeMethods[] = {
    {"play"}, {"stop"}, {"stopAll"},
};

constexpr ApiStandInMethod kVoiceCharacterMethods[] = {
    {"setMuted"}, {"isMuted"},
};

constexpr ApiStandInMethod kLipSyncMethods[] = {
    {"registerParts"}, {"start"}, {"stop"}, {"isActive"}, {"setAutoEnabled"},
};

constexpr ApiStandInMethod kMovieMethods[] = {
    {"play"}, {"pause"}, {"stop"}, {"setVolume"}, {"seek"}, {"setRate"}, {"setCancelMode"},
    {"SetCancelMode"}, {"resume"}, {"setLooping"}, {"isPlaying"}, {"preload"},
    {"animateViewport"}, {"setFullscreen"},
};

constexpr ApiStandInObject kObjects[] = {
    {"Sound", "Audio", kSoundMethods},
    {"Sound.BGM", "Audio", kSoundBgmMethods},
    {"Sound.SE", "Audio", kSoundSeMethods},
    {"VoiceCharacter", "Audio", kVoiceCharacterMethods},
    {"LipSync", "Audio", kLipSyncMethods},
    {"Movie", "Audio", kMovieMethods},
};

}  // namespace

std::span<const ApiStandInObject> MediaApiStandIns() { return kObjects; }

}  // namespace torvex
