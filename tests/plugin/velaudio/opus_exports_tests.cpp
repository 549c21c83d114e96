// The Opus player family, crossfaders, sound-effect pools, encoders, Ogg
// writers and diagnostics through dlopen of libvelaudio.so, on SDL's dummy
// audio driver. Our encoders' output is checked by ogginfo and opusinfo.
#include <dlfcn.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cmath>
#include <filesystem>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "platform/text.h"
#include "plugin/include/velaudio.h"
#include "plugin/velaudio/opus_decoder.h"
#include "tests/plugin/velaudio/media_tools.h"

namespace velaudio::test {
namespace {

// The static opens the library once, on first use; SetUpTestSuite checks the result. RTLD_NOW
// makes unresolved symbols fail here instead of at a later call, and RTLD_LOCAL keeps the exports
// out of the global scope, so tests reach them by dlsym on this handle.
void* Lib() {
  static void* handle = dlopen(VELAUDIO_LIBRARY, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  return handle;
}

// Declares a local function pointer that hides the header's function of the same name. decltype
// takes the type from the public header without needing the symbol at link time. A missing export
// gives a null pointer; EveryExportIsPresent is the test that reports it by name.
#define BIND(name) auto name = reinterpret_cast<decltype(&::name)>(dlsym(Lib(), #name))

std::string ReadText(const std::string& path) {
  const auto bytes = ReadBytes(path);
  return std::string(bytes.begin(), bytes.end());
}

// The media files are made once for the suite, as encoding them per test would be slow. Tests also
// write their results into the shared folder, so output names must differ between tests.
class OpusExportsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    s_dir = new TempDir();
    // 480000 frames at 48 kHz are 10 s, long enough that a sound is still playing while a test
    // makes its next calls.
    ASSERT_TRUE(MakeSineOpus(s_dir->File("a.opus"), 2, 480000));
    ASSERT_TRUE(MakeSineOpus(s_dir->File("b.opus"), 1, 480000));
    // Three channels and a loop tag: DecodeMemoryToPcm16 uses this file to check that the tag does
    // not lengthen the result.
    ASSERT_TRUE(MakeSineOpus(s_dir->File("three.opus"), 3, 30000, {"LOOPSTART=1000"}));
    ASSERT_TRUE(MakeSineOgg(s_dir->File("a.ogg"), 48000, 2, 480000));
    // Also 10 s, at the other rate: 441000 / 44100.
    ASSERT_TRUE(MakeSineOgg(s_dir->File("b.ogg"), 44100, 2, 441000));
    ASSERT_NE(Lib(), nullptr) << dlerror();
  }
  static void TearDownTestSuite() {
    delete s_dir;
    s_dir = nullptr;
  }
  // Returns a temporary; a c_str() taken from it inside a call's argument list lives until that
  // full expression ends.
  static std::u16string Path(const std::string& name) { return torvex::Utf8ToWide(s_dir->File(name)); }
  static TempDir* s_dir;
};

TempDir* OpusExportsTest::s_dir = nullptr;

// Looks names up as strings, so a lost export shows as a test failure with its name, not as a link
// error or a crash in another test.
TEST_F(OpusExportsTest, EveryExportIsPresent) {
  const char* names[] = {
      "OpusPlayer_Create", "OpusPlayer_Destroy", "OpusPlayer_LoadFile", "OpusPlayer_LoadFromMemory",
      "OpusPlayer_Play", "OpusPlayer_Stop", "OpusPlayer_Pause", "OpusPlayer_IsPlaying", "OpusPlayer_IsPaused",
      "OpusPlayer_SeekMs", "OpusPlayer_GetPositionMs", "OpusPlayer_GetTotalMs", "OpusPlayer_GetTotalSamples",
      "OpusPlayer_GetSampleRate", "OpusPlayer_GetChannels", "OpusPlayer_GetBitrate", "OpusPlayer_SetLoop",
      "OpusPlayer_SetLoopPoints", "OpusPlayer_SetLoopRangeMs", "OpusPlayer_SetLoopRangeSamples",
      "OpusPlayer_SetRepeatSegment", "OpusPlayer_ClearRepeatSegment", "OpusPlayer_EnableSeamlessLoop",
      "OpusPlayer_SetVolume", "OpusPlayer_GetVolume", "OpusPlayer_SetMute", "OpusPlayer_IsMuted",
      "OpusPlayer_SetPan", "OpusPlayer_GetPan", "OpusPlayer_SetPlaybackRate", "OpusPlayer_SetPlaybackRateHQ",
      "OpusPlayer_GetPlaybackRate", "OpusPlayer_SetTempoPitch", "OpusPlayer_StartFadeIn", "OpusPlayer_StartFadeOut",
      "OpusPlayer_GetLevel", "OpusPlayer_SetCallbacks", "OpusPlayer_AddCuePoint", "OpusPlayer_ClearCuePoints",
      "OpusPlayer_SetTryExclusive", "OpusPlayer_GetTitle", "OpusPlayer_GetArtist", "OpusPlayer_GetAlbum",
      "OpusPlayer_GetComment", "OpusPlayer_GetCommentCount", "OpusPlayer_DumpState", "Opus_DecodeMemoryToPcm16",
      "Opus_FreePcm16", "Vorbis_DebugPlayerState", "Opus_DebugPlayerState", "Vorbis_DebugPcmState",
      "Opus_DebugPcmState", "Vorbis_DebugDumpAll", "Opus_DebugDumpAll", "Vorbis_SetForceUnityRate",
      "Opus_SetForceUnityRate", "VorbisEncoder_Create", "OpusEncoder_Create", "VorbisEncoder_Destroy",
      "OpusEncoder_Destroy", "VorbisEncoder_GetHeaders", "OpusEncoder_GetHeaders", "VorbisEncoder_EncodeFrame",
      "OpusEncoder_EncodeFrame", "VorbisEncoder_PollPacket", "VorbisEncoder_Flush", "OpusEncoder_PollPacket",
      "OpusEncoder_Flush", "VorbisEncoder_Finish", "OpusEncoder_Finish", "VorbisEncoder_FreeBuffer",
      "OpusEncoder_FreeBuffer", "VorbisEncoder_DumpState", "OpusEncoder_DumpState", "VorbisEncoder_GetLastError",
      "Vorbis_GetLastError", "OpusEncoder_GetLastError", "Opus_GetLastError", "Vorbis_WriteOggFileFromPacketsW",
      "Opus_WriteOggFileFromPacketsW"};
  for (const char* name : names) EXPECT_NE(dlsym(Lib(), name), nullptr) << name;
  // Names are put together from parts, such as "Vorbis" + "Crossfade_" + "Play", so both families
  // must offer the same set.
  for (const char* family : {"Vorbis", "Opus"}) {
    for (const char* op : {"Create", "Destroy", "Play", "CrossfadeTo", "Stop", "Pause", "SetVolume", "GetVolume",
                           "IsPlaying", "IsCrossfading", "GetPositionMs"})
      EXPECT_NE(dlsym(Lib(), (std::string(family) + "Crossfade_" + op).c_str()), nullptr) << family << op;
    for (const char* op : {"Init", "Finalize", "Play", "Stop", "StopAll", "SetVolume", "GetVolume", "GetActiveCount"})
      EXPECT_NE(dlsym(Lib(), (std::string(family) + "SePool_" + op).c_str()), nullptr) << family << op;
  }
}

// Compares the whole-file decode with the decoder class and checks what becomes of the out-values
// on success, on a zero size and on junk.
TEST_F(OpusExportsTest, DecodeMemoryToPcm16) {
  // The signature a caller writes: every count out-value is an int.
  using DecodeFn = int (*)(const void*, uint64_t, int16_t**, int*, int*, int*);
  // Breaks the build if the public header's signature drifts from the one a caller would write by
  // hand.
  static_assert(std::is_same_v<decltype(&::Opus_DecodeMemoryToPcm16), DecodeFn>);
  const auto decode = reinterpret_cast<DecodeFn>(dlsym(Lib(), "Opus_DecodeMemoryToPcm16"));
  ASSERT_NE(decode, nullptr);
  BIND(Opus_FreePcm16);
  const auto bytes = ReadBytes(s_dir->File("three.opus"));
  int16_t* pcm = reinterpret_cast<int16_t*>(1);
  // A guard word right after the frame count must survive every call.
  struct {
    int frames;
    std::uint32_t guard;
  } out{7, 0xA5A5A5A5u};
  // The guard must touch the count: a 64-bit store into `frames` would then spill into it and be
  // caught.
  static_assert(offsetof(decltype(out), guard) == sizeof(int));
  int channels = 7, rate = 7;
  // A zero size is refused before any out-value is written, so the 7 survives; the junk call below
  // is refused later and zeroes them.
  EXPECT_EQ(decode(bytes.data(), 0, &pcm, &out.frames, &channels, &rate), 0);
  EXPECT_EQ(out.frames, 7);  // untouched
  ASSERT_EQ(decode(bytes.data(), bytes.size(), &pcm, &out.frames, &channels, &rate), 1);
  EXPECT_EQ(out.guard, 0xA5A5A5A5u);
  // This decoder is built into the test, so the expected length does not come from the export
  // being tested.
  OpusDecoder reference;
  ASSERT_TRUE(reference.LoadFromMemory(bytes.data(), bytes.size()));
  EXPECT_EQ(channels, 3);
  EXPECT_EQ(rate, 48000);
  EXPECT_EQ(out.frames, reference.TotalSamples());  // the loop tag does not repeat
  EXPECT_EQ(out.frames, 30000);
  Opus_FreePcm16(pcm);
  // Junk with a real size gets past the argument check and fails on opening. `pcm` still holds the
  // freed address here, so a null afterwards proves that the export wrote it.
  const std::vector<std::uint8_t> junk(300, 0x4f);
  EXPECT_EQ(decode(junk.data(), junk.size(), &pcm, &out.frames, &channels, &rate), 0);
  EXPECT_EQ(pcm, nullptr);
  EXPECT_EQ(out.frames, 0);
  EXPECT_EQ(out.guard, 0xA5A5A5A5u);
  EXPECT_EQ(channels, 0);
  // Freeing null must do nothing.
  Opus_FreePcm16(nullptr);
}

// One family's pool functions and a sound for it, so that a single test body covers both families.
struct PoolApi {
  int (*init)(int);
  void (*finalize)();
  int (*play)(const char16_t*, float);
  void (*stop)(int);
  int (*set_volume)(int, float);
  int (*active)();
  const char* file;
};

TEST_F(OpusExportsTest, SoundEffectPoolsOfBothFamilies) {
  BIND(OpusSePool_Init);
  BIND(OpusSePool_Finalize);
  BIND(OpusSePool_Play);
  BIND(OpusSePool_Stop);
  BIND(OpusSePool_SetVolume);
  BIND(OpusSePool_GetActiveCount);
  BIND(VorbisSePool_Init);
  BIND(VorbisSePool_Finalize);
  BIND(VorbisSePool_Play);
  BIND(VorbisSePool_Stop);
  BIND(VorbisSePool_SetVolume);
  BIND(VorbisSePool_GetActiveCount);
  // Each family has a pool of its own, so the second round starts without one too, whatever the
  // first round did.
  for (const PoolApi& api :
       {PoolApi{OpusSePool_Init, OpusSePool_Finalize, OpusSePool_Play, OpusSePool_Stop, OpusSePool_SetVolume,
                OpusSePool_GetActiveCount, "a.opus"},
        PoolApi{VorbisSePool_Init, VorbisSePool_Finalize, VorbisSePool_Play, VorbisSePool_Stop,
                VorbisSePool_SetVolume, VorbisSePool_GetActiveCount, "a.ogg"}}) {
    SCOPED_TRACE(api.file);
    EXPECT_EQ(api.play(Path(api.file).c_str(), 1.0f), -1);  // no pool yet
    // Two slots. Play answers the slot it used, so the calls below give 0, then 1, then -1 once
    // both are busy.
    ASSERT_EQ(api.init(2), 1);
    const std::u16string path = Path(api.file);
    EXPECT_EQ(api.play(nullptr, 1.0f), -1);
    EXPECT_EQ(api.play(u"", 1.0f), -1);
    // A file that cannot be opened must not use up a slot; the next play still gets slot 0.
    EXPECT_EQ(api.play(Path("missing.opus").c_str(), 1.0f), -1);
    EXPECT_EQ(api.play(path.c_str(), 1.0f), 0);
    EXPECT_EQ(api.play(path.c_str(), 0.5f), 1);
    // Relies on both 10 s sounds still playing; a shorter clip could end and free its slot.
    EXPECT_EQ(api.play(path.c_str(), 1.0f), -1);
    EXPECT_EQ(api.active(), 2);
    // Slot 7 lies outside the pool's 0 and 1.
    EXPECT_EQ(api.set_volume(7, 0.5f), 0);
    // Stopping frees the slot at once: slot 1 is still busy, so the next play must come back with
    // 0.
    api.stop(0);
    EXPECT_EQ(api.play(path.c_str(), 1.0f), 0);
    api.finalize();
    EXPECT_EQ(api.active(), 0);
    EXPECT_EQ(api.play(path.c_str(), 1.0f), -1);
  }
  // The family's FinalizeAll ends its pool as well.
  BIND(Opus_FinalizeAll);
  // The loop finalized the earlier pool, so Init starts a new one, this time with a single slot.
  ASSERT_EQ(OpusSePool_Init(1), 1);
  EXPECT_EQ(OpusSePool_Play(Path("a.opus").c_str(), 1.0f), 0);
  Opus_FinalizeAll();
  EXPECT_EQ(OpusSePool_GetActiveCount(), 0);
  EXPECT_EQ(OpusSePool_Play(Path("a.opus").c_str(), 1.0f), -1);
}

// One family's crossfader with handles typed as void*, so both handle types fit one table. The
// tables are filled by position, so the field order must match the initialisers.
struct FaderApi {
  void* (*create)();
  void (*destroy)(void*);
  int (*play)(void*, const char16_t*, int);
  int (*crossfade)(void*, const char16_t*, int, int);
  void (*stop)(void*, int);
  int (*is_playing)(void*);
  int (*is_crossfading)(void*);
  const char* first;
  const char* second;
};

// Takes a fader through play, a timed fade, a fade of length 0 and a stop, for both families.
TEST_F(OpusExportsTest, CrossfadeCycleOnTheDummyDriver) {
  const FaderApi apis[] = {
      {reinterpret_cast<void* (*)()>(dlsym(Lib(), "OpusCrossfade_Create")),
       reinterpret_cast<void (*)(void*)>(dlsym(Lib(), "OpusCrossfade_Destroy")),
       reinterpret_cast<int (*)(void*, const char16_t*, int)>(dlsym(Lib(), "OpusCrossfade_Play")),
       reinterpret_cast<int (*)(void*, const char16_t*, int, int)>(dlsym(Lib(), "OpusCrossfade_CrossfadeTo")),
       reinterpret_cast<void (*)(void*, int)>(dlsym(Lib(), "OpusCrossfade_Stop")),
       reinterpret_cast<int (*)(void*)>(dlsym(Lib(), "OpusCrossfade_IsPlaying")),
       reinterpret_cast<int (*)(void*)>(dlsym(Lib(), "OpusCrossfade_IsCrossfading")), "a.opus", "b.opus"},
      {reinterpret_cast<void* (*)()>(dlsym(Lib(), "VorbisCrossfade_Create")),
       reinterpret_cast<void (*)(void*)>(dlsym(Lib(), "VorbisCrossfade_Destroy")),
       reinterpret_cast<int (*)(void*, const char16_t*, int)>(dlsym(Lib(), "VorbisCrossfade_Play")),
       reinterpret_cast<int (*)(void*, const char16_t*, int, int)>(dlsym(Lib(), "VorbisCrossfade_CrossfadeTo")),
       reinterpret_cast<void (*)(void*, int)>(dlsym(Lib(), "VorbisCrossfade_Stop")),
       reinterpret_cast<int (*)(void*)>(dlsym(Lib(), "VorbisCrossfade_IsPlaying")),
       reinterpret_cast<int (*)(void*)>(dlsym(Lib(), "VorbisCrossfade_IsCrossfading")), "a.ogg", "b.ogg"}};
  for (const FaderApi& api : apis) {
    SCOPED_TRACE(api.first);
    void* h = api.create();
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(api.play(h, nullptr, 1), 0);
    ASSERT_EQ(api.play(h, Path(api.first).c_str(), 1), 1);
    EXPECT_EQ(api.is_playing(h), 1);
    // A fade to a missing file fails without marking the fader busy, or the next fade would be
    // refused.
    EXPECT_EQ(api.crossfade(h, Path("missing.opus").c_str(), 100, 1), 0);
    ASSERT_EQ(api.crossfade(h, Path(api.second).c_str(), 300, 1), 1);
    EXPECT_EQ(api.crossfade(h, Path(api.first).c_str(), 300, 1), 0);  // one at a time
    // The fade advances with playback on another thread, so its end is polled (up to 20 s) instead
    // of slept for.
    ASSERT_TRUE(WaitFor([&] { return api.is_crossfading(h) == 0; }));
    EXPECT_EQ(api.is_playing(h), 1);  // the new stream is current
    ASSERT_EQ(api.crossfade(h, Path(api.first).c_str(), 0, 1), 1);  // 1 ms
    ASSERT_TRUE(WaitFor([&] { return api.is_crossfading(h) == 0; }));
    // With 0 the stop takes effect before the call returns; the next line checks that without
    // waiting.
    api.stop(h, 0);
    EXPECT_EQ(api.is_playing(h), 0);
    api.destroy(h);
  }
}

// Checks the answers for null handles first, then loads, plays and dumps a mono file.
TEST_F(OpusExportsTest, PlayerThroughTheExports) {
  BIND(OpusPlayer_Create);
  BIND(OpusPlayer_Destroy);
  BIND(OpusPlayer_LoadFile);
  BIND(OpusPlayer_Play);
  BIND(OpusPlayer_IsPlaying);
  BIND(OpusPlayer_GetChannels);
  BIND(OpusPlayer_GetTotalMs);
  BIND(OpusPlayer_GetPlaybackRate);
  BIND(OpusPlayer_DumpState);
  BIND(Opus_DebugPcmState);
  BIND(Opus_DebugDumpAll);
  BIND(Vorbis_DebugPlayerState);
  // Null handles get a neutral value or a fixed text instead of a crash; callers may show these
  // strings, so they are compared exactly.
  EXPECT_EQ(OpusPlayer_GetPlaybackRate(nullptr), 1.0f);
  EXPECT_STREQ(OpusPlayer_DumpState(nullptr), "OpusPlayer { null }");
  EXPECT_STREQ(Opus_DebugPcmState(nullptr), "null");
  EXPECT_STREQ(Opus_DebugDumpAll(nullptr), "null");
  EXPECT_STREQ(Vorbis_DebugPlayerState(nullptr), "Vorbis_DebugPlayerState: null handle");
  OpusPlayerHandle* p = OpusPlayer_Create();
  ASSERT_NE(p, nullptr);
  ASSERT_EQ(OpusPlayer_LoadFile(p, Path("b.opus").c_str()), 1);
  EXPECT_EQ(OpusPlayer_GetChannels(p), 1);
  // 480000 frames / 48 per ms = 10000 ms.
  EXPECT_EQ(OpusPlayer_GetTotalMs(p), 10000);
  ASSERT_EQ(OpusPlayer_Play(p), 1);
  EXPECT_EQ(OpusPlayer_IsPlaying(p), 1);
  // Copied into a string, so the checks below do not depend on how long the library keeps its
  // text.
  const std::string all = Opus_DebugDumpAll(p);
  // rfind with start 0 can match at the front alone, which makes this a starts-with test.
  EXPECT_EQ(all.rfind("=== OpusPlayer DumpAll ===\nOpusPlayer {\n", 0), 0u);
  EXPECT_NE(all.find("\n=== SIMD ===\nCpuDispatcher { level="), std::string::npos);
  OpusPlayer_Destroy(p);
}

// Encodes one second, writes it with our Ogg writer and lets opusinfo judge the file. Then it
// feeds the writer bad input and checks the error text and that no file is left.
TEST_F(OpusExportsTest, OpusEncoderAndWriterMakeAFileOpusinfoAccepts) {
  BIND(OpusEncoder_Create);
  BIND(OpusEncoder_Destroy);
  BIND(OpusEncoder_GetHeaders);
  BIND(OpusEncoder_EncodeFrame);
  BIND(OpusEncoder_Finish);
  BIND(OpusEncoder_FreeBuffer);
  BIND(OpusEncoder_GetLastError);
  BIND(OpusEncoder_DumpState);
  BIND(OpusEncoder_PollPacket);
  BIND(Opus_WriteOggFileFromPacketsW);
  BIND(Opus_DecodeMemoryToPcm16);
  BIND(Opus_FreePcm16);

  // A refused Create returns null and leaves its reason in the last error, which the next
  // successful Create must clear to an empty string.
  EXPECT_EQ(OpusEncoder_Create(3, 48000, 64000, 2049, 20), nullptr);
  EXPECT_STREQ(OpusEncoder_GetLastError(), "invalid argument");
  // A bit rate of 0 and a last argument of 7 are accepted, and the encoder still takes 960-sample
  // frames below. The 44100 ends up in the header as the input rate.
  OpusEncoderHandle* e = OpusEncoder_Create(2, 44100, 0, 2049, 7);
  ASSERT_NE(e, nullptr);
  EXPECT_STREQ(OpusEncoder_GetLastError(), "");
  unsigned char *head = nullptr, *tags = nullptr;
  int head_size = 0, tags_size = 0;
  ASSERT_EQ(OpusEncoder_GetHeaders(e, &head, &head_size, &tags, &tags_size), 1);
  // OpusHead has 19 bytes: 8 magic, 1 version, 1 channel count, 2 pre-skip, 4 input rate, 2 gain,
  // 1 mapping family.
  ASSERT_EQ(head_size, 19);
  // 8 magic, 4 vendor length, 7 vendor text and 4 comment count make 23.
  ASSERT_EQ(tags_size, 23);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(head), 8), "OpusHead");
  // Little-endian rate at bytes 12 to 15: 44100 is 0xAC44, stored as 44 AC 00 00.
  EXPECT_EQ(head[12] | head[13] << 8 | head[14] << 16 | head[15] << 24, 44100);
  // The last four bytes are the comment count, here zero.
  EXPECT_EQ(std::vector<unsigned char>(tags + 19, tags + 23), std::vector<unsigned char>(4, 0));

  // Interleaved stereo: 960 samples per channel, 20 ms at 48 kHz, take 1920 floats.
  std::vector<float> frame(2 * 960);
  std::vector<unsigned char*> packets;
  std::vector<int> sizes;
  std::vector<int64_t> granules;
  for (int n = 0; n < 50; ++n) {
    // The phase runs on from frame to frame through n * 960 + i, so the sine has no jumps at frame
    // borders.
    for (int i = 0; i < 960; ++i)
      frame[2 * i] = frame[2 * i + 1] = 0.4f * static_cast<float>(std::sin(2 * 3.14159265 * 440 * (n * 960 + i) / 48000.0));
    unsigned char* packet = nullptr;
    int size = 0;
    int64_t granule = 0;
    ASSERT_EQ(OpusEncoder_EncodeFrame(e, frame.data(), 960, &packet, &size, &granule), 1);
    EXPECT_LE(size, 4000);
    // The granule is the running total of coded samples, this frame included: 960 after the first,
    // 48000 after the fiftieth.
    EXPECT_EQ(granule, 960 * (n + 1));
    // The packets now belong to the test and stay in use until the writer calls are over;
    // OpusEncoder_FreeBuffer releases them at the end.
    packets.push_back(packet);
    sizes.push_back(size);
    granules.push_back(granule);
  }
  EXPECT_NE(std::string(OpusEncoder_DumpState(e)).find("packetNo=50"), std::string::npos);
  unsigned char* bad = nullptr;
  int bad_size = 0;
  int64_t bad_granule = 0;
  // 1000 samples are no valid Opus frame length. The refusal must not move the encoder, so
  // granulePos is still 50 * 960 = 48000.
  EXPECT_EQ(OpusEncoder_EncodeFrame(e, frame.data(), 1000, &bad, &bad_size, &bad_granule), 0);
  EXPECT_STREQ(OpusEncoder_GetLastError(), "invalid argument");
  EXPECT_NE(std::string(OpusEncoder_DumpState(e)).find("granulePos=48000"), std::string::npos);
  // EncodeFrame already handed out a packet per call, so nothing is left in the queue.
  EXPECT_EQ(OpusEncoder_PollPacket(e, &bad, &bad_size, &bad_granule), 0);
  EXPECT_EQ(OpusEncoder_Finish(e), 1);

  const std::string out = s_dir->File("ours.opus");
  // The writer takes pointers to const bytes, and an array of plain pointers does not convert to
  // that, hence the copy.
  std::vector<const unsigned char*> ptrs(packets.begin(), packets.end());
  char error[64] = "untouched";
  ASSERT_EQ(Opus_WriteOggFileFromPacketsW(torvex::Utf8ToWide(out).c_str(), head, head_size, tags, tags_size,
                                          ptrs.data(), sizes.data(), 50, granules.data(), -1, error, sizeof error),
            1);
  // Success must not write to the error buffer, not even an empty string.
  EXPECT_STREQ(error, "untouched");
  const std::string report = s_dir->File("opusinfo.txt");
  EXPECT_EQ(RunTool({"opusinfo", out}, report), 0) << ReadText(report);
  // opusinfo's exit code alone is not relied on, so its report is searched for warnings too.
  EXPECT_EQ(ReadText(report).find("WARNING"), std::string::npos) << ReadText(report);
  const auto bytes = ReadBytes(out);
  int16_t* pcm = nullptr;
  int frames = 0;
  int channels = 0, rate = 0;
  ASSERT_EQ(Opus_DecodeMemoryToPcm16(bytes.data(), bytes.size(), &pcm, &frames, &channels, &rate), 1);
  EXPECT_EQ(channels, 2);
  // 48000 samples were coded and the pre-skip is taken off the front, so the bound is loose.
  EXPECT_GT(frames, 40000);
  Opus_FreePcm16(pcm);

  // A negative size at index 1: headers and earlier pages are written, then the file is deleted.
  const std::string failed = s_dir->File("failed.opus");
  std::vector<int> bad_sizes = {sizes[0], -5, sizes[2]};
  // Eight bytes hold seven characters and the terminator. The packet count of -1 below brings an
  // error text longer than that.
  char small[8];
  EXPECT_EQ(Opus_WriteOggFileFromPacketsW(torvex::Utf8ToWide(failed).c_str(), head, head_size, tags, tags_size,
                                          ptrs.data(), bad_sizes.data(), 3, nullptr, -1, error, sizeof error),
            0);
  EXPECT_STREQ(error, "invalid packet size at [1]: -5");
  EXPECT_FALSE(std::filesystem::exists(failed));
  EXPECT_EQ(Opus_WriteOggFileFromPacketsW(torvex::Utf8ToWide(failed).c_str(), head, head_size, tags, tags_size,
                                          ptrs.data(), sizes.data(), -1, nullptr, -1, small, sizeof small),
            0);
  EXPECT_STREQ(small, "invalid");  // cut to 7 bytes
  EXPECT_FALSE(std::filesystem::exists(failed));

  // The writer does not take over the buffers; packets and headers are freed one by one before the
  // encoder goes.
  for (unsigned char* p : packets) OpusEncoder_FreeBuffer(p);
  OpusEncoder_FreeBuffer(head);
  OpusEncoder_FreeBuffer(tags);
  OpusEncoder_Destroy(e);
}

