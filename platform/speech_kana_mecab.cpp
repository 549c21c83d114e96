#include <mecab.h>
#include <zlib.h>

#include <array>
#include <filesystem>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "platform/module.h"
#include "platform/speech_kana.h"
#include "platform/text.h"

namespace torvex {
namespace {

// Debian's UTF-8 build of the IPA dictionary; the system default otherwise.
constexpr const char* kUtf8Dictionary = "/var/lib/mecab/dic/ipadic-utf8";
// Debian's kanji dictionary (package kanjidic-xml): the readings of kanji
// that the IPA dictionary does not know.
constexpr const char* kKanjiReadingFile = "/usr/share/edict/kanjidic2.xml.gz";

// One tagger for the process; MeCab taggers are not safe to share between
// threads, so every use holds the mutex. The library is loaded by the first
// reading, not at the program's start.
struct Tagger {
  std::mutex mutex;
  mecab_t* mecab = nullptr;
  decltype(&mecab_sparse_tonode2) sparse_tonode = nullptr;
};

Tagger& GetTagger() {
  static Tagger tagger;
  static std::once_flag once;
  std::call_once(once, [] {
    ModuleHandle library = LoadSystemLibrary("libmecab.so.2");
    decltype(&mecab_new2) make = nullptr;
    if (library == nullptr || !ResolveProc(library, "mecab_new2", &make) ||
        !ResolveProc(library, "mecab_sparse_tonode2", &tagger.sparse_tonode)) {
      return;
    }
    std::error_code ec;
    if (std::filesystem::is_directory(kUtf8Dictionary, ec)) {
      const std::string args = std::string("-d ") + kUtf8Dictionary;
      tagger.mecab = make(args.c_str());
    }
    if (!tagger.mecab) tagger.mecab = make("");
  });
  return tagger;
}

// The field of a node's feature text ("pos,pos1,pos2,pos3,type,form,base,
// reading,pronunciation"); empty when it is missing or "*".
std::string_view FeatureField(std::string_view feature, int index) {
  for (int i = 0; i < index; ++i) {
    const std::size_t comma = feature.find(',');
    if (comma == std::string_view::npos) return {};
    feature.remove_prefix(comma + 1);
  }
  const std::string_view field = feature.substr(0, feature.find(','));
  return field == "*" ? std::string_view() : field;
}

bool IsKanji(char32_t cp) {
  return (cp >= 0x3005 && cp <= 0x3007) || (cp >= 0x3400 && cp <= 0x4DBF) || (cp >= 0x4E00 && cp <= 0x9FFF) ||
         (cp >= 0xF900 && cp <= 0xFAFF) || (cp >= 0x20000 && cp <= 0x3FFFF);
}

// A kanji dictionary reading as katakana: the okurigana after '.' and the
// affix marks '-' dropped, hiragana raised to katakana.
std::string KatakanaOfReading(std::string_view reading) {
  std::string out;
  std::size_t pos = 0;
  char32_t cp = 0;
  while (pos < reading.size() && DecodeUtf8(reading, &pos, &cp)) {
    if (cp == U'.') break;
    if (cp == U'-') continue;
    AppendUtf8(cp >= 0x3041 && cp <= 0x3096 ? cp + 0x60 : cp, &out);
  }
  return out;
}

// The text between `open` and the next '<' after `from`, or empty.
std::string_view ElementText(std::string_view xml, std::size_t from, std::size_t end, std::string_view open) {
  const std::size_t at = xml.find(open, from);
  if (at == std::string_view::npos || at >= end) return {};
  const std::size_t start = at + open.size();
  const std::size_t close = xml.find('<', start);
  if (close == std::string_view::npos || close > end) return {};
  return xml.substr(start, close - start);
}

// Each kanji of the dictionary with one reading: its first on reading, else
// its first kun reading. Read once, when a kanji without a reading first
// turns up; empty when the dictionary is not installed.
const std::unordered_map<char32_t, std::string>& KanjiReadings() {
  static std::unordered_map<char32_t, std::string> readings;
  static std::once_flag once;
  std::call_once(once, [] {
    gzFile file = gzopen(kKanjiReadingFile, "rb");
    if (file == nullptr) return;
    std::string xml;
    std::array<char, 1 << 16> chunk{};
    for (;;) {
      const int n = gzread(file, chunk.data(), static_cast<unsigned>(chunk.size()));
      if (n <= 0) break;
      xml.append(chunk.data(), static_cast<std::size_t>(n));
    }
    gzclose(file);
    const std::string_view text(xml);
    constexpr std::string_view kOpen = "<character>";
    for (std::size_t at = text.find(kOpen); at != std::string_view::npos; at = text.find(kOpen, at + 1)) {
      std::size_t end = text.find("</character>", at);
      if (end == std::string_view::npos) end = text.size();
      const std::string_view literal = ElementText(text, at, end, "<literal>");
      std::size_t pos = 0;
      char32_t cp = 0;
      if (!DecodeUtf8(literal, &pos, &cp) || pos != literal.size()) continue;
      std::string_view reading = ElementText(text, at, end, "<reading r_type=\"ja_on\">");
      if (reading.empty()) reading = ElementText(text, at, end, "<reading r_type=\"ja_kun\">");
      std::string kana = KatakanaOfReading(reading);
      if (!kana.empty()) readings.emplace(cp, std::move(kana));
    }
  });
  return readings;
}

// Written text with no reading of its own: each kanji becomes its
// dictionary reading, or is left out when it has none (the voice would only
// name it); everything else stays as written.
void AppendUnreadText(std::string_view surface, std::string* out) {
  std::size_t pos = 0;
  while (pos < surface.size()) {
    const std::size_t start = pos;
    char32_t cp = 0;
    if (!DecodeUtf8(surface, &pos, &cp)) {
      ++pos;
      continue;
    }
    if (!IsKanji(cp)) {
      out->append(surface.substr(start, pos - start));
      continue;
    }
    const auto& readings = KanjiReadings();
    const auto found = readings.find(cp);
    if (found != readings.end()) out->append(found->second);
  }
}

// The value of a number written in ASCII digits; -1 for anything else or
// above 9999.
int DigitValue(std::string_view surface) {
  if (surface.empty() || surface.size() > 4) return -1;
  int value = 0;
  for (const char c : surface) {
    if (c < '0' || c > '9') return -1;
    value = value * 10 + (c - '0');
  }
  return value;
}

// The text with full-width digits as ASCII ones, so that the analyser keeps
// each number whole (it knows "４日" as a word and would split "２４日").
std::string WithAsciiDigits(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  std::size_t pos = 0;
  while (pos < utf8.size()) {
    const std::size_t start = pos;
    char32_t cp = 0;
    if (!DecodeUtf8(utf8, &pos, &cp)) {
      out.push_back(utf8[pos++]);
      continue;
    }
    if (cp >= U'０' && cp <= U'９') {
      out.push_back(static_cast<char>('0' + (cp - U'０')));
    } else {
      out.append(utf8.substr(start, pos - start));
    }
  }
  return out;
}

// The months and the days of the month as said after a number.
constexpr std::array<const char*, 13> kMonthReadings = {
    "",           "イチガツ", "ニガツ", "サンガツ", "シガツ",     "ゴガツ",      "ロクガツ",
    "シチガツ", "ハチガツ", "クガツ", "ジュウガツ", "ジュウイチガツ", "ジュウニガツ"};
constexpr std::array<const char*, 32> kDayReadings = {
    "",
    "イチニチ",
    "フツカ",
    "ミッカ",
    "ヨッカ",
    "イツカ",
    "ムイカ",
    "ナノカ",
    "ヨウカ",
    "ココノカ",
    "トオカ",
    "ジュウイチニチ",
    "ジュウニニチ",
    "ジュウサンニチ",
    "ジュウヨッカ",
    "ジュウゴニチ",
    "ジュウロクニチ",
    "ジュウシチニチ",
    "ジュウハチニチ",
    "ジュウクニチ",
    "ハツカ",
    "ニジュウイチニチ",
    "ニジュウニニチ",
    "ニジュウサンニチ",
    "ニジュウヨッカ",
    "ニジュウゴニチ",
    "ニジュウロクニチ",
    "ニジュウシチニチ",
    "ニジュウハチニチ",
    "ニジュウクニチ",
    "サンジュウニチ",
    "サンジュウイチニチ"};

struct MecabWord {
  std::string_view surface;
  std::string_view reading;
  bool space_before = false;
};

bool EndsWith(std::string_view text, std::string_view tail) {
  return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

}  // namespace

bool JapaneseKanaReading(std::string_view utf8, std::string* kana) {
  Tagger& tagger = GetTagger();
  if (!tagger.mecab) return false;
  const std::string text = WithAsciiDigits(utf8);
  std::lock_guard<std::mutex> lock(tagger.mutex);
  const mecab_node_t* node = tagger.sparse_tonode(tagger.mecab, text.data(), text.size());
  if (!node) return false;
  std::vector<MecabWord> words;
  for (; node; node = node->next) {
    if (node->stat == MECAB_BOS_NODE || node->stat == MECAB_EOS_NODE) continue;
    const std::string_view feature = node->feature ? std::string_view(node->feature) : std::string_view();
    std::string_view reading = FeatureField(feature, 8);
    if (reading.empty()) reading = FeatureField(feature, 7);
    // Blanks before a word are not part of it; keep one as a pause.
    words.push_back({std::string_view(node->surface, node->length), reading, node->rlength > node->length});
  }
  std::string out;
  bool after_month = false;
  for (std::size_t i = 0; i < words.size(); ++i) {
    const MecabWord& word = words[i];
    if (word.space_before) out.push_back(' ');
    // A counter after a number takes its counter reading with the number:
    // 4月 is シガツ, 1日 after a month ツイタチ, 3日 ミッカ.
    const int value = DigitValue(word.surface);
    const MecabWord* next = i + 1 < words.size() && !words[i + 1].space_before ? &words[i + 1] : nullptr;
    if (value >= 1 && next != nullptr) {
      if (next->surface == "月" && value <= 12) {
        out.append(kMonthReadings[static_cast<std::size_t>(value)]);
        after_month = true;
        ++i;
        continue;
      }
      if (next->surface == "日" && value <= 31) {
        out.append(value == 1 && after_month ? "ツイタチ" : kDayReadings[static_cast<std::size_t>(value)]);
        after_month = false;
        ++i;
        continue;
      }
    }
    after_month = EndsWith(word.surface, "月") && EndsWith(word.reading, "ガツ");
    if (word.reading.empty()) {
      AppendUnreadText(word.surface, &out);
    } else {
      out.append(word.reading);
    }
  }
  *kana = std::move(out);
  return true;
}

}  // namespace torvex
