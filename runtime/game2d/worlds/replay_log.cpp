/*
 * Reads, writes, fingerprints and plays back logs of per-step 2D input. Recorded steps pass
 * through NormalizeReplayStep, which rounds positions to thousandths, so that the text form, the
 * run-length comparison and the hash work on the same quantised values. ReadReplayLog checks the
 * text line by line into a local log and hands it over once everything has parsed, while
 * WriteReplayLog produces the matching format. ReplayLogHash feeds the fields in a fixed order
 * into a running FNV value. Playback is a cursor that copies out one stored step per call.
 */
#include "runtime/game2d/worlds/replay_log.h"

#include <bit>
#include <cmath>
#include <cstdio>

namespace torvex {
namespace {

constexpr std::string_view kReplayHead = "#torvex-g2d-replay";
// In thousandths, so 1000000.000. It also fits a signed 32-bit integer, which the narrowing in
// ReplayMixMilli relies on.
constexpr std::int64_t kReplayMilliLimit = 1000000000;
constexpr std::size_t kReplayWordsPerStep = 9;

std::int64_t ReplayToMilli(float value) {
  if (std::isnan(value)) return 0;
  const double scaled = std::round(static_cast<double>(value) * 1000.0);  // halves away from zero
  // Clamping comes before the cast because converting an out-of-range double to an integer is
  // undefined; infinities end up at the limits here too.
  if (scaled >= static_cast<double>(kReplayMilliLimit)) return kReplayMilliLimit;
  if (scaled <= -static_cast<double>(kReplayMilliLimit)) return -kReplayMilliLimit;
  return static_cast<std::int64_t>(scaled);
}

// The result is the nearest float, which for large values is coarser than a thousandth: near
// 1000000 floats lie 0.0625 apart, so 999999999 comes back as 1000000.0.
float ReplayFromMilli(std::int64_t milli) { return static_cast<float>(static_cast<double>(milli) / 1000.0); }

// The length goes in first so that neighbouring texts keep their boundary: "ab" then "c" mixes
// differently from "a" then "bc".
std::uint64_t ReplayMixText(std::uint64_t hash, std::string_view text) {
  return FnvMixBytes(FnvMixU64(hash, text.size()), text);
}

// Negative values are zero-extended from 32 bits, so -1 mixes as 0x00000000FFFFFFFF.
// ReplayMixSigned sign-extends instead and would mix sixteen F digits; swapping the two changes
// existing fingerprints.
std::uint64_t ReplayMixMilli(std::uint64_t hash, float value) {
  return FnvMixU64(hash, static_cast<std::uint32_t>(static_cast<std::int32_t>(ReplayToMilli(value))));
}

std::uint64_t ReplayMixSigned(std::uint64_t hash, std::int32_t value) {
  return FnvMixU64(hash, static_cast<std::uint64_t>(static_cast<std::int64_t>(value)));
}

bool ReplayIsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view ReplayTrim(std::string_view text) {
  while (!text.empty() && ReplayIsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && ReplayIsBlank(text.back())) text.remove_suffix(1);
  return text;
}

bool ReplayIsDigit(char c) { return c >= '0' && c <= '9'; }

// 1 to 20 decimal digits whose value stays at most `limit`.
bool ReplayReadDigits(std::string_view text, std::uint64_t limit, std::uint64_t& value) {
  // Twenty digits are enough for the largest 64-bit value. Leading zeros count towards the length.
  if (text.empty() || text.size() > 20) return false;
  std::uint64_t v = 0;
  for (const char c : text) {
    if (!ReplayIsDigit(c)) return false;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    // Tested before multiplying, so v can neither pass the limit nor wrap. With limit 10 and v =
    // 1, digit 0 gives 10 / 10 = 1 and is accepted, while digit 1 gives 9 / 10 = 0 and is refused.
    if (digit > limit || v > (limit - digit) / 10) return false;
    v = v * 10 + digit;
  }
  value = v;
  return true;
}

// An optional "-", digits, and optionally "." with one to three digits:
// thousandths, at most 1000000.000 in size.
bool ReplayReadReal(std::string_view word, std::int64_t& milli) {
  bool negative = false;
  if (!word.empty() && word.front() == '-') {
    negative = true;
    word.remove_prefix(1);
  }
  // Without a dot, find returns npos and substr takes the whole word. A word such as ".5" fails
  // because the part before the dot must have a digit.
  const std::size_t dot = word.find('.');
  const std::string_view whole = word.substr(0, dot);
  std::uint64_t integer = 0;
  if (!ReplayReadDigits(whole, 1000000, integer)) return false;
  std::int64_t fraction = 0;
  if (dot != std::string_view::npos) {
    const std::string_view digits = word.substr(dot + 1);
    if (digits.empty() || digits.size() > 3) return false;
    // The first decimal is worth 100 thousandths, the next 10, the last 1: "-1.5" gives 1 * 1000 +
    // 500, stored as -1500.
    std::int64_t scale = 100;
    for (const char c : digits) {
      if (!ReplayIsDigit(c)) return false;
      fraction += (c - '0') * scale;
      scale /= 10;
    }
  }
  const std::int64_t size = static_cast<std::int64_t>(integer) * 1000 + fraction;
  // The whole part may be 1000000 by itself, so this is what refuses 1000000.001.
  if (size > kReplayMilliLimit) return false;
  milli = negative ? -size : size;
  return true;
}

// 1 to `max_digits` hexadecimal digits in either case.
bool ReplayReadHex(std::string_view word, std::size_t max_digits, std::uint64_t& value) {
  // The digit cap also guards against overflow: callers pass at most 16, which fills 64 bits
  // exactly, so the shift below loses nothing.
  if (word.empty() || word.size() > max_digits) return false;
  std::uint64_t v = 0;
  for (const char c : word) {
    std::uint64_t digit = 0;
    if (ReplayIsDigit(c)) {
      digit = static_cast<std::uint64_t>(c - '0');
    } else if (c >= 'a' && c <= 'f') {
      digit = static_cast<std::uint64_t>(c - 'a' + 10);
    } else if (c >= 'A' && c <= 'F') {
      digit = static_cast<std::uint64_t>(c - 'A' + 10);
    } else {
      return false;
    }
    v = (v << 4) | digit;
  }
  value = v;
  return true;
}

bool ReplayReadBits(std::string_view word, std::uint32_t& bits) {
  std::uint64_t value = 0;
  // Eight digits are at most 32 bits, which makes the narrowing below lossless.
  if (!ReplayReadHex(word, 8, value)) return false;
  bits = static_cast<std::uint32_t>(value);
  return true;
}

// Splits the line at blanks and demands exactly nine words, in the order FormatReplayStepLine
// writes them. `step` is assigned only after every word has parsed.
bool ReplayReadStepLine(std::string_view line, Game2DInputFrame& step) {
  std::string_view words[kReplayWordsPerStep];
  std::size_t count = 0;
  std::size_t at = 0;
  while (at < line.size()) {
    while (at < line.size() && ReplayIsBlank(line[at])) ++at;
    if (at >= line.size()) break;
    std::size_t end = at;
    while (end < line.size() && !ReplayIsBlank(line[end])) ++end;
    // A tenth word is refused here, before it could be stored past the end of the array.
    if (count == kReplayWordsPerStep) return false;
    words[count++] = line.substr(at, end - at);
    at = end;
  }
  if (count != kReplayWordsPerStep) return false;
  std::int64_t move_x = 0, move_y = 0, pointer_x = 0, pointer_y = 0;
  Game2DInputFrame read;
  std::uint64_t touches = 0;
  if (!ReplayReadReal(words[0], move_x) || !ReplayReadReal(words[1], move_y) ||
      !ReplayReadBits(words[2], read.held) || !ReplayReadBits(words[3], read.pressed) ||
      !ReplayReadBits(words[4], read.released) || !ReplayReadReal(words[5], pointer_x) ||
      !ReplayReadReal(words[6], pointer_y) || (words[7] != "0" && words[7] != "1") ||
      !ReplayReadDigits(words[8], 10, touches)) {
    return false;
  }
  read.moveX = ReplayFromMilli(move_x);
  read.moveY = ReplayFromMilli(move_y);
  read.touchX = ReplayFromMilli(pointer_x);
  read.touchY = ReplayFromMilli(pointer_y);
  read.touchDown = words[7] == "1" ? 1 : 0;
  read.fingerCount = static_cast<std::int32_t>(touches);
  step = NormalizeReplayStep(read);
  return true;
}

void ReplayAppendMilli(std::string& out, std::int64_t milli) {
  // The sign is written separately because the whole part can be zero: -250 becomes "-0.25", and 0
  // / 1000 alone would lose the minus.
  if (milli < 0) out += '-';
  const std::uint64_t size = milli < 0 ? static_cast<std::uint64_t>(-milli) : static_cast<std::uint64_t>(milli);
  out += std::to_string(size / 1000);
  std::uint64_t rest = size % 1000;
  if (rest == 0) return;
  char digits[4] = {static_cast<char>('0' + rest / 100), static_cast<char>('0' + rest / 10 % 10),
                    static_cast<char>('0' + rest % 10), '\0'};
  // Drops trailing zeros, so 500 leaves "5" and 5 leaves "005". The loop ends because a zero
  // remainder has already returned.
  std::size_t length = 3;
  while (digits[length - 1] == '0') --length;
  out += '.';
  out.append(digits, length);
}

void ReplayAppendHex(std::string& out, std::uint32_t bits) {
  static constexpr char kHex[] = "0123456789abcdef";
  char digits[8];
  std::size_t length = 0;
  // Digits come out lowest first and are appended in reverse, so 0x1a is collected as 'a', '1' and
  // written "1a". Testing at the end gives zero its single "0".
  do {
    digits[length++] = kHex[bits & 0xFu];
    bits >>= 4;
  } while (bits != 0);
  while (length > 0) out += digits[--length];
}

// Compares what a step line carries, with positions in thousandths, so two steps that would print
// alike can share a run. A field added to the line must be added here as well, or differing steps
// would be merged.
bool ReplaySameStep(const Game2DInputFrame& a, const Game2DInputFrame& b) {
  return ReplayToMilli(a.moveX) == ReplayToMilli(b.moveX) && ReplayToMilli(a.moveY) == ReplayToMilli(b.moveY) &&
         a.held == b.held && a.pressed == b.pressed && a.released == b.released &&
         ReplayToMilli(a.touchX) == ReplayToMilli(b.touchX) && ReplayToMilli(a.touchY) == ReplayToMilli(b.touchY) &&
         (a.touchDown != 0) == (b.touchDown != 0) && a.fingerCount == b.fingerCount;
}

// The low `count` bytes of `value`, lowest first.
std::uint64_t ReplayMixLowBytes(std::uint64_t hash, std::uint64_t value, int count) {
  // Bytes are taken by shifting rather than from memory, so the hash does not depend on the
  // machine's byte order.
  for (int i = 0; i < count; ++i) {
    hash ^= (value >> (8 * i)) & 0xFFu;
    hash *= kReplayHashPrime;
  }
  return hash;
}

std::string ReplayLineError(std::size_t line, std::string_view text) {
  return "行 " + std::to_string(line) + ": " + std::string(text);
}

}  // namespace

std::uint64_t FnvMixBytes(std::uint64_t hash, std::string_view bytes) { return Fnv1a64(bytes, hash); }

std::uint64_t FnvMixU32(std::uint64_t hash, std::uint32_t value) { return ReplayMixLowBytes(hash, value, 4); }

std::uint64_t FnvMixU64(std::uint64_t hash, std::uint64_t value) { return ReplayMixLowBytes(hash, value, 8); }

std::uint64_t FnvMixFloat(std::uint64_t hash, float value) {
  // Looks like a no-op, but -0.0 compares equal to 0.0 and is replaced by +0.0, giving both zeros
  // one bit pattern.
  if (value == 0.0f) value = 0.0f;
  return FnvMixU64(hash, std::bit_cast<std::uint32_t>(value));
}

std::string FormatHash16(std::uint64_t hash) {
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
  return text;
}

std::uint64_t FnvMixSeconds(std::uint64_t hash, double seconds) {
  // Fractions of a tick are cut towards zero: 0.5 s is 300 ticks, and 0.0025 s is 1.5, mixed as 1.
  const double ticks = std::trunc(seconds * 600.0);
  // NaN, infinities and sizes from 9.0e18 up mix as 0, since the cast to a signed 64-bit integer
  // needs a value within its range.
  const bool fits = std::isfinite(ticks) && std::fabs(ticks) < 9.0e18;
  return FnvMixU64(hash, static_cast<std::uint64_t>(fits ? static_cast<std::int64_t>(ticks) : 0));
}

void ResetReplayLog(ReplayLog2D& log) { log = ReplayLog2D{}; }

Game2DInputFrame NormalizeReplayStep(const Game2DInputFrame& in) {
  Game2DInputFrame out = in;
  out.moveX = ReplayFromMilli(ReplayToMilli(in.moveX));
  out.moveY = ReplayFromMilli(ReplayToMilli(in.moveY));
  out.touchX = ReplayFromMilli(ReplayToMilli(in.touchX));
  out.touchY = ReplayFromMilli(ReplayToMilli(in.touchY));
  out.touchDown = in.touchDown != 0 ? 1 : 0;
  // The cap of 10 matches the limit ReplayReadStepLine puts on the last word, so a normalised step
  // can be read back.
  out.fingerCount = in.fingerCount < 0 ? 0 : (in.fingerCount > 10 ? 10 : in.fingerCount);
  out.touchState[0] = out.touchState[1] = out.touchState[2] = 0;
  out.pointerFlags = 0;
  return out;
}

bool AppendReplayStep(ReplayLog2D& log, const Game2DInputFrame& step) {
  if (log.steps.size() >= kReplayMaxSteps) return false;
  log.steps.push_back(NormalizeReplayStep(step));
  return true;
}

bool ReadReplayLog(ReplayLog2D& out, const std::string& fileText, std::string& error) {
  ReplayLog2D read;
  bool in_steps = false;
  std::size_t line_no = 0;
  std::size_t start = 0;
  const std::string_view text = fileText;
  // The `<=` gives an empty text one empty first line, which then reports the missing head. After
  // the last line, start is size + 1 and the loop ends.
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    ++line_no;
    // Accepts files with CRLF line ends; '\r' is not a blank to ReplayTrim.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line_no == 1) {
      // A UTF-8 byte order mark is tolerated at the very start of the file.
      if (line.starts_with("\xEF\xBB\xBF")) line.remove_prefix(3);
      // The length test comes first so that the index is in range. Requiring the space keeps a
      // longer word that merely begins with the head from matching.
      if (line.size() < kReplayHead.size() + 1 || !line.starts_with(kReplayHead) || line[kReplayHead.size()] != ' ') {
        error = ReplayLineError(1, "記録の頭（#torvex-g2d-replay）がありません");
        return false;
      }
      std::uint64_t version = 0;
      if (!ReplayReadDigits(ReplayTrim(line.substr(kReplayHead.size())), 1000000, version)) {
        error = ReplayLineError(1, "版が読めません");
        return false;
      }
      if (version != 1) {
        error = ReplayLineError(1, "知らない版です（" + std::to_string(version) + "）");
        return false;
      }
      continue;
    }
    line = ReplayTrim(line);
    // Comments and blank lines are skipped in the header and among the steps alike. The "# steps="
    // line of WriteReplayLog is one of them, so its count is not checked against the steps.
    if (line.empty() || line.front() == '#') continue;
    if (!in_steps) {
      if (line == "---") {
        in_steps = true;
        continue;
      }
      // Splits at the first '=', so a value may itself contain that character.
      const std::size_t eq = line.find('=');
      if (eq == std::string_view::npos) {
        error = ReplayLineError(line_no, "頭の項目が key=value の形ではありません");
        return false;
      }
      const std::string_view key = ReplayTrim(line.substr(0, eq));
      const std::string_view value = ReplayTrim(line.substr(eq + 1));
      if (key == "world") {
        read.world = std::string(value);
      } else if (key == "script") {
        read.script = std::string(value);
      } else if (key == "seed") {
        if (!ReplayReadDigits(value, UINT64_MAX, read.seed)) {
          error = ReplayLineError(line_no, "seed が読めません");
          return false;
        }
      } else if (key == "start") {
        std::uint64_t start_hash = 0;
        if (!ReplayReadHex(value, 16, start_hash)) {
          error = ReplayLineError(line_no, "start が読めません");
          return false;
        }
        read.start = start_hash;
      } else if (key == "hz" || key == "width" || key == "height") {
        std::uint64_t number = 0;
        if (!ReplayReadDigits(value, 100000, number) || number < 1) {
          error = ReplayLineError(line_no, std::string(key) + " が読めません");
          return false;
        }
        std::int32_t& field = key == "hz" ? read.hz : (key == "width" ? read.width : read.height);
        field = static_cast<std::int32_t>(number);
      }
      continue;
    }
    if (line.front() == '*') {
      std::uint64_t repeat = 0;
      // "*N" adds N further copies of the step before it, so it needs one to exist. The digits
      // must follow the star directly, because the text after it is not trimmed.
      if (!ReplayReadDigits(line.substr(1), kReplayMaxSteps, repeat) || repeat < 1 ||
          read.steps.empty()) {
        error = ReplayLineError(line_no, "くり返し（*N）が読めません");
        return false;
      }
      // Checked before inserting, so a short line cannot make the log grow past its limit. Both
      // operands are at most kReplayMaxSteps, so the sum cannot wrap.
      if (read.steps.size() + repeat > kReplayMaxSteps) {
        error = ReplayLineError(line_no, "ステップが多すぎます");
        return false;
      }
      const Game2DInputFrame last = read.steps.back();
      read.steps.insert(read.steps.end(), static_cast<std::size_t>(repeat), last);
      continue;
    }
    Game2DInputFrame step;
    if (!ReplayReadStepLine(line, step)) {
      error = ReplayLineError(line_no, "ステップの行が読めません");
      return false;
    }
    if (read.steps.size() >= kReplayMaxSteps) {
      error = ReplayLineError(line_no, "ステップが多すぎます");
      return false;
    }
    read.steps.push_back(step);
  }
  // Reached when the text ends inside the header, hence no line number. A "---" with no steps
  // after it is accepted as an empty log.
  if (!in_steps) {
    error = "ステップの始まり（---）がありません";
    return false;
  }
  out = std::move(read);
  return true;
}

