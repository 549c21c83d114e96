// The state of one tile-map reading, shared by the line and key rules
// (tile_map_reader.cpp) and the data rows and object lines
// (tile_map_rows.cpp). Internal to those two files.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/game2d/worlds/tile_map.h"
#include "runtime/game2d/worlds/tile_map_reader.h"

namespace torvex::tmap_detail {

struct Token {
  std::string text;
  bool quoted = false;
};

/// Splits at spaces, tabs and CRs; double quotes group and mark a token
/// quoted. False when the line ends inside quotes.
bool SplitTokens(std::string_view line, std::vector<Token>& tokens);
/// Optional sign, digits, optional point and fraction, optional exponent;
/// 18 significant digits, powers -80..60, at most 3e38 in size.
bool ParseReal(std::string_view text, float& value);
/// Spaces, tabs and CRs removed at both ends.
std::string_view TrimLine(std::string_view text);
std::string Lower(std::string_view text);

enum class Section { kTop, kTileset, kBackground, kLayer, kCollision, kObjects, kSkip, kAfterEnd };
enum class DataMode { kNone, kCsv, kChars };

class Reader {
 public:
  Reader(TileMap2D& map, std::vector<TileMapProblem>& problems) : m_map(map), m_problems(problems) {}

  bool Run(std::string_view text);
  /// The "tmap 1" line was read.
  bool HeaderSeen() const { return m_header_seen; }

 private:
  void Warn(std::int32_t line, std::string text);
  void Fatal(std::int32_t line, std::string text);

  void HandleLine(std::string_view raw, std::int32_t line);
  void Header(const std::string& text, std::int32_t line);
  void SectionLine(const std::string& text, std::int32_t line);
  void CloseSection(std::int32_t line, bool byEnd);
  bool SizeCheck(std::int32_t line);
  void AttachComments();
  void KeyLine(const std::string& text, std::int32_t line);
  // Each reads one key at tokens[i]; the index of the next key, or
  // tokens.size() when the rest of the line is ignored.
  std::size_t MapKey(const std::vector<Token>& tokens, std::size_t i, const std::string& text, std::int32_t line);
  std::size_t TilesetKey(const std::vector<Token>& tokens, std::size_t i, const std::string& text, std::int32_t line);
  std::size_t BackgroundKey(const std::vector<Token>& tokens, std::size_t i, const std::string& text,
                            std::int32_t line);
  std::size_t LayerKey(const std::vector<Token>& tokens, std::size_t i, const std::string& text, std::int32_t line);
  std::size_t DataKey(const std::vector<Token>& tokens, std::size_t i, std::int32_t line);
  /// Parses `count` values after the key; reports the first that fails.
  template <typename T>
  bool ReadValues(const std::vector<Token>& tokens, std::size_t i, const std::string& key, std::int32_t line,
                  T* values, std::size_t count);
  bool HasValues(const std::vector<Token>& tokens, std::size_t i, std::size_t count, const std::string& key,
                 std::int32_t line);
  /// Appends the count of the warnings left out, when there are any.
  void CountLeftOutWarnings();
  void EndOfText(std::int32_t line);

  // Data rows and object lines.
  bool DataLine(std::string_view raw, std::int32_t line);
  void EndDataBlock(std::int32_t line);
  void CsvRow(std::string_view row, std::int32_t y, std::int32_t line);
  void CharsRow(std::string_view row, std::int32_t y, std::int32_t line);
  void ObjectLine(const std::string& text, std::int32_t line);
  void ObjectChecks();

  TileMap2D& m_map;
  std::vector<TileMapProblem>& m_problems;
  bool m_failed = false;
  bool m_header_seen = false;
  bool m_size_seen = false;
  bool m_size_checked = false;
  bool m_collision_seen = false;
  Section m_section = Section::kTop;
  DataMode m_data_mode = DataMode::kNone;
  std::int32_t m_data_layer = -1;  ///< the block's record: a layer index, -1 the collision layer
  std::int32_t m_row_count = 0;
  bool m_skip_rows = false;
  bool m_too_many_reported = false;
  bool m_data_seen = false;
  std::vector<std::string> m_pending_comments;
  /// Comment lines kept so far (pending or attached), and whether the cap
  /// was told.
  std::size_t m_comment_count = 0;
  bool m_comment_limit_reported = false;
  /// Warnings appended, and those past kMaxTileMapWarnings left out.
  std::size_t m_warning_count = 0;
  std::size_t m_warnings_left_out = 0;
  std::int32_t m_size_line = 0;
  std::int32_t m_tile_line = 0;
  std::vector<std::int32_t> m_layer_lines;
  std::vector<bool> m_layer_tileset_given;
  std::vector<std::int32_t> m_object_lines;
  std::int32_t m_object_line_count = 0;
  bool m_object_limit_reported = false;
  std::int64_t m_cell_count = 0;
};

}  // namespace torvex::tmap_detail
