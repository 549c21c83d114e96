/*
 * Lays out game folders for tests, starts the torvex program in them as a child process, and
 * judges the run by its exit code, log text, captured pictures and sound data. A test usually goes
 * from a LayOut function, which empties the work folder and fills work/game, to a ProgramRun, then
 * to RunPlay, and last to the Expect functions. The steps share their state on disk: work/source
 * and work/test_game.txt decide what RunPlay compares the game with after the run. Pictures are
 * scaled to one small size before they meet a golden. The void checks report through gtest and
 * return, so the caller's next statement still runs after a failure.
 */
#include "e2e/e2e_support.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "platform/files.h"
#include "runtime/input/design_pointer.h"
#include "runtime/input/test_steps.h"
#include "runtime/render/render_core.h"
#include "runtime/save/slots/save_slot_file.h"
#include "runtime/save/system/system_save.h"
#include "runtime/save/system/system_save_data.h"
#include "runtime/save/system/system_save_files.h"
#include "runtime/save/visual/save_blob_writer.h"
#include "runtime/screens/gallery_services.h"

// POSIX leaves this declaration to the program. RunProgram copies the list as the base of the
// child's environment.
extern char** environ;

namespace torvex::e2e {

namespace fs = std::filesystem;

namespace {
// Half of the 1280x720 design area in each direction, and the size ScaleDesignArea gives its
// result. A golden compared with such a picture has to have this size too.
constexpr int kGoldenWidth = 640, kGoldenHeight = 360;
}  // namespace

// Walks PATH from left to right and stops at the first folder with an entry this process may
// execute. An unset PATH counts as empty and gives false. Empty entries, as in "/bin::/usr/bin",
// are skipped, although a shell reads them as the current folder.
bool OnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string rest = path != nullptr ? path : "";
  while (!rest.empty()) {
    const std::size_t colon = rest.find(':');
    const std::string folder = rest.substr(0, colon);
    if (!folder.empty() && ::access((folder + "/" + name).c_str(), X_OK) == 0) return true;
    // The last folder has no colon after it. Without this break, npos + 1 would wrap to 0 and the
    // same text would be searched again without end.
    if (colon == std::string::npos) break;
    rest = rest.substr(colon + 1);
  }
  return false;
}

