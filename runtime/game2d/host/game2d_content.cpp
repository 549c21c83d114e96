// What the stage scripts hand the action modes before a game runs: enemy
// and object types from tables, the shoot-'em-up spawn schedule, and the
// movement programs of the current mode's world.
#include "platform/text.h"
#include "runtime/core/shell/message_pump.h"
#include "runtime/game2d/data_file_caps.h"
#include "runtime/game2d/host/game2d_host_impl.h"
#include "runtime/game2d/host/game2d_table_rows.h"

namespace torvex {
namespace {

// The table of that name to become a world's data, or null with the
// store's message (else one of the host's own); a table of more than
// kMaxRecordTableRows rows is refused.
const DataTable* ContentTable(DataTableCache& tables, const std::string& name, std::string* error) {
  error->clear();
  const DataTable* table = tables.Load(name, error);
  if (table == nullptr && error->empty()) *error = "表を読めません: " + name;
  if (table != nullptr) {
    *error = RecordTableRowsRefusal(*table, "table/" + name);
    if (!error->empty()) return nullptr;
  }
  return table;
}

// A table read stopped by the program's end (a close, SIGTERM).
void StoppedAtRow(const std::string& name, int row) {
  Game2DLog("表 " + name + ": 終わりの求めがあったので " + std::to_string(row) + " 行までで止めました");
}

// The table's columns its rows never asked for (a misspelt column reads as
// an absent one), once a text: a script that loads the table again each
// stage does not repeat it.
void NoteUnaskedColumns(Game2DOnceLog& once, const DataTable& table, const TableColumnUse& use) {
  if (!use.AskedAny()) return;
  const std::string note = use.UnaskedNote(table);
  if (note.empty()) return;
  once.Log("表の注意: " + table.Name() + " " + std::to_string(table.HeaderLine()) + " 行目: " + note);
}

}  // namespace

std::int32_t Game2DHost::DefineEnemiesFromTable(const std::string& name, std::string* error) {
  Impl& s = *m_impl;
  const DataTable* table = ContentTable(s.tables, name, error);
  if (table == nullptr) return -1;
  const SpriteLookup2D lookup = [&s](const std::string& reference) { return s.sheets.FindSheetFrame(reference); };
  std::int32_t defined = 0;
  const bool platform = s.mode == kGame2DPlatform;
  LongWorkCheck check;
  TableColumnUse use;
  for (int row = 0; row < table->RowCount(); ++row) {
    if (check.Stop()) {
      StoppedAtRow(name, row);
      break;
    }
    const std::string type_name = TableRowName(*table, row, &use);
    if (type_name.empty()) continue;
    const TableRowReader reader(*table, row, &use);
    if (platform) {
      const auto note = [&name](const std::string& line) { Game2DLog("敵の表 " + name + " の " + line); };
      if (s.platformHost.world.DefineObjectType(PlatformTypeFromRow(reader, type_name, lookup, note)) >= 0) {
        ++defined;
      }
    } else if (s.shmupWorld.DefineEnemy(ShmupTypeFromRow(reader, type_name, lookup)) >= 0) {
      ++defined;
    }
  }
  const std::string counts =
      ": " + std::to_string(table->RowCount()) + " 行 → 型 " + std::to_string(defined);
  NoteUnaskedColumns(s.onceLog, *table, use);
  Game2DLog(platform ? "物の表 " + name + "（アクション）" + counts : "敵の表 " + name + counts);
  return defined;
}

void Game2DHost::Impl::ReportRefusedSpawns(SpawnRefusals2D& refused, std::size_t cap) {
  if (!refused.Any()) return;
  const std::string full = "出ている物が上限の " + std::to_string(cap) + " に達したので";
  // By SpawnSource2D; the timetable's lines name their rows.
  static constexpr const char* kSources[kSpawnSources] = {"Game2D.spawn", nullptr, "倒した物の落とし物",
                                                          "イベントの drop", "マップの物"};
  for (std::size_t i = 0; i < kSpawnSources; ++i) {
    if (refused.bySource[i] > 0 && kSources[i] != nullptr) onceLog.Log(std::string(kSources[i]) + ": " + full + "出しません");
  }
  const std::string timetable = "時刻表 " + timelineName;
  for (const std::int32_t row : refused.rows) {
    onceLog.Log(timetable + (row > 0 ? " の " + std::to_string(row) + " 行" : std::string()) + ": " + full +
                "、出せない分は出しません");
  }
  refused.Clear();
}

void Game2DHost::ReportRefusedSpawns() {
  m_impl->ReportRefusedSpawns(m_impl->shmupWorld.refusedSpawns, ActionWorld2D::kMaxActors);
  m_impl->ReportRefusedSpawns(m_impl->platformHost.world.refusedSpawns, PlatformWorld2D::kMaxActors);
}

std::int32_t Game2DHost::LoadTimeline(const std::string& name, std::string* error) {
  WaveTimetable2D& timeline = m_impl->shmupWorld.timetable;
  const DataTable* table = ContentTable(m_impl->tables, name, error);
  if (table == nullptr) return -1;
  timeline.Reset();
  m_impl->timelineName = name;
  LongWorkCheck check;
  TableColumnUse use;
  for (int row = 0; row < table->RowCount(); ++row) {
    if (check.Stop()) {
      StoppedAtRow(name, row);
      break;
    }
    bool time_unread = false;
    TimelineEntry entry = TimelineEntryFromRow(TableRowReader(*table, row, &use), &time_unread);
    entry.row = row + 1;
    const std::string where = "時刻表 " + name + " の " + std::to_string(row + 1) + " 行: ";
    if (time_unread) m_impl->onceLog.Log(where + "時刻が数ではないので 0 として読みました");
    if (entry.kind == WaveKind2D::Spawn && m_impl->shmupWorld.FindActorType(entry.type) < 0) {
      m_impl->onceLog.Log(where + "知らない型です（出てきません）: " + entry.type);
    }
    if (!timeline.Add(entry)) {
      m_impl->onceLog.Log(where + "数 " + std::to_string(entry.count) + " は 1 行の上限を超えるので " +
                          std::to_string(WaveTimetable2D::kMaxRowCopies) + " だけ出します");
    }
  }
  timeline.Finalize();
  NoteUnaskedColumns(m_impl->onceLog, *table, use);
  Game2DLog("時刻表 " + name + ": " + std::to_string(table->RowCount()) + " 行");
  return table->RowCount();
}

std::int32_t Game2DHost::LoadMoves(const std::string& name, std::string* error) {
  Impl& s = *m_impl;
  error->clear();
  std::string text;
  if (!s.ReadCappedText(name, kMaxActorProgramTextBytes, "動きの手順のファイル", text, error)) {
    if (error->empty()) {
      *error = "読めません: " + name;
      // Where it looked, and the usual slip: the name written with its ending.
      const std::string places = s.textSource != nullptr ? s.textSource->PlacesOf(name) : std::string();
      const std::string ending = name.size() >= 4 ? AsciiToLower(name.substr(name.size() - 4)) : std::string();
      if (!places.empty()) {
        *error += "（探した所: " + places;
        if (ending == ".txt" || ending == ".tsf") *error += "。名前は終わりの " + ending + " を付けずに書きます";
        *error += "）";
      }
    }
    return -1;
  }
  std::vector<MoveProgram> programs;
  std::vector<ActorProgramProblem> problems;
  ParseMovePrograms(text, programs, problems);
  for (const ActorProgramProblem& problem : problems) {
    Game2DLog("動きの手順 " + name + " " + std::to_string(problem.line) + " 行: " + problem.message);
  }
  if (s.mode == kGame2DPlatform) {
    std::string problems;
    s.platformHost.world.LoadMoves(text, problems);
    if (error != nullptr) *error = problems;
  } else {
    s.shmupWorld.LoadMoves(text, error);
  }
  return static_cast<std::int32_t>(programs.size());
}

}  // namespace torvex
