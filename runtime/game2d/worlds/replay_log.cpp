#include "runtime/game2d/worlds/replay_log.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <limits>

namespace torvex {
namespace {

constexpr std::string_view kReplayFirstLine = "#torvex-g2d-replay";
constexpr double kReplayScale = 1000.0;
constexpr double kReplayMilliLimit = 1000000000.0;
constexpr std::size_t kReplayFieldsPerStep = 13;

std::int64_t ReplayToMilli(float value) {
  if (std::isnan(value)) return 0;
  const double scaled = std::round(static_cast<double>(value) * kReplayScale);  // halves away from zero
  if (scaled > kReplayMilliLimit) return static_cast<std::int64_t>(kReplayMilliLimit);
  if (scaled < -kReplayMilliLimit) return -static_cast<std::int64_t>(kReplayMilliLimit);
  return static_cast<std::int64_t>(scaled);
}

float ReplayFromMilli(std::int64_t milli) { return static_cast<float>(static_cast<double>(milli) / kReplayScale); }

std::uint64_t ReplayMixText(std::uint64_t hash, std::string_view text) {
  hash = FnvMixU64(hash, text.size());
  for (const char c : text) {
    hash ^= static_cast<unsigned char>(c);
    hash *= kReplayHashPrime;
  }
  return hash;
}

template <typename T>
bool ReplayParseInt(std::string_view text, T& value) {
  if (text.empty()) return false;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && end == text.data() + text.size();
}

std::string ReplayLineMessage(std::size_t line, const std::string& text) {
  return std::to_string(line) + " 行目: " + text;
}

}  // namespace

std::uint64_t FnvMixU32(std::uint64_t hash, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) {
    hash ^= (value >> (8 * i)) & 0xFFu;
    hash *= kReplayHashPrime;
  }
  return hash;
}

std::uint64_t FnvMixU64(std::uint64_t hash, std::uint64_t value) {
  for (int i = 0; i < 8; ++i) {
    hash ^= (value >> (8 * i)) & 0xFFu;
    hash *= kReplayHashPrime;
  }
  return hash;
}

std::uint64_t FnvMixFloat(std::uint64_t hash, float value) {
  if (value == 0.0f) value = 0.0f;
  return FnvMixU64(hash, std::bit_cast<std::uint32_t>(value));
}

std::uint64_t FnvMixSeconds(std::uint64_t hash, double seconds) {
  const double ticks = std::trunc(seconds * 600.0);
  const bool fits = std::isfinite(ticks) && std::fabs(ticks) < 9.0e18;
  return FnvMixU64(hash, static_cast<std::uint64_t>(fits ? static_cast<std::int64_t>(ticks) : 0));
}

void ReplayLog::Reset() {
  header = ReplayHeader{};
  steps.clear();
}

bool ReplayLog::AppendStep(const Game2DInputFrame& frame) {
  if (steps.size() >= kMaxSteps) return false;
  steps.push_back(QuantizeInputFrame(frame));
  return true;
}

std::uint64_t ReplayLog::Hash() const {
  std::uint64_t h = kReplayHashBasis;
  h = FnvMixU64(h, header.version);
  h = ReplayMixText(h, header.world);
  h = FnvMixU64(h, header.seed);
  h = FnvMixU64(h, static_cast<std::uint64_t>(static_cast<std::int64_t>(header.hz)));
  h = FnvMixU64(h, static_cast<std::uint64_t>(static_cast<std::int64_t>(header.width)));
  h = FnvMixU64(h, static_cast<std::uint64_t>(static_cast<std::int64_t>(header.height)));
  h = ReplayMixText(h, header.script);
  h = FnvMixU64(h, steps.size());
  for (const Game2DInputFrame& f : steps) {
    h = FnvMixU64(h, static_cast<std::uint64_t>(ReplayToMilli(f.moveX)));
    h = FnvMixU64(h, static_cast<std::uint64_t>(ReplayToMilli(f.moveY)));
    h = FnvMixU64(h, f.held);
    h = FnvMixU64(h, f.pressed);
    h = FnvMixU64(h, f.released);
    h = FnvMixU64(h, static_cast<std::uint64_t>(ReplayToMilli(f.touchX)));
    h = FnvMixU64(h, static_cast<std::uint64_t>(ReplayToMilli(f.touchY)));
    h = FnvMixU64(h, f.touchDown | (std::uint64_t{f.touchState[0]} << 8) | (std::uint64_t{f.touchState[1]} << 16) |
                         (std::uint64_t{f.touchState[2]} << 24));
    h = FnvMixU64(h, static_cast<std::uint64_t>(static_cast<std::int64_t>(f.fingerCount)));
    h = FnvMixU64(h, f.pointerFlags);
  }
  return h;
}

