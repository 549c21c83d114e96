/*
 * Parses the line-based tmap text into a TileMap2D and collects problems with their line numbers.
 * Run feeds the lines to HandleLine, a state machine: the header comes first, then m_section
 * decides whether a line is read as a key or an object, and an open data block is offered the line
 * before that. The map size must be settled before the first section, since layers and collision
 * cells are sized from it. Warnings let the reading go on, while a fatal problem stops it. The
 * functions at the end wrap the reader, print its problems and work on map names and paths.
 */
#include "runtime/game2d/worlds/tile_map_reader.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <system_error>

#include "platform/text.h"
#include "runtime/game2d/worlds/text_words.h"
#include "runtime/game2d/worlds/tile_map_reader_state.h"
#include "runtime/storage/path_forms.h"

namespace torvex {
namespace tmap_detail {
namespace {

constexpr std::string_view kQuote = "\"";

bool TmapIsDigit(char c) { return c >= '0' && c <= '9'; }

std::string TmapNumber(std::int64_t value) { return std::to_string(value); }

// A "//" outside double quotes ends the line.
std::string_view TmapCutComment(std::string_view text) {
  bool quoted = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '"') {
      // In image "a//b" // note, the pair inside the quotes stays and the cut falls before the
      // last one. An unclosed quote keeps the rest of the line whole.
      quoted = !quoted;
    } else if (!quoted && text[i] == '/' && i + 1 < text.size() && text[i + 1] == '/') {
      return text.substr(0, i);
    }
  }
  return text;
}

bool TmapInt(const Token& token, std::int32_t& value) { return ParseIntText(token.text, value); }

// An optional "0x", "0X" or "#", then 1 to 6 hexadecimal digits.
bool TmapColor(std::string_view text, std::int32_t& color) {
  if (text.starts_with("0x") || text.starts_with("0X")) {
    text.remove_prefix(2);
  } else if (text.starts_with("#")) {
    text.remove_prefix(1);
  }
  // Six digits keep the value within 0xFFFFFF. Short forms are not widened: #f80 is 0x000F80, or
  // 3968. The color is written only once every digit has passed.
  if (text.empty() || text.size() > 6) return false;
  std::uint32_t value = 0;
  for (char c : text) {
    int digit = -1;
    if (c >= '0' && c <= '9') digit = c - '0';
    if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    if (digit < 0) return false;
    value = value * 16u + static_cast<std::uint32_t>(digit);
  }
  color = static_cast<std::int32_t>(value);
  return true;
}

// A tile number n, or "a-b", within 1..65535.
bool TmapRange(const Token& token, std::int32_t& first, std::int32_t& last) {
  std::int32_t a = 0;
  // The plain number is tried first, so "-5" is read as an integer and refused here instead of
  // being split at its dash.
  if (TmapInt(token, a)) {
    if (a < 1 || a > 65535) return false;
    first = last = a;
    return true;
  }
  const std::size_t dash = token.text.find('-');
  if (dash == std::string::npos || dash == 0) return false;
  std::int32_t b = 0;
  if (!ParseIntText(std::string_view(token.text).substr(0, dash), a) ||
      !ParseIntText(std::string_view(token.text).substr(dash + 1), b)) {
    return false;
  }
  const std::string_view before = std::string_view(token.text).substr(0, dash);
  const std::string_view after = std::string_view(token.text).substr(dash + 1);
  // ParseIntText accepts a sign and trims, so it would let "3-+7" through; both sides of the dash
  // must be digits themselves.
  if (!TmapIsDigit(before.back()) || !TmapIsDigit(after.front())) return false;
  if (a < 1 || a > b || b > 65535) return false;
  first = a;
  last = b;
  return true;
}

bool TmapTileNumber(const Token& token, std::int32_t& value) {
  return TmapInt(token, value) && value >= 1 && value <= 65535;
}

struct TmapCodeWord {
  std::string_view word;
  std::uint8_t code;
};

// The numbers match CollisionCode in tile_collision_view.h and have to move with it, as they go
// into a tileset's codeRanges unchanged; slope45r, for one, is kCollisionSlopeUp.
constexpr TmapCodeWord kTmapCodeWords[] = {
    {"solid", 1},     {"oneway", 2},    {"ladder", 3},    {"laddertop", 4}, {"hazard", 5},
    {"kill", 6},      {"counter", 7},   {"slope45r", 8},  {"slope45l", 9},  {"slope22a", 10},
    {"slope22b", 11}, {"slope22c", 12}, {"slope22d", 13},
};

int TmapCodeOfWord(std::string_view word) {
  for (const TmapCodeWord& row : kTmapCodeWords) {
    if (row.word == word) return row.code;
  }
  return -1;
}

}  // namespace