// Starts a child and returns its pid, or -1 when it could not be started. env is the child's whole
// environment, not an addition to ours. A negative out_fd drops the child's output, and its error
// output is dropped in either case. The caller owns the pid and has to reap it, with Stop or
// waitpid.
pid_t Spawn(const std::vector<std::string>& args, const std::vector<std::string>& env, int out_fd,
            std::optional<std::pair<int, int>> extra_fd, const std::string& cwd) {
  // posix_spawnp takes arrays of non-const char pointers. These point into the copies, so a and e
  // must neither change nor go away before the spawn call has returned.
  std::vector<std::string> a = args, e = env;
  std::vector<char*> argv, envp;
  for (std::string& s : a) argv.push_back(s.data());
  argv.push_back(nullptr);
  for (std::string& s : e) envp.push_back(s.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // File actions run in the child in the order they are added. Standard input comes from
  // /dev/null, so a child that reads it gets an end of file at once and does not wait on the
  // terminal.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  if (out_fd >= 0) {
    // dup2 clears close-on-exec on the new descriptor. That is how a pipe opened with O_CLOEXEC,
    // as in RunTool, still reaches the child as its descriptor 1.
    posix_spawn_file_actions_adddup2(&actions, out_fd, 1);
  } else {
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  }
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  // The pair is our descriptor, then the number the child sees it under.
  if (extra_fd) posix_spawn_file_actions_adddup2(&actions, extra_fd->first, extra_fd->second);
  // Changes the folder for the child alone; the test process, whose current folder is shared by
  // its threads, stays where it is.
  if (!cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
  pid_t pid = -1;
  // A failed posix_spawnp returns an error number and leaves pid unspecified, so it is set back to
  // -1 for the caller's check.
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// Ends a child from Spawn and reaps it. The wait has no time limit, so this is for children that
// end on SIGTERM. Afterwards *pid is -1, which makes a second call do nothing.
void Stop(pid_t* pid) {
  // More than a shortcut: kill with 0 signals our own process group, and with -1 every process we
  // may signal.
  if (*pid <= 0) return;
  kill(*pid, SIGTERM);
  waitpid(*pid, nullptr, 0);
  *pid = -1;
}

// Runs a tool to its end and returns its exit code, or -1 when the pipe or the start failed, a
// signal ended it or 20 seconds ran out. After a time-out *out holds what had arrived by then;
// when the tool did not start, *out is left as it was.
int RunTool(const std::vector<std::string>& args, const std::vector<std::string>& env, std::string* out,
            const std::string& cwd) {
  int pipe_fds[2];
  // O_CLOEXEC keeps both ends out of the child apart from the copy made as its standard output.
  // Our own write end is closed right after the spawn, because read reports the end of the output
  // only once no writer is left.
  if (::pipe2(pipe_fds, O_CLOEXEC) != 0) return -1;
  const pid_t pid = Spawn(args, env, pipe_fds[1], std::nullopt, cwd);
  ::close(pipe_fds[1]);
  if (pid <= 0) {
    ::close(pipe_fds[0]);
    return -1;
  }
  std::string text;
  char buffer[512];
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  for (;;) {
    pollfd p{pipe_fds[0], POLLIN, 0};
    // Waits 100 ms at most, so the deadline is looked at even while the tool prints nothing. A
    // closed pipe also wakes poll; read then returns 0 and the loop ends.
    if (::poll(&p, 1, 100) > 0) {
      const ssize_t n = ::read(pipe_fds[0], buffer, sizeof buffer);
      if (n <= 0) break;
      text.append(buffer, static_cast<std::size_t>(n));
    }
    // Checked after a read as well as after an empty wait, so a tool that prints without pause is
    // stopped too.
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      break;
    }
  }
  ::close(pipe_fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (out != nullptr) *out = text;
  // A tool killed at the deadline ended by a signal, so WIFEXITED is false and the result is -1.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Runs the program with our environment overlaid by run.extra_env and both output streams in
// run.output. Returns the exit code, or -1 for a failed start, an end by signal or a run past
// run.seconds. It does not look at what the run did to the game folder; RunPlay adds that check.
int RunProgram(const ProgramRun& run) {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) env.emplace_back(*e);
  for (const std::string& add : run.extra_env) {
    // The key keeps its '=', so "HOME=/x" replaces "HOME=/root" but leaves "HOMEPAGE=..." alone.
    // An entry has to contain a '=': without one, npos + 1 is 0, the key is empty and matches the
    // whole environment.
    const std::string key = add.substr(0, add.find('=') + 1);
    std::erase_if(env, [&](const std::string& e) { return e.rfind(key, 0) == 0; });
    env.push_back(add);
  }
  // Pointers are taken after the last erase and push_back, since both can move the strings.
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<std::string> args = {run.program};
  args.insert(args.end(), run.args.begin(), run.args.end());
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // O_TRUNC empties a file left by an earlier run, so what is read afterwards, or by run.poll
  // during the run, comes from this child.
  posix_spawn_file_actions_addopen(&actions, 1, run.output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // Descriptor 2 becomes a copy of 1, not a second open of the file. The two share one write
  // position, so error lines and normal lines follow each other and do not overwrite one another.
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  for (const auto& [ours, theirs] : run.fds) posix_spawn_file_actions_adddup2(&actions, ours, theirs);
  pid_t pid = 0;
  // The child takes the limit from the soft limit it inherits; ours is put
  // back at once.
  rlimit own{};
  // An address_space of 0 means no limit. If the current limit cannot be read, the run goes on
  // without one, as there would be nothing to put back.
  const bool limited = run.address_space > 0 && getrlimit(RLIMIT_AS, &own) == 0;
  if (limited) {
    rlimit child = own;
    // A soft limit may not exceed the hard one: 4 GB asked for under a hard limit of 2 GB becomes
    // 2 GB. The hard limit is left alone, because an unprivileged process could not raise it again
    // afterwards.
    child.rlim_cur = std::min<rlim_t>(run.address_space, own.rlim_max);
    setrlimit(RLIMIT_AS, &child);
  }
  const int rc = posix_spawn(&pid, run.program.c_str(), &actions, nullptr, argv.data(), envp.data());
  if (limited) setrlimit(RLIMIT_AS, &own);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return -1;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(run.seconds);
  int status = 0;
  // With WNOHANG, waitpid returns 0 while the child still runs, which leaves room for the deadline
  // and the callback between two looks.
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      // Reaps the killed child before returning, so it has stopped writing to run.output when the
      // caller reads the file for its failure message.
      waitpid(pid, &status, 0);
      return -1;
    }
    // A run with a callback is looked at about every 5 ms, so the callback can act soon after a
    // log line appears. Without one, 50 ms is enough to notice the end.
    if (run.poll) {
      run.poll(pid);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Builds the entries for ProgramRun::extra_env that keep a run's home, settings, cache and
// temporary files under work, and creates those folders. The captures folder is not created here.
// The entries ask for run mode 1; a test that needs another mode rewrites that entry in the
// returned list, as RunWithDebugTools does.
std::vector<std::string> TestRunEnvironment(const fs::path& work, const std::string& steps_file,
                                            const fs::path& captures) {
  const std::string home = (work / "home").string();
  for (const char* folder : {"home", "run", "tmp"}) fs::create_directories(work / folder);
  // The XDG base directory specification wants a runtime folder that only its owner can use.
  // replace drops the group and other bits that the umask left on.
  fs::permissions(work / "run", fs::perms::owner_all, fs::perm_options::replace);
  // The software rasteriser's compiled shaders are shared by every run (its
  // cache is safe for several processes at once), so that only the first
  // run of a suite compiles them.
  std::vector<std::string> environment = {
      "TMPDIR=" + (work / "tmp").string(), "TORVEX_TEST_NO_ACTIVATE=1", "TORVEX_TEST_CLOCK=16",
      "TORVEX_TEST_STEPS=" + steps_file, "TORVEX_TEST_CAPTURE_DIR=" + captures.string(), "TORVEX_RUNMODE=1",
      "HOME=" + home, "XDG_CONFIG_HOME=" + home + "/.config", "XDG_DATA_HOME=" + home + "/.local/share",
      "XDG_CACHE_HOME=" + home + "/.cache", "XDG_RUNTIME_DIR=" + (work / "run").string(),
      "MESA_SHADER_CACHE_DIR=" + std::string(TORVEX_E2E_WORK_DIR) + "/shader-cache"};
  // On few cores, where the suite's programs run side by side, it draws on a
  // single thread: more threads cost CPU in their hand-overs and buy no
  // time. With cores to spare its own threads finish a frame sooner. The
  // pictures are the same either way.
  cpu_set_t cpus;
  CPU_ZERO(&cpus);
  // Counts the cores this process may run on, not those of the machine: pinned to 2 of 16 it
  // counts 2 and asks for one thread. If the call fails, the thread count is left to the
  // rasteriser.
  if (sched_getaffinity(0, sizeof(cpus), &cpus) == 0 && CPU_COUNT(&cpus) <= 4) {
    environment.emplace_back("LP_NUM_THREADS=1");
  }
  return environment;
}

// Counts loud samples in the files whose names contain "-speech-", to tell spoken sound from
// silence. A missing folder gives 0, because the iterator is built with an error code and does not
// throw. Files are read as 16-bit samples from their first byte, and an odd last byte is ignored.
std::size_t SpokenSamplesIn(const fs::path& audio) {
  std::size_t loud = 0;
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator(audio, error)) {
    if (entry.path().filename().string().find("-speech-") == std::string::npos) continue;
    std::vector<std::uint8_t> bytes;
    if (!ReadWholeFile(entry.path().string(), &bytes)) continue;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
      std::int16_t sample = 0;
      std::memcpy(&sample, bytes.data() + i, 2);
      // 3277 is a tenth of the 16-bit range: 32768 / 10, rounded up. The sample is widened to int
      // first, since the magnitude of -32768 does not fit in 16 bits.
      if (std::abs(static_cast<int>(sample)) > 3277) ++loud;
    }
  }
  return loud;
}

// Lists temporary files still lying under work/tmp, the folder TestRunEnvironment gives the
// program as TMPDIR. An empty list means none was found, which is also the result when the folder
// does not exist.
std::vector<std::string> MovieTempFilesLeft(const fs::path& work) {
  std::vector<std::string> left;
  std::error_code error;
  // The error code forms are used so that a folder vanishing during the walk ends it without an
  // exception; what was found until then is returned.
  for (fs::recursive_directory_iterator it(work / "tmp", error), end; !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().string();
    for (const char* prefix : {"torvexmv_", "tfx", "tbm", "txp"}) {
      if (name.rfind(prefix, 0) == 0 && !it->is_directory()) left.push_back(it->path().string());
    }
  }
  return left;
}

// Gives the end of a file for a failure message. The cut counts bytes, so the text may begin in
// the middle of a UTF-8 character.
std::string TailOf(const std::string& path, std::size_t bytes) {
  std::string text;
  ReadWholeFileText(path, &text);
  return text.size() > bytes ? text.substr(text.size() - bytes) : text;
}

// Moves on by one byte after a hit, so overlapping hits count: "aa" is found twice in "aaa".
std::size_t CountOf(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// Checks that the marks occur in this order, with any text between them. Returns where the last
// one starts, which the caller can hand to LineAt or use as from in a next call. After a miss it
// records a failure and returns npos, and a further search from npos fails as well.
std::size_t ExpectInOrder(const std::string& text, const std::vector<std::string>& marks, std::size_t from) {
  std::size_t at = from;
  for (std::size_t i = 0; i < marks.size(); ++i) {
    // The first mark may start exactly at from. A later one has to start at least one byte after
    // the mark before it, so a mark listed twice has to be in the text twice. Marks may still
    // overlap: "ab" then "b" both match in "ab".
    at = text.find(marks[i], i == 0 ? at : at + 1);
    if (at == std::string::npos) {
      ADD_FAILURE() << "missing in order: " << marks[i] << (i > 0 ? " (after " + marks[i - 1] + ")" : std::string());
      return at;
    }
  }
  return at;
}

// Returns the whole line around position at, with its line feed if it has one. In "ab\ncd",
// position 0 gives "ab\n" and position 4 gives "cd". A position on the line feed itself gives an
// empty string, and so does npos or any other position past the end.
std::string LineAt(const std::string& text, std::size_t at) {
  if (at >= text.size()) return {};
  const std::size_t begin = text.rfind('\n', at);
  const std::size_t first = begin == std::string::npos ? 0 : begin + 1;
  const std::size_t last = text.find('\n', at);
  return text.substr(first, last == std::string::npos ? std::string::npos : last + 1 - first);
}

// Picks the log lines that hold one of the marks and cuts off what stands before the mark. A line
// holding two marks is returned twice, in the order of the marks. An unreadable file gives an
// empty list.
std::vector<std::string> StoryLines(const fs::path& log_file, const std::vector<const char*>& marks) {
  std::string log;
  std::vector<std::string> lines;
  if (!ReadWholeFileText(log_file.string(), &log)) return lines;
  std::size_t at = 0;
  while (at < log.size()) {
    std::size_t end = log.find('\n', at);
    // A last line without a line feed still counts. at then becomes size + 1, which ends the loop.
    if (end == std::string::npos) end = log.size();
    const std::string line = log.substr(at, end - at);
    at = end + 1;
    for (const char* mark : marks) {
      const std::size_t found = line.find(mark);
      if (found != std::string::npos) lines.push_back(line.substr(found));
    }
  }
  return lines;
}

// Finds the first place that looks like an absolute path written with back slashes and returns its
// line, or an empty string when there is none. It serves to catch a Windows-style path that was
// used as it stands.
std::string LineWithBackslashedAbsolutePath(const std::string& text) {
  const auto ends_word = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '"' || c == '\''; };
  for (std::size_t at = text.find('\\'); at != std::string::npos; at = text.find('\\', at + 1)) {
    // A back slash that opens a word ("\home\..."), then a component and
    // another back slash before the word ends.
    if (at > 0 && !ends_word(text[at - 1]) && text[at - 1] != '=' && text[at - 1] != '(') continue;
    // Requires a non-empty component closed by a second back slash. In "open \home\x" the scan
    // runs over "home" and stops at the next back slash, a hit. A lone "\n" before a blank stops
    // at the blank, and in "\\x" the component is empty, so neither counts.
    std::size_t next = at + 1;
    while (next < text.size() && text[next] != '\\' && !ends_word(text[next])) ++next;
    if (next > at + 1 && next < text.size() && text[next] == '\\') return LineAt(text, at);
  }
  return {};
}

// Reads the number right after label. A missing label gives NaN, for which both < and > are false,
// so an EXPECT_LT or EXPECT_GT on the result fails instead of passing on a made-up 0.
double NumberAfter(const std::string& line, const std::string& label) {
  const std::size_t at = line.find(label);
  return at == std::string::npos ? std::nan("") : std::atof(line.c_str() + at + label.size());
}

// Prepares a debug run that sets neither the test clock nor a steps file, so whoever calls it
// drives the program from outside, for example through run.poll. The log goes to work/output.txt,
// the name ExpectTheTacticsQuickLoadPlayed reads.
ProgramRun RealClockDebugRun(const fs::path& work, const fs::path& game, const std::string& platform) {
  for (const char* folder : {"home", "run", "tmp"}) fs::create_directories(work / folder);
  fs::permissions(work / "run", fs::perms::owner_all, fs::perm_options::replace);
  ProgramRun run;
  run.program = (game / "torvex").string();
  const std::string home = (work / "home").string();
  run.extra_env = {"TORVEX_RUNMODE=1", "QT_QPA_PLATFORM=" + platform, "TMPDIR=" + (work / "tmp").string(),
                   "HOME=" + home, "XDG_CONFIG_HOME=" + home + "/.config",
                   "XDG_DATA_HOME=" + home + "/.local/share", "XDG_CACHE_HOME=" + home + "/.cache",
                   "XDG_RUNTIME_DIR=" + (work / "run").string()};
  run.output = (work / "output.txt").string();
  run.seconds = 120;
  return run;
}

// Copies the sample and its movies, but puts an empty file in place of each sound. The names are
// there for the program to find without the cost of copying the contents; CopySampleSounds brings
// in the real ones where a test needs them.
void CopySampleData(const fs::path& destination) {
  fs::copy(TORVEX_SAMPLE_DIR, destination, fs::copy_options::recursive);
  fs::copy(TORVEX_SAMPLE_MOVIE_DIR, destination / "movie", fs::copy_options::recursive);
  const fs::path sounds = TORVEX_SAMPLE_SOUNDS_DIR;
  for (const fs::directory_entry& file : fs::recursive_directory_iterator(sounds)) {
    if (!file.is_regular_file()) continue;
    const fs::path empty = destination / "sound" / fs::relative(file.path(), sounds);
    fs::create_directories(empty.parent_path());
    EXPECT_TRUE(WriteWholeFile(empty.string(), std::string_view())) << empty;
  }
}

// overwrite_existing is needed because CopySampleData has already put empty files under the same
// names, and the copy would otherwise fail on the first of them.
void CopySampleSounds(const fs::path& game) {
  fs::copy(TORVEX_SAMPLE_SOUNDS_DIR, game / "sound",
           fs::copy_options::recursive | fs::copy_options::overwrite_existing);
}

// Puts the program into the game folder by hard link, which takes no time or space, or by copy
// where a link is impossible, such as across file systems. A linked file is the built program
// itself, so a test must not write into it in place.
void PlaceProgram(const fs::path& folder) {
  std::error_code error;
  fs::create_hard_link(TORVEX_PROGRAM, folder / "torvex", error);
  if (error) fs::copy_file(TORVEX_PROGRAM, folder / "torvex");
  // The run-time libraries go into the game's DLL folder, as a shipped game
  // has them.
  fs::create_directories(folder / "DLL");
  // One string with '|' between the paths. For "a.so|b.so" the loop takes 0 to 4, then 5 to 9,
  // where the missing last '|' is replaced by the length; start becomes 10 and the loop ends.
  const std::string libraries = TORVEX_RUNTIME_LIBRARIES;
  for (std::size_t start = 0; start < libraries.size();) {
    const std::size_t end = std::min(libraries.find('|', start), libraries.size());
    const fs::path library = libraries.substr(start, end - start);
    error.clear();
    fs::create_hard_link(library, folder / "DLL" / library.filename(), error);
    if (error) fs::copy_file(library, folder / "DLL" / library.filename());
    start = end + 1;
  }
}

std::vector<std::string> StartAt(const std::string& scenario, const std::string& label) {
  return {"--start-scenario=" + scenario, "--start-label=" + label};
}

// Adds a scenario from the test data to a laid-out game and returns the arguments that start the
// program there. The extra file does not upset the check after the run, which looks at the shipped
// files and not at additions. copy_file refuses to overwrite, so a name the game already has stops
// the test.
std::vector<std::string> StartAtTestScenario(const fs::path& game, const std::string& name, const std::string& label) {
  const fs::path copy = game / "script" / "scenario" / name;
  EXPECT_FALSE(fs::exists(copy)) << name << " would replace a scenario of the game";
  fs::copy_file(fs::path(TORVEX_E2E_DATA_DIR) / "start" / name, copy);
  return StartAt("scenario/" + name, label);
}

// Like StartAtTestScenario, but names the copy after the data folder: ".../foo" gives
// "test_foo.txt". Scripts in the data's system folder are added too, under the same rule that they
// may not replace one of the game's.
std::vector<std::string> StartAtTestOpening(const fs::path& game, const fs::path& data) {
  const std::string name = "test_" + data.filename().string() + ".txt";
  const fs::path copy = game / "script" / "scenario" / name;
  EXPECT_FALSE(fs::exists(copy)) << name << " would replace a scenario of the game";
  fs::copy_file(data / "opening.txt", copy);
  std::error_code error;
  // The error code makes the system folder optional: without it the iterator is empty and the loop
  // does nothing.
  for (const fs::directory_entry& entry : fs::directory_iterator(data / "system", error)) {
    const fs::path script = game / "script" / "system" / entry.path().filename();
    EXPECT_FALSE(fs::exists(script)) << script << " would replace a system script of the game";
    fs::copy_file(entry.path(), script);
  }
  return StartAt("scenario/" + name, "start");
}

// Puts two saves into the game: a resume point with one byte changed, and a slot that carries
// another game's data id. The exact bytes of both go back to the caller, who passes them to
// ExpectDamagedSavesKept after the runs. It has to come after the layout, which empties the work
// folder.
void WriteDamagedResumeAndForeignSlot(const fs::path& game, std::vector<std::uint8_t>* resume,
                                      std::vector<std::uint8_t>* slot) {
  const fs::path save = game / "save";
  fs::create_directories(save);
  // A resume point as the engine writes it, then one byte changed, as a
  // disk error leaves it.
  std::vector<std::uint8_t> payload;
  AppendText32(payload, "scenario/opening.txt");
  AppendText32(payload, "start");
  AppendU32LE(payload, 0);
  AppendU32LE(payload, 0);
  *resume = WrapSaveFilePayload("QRSV", 3, std::move(payload));
  (*resume)[20] ^= 0xFF;
  // Written after the flip. XOR with 0xFF turns over all eight bits, so the byte differs whatever
  // value it had.
  ASSERT_TRUE(WriteFileAtomically((save / "quickresume.dat").string(), *resume));
  SaveBlob other;
  other.scenarioPath = "scenario/other_game.txt";
  other.label = "start";
  // The slot file is encoded in the normal way and left whole; its data id and scenario path are
  // what set it apart.
  other.meta = {{"__dataId__", "OTHER-GAME-0001"}, {"__savedAt__", "2026/01/01 00:00:00"}};
  *slot = EncodeSaveSlotFile(other);
  ASSERT_TRUE(WriteFileAtomically((save / "save002.dat").string(), *slot));
}

// Looks at the save folder after two runs. The damaged resume point must have been renamed and not
// deleted, with its bytes unchanged, and the foreign slot must still be in place as written.
void ExpectDamagedSavesKept(const fs::path& game, const std::vector<std::uint8_t>& resume,
                            const std::vector<std::uint8_t>& slot, const std::string& first_log,
                            const std::string& second_log) {
  const fs::path save = game / "save";
  EXPECT_FALSE(fs::exists(save / "quickresume.dat"));
  std::vector<fs::path> kept;
  for (const fs::directory_entry& entry : fs::directory_iterator(save)) {
    if (entry.path().filename().string().rfind("quickresume.dat.bad-load-", 0) == 0) kept.push_back(entry.path());
  }
  // Fatal, because kept.front() is read next. Two files would mean that the resume point was set
  // aside more than once.
  ASSERT_EQ(kept.size(), 1u);
  std::vector<std::uint8_t> bytes;
  ASSERT_TRUE(ReadWholeFile(kept.front().string(), &bytes));
  EXPECT_EQ(bytes, resume);
  ASSERT_TRUE(ReadWholeFile((save / "save002.dat").string(), &bytes));
  EXPECT_EQ(bytes, slot);
  // The notice about the resume point is expected in the first run and the one about the slot in
  // the second, once each.
  EXPECT_EQ(CountOf(first_log, "[System.notify] 前回の続きのデータが壊れていて読み込めませんでした"), 1u);
  EXPECT_EQ(second_log.find("[QuickResume] LoadState"), std::string::npos) << "the kept-aside file is not tried again";
  EXPECT_EQ(CountOf(second_log, "[System.notify] このセーブの場面が見つからないので読み込めません"), 1u);
}

// Applies the same change to work/source and to the game, so ExpectPlayLeftSampleAsShipped
// compares the played game with an equally changed copy and does not report the damage itself.
// damage runs twice and must do the same both times. Repeated calls add up, as the source copy is
// made on the first one.
void DamageSampleGame(const fs::path& work, const std::function<void(const fs::path& game)>& damage) {
  if (!fs::is_directory(work / "source")) CopySampleData(work / "source");
  damage(work / "source");
  damage(work / "game");
}

fs::path LayOutDamagedSampleGame(const fs::path& work, const std::function<void(const fs::path& game)>& damage) {
  // The layout has to come first: it removes everything in work, which would take work/source with
  // it.
  const fs::path game = LayOutSampleGame(work);
  DamageSampleGame(work, damage);
  return game;
}

// A condition to ask again and again while a program runs: true once delay has passed since the
// line was first noticed. The caller keeps *seen between calls and starts with it empty. The time
// counts from the call that found the line, not from when it was written.
bool PastLineBy(const fs::path& output, const std::string& line, std::chrono::milliseconds delay,
                std::optional<std::chrono::steady_clock::time_point>* seen) {
  // Once the line has been seen the log is not read again, which keeps later calls cheap when the
  // log is long.
  if (!*seen) {
    std::string text;
    if (!ReadWholeFileText(output.string(), &text) || text.find(line) == std::string::npos) return false;
    *seen = std::chrono::steady_clock::now();
  }
  return std::chrono::steady_clock::now() - **seen >= delay;
}

// Adds a table of a million rows, foe0 to foe999999, about 11.9 MB of text. The text is built once
// and captured by reference, which holds because the change is applied to both copies before this
// call returns.
fs::path LayOutHugeEnemyTableGame(const fs::path& work) {
  std::string table = "id,hp\n";
  for (int row = 0; row < 1000000; ++row) table += "foe" + std::to_string(row) + ",1\n";
  return LayOutDamagedSampleGame(work, [&table](const fs::path& game) {
    EXPECT_TRUE(WriteWholeFile((game / "script/table/huge_foes.txt").string(), table));
  });
}

namespace {

// Every file of `shipped` is in `game` as it is in `shipped`.
void ExpectFilesAsIn(const fs::path& shipped, const fs::path& game) {
  // Walks the shipped files, not the game's, so saves and scripts that a test or the run has added
  // are no failure.
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(shipped)) {
    if (!entry.is_regular_file()) continue;
    const fs::path name = fs::relative(entry.path(), shipped);
    std::vector<std::uint8_t> want, have;
    ASSERT_TRUE(ReadWholeFile(entry.path().string(), &want)) << name;
    ASSERT_TRUE(ReadWholeFile((game / name).string(), &have)) << name << " is gone from the game's copy";
    // Compared inside ASSERT_TRUE so that a mismatch does not make gtest print the contents of
    // both files. The first difference ends the comparison of this folder.
    ASSERT_TRUE(want == have) << name << " was changed in the game's copy";
  }
}

}  // namespace

// Walks TORVEX_SAMPLE_DIR alone. The movies and sounds that CopySampleData takes from two other
// folders are not compared, so empty sounds pass.
void ExpectSampleAsShipped(const fs::path& game) { ExpectFilesAsIn(TORVEX_SAMPLE_DIR, game); }

// Chooses what the played game is held to by what the layout left in work: test_game.txt first,
// then a source copy, otherwise the sample itself. A game without a script folder is not compared
// at all.
void ExpectPlayLeftSampleAsShipped(const fs::path& work, const fs::path& game) {
  if (!fs::is_directory(game / "script")) return;
  // A game of a test's own is held to its test data's scripts and to the
  // sample's other files.
  std::string sources;
  if (ReadWholeFileText((work / "test_game.txt").string(), &sources)) {
    // LayOutTestGame ends each folder with a line feed, so the loop stops when no further one is
    // found. "a\nb\n" gives a, then b.
    for (std::size_t at = 0, end; (end = sources.find('\n', at)) != std::string::npos; at = end + 1) {
      ExpectFilesAsIn(fs::path(sources.substr(at, end - at)) / "script", game / "script");
    }
    for (const fs::directory_entry& entry : fs::directory_iterator(TORVEX_SAMPLE_DIR)) {
      // script is left out because a test game has its own, checked above. Loose files in the
      // sample's top folder are not compared here.
      if (entry.path().filename() != "script" && entry.is_directory()) {
        ExpectFilesAsIn(entry.path(), game / entry.path().filename());
      }
    }
    return;
  }
  // A game laid out from a changed copy is held to that copy.
  if (fs::is_directory(work / "source") && fs::exists(work / "source" / "script")) {
    ExpectFilesAsIn(work / "source", game);
  } else {
    ExpectSampleAsShipped(game);
  }
}

// Runs the program and then checks that play left the game's files alone, also when the run itself
// failed. The game folder is taken from the program's path, so run.program has to lie directly in
// it, where PlaceProgram puts it. The exit code is not judged here but left to the caller.
int RunPlay(const fs::path& work, const ProgramRun& run) {
  const int code = RunProgram(run);
  ExpectPlayLeftSampleAsShipped(work, fs::path(run.program).parent_path());
  return code;
}

// Inserts text right behind the first occurrence of anchor and adds no line feed of its own: "x\n"
// after "a\n" turns "a\nb\n" into "a\nx\nb\n". If the anchor is not there the test fails and the
// file stays as it was.
void InsertAfter(const fs::path& file, const std::string& anchor, const std::string& text) {
  std::string content;
  ASSERT_TRUE(ReadWholeFileText(file.string(), &content));
  const std::size_t at = content.find(anchor);
  ASSERT_NE(at, std::string::npos) << file;
  content.insert(at + anchor.size(), text);
  ASSERT_TRUE(WriteWholeFile(file.string(), content));
}

// Reads the value of a "key=value" line. The line feed before the key and the '=' after it make
// the match exact, so "seed" does not find "reseed=". It also means that an item on the very first
// line is not found. A missing item gives "(none)", which differs from an empty value.
std::string ReplayLogItem(const std::string& text, const std::string& key) {
  const std::string item = "\n" + key + "=";
  const std::size_t at = text.find(item);
  if (at == std::string::npos) return "(none)";
  const std::size_t from = at + item.size();
  // Without a closing line feed the length is npos - from, still beyond the end, so substr takes
  // the rest of the text.
  return text.substr(from, text.find('\n', from) - from);
}

// Joins the "tactics event" and "tactics unit" lines of the log into one string and leaves out
// other tactics lines, so the outcome of two battles can be compared as plain text.
std::string TacticsEndOfBattle(const std::string& output) {
  std::string lines;
  std::size_t at = 0;
  while ((at = output.find("[Script] tactics ", at)) != std::string::npos) {
    const std::size_t end = output.find('\n', at);
    const std::string line = output.substr(at, end == std::string::npos ? std::string::npos : end - at + 1);
    if (line.rfind("[Script] tactics event ", 0) == 0 || line.rfind("[Script] tactics unit ", 0) == 0) lines += line;
    // The line holds at least the mark that was searched for, so the position moves forward on
    // each pass.
    at += line.size();
  }
  return lines;
}

// The lines fix the turn of the win, so a battle won on a turn other than the fifth fails too.
void ExpectTheTacticsMenusPlayed(const std::string& terminal) {
  ExpectInOrder(terminal, {"[Game2D] 戦い b1（草原の戦い）: マップ tac_b1 10x8・ユニット 2・ターン 1・player",
                           "[Game2D] 戦い b1: 勝ち（ターン 5）", "[Game2D] run の終わり: clear",
                           "[Script] tactics clear turn 5", "[Game2D] g2d_run system/Tactics → clear",
                           "表示: \"勝ちました！　5 ターン目に 決着です。\"", "表示: \"ここからは頁に綴ります。"});
  EXPECT_EQ(terminal.find("負けてしまいました"), std::string::npos);
}

// Checks a quick save and quick load in the middle of a battle, from the log work/output.txt and
// the pictures in work/captures. The run has to have finished before this is called.
void ExpectTheTacticsQuickLoadPlayed(const fs::path& work) {
  std::string log;
  ASSERT_TRUE(ReadWholeFileText((work / "output.txt").string(), &log));
  // The same text is expected before the save and again after the load, so the turn, the number of
  // units and the cursor's cell must all have come back.
  const std::string held = "turn 2 units 3 cursor 1,6";
  ExpectInOrder(log, {"[Script] tactics menu:save " + held, "[QuickSave] SaveState", "[QuickSave] LoadState",
                      "[Game2D] 戦い b1（草原の戦い）: マップ tac_b1 10x8・ユニット 3・ターン 2・player（再構築）",
                      "[Game2D] 会話の間のセーブから再構築しました（戦略・戦い b1・ターン 2・陣営 0）",
                      "[Script] tactics restored " + held, "表示: \"ここまでの 戦いを セーブできます。\""});
  const std::string data = TORVEX_E2E_DATA_DIR;
  const std::string diff = (work / "diff").string();
  const ImageBgra commands = LoadCapture(work / "captures", "tactics-qload-commands");
  EXPECT_TRUE(MatchesGoldenIn(ScaleDesignArea(commands), data, diff, "tactics-qload-commands"));
  const ImageBgra resumed = ScaleDesignArea(LoadCapture(work / "captures", "tactics-qload-resumed"));
  EXPECT_TRUE(MatchesGoldenWithTacticsCursor(resumed, data, diff, "tactics-qload-resumed"));
  // Left out while goldens are being updated: the board put together below is partly copied from a
  // golden and is not a capture to store.
  if (std::getenv("TORVEX_UPDATE_GOLDEN") == nullptr) {
    // The board the load from the title builds, where 戻る is greyed (no
    // line read yet to go back to): the button's box is the golden's own.
    ImageBgra title_load;
    ASSERT_EQ(DecodeImageFile(data + "/tactics-resumed.png", &title_load), ImageCodecStatus::kOk);
    ImageBgra board = resumed;
    // Copies a box of 40 by 18 pixels, x 350 to 389 and y 260 to 277. At 4 bytes a pixel it starts
    // 1400 bytes into a row and takes 160 bytes of it.
    for (int y = 260; y < 278; ++y) {
      // One row offset serves both pictures, so the golden's rows have to be as long as the scaled
      // board's, 640 * 4 = 2560 bytes.
      const std::size_t row = static_cast<std::size_t>(y) * board.stride;
      std::copy_n(&title_load.pixels[row + 350 * 4], 40 * 4, &board.pixels[row + 350 * 4]);
    }
    EXPECT_TRUE(MatchesGoldenWithTacticsCursor(board, data, diff, "tactics-resumed"));
  }
  const ImageBgra down = ScaleDesignArea(LoadCapture(work / "captures", "tactics-qload-down"));
  EXPECT_TRUE(MatchesGoldenWithTacticsCursor(down, data, diff, "tactics-qload-down"));
}

// The screen is shown twice and has to stay open after both picks, which the kept line states; the
// second Show is marked as a continuation. It closes later, when no further Screen.show follows.
void ExpectTheKeepOpenScreenPlayed(const std::string& terminal) {
  const std::string kept = "[Screen] Show 終了（開いたまま）: tabs -> \"tab:a\"";
  ExpectInOrder(terminal, {"[Screen] Show: tabs buttons=2\n", kept, "[Script] keep-open first tab:a visible 1",
                           "[Screen] Show: tabs buttons=2 (続き)\n", kept, "[Script] keep-open second tab:a visible 1",
                           "[Screen] 開いたままの画面を閉じました（続く Screen.show が無かった）"});
  // This text lacks the "stayed open" part of the kept line, so it matches just an ordinary close.
  EXPECT_EQ(terminal.find("[Screen] Show 終了: tabs"), std::string::npos) << "a pick closed the screen";
}

// Writes a script into the game before the start arguments are returned. Its log line stands after
// Begin, so it appears only if the script goes on past that call.
std::vector<std::string> StartAtGame2DTests(const fs::path& game) {
  EXPECT_TRUE(WriteWholeFile((game / "script/system/G2DSimple.txt").string(),
                             "Game2D.Begin(640, 360)\nSystem.log(\"G2DSimple: after Begin\")\n"));
  return StartAtTestScenario(game, "scripts_after_greeting.txt", "simple");
}

// Adds two scripts that share the grid "b". BoardCheck logs the cell before overwriting it, so the
// log tells where the value came from: 7 after BoardSet, 9 after an earlier BoardCheck.
std::vector<std::string> StartAtBoardScripts(const fs::path& game) {
  const fs::path system = game / "script" / "system";
  EXPECT_TRUE(WriteWholeFile((system / "BoardSet.txt").string(),
                             "// @torvex\nGrid.create(\"b\", 1, 1, 0);\nGrid.set(\"b\", 0, 0, 7);\n"
                             "System.log(\"board set \" + Grid.get(\"b\", 0, 0));\n"));
  EXPECT_TRUE(WriteWholeFile((system / "BoardCheck.txt").string(),
                             "// @torvex\nvar was = Grid.get(\"b\", 0, 0, -1);\nGrid.set(\"b\", 0, 0, 9);\n"
                             "System.log(\"board was \" + was + \", now \" + Grid.get(\"b\", 0, 0));\n"));
  return StartAtTestScenario(game, "scripts_after_greeting.txt", "board");
}

// Follows one month by its totals. Weeks 1, 2 and 4 are lessons and each ends with stress 10
// higher; the date in week 3 leaves study and stress at 20 and raises aff.mio from 10 to 15. The
// line feeds in the marks stop "h1" from matching a longer number.
void ExpectSimPlannerMonth(const std::string& output) {
  ExpectInOrder(output, {"[Sim] 第 1 週: 予定 lesson\n", "[Sim] 第 1 週: mio と出会った\n",
                         "[Sim] 第 1 週おわり: study=15 stress=10 aff.mio=10/h1\n", "[Sim] 第 2 週: 予定 lesson\n",
                         "[Sim] 第 2 週おわり: study=20 stress=20 aff.mio=10/h2\n",
                         "[Sim] 第 3 週: デート mio / park 好感度 +5 ときめき +0\n", "[Sim] 場面へ: *date\n",
                         "[Sim] 第 3 週おわり: study=20 stress=20 aff.mio=15/h3\n", "[Sim] 第 4 週: 予定 lesson\n",
                         "[Sim] 第 4 週おわり: study=24 stress=30 aff.mio=15/h4\n", "[Sim] 結末: scholar\n",
                         "表示: \"よく学んだひと月でした。\""});
}

// Makes a fresh game from the sample. Everything in work is removed first, so saves, captures or
// notes from an earlier run cannot leak in, and whatever a test adds to work has to be added after
// this call.
fs::path LayOutSampleGame(const fs::path& work) {
  fs::remove_all(work);
  const fs::path game = work / "game";
  fs::create_directories(game);
  CopySampleData(game);
  PlaceProgram(game);
  return game;
}

// Builds a game from the sample's other files and the scripts of the given data folders, merged
// into one script folder. No empty sounds are added here, unlike in CopySampleData. Like
// LayOutSampleGame it empties work first.
fs::path LayOutTestGame(const fs::path& work, const std::vector<fs::path>& data) {
  fs::remove_all(work);
  const fs::path game = work / "game";
  fs::create_directories(game);
  for (const fs::directory_entry& entry : fs::directory_iterator(TORVEX_SAMPLE_DIR)) {
    if (entry.path().filename() != "script") fs::copy(entry.path(), game / entry.path().filename(), fs::copy_options::recursive);
  }
  fs::copy(TORVEX_SAMPLE_MOVIE_DIR, game / "movie", fs::copy_options::recursive);
  // Where its scripts came from, one folder a line, for the check after a play.
  std::string sources;
  fs::create_directories(game / "script");
  for (const fs::path& folder : data) {
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder / "script")) {
      const fs::path copy = game / "script" / fs::relative(entry.path(), folder / "script");
      if (entry.is_directory()) {
        fs::create_directories(copy);
      } else {
        // A script given by two folders fails the test, but the later one then overwrites the
        // earlier so that the layout can finish and report any further clashes.
        EXPECT_FALSE(fs::exists(copy)) << copy << " is given twice";
        fs::copy_file(entry.path(), copy, fs::copy_options::overwrite_existing);
      }
    }
    sources += folder.string() + "\n";
  }
  PlaceProgram(game);
  // The presence of this file makes ExpectPlayLeftSampleAsShipped compare the scripts with the
  // data folders instead of the sample.
  EXPECT_TRUE(WriteWholeFile((work / "test_game.txt").string(), sources));
  return game;
}

