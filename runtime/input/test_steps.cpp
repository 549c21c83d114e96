/*
 * Parses a text of test steps and plays them into the program, one OnFrame call at a time. OnFrame
 * runs steps in order until one has to wait, and keeps its place in m_next and a few counters that
 * the steps share and must reset when they finish. Input is either injected as InputEvents or sent
 * as text requests to an outside driver, whose answers are awaited with the frame clock held. Log
 * lines reach the waiting steps through a watch guarded by a mutex. A failed step ends the run
 * with an exit code of its own.
 */
#include "runtime/input/test_steps.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <deque>
#include <mutex>
#include <optional>

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include "platform/key_state.h"
#include "platform/clock.h"
#include "platform/game_controller.h"
#include "platform/files.h"
#include "platform/pump.h"
#include "platform/text.h"
#include "platform/window.h"
#include "runtime/core/dev_switches.h"
#include "runtime/core/exit_codes.h"
#include "runtime/input/design_pointer.h"
#include "runtime/render/frame_composition.h"

namespace torvex {
namespace {

constexpr int kDesignWidth = kDesignSpaceWidth, kDesignHeight = kDesignSpaceHeight;
constexpr int kBelowWindowRows = 200;  ///< how far below the window a move may go
constexpr int kRightOfWindowColumns = 300;  ///< how far right of the window a move may go
// Bounds the watch's memory when lines keep coming and no step takes them.
constexpr std::size_t kKeptLogLines = 20000;

// Returns a view into the caller's text without copying. A '\r' is dropped at the end, so files
// with CRLF line ends parse the same.
std::string_view StripBlanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// Gives an empty view when nothing is left. ParseInt refuses an empty word, so a missing number is
// reported like a malformed one.
std::string_view NextWord(std::string_view* rest) {
  *rest = StripBlanks(*rest);
  std::size_t end = rest->find_first_of(" \t");
  std::string_view word = rest->substr(0, end);
  rest->remove_prefix(end == std::string_view::npos ? rest->size() : end);
  return word;
}

// The whole word must be a number within min..max: "12x" and "+5" are refused, "-5" is read. On
// failure *out keeps its old value.
bool ParseInt(std::string_view word, int min, int max, int* out) {
  int value = 0;
  auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
  if (ec != std::errc() || end != word.data() + word.size() || value < min || value > max) return false;
  *out = value;
  return true;
}

bool PlainName(const std::string& name) {
  return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
  });
}

// Sums the CPU time of all the process's threads, so over a measurement it can exceed the wall
// time and the share of a core can pass 100 %.
double ProcessCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_nsec) / 1e6;
}

double ResidentMb() {
  long pages = 0;
  // /proc files report no size, so they are read as a stream.
  if (std::FILE* file = std::fopen("/proc/self/statm", "r")) {
    // The second field of statm is the resident size in pages; the first is skipped. A line that
    // cannot be read counts as 0 pages.
    if (std::fscanf(file, "%*s %ld", &pages) != 1) pages = 0;
    std::fclose(file);
  }
  return static_cast<double>(pages) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// The whole text of a /proc file (they report no size), at most `cap` bytes.
std::string ReadProcText(const char* path, std::size_t cap) {
  std::string text;
  if (std::FILE* file = std::fopen(path, "r")) {
    char buffer[16384];
    std::size_t got = 0;
    while (text.size() < cap && (got = std::fread(buffer, 1, sizeof(buffer), file)) > 0) text.append(buffer, got);
    std::fclose(file);
  }
  return text;
}

std::string Fixed2(double value) { return FormatFixed(value, 2); }

std::string PssText() {
  // 16u << 20 is 16 MiB, which bounds the text held for a process with very many mappings.
  constexpr std::size_t kMaxSmapsBytes = 16u << 20;
  const PssFigures pss =
      ParsePssFigures(ReadProcText("/proc/self/smaps_rollup", 4096), ReadProcText("/proc/self/smaps", kMaxSmapsBytes));
  return " PSS " + Fixed2(pss.total_mb) + "MB（うちドライバ " + Fixed2(pss.driver_mb) + "MB）";
}

}  // namespace

// The rollup gives the process total, the smaps text the driver's share. In smaps a mapping's
// header decides whether the Pss lines below it count: "Pss: 2048 kB" under a libLLVM header adds
// 2 MB to driver_mb, and under another library's header adds nothing.
PssFigures ParsePssFigures(std::string_view rollup, std::string_view smaps) {
  // "Pss:" lines only (not Pss_Anon: and the like), in kB.
  auto pss_kb = [](std::string_view line, double* kb) {
    if (line.rfind("Pss:", 0) != 0) return false;
    line.remove_prefix(4);
    while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
    long value = 0;
    // The number is followed by " kB", so unlike ParseInt this does not ask for the parse to reach
    // the end of the line.
    const auto [end, ec] = std::from_chars(line.data(), line.data() + line.size(), value);
    if (ec != std::errc() || end == line.data()) return false;
    *kb = static_cast<double>(value);
    return true;
  };
  auto for_each_line = [](std::string_view text, auto&& visit) {
    while (!text.empty()) {
      const std::size_t end = text.find('\n');
      // Without a final newline end is npos, and substr then gives the whole remainder, so the
      // last line is visited too.
      visit(text.substr(0, end));
      text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    }
  };
  PssFigures out;
  for_each_line(rollup, [&](std::string_view line) {
    double kb = 0;
    if (pss_kb(line, &kb)) out.total_mb = kb / 1024.0;
  });
  bool in_driver = false;
  double driver_kb = 0;
  for_each_line(smaps, [&](std::string_view line) {
    double kb = 0;
    if (pss_kb(line, &kb)) {
      if (in_driver) driver_kb += kb;
      return;
    }
    // A mapping's header: "start-end perms offset dev inode [path]"; field
    // lines start with a capitalised name and a colon.
    const std::size_t dash = line.find('-');
    const std::size_t colon = line.find(':');
    // A header has its address range's dash before any colon, as in "7f00-7f10 r-xp 0 08:01". A
    // field line has its colon first, so a dash later in its value does not make it a header. A
    // header naming neither library switches in_driver off again.
    if (dash != std::string_view::npos && dash > 0 && (colon == std::string_view::npos || dash < colon)) {
      in_driver = line.find("libvulkan_lvp") != std::string_view::npos ||
                  line.find("libLLVM") != std::string_view::npos;
    }
  });
  out.driver_mb = driver_kb / 1024.0;
  return out;
}

