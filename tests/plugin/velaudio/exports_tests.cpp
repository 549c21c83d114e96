// The exports of libvelaudio.so, bound with dlopen/dlsym as the runtime does.
// Sound goes to SDL's dummy driver.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "plugin/include/velaudio.h"
#include "tests/plugin/velaudio/media_tools.h"

namespace velaudio::test {
namespace {

// The library is loaded once per process and stays loaded (the platform's
// debug sink keeps a process-lifetime object that an unload would strand).
class Library {
 public:
  // Each test makes its own Library, but all of them share the one handle that Load keeps.
  Library() { m_handle = Load(); }
  template <typename F>
  F Get(const char* name) const {
    // A name the library does not export comes back as a null pointer; nothing is checked here.
    return reinterpret_cast<F>(dlsym(m_handle, name));
  }
  void* handle() const { return m_handle; }
  /// What the library wrote to stderr while it was first loaded.
  static const std::string& load_text() { return s_load_text; }

 private:
  static void* Load();
  static std::string s_load_text;
  void* m_handle = nullptr;
};

// Declares a local variable with the export's own name, so later calls in the test go through the
// loaded library. The header supplies only the type: decltype does not evaluate its operand, so
// the test needs no link to the function. The :: is needed because the plain name already means
// the new variable.
#define BIND(lib, name) auto name = (lib).Get<decltype(&::name)>(#name)

// Captures what the library writes to stderr (its debug output) while alive.
class StderrCapture {
 public:
  // Redirects descriptor 2 itself, which catches stdio output and direct writes alike. The flush
  // comes first so that text already buffered still goes to the old target.
  StderrCapture() : m_file(std::tmpfile()) {
    std::fflush(stderr);
    m_saved = dup(2);
    dup2(fileno(m_file), 2);
  }
  ~StderrCapture() { Restore(); }
  // Ends the capture before reading; what is written to stderr afterwards is no longer collected.
  std::string Text() {
    Restore();
    std::string out;
    // Descriptor 2 was a duplicate of this file's descriptor and shared its position, which now
    // stands after the last write.
    std::rewind(m_file);
    char buf[512];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, m_file)) > 0) out.append(buf, n);
    return out;
  }

 private:
  // Runs from both Text and the destructor; m_saved at -1 turns the second call into a no-op. The
  // flush must come before the switch, or buffered text would land in the real stderr instead of
  // the file.
  void Restore() {
    if (m_saved < 0) return;
    std::fflush(stderr);
    dup2(m_saved, 2);
    close(m_saved);
    m_saved = -1;
  }
  std::FILE* m_file;
  int m_saved = -1;
};

std::string Library::s_load_text;

