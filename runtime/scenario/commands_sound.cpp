// Sound commands: the BGM (start with fade-in, loop points and the
// keep-same-track rule, stop, pause, volume, pan), sound effects and voices
// (character voices with mute and volume, several at once, voice waits,
// ducking).
#include <algorithm>
#include <array>
#include <vector>

#include "platform/clock.h"
#include "platform/text.h"
#include "runtime/api/scenario_host_services.h"
#include "runtime/core/diag_log.h"
#include "runtime/media/audio_channels.h"
#include "runtime/media/movie/movie_playback.h"
#include "runtime/scenario/choice_commands.h"
#include "runtime/scenario/scenario_commands.h"
#include "runtime/scenario/scenario_waits.h"
#include "runtime/scenario/service_calls.h"
#include "runtime/core/debug_log.h"
#include "runtime/script/system_script_engine.h"
#include "runtime/script/system_script_voice.h"
#include "runtime/text/backlog.h"

namespace torvex {
namespace {

// The current voice character (lower case), set by vo and vo_sync.
std::string g_voice_chara;


// A channel number written in front of the file: one or two digits.
bool IsChannelNumber(std::string_view text) {
  return !text.empty() && text.size() <= 2 && std::all_of(text.begin(), text.end(), [](char c) {
    return c >= '0' && c <= '9';
  });
}

int VolumeArg(const CommandContext& ctx, std::size_t i) { return IsDefaultWord(ctx.Arg(i)) ? 100 : ctx.Int(i, 100); }

// The keep mode: keep=1/true/on/yes 1 (keeps), keep=0/false/off/no 2 (never
// keeps); 0 unspecified (the default decides).
int ParseKeepOption(std::string_view word) {
  if (word == "1" || word == "true" || word == "on" || word == "yes") return 1;
  if (word == "0" || word == "false" || word == "off" || word == "no") return 2;
  return 0;
}

// ---- BGM ----

void ResetHeldBgmFadeBeforePlay() {
  if (IsBgmFadeHeld()) {
    SERVICE(StopBgm);
    SERVICE(SetBgmVolume, 100, 0);
    DebugLog(
        "[シナリオ] Sound.fadeBgm(0) で絞ったままの曲を止め、BGM の割合を 100% に戻してから bgm を鳴らします\n");
  }
  SetBgmFadeHeld(false);
}

// bgm [channel] file [fadeMs [loopStart [loopEnd]]] [loopstart=] [loopend=] [keep=]
bool BgmCommand(CommandContext& ctx) {
  std::vector<std::string> positional;
  std::string loop_start;
  std::string loop_end;
  bool start_given = false;
  bool end_given = false;
  int keep = 0;
  std::vector<std::size_t> positions;
  for (std::size_t i = 0; i < ctx.ArgCount(); ++i) {
    const std::string word = ctx.LowerArg(i);
    if (word.starts_with("loopstart=")) {
      loop_start = ctx.Arg(i).substr(10);
      start_given = true;
    } else if (word.starts_with("loopend=")) {
      loop_end = ctx.Arg(i).substr(8);
      end_given = true;
    } else if (word.starts_with("keep=")) {
      keep = ParseKeepOption(word.substr(5));
    } else {
      positions.push_back(i);
    }
  }
  if (positions.empty()) return ctx.Reply(false, "bgm requires at least 1 argument (fileName)");
  // Positional: [channel] file [fadeMs [loopStart [loopEnd]]].
  const std::size_t k = positions.size() >= 2 && IsChannelNumber(ctx.Arg(positions[0])) ? 1 : 0;
  const auto count = positions.size() - k;
  const std::string& file = ctx.Arg(positions[k]);
  const int fade = count >= 2 ? ctx.Int(positions[k + 1], 0) : 0;
  if (count >= 3 && !start_given) loop_start = ctx.Arg(positions[k + 2]);
  if (count >= 4 && !end_given) loop_end = ctx.Arg(positions[k + 3]);
  if (!AcceptAssetName(ctx.name, file)) return ctx.Reply(false, "bgm failed: " + file);

  ResetHeldBgmFadeBeforePlay();
  if (ShouldKeepSameBgm(GetBgmKeepSame(), keep, GetCurrentBgmName(), file)) {
    DebugLog("[シナリオ] bgm: 同じ曲が鳴っているので鳴らし直しません（" + file + "）\n");
    return ctx.Reply(true, "bgm keep (same track): " + file);
  }
  if ((!loop_start.empty() || !loop_end.empty()) && !SERVICE(SetPendingBgmLoop, loop_start, loop_end)) {
    DebugLog("[シナリオ] bgm のループの位置の書き方が違います（サンプル数・12.5s・1:02.250）: " + loop_start + " / " +
             loop_end + "\n");
  }
  SERVICE(SetBgmLoop, true);
  if (fade < 1) {
    const bool ok = SERVICE(Sound::BGM::Play, file);
    return ctx.Reply(ok, (ok ? "bgm ok: " : "bgm failed: ") + file);
  }
  SERVICE(MarkScriptBgmStart);
  const bool ok = SERVICE(Sound::BGM::Play, file);
  if (ok) SERVICE(StartBgmFadeIn, fade);
  return ctx.Reply(ok, (ok ? "bgm fadein ok: " : "bgm fadein failed: ") + file);
}

bool PlaySoundCommand(CommandContext& ctx) {
  if (ctx.ArgCount() < 1) return ctx.Reply(false, "playsound requires at least 1 argument");
  if (AcceptAssetName("playsound", ctx.Arg(0))) SERVICE(Sound::BGM::Play, ctx.Arg(0));
  return ctx.Reply(true, "playsound: " + ctx.Arg(0));
}

bool BgmStopCommand(CommandContext& ctx) {
  const int fade = ctx.Int(0, 0);
  if (fade > 0) {
    SERVICE(SetBgmVolumeFade, 0, fade);
    SERVICE(ScenarioWaitMs, fade + 100);
  }
  SERVICE(StopBgm);
  if (IsBgmFadeHeld()) SERVICE(SetBgmVolume, 100, 0);
  SetBgmFadeHeld(false);
  return ctx.Ok();
}

bool StopBgmCommand(CommandContext& ctx) {
  SERVICE(StopBgm);
  return ctx.Ok();
}

bool PauseBgmCommand(CommandContext& ctx) {
  SERVICE(PauseBgm);
  return ctx.Ok();
}

// Sound.play, Sound.stop and Sound.pause written as object calls in a
// scenario: the BGM's play (its answer is not the call's), stop and pause.
bool SoundObjectPlay(CommandContext& ctx) {
  if (ctx.ArgCount() < 1) return ctx.Reply(false, "Sound.play requires 1 argument");
  SERVICE(Sound::BGM::Play, ctx.Arg(0));
  return ctx.Reply(true, "Sound.play: " + ctx.Arg(0));
}

bool SoundObjectStop(CommandContext& ctx) {
  SERVICE(StopBgm);
  return ctx.Reply(true, "Sound.stop");
}

bool SoundObjectPause(CommandContext& ctx) {
  SERVICE(PauseBgm);
  return ctx.Reply(true, "Sound.pause");
}

bool ResumeBgmCommand(CommandContext& ctx) {
  SERVICE(ResumeBgm);
  return ctx.Ok();
}

bool BgmPanCommand(CommandContext& ctx) {
  if (ctx.ArgCount() < 1) return ctx.Reply(false, "bgm_pan requires 1 argument (pan)");
  SERVICE(SetBgmPan, ctx.Int(0, 0));
  return ctx.Ok();
}

bool BgmVolCommand(CommandContext& ctx) {
  if (ctx.ArgCount() < 1) return ctx.Reply(false, "bgm_vol requires at least 1 argument (volume)");
  const int ms = ctx.Int(1, 0);
  SERVICE(SetBgmVolume, VolumeArg(ctx, 0), ms < 1 ? 0 : ms);
  return ctx.Ok();
}

bool BgmVolumeCommand(CommandContext& ctx) {
  if (ctx.ArgCount() < 1) return ctx.Reply(false, "bgmvolume requires 1 argument");
  SERVICE(SetBgmVolume, VolumeArg(ctx, 0), 0);
  return ctx.Ok();
}

bool BgmFadeCommand(CommandContext& ctx) {
  if (ctx.ArgCount() < 2) return ctx.Reply(false, "bgmfade requires 2 arguments (volume, durationMs)");
  const int ms = ctx.Int(1, 1000);
  SERVICE(SetBgmVolume, VolumeArg(ctx, 0), ms < 1 ? 0 : ms);
  return ctx.Ok();
}

bool SetBgmLoopCommand(CommandContext& ctx) {
  if (ctx.ArgCount() < 1) return ctx.Reply(false, "setbgmloop requires 1 argument (0 or 1)");
  SERVICE(SetBgmLoop, ctx.Switch(0, true));
  return ctx.Ok();
}

// ---- Sound effects ----

bool PlaySeFile(CommandContext& ctx, const std::string& file, bool loop) {
  const bool ok = AcceptAssetName(ctx.name, file) && (loop ? SERVICE(PlaySeLoop, file) : SERVICE(PlaySe, file));
  return ctx.Reply(ok, ctx.name + (ok ? " ok: " : " failed: ") + file);
}

bool SeCommand(CommandContext& ctx) {
  if (ctx.ArgCount() < 1) return ctx.Reply(false, "se requires at least 1 argument (fileName)");
  const std::size_t first = ctx.ArgCount() >= 2 && IsChannelNumber(ctx.Arg(0)) ? 1 : 0;
  return PlaySeFile(ctx, ctx.Arg(first), ctx.Int(first + 1, 0) != 0);
}

bool SePlayCommand(CommandContext& ctx) {
  if (ctx.ArgCount() < 1) {
    return ctx.Reply(false, "se_play requires a fileName (se_play <file> or se_play <channel> <file> [loop])");
  }
  if (ctx.ArgCount() == 1) return PlaySeFile(ctx, ctx.Arg(0), false);
  return PlaySeFile(ctx, ctx.Arg(1), ctx.Int(2, 0) != 0);
}

bool SeStopCommand(CommandContext& ctx) {
  const int fade = ctx.Int(0, 0);
  if (fade < 1) {
    SERVICE(StopAllSe);
    return ctx.Ok();
  }
  const int volume = GetSeVolume();
  SERVICE(SetSeVolume, 0);
  SERVICE(ScenarioWaitMs, fade);
  SERVICE(StopAllSe);
  SERVICE(SetSeVolume, volume);
  return ctx.Ok();
}

bool StopSeCommand(CommandContext& ctx) {
  SERVICE(StopAllSe);
  return ctx.Ok();
}

bool SeSlotStopCommand(CommandContext& ctx) {
  if (ctx.ArgCount() < 1) return ctx.Reply(false, "sestop requires 1 argument (slot)");
  GetSeLoopRegistry().names.clear();
  SERVICE(StopSeSlot, ctx.Int(0, 0));
  return ctx.Ok();
}

bool SePanCommand(CommandContext& ctx) {
  if (ctx.ArgCount() < 1) return ctx.Reply(false, "se_pan requires 1 argument (pan) or 2 (fileName, pan)");
  if (ctx.ArgCount() == 1) {
    SERVICE(SetSePan, ctx.Int(0, 0));
    return ctx.Ok();
  }
  return ctx.OkFailed(AcceptAssetName("se_pan", ctx.Arg(0)) && SERVICE(PlaySeWithPan, ctx.Arg(0), ctx.Int(1, 0)));
}

bool SeVolCommand(CommandContext& ctx) {
  if (ctx.ArgCount() < 1) {
    return ctx.Reply(false, ctx.name == "se_vol" ? "se_vol requires 1 argument (volume)" : "sevolume requires 1 argument");
  }
  SERVICE(SetSeVolume, VolumeArg(ctx, 0));
  return ctx.Ok();
}

bool SeLoopCommand(CommandContext& ctx) {
  if (ctx.ArgCount() < 1) return ctx.Reply(false, "seloop requires 1 argument (fileName)");
  const std::string& file = ctx.Arg(0);
  int keep = 0;
  for (std::size_t i = 1; i < ctx.ArgCount(); ++i) {
    const std::string word = ctx.LowerArg(i);
    if (word.starts_with("keep=")) keep = ParseKeepOption(word.substr(5));
  }
  SeLoopRegistry& registry = GetSeLoopRegistry();
  if (registry.ShouldKeepSame(keep, file)) {
    DebugLog("[シナリオ] seloop: 同じ名前のループが鳴っているので鳴らし直しません（" + file + "）\n");
    return ctx.Reply(true, "seloop keep (same loop): " + file);
  }
  const bool ok = AcceptAssetName("seloop", file) && SERVICE(PlaySeLoop, file);
  if (ok) registry.Remember(file);
  return ctx.Reply(ok, (ok ? "seloop ok: " : "seloop failed: ") + file);
}

// ---- Voices ----

// voice/V_Aki_001.ogg -> aki.
std::string VoiceCharaId(const std::string& file) {
  std::string part = AsciiToLower(file);
  if (const std::size_t slash = part.find_last_of("/\\"); slash != std::string::npos) part.erase(0, slash + 1);
  if (part.size() > 2 && part.starts_with("v_")) part.erase(0, 2);
  return part.substr(0, part.find('_'));
}

bool PlayPlainVoice(CommandContext& ctx, const std::string& file) {
  voicePlayedForLine = true;
  SERVICE(Backlog::SetPendingVoice, file, std::string());
  const bool ok = AcceptAssetName(ctx.name, file) && SERVICE(Sound::Voice::Play, file);
  if (ok) SERVICE(NotifyVoicePlayed, file);
  return ok;
}

bool VoiceCommand(CommandContext& ctx) {
  if (ctx.ArgCount() < 1) return ctx.Reply(false, "voice requires 1 argument (fileName)");
  const bool ok = PlayPlainVoice(ctx, ctx.Arg(0));
  return ctx.Reply(ok, (ok ? "voice ok: " : "voice failed: ") + ctx.Arg(0));
}

bool VoCommand(CommandContext& ctx) {
  if (ctx.ArgCount() < 1) return ctx.Reply(false, "vo requires 1 argument (fileName)");
  const std::string& file = ctx.Arg(0);
  g_voice_chara.clear();
  const std::string id = ctx.ArgCount() >= 2 ? ctx.LowerArg(1) : VoiceCharaId(file);
  // The backlog row of the coming line keeps its voice for a replay, also
  // when the character is muted now.
  SERVICE(Backlog::SetPendingVoice, file, id);
  if (!id.empty() && IsVoiceCharacterMuted(id)) return ctx.Reply(true, "vo muted: " + file);
  SERVICE(SetNextVoiceVolume, id.empty() ? 100 : VoiceCharacterVolumePercent(id));
  voicePlayedForLine = true;
  g_voice_chara = id;
  const bool ok = AcceptAssetName("vo", file) && SERVICE(Sound::Voice::Play, file);
  if (ok) {
    SERVICE(NotifyVoicePlayed, file);
    if (GetLipSyncAutoEnabled() && !id.empty()) SERVICE(StartLipSync, id);
  }
  return ctx.Reply(ok, (ok ? "vo ok: " : "vo failed: ") + file);
}

bool VoSyncCommand(CommandContext& ctx) {
  if (ctx.ArgCount() < 2) return ctx.Reply(false, "vo_sync requires at least 2 fileNames");
  std::vector<std::string> files;
  std::vector<int> volumes;
  std::string first_id;
  for (const ScriptArg& arg : ctx.call.args) {
    if (arg.text.empty() || !AcceptAssetName("vo_sync", arg.text)) continue;
    const std::string id = VoiceCharaId(arg.text);
    if (!id.empty() && IsVoiceCharacterMuted(id)) continue;
    if (files.empty()) first_id = id;
    files.push_back(arg.text);
    volumes.push_back(id.empty() ? 100 : VoiceCharacterVolumePercent(id));
  }
  if (files.empty()) return ctx.Reply(true, "vo_sync muted (all)");
  g_voice_chara = first_id;
  voicePlayedForLine = true;
  SERVICE(Backlog::SetPendingVoice, files[0], first_id);
  const bool ok = SERVICE(PlayVoiceSync, files, volumes);
  if (ok) {
    for (const std::string& file : files) SERVICE(NotifyVoicePlayed, file);
    if (GetLipSyncAutoEnabled() && !first_id.empty()) SERVICE(StartLipSync, first_id);
  }
  return ctx.OkFailed(ok);
}

bool VoPanCommand(CommandContext& ctx) {
  if (ctx.ArgCount() < 1) return ctx.Reply(false, "vo_pan requires 1 arg (pan) or 2 (fileName, pan)");
  if (ctx.ArgCount() == 1) {
    SERVICE(SetVoicePan, ctx.Int(0, 0));
    return ctx.Ok();
  }
  SERVICE(SetVoicePan, ctx.Int(1, 0));
  return ctx.OkFailed(PlayPlainVoice(ctx, ctx.Arg(0)));
}

bool StopVoiceCommand(CommandContext& ctx) {
  SERVICE(StopVoice);
  return ctx.Ok();
}

bool VoicePauseCommand(CommandContext& ctx) { return ctx.Reply(true, ctx.name + (SERVICE(PauseVoice) ? " ok" : " failed")); }

bool VoiceResumeCommand(CommandContext& ctx) {
  return ctx.Reply(true, ctx.name + (SERVICE(ResumeVoice) ? " ok" : " failed"));
}

// Waits in short slices until the voice ends or a quit is asked for; a
// click does not end the voice.
bool VoiceWaitCommand(CommandContext& ctx) {
  if (!SERVICE(IsVoicePlaying)) {
    if (ctx.name == "vo_wait" && !g_voice_chara.empty()) SERVICE(StopLipSync, g_voice_chara);
    return ctx.Ok();
  }
  const std::uint64_t start = NowMs();
  // A quit that arrives in the wait's pump ends the command at once.
  if (!ScenarioPlaybackWait([] { return SERVICE(IsVoicePlaying); })) {
    ctx.result.clear();
    return true;
  }
  if (ctx.name == "vo_wait") {
    if (!g_voice_chara.empty()) SERVICE(StopLipSync, g_voice_chara);
    DiagLog::Writef("[vo_wait] 終了 待ち=%llums 声の長さ=%dms\n", static_cast<unsigned long long>(NowMs() - start),
                    GetVoiceTotalMs());
  }
  return ctx.Ok();
}

bool VoiceVolumeCommand(CommandContext& ctx) {
  if (ctx.ArgCount() < 1) {
    return ctx.Reply(false, ctx.name == "voice_vol" ? "voice_vol requires 1 argument (volume)"
                                                    : "voicevolume requires 1 argument");
  }
  SERVICE(SetVoiceVolume, VolumeArg(ctx, 0));
  return ctx.Ok();
}

bool VoiceMuteCommand(CommandContext& ctx) {
  if (ctx.ArgCount() < 2) return ctx.Reply(false, "voice_mute requires 2 args (charaId, switch)");
  const bool muted = !IsDefaultWord(ctx.Arg(1)) && ctx.Int(1, 0) != 0;
  SERVICE(SetCharaVoiceMuted, ctx.LowerArg(0), muted);
  return ctx.Ok();
}

bool CharaVoiceVolumeCommand(CommandContext& ctx) {
  // Short of its two arguments the name is not taken as a command.
  if (ctx.ArgCount() < 2) {
    DebugLog("[シナリオ] 未知: " + ctx.call.method + " (行 " + std::to_string(ctx.call.line) + ")\n");
    ReportScenarioMistake(ctx.engine, ctx.call.line, "未知のシナリオコマンド: " + ctx.call.method,
                          "飛ばして次の行へ進みます");
    return ctx.Reply(false, "未知のシナリオコマンド: " + ctx.call.method);
  }
  SERVICE(SetCharaVoiceVolume, ctx.LowerArg(0), VolumeArg(ctx, 1));
  return ctx.Ok();
}

bool ConfVoiceDuckingCommand(CommandContext& ctx) {
  SERVICE(SetDuckingEnabled, true);
  SERVICE(SetDuckingLevel, ctx.Int(0, 70));
  return ctx.Ok();
}

bool DuckingCommand(CommandContext& ctx) {
  if (ctx.ArgCount() < 1) return ctx.Reply(false, "ducking requires at least 1 argument (enable)");
  const bool on = ctx.Int(0, 1) != 0;
  SERVICE(SetDuckingEnabled, on);
  if (on) {
    SERVICE(SetDuckingLevel, std::clamp(ctx.Int(1, 30), 0, 100));
    SERVICE(SetDuckingFades, std::max(0, ctx.Int(2, 500)), std::max(0, ctx.Int(3, 800)));
  }
  return ctx.Reply(true, on ? "ducking enabled" : "ducking disabled");
}

constexpr std::array<ScenarioCommandEntry, 38> kSoundCommands = {{
    // args: file: text; answer: "playsound: <file>"; does: plays the file as the music
    {"playsound", &PlaySoundCommand},
    // args: file: text, fadeMs: int = 0, loopStart: text = none, loopEnd: text = none; options "loopstart=",
    //   "loopend=", "keep="; answer: "bgm ok: <file>", "bgm keep (same track): <file>", or "bgm failed: <file>"; does:
    //   plays the music, fading in over fadeMs; the loop points loop it between them; the music already playing is kept
    //   when keep says so
    {"bgm", &BgmCommand},
    // args: file: text, fadeMs: int = 0, loopStart: text = none, loopEnd: text = none; answer: as bgm; does: as bgm
    {"bgm_play", &BgmCommand},
    // args: fadeMs: int = 0; answer: "bgm_stop ok"; does: stops the music, fading it out over fadeMs first (and waiting
    //   for it)
    {"bgm_stop", &BgmStopCommand},
    // args: none; answer: "bgm_pause ok"; does: pauses the music
    {"bgm_pause", &PauseBgmCommand},
    // args: none; answer: "bgm_resume ok"; does: resumes the paused music
    {"bgm_resume", &ResumeBgmCommand},
    // args: pan: int = 0; answer: "bgm_pan ok"; does: the music's pan, -100 left to 100 right
    {"bgm_pan", &BgmPanCommand},
    // args: none; answer: "stopbgm ok"; does: stops the music
    {"stopbgm", &StopBgmCommand},
    // args: none; answer: "pausebgm ok"; does: as bgm_pause
    {"pausebgm", &PauseBgmCommand},
    // args: none; answer: "resumebgm ok"; does: as bgm_resume
    {"resumebgm", &ResumeBgmCommand},
    // args: volume: int = 100, fadeMs: int = 0; answer: "bgm_vol ok"; does: the music's volume ("default" is 100),
    //   changed over fadeMs
    {"bgm_vol", &BgmVolCommand},
    // args: volume: int = 100; answer: "bgmvolume ok"; does: the music's volume ("default" is 100)
    {"bgmvolume", &BgmVolumeCommand},
    // args: volume: int = 100, durationMs: int = 1000; answer: "bgmfade ok"; does: changes the music's volume over the
    //   time, without waiting
    {"bgmfade", &BgmFadeCommand},
    // args: loop: bool = true; answer: "setbgmloop ok"; does: whether the music starts again at its end
    {"setbgmloop", &SetBgmLoopCommand},
    // args: channel: int = none, file: text, loop: int = 0; answer: "se ok: <file>", or "se failed: <file>"; does:
    //   plays the sound effect; loop not 0 repeats it
    {"se", &SeCommand},
    // args: file: text, or channel: int, file: text, loop: int = 0; answer: "se_play ok: <file>", or "se_play failed:
    //   <file>"; does: as se
    {"se_play", &SePlayCommand},
    // args: fadeMs: int = 0; answer: "se_stop ok"; does: stops every sound effect, fading them out over fadeMs first
    //   (and waiting for it)
    {"se_stop", &SeStopCommand},
    // args: none; answer: "stopse ok"; does: stops every sound effect
    {"stopse", &StopSeCommand},
    // args: slot: int = 0; answer: "sestop ok"; does: stops the sound effect in the slot
    {"sestop", &SeSlotStopCommand},
    // args: pan: int, or file: text, pan: int; answer: "se_pan ok", or "se_pan failed"; does: the pan of the sound
    //   effects, or of the one playing that file, -100 left to 100 right
    {"se_pan", &SePanCommand},
    // args: volume: int = 100; answer: "se_vol ok"; does: the sound effects' volume
    {"se_vol", &SeVolCommand},
    // args: volume: int = 100; answer: "sevolume ok"; does: as se_vol
    {"sevolume", &SeVolCommand},
    // args: file: text; option "keep="; answer: "seloop ok: <file>", "seloop keep (same loop): <file>", or "seloop
    //   failed: <file>"; does: plays the sound effect over and over until it is stopped; one already looping is kept
    //   when keep says so
    {"seloop", &SeLoopCommand},
    // args: file: text; answer: "voice ok: <file>", or "voice failed: <file>"; does: plays the voice
    {"voice", &VoiceCommand},
    // args: file: text, character: text = none; answer: "vo ok: <file>", "vo muted: <file>", or "vo failed: <file>";
    //   does: plays the voice, as the character's when one is named (its lips move; a character muted by voice_mute
    //   or VoiceCharacter.setMuted stays silent, and the volumes of voice_volume and VoiceCharacter.setVolume
    //   multiply, also when the backlog plays the line's voice again)
    {"vo", &VoCommand},
    // args: files: text, two or more; answer: "vo_sync ok", "vo_sync failed", or "vo_sync muted (all)"; does: plays the
    //   voices together, each at its character's volume, leaving out those of muted characters (as vo)
    {"vo_sync", &VoSyncCommand},
    // args: pan: int, or file: text, pan: int; answer: "vo_pan ok", or "vo_pan failed"; does: the voice's pan, -100
    //   left to 100 right
    {"vo_pan", &VoPanCommand},
    // args: none; answer: "stopvoice ok"; does: stops the voice
    {"stopvoice", &StopVoiceCommand},
    // args: none; answer: "voice_pause ok", or "voice_pause failed"; does: pauses the voice
    {"voice_pause", &VoicePauseCommand},
    // args: none; answer: "voice_resume ok", or "voice_resume failed"; does: resumes the paused voice
    {"voice_resume", &VoiceResumeCommand},
    // args: none; answer: "voice_wait ok"; does: waits until the voice has ended
    {"voice_wait", &VoiceWaitCommand},
    // args: none; answer: "vo_wait ok"; does: waits until the voice has ended, then stops the lips of its character
    {"vo_wait", &VoiceWaitCommand},
    // args: volume: int = 100; answer: "voicevolume ok"; does: as voice_vol
    {"voicevolume", &VoiceVolumeCommand},
    // args: volume: int = 100; answer: "voice_vol ok"; does: the voices' volume
    {"voice_vol", &VoiceVolumeCommand},
    // args: character: text, mute: bool; answer: "voice_mute ok"; does: silences or unsilences the character's voice
    {"voice_mute", &VoiceMuteCommand},
    // args: character: text, volume: int = 100; answer: "voice_volume ok"; does: the character's own voice volume
    //   ("default" is 100); without both arguments the line is no command
    {"voice_volume", &CharaVoiceVolumeCommand},
    // args: level: int = 70; answer: "conf_voice_ducking ok"; does: the percent of its volume that the music keeps
    //   while a voice plays
    {"conf_voice_ducking", &ConfVoiceDuckingCommand},
    // args: enable: int = 1, level: int = 30, downMs: int = 500, upMs: int = 800; answer: "ducking enabled", or
    //   "ducking disabled"; does: whether the music goes down to level percent while a voice plays, and how fast it
    //   goes down and back up
    {"ducking", &DuckingCommand},
}};

// Object-qualified calls, compared as written.
constexpr std::array<ObjectCommandEntry, 3> kSoundObjectCommands = {{
    // args: path: text; answer: "Sound.play: <path>"; does: plays the file as the music
    {"Sound", "play", &SoundObjectPlay},
    // args: none; answer: "Sound.stop"; does: stops the music
    {"Sound", "stop", &SoundObjectStop},
    // args: none; answer: "Sound.pause"; does: pauses the music
    {"Sound", "pause", &SoundObjectPause},
}};

}  // namespace

std::span<const ScenarioCommandEntry> SoundCommands() { return kSoundCommands; }
std::span<const ObjectCommandEntry> SoundObjectCommands() { return kSoundObjectCommands; }

}  // namespace torvex
