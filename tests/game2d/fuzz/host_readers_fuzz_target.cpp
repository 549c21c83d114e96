// Fuzz entry of the 2D host's readers of outside data; the first byte picks
// one, the rest is its input:
//  0: a board text (rows of integers or of characters): a refused text
//     leaves the board alone and says why; an accepted one stays within the
//     side limit and reads back from its own text to the same cells;
//  1: the key bindings read from the saved configuration, every value taken
//     from the input: each binding stays in range and what is written back
//     reads back the same;
//  2: a spawn-schedule table as the timetable loader reads it: every row
//     goes in, a time that does not read as 0, then a few steps of the table.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/game2d/board_store.h"
#include "runtime/game2d/game2d_system_access.h"
#include "runtime/game2d/host/game2d_table_rows.h"
#include "runtime/game2d/input/key_config.h"
#include "runtime/game2d/tables/data_table.h"
#include "runtime/game2d/tables/table_row_reader.h"
#include "runtime/game2d/worlds/wave_timetable.h"

namespace {

void HostFuzzCheck(bool holds) {
  if (!holds) __builtin_trap();
}

void FuzzBoardText(std::string_view text) {
  torvex::game2d::Game2DBoard board;
  board.width = 2;
  board.height = 1;
  board.cells = {7, 8};
  std::string error;
  if (!torvex::game2d::ParseBoardText(text, &board, &error)) {
    HostFuzzCheck(!error.empty() && board.width == 2 && board.height == 1 && board.cells.size() == 2);
    return;
  }
  HostFuzzCheck(board.width >= 1 && board.height >= 1 && board.width <= torvex::game2d::Game2DBoard::kMaxSide &&
                board.height <= torvex::game2d::Game2DBoard::kMaxSide &&
                board.cells.size() == static_cast<std::size_t>(board.width) * static_cast<std::size_t>(board.height));
  torvex::game2d::Game2DBoard back;
  HostFuzzCheck(torvex::game2d::ParseBoardText(board.ToText(), &back, &error));
  HostFuzzCheck(back.width == board.width && back.height == board.height && back.cells == board.cells);
}

// The saved configuration: each setting asked for takes the next four bytes
// (a setting asked for again answers what it answered before); a byte of
// the input that runs out means the setting is absent.
class FuzzConfig final : public torvex::game2d::IGame2DConfigAccess {
 public:
  FuzzConfig(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}
  bool GetInt(const std::string& name, std::int32_t& value) override {
    if (const auto it = m_values.find(name); it != m_values.end()) {
      value = it->second;
      return true;
    }
    if (m_size - m_at < 4) return false;
    std::int32_t read = 0;
    std::memcpy(&read, m_data + m_at, 4);
    m_at += 4;
    m_values[name] = read;
    value = read;
    return true;
  }
  void SetInt(const std::string& name, std::int32_t value) override { m_values[name] = value; }

 private:
  const std::uint8_t* m_data;
  std::size_t m_size;
  std::size_t m_at = 0;
  std::map<std::string, std::int32_t> m_values;
};

void FuzzKeyConfig(const std::uint8_t* data, std::size_t size) {
  FuzzConfig access(data, size);
  torvex::Game2DKeyConfig config;
  torvex::LoadKeyConfig(config, access);
  for (const torvex::Game2DKeyBinding& binding : config.bindings) {
    HostFuzzCheck(binding.key1 >= 0 && binding.key1 <= 255 && binding.key2 >= 0 && binding.key2 <= 255);
    HostFuzzCheck(binding.pad >= -1 && binding.pad <= 16);
  }
  torvex::SaveKeyConfig(config, access);
  torvex::Game2DKeyConfig back;
  torvex::LoadKeyConfig(back, access);
  for (int action = 0; action < torvex::kGame2DActionCount; ++action) {
    const torvex::Game2DKeyBinding& a = config.bindings[static_cast<std::size_t>(action)];
    const torvex::Game2DKeyBinding& b = back.bindings[static_cast<std::size_t>(action)];
    HostFuzzCheck(a.key1 == b.key1 && a.key2 == b.key2 && a.pad == b.pad);
  }
}

void FuzzTimeline(const std::string& text) {
  torvex::DataTable table;
  std::string error;
  if (!table.Parse("timeline", text, &error)) return;
  torvex::WaveTimetable2D timeline;
  for (int row = 0; row < table.RowCount(); ++row) {
    bool time_unread = false;
    const torvex::TimelineEntry entry = torvex::TimelineEntryFromRow(torvex::TableRowReader(table, row), &time_unread);
    // No row is left out: a time that does not read is 0.
    HostFuzzCheck(std::isfinite(entry.time) && (!time_unread || entry.time == 0));
    timeline.Add(entry);
  }
  timeline.Finalize();
  std::vector<torvex::WaveEntry2D> due;
  for (int step = 0; step < 8; ++step) {
    due.clear();
    timeline.Advance(step == 4 ? 2.0f : 0.25f, due);
  }
  (void)timeline.IsFinished();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t* rest = data + 1;
  const std::size_t rest_size = size - 1;
  switch (data[0] % 3) {
    case 0:
      FuzzBoardText(std::string_view(reinterpret_cast<const char*>(rest), rest_size));
      break;
    case 1:
      FuzzKeyConfig(rest, rest_size);
      break;
    default:
      FuzzTimeline(std::string(reinterpret_cast<const char*>(rest), rest_size));
      break;
  }
  return 0;
}