Game2DInputFrame QuantizeInputFrame(const Game2DInputFrame& frame) {
  Game2DInputFrame q = frame;
  q.moveX = ReplayFromMilli(ReplayToMilli(frame.moveX));
  q.moveY = ReplayFromMilli(ReplayToMilli(frame.moveY));
  q.touchX = ReplayFromMilli(ReplayToMilli(frame.touchX));
  q.touchY = ReplayFromMilli(ReplayToMilli(frame.touchY));
  q.fingerCount = frame.fingerCount < 0 ? 0 : (frame.fingerCount > 10 ? 10 : frame.fingerCount);
  q.pointerFlags = frame.pointerFlags | 0xFFFFu;
  return q;
}

std::string FormatReplayLog(const ReplayLog& log) {
  std::string script;
  for (const char c : log.header.script) {
    if (c != '\r' && c != '\n') script += c;
  }
  std::string world;
  for (const char c : log.header.world) {
    if (c != '\r' && c != '\n') world += c;
  }
  std::string out(kReplayFirstLine);
  out += "\nworld=" + world + "\nseed=" + std::to_string(log.header.seed) + "\nhz=" + std::to_string(log.header.hz) +
         "\nwidth=" + std::to_string(log.header.width) + "\nheight=" + std::to_string(log.header.height) +
         "\nscript=" + script + "\n# steps=" + std::to_string(log.steps.size()) + "\n";
  out.reserve(out.size() + log.steps.size() * 48);
  for (const Game2DInputFrame& f : log.steps) {
    const std::int64_t fields[kReplayFieldsPerStep] = {
        ReplayToMilli(f.moveX), ReplayToMilli(f.moveY), f.held,          f.pressed,       f.released,
        ReplayToMilli(f.touchX), ReplayToMilli(f.touchY), f.touchDown,   f.touchState[0], f.touchState[1],
        f.touchState[2],         f.fingerCount,           f.pointerFlags};
    out += 's';
    for (const std::int64_t value : fields) {
      out += ' ';
      out += std::to_string(value);
    }
    out += '\n';
  }
  return out;
}

