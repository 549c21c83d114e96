// torvex_patch.txt: UTF-8 key=value lines, '#' comments.
#include "runtime/storage/patch_info.h"

#include "platform/text.h"
#include "runtime/storage/pack_naming.h"

namespace torvex {
namespace {

constexpr std::size_t kMaxBytes = 4194304;
constexpr std::size_t kMaxLines = 200000;
constexpr char kNoFormat[] = "format=1 がありません（知らない版のパッチ）";

bool AllDigits(std::string_view text, std::size_t min, std::size_t max) {
  if (text.size() < min || text.size() > max) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

std::uint64_t DecimalValue(std::string_view digits) {
  std::uint64_t value = 0;
  for (char c : digits) value = value * 10 + static_cast<std::uint64_t>(c - '0');
  return value;
}

bool IsHexMark(std::string_view text) {
  if (text.size() != 32) return false;
  for (char c : text) {
    const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    if (!hex) return false;
  }
  return true;
}

}  // namespace

bool ParsePatchInfo(std::string_view bytes, PatchInfo* out, std::string* error) {
  *out = PatchInfo{};
  error->clear();
  auto fail = [error](std::string_view text) {
    *error = std::string(text);
    return false;
  };
  if (bytes.size() > kMaxBytes) return fail("パッチの情報が大きすぎます");
  if (bytes.size() >= 3 && static_cast<unsigned char>(bytes[0]) == 0xEF &&
      static_cast<unsigned char>(bytes[1]) == 0xBB && static_cast<unsigned char>(bytes[2]) == 0xBF) {
    bytes.remove_prefix(3);
  }
  if (bytes.empty()) return fail(kNoFormat);
  bool seen_format = false;
  bool seen_number = false;
  std::size_t line_number = 0;
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    const std::size_t lf = bytes.find('\n', pos);
    std::string_view line = bytes.substr(pos, lf == std::string_view::npos ? std::string_view::npos : lf - pos);
    pos = lf == std::string_view::npos ? bytes.size() : lf + 1;
    if (++line_number > kMaxLines) return fail("パッチの情報の行が多すぎます");
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line[0] == '#') continue;
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) return fail("パッチの情報に = の無い行があります");
    const std::string_view key = line.substr(0, eq);
    const std::string_view value = line.substr(eq + 1);
    if (key == "format") {
      if (!AllDigits(value, 1, 4)) return fail("format が数でありません");
      out->format = static_cast<int>(DecimalValue(value));
      seen_format = true;
    } else if (key == "number") {
      if (!AllDigits(value, 1, 4) || DecimalValue(value) > 99) return fail("number が 0〜99 でありません");
      out->number = static_cast<int>(DecimalValue(value));
      seen_number = true;
    } else if (key == "movie") {
      if (!IsHexMark(value)) return fail("movie の印の形が違います");
      out->movie_mark = AsciiToLower(value);
    } else if (key == "base") {
      const std::size_t tab1 = value.find('\t');
      const std::size_t tab2 =
          (tab1 == std::string_view::npos || tab1 + 1 >= value.size()) ? std::string_view::npos : value.find('\t', tab1 + 1);
      if (tab2 == std::string_view::npos) return fail("base の形が違います（名前\t大きさ\t印）");
      PatchBaseRef base;
      base.name = AsciiToLowerWide(Utf8ToWideLenient(value.substr(0, tab1)));
      const std::string_view size = value.substr(tab1 + 1, tab2 - tab1 - 1);
      if (!AllDigits(size, 1, 19)) return fail("base の大きさの形が違います");
      base.size = DecimalValue(size);
      const std::string_view mark = value.substr(tab2 + 1);
      if (!mark.empty() && !IsHexMark(mark)) return fail("base の印の形が違います");
      base.mark = AsciiToLower(mark);
      if (base.name.empty() || base.name.find_first_of(u"\\/:") != std::u16string::npos) {
        return fail("base の名前の形が違います");
      }
      out->bases.push_back(std::move(base));
    } else if (key == "delete") {
      std::u16string normalised;
      if (!NormalizeDataEntryPath(Utf8ToWideLenient(value), &normalised)) {
        return fail("delete の名前が dataN から始まる名前でありません");
      }
      out->deletes.push_back(std::move(normalised));
    }
  }
  if (!seen_format || out->format != 1) return fail(kNoFormat);
  if (!seen_number) return fail("number がありません");
  return true;
}

}  // namespace torvex
