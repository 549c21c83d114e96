// The script objects of the sound channels: Sound (music, effects, voice,
// system sounds, ducking, volumes, tempo and pitch), Sound.BGM, Sound.SE,
// VoiceCharacter and LipSync.
#include <string>
#include <vector>

#include "runtime/api/dispatch/api_objects.h"
#include "runtime/api/host/forwarding_setters.h"
#include "runtime/api/host/view_and_settings.h"
#include "runtime/media/audio_channels.h"
#include "runtime/media/media_folders.h"
#include "runtime/media/sound/bgm_loop.h"
#include "runtime/media/sound_settings.h"
#include "runtime/media/quavena/engine.h"
#include "runtime/media/quavena/quavena.h"
#include "runtime/screens/character_services.h"
#include "runtime/script/bgm_latch.h"

namespace torvex {
namespace {

bool SoundOkOrFailed(ApiCall& c, const std::string& name, bool ok) {
  return ok ? c.Ok(name + " ok") : c.Fail(name + " failed");
}

// One exactly-one-volume row: `name` is both the requires and the answer text.
bool VolumeRow(ApiCall& c, const std::string& name, int def, bool (*setter)(int)) {
  if (c.Count() != 1) return c.Fail(name + " requires 1 argument");
  int volume = def;
  return c.ReadFiniteInt(0, def, &volume) && SoundOkOrFailed(c, name, setter(volume));
}

bool RequireOne(ApiCall& c, const std::string& name) {
  if (c.Count() >= 1) return true;
  c.Fail(name + " requires 1 argument");
  return false;
}

bool ExactlyOne(ApiCall& c, const std::string& name) {
  if (c.Count() == 1) return true;
  c.Fail(name + " requires 1 argument");
  return false;
}

bool PlayMethod(ApiCall& c) {
  if (!RequireOne(c, "Sound.play")) return false;
  Sound::BGM::Play(c.Text(0));
  return c.Ok("Sound.play: " + c.Text(0));
}

bool StopMethod(ApiCall& c) {
  StopBgm();
  return c.Ok("Sound.stop");
}

bool PauseMethod(ApiCall& c) {
  PauseBgmByGame();
  return c.Ok("Sound.pause");
}

bool PlayBgmMethod(ApiCall& c) {
  if (!RequireOne(c, "Sound.playBgm")) return false;
  if (c.Count() >= 2) BgmLoopData::Instance().SetNext(c.Text(1), c.Count() >= 3 ? c.Text(2) : std::string());
  return SoundOkOrFailed(c, "Sound.playBgm", Sound::BGM::Play(c.Text(0)));
}

bool StopBgmMethod(ApiCall& c) {
  StopBgm();
  return c.Ok("Sound.stopBgm ok");
}

bool PauseBgmMethod(ApiCall& c) { return SoundOkOrFailed(c, "Sound.pauseBgm", PauseBgmByGame()); }
bool ResumeBgmMethod(ApiCall& c) { return SoundOkOrFailed(c, "Sound.resumeBgm", ResumeBgmByGame()); }

bool SetBgmLoopMethod(ApiCall& c) {
  if (!ExactlyOne(c, "Sound.setBgmLoop")) return false;
  SetBgmLoop(c.Bool(0, true));
  return c.Ok("Sound.setBgmLoop ok");
}

bool SeekBgmMethod(ApiCall& c) {
  if (c.Count() != 1) return c.Fail("Sound.seekBgm requires 1 argument (ms)");
  return SoundOkOrFailed(c, "Sound.seekBgm", SeekBgm(c.Int(0, 0)));
}

bool SetBgmPanMethod(ApiCall& c) {
  if (!ExactlyOne(c, "Sound.setBgmPan")) return false;
  SetBgmPan(c.Int(0, 0));
  return c.Ok("Sound.setBgmPan ok");
}

bool PushBgmSegmentMethod(ApiCall& c) {
  if (c.Count() < 1) return c.Fail("Sound.pushBgmSegment requires 1 argument (path)");
  return SoundOkOrFailed(c, "Sound.pushBgmSegment", PushBgmSegment(c.AsWritten(0), c.Int(1, 0) != 0));
}

bool PlaySeMethod(ApiCall& c) {
  if (!RequireOne(c, "Sound.playSe")) return false;
  return SoundOkOrFailed(c, "Sound.playSe", PlaySe(c.Text(0)));
}

bool PlaySeLoopMethod(ApiCall& c) {
  if (!RequireOne(c, "Sound.playSeLoop")) return false;
  return SoundOkOrFailed(c, "Sound.playSeLoop", PlaySeLoop(c.Text(0)));
}

bool StopSeMethod(ApiCall& c) {
  StopAllSe();
  return c.Ok("Sound.stopSe ok");
}

bool SetSePanMethod(ApiCall& c) {
  if (!ExactlyOne(c, "Sound.setSePan")) return false;
  SetSePan(c.Int(0, 0));
  return c.Ok("Sound.setSePan ok");
}

bool PreloadSeMethod(ApiCall& c) {
  if (!ExactlyOne(c, "Sound.preloadSe")) return false;
  return SoundOkOrFailed(c, "Sound.preloadSe", PreloadSe(c.Text(0)));
}

bool UnloadSeMethod(ApiCall& c) {
  if (!ExactlyOne(c, "Sound.unloadSe")) return false;
  Quavena_UnloadSe(GetQuavena(), ResolveSoundPath(GetSoundBaseDir(SoundChannel::kSe), c.Text(0), "se").c_str());
  return c.Ok("Sound.unloadSe ok");
}

bool ClearSeCacheMethod(ApiCall& c) {
  ClearSeCache();
  return c.Ok("Sound.clearSeCache ok");
}

bool PlayVoiceMethod(ApiCall& c) {
  if (!RequireOne(c, "Sound.playVoice")) return false;
  return SoundOkOrFailed(c, "Sound.playVoice", Sound::Voice::Play(c.Text(0)));
}

bool StopVoiceMethod(ApiCall& c) {
  StopVoicePlayer();
  return c.Ok("Sound.stopVoice ok");
}

bool PauseVoiceMethod(ApiCall& c) { return SoundOkOrFailed(c, "Sound.pauseVoice", PauseVoice()); }
bool ResumeVoiceMethod(ApiCall& c) { return SoundOkOrFailed(c, "Sound.resumeVoice", ResumeVoice()); }

bool SetVoicePanMethod(ApiCall& c) {
  if (!ExactlyOne(c, "Sound.setVoicePan")) return false;
  SetVoicePan(c.Int(0, 0));
  return c.Ok("Sound.setVoicePan ok");
}

bool IsVoicePlayingMethod(ApiCall& c) { return c.Ok(IsVoicePlaying() ? "1" : "0"); }
bool GetVoicePositionMethod(ApiCall& c) { return c.Ok(std::to_string(GetVoicePositionMs())); }
bool GetVoiceTotalMethod(ApiCall& c) { return c.Ok(std::to_string(GetVoiceTotalMs())); }

bool SysSePlayMethod(ApiCall& c) {
  return c.Ok(PlaySysSe(c.Text(0)) ? "Sound.sysse.play ok" : "Sound.sysse.play failed");
}

bool SysVoicePlayMethod(ApiCall& c) {
  return c.Ok(PlaySysVoice(c.Text(0)) ? "Sound.sysvoice.play ok" : "Sound.sysvoice.play failed");
}

bool SetDuckingEnabledMethod(ApiCall& c) {
  if (!ExactlyOne(c, "Sound.setDuckingEnabled")) return false;
  SetDuckingEnabled(c.Bool(0, true));
  return c.Ok("Sound.setDuckingEnabled ok");
}

bool SetDuckingFadeMethod(ApiCall& c) {
  if (c.Count() != 2) return c.Fail("Sound.setDuckingFade requires 2 arguments (fadeInMs, fadeOutMs)");
  SetDuckingFade(c.Int(0, 300), c.Int(1, 300));
  return c.Ok("Sound.setDuckingFade ok");
}

bool SetMasterVolumeMethod(ApiCall& c) {
  if (c.Count() < 1) return c.Fail("Sound.setMasterVolume requires 1 argument (volume 0-100)");
  int volume = 100;
  return c.ReadFiniteInt(0, 100, &volume) && SoundOkOrFailed(c, "Sound.setMasterVolume", SetMasterVolume(volume));
}

bool SetVolumeMethod(ApiCall& c) {
  if (c.Count() != 1) return c.Fail("Sound.setVolume requires 1 argument");
  int volume = 100;
  if (!c.ReadFiniteInt(0, 100, &volume)) return false;
  SetMasterVolume(volume);
  return c.Ok("Sound.setVolume");
}

bool FadeBgmMethod(ApiCall& c) {
  if (c.Count() != 2) return c.Fail("Sound.fadeBgm requires 2 arguments (volume, durationMs)");
  FadeBgmLatched(c.Int(0, 100), c.Int(1, 1000));
  return c.Ok("Sound.fadeBgm ok");
}

// Stores the flag, then answers the flag read back.
bool KeepSameRow(ApiCall& c, const std::string& name, void (*store)(bool), bool (*read)()) {
  if (c.Count() != 1) return c.Fail(name + " requires 1 argument");
  store(c.Bool(0, false));
  return c.Ok(name + (read() ? " on" : " off"));
}

bool SetBgmKeepSameMethod(ApiCall& c) {
  return KeepSameRow(c, "Sound.setBgmKeepSame", &SetBgmKeepSame, &GetBgmKeepSame);
}

bool SetSeLoopKeepSameMethod(ApiCall& c) {
  return KeepSameRow(
      c, "Sound.setSeLoopKeepSame", [](bool on) { GetSeLoopRegistry().keepSameDefault = on; },
      [] { return GetSeLoopRegistry().keepSameDefault; });
}

bool SetBgmTempoMethod(ApiCall& c) {
  if (c.Count() < 1) {
    return c.Fail(
        "Sound.setBgmTempo requires 1 argument (percent: 100 = normal speed, or a ratio with a decimal point such as "
        "1.0)");
  }
  double value = 100;
  if (!c.ReadFinite(0, 100, &value)) return false;
  const bool ratio = c.Text(0).find('.') != std::string::npos;
  return SoundOkOrFailed(c, "Sound.setBgmTempo", SetBgmTempo(static_cast<float>(ratio ? value : value / 100.0)));
}

bool SetBgmPitchMethod(ApiCall& c) {
  if (c.Count() < 1) return c.Fail("Sound.setBgmPitch requires 1 argument (semitone)");
  // Read as a number, so that 1e300 is far above the range, not a 1.
  return SoundOkOrFailed(c, "Sound.setBgmPitch", SetBgmPitch(c.Real(0, 0)));
}

bool SetBgmVolumeMethod(ApiCall& c) { return VolumeRow(c, "Sound.setBgmVolume", 100, &SetPlayerBgmVolume); }
bool SetSeVolumeMethod(ApiCall& c) { return VolumeRow(c, "Sound.setSeVolume", 100, &SetSeChannelVolume); }
bool SetVoiceVolumeMethod(ApiCall& c) { return VolumeRow(c, "Sound.setVoiceVolume", 100, &SetPlayerVoiceVolume); }
bool SetSysSeVolumeMethod(ApiCall& c) { return VolumeRow(c, "Sound.sysse.setVolume", 80, &SetSysSeVolume); }
bool SetSysVoiceVolumeMethod(ApiCall& c) {
  return VolumeRow(c, "Sound.sysvoice.setVolume", 80, &SetSysVoiceVolume);
}

bool GetSysSeVolumeMethod(ApiCall& c) { return c.Ok(std::to_string(GetPlayerVolumes().sys_se)); }
bool GetSysVoiceVolumeMethod(ApiCall& c) { return c.Ok(std::to_string(GetPlayerVolumes().sys_voice)); }

bool SetDuckingVolumeMethod(ApiCall& c) {
  if (c.Count() != 1) return c.Fail("Sound.setDuckingVolume requires 1 argument");
  int volume = 30;
  if (!c.ReadFiniteInt(0, 30, &volume)) return false;
  SetDuckingVolume(volume);
  return c.Ok("Sound.setDuckingVolume ok");
}

bool SetVoiceCharaScaleMethod(ApiCall& c) {
  if (c.Count() != 1) return c.Fail("Sound.voice.setCharaScale requires 1 argument");
  SetVoiceCharaScale(c.Int(0, 100));
  return c.Ok("Sound.voice.setCharaScale ok");
}

bool SetBgmBaseDirMethod(ApiCall& c) {
  if (c.Count() != 1) return c.Fail("Sound.setBgmBaseDir requires 1 argument");
  SetBgmBaseDir(c.Text(0));
  return c.Ok("Sound.setBgmBaseDir ok");
}

bool SetSeBaseDirMethod(ApiCall& c) {
  if (c.Count() != 1) return c.Fail("Sound.setSeBaseDir requires 1 argument");
  SetSeBaseDir(c.Text(0));
  return c.Ok("Sound.setSeBaseDir ok");
}

bool DefineBgmLoopMethod(ApiCall& c) {
  if (c.Count() < 2) return c.Fail("Sound.defineBgmLoop requires 2 or 3 arguments (name, start[, end])");
  const bool ok = BgmLoopData::Instance().Define(c.Text(0), c.Text(1), c.Count() >= 3 ? c.Text(2) : std::string());
  return SoundOkOrFailed(c, "Sound.defineBgmLoop", ok);
}

constexpr ApiMethod kSoundMethods[] = {
    // args: path: text; answer: "Sound.play: <path>"; does: plays the file as the music (BGM)
    {"play", &PlayMethod},
    // args: none; answer: "Sound.stop"; does: stops the music and forgets its name
    {"stop", &StopMethod},
    // args: none; answer: "Sound.pause"; does: pauses the music
    {"pause", &PauseMethod},
    // args: path: text, loopStart: text = none, loopEnd: text = none; answer: "Sound.playBgm ok", else "Sound.playBgm
    //   failed"; does: plays the file as the music; with a loop start (and end), loops this play between them
    {"playBgm", &PlayBgmMethod},
    // args: path: text, loopStart: text = none, loopEnd: text = none; answer: "Sound.playBgm ok", else "Sound.playBgm
    //   failed"; does: as playBgm
    {"bgm.play", &PlayBgmMethod},
    // args: none; answer: "Sound.stopBgm ok"; does: stops the music
    {"stopBgm", &StopBgmMethod},
    // args: none; answer: "Sound.stopBgm ok"; does: as stopBgm
    {"bgm.stop", &StopBgmMethod},
    // args: none; answer: "Sound.pauseBgm ok", else "Sound.pauseBgm failed"; does: pauses the music
    {"pauseBgm", &PauseBgmMethod},
    // args: none; answer: "Sound.pauseBgm ok", else "Sound.pauseBgm failed"; does: as pauseBgm
    {"bgm.pause", &PauseBgmMethod},
    // args: none; answer: "Sound.resumeBgm ok", else "Sound.resumeBgm failed"; does: resumes the paused music
    {"resumeBgm", &ResumeBgmMethod},
    // args: none; answer: "Sound.resumeBgm ok", else "Sound.resumeBgm failed"; does: as resumeBgm
    {"bgm.resume", &ResumeBgmMethod},
    // args: loop: bool = true; answer: "Sound.setBgmLoop ok"; does: whether the music starts again at its end; takes
    //   exactly one argument
    {"setBgmLoop", &SetBgmLoopMethod},
    // args: loop: bool = true; answer: "Sound.setBgmLoop ok"; does: as setBgmLoop
    {"bgm.setLoop", &SetBgmLoopMethod},
    // args: ms: int = 0; answer: "Sound.seekBgm ok", else "Sound.seekBgm failed"; does: moves the music to the position
    //   in milliseconds; takes exactly one argument
    {"seekBgm", &SeekBgmMethod},
    // args: ms: int = 0; answer: "Sound.seekBgm ok", else "Sound.seekBgm failed"; does: as seekBgm
    {"bgm.seek", &SeekBgmMethod},
    // args: pan: int = 0; answer: "Sound.setBgmPan ok"; does: sets the music's pan (-100 left to 100 right); takes
    //   exactly one argument
    {"setBgmPan", &SetBgmPanMethod},
    // args: pan: int = 0; answer: "Sound.setBgmPan ok"; does: as setBgmPan
    {"bgm.setPan", &SetBgmPanMethod},
    // args: path: text, loop: int = 0; answer: "Sound.pushBgmSegment ok", else "Sound.pushBgmSegment failed"; does:
    //   queues a piece of music to follow the current one, played once; loop is stored only
    {"pushBgmSegment", &PushBgmSegmentMethod},
    // args: path: text, loop: int = 0; answer: "Sound.pushBgmSegment ok", else "Sound.pushBgmSegment failed"; does: as
    //   pushBgmSegment
    {"bgm.pushSegment", &PushBgmSegmentMethod},
    // args: path: text; answer: "Sound.playSe ok", else "Sound.playSe failed"; does: plays the sound effect once
    {"playSe", &PlaySeMethod},
    // args: path: text; answer: "Sound.playSe ok", else "Sound.playSe failed"; does: as playSe
    {"se.play", &PlaySeMethod},
    // args: path: text; answer: "Sound.playSeLoop ok", else "Sound.playSeLoop failed"; does: plays the sound effect
    //   over and over until it is stopped
    {"playSeLoop", &PlaySeLoopMethod},
    // args: path: text; answer: "Sound.playSeLoop ok", else "Sound.playSeLoop failed"; does: as playSeLoop
    {"se.playLoop", &PlaySeLoopMethod},
    // args: none; answer: "Sound.stopSe ok"; does: stops every sound effect, looping ones included
    {"stopSe", &StopSeMethod},
    // args: none; answer: "Sound.stopSe ok"; does: as stopSe
    {"se.stop", &StopSeMethod},
    // args: none; answer: "Sound.stopSe ok"; does: as stopSe
    {"stopAllSe", &StopSeMethod},
    // args: none; answer: "Sound.stopSe ok"; does: as stopSe
    {"se.stopAll", &StopSeMethod},
    // args: pan: int = 0; answer: "Sound.setSePan ok"; does: sets the sound effects' pan (-100 left to 100 right);
    //   takes exactly one argument
    {"setSePan", &SetSePanMethod},
    // args: pan: int = 0; answer: "Sound.setSePan ok"; does: as setSePan
    {"se.setPan", &SetSePanMethod},
    // args: name: text; answer: "Sound.preloadSe ok", else "Sound.preloadSe failed"; does: reads the sound effect into
    //   memory ahead of its first play; takes exactly one argument
    {"preloadSe", &PreloadSeMethod},
    // args: name: text; answer: "Sound.preloadSe ok", else "Sound.preloadSe failed"; does: as preloadSe
    {"se.preload", &PreloadSeMethod},
    // args: name: text; answer: "Sound.unloadSe ok"; does: drops the preloaded sound effect from memory; takes exactly
    //   one argument
    {"unloadSe", &UnloadSeMethod},
    // args: name: text; answer: "Sound.unloadSe ok"; does: as unloadSe
    {"se.unload", &UnloadSeMethod},
    // args: none; answer: "Sound.clearSeCache ok"; does: drops every preloaded sound effect from memory
    {"clearSeCache", &ClearSeCacheMethod},
    // args: none; answer: "Sound.clearSeCache ok"; does: as clearSeCache
    {"se.clearCache", &ClearSeCacheMethod},
    // args: path: text; answer: "Sound.playVoice ok", else "Sound.playVoice failed"; does: plays the voice file, in
    //   place of the voice playing
    {"playVoice", &PlayVoiceMethod},
    // args: path: text; answer: "Sound.playVoice ok", else "Sound.playVoice failed"; does: as playVoice
    {"voice.play", &PlayVoiceMethod},
    // args: none; answer: "Sound.stopVoice ok"; does: stops the voice
    {"stopVoice", &StopVoiceMethod},
    // args: none; answer: "Sound.stopVoice ok"; does: as stopVoice
    {"voice.stop", &StopVoiceMethod},
    // args: none; answer: "Sound.pauseVoice ok", else "Sound.pauseVoice failed"; does: pauses the voice
    {"pauseVoice", &PauseVoiceMethod},
    // args: none; answer: "Sound.pauseVoice ok", else "Sound.pauseVoice failed"; does: as pauseVoice
    {"voice.pause", &PauseVoiceMethod},
    // args: none; answer: "Sound.resumeVoice ok", else "Sound.resumeVoice failed"; does: resumes the paused voice
    {"resumeVoice", &ResumeVoiceMethod},
    // args: none; answer: "Sound.resumeVoice ok", else "Sound.resumeVoice failed"; does: as resumeVoice
    {"voice.resume", &ResumeVoiceMethod},
    // args: pan: int = 0; answer: "Sound.setVoicePan ok"; does: sets the voice's pan (-100 left to 100 right); takes
    //   exactly one argument
    {"setVoicePan", &SetVoicePanMethod},
    // args: pan: int = 0; answer: "Sound.setVoicePan ok"; does: as setVoicePan
    {"voice.setPan", &SetVoicePanMethod},
    // args: none; answer: "1" or "0"; does: whether a voice is playing
    {"isVoicePlaying", &IsVoicePlayingMethod},
    // args: none; answer: "1" or "0"; does: as isVoicePlaying
    {"voice.isPlaying", &IsVoicePlayingMethod},
    // args: none; answer: "<ms>"; does: the playing voice's position in milliseconds
    {"getVoicePositionMs", &GetVoicePositionMethod},
    // args: none; answer: "<ms>"; does: as getVoicePositionMs
    {"voice.getPositionMs", &GetVoicePositionMethod},
    // args: none; answer: "<ms>"; does: the playing voice's length in milliseconds
    {"getVoiceTotalMs", &GetVoiceTotalMethod},
    // args: none; answer: "<ms>"; does: as getVoiceTotalMs
    {"voice.getTotalMs", &GetVoiceTotalMethod},
    // args: name: text; answer: "Sound.sysse.play ok" or "Sound.sysse.play failed"; does: plays a system sound (a
    //   menu's click, a cursor move) at the system-sound volume
    {"sysse.play", &SysSePlayMethod},
    // args: name: text; answer: "Sound.sysvoice.play ok" or "Sound.sysvoice.play failed"; does: plays a system voice (a
    //   title call, a menu's voice) at the system-voice volume
    {"sysvoice.play", &SysVoicePlayMethod},
    // args: on: bool = true; answer: "Sound.setDuckingEnabled ok"; does: whether the music is lowered while a voice
    //   plays; takes exactly one argument
    {"setDuckingEnabled", &SetDuckingEnabledMethod},
    // args: on: bool = true; answer: "Sound.setDuckingEnabled ok"; does: as setDuckingEnabled
    {"ducking.setEnabled", &SetDuckingEnabledMethod},
    // args: fadeInMs: int = 300, fadeOutMs: int = 300; answer: "Sound.setDuckingFade ok"; does: how long the music
    //   takes to go down when a voice starts and back up after it; takes exactly two arguments
    {"setDuckingFade", &SetDuckingFadeMethod},
    // args: fadeInMs: int = 300, fadeOutMs: int = 300; answer: "Sound.setDuckingFade ok"; does: as setDuckingFade
    {"ducking.setFade", &SetDuckingFadeMethod},
    // args: folder: text; answer: "Sound.setBgmBaseDir ok"; does: the folder that music names are read from
    {"setBgmBaseDir", &SetBgmBaseDirMethod},
    // args: folder: text; answer: "Sound.setBgmBaseDir ok"; does: as setBgmBaseDir
    {"bgm.setBaseDir", &SetBgmBaseDirMethod},
    // args: folder: text; answer: "Sound.setSeBaseDir ok"; does: the folder that sound-effect names are read from
    {"setSeBaseDir", &SetSeBaseDirMethod},
    // args: folder: text; answer: "Sound.setSeBaseDir ok"; does: as setSeBaseDir
    {"se.setBaseDir", &SetSeBaseDirMethod},
    // args: name: text, start: text, end: text = none; answer: "Sound.defineBgmLoop ok", else "Sound.defineBgmLoop
    //   failed"; does: records the loop points of a piece of music, used each time it plays
    {"defineBgmLoop", &DefineBgmLoopMethod},
    // args: name: text, start: text, end: text = none; answer: "Sound.defineBgmLoop ok", else "Sound.defineBgmLoop
    //   failed"; does: as defineBgmLoop
    {"bgm.defineLoop", &DefineBgmLoopMethod},
    // args: volume: int = 100; answer: "Sound.setMasterVolume ok", else "Sound.setMasterVolume failed"; does: sets the
    //   volume of every sound, 0 to 100
    {"setMasterVolume", &SetMasterVolumeMethod},
    // args: volume: int = 100; answer: "Sound.setVolume"; does: as setMasterVolume; takes exactly one argument
    {"setVolume", &SetVolumeMethod},
    // args: volume: int = 100, durationMs: int = 1000; answer: "Sound.fadeBgm ok"; does: changes the music's volume to
    //   the value over the time; takes exactly two arguments
    {"fadeBgm", &FadeBgmMethod},
    // args: on: bool = false; answer: "Sound.setBgmKeepSame on" or "Sound.setBgmKeepSame off"; does: whether playing
    //   the music that is already playing goes on with it in place of starting it again
    {"setBgmKeepSame", &SetBgmKeepSameMethod},
    // args: on: bool = false; answer: "Sound.setBgmKeepSame on" or "Sound.setBgmKeepSame off"; does: as setBgmKeepSame
    {"bgm.setKeepSame", &SetBgmKeepSameMethod},
    // args: on: bool = false; answer: "Sound.setSeLoopKeepSame on" or "Sound.setSeLoopKeepSame off"; does: whether
    //   starting a looping sound effect that already loops goes on with it in place of starting it again
    {"setSeLoopKeepSame", &SetSeLoopKeepSameMethod},
    // args: on: bool = false; answer: "Sound.setSeLoopKeepSame on" or "Sound.setSeLoopKeepSame off"; does: as
    //   setSeLoopKeepSame
    {"se.setLoopKeepSame", &SetSeLoopKeepSameMethod},
    // args: volume: int = 100, durationMs: int = 1000; answer: "Sound.fadeBgm ok"; does: as fadeBgm
    {"bgm.fade", &FadeBgmMethod},
    // args: tempo: real = 100; answer: "Sound.setBgmTempo ok", else "Sound.setBgmTempo failed"; does: the music's
    //   speed: a percent (100 is normal), or a ratio when written with a decimal point (1.0 is normal)
    {"setBgmTempo", &SetBgmTempoMethod},
    // args: semitones: real = 0; answer: "Sound.setBgmPitch ok", else "Sound.setBgmPitch failed"; does: raises or
    //   lowers the music's pitch by semitones
    {"setBgmPitch", &SetBgmPitchMethod},
    // args: volume: int = 100; answer: "Sound.setBgmVolume ok", else "Sound.setBgmVolume failed"; does: the music's
    //   volume, 0 to 100; takes exactly one argument
    {"setBgmVolume", &SetBgmVolumeMethod},
    // args: volume: int = 100; answer: "Sound.setBgmVolume ok", else "Sound.setBgmVolume failed"; does: as setBgmVolume
    {"bgm.setVolume", &SetBgmVolumeMethod},
    // args: volume: int = 100; answer: "Sound.setSeVolume ok", else "Sound.setSeVolume failed"; does: the sound
    //   effects' volume, 0 to 100; takes exactly one argument
    {"setSeVolume", &SetSeVolumeMethod},
    // args: volume: int = 100; answer: "Sound.setSeVolume ok", else "Sound.setSeVolume failed"; does: as setSeVolume
    {"se.setVolume", &SetSeVolumeMethod},
    // args: volume: int = 100; answer: "Sound.setVoiceVolume ok", else "Sound.setVoiceVolume failed"; does: the voices'
    //   volume, 0 to 100; takes exactly one argument
    {"setVoiceVolume", &SetVoiceVolumeMethod},
    // args: volume: int = 100; answer: "Sound.setVoiceVolume ok", else "Sound.setVoiceVolume failed"; does: as
    //   setVoiceVolume
    {"voice.setVolume", &SetVoiceVolumeMethod},
    // args: volume: int = 80; answer: "Sound.sysse.setVolume ok", else "Sound.sysse.setVolume failed"; does: the system
    //   sounds' volume, 0 to 100; takes exactly one argument
    {"setSysSeVolume", &SetSysSeVolumeMethod},
    // args: volume: int = 80; answer: "Sound.sysse.setVolume ok", else "Sound.sysse.setVolume failed"; does: as
    //   setSysSeVolume
    {"sysse.setVolume", &SetSysSeVolumeMethod},
    // args: none; answer: "<volume>"; does: the system sounds' volume
    {"getSysSeVolume", &GetSysSeVolumeMethod},
    // args: none; answer: "<volume>"; does: as getSysSeVolume
    {"sysse.getVolume", &GetSysSeVolumeMethod},
    // args: volume: int = 80; answer: "Sound.sysvoice.setVolume ok", else "Sound.sysvoice.setVolume failed"; does: the
    //   system voices' volume, 0 to 100; takes exactly one argument
    {"setSysVoiceVolume", &SetSysVoiceVolumeMethod},
    // args: volume: int = 80; answer: "Sound.sysvoice.setVolume ok", else "Sound.sysvoice.setVolume failed"; does: as
    //   setSysVoiceVolume
    {"sysvoice.setVolume", &SetSysVoiceVolumeMethod},
    // args: none; answer: "<volume>"; does: the system voices' volume
    {"getSysVoiceVolume", &GetSysVoiceVolumeMethod},
    // args: none; answer: "<volume>"; does: as getSysVoiceVolume
    {"sysvoice.getVolume", &GetSysVoiceVolumeMethod},
    // args: percent: int = 30; answer: "Sound.setDuckingVolume ok"; does: the percent of its volume that the music
    //   keeps while a voice plays; takes exactly one argument
    {"setDuckingVolume", &SetDuckingVolumeMethod},
    // args: percent: int = 30; answer: "Sound.setDuckingVolume ok"; does: as setDuckingVolume
    {"ducking.setVolume", &SetDuckingVolumeMethod},
    // args: percent: int = 100; answer: "Sound.voice.setCharaScale ok"; does: scales every character's own voice volume
    //   by the percent; takes exactly one argument
    {"setVoiceCharaScale", &SetVoiceCharaScaleMethod},
    // args: percent: int = 100; answer: "Sound.voice.setCharaScale ok"; does: as setVoiceCharaScale
    {"voice.setCharaScale", &SetVoiceCharaScaleMethod},
};

bool BgmSetVolume(ApiCall& c) { return VolumeRow(c, "Sound.BGM.setVolume", 100, &SetPlayerBgmVolume); }

bool BgmPlay(ApiCall& c) {
  if (!RequireOne(c, "Sound.BGM.play")) return false;
  return SoundOkOrFailed(c, "Sound.BGM.play", Sound::BGM::Play(c.Text(0)));
}
bool BgmStop(ApiCall& c) {
  StopBgm();
  return c.Ok("Sound.BGM.stop ok");
}
bool BgmPause(ApiCall& c) { return SoundOkOrFailed(c, "Sound.BGM.pause", PauseBgmByGame()); }
bool BgmResume(ApiCall& c) { return SoundOkOrFailed(c, "Sound.BGM.resume", ResumeBgmByGame()); }

constexpr ApiMethod kSoundBgmMethods[] = {
    // args: volume: int = 100; answer: "Sound.BGM.setVolume ok", else "Sound.BGM.setVolume failed"; does: the music's
    //   volume, 0 to 100; takes exactly one argument
    {"setVolume", &BgmSetVolume},
    // args: path: text; answer: "Sound.BGM.play ok", else "Sound.BGM.play failed"; does: plays the file as the music
    {"play", &BgmPlay},
    // args: none; answer: "Sound.BGM.stop ok"; does: stops the music
    {"stop", &BgmStop},
    // args: none; answer: "Sound.BGM.pause ok", else "Sound.BGM.pause failed"; does: pauses the music
    {"pause", &BgmPause},
    // args: none; answer: "Sound.BGM.resume ok", else "Sound.BGM.resume failed"; does: resumes the paused music
    {"resume", &BgmResume},
};

bool SeSetVolume(ApiCall& c) { return VolumeRow(c, "Sound.SE.setVolume", 100, &SetSeChannelVolume); }

bool SePlay(ApiCall& c) {
  if (!RequireOne(c, "Sound.SE.play")) return false;
  return SoundOkOrFailed(c, "Sound.SE.play", PlaySe(c.Text(0)));
}
bool SeStop(ApiCall& c) {
  StopAllSe();
  return c.Ok("Sound.SE.stop ok");
}

constexpr ApiMethod kSoundSeMethods[] = {
    // args: volume: int = 100; answer: "Sound.SE.setVolume ok", else "Sound.SE.setVolume failed"; does: the sound
    //   effects' volume, 0 to 100; takes exactly one argument
    {"setVolume", &SeSetVolume},
    // args: path: text; answer: "Sound.SE.play ok", else "Sound.SE.play failed"; does: plays the sound effect once
    {"play", &SePlay},
    // args: none; answer: "Sound.SE.stop ok"; does: stops every sound effect
    {"stop", &SeStop},
    // args: none; answer: "Sound.SE.stop ok"; does: as stop
    {"stopAll", &SeStop},
};

bool CharacterSetVolume(ApiCall& c) {
  if (c.Count() < 2) return c.Fail("VoiceCharacter.setVolume requires 2 args (charaId, vol)");
  int volume = 100;
  if (!c.ReadFiniteInt(1, 100, &volume)) return false;
  SetVoiceCharacterVolume(c.AsWritten(0), volume);
  return c.Ok("VoiceCharacter.setVolume ok");
}

bool CharacterGetVolume(ApiCall& c) { return c.Ok(std::to_string(VoiceCharacter::GetVolume(c.AsWritten(0)))); }

bool CharacterSetMuted(ApiCall& c) {
  if (c.Count() < 2) return c.Fail("VoiceCharacter.setMuted requires 2 args (charaId, muted)");
  VoiceCharacter::SetMuted(c.AsWritten(0), c.Bool(1, false));
  return c.Ok("VoiceCharacter.setMuted ok");
}

bool CharacterIsMuted(ApiCall& c) { return c.Ok(VoiceCharacter::IsMuted(c.AsWritten(0)) ? "1" : "0"); }

constexpr ApiMethod kVoiceCharacterMethods[] = {
    // args: character: text, volume: int = 100; answer: "VoiceCharacter.setVolume ok"; does: the character's own voice
    //   volume
    {"setVolume", &CharacterSetVolume},
    // args: character: text; answer: "<volume>"; does: the character's own voice volume (100 for one not set)
    {"getVolume", &CharacterGetVolume},
    // args: character: text, muted: bool = false; answer: "VoiceCharacter.setMuted ok"; does: silences or unsilences
    //   the character's voice
    {"setMuted", &CharacterSetMuted},
    // args: character: text; answer: "1" or "0"; does: whether VoiceCharacter.setMuted silenced the character's voice
    {"isMuted", &CharacterIsMuted},
};

bool LipRegisterParts(ApiCall& c) {
  if (c.Count() < 2) return c.Fail("LipSync.registerParts requires 2+ args (charaId, part...)");
  std::vector<std::string> parts;
  for (std::size_t i = 1; i < c.Count(); ++i) parts.push_back(c.AsWritten(i));
  RegisterLipSyncParts(c.AsWritten(0), parts);
  return c.Ok("LipSync.registerParts ok");
}
bool LipStart(ApiCall& c) {
  StartLipSync(c.AsWritten(0));
  return c.Ok("LipSync.start ok");
}
bool LipStop(ApiCall& c) {
  StopLipSync(c.AsWritten(0));
  return c.Ok("LipSync.stop ok");
}
bool LipIsActive(ApiCall& c) { return c.Ok(IsLipSyncActive(c.AsWritten(0)) ? "1" : "0"); }
bool LipSetAutoEnabled(ApiCall& c) {
  SetLipSyncAutoEnabled(c.Bool(0, true));
  return c.Ok("LipSync.setAutoEnabled ok");
}

constexpr ApiMethod kLipSyncMethods[] = {
    // args: character: text, parts: text, one or more; answer: "LipSync.registerParts ok"; does: the mouth pictures the
    //   character's lips move through
    {"registerParts", &LipRegisterParts},
    // args: character: text; answer: "LipSync.start ok"; does: starts the character's lips moving
    {"start", &LipStart},
    // args: character: text; answer: "LipSync.stop ok"; does: stops the character's lips
    {"stop", &LipStop},
    // args: character: text; answer: "1" or "0"; does: whether the character's lips are moving
    {"isActive", &LipIsActive},
    // args: on: bool = true; answer: "LipSync.setAutoEnabled ok"; does: whether lips move by themselves while the
    //   character's voice plays
    {"setAutoEnabled", &LipSetAutoEnabled},
};

}  // namespace

bool SoundApiObject(ApiCall& c) { return RunMethodTableOrStandIn(kSoundMethods, c); }
bool SoundBgmApiObject(ApiCall& c) { return RunMethodTableOrStandIn(kSoundBgmMethods, c); }
bool SoundSeApiObject(ApiCall& c) { return RunMethodTableOrStandIn(kSoundSeMethods, c); }
bool VoiceCharacterApiObject(ApiCall& c) { return RunMethodTableOrStandIn(kVoiceCharacterMethods, c); }
bool LipSyncApiObject(ApiCall& c) { return RunMethodTableOrStandIn(kLipSyncMethods, c); }

}  // namespace torvex