// Checks that an explicit final sample count makes the file decode to exactly the samples put in,
// by opusfile, opusinfo and opusdec.
TEST_F(OpusExportsTest, OwnOpusFileDecodesToEverySampleWritten) {
  BIND(OpusEncoder_Create);
  BIND(OpusEncoder_Destroy);
  BIND(OpusEncoder_GetHeaders);
  BIND(OpusEncoder_EncodeFrame);
  BIND(OpusEncoder_FreeBuffer);
  BIND(Opus_WriteOggFileFromPacketsW);
  BIND(Opus_DecodeMemoryToPcm16);
  BIND(Opus_FreePcm16);
  // 52321 frames of a stereo sine: not a whole number of 20 ms packets.
  constexpr int kWritten = 52321;
  OpusEncoderHandle* e = OpusEncoder_Create(2, 48000, 96000, 2049, 20);
  ASSERT_NE(e, nullptr);
  unsigned char *head = nullptr, *tags = nullptr;
  int head_size = 0, tags_size = 0;
  ASSERT_EQ(OpusEncoder_GetHeaders(e, &head, &head_size, &tags, &tags_size), 1);
  // The pre-skip is the little-endian 16-bit value at bytes 10 and 11 of OpusHead; 312 would be
  // stored as 38 01.
  const int pre_skip = head[10] | head[11] << 8;
  ASSERT_GT(pre_skip, 0);
  // The encoder delays its input by the pre-skip: encode silence after the
  // input until the whole input has left the encoder.
  std::vector<float> input(2 * static_cast<std::size_t>(kWritten + pre_skip + 960), 0.0f);
  for (int i = 0; i < kWritten; ++i)
    input[2 * i] = input[2 * i + 1] = 0.4f * static_cast<float>(std::sin(2 * 3.14159265 * 440 * i / 48000.0));
  std::vector<unsigned char*> packets;
  std::vector<int> sizes;
  std::vector<int64_t> granules;
  // Stops once the input and the delay are both covered. With a pre-skip of 312 that is 52633
  // samples, so 55 frames or 52800 samples. The last frame reaches less than 960 past that end,
  // which the extra 960 in the buffer allows for.
  for (int at = 0; at < kWritten + pre_skip; at += 960) {
    unsigned char* packet = nullptr;
    int size = 0;
    int64_t granule = 0;
    ASSERT_EQ(OpusEncoder_EncodeFrame(e, input.data() + 2 * static_cast<std::size_t>(at), 960, &packet, &size, &granule),
              1);
    packets.push_back(packet);
    sizes.push_back(size);
    granules.push_back(granule);
  }
  const std::string out = s_dir->File("own.opus");
  std::vector<const unsigned char*> ptrs(packets.begin(), packets.end());
  char error[64] = "";
  // Passing kWritten as the final count makes the writer end the stream there, so the silence
  // added for the delay is not played.
  ASSERT_EQ(Opus_WriteOggFileFromPacketsW(torvex::Utf8ToWide(out).c_str(), head, head_size, tags, tags_size,
                                          ptrs.data(), sizes.data(), static_cast<int>(packets.size()),
                                          granules.data(), kWritten, error, sizeof error),
            1)
      << error;

  // opusinfo: 52321 / 48 ms, printed to the millisecond.
  const std::string report = s_dir->File("own_opusinfo.txt");
  ASSERT_EQ(RunTool({"opusinfo", out}, report), 0) << ReadText(report);
  EXPECT_NE(ReadText(report).find("Playback length: 0m:01.090s"), std::string::npos) << ReadText(report);
  EXPECT_EQ(ReadText(report).find("WARNING"), std::string::npos) << ReadText(report);
  // opusfile, through the export.
  const auto bytes = ReadBytes(out);
  int16_t* pcm = nullptr;
  int frames = 0, channels = 0, rate = 0;
  ASSERT_EQ(Opus_DecodeMemoryToPcm16(bytes.data(), bytes.size(), &pcm, &frames, &channels, &rate), 1);
  EXPECT_EQ(frames, kWritten);
  // The last milliseconds of the sine are there, not cut off.
  double energy = 0.0;
  // Mean level of the left channel over the last 312 frames. A sine of amplitude 0.4 averages
  // about 8300 in 16-bit units, while a cut or silent tail would sink towards 0, so 3000 separates
  // the two.
  for (int i = kWritten - 312; i < kWritten; ++i) energy += std::abs(pcm[2 * i]);
  EXPECT_GT(energy / 312, 3000.0);
  Opus_FreePcm16(pcm);
  // opusdec, Debian's reference decoder.
  const std::string wav = s_dir->File("own.wav");
  ASSERT_EQ(RunTool({"opusdec", "--quiet", "--rate", "48000", out, wav}), 0);
  const std::string count = s_dir->File("own_count.txt");
  // soxi -s prints the sample count per channel and a newline, which the comparison includes.
  ASSERT_EQ(RunTool({"soxi", "-s", wav}, count), 0);
  EXPECT_EQ(ReadText(count), std::to_string(kWritten) + "\n");

  for (unsigned char* p : packets) OpusEncoder_FreeBuffer(p);
  OpusEncoder_FreeBuffer(head);
  OpusEncoder_FreeBuffer(tags);
  OpusEncoder_Destroy(e);
}