std::string_view TrimLine(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\r')) {
    text.remove_prefix(1);
  }
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
  return text;
}

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// Quotes turn blanks into text and are not stored themselves. They may open in the middle of a
// word, so ab"c d"e is the one token "abc de", and an empty pair still makes a token. There is no
// escape for a quote. False means a quote was left open; the tokens are filled all the same.
bool SplitTokens(std::string_view line, std::vector<Token>& tokens) {
  tokens.clear();
  Token current;
  bool in_token = false;
  bool quoted = false;
  for (char c : line) {
    if (c == '"') {
      quoted = !quoted;
      current.quoted = true;
      in_token = true;
    } else if (!quoted && (c == ' ' || c == '\t' || c == '\r')) {
      if (in_token) tokens.push_back(std::move(current));
      current = Token{};
      in_token = false;
    } else {
      current.text += c;
      in_token = true;
    }
  }
  if (in_token) tokens.push_back(std::move(current));
  return !quoted;
}

// Collects up to 18 significant digits and a power of ten by hand, then leaves the rounding to
// from_chars, so the locale plays no part. "12.50" becomes 1250e-2 and "0.05" becomes 5e-2. The
// whole text must be used up: blanks, a percent sign, "inf" and "nan" fail. The value is written
// only on success.
bool ParseReal(std::string_view text, float& value) {
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  std::string significant;
  std::int64_t power = 0;
  bool any_digit = false;
  for (; i < text.size() && TmapIsDigit(text[i]); ++i) {
    any_digit = true;
    if (significant.empty() && text[i] == '0') continue;
    if (significant.size() < 18) {
      significant += text[i];
    } else {
      // An integer digit past the 18th is dropped but its place still counts; a digit dropped
      // after the point changes nothing.
      ++power;
    }
  }
  if (i < text.size() && text[i] == '.') {
    for (++i; i < text.size() && TmapIsDigit(text[i]); ++i) {
      any_digit = true;
      if (significant.empty() && text[i] == '0') {
        --power;
      } else if (significant.size() < 18) {
        significant += text[i];
        --power;
      }
    }
  }
  if (!any_digit) return false;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    bool exponent_negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) exponent_negative = text[i++] == '-';
    if (i >= text.size() || !TmapIsDigit(text[i])) return false;
    std::int64_t exponent = 0;
    for (; i < text.size() && TmapIsDigit(text[i]); ++i) {
      // The guard stops the exponent at seven digits, so a long run of them cannot overflow.
      if (exponent < 1000000) exponent = exponent * 10 + (text[i] - '0');
    }
    power += exponent_negative ? -exponent : exponent;
  }
  if (i != text.size()) return false;
  // Only zeros were read, so the power does not matter: "0e999" is 0, and "-0" keeps its sign.
  if (significant.empty()) {
    value = negative ? -0.0f : 0.0f;
    return true;
  }
  // With at most 18 digits, a power above 60 is far over 3e38 and one below -80 far under the
  // smallest float, so both are refused before the conversion.
  if (power < -80 || power > 60) return false;
  const std::string written = significant + "e" + std::to_string(power);
  double magnitude = 0.0;
  const auto [end, error] = std::from_chars(written.data(), written.data() + written.size(), magnitude);
  if (error != std::errc() || end != written.data() + written.size() || !(magnitude <= 3e38)) return false;
  value = static_cast<float>(negative ? -magnitude : magnitude);
  return true;
}

namespace {

// A problem's text within kMaxTileMapProblemBytes.
std::string ProblemText(std::string text) {
  if (text.size() <= kMaxTileMapProblemBytes) return text;
  std::string cut(CutUtf8(text, kMaxTileMapProblemBytes - 3));
  return cut + "…";
}

}  // namespace

// Past the limit, warnings are only counted, and CountLeftOutWarnings reports how many once the
// reading is over. Fatal has no such limit, so the reason for a stop is listed even when the
// warnings are full.
void Reader::Warn(std::int32_t line, std::string text) {
  if (m_warning_count >= kMaxTileMapWarnings) {
    ++m_warnings_left_out;
    return;
  }
  ++m_warning_count;
  m_problems.push_back({line, ProblemText(std::move(text)), false});
}

// This only records the failure. The calling method has to return by itself, and Run leaves its
// loop after the current line.
void Reader::Fatal(std::int32_t line, std::string text) {
  m_problems.push_back({line, ProblemText(std::move(text)), true});
  m_failed = true;
}

void Reader::CountLeftOutWarnings() {
  if (m_warnings_left_out == 0) return;
  TileMapProblem count{0,
                       "ほかに " + std::to_string(m_warnings_left_out) + " 件の知らせがあります（" +
                           std::to_string(kMaxTileMapWarnings) + " 件より後は省きました）",
                       false};
  // A fatal problem stays the last one.
  const auto at = m_failed && !m_problems.empty() && m_problems.back().fatal ? m_problems.end() - 1 : m_problems.end();
  m_problems.insert(at, std::move(count));
  m_warnings_left_out = 0;
}