// The data folder can add scripts to the common story game but not replace one: a name in both
// fails in LayOutTestGame.
fs::path LayOutStoryTestGame(const fs::path& work, const fs::path& data) {
  return LayOutTestGame(work, {fs::path(TORVEX_E2E_DATA_DIR) / "story_game", data});
}

// Adds a script that points the game's updater at the given server. look is placed directly before
// the next statement, so it has to be empty or end as complete script lines. url and key go
// between quotes as they are and must not contain a quote themselves.
void DeclareTestUpdateServer(const fs::path& game, const std::string& url, const std::string& key,
                             const std::string& look) {
  const fs::path script = game / "script" / "system" / "UpdateServer.txt";
  ASSERT_FALSE(fs::exists(script)) << "the game declares its own server";
  ASSERT_TRUE(WriteWholeFile(script.string(), "// @torvex\n" + look + "Update.setCheckOnStart(0);\nUpdate.setup(\"" + url +
                                                  "\", \"" + key + "\", \"sample\", \"1.0\");\nUpdate.notify(1);\n"));
}

void ExpectStoryUnlocksKept(const fs::path& game, const std::string& log) {
  SystemSaveData system;
  ASSERT_TRUE(LoadSystemDataFile((game / "save" / "systemdata.dat").string(), &system));
  // Has to come before IsCgUnlocked, which is given no data and can answer just from gallery state
  // loaded earlier.
  ASSERT_TRUE(ReadGalleryBlob(system.GalleryBlob));
  EXPECT_TRUE(IsCgUnlocked("ev_sunset", 0));
  // A flag that is not in the save reads as 0, so a missing flag and a cleared one both fail the
  // checks for 1.
  const auto flag = [&system](const std::string& name) {
    for (const SavedVar& v : system.PersistFlags) {
      if (v.name == name) return v.value;
    }
    return 0;
  };
  EXPECT_EQ(flag("sys.tips.miharashi"), 1);
  EXPECT_EQ(flag("sys.achv.journey_end"), 1);
  // Announced once although the ending is played twice.
  for (const std::string notice : {"[System.notify] TIPS「見晴らし」を記録しました",
                                   "[System.notify] 実績「旅の終わり」を達成しました"}) {
    const std::size_t at = log.find(notice);
    EXPECT_NE(at, std::string::npos) << notice;
    // The second search starts one byte after the first hit, so finding anything means the notice
    // came up again.
    if (at != std::string::npos) EXPECT_EQ(log.find(notice, at + 1), std::string::npos) << notice;
  }
}

