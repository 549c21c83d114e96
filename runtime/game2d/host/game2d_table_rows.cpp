/*
 * Turns table rows into actor types, platform object types and schedule entries by reading named
 * columns in turn. The converters start from a default-built struct and mostly pass a field's
 * present value as the fallback, so an absent column leaves that default standing. Small helpers
 * bring drop rates into 0 to 1 and map words to kinds. Nothing is kept between calls, and a row
 * with problems is still converted: they leave through the note callback or the time flag.
 */
#include "runtime/game2d/host/game2d_table_rows.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/text.h"

namespace torvex {

std::string TableRowName(const DataTable& table, int row, TableColumnUse* use) {
  int column = table.ColumnIndex("id");
  if (column < 0 && table.ColumnCount() > 0) column = 0;
  // Only a table without columns gets this far with a negative index, so nothing is marked and no
  // cell is asked for.
  if (column < 0) return {};
  if (use != nullptr) use->Mark(column);
  return table.GetText(row, column);
}

float NormaliseDropRate(float rate) {
  // 25 becomes 0.25 and 250 becomes 2.5, which the next line cuts to 1. Exactly 1 is not divided:
  // it means a certain drop, not one percent.
  if (rate > 1.0f) rate /= 100.0f;
  return rate > 0.0f ? std::min(rate, 1.0f) : 0.0f;
}

void ApplyShmupKindWord(std::string_view word, ActionWorld2D::ActorType& type) {
  const std::string lowered = AsciiToLower(word);
  if (lowered == "item") {
    type.kind = kActionItem;
  } else if (lowered == "trigger") {
    type.kind = kActionTrigger;
  } else if (lowered == "npc") {
    type.kind = kActionNpc;
  } else if (lowered == "prop") {
    type.kind = kActionProp;
  }
}

ActionWorld2D::ActorType ShmupTypeFromRow(const TableRowReader& row, const std::string& name,
                                          const SpriteLookup2D& lookup) {
  ActionWorld2D::ActorType type;
  type.name = name;
  const std::string sprite = row.Text("sprite");
  // The lookup may be unset, so it is tested before the call; 0 stands for no sprite.
  type.sprite = !sprite.empty() && lookup ? lookup(sprite) : 0;
  type.radius = row.Number("radius", type.radius);
  type.hp = row.Int("hp", type.hp);
  type.move = row.Text("move");
  type.shot = row.Text("shot");
  type.score = row.Int("score", type.score);
  type.drop = row.Text("drop");
  type.dropChance = NormaliseDropRate(row.Number("drop_rate", 0));
  type.tag = row.Text("event");
  type.returns = row.Int("return", 0) != 0;
  type.boss = row.Int("boss", 0) != 0;
  ApplyShmupKindWord(row.Text("kind", "enemy"), type);
  return type;
}

PlatformObjectDef PlatformTypeFromRow(const TableRowReader& row, const std::string& name,
                                      const SpriteLookup2D& lookup,
                                      const std::function<void(const std::string& line)>& note) {
  PlatformObjectDef type;
  type.name = name;
  const std::string kind = AsciiToLower(Trim(row.Text("kind", "enemy")));
  if (!kind.empty()) ParseActorKind(kind, type.kind);
  const std::string sprite = row.Text("sprite");
  type.sprite = !sprite.empty() && lookup ? lookup(sprite) : 0;
  const float radius = row.Number("radius", 0);
  // The radius gives a square box first and w and h then override each side alone: radius 12 with
  // h 40 makes a box 24 wide and 40 high.
  if (radius > 0) type.width = type.height = radius * 2;
  type.width = row.Number("w", type.width);
  type.height = row.Number("h", type.height);
  type.hp = row.Int("hp", type.hp);
  const std::string behavior = Trim(row.Text("behavior"));
  if (!behavior.empty() && !ParseBehaviorFlags(AsciiToLower(behavior), type.behavior)) {
    // The callback is called without a test, so callers must pass a callable one.
    note(name + ": 知らない振る舞い " + behavior);
  }
  type.speed = row.Number("speed", type.speed);
  type.jumpSpeed = row.Number("jump_speed", type.jumpSpeed);
  type.jumpInterval = row.Number("jump_interval", type.jumpInterval);
  type.sight = row.Number("sight", type.sight);
  type.turnAtLedge = row.Int("turn_at_ledge", 0) != 0;
  // The default depends on the behaviour flags, so this must stay below their parsing: a flyer has
  // no gravity unless its cell says otherwise.
  type.gravity = row.Int("gravity", (type.behavior & kEnemyFly) != 0 ? 0 : 1) != 0;
  type.stompable = row.Int("stompable", 1) != 0;
  type.stompDamage = row.Int("stomp_damage", type.stompDamage);
  type.contactDamage = row.Int("contact_damage", type.contactDamage);
  type.respawn = row.Int("respawn", 0) != 0;
  type.score = row.Int("score", type.score);
  type.drop = row.Text("drop");
  type.dropRate = NormaliseDropRate(row.Number("drop_rate", 0));
  type.move = row.Text("move");
  type.shot = row.Text("shot");
  type.event = row.Text("event");
  type.returns = row.Int("return", 0) != 0;
  const std::string anims = row.Text("anims");
  if (!anims.empty()) {
    std::string problems;
    ParseActorAnimSet(lookup, anims, type.anims, problems);
    if (!problems.empty()) note(name + " の anims: 読めない所 " + problems);
    // The idle animation stands in when the sprite cell is empty or its lookup gave 0.
    if (type.sprite == 0) type.sprite = type.anims[kAnimIdle];
  }
  return type;
}

WaveKind2D TimelineKindOf(std::string_view word) {
  const std::string lowered = AsciiToLower(Trim(word));
  if (lowered == "event") return WaveKind2D::Event;
  if (lowered == "end") return WaveKind2D::End;
  return WaveKind2D::Spawn;
}

TimelineEntry TimelineEntryFromRow(const TableRowReader& row, bool* time_unread) {
  TimelineEntry entry;
  entry.time = row.Number("time", 0);
  // No row is left out: a time that does not read as a finite number is 0
  // too, and only a cell with something in it is said to be unread.
  if (!std::isfinite(row.Number("time", std::numeric_limits<float>::quiet_NaN()))) {
    entry.time = 0;
    // Written only on this path, so the caller must set the flag to false beforehand. A cell "abc"
    // gives time 0 and true, an empty cell time 0 and false.
    if (time_unread != nullptr) *time_unread = !row.Text("time").empty();
  }
  entry.kind = TimelineKindOf(row.Text("kind", "spawn"));
  entry.type = row.Text("type");
  entry.x = row.Number("x", 0);
  entry.y = row.Number("y", 0);
  entry.move = row.Text("move");
  entry.event = row.Text("event");
  // At least one; the timetable cuts a count past its cap, with a line.
  entry.count = std::max(row.Int("count", 1), 1);
  entry.interval = row.Number("interval", 0);
  return entry;
}

}  // namespace torvex
