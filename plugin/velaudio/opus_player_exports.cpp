// OpusPlayer_* exports, Opus_DecodeMemoryToPcm16 / Opus_FreePcm16 and the
// Opus family's diagnostic exports. A handle is the player's address; a null
// handle answers the failure value. Nothing thrown inside leaves the library.
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "platform/debug_output.h"
#include "plugin/include/velaudio.h"
#include "plugin/velaudio/exports.h"
#include "plugin/velaudio/opus_player.h"
#include "plugin/velaudio/simd_level.h"

using velaudio::OpusDecoder;
using velaudio::OpusPlayer;

using velaudio::Guard;
using velaudio::GuardVoid;

namespace {

// The cast undoes the one in OpusPlayer_Create and checks nothing. Callers test for null first,
// and a handle must not be used after OpusPlayer_Destroy.
OpusPlayer* P(OpusPlayerHandle* h) { return reinterpret_cast<OpusPlayer*>(h); }

// One buffer per getter and thread keeps the returned pointers valid without the caller freeing
// them. A title stays readable while the artist is fetched, but the next OpusPlayer_GetTitle on
// the same thread overwrites it, and the text ends with the thread.
thread_local std::u16string t_title, t_artist, t_album, t_comment;
thread_local std::string t_opus_player_dump, t_opus_player_debug, t_opus_pcm_debug, t_opus_all_debug;

// Copies the value into the caller's thread-local buffer and answers its c_str, so the result is
// an empty string and not null for a null handle or after an exception. As a copy, it also
// outlives the player. The plain function pointer accepts only lambdas without captures.
const char16_t* Text(std::u16string* buffer, OpusPlayerHandle* h, std::u16string (*get)(const OpusPlayer&)) {
  try {
    *buffer = h ? get(*P(h)) : std::u16string();
  } catch (...) {
    buffer->clear();
  }
  return buffer->c_str();
}

}  // namespace

