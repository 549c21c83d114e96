// Text helpers: strict UTF-8/UTF-16 conversion, ASCII case folding, CP932
// through iconv and numbers through from_chars/to_chars (never the locale).
#include "platform/text.h"

#include <iconv.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <system_error>

namespace torvex {
namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

bool IsTrimChar(char32_t c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

template <typename Char>
std::basic_string_view<Char> TrimView(std::basic_string_view<Char> text) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && IsTrimChar(static_cast<char32_t>(text[begin]))) ++begin;
  while (end > begin && IsTrimChar(static_cast<char32_t>(text[end - 1]))) --end;
  return text.substr(begin, end - begin);
}

template <typename Char>
Char FoldLower(Char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<Char>(c - 'A' + 'a') : c;
}

unsigned char FoldUpper(unsigned char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - 'a' + 'A') : c;
}

std::string_view TrimNumber(std::string_view text) { return TrimView(text); }

}  // namespace

bool DecodeUtf8(std::string_view bytes, std::size_t* pos, char32_t* out) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t size = bytes.size();
  std::size_t i = *pos;
  const unsigned char b0 = p[i];
  if (b0 < 0x80) {
    *out = b0;
    *pos = i + 1;
    return true;
  }
  int extra;
  char32_t cp;
  char32_t min;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    extra = 1;
    cp = b0 & 0x1F;
    min = 0x80;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    extra = 2;
    cp = b0 & 0x0F;
    min = 0x800;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    extra = 3;
    cp = b0 & 0x07;
    min = 0x10000;
  } else {
    return false;
  }
  if (size - i - 1 < static_cast<std::size_t>(extra)) return false;
  for (int k = 1; k <= extra; ++k) {
    const unsigned char b = p[i + k];
    if ((b & 0xC0) != 0x80) return false;
    cp = (cp << 6) | (b & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
  *out = cp;
  *pos = i + 1 + extra;
  return true;
}

void AppendUtf8(char32_t cp, std::string* out) {
  if (cp < 0x80) {
    out->push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out->push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}


std::u16string Utf8ToWide(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  std::size_t pos = 0;
  while (pos < text.size()) {
    char32_t cp;
    if (!DecodeUtf8(text, &pos, &cp)) return {};
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
  }
  return out;
}

std::string WideToUtf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size() * 3 / 2);
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t cp = text[i];
    if (cp >= 0xD800 && cp <= 0xDBFF) {
      if (i + 1 >= text.size() || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF) return {};
      cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
      return {};
    }
    AppendUtf8(cp, &out);
  }
  return out;
}

char32_t CodePointAt(std::u16string_view text, std::size_t i, std::size_t* units) {
  *units = 1;
  if (i >= text.size()) return 0;
  const char32_t c = text[i];
  if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
    *units = 2;
    return 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
  }
  return c;
}

std::string WideToUtf8Chars(const char16_t* text, int length) {
  if (text == nullptr) return {};
  if (length < 0) return WideToUtf8(std::u16string_view(text));
  return WideToUtf8(std::u16string_view(text, static_cast<std::size_t>(length)));
}

std::u16string AsciiToWide(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (char c : text) out.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
  return out;
}

std::string BytesToHex(const std::uint8_t* data, std::size_t size) {
  std::string out;
  if (data == nullptr) return out;
  out.reserve(size * 2);
  for (std::size_t i = 0; i < size; ++i) {
    out.push_back(kHexDigits[data[i] >> 4]);
    out.push_back(kHexDigits[data[i] & 0x0F]);
  }
  return out;
}

std::u16string KeyIdToHex(const std::uint8_t key_id[4]) { return AsciiToWide(BytesToHex(key_id, 4)); }

std::string Trim(std::string_view text) { return std::string(TrimView(text)); }

std::u16string TrimWide(std::u16string_view text) { return std::u16string(TrimView(text)); }

