/*
 * Reads the line-based eyecatch text into a definition record and checks it.
 * ParseEyecatchDefinition splits the text into lines and hands the tokens of each one to
 * EyecatchParser::Line, which writes straight into the caller's definition; Finish then checks
 * what can be judged only once every line is known. LoadEyecatchDefinition puts file lookup in
 * front of this. Because the record is filled as lines are read, a false result can leave it half
 * filled, and it must not be used then.
 */
#include "runtime/scenario/transitions/eyecatch_definition.h"

#include <algorithm>
#include <cmath>

#include "runtime/effects/definition_tokens.h"
#include "runtime/storage/path_forms.h"
#include "runtime/scenario/transitions/definition_values.h"
#include "runtime/storage/asset_bytes.h"

namespace torvex {
namespace {

// The limits on parts and wipes, and the time limit, are also spelled out as numbers in the error
// messages below, so a change here has to be repeated there.
constexpr std::size_t kMaxParts = 32;
constexpr std::size_t kMaxKeys = 64;
constexpr std::size_t kMaxWipes = 16;
constexpr std::int32_t kMaxMs = 600000;

bool IsPartNameByte(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

bool IsPartName(const std::string& name) {
  // "group" is refused because FindPart answers that name with the group layer before it looks at
  // the parts; a part so named could not be reached.
  return !name.empty() && name.size() <= 32 && name != "group" && std::all_of(name.begin(), name.end(), IsPartNameByte);
}

// Reads "<start> <end>" of a key or wipe line.
bool ReadSpan(const std::string& start, const std::string& end, int line, std::int32_t& s, std::int32_t& e,
              std::string& error) {
  // The lower bound is tested on the start and the upper one on the end. Together with the order
  // test that follows, both values lie in 0..600000. A span whose start equals its end passes.
  if (!ParseDefinitionInt(start, s) || !ParseDefinitionInt(end, e) || s < 0 || e > kMaxMs) {
    return FormatLineError(line, "時間は 0〜600000 ms の整数", error);
  }
  if (s > e) return FormatLineError(line, "区間が逆です（始ms ≦ 終ms）", error);
  return true;
}

bool ReadRangedInt(const std::string& text, std::int32_t low, std::int32_t high, std::int32_t& value) {
  std::int32_t v = 0;
  if (!ParseDefinitionInt(text, v) || v < low || v > high) return false;
  value = v;
  return true;
}

// Holds the state of one parse. The folder view, the definition and the error text belong to the
// caller and have to outlive the parser. Line needs at least one token, since it reads t[0]
// unchecked, and Finish is called once after the last line.
class EyecatchParser {
 public:
  EyecatchParser(std::string_view folder, EyecatchDefinition& def, std::string& error)
      : m_folder(folder), m_def(def), m_error(error) {}

  bool Line(int n, const std::vector<std::string>& t) {
    const std::string& word = t[0];
    // Until the header has been accepted no other word is looked at, so a file that begins with a
    // layer line fails with the header message.
    if (!m_header) {
      if (t.size() != 2 || word != "eyecatch" || t[1] != "1") {
        return FormatLineError(n, "1 つ目の行は \"eyecatch 1\" にしてください", m_error);
      }
      m_header = true;
      return true;
    }
    // Key lines turn percentages into pixels as they are read, using the size known at that
    // moment. A size line therefore has to stand above the keys that depend on it; until then 1280
    // x 720 applies.
    if (word == "size") {
      if (t.size() != 3 || !ReadRangedInt(t[1], 16, 8192, m_def.width) || !ReadRangedInt(t[2], 16, 8192, m_def.height)) {
        return FormatLineError(n, "size は幅と高さ（16〜8192）", m_error);
      }
      return true;
    }
    if (word == "length") {
      if (t.size() != 2 || !ReadRangedInt(t[1], 1, kMaxMs, m_def.length)) {
        return FormatLineError(n, "length は 1〜600000 ms", m_error);
      }
      m_has_length = true;
      return true;
    }
    if (word == "out" || word == "hold") {
      // Both fields start at -1, meaning not given, so an explicit 0 remains distinct from a
      // missing line.
      std::int32_t& field = word == "out" ? m_def.out : m_def.hold;
      if (t.size() != 2 || !ReadRangedInt(t[1], 0, kMaxMs, field)) {
        return FormatLineError(n, word + " は 0〜600000 ms", m_error);
      }
      return true;
    }
    if (word == "layer") return Layer(n, t);
    if (word == "key") return Key(n, t);
    if (word == "wipe") return Wipe(n, t);
    return FormatLineError(n, "知らない語です: " + word, m_error);
  }

  bool Finish() {
    if (!m_header) {
      m_error = "空の定義ファイルです（1 つ目の行は \"eyecatch 1\"）";
      return false;
    }
    if (!m_has_length) return Fail("length がありません");
    if (m_def.parts.empty()) return Fail("部品（layer）がありません");
    if (m_def.out >= 0 && m_def.out > m_def.length) return Fail("out が length より後です");
    // The defaults are worked out for the checks and not stored. With length 3000 and neither out
    // nor hold given, both count as 3000; with out 2000 alone, hold counts as 2000.
    const std::int32_t out = m_def.out >= 0 ? m_def.out : m_def.length;
    const std::int32_t hold = m_def.hold >= 0 ? m_def.hold : out;
    if (hold > out) return Fail("hold が out より後です");
    // The group layer is not in parts, so it needs its own check beside the loop.
    if (!EyecatchLayer::EndsBy(m_def.group, m_def.length)) return Fail("group の区間が length より後まであります");
    for (const EyecatchLayer& part : m_def.parts) {
      if (!EyecatchLayer::EndsBy(part, m_def.length)) {
        return Fail("部品 " + part.name + " の区間が length より後まであります");
      }
    }
    return true;
  }

 private:
  bool Fail(const std::string& message) {
    m_error = message;
    return false;
  }

  bool Layer(int n, const std::vector<std::string>& t) {
    if (t.size() != 3) return FormatLineError(n, "layer <名前> <絵>", m_error);
    if (!IsPartName(t[1])) {
      return FormatLineError(n, "部品の名前は英数字・_・-（32 字まで、group は使えない）: " + t[1], m_error);
    }
    // Names have to be unique because FindPart returns the first match; keys for a second part of
    // the same name would land on the first.
    if (m_def.FindPart(t[1]) != nullptr) return FormatLineError(n, "同じ名前の部品があります: " + t[1], m_error);
    if (!IsUsableAssetPath(t[2])) return FormatLineError(n, "絵の場所に使えない形です: " + t[2], m_error);
    if (m_def.parts.size() >= kMaxParts) return FormatLineError(n, "部品は 32 まで", m_error);
    EyecatchLayer part;
    part.name = t[1];
    // The extension is cut before the folder is put in front, so the stored picture has none:
    // "a.png" in folder "f" becomes "f/a".
    part.picture = JoinDataPath(m_folder, data_path::StripExtension(t[2]));
    m_def.parts.push_back(std::move(part));
    return true;
  }

  bool Key(int n, const std::vector<std::string>& t) {
    if (t.size() != 7 && t.size() != 8) {
      return FormatLineError(n, "key <名前|group> <alpha|x|y|scale> <始ms> <終ms> <始の値> <終の値> [曲線]", m_error);
    }
    // The pointer may lead into m_def.parts, which can move when a layer is added. It is used
    // within this call and not kept.
    EyecatchLayer* layer = m_def.FindPart(t[1]);
    if (layer == nullptr) return FormatLineError(n, "無い部品です（layer を先に書いてください）: " + t[1], m_error);
    static const char* const kProps[] = {"alpha", "x", "y", "scale"};
    const auto found = std::find(std::begin(kProps), std::end(kProps), t[2]);
    if (found == std::end(kProps)) return FormatLineError(n, "動かせるのは alpha・x・y・scale です: " + t[2], m_error);
    // The position in kProps is the index that EyecatchLayer::Track takes, so the two orders must
    // stay the same.
    const int prop = static_cast<int>(found - std::begin(kProps));
    std::int32_t s = 0, e = 0;
    if (!ReadSpan(t[3], t[4], n, s, e, m_error)) return false;
    // x percentages relate to the width and y percentages to the height. Alpha and scale get 0,
    // which makes ParseDefinitionNumber refuse a percent sign for them.
    const double reference = prop == 1 ? m_def.width : prop == 2 ? m_def.height : 0.0;
    double v0 = 0, v1 = 0;
    if (!ParseDefinitionNumber(t[5], reference, v0) || !ParseDefinitionNumber(t[6], reference, v1)) {
      return FormatLineError(n, "値が数ではありません", m_error);
    }
    if (prop == 0 && (v0 < 0 || v0 > 1 || v1 < 0 || v1 > 1)) return FormatLineError(n, "alpha は 0〜1", m_error);
    if (prop == 3 && (v0 <= 0 || v0 > 16 || v1 <= 0 || v1 > 16)) {
      return FormatLineError(n, "scale は 0 より大きく 16 まで", m_error);
    }
    if ((prop == 1 || prop == 2) && (std::abs(v0) > 100000 || std::abs(v1) > 100000)) {
      return FormatLineError(n, "ずらす量が大きすぎます", m_error);
    }
    std::int32_t curve = 0;
    if (t.size() == 8 && !ParseCurveName(t[7], curve)) {
      return FormatLineError(n, "曲線は linear・smooth・in・out・inout: " + t[7], m_error);
    }
    // Segments of one property have to be written in time order, though they may touch: 0..500
    // followed by 500..900 is accepted, 0..500 followed by 400..900 is not.
    if (!layer->Track(prop).AddKey(s, e, v0, v1, curve)) {
      return FormatLineError(n, "区間が前の区間と重なっています（同じ値の区間は時間の順に、重ねずに）", m_error);
    }
    return true;
  }

  bool Wipe(int n, const std::vector<std::string>& t) {
    if (t.size() < 5 || t.size() > 7) {
      return FormatLineError(n, "wipe <名前|group> <ルール画像> <始ms> <終ms> [ぼかし] [in|out]", m_error);
    }
    EyecatchLayer* layer = m_def.FindPart(t[1]);
    if (layer == nullptr) return FormatLineError(n, "無い部品です（layer を先に書いてください）: " + t[1], m_error);
    if (!IsUsableAssetPath(t[2])) return FormatLineError(n, "ルール画像の場所に使えない形です: " + t[2], m_error);
    // A slash decides how the rule is found later: with one, the path is relative to the
    // definition's folder; without one, the bare name is stored and no folder is added.
    const bool has_slash = t[2].find_first_of("/\\") != std::string::npos;
    std::string rule = has_slash ? JoinDataPath(m_folder, data_path::StripExtension(t[2])) : data_path::StripExtension(t[2]);
    std::int32_t s = 0, e = 0;
    if (!ReadSpan(t[3], t[4], n, s, e, m_error)) return false;
    std::int32_t vague = 64;
    bool direction_in = true;
    // The optional words may come in either order, so "32 out" and "out 32" mean the same. If a
    // kind is given twice, the later word wins.
    for (std::size_t i = 5; i < t.size(); ++i) {
      if (t[i] == "in") direction_in = true;
      else if (t[i] == "out") direction_in = false;
      else if (!ReadRangedInt(t[i], 0, 255, vague)) return FormatLineError(n, "ぼかしは 0〜255、向きは in・out", m_error);
    }
    for (const EyecatchWipe& w : layer->wipes) {
      // Unlike keys, wipes may be listed in any time order, so the new span is compared with each
      // stored one. Touching spans pass: for 0..300 and 300..600 the test 300 < 300 is false.
      if (s < w.end_ms && w.start_ms < e) return FormatLineError(n, "ルール画像の区間が重なっています", m_error);
    }
    if (layer->wipes.size() >= kMaxWipes) return FormatLineError(n, "ルール画像の区間は部品ごとに 16 まで", m_error);
    layer->AddWipe(std::move(rule), s, e, vague, direction_in);
    return true;
  }

  std::string_view m_folder;
  EyecatchDefinition& m_def;
  std::string& m_error;
  bool m_header = false;
  bool m_has_length = false;
};

}  // namespace

bool EyecatchTrack::AddKey(std::int32_t start_ms, std::int32_t end_ms, double start_value, double end_value,
                           std::int32_t curve) {
  if (end_ms < start_ms || keys.size() >= kMaxKeys) return false;
  // Keeps the segments sorted and free of overlap. EndsBy relies on this when it looks at nothing
  // but the last one.
  if (!keys.empty() && start_ms < keys.back().end_ms) return false;
  keys.push_back({start_ms, end_ms, start_value, end_value, curve});
  return true;
}

EyecatchTrack& EyecatchLayer::Track(int index) {
  // Any index outside 0..2 ends up at scale, so callers have to stay within 0..3.
  return index == 0 ? alpha : index == 1 ? x : index == 2 ? y : scale;
}

const EyecatchTrack& EyecatchLayer::Track(int index) const {
  // Casting const away is harmless here because the other overload just picks a member and writes
  // nothing.
  return const_cast<EyecatchLayer*>(this)->Track(index);
}

void EyecatchLayer::AddWipe(std::string rule, std::int32_t start_ms, std::int32_t end_ms, std::int32_t vague,
                            bool direction_in) {
  wipes.push_back({std::move(rule), start_ms, end_ms, vague, direction_in});
}

bool EyecatchLayer::EndsBy(const EyecatchLayer& layer, std::int32_t time) {
  for (int i = 0; i < 4; ++i) {
    const EyecatchTrack& track = layer.Track(i);
    if (!track.keys.empty() && track.keys.back().end_ms > time) return false;
  }
  // Wipes are not sorted by time, so every one is tested instead of the last.
  return std::none_of(layer.wipes.begin(), layer.wipes.end(), [&](const EyecatchWipe& w) { return w.end_ms > time; });
}

EyecatchLayer* EyecatchDefinition::FindPart(std::string_view name) {
  if (name == "group") return &group;
  for (EyecatchLayer& part : parts) {
    if (part.name == name) return &part;
  }
  return nullptr;
}

void EyecatchDefinition::AddImageFades(const std::string& rule, std::int32_t vague, std::int32_t in_ms,
                                       std::int32_t out_ms) {
  const std::int32_t s = out >= 0 ? out : length;
  // The exit begins at out, or at length when out is not set, and is cut off at length. An out_ms
  // below 1 makes e no greater than s, and both branches then add no exit.
  const std::int32_t e = std::min(out_ms < 1 ? s : s + out_ms, length);
  if (rule.empty()) {
    EyecatchTrack& track = group.alpha;
    // Alpha keys that are already there take precedence, and no fade is added at all. The rule
    // branch does the opposite and replaces the existing wipes.
    if (!track.keys.empty()) return;
    if (in_ms > 0) track.AddKey(0, in_ms, 0.0, 1.0, 0);
    // The exit is left out if it would start before the entrance ends. Starting exactly at that
    // end is allowed, as AddKey accepts touching segments.
    if (s < e && (track.keys.empty() || s >= track.keys.back().end_ms)) track.AddKey(s, e, 1.0, 0.0, 0);
    return;
  }
  group.wipes.clear();
  if (in_ms >= 1) group.AddWipe(rule, 0, in_ms, vague, true);
  if (s < e) group.AddWipe(rule, s, e, vague, false);
}

bool ParseEyecatchDefinition(std::string_view text, std::string_view folder, EyecatchDefinition& definition,
                             std::string& error) {
  definition = EyecatchDefinition();
  error.clear();
  if (text.size() > kMaxDefinitionBytes) {
    error = "定義ファイルが大きすぎます（64KB まで）";
    return false;
  }
  // Removes a UTF-8 byte order mark, which would otherwise become part of the first word and spoil
  // the header test.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  EyecatchParser parser(folder, definition, error);
  std::vector<std::string> tokens;
  int line = 0;
  std::size_t pos = 0;
  // With <= the text after the last newline is handled too, even when it is empty. At the end of
  // the text pos becomes size + 1, which stops the loop.
  while (pos <= text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    ++line;
    if (!TokenizeDefinitionLine(text.substr(pos, end - pos), tokens)) {
      return FormatLineError(line, "\" が閉じていません", error);
    }
    // Lines without tokens are skipped but have already been counted, so reported numbers match
    // the file.
    if (!tokens.empty() && !parser.Line(line, tokens)) return false;
    pos = end + 1;
  }
  return parser.Finish();
}

std::string EyecatchFolder() { return DataFolderOf("eyecatch", "data1/eyecatch"); }

bool LoadEyecatchDefinition(std::string_view name, EyecatchDefinition& definition, std::string& error) {
  if (!IsUsableNameForm(name, 128)) {
    error = "定義の名前に使えない形です: " + std::string(name);
    return false;
  }
  std::string clean(name);
  std::replace(clean.begin(), clean.end(), '\\', '/');
  // The name may be given with or without an extension: "ch1\open.txt" becomes "ch1/open", and
  // ".txt" is added again for the path.
  clean = data_path::StripExtension(clean);
  const std::string folder = EyecatchFolder();
  const std::string path = JoinDataPath(folder, clean) + ".txt";
  std::string content;
  if (!ReadAssetBytes(path, content)) {
    error = "アイキャッチの定義が見つかりません: " + path;
    return false;
  }
  if (content.size() > kMaxDefinitionBytes) {
    error = "アイキャッチの定義が大きすぎます（64KB まで）: " + path;
    return false;
  }
  const std::size_t slash = clean.rfind('/');
  // Pictures and rules are looked up beside the definition itself. For "ch1/open" in
  // "data1/eyecatch" the folder passed on is "data1/eyecatch/ch1".
  const std::string def_folder = slash == std::string::npos ? folder : JoinDataPath(folder, clean.substr(0, slash));
  // A separate string is needed because the parser clears the error it is given, and its text is
  // then wrapped together with the path.
  std::string parse_error;
  if (!ParseEyecatchDefinition(content, def_folder, definition, parse_error)) {
    error = "アイキャッチの定義を読めません（" + path + "）: " + parse_error;
    return false;
  }
  return true;
}

}  // namespace torvex
