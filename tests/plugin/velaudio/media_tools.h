// Test media made with Debian's tools: sox for PCM, oggenc for Ogg Vorbis,
// opusenc for Ogg Opus, oggdec as the reference decoder. Programs run without a shell.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace velaudio::test {

/// A private temporary folder, removed with its contents.
class TempDir final {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  std::string File(const std::string& name) const { return m_path + "/" + name; }
  const std::string& path() const { return m_path; }

 private:
  std::string m_path;
};

/// Runs argv[0] (searched in PATH) and answers its exit code (-1 when it did
/// not run); stdout and stderr go to `output` when given.
int RunTool(const std::vector<std::string>& argv, const std::string& output = "");

/// 16-bit WAV of a sine (sox synth); `seconds` may be fractional.
bool MakeSineWav(const std::string& path, int rate, int channels, double seconds, int frequency);
/// 16-bit WAV of exactly `frames` frames of a sine.
bool MakeSineWavFrames(const std::string& path, int rate, int channels, std::int64_t frames, int frequency);
/// Ogg Vorbis from a WAV (oggenc -q 3) with "KEY=VALUE" comments.
bool EncodeOgg(const std::string& wav, const std::string& ogg, const std::vector<std::string>& comments = {});
/// Sine straight to Ogg Vorbis.
bool MakeSineOgg(const std::string& ogg, int rate, int channels, std::int64_t frames,
                 const std::vector<std::string>& comments = {});
/// Sine straight to Ogg Opus (opusenc) with "KEY=VALUE" comments.
bool MakeSineOpus(const std::string& opus, int channels, std::int64_t frames,
                  const std::vector<std::string>& comments = {});
/// Raw 16-bit little-endian PCM of a whole file (oggdec -R).
bool DecodeReference(const std::string& ogg, std::vector<std::uint8_t>* raw);
/// Polls `done` every 5 ms for up to `seconds`; true when it came true.
template <typename F>
bool WaitFor(F done, int seconds = 20) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

std::vector<std::uint8_t> ReadBytes(const std::string& path);
bool WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes);

}  // namespace velaudio::test