// The granule position of every page of an Ogg file after its two header
// pages, with the number of packets that end on or before it.
struct OpusPageGranule {
  int64_t granule;
  int packets_ended;
};
// Walks the file page by page from the fixed 27-byte header: granule at byte 6, segment count at
// byte 26, then the segment table and the body. It expects whole pages.
std::vector<OpusPageGranule> AudioPageGranules(const std::vector<unsigned char>& file) {
  std::vector<OpusPageGranule> pages;
  int ended = 0, page_no = 0;
  for (std::size_t at = 0; at + 27 <= file.size(); ++page_no) {
    // Each step must land on a page start; a wrong length in an earlier page shows up here.
    EXPECT_EQ(std::string(file.begin() + at, file.begin() + at + 4), "OggS");
    int64_t granule = 0;
    // The granule is little-endian, so the loop starts at its highest byte.
    for (int b = 7; b >= 0; --b) granule = granule << 8 | file[at + 6 + b];
    const int segments = file[at + 26];
    std::size_t body = 0;
    for (int i = 0; i < segments; ++i) {
      body += file[at + 27 + i];
      // A segment shorter than 255 ends a packet. One of 600 bytes is stored as 255, 255, 90 and
      // counts once; one that runs on into the next page is counted there.
      if (page_no >= 2 && file[at + 27 + i] < 255) ++ended;
    }
    if (page_no >= 2) pages.push_back({granule, ended});
    // A page with just that 600-byte packet is 27 + 3 + 600 = 630 bytes long.
    at += 27 + segments + body;
  }
  return pages;
}