// Numbers lines from 1 and stops after the line that set m_failed. When the text ends in a line
// feed, the empty rest is counted but not handled, so EndOfText may get a number one past the last
// written line. The left-out warnings are counted up last, whether the reading failed or not.
bool Reader::Run(std::string_view text) {
  // Left in place, the UTF-8 byte order mark would become part of the first word and the header
  // would not match.
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  std::int32_t line = 0;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = text.find('\n', start);
    if (line < INT32_MAX) ++line;
    if (end == std::string_view::npos) {
      if (start < text.size()) HandleLine(text.substr(start), line);
      break;
    }
    std::string_view raw = text.substr(start, end - start);
    if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
    HandleLine(raw, line);
    if (m_failed) break;
    start = end + 1;
  }
  if (!m_failed) EndOfText(line);
  CountLeftOutWarnings();
  return !m_failed;
}

// The order of the tests matters. An open data block sees the raw line first and may hand it back.
// A skipped section is searched only for its end or the next section. Comment lines are taken
// before the length test, so a long comment is kept. Only then is the text cut at // and sent on
// according to the section.
void Reader::HandleLine(std::string_view raw, std::int32_t line) {
  if (m_data_mode != DataMode::kNone && DataLine(raw, line)) return;
  std::string_view trimmed = TrimLine(raw);
  if (trimmed.empty()) return;
  if (m_section == Section::kSkip && trimmed.front() != '[') {
    if (TrimLine(TmapCutComment(trimmed)) == "end") m_section = Section::kAfterEnd;
    return;
  }
  if (trimmed.starts_with("//") || trimmed.starts_with("#")) {
    if (m_comment_count >= kMaxTileMapComments) {
      if (!m_comment_limit_reported) {
        m_comment_limit_reported = true;
        Warn(line, "注釈の行が " + std::to_string(kMaxTileMapComments) + " 行を超えたので、ここから後の注釈は残しません");
      }
      return;
    }
    std::string_view comment = trimmed.substr(trimmed.front() == '#' ? 1 : 2);
    if (comment.starts_with(" ")) comment.remove_prefix(1);
    // Held back until a later line settles the section, when AttachComments knows which part of
    // the map the comments belong to.
    m_pending_comments.emplace_back(comment);
    ++m_comment_count;
    return;
  }
  if (trimmed.size() > kMaxTileMapLineBytes) {
    // Split into words it would take some forty bytes a byte.
    const std::string refused = "行が長すぎるので読みません（" + std::to_string(trimmed.size()) + " バイト、" +
                                std::to_string(kMaxTileMapLineBytes) + " バイトまで）";
    if (m_header_seen) {
      Warn(line, refused);
    } else {
      Fatal(line, refused);
    }
    return;
  }
  const std::string text(TrimLine(TmapCutComment(trimmed)));
  if (text.empty()) return;
  if (!m_header_seen) {
    Header(text, line);
  } else if (text.front() == '[') {
    SectionLine(text, line);
  } else if (text == "end") {
    if (m_section == Section::kTop || m_section == Section::kAfterEnd) {
      Warn(line, "セクションの外の end です");
    } else {
      CloseSection(line, true);
    }
    m_pending_comments.clear();
    m_section = Section::kAfterEnd;
  } else if (m_section == Section::kObjects) {
    AttachComments();
    ObjectLine(text, line);
  } else if (m_section == Section::kAfterEnd) {
    m_pending_comments.clear();
    Warn(line, "セクションの外の行です（[…] の前か end の後）: " + text);
  } else {
    AttachComments();
    KeyLine(text, line);
  }
}

// The first line that is neither blank nor a comment must be tmap followed by version 1; words
// after the version are ignored. Comments above it go to the map itself.
void Reader::Header(const std::string& text, std::int32_t line) {
  std::vector<Token> tokens;
  SplitTokens(text, tokens);
  std::int32_t version = 0;
  if (tokens.empty() || tokens[0].text != "tmap") {
    Fatal(line, "1 行目（注釈を除く）が " + std::string(kQuote) + "tmap 1" + std::string(kQuote) +
                 " ではありません（タイルのマップのファイルではない）");
  } else if (tokens.size() < 2 || !TmapInt(tokens[1], version)) {
    Fatal(line, "tmap の版が読めません");
  } else if (version != 1) {
    Fatal(line, "tmap の版 " + tokens[1].text + " は読めません（読めるのは 1）");
  } else {
    m_header_seen = true;
    m_section = Section::kTop;
    AttachComments();
  }
}

