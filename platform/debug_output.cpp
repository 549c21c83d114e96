// The debug output: one replaceable sink; the built-in one writes to stderr
// while the terminal is switched on.
#include "platform/debug_output.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstdarg>
#include <cstdio>
#include <memory>
#include <mutex>
#include <utility>

#include "platform/log_line_limiter.h"
#include "platform/text.h"

namespace torvex {
namespace {

constexpr std::size_t kPrintfBufferSize = 2048;

struct SinkSlot {
  std::mutex mutex;
  std::shared_ptr<const DebugSink> sink;  // null: stderr
};

SinkSlot& GetSinkSlot() {
  static SinkSlot* slot = new SinkSlot();
  return *slot;
}

// The terminal switch travels to the run-time libraries through the
// environment: each library holds its own copy of this layer, and one loaded
// after the program switched the terminal on starts with it on.
constexpr const char* kTerminalVariable = "TORVEX_DEBUG_TERMINAL";

bool TerminalAskedByEnvironment() {
  const char* value = std::getenv(kTerminalVariable);
  return value != nullptr && value[0] == '1' && value[1] == '\0';
}

// -1 until first asked: a library's load-time constructors may write before
// this file's initialisers have run, so the environment is read on first use.
std::atomic<int> g_terminal{-1};

bool TerminalOn() {
  int state = g_terminal.load(std::memory_order_acquire);
  if (state < 0) {
    int undecided = -1;
    g_terminal.compare_exchange_strong(undecided, TerminalAskedByEnvironment() ? 1 : 0, std::memory_order_acq_rel);
    state = g_terminal.load(std::memory_order_acquire);
  }
  return state == 1;
}

// UTF-16 -> UTF-8 that never fails: a lone surrogate becomes U+FFFD.
std::string WideToUtf8Lossy(std::u16string_view text) {
  std::u16string repaired(text);
  for (std::size_t i = 0; i < repaired.size(); ++i) {
    const char16_t c = repaired[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < repaired.size() && repaired[i + 1] >= 0xDC00 &&
        repaired[i + 1] <= 0xDFFF) {
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      repaired[i] = 0xFFFD;
    }
  }
  return WideToUtf8(repaired);
}

// Length of `text` without a UTF-8 sequence cut off at its end.
std::size_t WholeUtf8Prefix(const char* text, std::size_t length) {
  std::size_t start = length;
  int back = 0;
  while (start > 0 && back < 4 && (static_cast<unsigned char>(text[start - 1]) & 0xC0) == 0x80) {
    --start;
    ++back;
  }
  if (start == 0) return length;
  const auto lead = static_cast<unsigned char>(text[start - 1]);
  const std::size_t need = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
  if (lead >= 0xC0 && static_cast<std::size_t>(back) + 1 < need) return start - 1;
  return length;
}

// The run-time libraries' copies of this file have no engine clock.
std::uint64_t SteadyMs() {
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

// The terminal's bound. Besides each source's budget, all sources together
// take a first 2 MiB and then 16 KiB a second: a loop that makes many
// sources log (missing pictures with long names) wrote 400 KiB a second.
LogLineLimiter::Limits TerminalLimits() {
  LogLineLimiter::Limits limits;
  limits.totalBurstBytes = std::size_t{2} << 20;
  limits.totalBytesPerSecond = std::size_t{16} << 10;
  return limits;
}

}  // namespace

namespace {
// Set while DebugOutAuthor hands its line through the sink, so that the
// terminal's bound counts it as the scripts' own.
thread_local bool t_author_line = false;

// Writes the terminal's notes and the line (when admitted) under its lock.
void WriteNotesAndLine(const std::vector<std::string>& notes, bool admitted, std::string_view text,
                       const LogLineLimiter& limiter) {
  for (const std::string& note : notes) std::fwrite(note.data(), 1, note.size(), stderr);
  if (admitted) {
    const std::size_t kept = limiter.KeptBytes(text);
    std::fwrite(text.data(), 1, kept, stderr);
    if (kept < text.size()) {
      const std::string mark = LogLineLimiter::CutMark(text.size(), kept);
      std::fwrite(mark.data(), 1, mark.size(), stderr);
    }
  }
  if (admitted || !notes.empty()) std::fflush(stderr);
}
}  // namespace

void DebugOutAuthor(std::string_view text) {
  const bool outer = std::exchange(t_author_line, true);
  DebugOut(text);
  t_author_line = outer;
}

void DebugOut(std::string_view text) {
  std::shared_ptr<const DebugSink> sink;
  {
    SinkSlot& slot = GetSinkSlot();
    std::lock_guard<std::mutex> lock(slot.mutex);
    sink = slot.sink;
  }
  if (sink) {
    (*sink)(text);
  } else {
    WriteDebugToTerminal(text);
  }
}

void WriteDebugToTerminal(std::string_view text) {
  if (!TerminalOn()) return;
  // A loop that logs must not fill the terminal's file either.
  static std::mutex* mutex = new std::mutex;
  static LogLineLimiter* limiter = new LogLineLimiter(TerminalLimits());
  // What the last seconds left out is told when the program ends, too.
  static const bool s_notes_at_exit = std::atexit([] {
                                        std::vector<std::string> notes;
                                        std::lock_guard<std::mutex> lock(*mutex);
                                        limiter->TakeNotes(&notes);
                                        WriteNotesAndLine(notes, false, {}, *limiter);
                                      }) == 0;
  (void)s_notes_at_exit;
  std::vector<std::string> notes;
  std::lock_guard<std::mutex> lock(*mutex);
  const bool admitted = limiter->Admit(text, SteadyMs(), &notes, t_author_line);
  WriteNotesAndLine(notes, admitted, text, *limiter);
}

namespace {
// Lines of the sources past the first `maxSources` share this budget.
constexpr std::string_view kOtherSources = "*";
constexpr std::size_t kLongestTag = 48;
constexpr std::uint64_t kReportEveryMs = 1000;
// A source's tag as its note gives it: the scripts' own lines are keyed by
// their tag and a blank.
std::string_view Shown(std::string_view key, bool author) {
  return author ? key.substr(0, key.size() - 1) : key;
}
}  // namespace

LogLineLimiter::LogLineLimiter() : LogLineLimiter(Limits{}) {}

LogLineLimiter::LogLineLimiter(Limits limits) : m_limits(limits) {}

std::string_view LogLineLimiter::SourceOf(std::string_view line) {
  if (line.empty() || line[0] != '[') return {};
  const std::size_t end = line.substr(0, kLongestTag).find(']');
  return end == std::string_view::npos ? std::string_view() : line.substr(0, end + 1);
}

std::string LogLineLimiter::NoteText(std::string_view source, std::uint64_t count, const Limits& limits,
                                     bool author) {
  std::string name = source.empty() ? std::string("札のない行") : source == kOtherSources ? std::string("その他の行")
                                                                                             : std::string(source) + " の行";
  return "[ログ] " + name + "が多すぎるので " + std::to_string(count) + " 行を省いた（" +
         (author ? "スクリプトが書いた行。" : "") + "1 秒に " + std::to_string(limits.perSecond) + " 行・" +
         std::to_string(limits.bytesPerSecond >> 10) + " KiB まで）\n";
}

std::string LogLineLimiter::TotalNoteText(std::uint64_t count, std::uint64_t bytes, const Limits& limits) {
  return "[ログ] 行が全体で多すぎるので " + std::to_string(count) + " 行（" + std::to_string(bytes) +
         " バイト）を省いた（すべての札を合わせて 1 秒に " + std::to_string(limits.totalBytesPerSecond >> 10) +
         " KiB まで）\n";
}

std::size_t LogLineLimiter::KeptBytes(std::string_view line) const {
  if (line.size() <= m_limits.burstBytes) return line.size();
  return WholeUtf8Prefix(line.data(), m_limits.burstBytes);
}

std::string LogLineLimiter::CutMark(std::size_t lineBytes, std::size_t keptBytes) {
  return "…（" + std::to_string(lineBytes) + " バイトの行の先頭 " + std::to_string(keptBytes) +
         " バイトだけを書いた）\n";
}

std::string LogLineLimiter::WrittenLine(std::string_view line) const {
  const std::size_t kept = KeptBytes(line);
  std::string written(line.substr(0, kept));
  if (kept < line.size()) {
    written += CutMark(line.size(), kept);
  } else if (written.empty() || written.back() != '\n') {
    written += '\n';
  }
  return written;
}

void LogLineLimiter::Report(const std::string& key, Source& source, std::uint64_t nowMs,
                            std::vector<std::string>* notes, bool at_once) {
  if (source.leftOut == 0 || (!at_once && nowMs - source.reportedMs < kReportEveryMs)) return;
  notes->push_back(NoteText(Shown(key, source.author), source.leftOut, m_limits, source.author));
  m_leftOut -= source.leftOut;
  source.leftOut = 0;
  source.reportedMs = nowMs;
}

void LogLineLimiter::RefillTotal(std::uint64_t nowMs) {
  // The longest line always fits the burst.
  const auto burst = static_cast<double>(std::max(m_limits.totalBurstBytes, m_limits.burstBytes));
  if (!m_total.started) {
    m_total.started = true;
    m_total.byteTokens = burst;
    m_total.refilledMs = nowMs;
    return;
  }
  if (nowMs <= m_total.refilledMs) return;
  const auto elapsed = static_cast<double>(nowMs - m_total.refilledMs);
  m_total.byteTokens += elapsed * static_cast<double>(m_limits.totalBytesPerSecond) / 1000.0;
  m_total.byteTokens = std::min(m_total.byteTokens, burst);
  m_total.refilledMs = nowMs;
}

void LogLineLimiter::ReportTotal(std::uint64_t nowMs, std::vector<std::string>* notes) {
  if (m_total.leftOut == 0 || nowMs - m_total.reportedMs < kReportEveryMs) return;
  notes->push_back(TotalNoteText(m_total.leftOut, m_total.leftOutBytes, m_limits));
  m_total.leftOut = 0;
  m_total.leftOutBytes = 0;
  m_total.reportedMs = nowMs;
}

bool LogLineLimiter::Admit(std::string_view line, std::uint64_t nowMs, std::vector<std::string>* notes,
                           bool author) {
  // The scripts' own lines are kept under their tag with a blank after it,
  // which no tag of a line holds.
  std::string_view key = SourceOf(line);
  std::string author_key;
  if (author) {
    author_key = std::string(key) + ' ';
    key = author_key;
  }
  auto it = m_sources.find(key);
  if (it == m_sources.end()) {
    if (m_sources.size() >= m_limits.maxSources) key = kOtherSources;
    it = m_sources.find(key);
    if (it == m_sources.end()) {
      Source fresh;
      fresh.tokens = m_limits.burst;
      fresh.byteTokens = static_cast<double>(m_limits.burstBytes);
      fresh.refilledMs = nowMs;
      fresh.author = author && key != kOtherSources;
      it = m_sources.emplace(std::string(key), fresh).first;
    }
  }
  Source& source = it->second;
  if (nowMs > source.refilledMs) {
    const auto elapsed = static_cast<double>(nowMs - source.refilledMs);
    source.tokens += elapsed * m_limits.perSecond / 1000.0;
    if (source.tokens > m_limits.burst) source.tokens = m_limits.burst;
    source.byteTokens += elapsed * static_cast<double>(m_limits.bytesPerSecond) / 1000.0;
    source.byteTokens = std::min(source.byteTokens, static_cast<double>(m_limits.burstBytes));
    source.refilledMs = nowMs;
  }
  const bool bounded = m_limits.totalBurstBytes > 0;
  if (bounded) RefillTotal(nowMs);
  const std::size_t told = notes->size();
  // The counts of sources that fell quiet are reported by later lines.
  if (nowMs - m_lastSweepMs >= kReportEveryMs) {
    m_lastSweepMs = nowMs;
    for (auto& [key, other] : m_sources) Report(key, other, nowMs, notes);
  } else {
    Report(it->first, source, nowMs, notes);
  }
  if (bounded) {
    ReportTotal(nowMs, notes);
    for (std::size_t i = told; i < notes->size(); ++i) m_total.byteTokens -= static_cast<double>((*notes)[i].size());
  }
  // A line longer than the byte burst costs the burst: it is written cut.
  const auto bytes = static_cast<double>(std::min(line.size(), m_limits.burstBytes));
  if (source.tokens >= 1.0 && source.byteTokens >= bytes) {
    if (bounded && m_total.byteTokens < bytes && !source.author) {
      // Within its source's budget but over the whole log's.
      if (m_total.leftOut == 0 && nowMs - m_total.reportedMs >= kReportEveryMs) m_total.reportedMs = nowMs;
      ++m_total.leftOut;
      m_total.leftOutBytes += line.size();
      return false;
    }
    source.tokens -= 1.0;
    source.byteTokens -= bytes;
    if (bounded) m_total.byteTokens -= bytes;
    // What other sources left out since their last note is told here,
    // before a line that would otherwise stand where theirs went missing.
    if (m_leftOut > source.leftOut) {
      for (auto& [other_key, other] : m_sources) {
        if (&other == &source || other.leftOut == 0) continue;
        Report(other_key, other, nowMs, notes, true);
        if (bounded) m_total.byteTokens -= static_cast<double>(notes->back().size());
      }
    }
    return true;
  }
  if (source.leftOut == 0 && nowMs - source.reportedMs >= kReportEveryMs) source.reportedMs = nowMs;
  ++source.leftOut;
  ++m_leftOut;
  return false;
}

void LogLineLimiter::TakeNotes(std::vector<std::string>* notes) {
  for (auto& [key, source] : m_sources) {
    if (source.leftOut == 0) continue;
    notes->push_back(NoteText(Shown(key, source.author), source.leftOut, m_limits, source.author));
    source.leftOut = 0;
  }
  m_leftOut = 0;
  if (m_total.leftOut != 0) {
    notes->push_back(TotalNoteText(m_total.leftOut, m_total.leftOutBytes, m_limits));
    m_total.leftOut = 0;
    m_total.leftOutBytes = 0;
  }
}

bool SetDebugOutputToTerminal(bool on) {
  if (on) {
    setenv(kTerminalVariable, "1", 1);
  } else {
    unsetenv(kTerminalVariable);
  }
  const bool was = TerminalOn();
  g_terminal.store(on ? 1 : 0, std::memory_order_release);
  return was;
}

bool IsDebugOutputToTerminal() { return TerminalOn(); }

void DebugOutA(const char* text) {
  if (text != nullptr) DebugOut(text);
}

void DebugOutW(const char16_t* text) {
  if (text != nullptr) DebugOut(WideToUtf8Lossy(text));
}

void DebugPrintf(const char* format, ...) {
  if (format == nullptr) return;
  char buffer[kPrintfBufferSize];
  va_list args;
  va_start(args, format);
  const int written = std::vsnprintf(buffer, sizeof(buffer), format, args);
  va_end(args);
  if (written < 0) return;
  std::size_t length = static_cast<std::size_t>(written);
  if (length >= sizeof(buffer)) length = WholeUtf8Prefix(buffer, sizeof(buffer) - 1);
  DebugOut(std::string_view(buffer, length));
}

DebugSink SetDebugSink(DebugSink sink) {
  auto next = sink ? std::make_shared<const DebugSink>(std::move(sink)) : nullptr;
  SinkSlot& slot = GetSinkSlot();
  std::lock_guard<std::mutex> lock(slot.mutex);
  std::shared_ptr<const DebugSink> previous = std::move(slot.sink);
  slot.sink = std::move(next);
  return previous ? *previous : DebugSink();
}

struct DebugCapture::State {
  struct Buffer {
    mutable std::mutex mutex;
    std::string text;
  };
  const std::shared_ptr<Buffer> buffer = std::make_shared<Buffer>();
};

DebugCapture::DebugCapture() : m_state(new State()) {
  // The sink owns the buffer too: a writer still inside it stays safe.
  std::shared_ptr<State::Buffer> buffer = m_state->buffer;
  m_previous = SetDebugSink([buffer](std::string_view text) {
    std::lock_guard<std::mutex> lock(buffer->mutex);
    buffer->text.append(text);
  });
}

DebugCapture::~DebugCapture() {
  SetDebugSink(std::move(m_previous));
  delete m_state;
}

std::string DebugCapture::Text() const {
  std::lock_guard<std::mutex> lock(m_state->buffer->mutex);
  return m_state->buffer->text;
}

bool DebugCapture::Contains(std::string_view needle) const {
  std::lock_guard<std::mutex> lock(m_state->buffer->mutex);
  return m_state->buffer->text.find(needle) != std::string::npos;
}

void DebugCapture::Clear() {
  std::lock_guard<std::mutex> lock(m_state->buffer->mutex);
  m_state->buffer->text.clear();
}

}  // namespace torvex