// Gives the virtual-key code for a name in any letter case, or 0 for an unknown name, which
// ParseTestSteps turns into an error.
int TestKeyCode(std::string_view name) {
  static const struct {
    const char* name;
    int code;
  } kKeys[] = {{"return", 0x0D}, {"enter", 0x0D},    {"escape", 0x1B}, {"esc", 0x1B},   {"space", 0x20},
               {"tab", 0x09},    {"backspace", 0x08}, {"up", 0x26},     {"down", 0x28},  {"left", 0x25},
               {"right", 0x27},  {"pageup", 0x21},    {"pagedown", 0x22}, {"home", 0x24}, {"end", 0x23},
               {"control", 0x11}, {"shift", 0x10},    {"delete", 0x2E}, {"alt", 0x12}};
  const std::string lower = AsciiToLower(std::string(name));
  for (const auto& key : kKeys) {
    if (lower == key.name) return key.code;
  }
  if (lower.size() == 1 && ((lower[0] >= 'a' && lower[0] <= 'z') || (lower[0] >= '0' && lower[0] <= '9'))) {
    // Letters give their upper-case code and digits their own: "a" becomes 65, "7" becomes 55.
    return lower[0] >= 'a' ? lower[0] - 'a' + 'A' : lower[0];
  }
  int f = 0;
  // A lone "f" was already taken as a letter above. "f5" gives 0x6F + 5 = 0x74; "f0" and "f25"
  // fall outside 1..24 and stay unknown.
  if (lower.size() >= 2 && lower[0] == 'f' && ParseInt(std::string_view(lower).substr(1), 1, 24, &f)) return 0x6F + f;
  return 0;
}

namespace {

// The pad button bits of a step's button name; 0 when unknown.
std::uint32_t TestPadButtonBits(std::string_view word) {
  static const struct {
    const char* name;
    std::uint32_t bits;
  } kButtons[] = {{"a", pad_button::kA},        {"b", pad_button::kB},         {"up", pad_button::kDpadUp},
                  {"down", pad_button::kDpadDown}, {"left", pad_button::kDpadLeft}, {"right", pad_button::kDpadRight},
                  {"start", pad_button::kStart}, {"lb", pad_button::kLeftShoulder}, {"rb", pad_button::kRightShoulder}};
  const std::string name = AsciiToLower(std::string(word));
  for (const auto& b : kButtons) {
    if (name == b.name) return b.bits;
  }
  return 0;
}

}  // namespace