extern "C" {

VELAUDIO_EXPORT OpusPlayerHandle* OpusPlayer_Create(void) {
  // The nothrow form gives null when the memory for the player cannot be had, but an exception
  // from the constructor would still come through; Guard turns that into the same null answer.
  return Guard<OpusPlayerHandle*>(nullptr,
                                  [] { return reinterpret_cast<OpusPlayerHandle*>(new (std::nothrow) OpusPlayer()); });
}

VELAUDIO_EXPORT void OpusPlayer_Destroy(OpusPlayerHandle* h) {
  if (h) GuardVoid([&] { delete P(h); });
}

VELAUDIO_EXPORT int OpusPlayer_LoadFile(OpusPlayerHandle* h, const char16_t* path) {
  if (!h || !path) return 0;
  return Guard(0, [&] { return P(h)->Load(std::u16string(path)) ? 1 : 0; });
}

VELAUDIO_EXPORT int OpusPlayer_LoadFromMemory(OpusPlayerHandle* h, const void* data, int64_t size) {
  // The size arrives signed and is tested before the cast: -1 would otherwise become the largest
  // size_t and pass for a huge buffer.
  if (!h || !data || size <= 0) return 0;
  return Guard(0, [&] { return P(h)->LoadFromMemory(data, static_cast<std::size_t>(size)) ? 1 : 0; });
}

VELAUDIO_EXPORT int OpusPlayer_Play(OpusPlayerHandle* h) {
  if (!h) return 0;
  return Guard(0, [&] { return P(h)->Play() ? 1 : 0; });
}

VELAUDIO_EXPORT void OpusPlayer_Stop(OpusPlayerHandle* h) {
  if (h) GuardVoid([&] { P(h)->Stop(); });
}

VELAUDIO_EXPORT int OpusPlayer_Pause(OpusPlayerHandle* h, int pause) {
  if (!h) return 0;
  // Passes on the int from Pause as it is, where the neighbouring calls reduce a bool to 1 or 0.
  // Any non-zero argument means pause.
  return Guard(0, [&] { return P(h)->Pause(pause != 0); });
}

// Follows the single state kPlaying, so the answer is 0 while the player reports seeking or
// fading.
VELAUDIO_EXPORT int OpusPlayer_IsPlaying(OpusPlayerHandle* h) { return h && P(h)->IsPlaying() ? 1 : 0; }
VELAUDIO_EXPORT int OpusPlayer_IsPaused(OpusPlayerHandle* h) { return h && P(h)->IsPaused() ? 1 : 0; }

VELAUDIO_EXPORT int OpusPlayer_SeekMs(OpusPlayerHandle* h, int64_t ms) {
  if (!h) return 0;
  return Guard(0, [&] { return P(h)->SeekMs(ms) ? 1 : 0; });
}

VELAUDIO_EXPORT int64_t OpusPlayer_GetPositionMs(OpusPlayerHandle* h) { return h ? P(h)->GetPositionMs() : 0; }
VELAUDIO_EXPORT int64_t OpusPlayer_GetTotalMs(OpusPlayerHandle* h) { return h ? P(h)->decoder().TotalMs() : 0; }
VELAUDIO_EXPORT int64_t OpusPlayer_GetTotalSamples(OpusPlayerHandle* h) {
  return h ? P(h)->decoder().TotalSamples() : 0;
}
// Opus decodes at 48 kHz here whatever the source was recorded at, so the rate is a constant and
// is answered even before a load.
VELAUDIO_EXPORT int OpusPlayer_GetSampleRate(OpusPlayerHandle* h) { return h ? 48000 : 0; }
VELAUDIO_EXPORT int OpusPlayer_GetChannels(OpusPlayerHandle* h) { return h ? P(h)->decoder().Channels() : 0; }
VELAUDIO_EXPORT int OpusPlayer_GetBitrate(OpusPlayerHandle* h) { return h ? P(h)->decoder().Bitrate() : 0; }

// The 1 only says that the handle was not null, since SetLoop has no result to pass on. The other
// setters that return a constant 1 follow the same rule.
VELAUDIO_EXPORT int OpusPlayer_SetLoop(OpusPlayerHandle* h, int loop) {
  if (!h) return 0;
  P(h)->SetLoop(loop != 0);
  return 1;
}

VELAUDIO_EXPORT int OpusPlayer_SetLoopPoints(OpusPlayerHandle* h, int64_t start_frame, int64_t end_frame) {
  if (!h) return 0;
  return Guard(0, [&] { return P(h)->SetLoopPoints(start_frame, end_frame) ? 1 : 0; });
}

// Acts on the same RepeatSegmentController as OpusPlayer_SetLoopRangeSamples and
// OpusPlayer_SetRepeatSegment, so the three share one segment and OpusPlayer_ClearRepeatSegment
// ends it however it was set. OpusPlayer_SetLoopPoints takes another way, through the player.
VELAUDIO_EXPORT int OpusPlayer_SetLoopRangeMs(OpusPlayerHandle* h, int a_ms, int b_ms) {
  if (!h) return 0;
  P(h)->repeat_segment().SetMs(a_ms, b_ms);
  return 1;
}

VELAUDIO_EXPORT int OpusPlayer_SetLoopRangeSamples(OpusPlayerHandle* h, int64_t a_frame, int64_t b_frame) {
  if (!h) return 0;
  P(h)->repeat_segment().SetFrames(a_frame, b_frame);
  return 1;
}

VELAUDIO_EXPORT void OpusPlayer_SetRepeatSegment(OpusPlayerHandle* h, int a_ms, int b_ms) {
  if (h) P(h)->repeat_segment().SetMs(a_ms, b_ms);
}

VELAUDIO_EXPORT void OpusPlayer_ClearRepeatSegment(OpusPlayerHandle* h) {
  if (h) P(h)->repeat_segment().Clear();
}

VELAUDIO_EXPORT int OpusPlayer_EnableSeamlessLoop(OpusPlayerHandle* h, int enable) {
  if (!h) return 0;
  P(h)->EnableSeamlessLoop(enable != 0);
  return 1;
}

VELAUDIO_EXPORT int OpusPlayer_SetVolume(OpusPlayerHandle* h, float volume) {
  if (!h) return 0;
  P(h)->SetVolume(volume);
  return 1;
}

VELAUDIO_EXPORT float OpusPlayer_GetVolume(OpusPlayerHandle* h) { return h ? P(h)->volume() : 0.0f; }

VELAUDIO_EXPORT int OpusPlayer_SetMute(OpusPlayerHandle* h, int mute) {
  if (!h) return 0;
  P(h)->SetMute(mute != 0);
  return 1;
}

VELAUDIO_EXPORT int OpusPlayer_IsMuted(OpusPlayerHandle* h) { return h && P(h)->muted() ? 1 : 0; }

VELAUDIO_EXPORT int OpusPlayer_SetPan(OpusPlayerHandle* h, float pan) {
  if (!h) return 0;
  GuardVoid([&] { P(h)->SetPan(pan); });
  return 1;
}

VELAUDIO_EXPORT float OpusPlayer_GetPan(OpusPlayerHandle* h) { return h ? P(h)->pan() : 0.0f; }

// Equal to OpusPlayer_SetPlaybackRateHQ with type 0.
VELAUDIO_EXPORT int OpusPlayer_SetPlaybackRate(OpusPlayerHandle* h, float rate) {
  if (!h) return 0;
  P(h)->SetPlaybackRate(rate, 0);
  return 1;
}

VELAUDIO_EXPORT int OpusPlayer_SetPlaybackRateHQ(OpusPlayerHandle* h, float rate, int type) {
  if (!h) return 0;
  P(h)->SetPlaybackRate(rate, type);
  return 1;
}

// A null handle answers 1.0, the neutral rate, and not 0, so a caller who multiplies or divides by
// the result gets an unchanged value.
VELAUDIO_EXPORT float OpusPlayer_GetPlaybackRate(OpusPlayerHandle* h) {
  return h ? P(h)->rate_controller().rate() : 1.0f;
}

VELAUDIO_EXPORT int OpusPlayer_SetTempoPitch(OpusPlayerHandle* h, float tempo, float semitones) {
  if (!h) return 0;
  P(h)->SetTempoPitch(tempo, semitones);
  return 1;
}

VELAUDIO_EXPORT int OpusPlayer_StartFadeIn(OpusPlayerHandle* h, int ms) {
  if (!h) return 0;
  P(h)->StartFadeIn(ms);
  return 1;
}

VELAUDIO_EXPORT int OpusPlayer_StartFadeOut(OpusPlayerHandle* h, int ms) {
  if (!h) return 0;
  P(h)->StartFadeOut(ms);
  return 1;
}

VELAUDIO_EXPORT float OpusPlayer_GetLevel(OpusPlayerHandle* h) {
  return h ? Guard(0.0f, [&] { return P(h)->GetLevel(); }) : 0.0f;
}

VELAUDIO_EXPORT void OpusPlayer_SetCallbacks(OpusPlayerHandle* h, OpusCallbackFn on_started, OpusCallbackFn on_stopped,
                                             OpusCallbackFn on_end_of_stream, OpusCueCallbackFn on_cue_point,
                                             void* user) {
  if (h) P(h)->SetCallbacks(on_started, on_stopped, on_end_of_stream, on_cue_point, user);
}

VELAUDIO_EXPORT int OpusPlayer_AddCuePoint(OpusPlayerHandle* h, int ms, int id) {
  if (!h) return 0;
  return Guard(0, [&] { return P(h)->AddCuePoint(ms, id) ? 1 : 0; });
}

VELAUDIO_EXPORT void OpusPlayer_ClearCuePoints(OpusPlayerHandle* h) {
  if (h) P(h)->ClearCuePoints();
}

VELAUDIO_EXPORT void OpusPlayer_SetTryExclusive(OpusPlayerHandle* h, int try_exclusive) {
  if (h) GuardVoid([&] { P(h)->SetTryExclusive(try_exclusive != 0); });
}

VELAUDIO_EXPORT const char16_t* OpusPlayer_GetTitle(OpusPlayerHandle* h) {
  // The key carries its equals sign, so the text differs from that of a longer name such as
  // TITLESORT=.
  return Text(&t_title, h, [](const OpusPlayer& p) { return p.TagValue(u"TITLE="); });
}

VELAUDIO_EXPORT const char16_t* OpusPlayer_GetArtist(OpusPlayerHandle* h) {
  return Text(&t_artist, h, [](const OpusPlayer& p) { return p.TagValue(u"ARTIST="); });
}

VELAUDIO_EXPORT const char16_t* OpusPlayer_GetAlbum(OpusPlayerHandle* h) {
  return Text(&t_album, h, [](const OpusPlayer& p) { return p.TagValue(u"ALBUM="); });
}

// Repeats the pattern of Text by hand because a lambda that captures index cannot be turned into
// the plain function pointer Text takes.
VELAUDIO_EXPORT const char16_t* OpusPlayer_GetComment(OpusPlayerHandle* h, int index) {
  try {
    t_comment = h ? P(h)->Comment(index) : std::u16string();
  } catch (...) {
    t_comment.clear();
  }
  return t_comment.c_str();
}

VELAUDIO_EXPORT int64_t OpusPlayer_GetCommentCount(OpusPlayerHandle* h) { return h ? P(h)->CommentCount() : 0; }

VELAUDIO_EXPORT const char* OpusPlayer_DumpState(OpusPlayerHandle* h) {
  if (!h) return "OpusPlayer { null }";
  try {
    t_opus_player_dump = P(h)->DumpState();
  } catch (...) {
    t_opus_player_dump.clear();
  }
  return t_opus_player_dump.c_str();
}

// Decodes a whole stream into one malloc'd block, which the caller releases with Opus_FreePcm16. A
// bad argument returns 0 with the outputs untouched; past that check they are zeroed first, so a
// later failure leaves a null pointer and zero counts.
VELAUDIO_EXPORT int Opus_DecodeMemoryToPcm16(const void* data, uint64_t size, int16_t** pcm, int* frames,
                                             int* channels, int* sample_rate) {
  if (!data || !pcm || !frames || !channels || !sample_rate || size == 0) return 0;
  *pcm = nullptr;
  *sample_rate = 0;
  *channels = 0;
  *frames = 0;
  return Guard(0, [&] {
    OpusDecoder decoder;
    if (!decoder.LoadFromMemory(data, static_cast<std::size_t>(size))) return 0;
    const int c = decoder.Channels();
    if (c <= 0) return 0;
    std::vector<std::int16_t> result, chunk;
    // Each pass asks for at most one second, 48000 frames times the channel count. The pass limit
    // ends the loop even if the decoder does not report its end, and an empty chunk or a failed
    // Decode stops it too, keeping what was decoded so far.
    for (int i = 0; i < 100000 && !decoder.IsEndReached(); ++i) {
      if (!decoder.Decode(&chunk, static_cast<std::size_t>(c) * 48000) || chunk.empty()) break;
      result.insert(result.end(), chunk.begin(), chunk.end());
    }
    // The division drops an incomplete last frame: 5 stereo samples give 2 frames, and the copy
    // below then takes 2 * 2 * 2 = 8 bytes.
    const std::size_t f = result.size() / static_cast<std::size_t>(c);
    // The frame count goes out as an int: a stream longer than that (over
    // twelve hours) is refused rather than reported short.
    if (f == 0 || f > static_cast<std::size_t>(INT_MAX)) return 0;
    // Taken with malloc because Opus_FreePcm16 uses free; the two have to stay a pair. The outputs
    // are filled in after the copy, when nothing can fail any more.
    auto* buffer = static_cast<int16_t*>(std::malloc(f * static_cast<std::size_t>(c) * sizeof(int16_t)));
    if (buffer == nullptr) return 0;
    std::memcpy(buffer, result.data(), f * static_cast<std::size_t>(c) * sizeof(int16_t));
    *pcm = buffer;
    *frames = static_cast<int>(f);
    *channels = c;
    *sample_rate = 48000;
    return 1;
  });
}

// Gives the block back to the C runtime that allocated it, which may not be the caller's own. Null
// is allowed, as for free.
VELAUDIO_EXPORT void Opus_FreePcm16(int16_t* pcm) { std::free(pcm); }

// Keeps its text apart from that of OpusPlayer_DumpState, so neither call overwrites the other's
// result. If DumpState throws, the buffer still holds the text of the last call on this thread, or
// is empty.
VELAUDIO_EXPORT const char* Opus_DebugPlayerState(OpusPlayerHandle* h) {
  if (!h) return "null";
  try {
    t_opus_player_debug = P(h)->DumpState();
    torvex::DebugOutA(t_opus_player_debug.c_str());
    torvex::DebugOutA("\n");
  } catch (...) {
  }
  return t_opus_player_debug.c_str();
}

VELAUDIO_EXPORT const char* Opus_DebugPcmState(OpusPlayerHandle* h) {
  if (!h) return "null";
  try {
    t_opus_pcm_debug = P(h)->output().DumpState();
  } catch (...) {
  }
  return t_opus_pcm_debug.c_str();
}

VELAUDIO_EXPORT const char* Opus_DebugDumpAll(OpusPlayerHandle* h) {
  if (!h) return "null";
  try {
    // The text is put together in a temporary and assigned at the end, so an exception on the way
    // leaves the earlier dump whole.
    t_opus_all_debug = "=== OpusPlayer DumpAll ===\n" + P(h)->DumpState() + "\n=== PCM ===\n" + P(h)->output().DumpState() +
                  "\n=== SIMD ===\n" + velaudio::CpuDispatcherDump() + "\n";
    torvex::DebugOutA(t_opus_all_debug.c_str());
  } catch (...) {
  }
  return t_opus_all_debug.c_str();
}

VELAUDIO_EXPORT void Opus_SetForceUnityRate(OpusPlayerHandle* h, int enable) {
  if (h) P(h)->set_force_unity_rate(enable != 0);
}

}  // extern "C"
