// The debug output: one replaceable sink; the built-in one writes to stderr
// while the terminal is switched on.
#include "platform/debug_output.h"

#include <atomic>
#include <cstdlib>
#include <cstdarg>
#include <cstdio>
#include <memory>
#include <mutex>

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

}  // namespace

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
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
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
  std::shared_ptr<Buffer> buffer = std::make_shared<Buffer>();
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