// Reads the written pages directly to check their granules, then checks the decoded length, the
// end of the sine and a seek. Unlike the test above, it gets the delayed end out of the encoder
// with Finish and Flush instead of extra silence.
TEST_F(OpusExportsTest, PagesPlaceEverySampleAndFlushPushesOutTheLookAhead) {
  BIND(OpusEncoder_Create);
  BIND(OpusEncoder_Destroy);
  BIND(OpusEncoder_GetHeaders);
  BIND(OpusEncoder_EncodeFrame);
  BIND(OpusEncoder_Finish);
  BIND(OpusEncoder_Flush);
  BIND(OpusEncoder_FreeBuffer);
  BIND(Opus_WriteOggFileFromPacketsW);
  BIND(Opus_DecodeMemoryToPcm16);
  BIND(Opus_FreePcm16);
  // 49900 frames of a stereo sine, padded with silence to whole 20 ms frames.
  constexpr int kWritten = 49900;
  OpusEncoderHandle* e = OpusEncoder_Create(2, 48000, 96000, 2049, 20);
  ASSERT_NE(e, nullptr);
  unsigned char *head = nullptr, *tags = nullptr;
  int head_size = 0, tags_size = 0;
  ASSERT_EQ(OpusEncoder_GetHeaders(e, &head, &head_size, &tags, &tags_size), 1);
  const int pre_skip = head[10] | head[11] << 8;
  ASSERT_GT(pre_skip, 0);
  // Rounds up to whole frames: 52 * 960 = 49920. That adds just 20 samples of silence, so with a
  // pre-skip of 312 the end of the sine is still inside the encoder after the loop.
  const int whole = (kWritten + 959) / 960 * 960;
  std::vector<float> input(2 * static_cast<std::size_t>(whole), 0.0f);
  for (int i = 0; i < kWritten; ++i)
    input[2 * i] = input[2 * i + 1] = 0.4f * static_cast<float>(std::sin(2 * 3.14159265 * 440 * i / 48000.0));
  std::vector<unsigned char*> packets;
  std::vector<int> sizes;
  std::vector<int64_t> granules;
  // The three vectors run in parallel and are given to the writer by index, so they must grow
  // together.
  auto keep = [&](unsigned char* packet, int size, int64_t granule) {
    packets.push_back(packet);
    sizes.push_back(size);
    granules.push_back(granule);
  };
  for (int at = 0; at < whole; at += 960) {
    unsigned char* packet = nullptr;
    int size = 0;
    int64_t granule = 0;
    ASSERT_EQ(OpusEncoder_EncodeFrame(e, input.data() + 2 * static_cast<std::size_t>(at), 960, &packet, &size, &granule),
              1);
    keep(packet, size, granule);
  }
  unsigned char* packet = nullptr;
  int size = 0;
  int64_t granule = 0;
  // Flush has nothing to give until Finish has ended the input.
  EXPECT_EQ(OpusEncoder_Flush(e, &packet, &size, &granule), 0) << "nothing to flush before the end";
  ASSERT_EQ(OpusEncoder_Finish(e), 1);
  while (OpusEncoder_Flush(e, &packet, &size, &granule) == 1) keep(packet, size, granule);
  const int count = static_cast<int>(packets.size());
  // 52 frames went in, so at least 53 packets must come out; the extra one carries the rest of the
  // sine.
  ASSERT_GE(count, whole / 960 + 1) << "the look-ahead is flushed";
  EXPECT_EQ(granules.back(), 960 * count);
  std::vector<const unsigned char*> ptrs(packets.begin(), packets.end());

  struct Case {
    const char* name;
    const int64_t* granules;
    int64_t final_granule;
    int64_t decoded;
  };
  // The first case gives granules and a final count, so exactly 49900 samples play. The second
  // gives neither, so the writer works out the positions and everything after the pre-skip plays:
  // 53 packets and a pre-skip of 312 would give 50880 - 312 = 50568.
  for (const Case& c : {Case{"granules.opus", granules.data(), kWritten, kWritten},
                        Case{"no_granules.opus", nullptr, -1, 960 * count - pre_skip}}) {
    SCOPED_TRACE(c.name);
    const std::string out = s_dir->File(c.name);
    char error[64] = "";
    ASSERT_EQ(Opus_WriteOggFileFromPacketsW(torvex::Utf8ToWide(out).c_str(), head, head_size, tags, tags_size,
                                            ptrs.data(), sizes.data(), count, c.granules, c.final_granule, error,
                                            sizeof error),
              1)
        << error;
    const auto bytes = ReadBytes(out);
    const std::vector<OpusPageGranule> pages = AudioPageGranules(bytes);
    // With one page the loop below would check nothing.
    ASSERT_GE(pages.size(), 2u);
    // A page's granule counts every sample decoded up to its last packet,
    // the pre-skip's among them; the last one the samples to be played
    // after the pre-skip.
    for (std::size_t i = 0; i + 1 < pages.size(); ++i) {
      EXPECT_EQ(pages[i].granule, 960 * pages[i].packets_ended) << "page " << i;
    }
    // No packet may be lost or split wrongly on the way into the pages.
    EXPECT_EQ(pages.back().packets_ended, count);
    // In the first case, with a pre-skip of 312: 312 + 49900 = 50212.
    EXPECT_EQ(pages.back().granule, pre_skip + c.decoded);
    // opusfile, through the export: every sample, the sine's end included.
    int16_t* pcm = nullptr;
    int frames = 0, channels = 0, rate = 0;
    ASSERT_EQ(Opus_DecodeMemoryToPcm16(bytes.data(), bytes.size(), &pcm, &frames, &channels, &rate), 1);
    EXPECT_EQ(frames, c.decoded);
    double energy = 0.0;
    // The same level check as in the test above; it fails if the flushed packets are missing or
    // cut off.
    for (int i = kWritten - 300; i < kWritten; ++i) energy += std::abs(pcm[2 * i]);
    EXPECT_GT(energy / 300, 3000.0);
    // A seek lands on the sample it names: what follows it is what a
    // decode from the start gives there (a seek 312 samples off differs by
    // about 11000).
    OpusDecoder seeker;
    ASSERT_TRUE(seeker.LoadFromMemory(bytes.data(), bytes.size()));
    // 500 ms are 24000 samples at 48 kHz, the offset into `pcm` used below.
    ASSERT_TRUE(seeker.SeekMs(500));
    std::vector<int16_t> after;
    // The count is in single values, so 2 * 960 asks for 960 stereo frames.
    ASSERT_TRUE(seeker.Decode(&after, 2 * 960));
    ASSERT_GE(after.size(), 2u * 960);
    int far = 0;
    // Takes the largest left-channel difference. The two need not match exactly, as the decoder
    // reaches this point with a different history; the limit sits well below the error of a
    // misplaced seek.
    for (int i = 0; i < 960; ++i) far = std::max(far, std::abs(after[2 * i] - pcm[2 * (24000 + i)]));
    EXPECT_LT(far, 3000);
    // Freed only now because the seek check still reads it.
    Opus_FreePcm16(pcm);
  }
  for (unsigned char* p : packets) OpusEncoder_FreeBuffer(p);
  OpusEncoder_FreeBuffer(head);
  OpusEncoder_FreeBuffer(tags);
  OpusEncoder_Destroy(e);
}

