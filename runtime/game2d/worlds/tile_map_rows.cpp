// Data rows of tile and collision layers, and object lines with their
// settings and the name checks at the end of a tile-map text.
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "runtime/game2d/data_file_caps.h"
#include "runtime/game2d/worlds/tile_map_reader_state.h"

namespace torvex::tmap_detail {
namespace {

// The collision code of a "data chars" byte; -1 for a byte not in the table.
int TmapRowCharCode(char c) {
  // The codes given here have to stay inside the set TmapRowCodeIsDefined accepts. A digit maps to
  // 20 plus its value, so '3' gives 23.
  switch (c) {
    case '.': return 0;
    case '#': return 1;
    case '-': return 2;
    case 'H': return 3;
    case 'T': return 4;
    case '^': return 5;
    case 'X': return 6;
    case '=': return 7;
    case '/': return 8;
    case '\\': return 9;
    case 'a': return 10;
    case 'b': return 11;
    case 'c': return 12;
    case 'd': return 13;
    default: return c >= '0' && c <= '9' ? 20 + (c - '0') : -1;
  }
}

// Codes 14 to 19 and 30 to 255 are undefined. A csv row may still hold them: CsvRow stores them as
// read and only warns.
bool TmapRowCodeIsDefined(std::uint8_t code) { return code <= 13 || (code >= 20 && code <= 29); }

bool TmapRowIsBlank(char c) { return c == ' ' || c == '\t'; }

// One csv value: digits (at most `limit`), then in a layer H and V each at
// most once, in either case and order. Blanks around are allowed.
bool TmapRowCsvValue(std::string_view piece, bool letters, std::uint32_t limit, std::uint32_t& value) {
  while (!piece.empty() && TmapRowIsBlank(piece.front())) piece.remove_prefix(1);
  while (!piece.empty() && TmapRowIsBlank(piece.back())) piece.remove_suffix(1);
  std::size_t i = 0;
  std::uint32_t number = 0;
  for (; i < piece.size() && piece[i] >= '0' && piece[i] <= '9'; ++i) {
    number = number * 10u + static_cast<std::uint32_t>(piece[i] - '0');
    // Checked after each digit, so with the limits CsvRow passes (255 or 65535) the number cannot
    // wrap however long the digit run is. Leading zeros pass.
    if (number > limit) return false;
  }
  // An empty piece or a bare "H" ends here, so "1,2," is unreadable because of the empty piece
  // after its last comma.
  if (i == 0) return false;
  bool flip_h = false;
  bool flip_v = false;
  // Whatever follows the digits must be a flip letter not yet used: "12vH" is tile 12 with both
  // flips, while "12HH", "12 H" and a letter in a collision row are refused.
  for (; i < piece.size(); ++i) {
    const char c = piece[i];
    if (letters && (c == 'H' || c == 'h') && !flip_h) {
      flip_h = true;
    } else if (letters && (c == 'V' || c == 'v') && !flip_v) {
      flip_v = true;
    } else {
      return false;
    }
  }
  value = number | (flip_h ? kTileFlipH : 0u) | (flip_v ? kTileFlipV : 0u);
  return true;
}

}  // namespace

// True means the line was used up here. False is returned only for a line starting with '[', with
// the block's state untouched, so the caller must deal with that line and with ending the block.
bool Reader::DataLine(std::string_view raw, std::int32_t line) {
  const std::string_view row = TrimLine(raw);
  if (row == "end") {
    CloseSection(line, true);
    m_pending_comments.clear();
    m_section = Section::kAfterEnd;
    return true;
  }
  if (row.empty()) return true;
  if (row.front() == '[') return false;
  if (m_data_mode == DataMode::kCsv && (row.starts_with("//") || row.starts_with("#"))) return true;
  // '/' is also a collision code, so a chars line starting with "//" is a row when its length
  // equals the map width and each byte is in the table. With width 4, "//.." is a row and "// a"
  // is a comment.
  if (m_data_mode == DataMode::kChars && row.starts_with("//")) {
    bool all_codes = static_cast<std::int64_t>(row.size()) == m_map.width;
    for (char c : row) all_codes = all_codes && TmapRowCharCode(c) >= 0;
    if (!all_codes) return true;
  }
  const std::int32_t y = m_row_count;
  // Counted before the checks below, so skipped and surplus rows count as well and EndDataBlock
  // does not report them as missing. Blank lines and comments returned earlier and do not shift y.
  ++m_row_count;
  if (y >= m_map.height) {
    if (!m_too_many_reported) {
      Warn(line, "data の行が size の縦（" + std::to_string(m_map.height) + "）より多くあります");
      m_too_many_reported = true;
    }
    return true;
  }
  if (m_skip_rows) return true;
  if (m_data_mode == DataMode::kChars) {
    CharsRow(row, y, line);
  } else {
    CsvRow(row, y, line);
  }
  return true;
}

void Reader::EndDataBlock(std::int32_t line) {
  if (m_row_count < m_map.height) {
    Warn(line, "data の行の数 " + std::to_string(m_row_count) + " が size の縦（" + std::to_string(m_map.height) +
                   "）より少ないです");
  }
  m_data_mode = DataMode::kNone;
  m_skip_rows = false;
}

void Reader::CsvRow(std::string_view row, std::int32_t y, std::int32_t line) {
  const bool collision = m_data_layer < 0;
  std::vector<std::uint32_t>* cells = nullptr;
  // With a layer index out of range, cells stays null: the row is still parsed and its problems
  // reported, but nothing is stored.
  if (!collision && static_cast<std::size_t>(m_data_layer) < m_map.layers.size()) {
    cells = &m_map.layers[static_cast<std::size_t>(m_data_layer)].cells;
  }
  const std::int64_t row_start = static_cast<std::int64_t>(y) * m_map.width;
  std::int64_t count = 0;
  bool undefined = false;
  bool readable = true;
  std::size_t start = 0;
  while (true) {
    const std::size_t comma = row.find(',', start);
    const std::string_view piece = row.substr(start, comma == std::string_view::npos ? row.size() - start : comma - start);
    std::uint32_t value = 0;
    // The collision limit of 255 keeps the cast to uint8_t below from cutting a value. On an
    // unreadable piece the cells already written from this row stay, and the rest keep what they
    // had.
    if (!TmapRowCsvValue(piece, !collision, collision ? 255u : 65535u, value)) {
      readable = false;
      break;
    }
    // Values past the width are parsed and counted but not stored, so they cannot spill into the
    // next row and the warning can give the full count.
    if (count < m_map.width) {
      const auto index = static_cast<std::size_t>(row_start + count);
      if (collision && index < m_map.collision.size()) {
        m_map.collision[index] = static_cast<std::uint8_t>(value);
        undefined = undefined || !TmapRowCodeIsDefined(static_cast<std::uint8_t>(value));
      } else if (cells != nullptr && index < cells->size()) {
        (*cells)[index] = value;
      }
    }
    ++count;
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  if (!readable) {
    Warn(line, "data csv の行に読めない値があります");
  } else if (count != m_map.width) {
    Warn(line, "data csv の数の個数 " + std::to_string(count) + " が size の横（" + std::to_string(m_map.width) +
                   "）と違います");
  }
  if (undefined) Warn(line, "当たりの層に決まっていない番号があります（読み書きでは残します）");
}

// Length is in bytes, so a multi-byte character counts once per byte. A short row leaves its
// remaining cells as they were; a long one is cut at the width.
void Reader::CharsRow(std::string_view row, std::int32_t y, std::int32_t line) {
  const auto length = static_cast<std::int64_t>(row.size());
  if (length != m_map.width) {
    Warn(line, "data chars の行の長さ " + std::to_string(length) + " が size の横（" + std::to_string(m_map.width) +
                   "）と違います");
  }
  const std::int64_t row_start = static_cast<std::int64_t>(y) * m_map.width;
  bool unknown = false;
  for (std::int64_t x = 0; x < length && x < m_map.width; ++x) {
    int code = TmapRowCharCode(row[static_cast<std::size_t>(x)]);
    if (code < 0) {
      code = 0;
      unknown = true;
    }
    const auto index = static_cast<std::size_t>(row_start + x);
    if (index < m_map.collision.size()) m_map.collision[index] = static_cast<std::uint8_t>(code);
  }
  if (unknown) Warn(line, "data chars に知らない字があります（空にしました）");
}

void Reader::ObjectLine(const std::string& text, std::int32_t line) {
  std::vector<Token> tokens;
  if (!SplitTokens(text, tokens)) {
    Warn(line, "\" が閉じていません（この物は読みません）");
    return;
  }
  if (tokens.empty()) return;
  ++m_object_line_count;
  if (m_map.objects.size() >= kTileMapMaxObjects) {
    if (!m_object_limit_reported) {
      Warn(line, DataCountCapText("物", kTileMapMaxObjects));
      m_object_limit_reported = true;
    }
    return;
  }
  MapObject2D object;
  object.kind = tokens[0].text;
  object.kindId = MapObjectKindFromName(Lower(object.kind));
  std::size_t at = 1;
  float number = 0.0f;
  // The second token is a name when quoted, or when it is neither a number nor contains '='. In
  // "door 3 4" the 3 is x; in "door "3" 4 5" the name is 3 and x is 4.
  if (tokens.size() > 1 && (tokens[1].quoted || (!ParseReal(tokens[1].text, number) &&
                                                 tokens[1].text.find('=') == std::string::npos))) {
    object.name = tokens[1].text;
    object.named = true;
    at = 2;
  }
  const auto real_at = [&](std::size_t index, float& value) {
    return index < tokens.size() && !tokens[index].quoted && ParseReal(tokens[index].text, value);
  };
  if (!real_at(at, object.x) || !real_at(at + 1, object.y)) {
    Warn(line, "物の x y が読めません（この物は読みません）: " + text);
    return;
  }
  at += 2;
  float w = 0.0f;
  float h = 0.0f;
  // Width and height count only as a pair. A single number here leaves the object without a size
  // and falls to the settings loop, which warns and skips it.
  if (real_at(at, w) && real_at(at + 1, h)) {
    object.w = w;
    object.h = h;
    object.hasSize = true;
    at += 2;
  }
  for (; at < tokens.size(); ++at) {
    const std::string& setting = tokens[at].text;
    // The first '=' splits, so "a=b=c" gives key "a" and value "b=c". An empty value is accepted,
    // an empty key is not.
    const std::size_t equals = setting.find('=');
    if (equals == std::string::npos || equals == 0) {
      Warn(line, "設定は key=値 の形です（飛ばしました）: " + setting);
      continue;
    }
    std::string key = setting.substr(0, equals);
    std::string value = setting.substr(equals + 1);
    bool replaced = false;
    for (auto& property : object.properties) {
      if (property.first == key) {
        Warn(line, "設定 " + key + " が 2 つあります（後の値にしました）");
        // The later value takes the first one's place, so keys stay unique and in order of first
        // appearance.
        property.second = std::move(value);
        replaced = true;
        break;
      }
    }
    if (!replaced) object.properties.emplace_back(std::move(key), std::move(value));
  }
  if (!object.hasSize && object.kindId != 0 && !MapObjectKindIsPoint(object.kindId)) {
    Warn(line, "四角の物（" + object.kind + "）に w h がありません");
  }
  m_map.objects.push_back(std::move(object));
  // Runs parallel to m_map.objects: ObjectChecks looks up an object's line by the same index, so
  // the two must grow together.
  m_object_lines.push_back(line);
}

// Written names are gathered first so that a generated name cannot take one that appears further
// down. Repeated written names are kept and only warned about, at the later line.
void Reader::ObjectChecks() {
  std::vector<MapObject2D>& objects = m_map.objects;
  std::unordered_set<std::string> written;
  for (std::size_t i = 0; i < objects.size(); ++i) {
    if (!objects[i].named) continue;
    if (!written.insert(objects[i].name).second) {
      Warn(m_object_lines[i], "物の名前が重なっています: " + objects[i].name);
    }
  }
  std::unordered_map<std::string, std::int64_t> kind_counts;
  std::unordered_set<std::string> earlier;
  for (MapObject2D& object : objects) {
    // Named objects count too, and kinds count as spelled, so "Door" and "door" are numbered
    // apart.
    const std::int64_t count = ++kind_counts[object.kind];
    if (!object.named) {
      // For two unnamed doors followed by one named "door_1", the first tries door_1, finds it
      // written and becomes door_2; the second starts at 2, finds that in earlier and becomes
      // door_3. The named flag stays false for such names.
      for (std::int64_t n = count;; ++n) {
        std::string name = object.kind + "_" + std::to_string(n);
        if (written.count(name) == 0 && earlier.count(name) == 0) {
          object.name = std::move(name);
          break;
        }
      }
    }
    earlier.insert(object.name);
  }
}

}  // namespace torvex::tmap_detail