// Moves the waiting comments to the part the current section fills, so callers must set m_section
// and append the new entry first. Comments among the objects are kept only while
// m_object_line_count is 0. Later ones, and those in a section without a target, are dropped by
// the clear at the end.
void Reader::AttachComments() {
  std::vector<std::string>* target = nullptr;
  switch (m_section) {
    case Section::kTop:
      target = &m_map.comments;
      break;
    case Section::kTileset:
      if (!m_map.tilesets.empty()) target = &m_map.tilesets.back().comments;
      break;
    case Section::kBackground:
      if (!m_map.backgrounds.empty()) target = &m_map.backgrounds.back().comments;
      break;
    case Section::kLayer:
      if (!m_map.layers.empty()) target = &m_map.layers.back().comments;
      break;
    case Section::kCollision:
      target = &m_map.collisionComments;
      break;
    case Section::kObjects:
      if (m_object_line_count == 0) target = &m_map.objectComments;
      break;
    default:
      break;
  }
  if (target != nullptr) {
    for (std::string& comment : m_pending_comments) target->push_back(std::move(comment));
  }
  m_pending_comments.clear();
}

// Runs at the first section that is properly bracketed, or at the end of a text without one, and
// sets the cell count used for the collision layer. At 1024 a side that is at most 1048576 cells.
// Problems with the values point at the size or tile line, not at the line that led here.
bool Reader::SizeCheck(std::int32_t line) {
  m_size_checked = true;
  if (!m_size_seen) {
    Fatal(line, "size の行がありません（セクションの前に書く）");
  } else if (m_map.width < 1 || m_map.width > 1024 || m_map.height < 1 || m_map.height > 1024) {
    Fatal(m_size_line, "size は 1〜1024 です");
  } else if (m_map.tileWidth < 8 || m_map.tileWidth > 128 || m_map.tileHeight < 8 || m_map.tileHeight > 128) {
    Fatal(m_tile_line, "tile は 8〜128 です");
  } else {
    m_cell_count = m_map.CellCount();
  }
  return !m_failed;
}

// Called for an end line, for the next section and at the end of the text. An open data block is
// finished first, while m_section still names the section being closed. A missing end is reported
// only for layer, collision and objects, so tilesets and backgrounds may simply run into the next
// section.
void Reader::CloseSection(std::int32_t line, bool byEnd) {
  if (m_data_mode != DataMode::kNone) EndDataBlock(line);
  const bool grid = m_section == Section::kLayer || m_section == Section::kCollision;
  if (grid && !m_data_seen) Warn(line, "セクションに data の行がありません");
  if (!byEnd && (grid || m_section == Section::kObjects)) {
    const char* kind = m_section == Section::kLayer ? "layer" : m_section == Section::kCollision ? "collision" : "objects";
    Warn(line, std::string("セクションが end で閉じていません（[") + kind + "]）");
  }
  m_data_seen = false;
}