bool ParseReplayLog(std::string_view text, ReplayLog& log, std::string& message) {
  message.clear();
  ReplayLog read;
  read.Reset();
  // world, seed, hz, width, height, script
  bool seen[6] = {false, false, false, false, false, false};
  bool in_steps = false;
  std::size_t line_no = 0;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    ++line_no;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line_no == 1) {
      if (line != kReplayFirstLine) {
        message = "1 行目が " + std::string(kReplayFirstLine) + " ではありません";
        return false;
      }
      continue;
    }
    if (line.empty() || line.front() == '#') continue;
    if (line.front() == 's' && (line.size() == 1 || line[1] == ' ')) {
      in_steps = true;
      std::int64_t v[kReplayFieldsPerStep];
      std::size_t count = 0;
      std::size_t pos = 1;
      while (pos < line.size()) {
        while (pos < line.size() && line[pos] == ' ') ++pos;
        if (pos >= line.size()) break;
        std::size_t stop = line.find(' ', pos);
        if (stop == std::string_view::npos) stop = line.size();
        if (count == kReplayFieldsPerStep || !ReplayParseInt(line.substr(pos, stop - pos), v[count])) {
          message = ReplayLineMessage(line_no, "ステップの数が読めません");
          return false;
        }
        ++count;
        pos = stop;
      }
      const bool in_range = count == kReplayFieldsPerStep && std::llabs(v[0]) <= 1000000000 && std::llabs(v[1]) <= 1000000000 &&
                            std::llabs(v[5]) <= 1000000000 && std::llabs(v[6]) <= 1000000000;
      bool fits = in_range;
      for (const std::size_t i : {2u, 3u, 4u, 12u}) fits = fits && v[i] >= 0 && v[i] <= 0xFFFFFFFFLL;
      for (const std::size_t i : {7u, 8u, 9u, 10u}) fits = fits && v[i] >= 0 && v[i] <= 255;
      fits = fits && v[11] >= 0 && v[11] <= 10;
      if (!fits) {
        message = ReplayLineMessage(line_no, "ステップの行が正しくありません");
        return false;
      }
      if (read.steps.size() >= ReplayLog::kMaxSteps) {
        message = "ステップが多すぎます（" + std::to_string(ReplayLog::kMaxSteps) + " まで）";
        return false;
      }
      Game2DInputFrame f;
      f.moveX = ReplayFromMilli(v[0]);
      f.moveY = ReplayFromMilli(v[1]);
      f.held = static_cast<std::uint32_t>(v[2]);
      f.pressed = static_cast<std::uint32_t>(v[3]);
      f.released = static_cast<std::uint32_t>(v[4]);
      f.touchX = ReplayFromMilli(v[5]);
      f.touchY = ReplayFromMilli(v[6]);
      f.touchDown = static_cast<std::uint8_t>(v[7]);
      for (int i = 0; i < 3; ++i) f.touchState[i] = static_cast<std::uint8_t>(v[8 + i]);
      f.fingerCount = static_cast<std::int32_t>(v[11]);
      f.pointerFlags = static_cast<std::uint32_t>(v[12]);
      read.steps.push_back(f);
      continue;
    }
    const std::size_t eq = line.find('=');
    if (in_steps || eq == std::string_view::npos) {
      message = ReplayLineMessage(line_no, "読めない行です");
      return false;
    }
    const std::string_view key = line.substr(0, eq);
    const std::string_view value = line.substr(eq + 1);
    if (value.find('\r') != std::string_view::npos) {
      message = ReplayLineMessage(line_no, std::string(key) + " の値に改行の字があります");
      return false;
    }
    bool ok = true;
    int index = -1;
    if (key == "world") {
      index = 0;
      read.header.world = std::string(value);
    } else if (key == "seed") {
      index = 1;
      ok = ReplayParseInt(value, read.header.seed);
    } else if (key == "hz") {
      index = 2;
      ok = ReplayParseInt(value, read.header.hz) && read.header.hz > 0;
    } else if (key == "width") {
      index = 3;
      ok = ReplayParseInt(value, read.header.width) && read.header.width > 0;
    } else if (key == "height") {
      index = 4;
      ok = ReplayParseInt(value, read.header.height) && read.header.height > 0;
    } else if (key == "script") {
      index = 5;
      read.header.script = std::string(value);
    } else {
      message = ReplayLineMessage(line_no, "知らない項目です: " + std::string(key));
      return false;
    }
    if (!ok) {
      message = ReplayLineMessage(line_no, std::string(key) + " の値が読めません");
      return false;
    }
    seen[index] = true;
  }
  if (line_no == 0) {
    message = "空のファイルです";
    return false;
  }
  static constexpr const char* kKeys[6] = {"world", "seed", "hz", "width", "height", "script"};
  for (int i = 0; i < 6; ++i) {
    if (!seen[i]) {
      message = std::string(kKeys[i]) + "= の行がありません";
      return false;
    }
  }
  log = std::move(read);
  return true;
}

bool ReplayCursor::Next(Game2DInputFrame& frame) {
  if (m_log == nullptr || m_next >= m_log->steps.size()) return false;
  frame = m_log->steps[m_next++];
  return true;
}

}  // namespace torvex
