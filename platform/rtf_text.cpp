// Reads RTF as a stream of groups, control words, control symbols and
// text; the formatting state is a stack that follows the groups.
#include "platform/rtf_text.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "platform/text.h"

namespace torvex {
namespace {

struct RtfFormat {
  bool bold = false;
  bool italic = false;
  bool underline = false;
  bool skip = false;  // inside a destination that shows nothing
  int uc = 1;         // fallback characters after \uN
  bool font_table = false;  // inside the font table
  int font = -1;            // \fN in force; -1: the document's default font
  bool operator==(const RtfFormat& o) const {
    return bold == o.bold && italic == o.italic && underline == o.underline;
  }
};

bool IsRtfLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsRtfDigit(char c) { return c >= '0' && c <= '9'; }

int RtfHexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

class RtfHtmlWriter final {
 public:
  // One shown character (a code point, or '\n' for a break) in the format.
  void Put(std::uint32_t cp, const RtfFormat& format) {
    if (!m_open || !(m_open_format == format)) {
      CloseSpan();
      if (format.bold || format.italic || format.underline) {
        m_html += "<span style=\"";
        if (format.bold) m_html += "font-weight:bold;";
        if (format.italic) m_html += "font-style:italic;";
        if (format.underline) m_html += "text-decoration:underline;";
        m_html += "\">";
        m_span = true;
      }
      m_open = true;
      m_open_format = format;
    }
    switch (cp) {
      case '\n': m_html += "<br/>"; break;
      case '&': m_html += "&amp;"; break;
      case '<': m_html += "&lt;"; break;
      case '>': m_html += "&gt;"; break;
      case '"': m_html += "&quot;"; break;
      default: AppendUtf8(static_cast<char32_t>(cp), &m_html); break;
    }
  }
  std::string Finish() {
    CloseSpan();
    return "<div style=\"white-space:pre-wrap\">" + m_html + "</div>";
  }

 private:
  void CloseSpan() {
    if (m_span) m_html += "</span>";
    m_span = false;
    m_open = false;
  }
  std::string m_html;
  RtfFormat m_open_format;
  bool m_open = false;
  bool m_span = false;
};

bool IsSkippedDestination(std::string_view word) {
  static constexpr std::array<std::string_view, 12> kSkipped = {
      "fonttbl", "colortbl", "stylesheet", "info", "pict", "object",
      "header", "footer", "headerl", "headerr", "footerl", "footerr"};
  for (std::string_view skipped : kSkipped) {
    if (word == skipped) return true;
  }
  return false;
}

// The longest control word and parameter RTF allows; longer runs are text.
constexpr std::size_t kMaxWordLetters = 32;
constexpr std::size_t kMaxParamDigits = 10;
// Deeper groups keep the format of the deepest kept one, so a hostile
// document cannot grow the stack without bound.
constexpr std::size_t kMaxGroupDepth = 256;

// The Windows code page of a font's \fcharsetN; 0 for the ANSI, default
// and symbol sets, which take the document's own code page.
int CodePageOfCharset(long long charset) {
  switch (charset) {
    case 77: return 10000;
    case 128: return 932;
    case 129: return 949;
    case 130: return 1361;
    case 134: return 936;
    case 136: return 950;
    case 161: return 1253;
    case 162: return 1254;
    case 163: return 1258;
    case 177: return 1255;
    case 178: return 1256;
    case 186: return 1257;
    case 204: return 1251;
    case 222: return 874;
    case 238: return 1250;
    default: return 0;
  }
}

// At most this many fonts of the font table keep their character set.
constexpr std::size_t kMaxFonts = 256;

// The \'hh bytes of a run, decoded together in the code page in force so
// that a double-byte character written as two \'hh comes out whole. RTF
// writers escape only the bytes from 0x80, so a trail byte of 0x40-0x7E
// comes as the plain character after its escaped lead byte, or as the
// control symbol of \\, { and }; it joins the run too.
class RtfByteRun {
 public:
  // One more byte of the run in `code_page` (0: Latin-1).
  void Add(char byte, int code_page) {
    const CodePageDecoder* decoder = DecoderFor(code_page);
    const bool lead = !m_wants_trail && decoder != nullptr && decoder->IsLeadByte(static_cast<unsigned char>(byte));
    m_bytes += byte;
    m_wants_trail = lead;
  }
  // True when the run ends in a lead byte: the next byte is its trail,
  // whether it comes escaped or plain.
  bool WantsTrail() const { return m_wants_trail; }
  // The run's text as code points, in `code_page` (0: Latin-1, as is an
  // unknown code page); the run is then empty.
  template <typename Shown>
  void Flush(int code_page, Shown&& shown) {
    if (m_bytes.empty()) return;
    CodePageDecoder* decoder = DecoderFor(code_page);
    if (decoder == nullptr) {
      for (char byte : m_bytes) shown(static_cast<unsigned char>(byte));
    } else {
      std::string text;
      decoder->Decode(m_bytes, &text);
      std::size_t at = 0;
      char32_t cp = 0;
      while (at < text.size() && DecodeUtf8(text, &at, &cp)) shown(cp);
    }
    m_bytes.clear();
    m_wants_trail = false;
  }