std::string FormatReplayStepLine(const Game2DInputFrame& step) {
  std::string line;
  ReplayAppendMilli(line, ReplayToMilli(step.moveX));
  line += ' ';
  ReplayAppendMilli(line, ReplayToMilli(step.moveY));
  // The masks are written in hexadecimal without a prefix, as ReplayReadBits expects; the other
  // numbers on the line are decimal.
  for (const std::uint32_t bits : {step.held, step.pressed, step.released}) {
    line += ' ';
    ReplayAppendHex(line, bits);
  }
  line += ' ';
  ReplayAppendMilli(line, ReplayToMilli(step.touchX));
  line += ' ';
  ReplayAppendMilli(line, ReplayToMilli(step.touchY));
  line += step.touchDown != 0 ? " 1 " : " 0 ";
  line += std::to_string(step.fingerCount);
  return line;
}

void WriteReplayLog(const ReplayLog2D& log, std::string& fileText) {
  fileText += std::string(kReplayHead) + " 1\nworld=" + log.world + "\nseed=" + std::to_string(log.seed) +
              "\nhz=" + std::to_string(log.hz) + "\nwidth=" + std::to_string(log.width) +
              "\nheight=" + std::to_string(log.height) + "\nscript=" + log.script + "\n";
  // Left out when absent, so reading the file back leaves the optional empty instead of turning it
  // into a hash of zero.
  if (log.start) fileText += "start=" + FormatHash16(*log.start) + "\n";
  fileText += "# steps=" + std::to_string(log.steps.size()) + "\n---\n";
  for (std::size_t i = 0; i < log.steps.size();) {
    // Each step is compared with the first of its run. Four equal steps become one step line and
    // "*3", since the line itself already stands for one.
    std::size_t run = 1;
    while (i + run < log.steps.size() && ReplaySameStep(log.steps[i], log.steps[i + run])) ++run;
    fileText += FormatReplayStepLine(log.steps[i]);
    fileText += '\n';
    if (run >= 2) fileText += "*" + std::to_string(run - 1) + "\n";
    i += run;
  }
}