// Closes the section before, checks the size, then splits the bracket text at its first blank:
// "[Layer far hills]" gives the kind layer and the name "far hills". The kind ignores case; the
// name keeps its case and any quotes. A section that is unknown, over a limit or a second
// collision becomes kSkip, and its lines are passed over until its end or the next section.
void Reader::SectionLine(const std::string& text, std::int32_t line) {
  const std::size_t close = text.find(']');
  if (close == std::string::npos) {
    Warn(line, "セクションの行が ] で閉じていません: " + text);
    m_section = Section::kSkip;
    m_pending_comments.clear();
    return;
  }
  CloseSection(line, false);
  if (!m_size_checked && !SizeCheck(line)) return;
  const std::string_view inner = TrimLine(std::string_view(text).substr(1, close - 1));
  const std::size_t blank = inner.find_first_of(" \t");
  const std::string kind = Lower(inner.substr(0, blank));
  const std::string name(blank == std::string_view::npos ? std::string_view() : TrimLine(inner.substr(blank)));
  if (std::string_view(text).substr(close + 1).find_first_not_of(" \t") != std::string_view::npos) {
    Warn(line, "セクションの行の ] の後ろに余分な字があります");
  }
  if (kind == "tileset") {
    TileMapTileset tileset;
    tileset.gridWidth = m_map.tileWidth;
    tileset.gridHeight = m_map.tileHeight;
    tileset.name = name;
    if (name.empty()) {
      tileset.name = "tileset_" + TmapNumber(static_cast<std::int64_t>(m_map.tilesets.size()) + 1);
      Warn(line, "[tileset] に名前がありません（" + tileset.name + " にしました）");
    } else if (m_map.FindTileset(name) >= 0) {
      // Reported but still added; FindTileset goes on giving the first one, so this one cannot be
      // reached by name.
      Warn(line, "タイルの組の名前が重なっています: " + name);
    }
    m_map.tilesets.push_back(std::move(tileset));
    m_section = Section::kTileset;
  } else if (kind == "background") {
    if (m_map.backgrounds.size() >= kTileMapMaxBackgrounds) {
      Warn(line, "背景の絵は 4 つまでです（このセクションは読みません）");
      m_section = Section::kSkip;
    } else {
      TileMapBackground background;
      background.name = name;
      if (name.empty()) {
        background.name = "background_" + TmapNumber(static_cast<std::int64_t>(m_map.backgrounds.size()) + 1);
        Warn(line, "[background] に名前がありません（" + background.name + " にしました）");
      }
      m_map.backgrounds.push_back(std::move(background));
      m_section = Section::kBackground;
    }
  } else if (kind == "layer") {
    if (m_map.layers.size() >= kTileMapMaxLayers) {
      Warn(line, "タイルの層は 8 つまでです（このセクションは読みません）");
      m_section = Section::kSkip;
    } else {
      std::string layer_name = name;
      if (name.empty()) {
        layer_name = "layer_" + TmapNumber(static_cast<std::int64_t>(m_map.layers.size()) + 1);
        Warn(line, "[layer] に名前がありません（" + layer_name + " にしました）");
      } else if (name == "collision") {
        Warn(line, "タイルの層の名前に collision は使えません（当たりの層の名前）");
      } else if (m_map.FindLayer(name) >= 0) {
        Warn(line, "層の名前が重なっています: " + name);
      }
      // The limit was tested above, so the layer is really added and the two vectors below stay in
      // step with m_map.layers, which LayerKey and EndOfText index them by.
      m_map.AddLayer(layer_name, "");
      m_layer_lines.push_back(line);
      m_layer_tileset_given.push_back(false);
      m_section = Section::kLayer;
    }
  } else if (kind == "collision") {
    if (m_collision_seen) {
      Warn(line, "[collision] が 2 つあります（後の物は読みません）");
      m_section = Section::kSkip;
    } else {
      m_collision_seen = true;
      m_map.hasCollision = true;
      m_map.collision.assign(static_cast<std::size_t>(m_cell_count), 0);
      m_section = Section::kCollision;
    }
  } else if (kind == "objects") {
    m_section = Section::kObjects;
  } else {
    Warn(line, "知らないセクションです（読みません）: [" + std::string(inner) + "]");
    m_section = Section::kSkip;
  }
  if (m_section == Section::kSkip) {
    m_pending_comments.clear();
  } else {
    AttachComments();
  }
}

// A key at i has its values at i + 1 to i + count. On false the callers give up the rest of the
// line, which holds too few tokens for the key.
bool Reader::HasValues(const std::vector<Token>& tokens, std::size_t i, std::size_t count, const std::string& key,
                       std::int32_t line) {
  if (i + count < tokens.size()) return true;
  Warn(line, key + " の値が足りません");
  return false;
}

bool ParseValue(const Token& token, std::int32_t& value) { return TmapInt(token, value); }
bool ParseValue(const Token& token, float& value) { return ParseReal(token.text, value); }

// HasValues must come first, as the tokens are read here without a bounds check. Values before a
// bad one are already stored, so callers pass locals and copy them only on true: "size 20 x"
// leaves the map's size alone.
template <typename T>
bool Reader::ReadValues(const std::vector<Token>& tokens, std::size_t i, const std::string& key, std::int32_t line,
                        T* values, std::size_t count) {
  for (std::size_t k = 0; k < count; ++k) {
    if (!ParseValue(tokens[i + 1 + k], values[k])) {
      Warn(line, key + " の値が読めません: " + tokens[i + 1 + k].text);
      return false;
    }
  }
  return true;
}

// One line may hold several keys. Each key method returns the index of the next key, or the token
// count to give up the rest of the line, so the index grows on every pass. For "name Town size 20
// 15" it goes 0, 2, 5.
void Reader::KeyLine(const std::string& text, std::int32_t line) {
  std::vector<Token> tokens;
  if (!SplitTokens(text, tokens)) {
    Warn(line, std::string(kQuote) + " が閉じていません");
    return;
  }
  std::size_t i = 0;
  while (i < tokens.size()) {
    switch (m_section) {
      case Section::kTop:
        i = MapKey(tokens, i, text, line);
        break;
      case Section::kTileset:
        i = TilesetKey(tokens, i, text, line);
        break;
      case Section::kBackground:
        i = BackgroundKey(tokens, i, text, line);
        break;
      case Section::kLayer:
      case Section::kCollision:
        i = LayerKey(tokens, i, text, line);
        break;
      default:
        return;
    }
  }
}