// The check is not fatal, since gtest's fatal ones cannot be used in a function that returns a
// value. After a failure the caller still gets a picture and goes on with it.
ImageBgra LoadCapture(const fs::path& captures, const std::string& name) {
  ImageBgra frame;
  EXPECT_EQ(DecodeImageFile((captures / (name + ".png")).string(), &frame), ImageCodecStatus::kOk) << name;
  return frame;
}

// The full width of the top rows, counted by CountUnlikePixelsIn.
int CountUnlikePixels(const ImageBgra& a, const ImageBgra& b, int rows, int channel) {
  return CountUnlikePixelsIn(a, b, {0, 0, a.width, rows}, channel);
}

// Counts the pixels in the box that differ by more than channel steps in blue, green or red; alpha
// is not looked at. right and bottom are exclusive, and the box is cut to the picture. -1 means
// that the sizes differ, so a caller has to tell it apart from a count.
int CountUnlikePixelsIn(const ImageBgra& a, const ImageBgra& b, PixelBox box, int channel) {
  if (a.width != b.width || a.height != b.height) return -1;
  int far = 0;
  for (int y = std::max(box.top, 0); y < std::min(box.bottom, a.height); ++y) {
    for (int x = std::max(box.left, 0); x < std::min(box.right, a.width); ++x) {
      // The offset is worked out for each picture on its own, because equal widths do not imply
      // equal strides.
      const std::size_t at = static_cast<std::size_t>(y) * a.stride + static_cast<std::size_t>(x) * 4;
      const std::size_t bt = static_cast<std::size_t>(y) * b.stride + static_cast<std::size_t>(x) * 4;
      for (int c = 0; c < 3; ++c) {
        if (std::abs(a.pixels[at + c] - b.pixels[bt + c]) > channel) {
          ++far;
          // A pixel counts once, however many of its channels differ.
          break;
        }
      }
    }
  }
  return far;
}

