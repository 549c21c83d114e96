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
  if (QuavenaAudio::Engine* engine = GetQuavena(); engine != nullptr)
    engine->UnloadSe(ResolveSoundPath(GetSoundBaseDir(SoundChannel::kSe), c.Text(0), "se"));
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
    {"play", &PlayMethod},
    {"stop", &StopMethod},
    {"pause", &PauseMethod},
    {"playBgm", &PlayBgmMethod},
    {"bgm.play", &PlayBgmMethod},
    {"stopBgm", &StopBgmMethod},
    {"bgm.stop", &StopBgmMethod},
    {"pauseBgm", &PauseBgmMethod},
    {"bgm.pause", &PauseBgmMethod},
    {"resumeBgm", &ResumeBgmMethod},
    {"bgm.resume", &ResumeBgmMethod},
    {"setBgmLoop", &SetBgmLoopMethod},
    {"bgm.setLoop", &SetBgmLoopMethod},
    {"seekBgm", &SeekBgmMethod},
    {"bgm.seek", &SeekBgmMethod},
    {"setBgmPan", &SetBgmPanMethod},
    {"bgm.setPan", &SetBgmPanMethod},
    {"pushBgmSegment", &PushBgmSegmentMethod},
    {"bgm.pushSegment", &PushBgmSegmentMethod},
    {"playSe", &PlaySeMethod},
    {"se.play", &PlaySeMethod},
    {"playSeLoop", &PlaySeLoopMethod},
    {"se.playLoop", &PlaySeLoopMethod},
    {"stopSe", &StopSeMethod},
    {"se.stop", &StopSeMethod},
    {"stopAllSe", &StopSeMethod},
    {"se.stopAll", &StopSeMethod},
    {"setSePan", &SetSePanMethod},
    {"se.setPan", &SetSePanMethod},
    {"preloadSe", &PreloadSeMethod},
    {"se.preload", &PreloadSeMethod},
    {"unloadSe", &UnloadSeMethod},
    {"se.unload", &UnloadSeMethod},
    {"clearSeCache", &ClearSeCacheMethod},
    {"se.clearCache", &ClearSeCacheMethod},
    {"playVoice", &PlayVoiceMethod},
    {"voice.play", &PlayVoiceMethod},
    {"stopVoice", &StopVoiceMethod},
    {"voice.stop", &StopVoiceMethod},
    {"pauseVoice", &PauseVoiceMethod},
    {"voice.pause", &PauseVoiceMethod},
    {"resumeVoice", &ResumeVoiceMethod},
    {"voice.resume", &ResumeVoiceMethod},
    {"setVoicePan", &SetVoicePanMethod},
    {"voice.setPan", &SetVoicePanMethod},
    {"isVoicePlaying", &IsVoicePlayingMethod},
    {"voice.isPlaying", &IsVoicePlayingMethod},
    {"getVoicePositionMs", &GetVoicePositionMethod},
    {"voice.getPositionMs", &GetVoicePositionMethod},
    {"getVoiceTotalMs", &GetVoiceTotalMethod},
    {"voice.getTotalMs", &GetVoiceTotalMethod},
    {"sysse.play", &SysSePlayMethod},
    {"sysvoice.play", &SysVoicePlayMethod},
    {"setDuckingEnabled", &SetDuckingEnabledMethod},
    {"ducking.setEnabled", &SetDuckingEnabledMethod},
    {"setDuckingFade", &SetDuckingFadeMethod},
    {"ducking.setFade", &SetDuckingFadeMethod},
    {"setBgmBaseDir", &SetBgmBaseDirMethod},
    {"bgm.setBaseDir", &SetBgmBaseDirMethod},
    {"setSeBaseDir", &SetSeBaseDirMethod},
    {"se.setBaseDir", &SetSeBaseDirMethod},
    {"defineBgmLoop", &DefineBgmLoopMethod},
    {"bgm.defineLoop", &DefineBgmLoopMethod},
    {"setMasterVolume", &SetMasterVolumeMethod},
    {"setVolume", &SetVolumeMethod},
    {"fadeBgm", &FadeBgmMethod},
    {"setBgmKeepSame", &SetBgmKeepSameMethod},
    {"bgm.setKeepSame", &SetBgmKeepSameMethod},
    {"setSeLoopKeepSame", &SetSeLoopKeepSameMethod},
    {"se.setLoopKeepSame", &SetSeLoopKeepSameMethod},
    {"bgm.fade", &FadeBgmMethod},
    {"setBgmTempo", &SetBgmTempoMethod},
    {"setBgmPitch", &SetBgmPitchMethod},
    {"setBgmVolume", &SetBgmVolumeMethod},
    {"bgm.setVolume", &SetBgmVolumeMethod},
    {"setSeVolume", &SetSeVolumeMethod},
    {"se.setVolume", &SetSeVolumeMethod},
    {"setVoiceVolume", &SetVoiceVolumeMethod},
    {"voice.setVolume", &SetVoiceVolumeMethod},
    {"setSysSeVolume", &SetSysSeVolumeMethod},
    {"sysse.setVolume", &SetSysSeVolumeMethod},
    {"getSysSeVolume", &GetSysSeVolumeMethod},
    {"sysse.getVolume", &GetSysSeVolumeMethod},
    {"setSysVoiceVolume", &SetSysVoiceVolumeMethod},
    {"sysvoice.setVolume", &SetSysVoiceVolumeMethod},
    {"getSysVoiceVolume", &GetSysVoiceVolumeMethod},
    {"sysvoice.getVolume", &GetSysVoiceVolumeMethod},
    {"setDuckingVolume", &SetDuckingVolumeMethod},
    {"ducking.setVolume", &SetDuckingVolumeMethod},
    {"setVoiceCharaScale", &SetVoiceCharaScaleMethod},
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
    {"setVolume", &BgmSetVolume},
    {"play", &BgmPlay},
    {"stop", &BgmStop},
    {"pause", &BgmPause},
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
    {"setVolume", &SeSetVolume},
    {"play", &SePlay},
    {"stop", &SeStop},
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
    {"setVolume", &CharacterSetVolume},
    {"getVolume", &CharacterGetVolume},
    {"setMuted", &CharacterSetMuted},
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
    {"registerParts", &LipRegisterParts},
    {"start", &LipStart},
    {"stop", &LipStop},
    {"isActive", &LipIsActive},
    {"setAutoEnabled", &LipSetAutoEnabled},
};

}  // namespace

bool SoundApiObject(ApiCall& c) { return RunMethodTableOrStandIn(kSoundMethods, c); }
bool SoundBgmApiObject(ApiCall& c) { return RunMethodTableOrStandIn(kSoundBgmMethods, c); }
bool SoundSeApiObject(ApiCall& c) { return RunMethodTableOrStandIn(kSoundSeMethods, c); }
bool VoiceCharacterApiObject(ApiCall& c) { return RunMethodTableOrStandIn(kVoiceCharacterMethods, c); }
bool LipSyncApiObject(ApiCall& c) { return RunMethodTableOrStandIn(kLipSyncMethods, c); }

}  // namespace torvex