// The Vorbis counterpart: planar input, three headers, and an encoder that does not give one
// packet per call.
TEST_F(OpusExportsTest, VorbisEncoderAndWriterMakeAFileOgginfoAccepts) {
  BIND(VorbisEncoder_Create);
  BIND(VorbisEncoder_Destroy);
  BIND(VorbisEncoder_GetHeaders);
  BIND(VorbisEncoder_EncodeFrame);
  BIND(VorbisEncoder_PollPacket);
  BIND(VorbisEncoder_Flush);
  BIND(VorbisEncoder_Finish);
  BIND(VorbisEncoder_FreeBuffer);
  BIND(VorbisEncoder_GetLastError);
  BIND(VorbisEncoder_DumpState);
  BIND(Vorbis_WriteOggFileFromPacketsW);
  // Zero channels are refused with null and a last error.
  EXPECT_EQ(VorbisEncoder_Create(0, 44100, 0.5f), nullptr);
  EXPECT_STREQ(VorbisEncoder_GetLastError(), "Invalid parameter");
  EXPECT_STREQ(VorbisEncoder_DumpState(nullptr), "VorbisEncoder { null }");
  VorbisEncoderHandle* e = VorbisEncoder_Create(2, 44100, 0.5f);
  ASSERT_NE(e, nullptr);
  unsigned char *id = nullptr, *comment = nullptr, *setup = nullptr;
  int id_size = 0, comment_size = 0, setup_size = 0;
  ASSERT_EQ(VorbisEncoder_GetHeaders(e, &id, &id_size, &comment, &comment_size, &setup, &setup_size), 1);
  // The Vorbis identification header has a fixed size of 30 bytes.
  EXPECT_EQ(id_size, 30);

  std::vector<unsigned char*> packets;
  std::vector<int> sizes;
  std::vector<int64_t> granules;
  // Drains a packet source until it stops answering 1. The source is a parameter, so the same loop
  // serves PollPacket during encoding and Flush after Finish.
  auto take = [&](auto poll) {
    unsigned char* packet = nullptr;
    int size = 0;
    int64_t granule = 0;
    while (poll(&packet, &size, &granule) == 1) {
      packets.push_back(packet);
      sizes.push_back(size);
      granules.push_back(granule);
    }
  };
  std::vector<float> left(1024), right(1024);
  // 44 blocks of 1024 samples are 45056, a little over one second at 44.1 kHz.
  for (int block = 0; block < 44; ++block) {
    for (int i = 0; i < 1024; ++i)
      left[i] = right[i] = 0.4f * static_cast<float>(std::sin(2 * 3.14159265 * 440 * (block * 1024 + i) / 44100.0));
    // One pointer per channel, where the Opus encoder takes interleaved samples.
    const float* planes[2] = {left.data(), right.data()};
    unsigned char* packet = nullptr;
    int size = 0;
    int64_t granule = 0;
    // Any answer but 1 is not treated as a failure: the encoder may need more input before a
    // packet is ready. Further packets from the same block are fetched by the poll below.
    if (VorbisEncoder_EncodeFrame(e, planes, 1024, &packet, &size, &granule) == 1) {
      packets.push_back(packet);
      sizes.push_back(size);
      granules.push_back(granule);
    }
    take([&](unsigned char** p, int* s, int64_t* g) { return VorbisEncoder_PollPacket(e, p, s, g); });
  }
  {
    unsigned char* packet = nullptr;
    int size = 0;
    // Flush has to refuse before Finish, as with Opus; here the granule pointer is null as well.
    EXPECT_EQ(VorbisEncoder_Flush(e, &packet, &size, nullptr), 0);  // not finished yet
  }
  EXPECT_EQ(VorbisEncoder_Finish(e), 1);
  // A repeated Finish must succeed again without harm.
  EXPECT_EQ(VorbisEncoder_Finish(e), 1);
  // The packets held back until the end come out here; without them the file would lose its tail.
  take([&](unsigned char** p, int* s, int64_t* g) { return VorbisEncoder_Flush(e, p, s, g); });
  ASSERT_GT(packets.size(), 10u);

  const std::string out = s_dir->File("ours.ogg");
  std::vector<const unsigned char*> ptrs(packets.begin(), packets.end());
  char error[64] = "";
  ASSERT_EQ(Vorbis_WriteOggFileFromPacketsW(torvex::Utf8ToWide(out).c_str(), id, id_size, comment, comment_size, setup,
                                            setup_size, ptrs.data(), sizes.data(), static_cast<int>(packets.size()),
                                            granules.data(), -1, error, sizeof error),
            1)
      << error;
  const std::string report = s_dir->File("ogginfo.txt");
  EXPECT_EQ(RunTool({"ogginfo", out}, report), 0) << ReadText(report);
  EXPECT_EQ(ReadText(report).find("WARNING"), std::string::npos) << ReadText(report);

  // A negative size is caught before anything is written; the file stays, empty.
  const std::string failed = s_dir->File("failed.ogg");
  // The sizes are checked before the first write, so even the good packet at index 0 leaves no
  // bytes. The Opus writer differs: it names the index and deletes the file.
  std::vector<int> bad_sizes = {sizes[0], -5};
  EXPECT_EQ(Vorbis_WriteOggFileFromPacketsW(torvex::Utf8ToWide(failed).c_str(), id, id_size, comment, comment_size,
                                            setup, setup_size, ptrs.data(), bad_sizes.data(), 2, nullptr, -1, error,
                                            sizeof error),
            0);
  EXPECT_STREQ(error, "negative packet size");
  ASSERT_TRUE(std::filesystem::exists(failed));
  EXPECT_EQ(std::filesystem::file_size(failed), 0u);

  // Packets and the three headers belong to the test and are freed once the last writer call has
  // used them.
  for (unsigned char* p : packets) VorbisEncoder_FreeBuffer(p);
  VorbisEncoder_FreeBuffer(id);
  VorbisEncoder_FreeBuffer(comment);
  VorbisEncoder_FreeBuffer(setup);
  VorbisEncoder_Destroy(e);
}

}  // namespace
}  // namespace velaudio::test