namespace {

// The cursor's yellow, however far its blink has faded it, also where it
// lies over a unit's bar; not the units' red, green or blue, not the texts.
bool TacticsCursorPixel(const std::uint8_t* bgra) {
  const int b = bgra[0], g = bgra[1], r = bgra[2];
  // A bright yellow of r 240, g 220, b 60 passes. White fails on b <= 100, and a dull r 160, g
  // 140, b 70 fails because 140 is not more than 2 * 70.
  return r >= 150 && g >= 130 && b <= 100 && r > 2 * b && g > 2 * b;
}

// right and bottom are the last cursor pixels themselves, whereas PixelBox ends one past them.
// That is why the box passed on adds 2 on those sides: one for the exclusive end, one for the
// blended edge. right = -1 stands for no cursor found.
struct TacticsCursorBox {
  int left = 0, top = 0, right = -1, bottom = -1;
  bool operator==(const TacticsCursorBox&) const = default;
};

TacticsCursorBox FindTacticsCursor(const ImageBgra& image) {
  // Starts inside out, with left and top at the picture's size, so the first hit sets all four
  // sides. Hits at 10,5 and 12,7 give 10,5 to 12,7.
  TacticsCursorBox box{image.width, image.height, -1, -1};
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      if (!TacticsCursorPixel(&image.pixels[static_cast<std::size_t>(y) * image.stride + x * 4])) continue;
      box = {std::min(box.left, x), std::min(box.top, y), std::max(box.right, x), std::max(box.bottom, y)};
    }
  }
  return box;
}

}  // namespace