 private:
  // The converter of `code_page`; null for Latin-1 and an unknown code page.
  CodePageDecoder* DecoderFor(int code_page) {
    if (code_page == 0) return nullptr;
    if (m_decoder == nullptr || m_decoder->code_page() != code_page) {
      m_decoder = std::make_unique<CodePageDecoder>(code_page);
    }
    return m_decoder->known() ? m_decoder.get() : nullptr;
  }

  std::string m_bytes;
  bool m_wants_trail = false;
  std::unique_ptr<CodePageDecoder> m_decoder;
};

}  // namespace

std::string RtfToHtml(std::string_view rtf) {
  RtfHtmlWriter writer;
  std::vector<RtfFormat> stack{RtfFormat{}};
  std::size_t excess_depth = 0;
  int fallback_left = 0;           // \uN fallback characters still to drop
  std::uint32_t high_surrogate = 0;
  int document_code_page = 0;  // \ansicpgN; 0: none named (Latin-1)
  int default_font = 0;        // \deffN
  std::map<int, int> font_code_pages;  // from the font table's \fcharsetN
  RtfByteRun byte_run;
  auto put = [&](std::uint32_t cp) {
    if (!stack.back().skip) writer.Put(cp, stack.back());
  };
  auto code_page_in_force = [&] {
    const int font = stack.back().font >= 0 ? stack.back().font : default_font;
    const auto it = font_code_pages.find(font);
    return it != font_code_pages.end() ? it->second : document_code_page;
  };
  // Every token other than a \'hh byte first shows the bytes before it.
  auto flush_bytes = [&] { byte_run.Flush(code_page_in_force(), put); };
  auto shown = [&](std::uint32_t cp) {
    flush_bytes();
    if (fallback_left > 0) {
      --fallback_left;
      return;
    }
    put(cp);
  };
  std::size_t i = 0;
  while (i < rtf.size()) {
    const char c = rtf[i];
    const bool hex_byte = c == '\\' && i + 1 < rtf.size() && rtf[i + 1] == '\'';
    const bool plain = c != '\\' && c != '{' && c != '}' && c != '\r' && c != '\n';
    if (plain && byte_run.WantsTrail()) {
      byte_run.Add(c, code_page_in_force());
      ++i;
      continue;
    }
    // A trail byte of 0x5C, 0x7B or 0x7D is written as its control symbol
    // (\\, \{ or \}), as RTF writes those characters anywhere.
    if (c == '\\' && byte_run.WantsTrail() && i + 1 < rtf.size() &&
        (rtf[i + 1] == '\\' || rtf[i + 1] == '{' || rtf[i + 1] == '}')) {
      byte_run.Add(rtf[i + 1], code_page_in_force());
      i += 2;
      continue;
    }
    if (!hex_byte && c != '\r' && c != '\n') flush_bytes();
    if (c == '{') {
      if (stack.size() < kMaxGroupDepth) {
        stack.push_back(stack.back());
      } else {
        ++excess_depth;
      }
      ++i;
      continue;
    }
    if (c == '}') {
      if (excess_depth > 0) {
        --excess_depth;
      } else if (stack.size() > 1) {
        stack.pop_back();
      }
      fallback_left = 0;
      ++i;
      continue;
    }
    if (c == '\r' || c == '\n') {
      ++i;
      continue;
    }
    if (c != '\\') {
      const unsigned char byte = static_cast<unsigned char>(c);
      // Bytes above 0x7F are taken as UTF-8 text where they form it, as
      // documents saved by plain editors hold it; otherwise as Latin-1.
      if (byte >= 0x80) {
        std::size_t at = i;
        char32_t cp = 0;
        if (DecodeUtf8(rtf, &at, &cp)) {
          shown(cp);
          i = at;
          continue;
        }
      }
      shown(byte);
      ++i;
      continue;
    }
    // A backslash: control symbol or control word.
    ++i;
    if (i >= rtf.size()) break;
    const char s = rtf[i];
    if (!IsRtfLetter(s)) {
      ++i;
      switch (s) {
        case '\\': case '{': case '}': shown(static_cast<unsigned char>(s)); break;
        case '~': shown(0xA0); break;
        case '_': shown(0x2011); break;
        case '\r': case '\n': shown('\n'); break;
        case '*': stack.back().skip = true; break;
        case '\'': {
          const int hi = i < rtf.size() ? RtfHexValue(rtf[i]) : -1;
          const int lo = i + 1 < rtf.size() ? RtfHexValue(rtf[i + 1]) : -1;
          if (hi >= 0 && lo >= 0) {
            // A fallback character of \uN is one \'hh byte.
            if (fallback_left > 0) {
              --fallback_left;
            } else if (!stack.back().skip) {
              byte_run.Add(static_cast<char>(hi * 16 + lo), code_page_in_force());
            }
            i += 2;
          }
          break;
        }
        default: break;  // \- optional hyphen, \: index marks and the like
      }
      continue;
    }
    std::size_t start = i;
    while (i < rtf.size() && IsRtfLetter(rtf[i]) && i - start < kMaxWordLetters) ++i;
    const std::string_view word = rtf.substr(start, i - start);
    bool has_param = false;
    bool negative = false;
    long long param = 0;
    if (i < rtf.size() && rtf[i] == '-' && i + 1 < rtf.size() && IsRtfDigit(rtf[i + 1])) {
      negative = true;
      ++i;
    }
    std::size_t digits = 0;
    while (i < rtf.size() && IsRtfDigit(rtf[i])) {
      if (digits < kMaxParamDigits) param = param * 10 + (rtf[i] - '0');
      ++digits;
      ++i;
    }
    has_param = digits > 0;
    if (negative) param = -param;
    if (i < rtf.size() && rtf[i] == ' ') ++i;
    RtfFormat& format = stack.back();
    const bool on = !has_param || param != 0;
    if (word == "par" || word == "line" || word == "row") {
      shown('\n');
    } else if (word == "tab" || word == "cell") {
      shown('\t');
    } else if (word == "b") {
      format.bold = on;
    } else if (word == "i") {
      format.italic = on;
    } else if (word == "ul") {
      format.underline = on;
    } else if (word == "ulnone") {
      format.underline = false;
    } else if (word == "plain") {
      format.bold = format.italic = format.underline = false;
    } else if (word == "uc") {
      format.uc = has_param && param >= 0 && param <= 8 ? static_cast<int>(param) : 1;
    } else if (word == "u" && has_param) {
      fallback_left = 0;
      std::uint32_t unit = static_cast<std::uint32_t>(param < 0 ? param + 65536 : param) & 0xFFFF;
      if (unit >= 0xD800 && unit <= 0xDBFF) {
        high_surrogate = unit;
      } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
        if (high_surrogate != 0) shown(0x10000 + ((high_surrogate - 0xD800) << 10) + (unit - 0xDC00));
        high_surrogate = 0;
      } else {
        high_surrogate = 0;
        shown(unit);
      }
      fallback_left = format.skip ? 0 : format.uc;
    } else if (word == "ansicpg" && has_param) {
      document_code_page = param > 0 && param <= 65535 ? static_cast<int>(param) : 0;
    } else if (word == "deff" && has_param) {
      default_font = static_cast<int>(param);
    } else if (word == "f" && has_param) {
      format.font = static_cast<int>(param);
    } else if (word == "fcharset" && has_param && format.font_table && format.font >= 0) {
      const int code_page = CodePageOfCharset(param);
      if (code_page != 0 && (font_code_pages.size() < kMaxFonts || font_code_pages.contains(format.font))) {
        font_code_pages[format.font] = code_page;
      }
    } else if (IsSkippedDestination(word)) {
      format.skip = true;
      if (word == "fonttbl") format.font_table = true;
    }
  }
  flush_bytes();
  return writer.Finish();
}

}  // namespace torvex