std::string_view TrimBlanksWideView(std::string_view text) {
  constexpr std::string_view kIdeographicSpace = "\xE3\x80\x80";
  std::string_view rest = TrimView(text);
  while (rest.starts_with(kIdeographicSpace)) rest.remove_prefix(kIdeographicSpace.size());
  while (rest.ends_with(kIdeographicSpace)) rest.remove_suffix(kIdeographicSpace.size());
  return rest;
}

std::string TrimBlanksWide(std::string_view text) { return std::string(TrimBlanksWideView(text)); }

std::string AsciiToLower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = FoldLower(c);
  return out;
}

std::string_view CutUtf8(std::string_view text, std::size_t limit) {
  if (text.size() <= limit) return text;
  std::size_t cut = limit;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  return text.substr(0, cut);
}

std::u16string AsciiToLowerWide(std::u16string_view text) {
  std::u16string out(text);
  for (char16_t& c : out) c = FoldLower(c);
  return out;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (FoldLower(a[i]) != FoldLower(b[i])) return false;
  }
  return true;
}

bool EqualsNoCaseWide(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (FoldLower(a[i]) != FoldLower(b[i])) return false;
  }
  return true;
}

bool PathLessNoCase(std::string_view a, std::string_view b) {
  const std::size_t common = a.size() < b.size() ? a.size() : b.size();
  for (std::size_t i = 0; i < common; ++i) {
    const unsigned char ca = FoldUpper(static_cast<unsigned char>(a[i]));
    const unsigned char cb = FoldUpper(static_cast<unsigned char>(b[i]));
    if (ca != cb) return ca < cb;
  }
  if (a.size() != b.size()) return a.size() < b.size();
  return a < b;  // equal when folded: plain byte order decides
}

bool TextFileBytesToUtf8(std::string_view bytes, std::string* out) {
  out->clear();
  const auto starts = [bytes](std::string_view prefix) { return bytes.substr(0, prefix.size()) == prefix; };
  if (starts("\xEF\xBB\xBF")) {
    out->assign(bytes.substr(3));
    return true;
  }
  const bool little = starts("\xFF\xFE");
  if (!little && !starts("\xFE\xFF")) {
    out->assign(bytes);
    return true;
  }
  const std::string_view body = bytes.substr(2);
  if (body.size() % 2 != 0) return false;
  std::u16string units(body.size() / 2, u'\0');
  for (std::size_t i = 0; i < units.size(); ++i) {
    const auto lo = static_cast<unsigned char>(body[2 * i + (little ? 0 : 1)]);
    const auto hi = static_cast<unsigned char>(body[2 * i + (little ? 1 : 0)]);
    units[i] = static_cast<char16_t>(lo | (hi << 8));
  }
  *out = WideToUtf8(units);
  return !out->empty() || units.empty();
}

namespace {

// Runs the converter over the bytes into UTF-8 appended to `out`. Strict:
// false at the first byte it cannot convert; otherwise such a byte (or a
// cut-off sequence at the end) gives U+FFFD and the conversion goes on.
bool IconvToUtf8(iconv_t cd, std::string_view bytes, bool strict, std::string* out) {
  iconv(cd, nullptr, nullptr, nullptr, nullptr);  // a fresh shift state
  char* in_ptr = const_cast<char*>(bytes.data());
  std::size_t in_left = bytes.size();
  std::string chunk(bytes.size() * 3 + 8, '\0');
  while (in_left > 0) {
    char* out_ptr = chunk.data();
    std::size_t out_left = chunk.size();
    const std::size_t result = iconv(cd, &in_ptr, &in_left, &out_ptr, &out_left);
    const int error = result == static_cast<std::size_t>(-1) ? errno : 0;
    out->append(chunk.data(), chunk.size() - out_left);
    if (error == 0 || error == E2BIG) continue;
    if (strict) return false;
    out->append("\xEF\xBF\xBD");
    if (error == EINVAL) break;  // a lead byte without its trail byte at the end
    ++in_ptr;
    --in_left;
  }
  return true;
}

}  // namespace