::testing::AssertionResult MatchesGoldenWithTacticsCursor(const ImageBgra& actual, const std::string& golden_dir,
                                                          const std::string& diff_dir, const std::string& name) {
  // In update mode the golden may not exist yet, so there is no cursor to look for and the picture
  // is passed on whole.
  if (std::getenv("TORVEX_UPDATE_GOLDEN") != nullptr) return MatchesGoldenIn(actual, golden_dir, diff_dir, name);
  ImageBgra golden;
  if (DecodeImageFile(golden_dir + "/" + name + ".png", &golden) != ImageCodecStatus::kOk ||
      golden.width != actual.width || golden.height != actual.height) {
    return ::testing::AssertionFailure() << "no golden " << name << " of the capture's size";
  }
  const TacticsCursorBox box = FindTacticsCursor(golden);
  if (box.right < 0) return ::testing::AssertionFailure() << "the golden " << name << " shows no cursor";
  const TacticsCursorBox seen = FindTacticsCursor(actual);
  // The spans must agree exactly, so a cursor on the wrong cell or one pixel off fails even though
  // its colours are left out of the comparison below.
  if (!(seen == box)) {
    return ::testing::AssertionFailure() << "the cursor spans " << seen.left << "," << seen.top << "-" << seen.right
                                         << "," << seen.bottom << ", the golden's " << box.left << "," << box.top
                                         << "-" << box.right << "," << box.bottom;
  }
  // The box and the pixels its edges blend into are left out.
  return MatchesGoldenOutside(actual, golden_dir, diff_dir, name,
                              {box.left - 1, box.top - 1, box.right + 2, box.bottom + 2});
}

::testing::AssertionResult MatchesGoldenOutside(const ImageBgra& actual, const std::string& golden_dir,
                                                const std::string& diff_dir, const std::string& name, PixelBox box) {
  ImageBgra golden;
  if (DecodeImageFile(golden_dir + "/" + name + ".png", &golden) != ImageCodecStatus::kOk ||
      golden.width != actual.width || golden.height != actual.height) {
    return ::testing::AssertionFailure() << "no golden " << name << " of the capture's size";
  }
  // The box is filled with the golden's own pixels in a copy of the capture. MatchesGoldenIn then
  // finds no difference there and needs no notion of a mask.
  ImageBgra outside = actual;
  for (int y = std::max(box.top, 0); y < std::min(box.bottom, actual.height); ++y) {
    for (int x = std::max(box.left, 0); x < std::min(box.right, actual.width); ++x) {
      // The same offset is used in both pictures, so their strides have to agree as well as their
      // sizes.
      const std::size_t at = static_cast<std::size_t>(y) * actual.stride + static_cast<std::size_t>(x) * 4;
      std::copy_n(&golden.pixels[at], 4, &outside.pixels[at]);
    }
  }
  return MatchesGoldenIn(outside, golden_dir, diff_dir, name);
}

// Cuts the 1280x720 design area out of a frame, leaving out any bars around it, and scales it to
// the golden size. Captures from windows of different sizes can thus be held against the same
// golden.
ImageBgra ScaleDesignArea(const ImageBgra& frame) {
  int left = 0, top = 0, right = 0, bottom = 0;
  DesignToClientIn(frame.width, frame.height, 0, 0, 0, &left, &top);
  DesignToClientIn(frame.width, frame.height, 0, 1280, 720, &right, &bottom);
  // Keeps the mapped corner inside the frame, so the scaler does not read past its pixels.
  right = std::min(right, frame.width);
  bottom = std::min(bottom, frame.height);
  ImageBgra out;
  out.width = kGoldenWidth;
  out.height = kGoldenHeight;
  out.stride = kGoldenWidth * 4;
  out.pixels.assign(static_cast<std::size_t>(out.stride) * out.height, 255);
  DownscaleSource source;
  // Points at the area's first pixel while rowPitch stays the full frame's stride, so stepping
  // down a row also skips the bars on both sides.
  source.pixels = frame.pixels.data() + static_cast<std::size_t>(top) * frame.stride + static_cast<std::size_t>(left) * 4;
  source.rowPitch = static_cast<std::uint32_t>(frame.stride);
  DownscaleBox2x2(right - left, bottom - top, false, false, out.width, out.height, &out.pixels, 0, out.height, source);
  return out;
}

// Halves the whole frame without looking for the design area. An odd last row or column is
// dropped: a width of 1281 gives 640 and reads 1280 columns.
ImageBgra HalveFrame(const ImageBgra& frame) {
  ImageBgra out;
  out.width = frame.width / 2;
  out.height = frame.height / 2;
  out.stride = out.width * 4;
  out.pixels.assign(static_cast<std::size_t>(out.stride) * out.height, 255);
  DownscaleSource source;
  source.pixels = frame.pixels.data();
  source.rowPitch = static_cast<std::uint32_t>(frame.stride);
  DownscaleBox2x2(out.width * 2, out.height * 2, false, false, out.width, out.height, &out.pixels, 0, out.height,
                  source);
  return out;
}

