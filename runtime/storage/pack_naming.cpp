// Pack name rules and the patch settings store.
#include "runtime/storage/pack_naming.h"

#include <mutex>
#include <vector>

#include "platform/files.h"
#include "platform/text.h"
#include "runtime/storage/pack_file.h"
#include "runtime/storage/pack_format.h"

namespace torvex {
namespace {

std::mutex g_settings_mutex;
PatchSettings g_settings;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::string FoldPath(std::string_view path) {
  // Absolute, case-resolved form from the platform, then `.` and `..` folded.
  std::string full = MakeLongPath(path);
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= full.size(); ++i) {
    if (i == full.size() || full[i] == '/' || full[i] == '\\') {
      const std::string part = full.substr(start, i - start);
      start = i + 1;
      if (part.empty() || part == ".") continue;
      if (part == "..") {
        if (!parts.empty()) parts.pop_back();
        continue;
      }
      parts.push_back(part);
    }
  }
  std::string out;
  for (const std::string& part : parts) {
    out += '/';
    out += part;
  }
  return out.empty() ? std::string("/") : out;
}

}  // namespace

PatchSettings GetPatchSettings() {
  std::lock_guard lock(g_settings_mutex);
  return g_settings;
}

void StorePatchSettings(const PatchSettings& settings) {
  std::lock_guard lock(g_settings_mutex);
  g_settings = settings;
}

