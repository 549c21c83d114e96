// One-line text forms of boards and lists, as scripts type and pass them.
#include <string>

#include "runtime/game2d/board_store.h"

namespace torvex::game2d {

namespace {

std::string_view BoardTextTrimRow(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

// An optional sign and at least one digit, within the int32 range.
bool BoardTextReadInt(std::string_view item, std::int32_t* value) {
  std::size_t at = 0;
  bool negative = false;
  // The postfix step reads the sign and moves past it in one go; only '-' makes the value
  // negative.
  if (at < item.size() && (item[at] == '+' || item[at] == '-')) negative = item[at++] == '-';
  // Refuses an empty item as well as a sign standing alone.
  if (at == item.size()) return false;
  std::int64_t magnitude = 0;
  for (; at < item.size(); ++at) {
    if (item[at] < '0' || item[at] > '9') return false;
    magnitude = magnitude * 10 + (item[at] - '0');
    // Tested after every digit, so even a very long run of digits cannot overflow the 64-bit
    // magnitude. 2147483648 itself passes, because with a minus sign it is the smallest int32.
    if (magnitude > 2147483648LL) return false;
  }
  const std::int64_t signedValue = negative ? -magnitude : magnitude;
  // Refuses 2147483648 without a minus sign.
  if (signedValue > 2147483647LL) return false;
  *value = static_cast<std::int32_t>(signedValue);
  return true;
}

bool BoardTextFail(std::string* error, std::string message) {
  if (error != nullptr) *error = std::move(message);
  return false;
}

}  // namespace

std::string Game2DBoard::ToText() const {
  std::string text;
  for (std::int32_t y = 0; y < height; ++y) {
    if (y > 0) text.push_back('/');
    for (std::int32_t x = 0; x < width; ++x) {
      if (x > 0) text.push_back(',');
      text += std::to_string(cells[static_cast<std::size_t>(y) * width + x]);
    }
    // A column holding 5 and 12 becomes "5,/12,". Without the comma, "12" would be read as two
    // cells, 1 and 2.
    if (width == 1) text.push_back(',');
  }
  return text;
}

bool ParseBoardText(std::string_view text, Game2DBoard* board, std::string* error) {
  std::vector<std::int32_t> values;
  std::int32_t rowWidth = -1;
  std::int32_t rowCount = 0;
  std::size_t start = 0;
  // The bound is inclusive so that text after the last separator is handled too; that piece sets
  // start to size + 1 and ends the loop.
  while (start <= text.size()) {
    std::size_t end = text.find_first_of("/\n", start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view piece = BoardTextTrimRow(text.substr(start, end - start));
    start = end + 1;
    // Blank rows are skipped and not counted, so a closing "/" or an empty line does no harm.
    // Trimming has also removed the CR of a CRLF line end.
    if (piece.empty()) continue;
    std::int32_t cellsInRow = 0;
    // The form is chosen row by row: "1,2" is two integers and "12" is two one-character cells.
    // Both forms may stand in one text if the widths agree.
    if (piece.find(',') != std::string_view::npos) {
      std::size_t from = 0;
      while (true) {
        const std::size_t comma = piece.find(',', from);
        const bool last = comma == std::string_view::npos;
        const std::string_view raw = piece.substr(from, last ? std::string_view::npos : comma - from);
        const std::string_view item = BoardTextTrimRow(raw);
        // One comma may close a row, so "5," is a single cell. In "5,," the second item is empty
        // but not last, and is refused as a number.
        if (last && item.empty() && cellsInRow > 0) break;
        std::int32_t value = 0;
        if (!BoardTextReadInt(item, &value)) {
          return BoardTextFail(error, "盤のマスを整数として読めません: \"" + std::string(TrimBlanks(raw)) + "\"");
        }
        if (++cellsInRow > Game2DBoard::kMaxSide) return BoardTextFail(error, "盤の幅は 256 までです");
        values.push_back(value);
        if (last) break;
        from = comma + 1;
      }
    } else {
      for (const char c : piece) {
        const auto code = static_cast<unsigned char>(c);
        // The unsigned value puts bytes from 0x80 up above '~'. A blank inside the row is refused
        // as well; only those at its ends were trimmed.
        if (code < '!' || code > '~') {
          return BoardTextFail(error, "盤の 1 字 1 マスの行に使えない字があります（ASCII の \"!\"〜\"~\" だけ）");
        }
        if (++cellsInRow > Game2DBoard::kMaxSide) return BoardTextFail(error, "盤の幅は 256 までです");
        // Digits give their value, a dot gives 0 and other characters their ASCII code: "#.3"
        // reads as 35, 0, 3.
        values.push_back(c >= '0' && c <= '9' ? c - '0' : c == '.' ? 0 : static_cast<std::int32_t>(code));
      }
    }
    // rowWidth is -1 until the first row with content has set it.
    if (rowWidth >= 0 && cellsInRow != rowWidth) {
      return BoardTextFail(error, "盤の行の長さがそろっていません（" + std::to_string(rowCount + 1) + " 行目）");
    }
    rowWidth = cellsInRow;
    if (++rowCount > Game2DBoard::kMaxSide) return BoardTextFail(error, "盤の高さは 256 までです");
  }
  if (rowCount == 0) return BoardTextFail(error, "盤の文字が空です");
  // SetCells cannot refuse here: both sides are within 1 to 256 and equal row widths make the
  // count match. With a null board the text is only checked.
  if (board != nullptr) board->SetCells(rowWidth, rowCount, std::move(values));
  if (error != nullptr) error->clear();
  return true;
}

std::string Game2DList::ToText() const {
  std::string text;
  for (std::size_t i = 0; i < elements.size(); ++i) {
    if (i > 0) text.push_back(',');
    text += elements[i];
  }
  return text;
}

bool ParseListText(std::string_view text, Game2DList* list, std::string* error) {
  if (text.find_first_of("\r\n") != std::string_view::npos) {
    return BoardTextFail(error, "並びの文字に改行は入れられません");
  }
  std::vector<std::string> elements;
  // Blank text means an empty list; the loop would make one empty element of it. A lone "," does
  // give two empty elements.
  if (!TrimBlanks(text).empty()) {
    std::size_t from = 0;
    while (true) {
      const std::size_t comma = text.find(',', from);
      std::string_view element = text.substr(from, comma == std::string_view::npos ? std::string_view::npos
                                                                                 : comma - from);
      while (!element.empty() && (element.front() == ' ' || element.front() == '\t')) element.remove_prefix(1);
      while (!element.empty() && (element.back() == ' ' || element.back() == '\t')) element.remove_suffix(1);
      // The length is measured after trimming, so blanks around an element do not count.
      if (element.size() > Game2DList::kMaxElementBytes) return BoardTextFail(error, "並びの要素は 64 バイトまでです");
      if (elements.size() == Game2DList::kMaxElements) return BoardTextFail(error, "並びの要素は 4096 個までです");
      elements.emplace_back(element);
      if (comma == std::string_view::npos) break;
      from = comma + 1;
    }
  }
  // Reached only once every element has passed, so a failure leaves the list as it was. Splitting
  // and the checks above already ensure what IsValidListElement asks for.
  if (list != nullptr) {
    list->elements = std::move(elements);
    list->stamp = NextGame2DStamp();
  }
  if (error != nullptr) error->clear();
  return true;
}

}  // namespace torvex::game2d
