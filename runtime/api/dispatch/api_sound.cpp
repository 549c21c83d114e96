// The volume, tempo, pitch and ducking rows of Sound, Sound.BGM, Sound.SE and
// VoiceCharacter, the keep-same flags and the latched BGM fade. Playing and stopping still answer
// through the stand-ins.
#include <string>

#include "runtime/api/dispatch/api_objects.h"
#include "runtime/api/host/forwarding_setters.h"
#include "runtime/api/host/view_and_settings.h"
#include "runtime/media/audio_channels.h"
#include "runtime/media/media_folders.h"
#include "runtime/media/sound/bgm_loop.h"
#include "runtime/media/sound_settings.h"
#include "runtime/script/bgm_latch.h"

namespace torvex {
namespace {

bool SoundOkOrFailed(ApiCall& c, const std::string& name, bool ok) {
  return ok ? c.Ok(name + " ok") : c.Fail(name + " failed");
}

// One exactly-one-volume row: `name` is both the requires and the answer text.
bool VolumeRow(ApiCall& c, const std::string& name, int def, bool (*setter)(int)) {
  if (c.Count() != 1) return c.Fail(name + " requires 1 argument");
  return SoundOkOrFailed(c, name, setter(c.Int(0, def)));
}

bool SetMasterVolumeMethod(ApiCall& c) {
  if (c.Count() < 1) return c.Fail("Sound.setMasterVolume requires 1 argument (volume 0-100)");
  SetMasterVolume(c.Int(0, 100));
  return c.Ok("Sound.setMasterVolume ok");
}

bool SetVolumeMethod(ApiCall& c) {
  if (c.Count() != 1) return c.Fail("Sound.setVolume requires 1 argument");
  SetMasterVolume(c.Int(0, 100));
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
  const double value = c.Real(0, 100);
  const bool ratio = c.Text(0).find('.') != std::string::npos;
  return SoundOkOrFailed(c, "Sound.setBgmTempo", SetBgmTempo(static_cast<float>(ratio ? value : value / 100.0)));
}

bool SetBgmPitchMethod(ApiCall& c) {
  if (c.Count() < 1) return c.Fail("Sound.setBgmPitch requires 1 argument (semitone)");
  return SoundOkOrFailed(c, "Sound.setBgmPitch", SetBgmPitch(static_cast<float>(c.Int(0, 0))));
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
  SetDuckingVolume(c.Int(0, 30));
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

constexpr ApiMethod kSoundBgmMethods[] = {
    {"setVolume", &BgmSetVolume},
};

bool SeSetVolume(ApiCall& c) { return VolumeRow(c, "Sound.SE.setVolume", 100, &SetSeChannelVolume); }

constexpr ApiMethod kSoundSeMethods[] = {
    {"setVolume", &SeSetVolume},
};

bool CharacterSetVolume(ApiCall& c) {
  if (c.Count() < 2) return c.Fail("VoiceCharacter.setVolume requires 2 args (charaId, vol)");
  SetVoiceCharacterVolume(c.AsWritten(0), c.Int(1, 100));
  return c.Ok("VoiceCharacter.setVolume ok");
}

bool CharacterGetVolume(ApiCall& c) {
  const auto& table = GetPlayerVolumes().voice_characters;
  const auto it = table.find(c.AsWritten(0));
  return c.Ok(std::to_string(it != table.end() ? it->second : 100));
}

constexpr ApiMethod kVoiceCharacterMethods[] = {
    {"setVolume", &CharacterSetVolume},
    {"getVolume", &CharacterGetVolume},
};

}  // namespace

bool SoundApiObject(ApiCall& c) { return RunMethodTableOrStandIn(kSoundMethods, c); }
bool SoundBgmApiObject(ApiCall& c) { return RunMethodTableOrStandIn(kSoundBgmMethods, c); }
bool SoundSeApiObject(ApiCall& c) { return RunMethodTableOrStandIn(kSoundSeMethods, c); }
bool VoiceCharacterApiObject(ApiCall& c) { return RunMethodTableOrStandIn(kVoiceCharacterMethods, c); }

}  // namespace torvex