namespace {

// Takes the names from the steps file that drives the run, so the pictures checked follow the
// steps without a second list to maintain. They come in the order of the steps.
std::vector<std::string> CheckpointNames(const std::string& steps_file) {
  std::string steps_text;
  EXPECT_TRUE(ReadWholeFileText(steps_file, &steps_text)) << steps_file;
  std::vector<TestStep> steps;
  std::string error;
  EXPECT_TRUE(ParseTestSteps(steps_text, &steps, &error)) << error;
  std::vector<std::string> names;
  for (const TestStep& step : steps) {
    if (step.kind == TestStepKind::kCheckpoint) names.push_back(step.name);
  }
  return names;
}

// Falling snow shows at the first ending; its flakes start from the frame
// the scene's command ran on, which a run may reach a frame or two apart, so
// those checkpoints allow a few scattered flake pixels (0.3 % of the golden).
// The spark over it is a movie's frame, whose colours pass a video decoder:
// a little more room in each channel too. The staff roll's petals move on
// every frame, and a frame that the window's animation timer draws between
// two of the roll's own shows them a step behind; its capture allows as much.
GoldenTolerance ToleranceOf(const std::string& name, GoldenTolerance tolerance) {
  // Tolerances are raised by name with std::max, so a wider one given by the caller is kept. A
  // fraction of 0.003 of the 640x360 = 230400 pixels allows 691 to differ. ending1-spark gets both
  // this and the wider channel below.
  if (name == "ending1" || name == "ending1-snow" || name == "keys-ending1" || name == "ending1-spark" ||
      name == "staffroll") {
    tolerance.fraction = std::max(tolerance.fraction, 0.003);
  }
  if (name == "ending1-spark") tolerance.channel = std::max(tolerance.channel, 4);
  // The replayed night's star dust is seeded from the clock when it starts,
  // and on a loaded machine that start can come a frame or two apart between
  // runs, and with it where the 60 flakes fall.
  if (name == "replay-stardust") tolerance.fraction = std::max(tolerance.fraction, 0.015);
  // Back at the title after the second ending, runs show the drifting cloud
  // in one of two places a small fraction of a pixel apart; drawn linearly,
  // its edge pixels then differ by up to 3 steps (measured: 13 to 46 pixels).
  if (name == "title-again") tolerance.channel = std::max(tolerance.channel, 3);
  // The walk on the hill before it runs on the wall clock until its streamed
  // model is placed, so the story reaches the title a varying number of
  // frames late and the cloud has drifted a pixel further or not (measured:
  // 251 to 280 pixels of its outline); a move of the whole frame still fails.
  if (name == "title-again") tolerance.fraction = std::max(tolerance.fraction, 0.003);
  return tolerance;
}

}  // namespace

// Compares the capture of each checkpoint with its golden and returns how many checkpoints the
// steps file lists, those without a capture included. The caller can check that number, since an
// empty list would otherwise pass without comparing anything.
int ExpectCheckpointsMatch(const std::string& steps_file, const fs::path& captures, const std::string& diff_name,
                           const std::string& golden_prefix, GoldenTolerance tolerance) {
  int checkpoints = 0;
  for (const std::string& name : CheckpointNames(steps_file)) {
    ++checkpoints;
    ImageBgra frame;
    if (DecodeImageFile((captures / (name + ".png")).string(), &frame) != ImageCodecStatus::kOk) {
      ADD_FAILURE() << "no capture: " << name;
      continue;
    }
    EXPECT_TRUE(MatchesGoldenIn(ScaleDesignArea(frame), TORVEX_E2E_DATA_DIR,
                                std::string(TORVEX_E2E_WORK_DIR) + "/diff_" + diff_name, golden_prefix + name,
                                ToleranceOf(name, tolerance)))
        << name;
  }
  return checkpoints;
}

// Tests the comparison itself: with the tolerance in use, a slightly altered picture must still be
// refused. Skipped in update mode, where altered pictures must not be taken for new goldens.
void ExpectGoldenRejectsAlteredCopies(const ImageBgra& frame, const std::string& golden_name, const fs::path& diffs,
                                      GoldenTolerance tolerance) {
  if (std::getenv("TORVEX_UPDATE_GOLDEN") != nullptr) return;
  ImageBgra golden;
  ASSERT_EQ(DecodeImageFile(std::string(TORVEX_E2E_DATA_DIR) + "/" + golden_name + ".png", &golden),
            ImageCodecStatus::kOk)
      << golden_name;
  // The move is made on the full-size frame before scaling, so for a design area 1280 pixels wide
  // it is just half a pixel of the golden.
  EXPECT_FALSE(MatchesGoldenIn(ScaleDesignArea(MovedRightByOnePixel(frame)), TORVEX_E2E_DATA_DIR, diffs.string(),
                               golden_name, tolerance))
      << golden_name << " moved";
  // Made from the golden and not from the capture, so the changed region is the sole difference
  // the comparison can find.
  EXPECT_FALSE(MatchesGoldenIn(RegionChangedByTenSteps(golden), TORVEX_E2E_DATA_DIR, diffs.string(), golden_name,
                               tolerance))
      << golden_name << " changed";
}

// Does this for every checkpoint of a run. It applies ToleranceOf as ExpectCheckpointsMatch does,
// so the caller should pass both the same base tolerance for the result to say something about
// that check.
void ExpectAlteredCopiesFail(const std::string& steps_file, const fs::path& captures, const fs::path& diffs,
                             const std::string& golden_prefix, GoldenTolerance tolerance) {
  if (std::getenv("TORVEX_UPDATE_GOLDEN") != nullptr) return;
  for (const std::string& name : CheckpointNames(steps_file)) {
    ImageBgra frame;
    ASSERT_EQ(DecodeImageFile((captures / (name + ".png")).string(), &frame), ImageCodecStatus::kOk) << name;
    ExpectGoldenRejectsAlteredCopies(frame, golden_prefix + name, diffs, ToleranceOf(name, tolerance));
  }
}

// Reads raw sound of two interleaved float channels and keeps the first. A pair takes 8 bytes, so
// an 80-byte file gives 10 values, from offsets 0, 8 and so on up to 72.
std::vector<float> ReadCapture(const fs::path& file) {
  std::vector<std::uint8_t> bytes;
  EXPECT_TRUE(ReadWholeFile(file.string(), &bytes)) << file;
  std::vector<float> left(bytes.size() / 8);
  for (std::size_t i = 0; i < left.size(); ++i) std::memcpy(&left[i], bytes.data() + i * 8, 4);
  return left;
}

// Lists the files whose names contain "-", kind and form run together, ordered by the number the
// name starts with. As that is compared as a number, 10 comes after 9; equal numbers are ordered
// by path. The sort is needed because a directory iterator promises no order.
std::vector<fs::path> CapturesOf(const fs::path& dir, const std::string& kind, const std::string& form) {
  std::vector<std::pair<int, fs::path>> found;
  for (const fs::directory_entry& entry : fs::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    if (name.find("-" + kind + form) == std::string::npos) continue;
    found.emplace_back(std::atoi(name.c_str()), entry.path());
  }
  std::sort(found.begin(), found.end());
  std::vector<fs::path> files;
  for (auto& [n, path] : found) files.push_back(path);
  return files;
}

// Index of the first value beyond 0.001 in either direction. Silence gives the length, which
// PeakOf accepts as a start and answers with 0.
std::size_t FirstSound(const std::vector<float>& x) {
  for (std::size_t i = 0; i < x.size(); ++i)
    if (std::fabs(x[i]) > 1e-3f) return i;
  return x.size();
}

// Largest magnitude among count values starting at from. The window is cut at the end of the data,
// and one lying wholly past it gives 0.
float PeakOf(const std::vector<float>& x, std::size_t from, std::size_t count) {
  float peak = 0.0f;
  for (std::size_t i = from; i < std::min(x.size(), from + count); ++i) peak = std::max(peak, std::fabs(x[i]));
  return peak;
}

std::vector<std::string> StartAtHillWalk() { return StartAt("scenario/chapter3.txt", "begin"); }

// The end of the RPG scene is listed twice, once for the menu and once for the shop, and the
// search moves on after each hit, so both have to have ended.
void ExpectTheRpgMenuAndShopPlayed(const std::string& log) {
  ExpectInOrder(log, {"コマンド[4] rpg_menu", "[Game2D] run の終わり: rpg_scene_done", "コマンド[5] rpg_shop",
                      "[Game2D] run の終わり: rpg_scene_done", "表示: \"ポーションは 5 個、所持金は 40 です。\""});
  for (const char* wrong : {"ポーションの数が違います", "所持金が違います", "取引の数が違います"}) {
    EXPECT_EQ(log.find(wrong), std::string::npos) << wrong;
  }
}

// The gold is checked twice, as the value the scenario compares and as the text shown to the
// player.
void ExpectTheRpgBattleWon(const std::string& log) {
  ExpectInOrder(log, {"コマンド[5] rpg_battle", "[Game2D] 戦闘: slime_pair（逃げられる）",
                      "[Game2D] run の終わり: rpg_scene_done", "if rpg_b=1 == 1", "if rpg_gold=115 == 115",
                      "表示: \"勝って、所持金は 115 です。\""});
  for (const char* wrong : {"勝てませんでした", "所持金が違います"}) EXPECT_EQ(log.find(wrong), std::string::npos) << wrong;
}