std::string PackFileNameLower(std::string_view path) {
  const std::size_t slash = path.find_last_of("/\\");
  return AsciiToLower(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

bool IsToolPackName(std::string_view path) {
  const std::string name = PackFileNameLower(path);
  return name == "kelvane.taf" || name == "dovrin.taf" || name == "hesketh.taf" ||
         name == "hesketh_filelist.taf";
}

std::string CanonicalPackPath(std::string_view path) {
  std::string unified(path);
  for (char& c : unified) {
    if (c == '\\') c = '/';
  }
  return AsciiToLower(FoldPath(unified));
}

std::u16string PackGroupName(std::string_view path) {
  const std::string n = PackFileNameLower(path);
  if (n.size() < 9 || n.compare(0, 4, "data") != 0) return {};
  std::size_t digits = 0;
  while (4 + digits < n.size() && IsDigit(n[4 + digits])) ++digits;
  if (digits == 0 || digits > 3) return {};
  const std::string_view rest = std::string_view(n).substr(4 + digits);
  if (rest != ".taf" && rest != "_movie.taf") return {};
  return AsciiToWide(n.substr(0, 4 + digits));
}

bool ParsePatchPackName(std::string_view path, std::u16string_view prefix, int* number, bool* movie) {
  if (prefix.empty()) return false;
  for (char16_t c : prefix) {
    if (c >= 0x80) return false;  // prefixes are ASCII; names are compared exactly
  }
  std::string p;
  for (char16_t c : prefix) p += static_cast<char>(c);
  const std::string n = PackFileNameLower(path);
  if (n.size() < p.size() + 6 || n.compare(0, p.size(), p) != 0) return false;
  if (!IsDigit(n[p.size()]) || !IsDigit(n[p.size() + 1])) return false;
  const std::string_view rest = std::string_view(n).substr(p.size() + 2);
  bool is_movie;
  if (rest == ".taf") {
    is_movie = false;
  } else if (rest == "_movie.taf") {
    is_movie = true;
  } else {
    return false;
  }
  if (number) *number = (n[p.size()] - '0') * 10 + (n[p.size() + 1] - '0');
  if (movie) *movie = is_movie;
  return true;
}

bool IsPatchPackName(std::string_view path, const PatchSettings& settings) {
  return ParsePatchPackName(path, u"patch", nullptr, nullptr) ||
         ParsePatchPackName(path, settings.prefix, nullptr, nullptr);
}

bool IsPatchPackInUse(std::string_view path, const PatchSettings& settings, int* number, bool* movie) {
  int n = 0;
  bool m = false;
  if (!settings.enabled || !ParsePatchPackName(path, settings.prefix, &n, &m)) return false;
  if (n < settings.first || n > settings.last) return false;
  if (number) *number = n;
  if (movie) *movie = m;
  return true;
}

bool IsMovieFileName(std::u16string_view name) {
  const std::size_t dot = name.rfind(u'.');
  if (dot == std::u16string_view::npos) return false;
  const std::u16string ext = AsciiToLowerWide(name.substr(dot));
  static const char16_t* const kExtensions[] = {u".mp4", u".m4v", u".webm", u".ogv", u".mov",
                                                u".avi", u".wmv", u".mkv",  u".mpg", u".mpeg"};
  for (const char16_t* e : kExtensions) {
    if (ext == e) return true;
  }
  return false;
}

bool NormalizeDataEntryPath(std::u16string_view path, std::u16string* out) {
  out->clear();
  if (path.empty() || path.size() > 1024) return false;
  std::u16string copy;
  copy.reserve(path.size());
  for (char16_t c : path) {
    if (c < 0x20 || c == u':') return false;
    if (c == u'/') c = u'\\';
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    copy.push_back(c);
  }
  std::vector<std::u16string_view> parts;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= copy.size(); ++i) {
    if (i == copy.size() || copy[i] == u'\\') {
      parts.push_back(std::u16string_view(copy).substr(start, i - start));
      start = i + 1;
    }
  }
  for (std::u16string_view part : parts) {
    if (part.empty() || part == u"." || part == u"..") return false;
  }
  const std::u16string_view first = parts[0];
  if (first.size() < 5 || first.size() > 7 || first.substr(0, 4) != u"data") return false;
  for (char16_t c : first.substr(4)) {
    if (c < u'0' || c > u'9') return false;
  }
  if (parts.size() < 2) return false;
  *out = std::move(copy);
  return true;
}

bool PackHasHmac(const PackFile& file) { return (file.flags() & kPackFlagFileHmac) != 0; }

std::string PackMarkHex(const PackFile& file) {
  if (file.version() < 3 || !(file.flags() & (kPackFlagFileHmac | kPackFlagSignedPlain))) return {};
  const std::vector<std::uint8_t>& header = file.header_v3();
  if (header.size() < kV3FileHmac + 16) return {};
  return BytesToHex(header.data() + kV3FileHmac, 16);
}

bool CanOpenForRead(std::string_view path) { return CanOpenPackForRead(path); }

std::u16string Utf8ToWideLenient(std::string_view bytes) {
  std::u16string out;
  out.reserve(bytes.size());
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t n = bytes.size();
  std::size_t i = 0;
  while (i < n) {
    const unsigned char b = p[i];
    if (b < 0x80) {
      out.push_back(b);
      ++i;
      continue;
    }
    int extra;
    char32_t cp;
    char32_t min;
    if ((b & 0xE0) == 0xC0) {
      extra = 1, cp = b & 0x1F, min = 0x80;
    } else if ((b & 0xF0) == 0xE0) {
      extra = 2, cp = b & 0x0F, min = 0x800;
    } else if ((b & 0xF8) == 0xF0) {
      extra = 3, cp = b & 0x07, min = 0x10000;
    } else {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    bool complete = n - i - 1 >= static_cast<std::size_t>(extra);
    for (int k = 1; complete && k <= extra; ++k) {
      if ((p[i + k] & 0xC0) != 0x80) complete = false;
    }
    if (!complete) {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    for (int k = 1; k <= extra; ++k) cp = (cp << 6) | (p[i + k] & 0x3F);
    i += 1 + extra;
    if (cp < min || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) {
      out.push_back(0xFFFD);
    } else if (cp > 0xFFFF) {
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
  }
  return out;
}

std::string WideToUtf8Direct(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t cp = text[i];
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    }
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (cp >> 18));
      out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }
  return out;
}

}  // namespace torvex
