// The in-memory definition of one calendar life-sim: calendar, screen look,
// stats, weekly commands, characters, date spots, events and endings. It is
// filled by the sim data-file reader and read-only after that.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace torvex {

struct SimRange {
  std::int32_t lo = 0;
  std::int32_t hi = 0;  // never below lo

  bool operator==(const SimRange&) const = default;
};

struct SimMonthWeek {
  std::int32_t month = 1;
  std::int32_t week = 1;

  bool operator==(const SimMonthWeek&) const = default;
};

/// One entry of an effect list: target, operator ('+', '-' or '=') and the
/// amount range.
struct SimEffect {
  std::string target;
  char op = '+';
  std::int32_t lo = 0;
  std::int32_t hi = 0;

  bool operator==(const SimEffect&) const = default;
};

/// A character's affection change of a date at one spot.
struct SimSpotReaction {
  std::string spot;
  std::int32_t lo = 0;
  std::int32_t hi = 0;

  bool operator==(const SimSpotReaction&) const = default;
};

struct SimStat {
  std::string id;
  std::string name;
  std::int32_t min = 0;
  std::int32_t max = 100;
  std::int32_t init = 0;
  bool stress = false;
  std::uint32_t color = 0xff5fa8d3u;

  bool operator==(const SimStat&) const = default;
};

struct SimCommand {
  std::string id;
  std::string name;
  std::string when;
  std::string label;
  std::vector<SimEffect> effects;
  bool sick_ok = false;

  bool operator==(const SimCommand&) const = default;
};

struct SimCharacter {
  std::string id;
  std::string name;
  std::string appear;
  std::string meet;
  std::string date;
  std::int32_t affection = 10;
  std::int32_t max = 100;
  std::vector<SimSpotReaction> spots;
  SimRange spot_default{2, 2};
  std::int32_t bomb_weeks = 0;
  std::int32_t bomb_explode = 3;
  std::int32_t bomb_damage = 8;
  std::int32_t bomb_min = 0;
  bool has_heart = false;
  std::int32_t heart = 0;
  std::int32_t heart_max = 100;
  SimRange date_heart{0, 0};
  std::string heart_weekly;
  std::string walk;
  std::string walk_when;
  std::int32_t walk_chance = 0;
  std::string phone;

  bool operator==(const SimCharacter&) const = default;
};

struct SimSpot {
  std::string id;
  std::string name;

  bool operator==(const SimSpot&) const = default;
};

struct SimEvent {
  std::string id;
  std::string when;
  std::string label;
  std::vector<std::int32_t> weeks;
  std::vector<SimMonthWeek> dates;
  bool once = true;
  std::int32_t chance = 100;

  bool operator==(const SimEvent&) const = default;
};

struct SimEnding {
  std::string id;
  std::string when;
  std::string label;

  bool operator==(const SimEnding&) const = default;
};

struct SimData {
  std::int32_t weeks = 48;
  std::int32_t start_year = 1;
  std::int32_t start_month = 4;
  std::int32_t weeks_per_month = 4;
  std::int32_t months_per_year = 12;
  std::int32_t start_grade = 1;
  std::string date_format = "{year}年目 {month}月 第{week}週";
  std::string title = "今週の予定";
  std::string planner_bg;
  std::string status_bg;
  std::string button = "data1/sim/btn_cmd";
  std::string small_button = "data1/sim/btn_small";
  std::string date_label = "*date";
  std::vector<SimEffect> date_effects;
  std::string bomb_label;
  std::string sick_text = "体調を崩して寝込んでいる……";
  std::uint32_t text_color = 0xff3a2e4au;
  std::string up_color = "#FF7EB0";
  std::string down_color = "#82B4FF";
  bool phone_enabled = false;
  std::string phone_label = "*phone";
  std::string phone_when;
  std::string phone_button = "電話をかける";
  SimRange phone_aff{1, 3};
  SimRange phone_heart{0, 0};
  std::vector<SimStat> stats;
  std::vector<SimCommand> commands;
  std::vector<SimCharacter> characters;
  std::vector<SimSpot> spots;
  std::vector<SimEvent> events;
  std::vector<SimEnding> endings;
  bool calendar_extended = false;
  std::string unit = "week";
  std::vector<std::string> periods;
  std::int32_t days_per_week = 0;
  std::vector<std::string> weekday_names;
  std::int32_t start_weekday = 1;
  std::string tick = "turn";
  bool formula_v2 = false;

  /// 1-based position of the first spot / character with this ID, 0 when none.
  int FindSpot(std::string_view id) const;
  int FindCharacter(std::string_view id) const;
  /// The first stat / character with this ID, or null.
  const SimStat* LookupStat(std::string_view id) const;
  const SimCharacter* LookupCharacter(std::string_view id) const;

  bool operator==(const SimData&) const = default;
};

}  // namespace torvex