std::optional<std::string> Cp932ToUtf8(std::string_view bytes) {
  if (bytes.empty()) return std::string();
  iconv_t cd = iconv_open("UTF-8", "CP932");
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  std::string out;
  const bool ok = IconvToUtf8(cd, bytes, true, &out);
  iconv_close(cd);
  if (!ok) return std::nullopt;
  return out;
}

CodePageDecoder::CodePageDecoder(int code_page) : m_code_page(code_page) {
  if (code_page <= 0 || code_page > 65535) return;
  const std::string name = code_page == 65001 ? std::string("UTF-8") : "CP" + std::to_string(code_page);
  iconv_t cd = iconv_open("UTF-8", name.c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) return;
  m_converter = cd;
  // A lead byte is one the converter finds cut off when it comes alone.
  for (int byte = 0x80; byte <= 0xFF; ++byte) {
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char in = static_cast<char>(byte);
    char* in_ptr = &in;
    std::size_t in_left = 1;
    char out[8];
    char* out_ptr = out;
    std::size_t out_left = sizeof out;
    if (iconv(cd, &in_ptr, &in_left, &out_ptr, &out_left) == static_cast<std::size_t>(-1) && errno == EINVAL) {
      m_lead_bytes.set(static_cast<std::size_t>(byte));
    }
  }
}

CodePageDecoder::~CodePageDecoder() {
  if (m_converter != nullptr) iconv_close(static_cast<iconv_t>(m_converter));
}

void CodePageDecoder::Decode(std::string_view bytes, std::string* out) {
  if (m_converter != nullptr && !bytes.empty()) IconvToUtf8(static_cast<iconv_t>(m_converter), bytes, false, out);
}

bool IsValidUtf8(std::string_view bytes) {
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    char32_t cp;
    if (!DecodeUtf8(bytes, &pos, &cp)) return false;
  }
  return true;
}

std::optional<std::int64_t> ParseInt64(std::string_view text) {
  text = TrimNumber(text);
  if (!text.empty() && text[0] == '+') {
    text.remove_prefix(1);
    if (text.empty() || text[0] == '-') return std::nullopt;
  }
  if (text.empty()) return std::nullopt;
  std::int64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, 10);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::optional<int> ParseInt32(std::string_view text) {
  const auto value = ParseInt64(text);
  if (!value || *value < INT32_MIN || *value > INT32_MAX) return std::nullopt;
  return static_cast<int>(*value);
}

std::int32_t ParseLeadingInt32(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  std::int64_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + (text[i] - '0');
    if (value > (1LL << 32)) break;
  }
  if (negative) value = -value;
  if (value > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
  if (value < std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(value);
}

std::optional<double> ParseDouble(std::string_view text) {
  text = TrimNumber(text);
  if (!text.empty() && text[0] == '+') {
    text.remove_prefix(1);
    if (text.empty() || text[0] == '-') return std::nullopt;
  }
  // Digits or a point must start the number (after a sign): no "inf"/"nan".
  const std::size_t first = (!text.empty() && text[0] == '-') ? 1 : 0;
  if (first >= text.size()) return std::nullopt;
  const char lead = text[first];
  if (!((lead >= '0' && lead <= '9') || lead == '.')) return std::nullopt;
  double value = 0;
  const auto [end, ec] =
      std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::string FormatDouble(double value) {
  char buffer[64];
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof(buffer), value);
  if (ec != std::errc()) return {};
  return std::string(buffer, end);
}

std::string FormatFixed(double value, int decimals) {
  char buffer[64];
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::fixed, decimals);
  if (ec != std::errc()) return {};
  return std::string(buffer, end);
}

std::string FormatInt(std::int64_t value) {
  char buffer[32];
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof(buffer), value);
  if (ec != std::errc()) return {};
  return std::string(buffer, end);
}

}  // namespace torvex