std::size_t Reader::MapKey(const std::vector<Token>& tokens, std::size_t i, const std::string& text,
                           std::int32_t line) {
  const std::string key = Lower(tokens[i].text);
  const std::size_t all = tokens.size();
  if (key == "name" || key == "script") {
    if (!HasValues(tokens, i, 1, key, line)) return all;
    (key == "name" ? m_map.name : m_map.script) = tokens[i + 1].text;
    return i + 2;
  }
  if (key == "size" || key == "tile") {
    if (!HasValues(tokens, i, 2, key, line)) return all;
    std::int32_t pair[2] = {0, 0};
    if (!ReadValues(tokens, i, key, line, pair, 2)) return i + 3;
    if (key == "size") {
      m_map.width = pair[0];
      m_map.height = pair[1];
      m_size_seen = true;
      m_size_line = line;
    } else {
      m_map.tileWidth = pair[0];
      m_map.tileHeight = pair[1];
      m_tile_line = line;
    }
    return i + 3;
  }
  if (key == "color") {
    if (!HasValues(tokens, i, 1, key, line)) return all;
    if (!TmapColor(tokens[i + 1].text, m_map.color)) {
      Warn(line, "color の値が読めません（0xRRGGBB）: " + tokens[i + 1].text);
    }
    return i + 2;
  }
  if (key == "edge") {
    if (!HasValues(tokens, i, 4, key, line)) return all;
    // The sides come as left, right, top, bottom. A wrong word leaves its own side as it was, and
    // the others still apply.
    for (std::size_t side = 0; side < 4; ++side) {
      const std::string word = Lower(tokens[i + 1 + side].text);
      if (word == "wall") {
        m_map.edges[side] = kTileEdgeWall;
      } else if (word == "open") {
        m_map.edges[side] = kTileEdgeOpen;
      } else if (word == "kill") {
        m_map.edges[side] = kTileEdgeKill;
      } else {
        Warn(line, "edge の値は wall / open / kill です: " + word);
      }
    }
    return i + 5;
  }
  Warn(line, "知らない行です: " + text);
  return all;
}

std::size_t Reader::TilesetKey(const std::vector<Token>& tokens, std::size_t i, const std::string& text,
                               std::int32_t line) {
  TileMapTileset& tileset = m_map.tilesets.back();
  const std::string key = Lower(tokens[i].text);
  const std::size_t all = tokens.size();
  if (key == "image") {
    if (!HasValues(tokens, i, 1, key, line)) return all;
    tileset.image = tokens[i + 1].text;
    return i + 2;
  }
  if (key == "grid") {
    if (!HasValues(tokens, i, 2, key, line)) return all;
    std::int32_t grid[2] = {0, 0};
    if (!ReadValues(tokens, i, key, line, grid, 2)) return i + 3;
    if (grid[0] < 1 || grid[0] > 4096 || grid[1] < 1 || grid[1] > 4096) {
      Warn(line, "grid は 1〜4096 です");
    } else {
      tileset.gridWidth = grid[0];
      tileset.gridHeight = grid[1];
    }
    return i + 3;
  }
  if (key == "spacing" || key == "margin") {
    if (!HasValues(tokens, i, 1, key, line)) return all;
    std::int32_t value = 0;
    if (!ReadValues(tokens, i, key, line, &value, 1)) return i + 2;
    if (value < 0 || value > 1024) {
      Warn(line, key + " は 0〜1024 です");
    } else {
      (key == "spacing" ? tileset.spacing : tileset.margin) = value;
    }
    return i + 2;
  }
  if (key == "filter") {
    if (!HasValues(tokens, i, 1, key, line)) return all;
    const std::string word = Lower(tokens[i + 1].text);
    if (word == "point" || word == "smooth") {
      tileset.filter = word == "point" ? 1 : 0;
    } else {
      Warn(line, "filter の値は point / smooth です: " + word);
    }
    return i + 2;
  }
  if (key == "anim") {
    if (!HasValues(tokens, i, 1, key, line)) return all;
    TileAnim anim;
    if (!TmapTileNumber(tokens[i + 1], anim.tile)) {
      Warn(line, "anim の番号が読めません: " + tokens[i + 1].text);
      return all;
    }
    std::size_t at = i + 2;
    // Frames run up to the word fps or the end of the line, so without fps no other key can follow
    // on the same line. "anim 5 5 6 7 fps 10" gives tile 5 the frames 5, 6 and 7 at 10. A bad
    // number drops the whole animation, since it is appended only after all tests.
    for (; at < all && Lower(tokens[at].text) != "fps"; ++at) {
      std::int32_t frame = 0;
      if (!TmapTileNumber(tokens[at], frame)) {
        Warn(line, "anim のコマの番号が読めません");
        return all;
      }
      anim.frames.push_back(frame);
    }
    if (anim.frames.empty()) {
      Warn(line, "anim のコマの番号が読めません");
      return all;
    }
    if (at < all) {
      float fps = 0.0f;
      if (at + 1 >= all || !ParseReal(tokens[at + 1].text, fps) || !(fps > 0.0f)) {
        Warn(line, "anim の fps が読めません");
        return all;
      }
      anim.fps = fps;
      at += 2;
    }
    tileset.anims.push_back(std::move(anim));
    return at;
  }
  const int code = TmapCodeOfWord(key);
  if (code >= 0) {
    std::size_t at = i + 1;
    TileCodeRange range;
    range.code = static_cast<std::uint8_t>(code);
    // Takes ranges until a token is not one, and that token is then read as the next key: "solid
    // 1-4 9 kill 12" stores 1 to 4 and 9 with code 1, then 12 with code 6.
    for (; at < all && TmapRange(tokens[at], range.first, range.last); ++at) tileset.codeRanges.push_back(range);
    if (at == i + 1) {
      Warn(line, key + " の番号が読めません");
      return all;
    }
    return at;
  }
  Warn(line, "知らない行です: " + text);
  return all;
}

