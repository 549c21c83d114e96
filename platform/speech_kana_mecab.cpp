#include <mecab.h>

#include <filesystem>
#include <mutex>

#include "platform/speech_kana.h"

namespace torvex {
namespace {

// Debian's UTF-8 build of the IPA dictionary; the system default otherwise.
constexpr const char* kUtf8Dictionary = "/var/lib/mecab/dic/ipadic-utf8";

// One tagger for the process; MeCab taggers are not safe to share between
// threads, so every use holds the mutex.
struct Tagger {
  std::mutex mutex;
  mecab_t* mecab = nullptr;
};

Tagger& GetTagger() {
  static Tagger tagger;
  static std::once_flag once;
  std::call_once(once, [] {
    std::error_code ec;
    if (std::filesystem::is_directory(kUtf8Dictionary, ec)) {
      const std::string args = std::string("-d ") + kUtf8Dictionary;
      tagger.mecab = mecab_new2(args.c_str());
    }
    if (!tagger.mecab) tagger.mecab = mecab_new2("");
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

}  // namespace

bool JapaneseKanaReading(std::string_view utf8, std::string* kana) {
  Tagger& tagger = GetTagger();
  if (!tagger.mecab) return false;
  std::lock_guard<std::mutex> lock(tagger.mutex);
  const mecab_node_t* node = mecab_sparse_tonode2(tagger.mecab, utf8.data(), utf8.size());
  if (!node) return false;
  std::string out;
  for (; node; node = node->next) {
    if (node->stat == MECAB_BOS_NODE || node->stat == MECAB_EOS_NODE) continue;
    // Blanks before a word are not part of it; keep one as a pause.
    if (node->rlength > node->length) out.push_back(' ');
    const std::string_view surface(node->surface, node->length);
    const std::string_view feature = node->feature ? std::string_view(node->feature) : std::string_view();
    std::string_view reading = FeatureField(feature, 8);
    if (reading.empty()) reading = FeatureField(feature, 7);
    out.append(reading.empty() ? surface : reading);
  }
  *kana = std::move(out);
  return true;
}

}  // namespace torvex