void* Library::Load() {
  // The initialiser of a local static runs once, so the environment is set, the library loaded and
  // its start-up text captured on the first call only; later calls just return the handle, null
  // included.
  static void* handle = [] {
    // As when the program has diagnostics on: the library's debug output
    // reaches stderr.
    setenv("TORVEX_DEBUG_TERMINAL", "1", 1);
    StderrCapture cap;
    // RTLD_NOW makes an unresolved symbol fail here and not in the middle of a test, RTLD_LOCAL
    // keeps the library's symbols out of the global scope, and RTLD_NODELETE keeps it mapped.
    void* h = dlopen(VELAUDIO_LIBRARY, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    s_load_text = cap.Text();
    return h;
  }();
  return handle;
}

// Moves on by one character after each hit, so overlapping matches count too: "aa" is found twice
// in "aaa".
std::size_t Count(const std::string& text, const std::string& needle) {
  std::size_t n = 0;
  for (std::size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++n;
  return n;
}

// Widens char by char without decoding UTF-8, so it suits ASCII paths only.
std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

TEST(VelaudioExports, PluginInformationAndFamilyFrame) {
  Library lib;
  EXPECT_NE(Library::load_text().find("velaudio DLL loaded. Module="), std::string::npos);
  ASSERT_NE(lib.handle(), nullptr) << dlerror();
  BIND(lib, TorvexPlugin_GetInfo);
  ASSERT_NE(TorvexPlugin_GetInfo, nullptr);
  const TorvexPluginInfo* info = TorvexPlugin_GetInfo();
  // Both calls must return the same address, not merely equal contents.
  EXPECT_EQ(info, TorvexPlugin_GetInfo());
  const auto* raw = reinterpret_cast<const std::uint8_t*>(info);
  // Reads the first 16 bytes as four 32-bit words, which pins the binary layout independently of
  // the field names in the header.
  std::uint32_t words[4];
  std::memcpy(words, raw, 16);
  EXPECT_EQ(words[0], 56u);
  EXPECT_EQ(words[1], 1u);
  EXPECT_EQ(words[2], 0x01010000u);
  EXPECT_EQ(words[3], 0x01010000u);
  EXPECT_STREQ(info->name, "velaudio");
  EXPECT_STREQ(info->kind, "vel");
  ASSERT_NE(info->description, nullptr);
  // rfind with position 0 can match only at the start, so a result of 0 means "begins with"; the
  // checks below use the same form.
  EXPECT_EQ(std::string(info->description).rfind("TORVEX", 0), 0u);
  EXPECT_NE(std::string(info->description).find(" - Audio (Ogg Vorbis, Opus; libogg, libvorbis, libopus, opusfile)"),
            std::string::npos);
  EXPECT_LE(std::strlen(info->description), 512u);
  EXPECT_EQ(info->functionTable, nullptr);
  EXPECT_EQ(info->functionTableSize, 0u);
  EXPECT_EQ(info->reserved, 0u);

  BIND(lib, Vorbis_InternalInit);
  BIND(lib, Vorbis_FinalizeAll);
  BIND(lib, Vorbis_GetVersionString);
  BIND(lib, Vorbis_GetBuildInfo);
  BIND(lib, Opus_GetBuildInfo);
  BIND(lib, Vorbis_GetLastError);
  BIND(lib, Opus_GetLastError);
  BIND(lib, Vorbis_DebugSimd);
  BIND(lib, Opus_DebugSimd);
  std::string text;
  {
    StderrCapture cap;
    Vorbis_FinalizeAll();  // without a prior start-up: nothing visible
    EXPECT_EQ(Vorbis_InternalInit(), 1);
    EXPECT_EQ(Vorbis_InternalInit(), 1);
    Vorbis_FinalizeAll();
    EXPECT_EQ(Vorbis_InternalInit(), 1);
    text = cap.Text();
  }
  // Three successful calls but two lines: the second call finds the library already started and
  // logs nothing, while the one after Vorbis_FinalizeAll starts it again.
  EXPECT_EQ(Count(text, "[Vorbis_InternalInit] CPU SIMD="), 2u);
  EXPECT_EQ(Count(text, "finalize start"), 0u);  // the log sink is never started
  EXPECT_EQ(std::u16string(Vorbis_GetVersionString()), u"velvorbis.dll v1.1.0.0 (libvorbis, contract-driven)");
  EXPECT_EQ(std::u16string(Vorbis_GetBuildInfo()).rfind(u"velvorbis.dll v1.1.0.0 SIMD=", 0), 0u);
  // Compares pointers, so the text must stay at one address across calls.
  EXPECT_EQ(Vorbis_GetBuildInfo(), Vorbis_GetBuildInfo());
  EXPECT_EQ(std::u16string(Opus_GetBuildInfo()),
            u"velopus.dll v1.1.0.0 | libopus | libopusfile | libogg | WASAPI/WaveOut | SIMD: MMX/SSE2/AVX2/AVX512");
  EXPECT_STREQ(Vorbis_GetLastError(), "");
  EXPECT_STREQ(Opus_GetLastError(), "");
  EXPECT_EQ(std::string(Vorbis_DebugSimd()).rfind("CPU SIMD: ", 0), 0u);
  EXPECT_EQ(std::string(Opus_DebugSimd()).rfind("CpuDispatcher { level=", 0), 0u);
}

// Calls on a null handle must return 0 or a fixed text, and a player with nothing loaded must
// refuse to play yet still accept volume, pan and pause.
TEST(VelaudioExports, NullHandlesAndAnEmptyPlayer) {
  Library lib;
  ASSERT_NE(lib.handle(), nullptr) << dlerror();
  BIND(lib, VorbisPlayer_Create);
  BIND(lib, VorbisPlayer_Destroy);
  BIND(lib, VorbisPlayer_DumpState);
  BIND(lib, VorbisPlayer_Play);
  BIND(lib, VorbisPlayer_GetTotalMs);
  BIND(lib, VorbisPlayer_SetVolume);
  BIND(lib, VorbisPlayer_GetVolume);
  BIND(lib, VorbisPlayer_SetPan);
  BIND(lib, VorbisPlayer_GetPan);
  BIND(lib, VorbisPlayer_LoadFile);
  BIND(lib, VorbisPlayer_IsPaused);
  BIND(lib, VorbisPlayer_Pause);
  EXPECT_STREQ(VorbisPlayer_DumpState(nullptr), "VorbisPlayer { null }");
  EXPECT_EQ(VorbisPlayer_Play(nullptr), 0);
  EXPECT_EQ(VorbisPlayer_GetTotalMs(nullptr), 0);
  EXPECT_EQ(VorbisPlayer_LoadFile(nullptr, u"x.ogg"), 0);
  VorbisPlayer_Destroy(nullptr);
  VorbisPlayerHandle* h = VorbisPlayer_Create();
  ASSERT_NE(h, nullptr);
  // Differs from the 0 given for a null handle, so a caller can tell an empty player from none.
  EXPECT_EQ(VorbisPlayer_GetTotalMs(h), -131000);
  EXPECT_EQ(VorbisPlayer_Play(h), 0);
  EXPECT_EQ(VorbisPlayer_LoadFile(h, nullptr), 0);
  EXPECT_EQ(VorbisPlayer_LoadFile(h, u"/nonexistent/velaudio.ogg"), 0);
  // Out-of-range values are accepted and corrected, not refused: a volume of 1.5 is stored as 1.0,
  // and a pan that is not a number becomes 0, the centre.
  EXPECT_EQ(VorbisPlayer_SetVolume(h, 1.5f), 1);
  EXPECT_EQ(VorbisPlayer_GetVolume(h), 1.0f);
  EXPECT_EQ(VorbisPlayer_SetPan(h, std::nanf("")), 1);
  EXPECT_EQ(VorbisPlayer_GetPan(h), 0.0f);
  EXPECT_EQ(VorbisPlayer_Pause(h, 1), 1);
  EXPECT_EQ(VorbisPlayer_IsPaused(h), 1);
  VorbisPlayer_Destroy(h);
}

// Checks seeking against loop points on a six second file, then lets a half second clip loaded
// from memory run out by itself.
TEST(VelaudioExports, LoopSeekFoldsIntoTheLoopAndPlaybackEnds) {
  TempDir dir;
  ASSERT_TRUE(MakeSineOgg(dir.File("six.ogg"), 44100, 2, 6 * 44100));
  ASSERT_TRUE(MakeSineOgg(dir.File("short.ogg"), 44100, 1, 44100 / 2));
  Library lib;
  ASSERT_NE(lib.handle(), nullptr) << dlerror();
  BIND(lib, VorbisPlayer_Create);
  BIND(lib, VorbisPlayer_Destroy);
  BIND(lib, VorbisPlayer_LoadFile);
  BIND(lib, VorbisPlayer_LoadFromMemory);
  BIND(lib, VorbisPlayer_SetLoop);
  BIND(lib, VorbisPlayer_SetLoopPoints);
  BIND(lib, VorbisPlayer_SeekMs);
  BIND(lib, VorbisPlayer_GetPositionMs);
  BIND(lib, VorbisPlayer_GetTotalMs);
  BIND(lib, VorbisPlayer_GetTotalSamples);
  BIND(lib, VorbisPlayer_GetSampleRate);
  BIND(lib, VorbisPlayer_GetChannels);
  BIND(lib, VorbisPlayer_Play);
  BIND(lib, VorbisPlayer_Stop);
  BIND(lib, VorbisPlayer_IsPlaying);
  BIND(lib, VorbisPlayer_Pause);
  BIND(lib, VorbisPlayer_DumpState);

  VorbisPlayerHandle* h = VorbisPlayer_Create();
  ASSERT_EQ(VorbisPlayer_LoadFile(h, Wide(dir.File("six.ogg")).c_str()), 1);
  EXPECT_EQ(VorbisPlayer_GetSampleRate(h), 44100);
  EXPECT_EQ(VorbisPlayer_GetChannels(h), 2);
  // Samples are counted per channel: the stereo file reports 264600, not twice that, and 264600 /
  // 44100 gives the 6000 ms below.
  EXPECT_EQ(VorbisPlayer_GetTotalSamples(h), 6 * 44100);
  EXPECT_EQ(VorbisPlayer_GetTotalMs(h), 6000);
  EXPECT_EQ(VorbisPlayer_SetLoop(h, 1), 1);
  // Loop points are in samples, seeks in milliseconds: this loop covers 1000 to 3000 ms.
  EXPECT_EQ(VorbisPlayer_SetLoopPoints(h, 44100, 3 * 44100), 1);
  // 5000 ms lies 4000 past the loop start, exactly two loop lengths of 2000, so the position folds
  // back to 1000. The seek to 2500 is already inside the loop and stays as it is.
  EXPECT_EQ(VorbisPlayer_SeekMs(h, 5000), 1);
  EXPECT_EQ(VorbisPlayer_GetPositionMs(h), 1000);
  EXPECT_EQ(VorbisPlayer_SeekMs(h, 2500), 1);
  EXPECT_EQ(VorbisPlayer_GetPositionMs(h), 2500);
  ASSERT_EQ(VorbisPlayer_Play(h), 1);
  EXPECT_EQ(VorbisPlayer_IsPlaying(h), 1);
  EXPECT_NE(std::string(VorbisPlayer_DumpState(h)).find("state=1, "), std::string::npos);
  EXPECT_EQ(VorbisPlayer_Pause(h, 1), 1);
  // A paused player counts as not playing, so IsPlaying alone does not show that playback has
  // ended.
  EXPECT_EQ(VorbisPlayer_IsPlaying(h), 0);
  VorbisPlayer_Stop(h);
  EXPECT_EQ(VorbisPlayer_IsPlaying(h), 0);

  // The vector lives until after VorbisPlayer_Destroy, so the player can read from it during the
  // whole playback.
  const auto bytes = ReadBytes(dir.File("short.ogg"));
  ASSERT_EQ(VorbisPlayer_LoadFromMemory(h, bytes.data(), static_cast<int64_t>(bytes.size())), 1);
  // Looping is switched off because a looping clip would never reach the end awaited below; the
  // pause set earlier is cleared for the same reason.
  EXPECT_EQ(VorbisPlayer_SetLoop(h, 0), 1);
  EXPECT_EQ(VorbisPlayer_Pause(h, 0), 1);
  ASSERT_EQ(VorbisPlayer_Play(h), 1);
  EXPECT_TRUE(WaitFor([&] { return VorbisPlayer_IsPlaying(h) == 0; }, 30));
  VorbisPlayer_Destroy(h);
}

}  // namespace
}  // namespace velaudio::test