std::size_t Reader::BackgroundKey(const std::vector<Token>& tokens, std::size_t i, const std::string& text,
                                  std::int32_t line) {
  TileMapBackground& background = m_map.backgrounds.back();
  const std::string key = Lower(tokens[i].text);
  const std::size_t all = tokens.size();
  if (key == "image") {
    if (!HasValues(tokens, i, 1, key, line)) return all;
    background.image = tokens[i + 1].text;
    return i + 2;
  }
  if (key == "parallax" || key == "offset") {
    if (!HasValues(tokens, i, 2, key, line)) return all;
    float pair[2] = {0.0f, 0.0f};
    if (!ReadValues(tokens, i, key, line, pair, 2)) return i + 3;
    if (key == "parallax") {
      background.parallaxX = pair[0];
      background.parallaxY = pair[1];
    } else {
      background.offsetX = pair[0];
      background.offsetY = pair[1];
    }
    return i + 3;
  }
  if (key == "repeat") {
    if (!HasValues(tokens, i, 1, key, line)) return all;
    const std::string word = Lower(tokens[i + 1].text);
    if (word == "none" || word == "x" || word == "xy") {
      background.repeat = word == "none" ? 0 : word == "x" ? 1 : 2;
    } else {
      Warn(line, "repeat の値は none / x / xy です: " + word);
    }
    return i + 2;
  }
  Warn(line, "知らない行です: " + text);
  return all;
}

std::size_t Reader::LayerKey(const std::vector<Token>& tokens, std::size_t i, const std::string& text,
                             std::int32_t line) {
  const std::string key = Lower(tokens[i].text);
  const std::size_t all = tokens.size();
  // Taken before the section test because it is the one key a collision section shares with a tile
  // layer.
  if (key == "data") return DataKey(tokens, i, line);
  if (m_section != Section::kLayer || m_map.layers.empty()) {
    Warn(line, "知らない行です: " + text);
    return all;
  }
  TileMapLayer& layer = m_map.layers.back();
  if (key == "tileset") {
    if (!HasValues(tokens, i, 1, key, line)) return all;
    layer.tileset = tokens[i + 1].text;
    // Kept apart from the name so that EndOfText can tell a missing tileset line from one that
    // names an unknown set.
    m_layer_tileset_given.back() = true;
    return i + 2;
  }
  if (key == "z") {
    if (!HasValues(tokens, i, 1, key, line)) return all;
    const std::string word = Lower(tokens[i + 1].text);
    if (word == "back" || word == "front") {
      layer.z = word == "back" ? 0 : 1;
    } else {
      Warn(line, "z の値は back / front です: " + word);
    }
    return i + 2;
  }
  if (key == "parallax") {
    if (!HasValues(tokens, i, 2, key, line)) return all;
    float pair[2] = {0.0f, 0.0f};
    if (ReadValues(tokens, i, key, line, pair, 2)) {
      layer.parallaxX = pair[0];
      layer.parallaxY = pair[1];
    }
    return i + 3;
  }
  if (key == "alpha") {
    if (!HasValues(tokens, i, 1, key, line)) return all;
    float alpha = 0.0f;
    if (!ReadValues(tokens, i, key, line, &alpha, 1)) return i + 2;
    if (alpha < 0.0f || alpha > 1.0f) {
      Warn(line, "alpha は 0〜1 です");
    } else {
      layer.alpha = alpha;
    }
    return i + 2;
  }
  if (key == "visible") {
    if (!HasValues(tokens, i, 1, key, line)) return all;
    std::int32_t value = 0;
    if (ReadValues(tokens, i, key, line, &value, 1)) layer.visible = value != 0;
    return i + 2;
  }
  Warn(line, "知らない行です: " + text);
  return all;
}