// The order and width of each mixed value are part of the fingerprint: changing either gives the
// same log another hash and breaks comparison with stored ones.
std::uint64_t ReplayLogHash(const ReplayLog2D& log) {
  std::uint64_t h = ReplayMixSigned(kReplayHashBasis, log.version);
  h = ReplayMixText(h, log.world);
  h = FnvMixU64(h, log.seed);
  h = ReplayMixSigned(h, log.hz);
  h = ReplayMixSigned(h, log.width);
  h = ReplayMixSigned(h, log.height);
  h = ReplayMixText(h, log.script);
  // An absent start hash mixes nothing, not even a marker, so logs without one keep the
  // fingerprint they would have if the field did not exist.
  if (log.start) h = FnvMixU64(h, *log.start);
  h = FnvMixU64(h, log.steps.size());
  for (const Game2DInputFrame& step : log.steps) {
    h = ReplayMixMilli(h, step.moveX);
    h = ReplayMixMilli(h, step.moveY);
    h = FnvMixU64(h, step.held);
    h = FnvMixU64(h, step.pressed);
    h = FnvMixU64(h, step.released);
    h = ReplayMixMilli(h, step.touchX);
    h = ReplayMixMilli(h, step.touchY);
    h = FnvMixU64(h, step.touchDown != 0 ? 1 : 0);
    h = ReplayMixSigned(h, step.fingerCount);
  }
  return h;
}

// Only the pointer is kept, so the log must outlive the playback. Calling this again with the same
// log rewinds it.
void StartReplay(ReplayPlayer2D& player, const ReplayLog2D* log) {
  player.log = log;
  player.next = 0;
}

bool NextReplayStep(ReplayPlayer2D& player, Game2DInputFrame& out) {
  // The null test must come first, as the size is read through the pointer. When this returns
  // false, `out` and the cursor are left as they were.
  if (player.log == nullptr || player.next >= player.log->steps.size()) return false;
  out = player.log->steps[player.next++];
  return true;
}

}  // namespace torvex