// All or nothing: the first bad line empties *out and returns false with the line number in
// *error, so a run cannot start on half a file. A text with nothing but blanks and comments
// succeeds with no steps.
bool ParseTestSteps(std::string_view text, std::vector<TestStep>* out, std::string* error) {
  out->clear();
  int line_number = 0;
  while (!text.empty()) {
    // Blank and comment lines are counted as well, so the number matches the line in the file.
    ++line_number;
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    // A '#' anywhere on the line starts a comment, even inside the text of a wait-log or
    // frame-after, so such a text cannot contain one.
    if (std::size_t hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
    line = StripBlanks(line);
    if (line.empty()) continue;
    std::string_view rest = line;
    const std::string_view word = NextWord(&rest);
    TestStep step;
    step.line = line_number;
    // Returns false itself, so a branch can report and leave with a single return statement.
    auto bad = [&](const char* why) {
      if (error != nullptr) *error = "line " + std::to_string(line_number) + ": " + why;
      out->clear();
      return false;
    };
    auto number = [&](int min, int max, int* value) { return ParseInt(NextWord(&rest), min, max, value); };
    if (word == "click" || word == "right-click" || word == "move" || word == "press" || word == "release") {
      step.kind = word == "click"     ? TestStepKind::kClick
                  : word == "move"    ? TestStepKind::kMove
                  : word == "press"   ? TestStepKind::kPress
                  : word == "release" ? TestStepKind::kRelease
                                      : TestStepKind::kRightClick;
      // A move or a release may go below or right of the window, where the
      // pointer leaves it (with the button held, the window still hears it).
      const bool may_leave = step.kind == TestStepKind::kMove || step.kind == TestStepKind::kRelease;
      // The parser accepts design coordinates, not client pixels; ClickAt converts them when the
      // step runs.
      const int right = kDesignWidth - 1 + (may_leave ? kRightOfWindowColumns : 0);
      const int bottom = kDesignHeight - 1 + (may_leave ? kBelowWindowRows : 0);
      if (!number(0, right, &step.x) || !number(0, bottom, &step.y)) {
        return bad(
            "a click, press, release or move needs X 0..1279 and Y 0..719 (a move or release X 0..1579, Y 0..919)");
      }
    } else if (word == "key" || word == "dismiss") {
      step.kind = word == "key" ? TestStepKind::kKey : TestStepKind::kDismiss;
      std::string_view name = NextWord(&rest);
      for (;;) {
        const std::size_t plus = name.find('+');
        // Takes the modifiers off from the left: "Ctrl+Shift+a" sets two bits and leaves "a". A
        // '+' at the very end is not a separator, so "Ctrl+" reaches TestKeyCode whole and fails
        // as an unknown key.
        if (plus == std::string_view::npos || plus + 1 == name.size()) break;
        const std::string held = AsciiToLower(std::string(name.substr(0, plus)));
        if (held == "alt") {
          step.modifiers |= kModAlt;
        } else if (held == "ctrl" || held == "control") {
          step.modifiers |= kModControl;
        } else if (held == "shift") {
          step.modifiers |= kModShift;
        } else {
          return bad("unknown modifier (Alt, Ctrl, Shift)");
        }
        name.remove_prefix(plus + 1);
      }
      step.value = TestKeyCode(name);
      if (step.value == 0) return bad("unknown key name");
      if (step.kind == TestStepKind::kDismiss) {
        // The title is a single word, since the driver's request separates its parts by blanks. A
        // second word is caught as unexpected text below.
        step.name = std::string(NextWord(&rest));
        if (step.name.empty()) return bad("dismiss needs a key and a window title");
      }
    } else if (word == "wheel" || word == "tilt") {
      step.kind = word == "wheel" ? TestStepKind::kWheel : TestStepKind::kTilt;
      if (!number(-100, 100, &step.value) || step.value == 0) return bad("wheel or tilt needs notches -100..100, not 0");
    } else if (word == "choose") {
      step.kind = TestStepKind::kChoose;
      if (!number(1, 100, &step.value)) return bad("choose needs a choice number 1..100");
    } else if (word == "wait-frames") {
      step.kind = TestStepKind::kWaitFrames;
      if (!number(1, 1000000, &step.value)) return bad("wait-frames needs 1..1000000 frames");
    } else if (word == "wait-ms") {
      step.kind = TestStepKind::kWaitMs;
      if (!number(1, 600000, &step.value)) return bad("wait-ms needs 1..600000 milliseconds");
    } else if (word == "wait-log") {
      step.kind = TestStepKind::kWaitLog;
      // The text is the rest of the line with its inner blanks kept. rest is emptied afterwards,
      // or the check for leftover text would refuse the step.
      step.text = std::string(StripBlanks(rest));
      rest = {};
      if (step.text.empty()) return bad("wait-log needs a text");
    } else if (word == "wait-text") {
      step.kind = TestStepKind::kWaitText;
    } else if (word == "checkpoint") {
      step.kind = TestStepKind::kCheckpoint;
      step.name = std::string(NextWord(&rest));
      if (!PlainName(step.name)) return bad("a checkpoint name is letters, digits, '_' and '-'");
      // The tolerance may be left out; the step then keeps the default of TestStep.
      if (!StripBlanks(rest).empty() && !number(0, 100, &step.tolerance)) return bad("a tolerance is 0..100 percent");
    } else if (word == "measure") {
      step.kind = TestStepKind::kMeasure;
      step.name = std::string(NextWord(&rest));
      if (!PlainName(step.name)) return bad("a measurement name is letters, digits, '_' and '-'");
      if (!number(1, 1000000, &step.value)) return bad("measure needs 1..1000000 frames");
    } else if (word == "frame-after") {
      step.kind = TestStepKind::kFrameAfter;
      step.name = std::string(NextWord(&rest));
      if (!PlainName(step.name)) return bad("a measurement name is letters, digits, '_' and '-'");
      step.text = std::string(StripBlanks(rest));
      rest = {};
      if (step.text.empty()) return bad("frame-after needs a log text");
    } else if (word == "confirm") {
      step.kind = TestStepKind::kConfirm;
      if (!number(0, kDesignWidth - 1, &step.x) || !number(0, kDesignHeight - 1, &step.y)) {
        return bad("confirm needs X 0..1279 and Y 0..719");
      }
      step.name = std::string(NextWord(&rest));
      step.text = std::string(NextWord(&rest));
      if (step.name.empty() || (step.text != "yes" && step.text != "no")) {
        return bad("confirm needs a window title and yes or no");
      }
    } else if (word == "key-down" || word == "key-up") {
      step.kind = word == "key-down" ? TestStepKind::kKeyDown : TestStepKind::kKeyUp;
      step.value = TestKeyCode(NextWord(&rest));
      if (step.value == 0) return bad("unknown key name");
    } else if (word == "pad") {
      step.kind = TestStepKind::kPad;
      // Pad steps carry their button bits in modifiers, the field that holds the held keys for key
      // steps.
      step.modifiers = TestPadButtonBits(NextWord(&rest));
      if (step.modifiers == 0) return bad("unknown pad button (A, B, Up, Down, Left, Right, Start, LB, RB)");
    } else if (word == "pad-stick") {
      step.kind = TestStepKind::kPadStick;
      if (!number(-1, 1, &step.x) || !number(-1, 1, &step.y)) return bad("pad-stick needs X and Y, each -1, 0 or 1");
      const std::string_view button = NextWord(&rest);
      // Without a button name the stick moves alone and 0 is valid. With a name, 0 means it was
      // not recognised.
      step.modifiers = button.empty() ? 0 : TestPadButtonBits(button);
      if (!button.empty() && step.modifiers == 0) {
        return bad("unknown pad button (A, B, Up, Down, Left, Right, Start, LB, RB)");
      }
    } else if (word == "quit") {
      step.kind = TestStepKind::kQuit;
    } else if (word == "close") {
      step.kind = TestStepKind::kClose;
    } else if (word == "destroy") {
      step.kind = TestStepKind::kDestroy;
    } else if (word == "resize" || word == "drag-resize") {
      // drag-resize: with real input, by a drag of the frame's corner.
      step.kind = TestStepKind::kResize;
      // Both words give the same step kind; value 1 marks the drag. It matters when a driver is
      // present, because the synthetic resize takes just the size.
      step.value = word == "drag-resize" ? 1 : 0;
      if (!number(100, 8192, &step.x) || !number(100, 8192, &step.y)) return bad("resize needs a size 100..8192");
    } else {
      return bad("unknown step");
    }
    // Catches extra words for every kind of step, so a mistyped line fails at load time instead of
    // running with part of it ignored.
    if (!StripBlanks(rest).empty()) return bad("unexpected text after the step");
    out->push_back(std::move(step));
  }
  return true;
}

// Lines written since the last matched wait-log, so a line that comes before
// its step is reached still counts, and one seen once is not matched again.
struct TestStepRunner::LogWatch {
  struct Line {
    std::uint64_t ms;
    std::string text;
  };
  // Guards lines, so a log line may be added from another thread while the frame's step searches
  // them.
  std::mutex mutex;
  std::deque<Line> lines;

  void Add(std::string_view line) {
    // Taken before the lock, so time spent waiting for the mutex does not shift the line's time,
    // from which frame-after measures.
    const std::uint64_t now = NowMs();
    std::lock_guard<std::mutex> lock(mutex);
    if (lines.size() >= kKeptLogLines) lines.pop_front();
    lines.push_back(Line{now, std::string(line)});
  }
  /// The time the line was written, or nullopt.
  std::optional<std::uint64_t> Take(const std::string& needle) {
    std::lock_guard<std::mutex> lock(mutex);
    auto it = std::find_if(lines.begin(), lines.end(),
                           [&](const Line& line) { return line.text.find(needle) != std::string::npos; });
    if (it == lines.end()) return std::nullopt;
    // Copied out first, since the erase below destroys the line it points to.
    const std::uint64_t ms = it->ms;
    // Older lines go together with the match. With A, B, C kept, taking B leaves C, and a later
    // wait for A needs a new A. Steps must therefore wait for texts in the order in which they are
    // logged.
    lines.erase(lines.begin(), it + 1);
    return ms;
  }
};

TestStepRunner::TestStepRunner(std::vector<TestStep> steps, TestStepServices services)
    : m_steps(std::move(steps)), m_services(std::move(services)), m_watch(std::make_shared<LogWatch>()) {}

void TestStepRunner::NoteLogLine(std::string_view line) { m_watch->Add(line); }

// Moving m_next to the end stops OnFrame's loop for good, and m_failed keeps Drive from sending
// more. The steps stay in place, so the caller's reference to its step remains valid. Callers
// return right after this without finishing the step.
void TestStepRunner::Fail(const TestStep& step, const std::string& why) {
  m_failed = true;
  m_next = m_steps.size();
  if (m_services.log) m_services.log("[TestSteps] 失敗: " + std::to_string(step.line) + " 行目: " + why);
  if (m_services.quit) m_services.quit(kExitTestStepFailed);
}

// Sends one request and counts an answer as owed. Callers check that the drive service is set and
// call this while m_next still points at the running step, which a failure is reported against.
void TestStepRunner::Drive(const std::string& request) {
  // One step may send several requests. After a failed one the rest are dropped, and m_next is
  // then past the end and must not index m_steps.
  if (m_failed) return;
  if (!m_services.drive(request)) {
    Fail(m_steps[m_next], "実入力の送り手に頼めません: " + request);
    return;
  }
  // "choose 2" sends three keys, so m_driving reaches 3 and the next step waits for three answers.
  ++m_driving;
  // The frames drawn while the driver works do not move the frame clock,
  // so its input lands at the same time on every run.
  HoldFrameClock(true);
}

// True once the driver has answered all requests and the clock runs again; false means to try
// again next frame. It shares m_frames_waited with the step kinds, so it resets the count before
// the next step begins.
bool TestStepRunner::WaitDriven(const TestStep& step) {
  if (m_services.driven) m_driving -= m_services.driven();
  if (m_driving <= 0) {
    m_driving = 0;
    // Under the frame clock, one more frame with the clock held: an event
    // that reaches the program just after the driver answered is then taken
    // by that frame's pump at the same time as one that came before.
    m_settling = IsFrameClock() && !m_settling;
    // The first pass with no answers owed sets m_settling and waits. The next one finds it set,
    // clears it and goes on, so exactly one more frame passes. Without the frame clock this is
    // skipped.
    if (m_settling) return false;
    HoldFrameClock(false);
    m_frames_waited = 0;
    return true;
  }
  // Limits the wait, so a driver that has gone silent fails the run instead of hanging it.
  if (++m_frames_waited >= kLogWaitFrames) Fail(step, "実入力の送り手が答えません");
  return false;
}

// A full press: down, then up, injected in the same frame. With a driver the key code and modifier
// bits go out as numbers and the rest of the function is not used.
void TestStepRunner::Press(int key, std::uint32_t modifiers) {
  if (m_services.drive) {
    Drive("key " + std::to_string(key) + " " + std::to_string(modifiers));
    return;
  }
  InputEvent down;
  down.kind = InputKind::kKeyDown;
  down.key = key;
  down.modifiers = modifiers;
  // A letter or digit carries its text, as from the window system (menus
  // match their access keys by it).
  if ((modifiers & (kModControl | kModAlt)) == 0 && ((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9'))) {
    // Digits lie below 'A' and keep their code. For letters, Shift decides: 'A' (65) without it
    // gives 'a' (97).
    const bool upper = (modifiers & kModShift) != 0 || key < 'A';
    down.text = std::u16string(1, static_cast<char16_t>(upper ? key : key - 'A' + 'a'));
  }
  InputEvent up = down;
  up.kind = InputKind::kKeyUp;
  m_services.inject(down);
  m_services.inject(up);
}

// Sends one half of a press, so a key can stay down over the steps between key-down and key-up.
// The script must pair them; nothing here releases a key that was left down.
void TestStepRunner::KeyEdge(int key, bool down) {
  if (m_services.drive) {
    Drive(std::string(down ? "keydown " : "keyup ") + std::to_string(key));
    return;
  }
  InputEvent e;
  e.kind = down ? InputKind::kKeyDown : InputKind::kKeyUp;
  e.key = key;
  m_services.inject(e);
}

// The button is held until the pad watcher's passes (16 ms apart) have
// surely seen it, then released, and the step ends once they have surely
// seen the release too: a press of the same button in the next step would
// otherwise join this one when frames come faster than the passes.
bool TestStepRunner::PressPad(const TestStep& step) {
  constexpr std::uint64_t kHoldUs = 100'000;
  constexpr std::uint64_t kReleaseUs = 50'000;
  constexpr int kStickFrames = 6;
  // The virtual pad is created by the first pad step and then kept, so later steps use the same
  // device rather than plugging in a new one.
  if (!m_pad) {
    m_pad = std::make_shared<VirtualGamePad>();
    if (!m_pad->IsAttached()) {
      Fail(step, "仮想ゲームパッドを作れません");
      return false;
    }
  }
  if (step.kind == TestStepKind::kPadStick) {
    // Zero frames counted means the stick has not been set for this step yet. Stick and button
    // stay as set when the step ends; "pad-stick 0 0" brings both back.
    if (m_stick_frames == 0) {
      m_pad->SetButtons(static_cast<std::uint16_t>(step.modifiers));
      // SDL's Y points down.
      m_pad->SetSdlAxes(static_cast<std::int16_t>(step.x * 32767), static_cast<std::int16_t>(-step.y * 32767), 0, 0);
    }
    // Returns false for six calls and finishes on the seventh, which gives the program frames in
    // which to see the new position.
    if (++m_stick_frames <= kStickFrames) return false;
    m_stick_frames = 0;
    return true;
  }
  // The phases stand here in reverse: this one waits after the release, the next block starts the
  // press, and the lines after it end the hold. The two time stamps tell which phase runs, and at
  // most one of them is non-zero between calls.
  if (m_pad_released_us != 0) {
    if (RealNowUs() - m_pad_released_us < kReleaseUs) return false;
    m_pad_released_us = 0;
    return true;
  }
  if (m_pad_since_us == 0) {
    m_pad->SetButtons(static_cast<std::uint16_t>(step.modifiers));
    // Zero means "not pressed yet", so the lowest bit is set to keep the stamp non-zero. That
    // moves it by one microsecond at most.
    m_pad_since_us = RealNowUs() | 1;
    return false;
  }
  // Real time is used because the watcher's passes do not follow the number of frames drawn.
  if (RealNowUs() - m_pad_since_us < kHoldUs) return false;
  m_pad->SetButtons(0);
  m_pad_since_us = 0;
  m_pad_released_us = RealNowUs() | 1;
  return false;
}

// Serves click, move, press, release and confirm. It builds a button-down event at the converted
// point, then either words a driver request from it or turns it into the events that the step kind
// needs.
void TestStepRunner::ClickAt(const TestStep& step, bool right) {
  int width = 0, height = 0;
  if (m_services.client_size) m_services.client_size(&width, &height);
  InputEvent down;
  down.kind = InputKind::kMouseDown;
  down.button = right ? MouseButton::kRight : MouseButton::kLeft;
  // Converted when the step runs, with the client size and scale mode of that moment, so the same
  // design point is still hit after a resize.
  DesignToClientIn(width, height, GetComposedFrameTarget().GetScaleMode(), step.x, step.y, &down.x, &down.y);
  if (m_services.drive) {
    const std::string at = std::to_string(down.x) + " " + std::to_string(down.y);
    if (step.kind == TestStepKind::kMove) {
      Drive("move " + at);
    } else if (step.kind == TestStepKind::kPress || step.kind == TestStepKind::kRelease) {
      Drive((step.kind == TestStepKind::kPress ? "press " : "release ") + at + " 1");
    } else if (step.kind == TestStepKind::kConfirm) {
      Drive("confirm " + at + " " + step.name + " " + step.text);
    } else {
      // The driver's button number ends the request: 1 for left, 3 for right.
      Drive("click " + at + (right ? " 3" : " 1"));
    }
    return;
  }
  if (step.kind == TestStepKind::kMove) {
    down.kind = InputKind::kMouseMove;
    down.button = MouseButton::kNone;
    m_services.inject(down);
    // Below or right of the window the pointer has left it, as the window
    // system says even while a button is held.
    if (down.y >= height || down.x >= width) {
      InputEvent leave;
      leave.kind = InputKind::kMouseLeave;
      m_services.inject(leave);
    }
    return;
  }
  // A press or release injects just its one half, so moves between the two make a drag.
  if (step.kind == TestStepKind::kPress || step.kind == TestStepKind::kRelease) {
    if (step.kind == TestStepKind::kRelease) down.kind = InputKind::kMouseUp;
    m_services.inject(down);
    return;
  }
  // What is left here is a click, or the click that a synthetic confirm starts with: down and up
  // at the same point.
  InputEvent up = down;
  up.kind = InputKind::kMouseUp;
  m_services.inject(down);
  m_services.inject(up);
}

// Over the step's frames: CPU time of the whole process (the software
// renderer's threads too), wall time and resident memory.
bool TestStepRunner::Measure(const TestStep& step) {
  // The first call just takes the starting values, so "measure x 60" reports on its 61st call,
  // with 60 whole frames in between.
  if (!m_started) {
    m_started = true;
    m_frames_waited = 0;
    m_start_cpu_ms = ProcessCpuMs();
    m_start_ms = NowMs();
    m_start_presented = m_services.presented_frames ? m_services.presented_frames() : 0;
    return false;
  }
  if (++m_frames_waited < step.value) return false;
  const double cpu = ProcessCpuMs() - m_start_cpu_ms;
  const double wall = static_cast<double>(NowMs() - m_start_ms);
  // An unsigned difference, which stays right even if the counter wraps round during the
  // measurement.
  const std::uint32_t presented =
      (m_services.presented_frames ? m_services.presented_frames() : 0) - m_start_presented;
  if (m_services.log) {
    // m_frames_waited equals the step's value here, which the parser keeps at 1 or more, so the
    // division per frame cannot be by zero.
    m_services.log("[計測] " + step.name + ": フレーム " + std::to_string(m_frames_waited) + " 回（表示 " +
                   std::to_string(presented) + " 回）経過 " + Fixed2(wall) + "ms CPU " + Fixed2(cpu) +
                   "ms（1 フレーム " + Fixed2(cpu / m_frames_waited) + "ms、コアの " +
                   Fixed2(wall > 0 ? 100.0 * cpu / wall : 0.0) + "%）RSS " + Fixed2(ResidentMb()) + "MB" + PssText());
  }
  // m_started and m_frames_waited also serve frame-after, so they must be cleared before another
  // step uses them.
  m_started = false;
  m_frames_waited = 0;
  return true;
}

// Works in two phases: first it waits for the log text, then for a new frame on the screen, and it
// reports the time between them. Each phase has its own limit of kLogWaitFrames.
bool TestStepRunner::FrameAfter(const TestStep& step) {
  if (!m_started) {
    const std::optional<std::uint64_t> at = m_watch->Take(step.text);
    if (!at) {
      if (++m_frames_waited >= kLogWaitFrames) Fail(step, "ログに「" + step.text + "」が出ません");
      return false;
    }
    m_started = true;
    // The time at which the line was written, not at which this step found it, so a line logged
    // before the step was reached still gives the true start.
    m_start_ms = *at;
    m_start_presented = m_services.presented_frames ? m_services.presented_frames() : 0;
    m_frames_waited = 0;
    return false;
  }
  // Any change of the count since the text was found ends the wait. Without a presented_frames
  // service the step runs into the limit and fails.
  if (!m_services.presented_frames || m_services.presented_frames() == m_start_presented) {
    if (++m_frames_waited >= kLogWaitFrames) Fail(step, "画面が出ません");
    return false;
  }
  // The time of the presentation itself is preferred, since this call comes some time after it.
  const std::uint64_t shown = m_services.last_present_ms ? m_services.last_present_ms() : NowMs();
  if (m_services.log) {
    m_services.log("[計測] " + step.name + ": 最初の画面まで " + std::to_string(shown - m_start_ms) + "ms");
  }
  m_started = false;
  m_frames_waited = 0;
  return true;
}

// The question a synthetic confirm's click opens is a window of its own,
// which synthetic input cannot reach (and the offscreen platform does not
// show): the dialogs' answer hook answers it in its place, for its caption
// only, until the step is done.
struct TestStepRunner::ConfirmWait {
  std::string caption;
  bool yes = false;
  bool answered = false;
};

// The first call sets the answer hook and clicks; later calls wait for the answer. The hook has to
// be in place before the click, because the question may open while the injected events are
// handled.
bool TestStepRunner::ConfirmInPlace(const TestStep& step) {
  if (!m_confirm) {
    auto wait = std::make_shared<ConfirmWait>();
    wait->caption = step.name;
    wait->yes = step.text == "yes";
    m_confirm = wait;
    // The hook shares ownership of the wait and has its own copy of the log service, so it does
    // not depend on the runner's members.
    SetDialogAnswerHook([wait, log = m_services.log](const std::string& caption, const std::string&) {
      // One question is answered per step. Another caption, or the same one a second time, gets no
      // (1), so an unexpected question cannot confirm something by accident.
      if (wait->answered || caption != wait->caption) {
        if (log) log("[TestSteps] 待っていない問いの窓「" + caption + "」にいいえで答えます");
        return 1;
      }
      wait->answered = true;
      if (log) log("[TestSteps] 問いの窓「" + caption + "」に" + (wait->yes ? "はい" : "いいえ") + "で答えます");
      return wait->yes ? 0 : 1;
    });
    m_frames_waited = 0;
    ClickAt(step, false);
    return false;
  }
  const bool answered = m_confirm->answered;
  if (!answered && ++m_frames_waited < kLogWaitFrames) return false;
  // Removed on success and on timeout alike, so the hook does not answer questions that later
  // steps cause.
  SetDialogAnswerHook(nullptr);
  m_confirm.reset();
  m_frames_waited = 0;
  if (!answered) Fail(step, "問いの窓「" + step.name + "」が出ません");
  // False after a failure, so OnFrame returns without moving on.
  return answered;
}

void TestStepRunner::OnFrame() {
  // The last step's input is waited for too, so that the clock is let go.
  if (!m_failed && m_next >= m_steps.size() && m_next > 0 && (m_driving > 0 || m_settling)) {
    // After the last step the loop below no longer runs, so its answers are collected here;
    // otherwise the frame clock would stay held.
    WaitDriven(m_steps.back());
  }
  // Instant steps run together; a wait or a capture ends the frame's turn.
  while (!m_failed && m_next < m_steps.size()) {
    // Real input: the next step waits until the driver has sent the last.
    if ((m_driving > 0 || m_settling) && !WaitDriven(m_steps[m_next - 1])) return;
    if (m_failed) return;
    const TestStep& step = m_steps[m_next];
    switch (step.kind) {
      case TestStepKind::kClick:
      case TestStepKind::kRightClick:
        ClickAt(step, step.kind == TestStepKind::kRightClick);
        break;
      case TestStepKind::kMove:
      case TestStepKind::kPress:
      case TestStepKind::kRelease:
        ClickAt(step, false);
        break;
      case TestStepKind::kConfirm:
        if (!m_services.drive) {
          // False means still waiting or failed. Returning without advancing m_next runs the same
          // step again next frame.
          if (!ConfirmInPlace(step)) return;
          break;
        }
        ClickAt(step, false);
        break;
      case TestStepKind::kKey:
        Press(step.value, step.modifiers);
        break;
      case TestStepKind::kWheel:
      case TestStepKind::kTilt: {
        const bool tilt = step.kind == TestStepKind::kTilt;
        InputEvent wheel;
        // A notch is 120 units in the event, so "wheel -2" gives -240. The driver is sent the
        // plain notch count instead.
        wheel.kind = InputKind::kWheel;
        (tilt ? wheel.wheel_delta_x : wheel.wheel_delta) = step.value * 120;
        int width = 0, height = 0;
        if (m_services.client_size) m_services.client_size(&width, &height);
        // The event is placed at the middle of the design space, so what lies there is what gets
        // scrolled.
        DesignToClientIn(width, height, GetComposedFrameTarget().GetScaleMode(), kDesignWidth / 2, kDesignHeight / 2,
                         &wheel.x, &wheel.y);
        if (m_services.drive) {
          Drive((tilt ? "tilt " : "wheel ") + std::to_string(wheel.x) + " " + std::to_string(wheel.y) + " " +
                std::to_string(step.value));
        } else {
          m_services.inject(wheel);
        }
        break;
      }
      case TestStepKind::kChoose:
        // "choose 3" presses Down three times and then Return, which picks the third choice when
        // no choice is lit at the start.
        for (int i = 0; i < step.value; ++i) Press(kVkDown);
        Press(kVkReturn);
        break;
      case TestStepKind::kWaitFrames:
        // "wait-frames 3" returns on two frames and goes on in the third; "wait-frames 1" goes on
        // at once.
        if (++m_frames_waited < step.value) return;
        m_frames_waited = 0;
        break;
      case TestStepKind::kWaitMs: {
        const std::uint64_t now = RealNowUs();
        // Zero means that the wait has not begun. Real time is used, so a held frame clock does
        // not stretch the wait.
        if (m_wait_start_us == 0) {
          m_wait_start_us = now;
          return;
        }
        if (now - m_wait_start_us < static_cast<std::uint64_t>(step.value) * 1000) return;
        m_wait_start_us = 0;
        break;
      }
      case TestStepKind::kWaitLog:
        // A line logged before this step was reached matches at once, without waiting a frame.
        if (!m_watch->Take(step.text).has_value()) {
          if (++m_frames_waited >= kLogWaitFrames) Fail(step, "ログに「" + step.text + "」が出ません");
          return;
        }
        m_frames_waited = 0;
        break;
      case TestStepKind::kWaitText:
        if (!m_services.text_complete || !m_services.text_complete()) {
          if (++m_frames_waited >= kLogWaitFrames) Fail(step, "文が出きりません");
          return;
        }
        m_frames_waited = 0;
        break;
      case TestStepKind::kCheckpoint:
        if (!m_services.capture || !m_services.capture(step.name)) {
          Fail(step, "画面を取り込めません: " + step.name);
          return;
        }
        if (m_services.log) m_services.log("[TestSteps] チェックポイント " + step.name);
        // Advanced by hand, since the return skips the common increment at the end of the loop.
        // Ending the frame here keeps the next step's input out of the frame just captured.
        ++m_next;
        return;
      case TestStepKind::kMeasure:
        if (!Measure(step)) return;
        break;
      case TestStepKind::kFrameAfter:
        if (!FrameAfter(step)) return;
        break;
      case TestStepKind::kPad:
      case TestStepKind::kPadStick:
        if (!PressPad(step)) return;
        break;
      case TestStepKind::kKeyDown:
      case TestStepKind::kKeyUp:
        KeyEdge(step.value, step.kind == TestStepKind::kKeyDown);
        break;
      case TestStepKind::kDismiss:
        // The key opens a modal window, which holds the frames until it
        // closes: the driver presses Escape in it, so real input only.
        if (!m_services.drive) {
          Fail(step, "dismiss は実入力でだけ使えます");
          return;
        }
        // Key code, modifier bits and title, in this order, separated by single blanks.
        Drive("dismiss " + std::to_string(step.value) + " " + std::to_string(step.modifiers) + " " + step.name);
        break;
      case TestStepKind::kResize:
        if (m_services.drive) {
          Drive((step.value != 0 ? "drag " : "resize ") + std::to_string(step.x) + " " + std::to_string(step.y));
        } else if (m_services.resize_window) {
          m_services.resize_window(step.x, step.y);
        }
        break;
      case TestStepKind::kClose:
        if (m_services.log) m_services.log("[TestSteps] 窓を閉じます");
        if (m_services.drive) {
          Drive("close");
        } else if (m_services.close_window) {
          m_services.close_window();
        }
        break;
      case TestStepKind::kDestroy:
        // The window goes without a close (a crashed client, a killed
        // window manager): only the window system can do that.
        if (!m_services.drive) {
          Fail(step, "destroy は実入力でだけ使えます");
          return;
        }
        if (m_services.log) m_services.log("[TestSteps] 窓を壊します");
        Drive("destroy");
        break;
      case TestStepKind::kQuit:
        // Advanced before quitting, so a later OnFrame call does not ask for the exit a second
        // time.
        ++m_next;
        if (m_services.log) m_services.log("[TestSteps] 終わりまで進みました");
        if (m_services.quit) m_services.quit(0);
        return;
    }
    ++m_next;
  }
}

// Gives a runner only under the no-activate test switch and with a step file named in the
// environment. Null otherwise means either that no steps were asked for or that they could not be
// used; in the second case the program has also been asked to quit.
std::unique_ptr<TestStepRunner> StartTestStepsFromEnvironment(TestStepServices services) {
  if (!IsTestNoActivate()) return nullptr;
  const std::optional<std::string> path = GetDeveloperEnv("TORVEX_TEST_STEPS");
  if (!path) return nullptr;
  std::string text;
  std::vector<TestStep> steps;
  // Stands for a failed read; a parse error overwrites it with the line and the reason.
  std::string error = "cannot read the file";
  if (!ReadWholeFileText(*path, &text) || !ParseTestSteps(text, &steps, &error)) {
    if (services.log) services.log("[TestSteps] 手順を読めません: " + *path + ": " + error);
    if (services.quit) services.quit(kExitTestStepFailed);
    return nullptr;
  }
  if (const std::optional<std::string> driver = GetDeveloperEnv("TORVEX_TEST_INPUT_DRIVER")) {
    int request_fd = -1, answer_fd = -1;
    const std::size_t comma = driver->find(',');
    // The value is two descriptor numbers, such as "5,6": requests go to the first and answers
    // come from the second. They start at 3 to keep off the standard streams, and F_GETFD tells
    // whether both are open.
    if (comma == std::string::npos || !ParseInt(std::string_view(*driver).substr(0, comma), 3, 1023, &request_fd) ||
        !ParseInt(std::string_view(*driver).substr(comma + 1), 3, 1023, &answer_fd) ||
        ::fcntl(request_fd, F_GETFD) < 0 || ::fcntl(answer_fd, F_GETFD) < 0) {
      if (services.log) services.log("[TestSteps] 実入力の送り手を使えません: " + *driver);
      if (services.quit) services.quit(kExitTestStepFailed);
      return nullptr;
    }
    ::fcntl(answer_fd, F_SETFL, ::fcntl(answer_fd, F_GETFL) | O_NONBLOCK);
    // Sends one request per line. A short or failed write returns false, which makes Drive fail
    // the step.
    services.drive = [request_fd](const std::string& request) {
      const std::string line = request + "\n";
      return ::write(request_fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
    };
    services.driven = [answer_fd] {
      char answers[64];
      // Each byte read stands for one answered request. The descriptor does not block, so with
      // nothing there the read fails and counts as 0 and the frame goes on. More than 64 waiting
      // bytes are left for the next call.
      const ssize_t n = ::read(answer_fd, answers, sizeof answers);
      return n > 0 ? static_cast<int>(n) : 0;
    };
    if (services.log) services.log("[TestSteps] 入力は外の送り手が窓へ送ります");
  }
  // Logged before the return, since steps and services are moved into the runner there.
  if (services.log) services.log("[TestSteps] 手順 " + std::to_string(steps.size()) + " 個: " + *path);
  return std::make_unique<TestStepRunner>(std::move(steps), std::move(services));
}

}  // namespace torvex
