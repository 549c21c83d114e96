/*
 * Runs command-line audio programs through RunTool and turns their exit codes into true or false.
 * The Ogg and Opus sine makers write a WAV beside the target with sox, encode it and delete the
 * WAV whether or not that worked. DecodeReference goes the other way, through a raw file that it
 * reads back and removes. TempDir provides the folder such files can live in.
 */
#include "tests/plugin/velaudio/media_tools.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

extern char** environ;

namespace velaudio::test {

TempDir::TempDir() {
  // mkdtemp rewrites the X's in place, so it needs a writable string. On failure m_path stays
  // empty, which the destructor checks before removing anything.
  std::string pattern = (std::filesystem::temp_directory_path() / "velaudio-test-XXXXXX").string();
  if (mkdtemp(pattern.data()) != nullptr) m_path = pattern;
}

TempDir::~TempDir() {
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ec;
  if (!m_path.empty()) std::filesystem::remove_all(m_path, ec);
}

int RunTool(const std::vector<std::string>& argv, const std::string& output) {
  if (argv.empty()) return -1;
  std::vector<char*> args;
  // The pointers refer to the strings in `argv`, which outlive the call.
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  // The spawned program finds the end of its arguments by this null.
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Descriptor 1 is opened first and then copied to 2; in the other order stderr would go to the
  // inherited stdout.
  posix_spawn_file_actions_addopen(&actions, 1, output.empty() ? "/dev/null" : output.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  pid_t pid = 0;
  // posix_spawnp returns the error number itself instead of setting errno.
  const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  // A program ended by a signal has no exit code and gives -1 as well.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool MakeSineWav(const std::string& path, int rate, int channels, double seconds, int frequency) {
  return RunTool({"sox", "-r", std::to_string(rate), "-c", std::to_string(channels), "-n", "-b", "16", path, "synth",
                  std::to_string(seconds), "sine", std::to_string(frequency), "vol", "0.5"}) == 0;
}

bool MakeSineWavFrames(const std::string& path, int rate, int channels, std::int64_t frames, int frequency) {
  // The "s" suffix makes sox count samples instead of seconds: 30000 becomes "30000s".
  return RunTool({"sox", "-r", std::to_string(rate), "-c", std::to_string(channels), "-n", "-b", "16", path, "synth",
                  std::to_string(frames) + "s", "sine", std::to_string(frequency), "vol", "0.5"}) == 0;
}

bool EncodeOgg(const std::string& wav, const std::string& ogg, const std::vector<std::string>& comments) {
  std::vector<std::string> argv = {"oggenc", "-Q", "-q", "3", "-o", ogg};
  for (const auto& c : comments) {
    argv.push_back("-c");
    argv.push_back(c);
  }
  argv.push_back(wav);
  return RunTool(argv) == 0;
}

bool MakeSineOpus(const std::string& opus, int channels, std::int64_t frames,
                  const std::vector<std::string>& comments) {
  const std::string wav = opus + ".wav";
  std::vector<std::string> argv = {"opusenc", "--quiet"};
  for (const auto& c : comments) {
    argv.push_back("--comment");
    argv.push_back(c);
  }
  argv.push_back(wav);
  argv.push_back(opus);
  const bool ok = MakeSineWavFrames(wav, 48000, channels, frames, 440) && RunTool(argv) == 0;
  std::remove(wav.c_str());
  return ok;
}

bool MakeSineOgg(const std::string& ogg, int rate, int channels, std::int64_t frames,
                 const std::vector<std::string>& comments) {
  const std::string wav = ogg + ".wav";
  const bool ok = MakeSineWavFrames(wav, rate, channels, frames, 440) && EncodeOgg(wav, ogg, comments);
  std::remove(wav.c_str());
  return ok;
}

bool DecodeReference(const std::string& ogg, std::vector<std::uint8_t>* raw) {
  const std::string out = ogg + ".raw";
  // On failure `raw` keeps its old content.
  if (RunTool({"oggdec", "-Q", "-R", "-o", out, ogg}) != 0) return false;
  *raw = ReadBytes(out);
  std::remove(out.c_str());
  return true;
}

// A file that cannot be opened gives an empty vector, the same as an empty file.
std::vector<std::uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

}  // namespace velaudio::test