// Follows the town and field episode from the elder to the way out. The purse ends at 115 G: the
// 100 G that ExpectTheDetourPlayed sees without a fight, and 15 from the one battle. Marks without
// a closing quote match just the start of a longer text.
void ExpectTheRpgEpisodePlayed(const std::string& terminal) {
  ExpectInOrder(terminal, {"[Game2D] 2D のモードの種類: RPG（rpg）", "マップ town（RPG）", "[Script] RpgTown map 1\n",
                           "[Game2D] run の終わり: talk:elder", "[Script] RpgTown talk:elder on town at 5,3\n",
                           "表示: \"よく来たね。", "[Game2D] run の終わり: event:box_opened",
                           "[Script] RpgTown event:box_opened on town at 7,3\n",
                           "表示: \"宝箱のポーションで 4 つになりました。\"", "[Game2D] run の終わり: locked:gate",
                           "[Script] RpgTown locked:gate on town at 10,2\n", "表示: \"北の門には鍵がかかっています。鍵は 町の",
                           "マップ field（RPG）", "[Game2D] run の終わり: event:meadow",
                           "[Script] RpgTown event:meadow on field at 5,2\n", "表示: \"草むらを歩くと、魔物が出てきます。\"",
                           "[Game2D] 戦闘: slime_pair（逃げられる）", "[Game2D] run の終わり: event:brook",
                           "[Script] RpgTown win:slime_pair on field at 5,7\n", "表示: \"スライムたちをやっつけました。\"",
                           "[Game2D] end\n", "表示: \"町の外に出ました。\"", "表示: \"所持金 115 G\""});
  EXPECT_EQ(CountOf(terminal, "[Game2D] 戦闘: "), 1u) << "one battle in the grass";
}

// Both ways share the opening choices and the closing line; rpg selects what must lie between. The
// list is put together first and checked in one pass, so the shared last line has to come after
// the chosen part.
void ExpectTheDetourPlayed(const std::string& terminal, bool rpg) {
  std::vector<std::string> played = {"[選択肢] 抜ける: \"rest\"", "表示: \"夕焼けの丘に着きました。\"",
                                     "[選択肢] 選ぶのを待つ（7 個）", "[選択肢] 抜ける: \"detour\"",
                                     "[選択肢] 選ぶのを待つ（2 個）",
                                     rpg ? "[選択肢] 抜ける: \"rpgtown\"" : "[選択肢] 抜ける: \"tactics\""};
  if (rpg) {
    played.insert(played.end(), {"表示: \"矢印で歩いて、Return で話します。\"", "マップ town（RPG）",
                                 "[Script] RpgTown map 1\n", "[Script] RpgTown event:meadow on field at 5,2\n",
                                 "[Script] RpgTown event:brook on field at 5,7\n", "[Game2D] end\n",
                                 "表示: \"町の外に出ました。\"", "表示: \"所持金 100 G\""});
  } else {
    played.insert(played.end(), {"表示: \"草原で", "[Game2D] 戦い b1（草原の戦い）", "[Game2D] run の終わり: defeat",
                                 "[Script] tactics defeat turn 6", "表示: \"負けてしまいました。\""});
  }
  played.push_back("表示: \"ここからは頁に綴ります。");
  ExpectInOrder(terminal, played);
  EXPECT_EQ(CountOf(terminal, "[選択肢] 選ぶのを待つ"), 3u) << "chapter 1's and chapter 2's choices, then the detour's";
  // The RPG way must go through without a battle, which fits the 100 G it ends with, and the
  // tactics way must not touch RpgTown at all.
  EXPECT_EQ(CountOf(terminal, rpg ? "[Game2D] 戦闘: " : "RpgTown"), 0u);
}

// Two quick saves are loaded, one at the chest and one at the board. After each load the script
// must report "restored" on the cell where the save was made, and the text shown at that point
// must appear again.
void ExpectTheRpgSavesLoaded(const std::string& terminal) {
  ExpectInOrder(terminal,
                {"[Script] RpgTown event:box_opened on town at 7,3\n", "[QuickSave] SaveState",
                 "[Script] RpgTown talk:board on town at 7,1\n", "表示: \"きたの もんは",
                 "[Game2D] 会話の間のセーブから再構築しました（RPG・マップ town・マス 7,3）",
                 "[Script] RpgTown restored on town at 7,3\n", "[Script] RpgTown restored with 100 G and 4 potions\n",
                 "表示: \"宝箱のポーションで 4 つになりました。\"",
                 "[Script] RpgTown talk:board on town at 7,1\n", "[QuickSave] SaveState", "表示: \"かぎは",
                 "[Game2D] 会話の間のセーブから再構築しました（RPG・マップ town・マス 7,1）",
                 "[Script] RpgTown restored on town at 7,1\n", "表示: \"きたの もんは", "表示: \"かぎは"});
  EXPECT_EQ(CountOf(terminal, "[Game2D] run の終わり: event:box_opened"), 1u) << "the chest stays open after the load";
}

// Here the save is made before the chest is opened. The load brings back 3 potions, and the chest
// opens a second time, so its event is expected both before and after. In ExpectTheRpgSavesLoaded
// the save comes after the opening and the event may occur once.
void ExpectTheRpgFieldSaveLoaded(const std::string& terminal) {
  ExpectInOrder(terminal, {"[Script] RpgTown menu:save on town at 1,3\n", "slots -> \"slot:1\"",
                           "[Script] RpgTown event:box_opened on town at 7,3\n", "slots -> \"slot:1\"",
                           "[Script] RpgTown restored on town at 1,3\n",
                           "[Script] RpgTown restored with 100 G and 3 potions\n",
                           "[Script] RpgTown event:box_opened on town at 7,3\n"});
}

// The same battle as in ExpectTheTacticsMenusPlayed, with two checkpoints that must be reached
// before the win.
void ExpectTheTacticsEpisodePlayed(const std::string& terminal) {
  ExpectInOrder(terminal, {"[Game2D] 戦い b1（草原の戦い）: マップ tac_b1 10x8・ユニット 2・ターン 1・player",
                           "[TestSteps] チェックポイント tactics-range", "[TestSteps] チェックポイント tactics-preview",
                           "[Game2D] 戦い b1: 勝ち（ターン 5）", "[Game2D] run の終わり: clear",
                           "[Script] tactics clear turn 5", "[Game2D] g2d_run system/Tactics → clear",
                           "表示: \"勝ちました！　5 ターン目に 決着です。\"", "表示: \"ここからは頁に綴ります。"});
  EXPECT_EQ(terminal.find("負けてしまいました"), std::string::npos);
}

// Checks the walk from the log: the crates settle while it is still going on, the boss falls, and
// the wolf's ragdoll comes to rest and is taken apart. start and end mark the walk within the log
// and bound the later searches.
void ExpectTheHillWalkWon(const std::string& log) {
  const std::size_t start = ExpectInOrder(log, {"[3D action] 開始"});
  const std::size_t end = ExpectInOrder(log, {"[3D action] 終了: kill:boss（"}, start);
  // Must stop here on a miss: with end at npos, any position found below would count as being
  // before the end of the walk.
  ASSERT_NE(end, std::string::npos);
  // The three crates, the first bodies, fall onto the grass while the walk
  // plays and come to rest on it: a crate's middle 0.45 m over the ground.
  for (int crate = 1; crate <= 3; ++crate) {
    const std::string rest = "[3D action] 体 " + std::to_string(crate) + " が止まった";
    const std::size_t at = log.find(rest, start);
    // Also fails when the line is missing, since npos is not less than end.
    ASSERT_LT(at, end) << rest << " during the walk";
    const double over = NumberAfter(LineAt(log, at), "地面から ");
    // Flat on the ground the middle is at 0.45 m, so the band leaves 0.05 below and 0.25 above for
    // slopes and tilt. A line without the label gives NaN and fails both checks.
    EXPECT_GT(over, 0.4) << LineAt(log, at);
    EXPECT_LT(over, 0.7) << LineAt(log, at);
  }
  EXPECT_NE(LineAt(log, end).find(" 得点=110 倒した敵=1\n"), std::string::npos) << LineAt(log, end);
  // The wolf falls as a ragdoll of its two bones. Standing, the upper
  // one's middle is 1.5 m above the ground; after its fall both lie below
  // 0.8 m (one may rest on a slope or a crate).
  const std::size_t apart =
      ExpectInOrder(log, {"[Script] Scene3D.runAction -> kill:boss", "[Script] wolf ragdoll 2", "[Script] wolf falls timeout",
                          "[3D action] ラグドール（モデル "},
                    end);
  // Fatal because the line at this position is read next, and the following search starts from it.
  ASSERT_NE(apart, std::string::npos);
  const std::string taken_apart = LineAt(log, apart);
  EXPECT_NE(taken_apart.find("を外した: 骨 2 本、"), std::string::npos) << taken_apart;
  EXPECT_LT(NumberAfter(taken_apart, "地面から最も高い骨 "), 0.8) << taken_apart;
  ExpectInOrder(log, {"[Script] wolf rest pose again 2", "表示: \"狼を追い払いましたね。お見事です。\""}, apart);
  // Every Scene3D call the walk makes is built.
  EXPECT_EQ(log.find("[未実装] Scene3D."), std::string::npos);
  EXPECT_EQ(log.find("未実装のため既定の結果で続けます"), std::string::npos);
  // Searched from the beginning of the log again, since the streamed model has to be placed before
  // the boss falls, not after.
  ExpectInOrder(log, {"[3D action] ストリーミング: 置いた model/hill3d/box.glb", "[3D action] 終了: kill:boss"});
}

}  // namespace torvex::e2e