// Opens the data block, after which HandleLine offers lines to DataLine until the mode is kNone
// again. A wrong format still opens it, with m_skip_rows set, so the rows reach DataLine first
// instead of going straight to KeyLine as unknown keys. Layer -1 means the collision layer, as in
// TileMap2D::CellAt. The rest of the line is dropped.
std::size_t Reader::DataKey(const std::vector<Token>& tokens, std::size_t i, std::int32_t line) {
  const std::size_t all = tokens.size();
  if (!HasValues(tokens, i, 1, "data", line)) return all;
  const std::string format = Lower(tokens[i + 1].text);
  m_skip_rows = false;
  if (m_section == Section::kLayer) {
    m_data_mode = DataMode::kCsv;
    m_data_layer = static_cast<std::int32_t>(m_map.layers.size()) - 1;
    if (format != "csv") {
      Warn(line, "タイルの層の data は csv だけです");
      m_skip_rows = true;
    }
  } else {
    m_data_layer = -1;
    m_data_mode = format == "chars" ? DataMode::kChars : DataMode::kCsv;
    if (format != "csv" && format != "chars") {
      Warn(line, "当たりの層の data は chars か csv です");
      m_skip_rows = true;
    }
  }
  if (i + 2 < all) Warn(line, "data の行の後ろに余分な値があります");
  m_data_seen = true;
  m_row_count = 0;
  m_too_many_reported = false;
  return all;
}

// Closes a section left open, then makes the checks that need the whole text, since a layer may
// name a tileset written further down. The size is checked here for a text that had no section.
// Missing tilesets or layers only warn and do not fail the reading.
void Reader::EndOfText(std::int32_t line) {
  if (!m_header_seen) {
    Fatal(0, std::string(kQuote) + "tmap 1" + std::string(kQuote) +
                 " の行がありません（タイルのマップのファイルではない）");
    return;
  }
  CloseSection(line, false);
  if (!m_size_checked && !SizeCheck(line)) return;
  if (m_map.tilesets.empty()) Warn(0, "[tileset] がありません（1 つ以上要ります）");
  if (m_map.layers.empty()) Warn(0, "[layer] がありません（1 つ以上要ります）");
  for (std::size_t i = 0; i < m_map.layers.size() && i < m_layer_lines.size(); ++i) {
    const TileMapLayer& layer = m_map.layers[i];
    if (!m_layer_tileset_given[i]) {
      Warn(m_layer_lines[i], "層 " + layer.name + " に tileset の行がありません");
    } else if (m_map.FindTileset(layer.tileset) < 0) {
      Warn(m_layer_lines[i], "層 " + layer.name + " のタイルの組 " + layer.tileset + " がありません");
    }
  }
  ObjectChecks();
}

}  // namespace tmap_detail

// The map is cleared first, so its old contents are gone even when the reading fails; it then
// holds what was read up to the fatal line.
bool ReadTileMap(std::string_view text, TileMap2D& map, std::vector<TileMapProblem>& problems) {
  map.Clear();
  tmap_detail::Reader reader(map, problems);
  return reader.Run(text);
}

// Reads the whole text into a scratch map and drops the problems. The result is HeaderSeen, not
// Run's, so a map with a fatal mistake further down can still give its name. Both strings are
// overwritten in either case.
bool ReadTileMapHeader(std::string_view text, std::string& name, std::string& script) {
  TileMap2D map;
  std::vector<TileMapProblem> problems;
  tmap_detail::Reader reader(map, problems);
  reader.Run(text);
  name = map.name;
  script = map.script;
  return reader.HeaderSeen();
}

std::string FormatTileMapProblems(const std::vector<TileMapProblem>& problems) {
  std::string out;
  for (const TileMapProblem& problem : problems) {
    if (problem.line > 0) out += "行 " + std::to_string(problem.line) + ": ";
    out += problem.text;
    out += '\n';
  }
  return out;
}

}  // namespace torvex

namespace torvex {

// A name without a slash of either kind is put under game2d/map/: "town" becomes
// "game2d/map/town", while "a\b" only turns into "a/b". No ending is added. The pointer must not
// be null, and the string is filled in even when the result is false.
bool Game2DMapDataPath(std::string_view name, std::string* path) {
  path->assign(name);
  std::replace(path->begin(), path->end(), '\\', '/');
  if (path->find('/') == std::string::npos) path->insert(0, "game2d/map/");
  return IsSafeRelativePath(*path);
}

// Cuts at the last slash of either kind, then removes one known ending in upper or lower case:
// "maps/Town.TXT" gives "Town", and "a.txt.txt" gives "a.txt". A name that ends in a slash gives
// an empty string.
std::string TileMapBaseName(std::string_view name) {
  const std::size_t cut = name.find_last_of("/\\");
  std::string base(cut == std::string_view::npos ? name : name.substr(cut + 1));
  // ".txt" alone is a name, not an ending.
  if (base.size() > 4) {
    const std::string tail = AsciiToLower(std::string_view(base).substr(base.size() - 4));
    if (tail == ".txt" || tail == ".tsf") base.resize(base.size() - 4);
  }
  return base;
}

}  // namespace torvex
