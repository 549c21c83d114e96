// The column vocabulary of the 2D action modes' tables: one table row as a
// shoot-'em-up enemy type, a platform object type or a spawn-schedule row,
// with the defaults of absent columns and unreadable cells.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "runtime/game2d/tables/table_row_reader.h"
#include "runtime/game2d/worlds/mode_worlds.h"

namespace torvex {

/// The row's name: its "id" cell, else its first cell (empty without
/// columns); that column is marked in `use` when one is given.
std::string TableRowName(const DataTable& table, int row, TableColumnUse* use = nullptr);
/// A drop rate as written: above 1 a percentage, then at most 1; a rate not
/// above 0 (NaN too) is 0.
float NormaliseDropRate(float rate);
/// "item", "trigger", "npc" and "prop" in any case (the word whole, blanks
/// included) set the kind and actor class; any other word keeps an enemy.
void ApplyShmupKindWord(std::string_view word, ActionWorld2D::ActorType& type);
/// Row `row` as a shoot-'em-up type named `name`.
ActionWorld2D::ActorType ShmupTypeFromRow(const TableRowReader& row, const std::string& name,
                                          const SpriteLookup2D& lookup);
/// Row `row` as a platform object type named `name`; each problem of the
/// row (an unknown behaviour, unreadable anims entries) goes to `note`.
PlatformObjectDef PlatformTypeFromRow(const TableRowReader& row, const std::string& name,
                                      const SpriteLookup2D& lookup,
                                      const std::function<void(const std::string& line)>& note);
/// The "kind" word of a schedule row, trimmed and in any case: "event" 1,
/// "end" 2, anything else 0 (spawn).
WaveKind2D TimelineKindOf(std::string_view word);
/// Row `row` as a schedule row. A time cell that does not read as a finite
/// number counts as 0; `time_unread`, when given, then says so (an empty
/// cell or an absent column is 0 without it).
TimelineEntry TimelineEntryFromRow(const TableRowReader& row, bool* time_unread = nullptr);

}  // namespace torvex
