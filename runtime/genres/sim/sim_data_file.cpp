/*
 * Turns the text of a sim settings file into a SimData, or stops at the first problem with one
 * message. ParseSimDataText walks the lines: a heading picks the current section and, for the
 * record kinds, appends a record; a "name = value" line then goes to the reader of that section,
 * which fills the settings or the newest record. SimReadMarks carries the calendar keys seen so
 * far from line to line. References between records wait for SimCheckAfterReading, after the last
 * line, since a section may name records that come further down.
 */
#include "runtime/genres/sim/sim_data_file.h"

#include <algorithm>

#include "platform/text.h"
#include "runtime/genres/sim/sim_values.h"

namespace torvex {

// Writes through the pointer, which must be set, and returns false so that a reader can report and
// leave in one return statement. A later call overwrites the earlier message.
bool SimLineContext::Fail(std::string_view message) const {
  *error = "設定ファイル " + std::to_string(line) + " 行目: " + std::string(message);
  return false;
}

// The local number hides the member of the same name, hence this->value for the text. The field is
// written only after the parse succeeds, so a bad number leaves the earlier value in place.
bool SimValueReader::ReadInt(std::int32_t& field) const {
  std::int32_t value = 0;
  if (!ParseSimInt(this->value, value)) {
    return context->Fail("数を書いてください: " + key + " = " + this->value);
  }
  field = value;
  return true;
}

// Parses into a local range for the same reason as ReadInt: a failed parse cannot leave half a
// range in the field.
bool SimValueReader::ReadRange(SimRange& field) const {
  SimRange range;
  if (!ParseSimRange(value, range)) {
    return context->Fail("数か幅（例 +2~4）を書いてください: " + key + " = " + value);
  }
  field = range;
  return true;
}

namespace {

// The section that the next key line belongs to. From kStat to kEnding it stands for the last
// record of the matching list; kNone holds until the first heading.
enum class SimSection { kNone, kCalendar, kUi, kDate, kBomb, kPhone, kStat, kCommand, kCharacter,
                        kSpot, kEvent, kEnding };

// weeks and turns fill the same SimData field, and so do the two per-month keys, so the data alone
// cannot show that both spellings were used. These flags can. extended ends up as
// SimData::calendar_extended.
struct SimReadMarks {
  bool weeks = false;
  bool turns = false;
  bool weeks_per_month = false;
  bool turns_per_month = false;
  bool extended = false;
};

// Takes 1 to 32 ASCII letters, digits or underscores: "haru_2" passes, "haru-2" does not. As a dot
// is not allowed, the part after "aff." in an effect target can be read as a whole ID.
bool IsSimId(std::string_view id) {
  if (id.empty() || id.size() > 32) return false;
  return std::all_of(id.begin(), id.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
  });
}

template <typename Record>
bool SimHasId(const std::vector<Record>& list, std::string_view id) {
  return std::any_of(list.begin(), list.end(), [&](const Record& r) { return r.id == id; });
}

// Appends a record with its defaults; false (with the message) for a bad or
// repeated ID or a full list.
template <typename Record>
bool SimOpenRecord(std::vector<Record>& list, const std::string& section, const std::string& id,
                   const SimLineContext& context) {
  // A heading without an ID, such as "[stat]", arrives with an empty one and fails here.
  if (!IsSimId(id)) return context.Fail("ID は英数字と _ で書いてください: [" + section + " " + id + "]");
  // IDs are unique within one list only; a stat and a spot may share one.
  if (SimHasId(list, id)) return context.Fail("同じ ID が 2 回あります: " + id);
  // Tested before the append, so the list never grows past the limit.
  if (list.size() >= kSimDataMaxRecords) return context.Fail("[" + section + "] が多すぎます");
  Record record;
  record.id = id;
  // Events and endings have no name member, so the line drops out for them. The other kinds show
  // their ID until a name key replaces it.
  if constexpr (requires { record.name; }) record.name = id;
  list.push_back(std::move(record));
  return true;
}

// Any number other than 0 counts as true; text such as "yes" is an error, not false.
bool SimReadFlag(const SimValueReader& reader, bool& field) {
  std::int32_t value = 0;
  if (!reader.ReadInt(value)) return false;
  field = value != 0;
  return true;
}

bool SimReadColor(const SimValueReader& reader, std::uint32_t& field) {
  if (!ParseSimColor(reader.value, field)) {
    return reader.context->Fail("色は #AARRGGBB で書いてください: " + reader.value);
  }
  return true;
}

bool SimReadEffects(const SimValueReader& reader, std::vector<SimEffect>& field) {
  std::string message;
  if (!ParseSimEffects(reader.value, field, message)) return reader.context->Fail(message);
  if (field.size() > kSimDataMaxListItems) return reader.context->Fail("増減が多すぎます");
  return true;
}

// Each branch stores its value and, where needed, sets its mark; the tests on the marks follow
// once for all keys.
bool SimReadCalendar(SimData& data, const SimValueReader& r, SimReadMarks& marks) {
  const std::string& key = r.key;
  const std::string& value = r.value;
  const SimLineContext& context = *r.context;
  bool ok = true;
  if (key == "weeks") {
    marks.weeks = true;
    ok = r.ReadInt(data.weeks);
  } else if (key == "turns") {
    marks.turns = marks.extended = true;
    // Turns share the weeks field, so the later limit of 1 to 5000 applies to them too, with a
    // message that says weeks.
    ok = r.ReadInt(data.weeks);
  } else if (key == "start_year") {
    ok = r.ReadInt(data.start_year);
  } else if (key == "start_month") {
    ok = r.ReadInt(data.start_month);
  } else if (key == "weeks_per_month") {
    marks.weeks_per_month = true;
    ok = r.ReadInt(data.weeks_per_month);
  } else if (key == "turns_per_month") {
    marks.turns_per_month = marks.extended = true;
    ok = r.ReadInt(data.weeks_per_month);
  } else if (key == "months_per_year") {
    ok = r.ReadInt(data.months_per_year);
  } else if (key == "start_grade") {
    ok = r.ReadInt(data.start_grade);
  } else if (key == "date_format") {
    data.date_format = value;
  } else if (key == "unit") {
    // Writing the key is enough to make the calendar extended, even with the default value "week".
    // The same goes for "formula = v1".
    marks.extended = true;
    std::string unit = LowerAsciiMove(value);
    if (unit != "week" && unit != "day" && unit != "turn") {
      return context.Fail("unit は week・day・turn のどれかで書いてください: " + value);
    }
    data.unit = std::move(unit);
  } else if (key == "periods") {
    marks.extended = true;
    std::vector<std::string> names = SplitTrimmed(value, ',');
    if (names.empty() || names.size() > 12) {
      return context.Fail("periods は時間帯の名前を「,」で区切って 1〜12 個書いてください: " + value);
    }
    data.periods = std::move(names);
  } else if (key == "days_per_week") {
    marks.extended = true;
    ok = r.ReadInt(data.days_per_week);
  } else if (key == "weekday_names") {
    marks.extended = true;
    std::vector<std::string> names = SplitTrimmed(value, ',');
    if (names.empty()) {
      return context.Fail("weekday_names は曜日の名前を「,」で区切って書いてください: " + value);
    }
    data.weekday_names = std::move(names);
  } else if (key == "start_weekday") {
    marks.extended = true;
    ok = r.ReadInt(data.start_weekday);
  } else if (key == "tick") {
    marks.extended = true;
    std::string tick = LowerAsciiMove(value);
    if (tick != "turn" && tick != "day" && tick != "week") {
      return context.Fail("tick は turn・day・week のどれかで書いてください: " + value);
    }
    data.tick = std::move(tick);
  } else if (key == "formula") {
    marks.extended = true;
    const std::string formula = LowerAsciiMove(value);
    if (formula != "v1" && formula != "v2") {
      return context.Fail("formula は v1 か v2 で書いてください: " + value);
    }
    data.formula_v2 = formula == "v2";
  } else {
    return context.Fail("[calendar] に無い項目です: " + key);
  }
  // A bad number is reported before a clash of keys, since its message is already stored and a
  // second Fail would replace it.
  if (!ok) return false;
  // The marks last for the whole text, so the clash is found at whichever key comes second, even
  // under a repeated [calendar] heading. Writing weeks twice is no clash; the last value counts.
  if (marks.weeks && marks.turns) {
    return context.Fail("weeks と turns は同じ意味です。片方だけ書いてください");
  }
  if (marks.weeks_per_month && marks.turns_per_month) {
    return context.Fail("weeks_per_month と turns_per_month は同じ意味です。片方だけ書いてください");
  }
  return true;
}

bool SimReadUi(SimData& data, const SimValueReader& r) {
  const std::string& key = r.key;
  if (key == "title") {
    data.title = r.value;
  } else if (key == "planner_bg") {
    data.planner_bg = r.value;
  } else if (key == "status_bg") {
    data.status_bg = r.value;
  } else if (key == "button") {
    data.button = r.value;
  } else if (key == "small_button") {
    data.small_button = r.value;
  } else if (key == "sick_text") {
    data.sick_text = r.value;
  } else if (key == "text_color") {
    return SimReadColor(r, data.text_color);
  } else if (key == "up_color" || key == "down_color") {
    // These two colours stay text, unlike text_color. The parse only proves that the digits are
    // good and its number is dropped; the length and "#" tests keep out forms with alpha, so
    // "#80FF7EB0" fails.
    std::uint32_t ignored = 0;
    if (r.value.size() != 7 || r.value[0] != '#' || !ParseSimColor(r.value, ignored)) {
      return r.context->Fail("色は #RRGGBB で書いてください: " + r.value);
    }
    (key == "up_color" ? data.up_color : data.down_color) = r.value;
  } else {
    return r.context->Fail("[ui] に無い項目です: " + key);
  }
  return true;
}

// Only the form of each value is tested here. Ranges and spot names are left to SimCheckCharacter,
// when all spots are known.
bool SimReadCharacter(SimCharacter& c, const SimValueReader& r) {
  const std::string& key = r.key;
  if (key == "name") {
    c.name = r.value;
  } else if (key == "meet") {
    c.meet = r.value;
  } else if (key == "date") {
    c.date = r.value;
  } else if (key == "walk") {
    c.walk = r.value;
  } else if (key == "phone") {
    c.phone = r.value;
  } else if (key == "appear") {
    c.appear = r.value;
  } else if (key == "walk_when") {
    c.walk_when = r.value;
  } else if (key == "affection") {
    return r.ReadInt(c.affection);
  } else if (key == "max") {
    return r.ReadInt(c.max);
  } else if (key == "walk_chance") {
    return r.ReadInt(c.walk_chance);
  } else if (key == "spots") {
    std::string message;
    if (!ParseSpotReactions(r.value, c.spots, message)) return r.context->Fail(message);
    if (c.spots.size() > kSimDataMaxListItems) return r.context->Fail("spots が多すぎます");
  } else if (key == "spot_default") {
    return r.ReadRange(c.spot_default);
  } else if (key == "bomb_weeks") {
    return r.ReadInt(c.bomb_weeks);
  } else if (key == "bomb_explode") {
    return r.ReadInt(c.bomb_explode);
  } else if (key == "bomb_damage") {
    return r.ReadInt(c.bomb_damage);
  } else if (key == "bomb_min") {
    return r.ReadInt(c.bomb_min);
  } else if (key == "heart") {
    // Any of the four heart keys switches the heart value on, so writing only heart_max is enough
    // and heart then starts at its default of 0.
    c.has_heart = true;
    return r.ReadInt(c.heart);
  } else if (key == "heart_max") {
    c.has_heart = true;
    return r.ReadInt(c.heart_max);
  } else if (key == "date_heart") {
    c.has_heart = true;
    return r.ReadRange(c.date_heart);
  } else if (key == "heart_weekly") {
    c.has_heart = true;
    c.heart_weekly = r.value;
  } else {
    return r.context->Fail("[character] に無い項目です: " + key);
  }
  return true;
}

bool SimReadEvent(SimEvent& e, const SimValueReader& r) {
  const std::string& key = r.key;
  if (key == "when") {
    e.when = r.value;
  } else if (key == "label") {
    e.label = r.value;
  } else if (key == "once") {
    return SimReadFlag(r, e.once);
  } else if (key == "chance") {
    return r.ReadInt(e.chance);
  } else if (key == "week") {
    const std::vector<std::string> pieces = SplitTrimmed(r.value, ',');
    // Repeated week keys add to the list, so the limit counts the weeks already stored plus the
    // new ones, and is tested before the first is added.
    if (e.weeks.size() + pieces.size() > kSimDataMaxListItems) {
      return r.context->Fail("week が多すぎます");
    }
    for (const std::string& piece : pieces) {
      std::int32_t week = 0;
      if (!ParseSimInt(piece, week)) {
        return r.context->Fail("week は数を「,」で区切って書いてください: " + r.value);
      }
      e.weeks.push_back(week);
    }
  } else if (key == "date") {
    if (!ParseMonthWeekList(r.value, e.dates) || e.dates.size() > kSimDataMaxListItems) {
      return r.context->Fail("date は「月/週」を「,」で区切って書いてください: " + r.value);
    }
  } else {
    return r.context->Fail("[event] に無い項目です: " + key);
  }
  return true;
}

// Routes one key by the current section. An unknown key is an error in all sections, so a misspelt
// one stops the read instead of leaving a default unnoticed.
bool SimReadKey(SimData& data, SimSection section, const SimValueReader& r, SimReadMarks& marks) {
  const std::string& key = r.key;
  const SimLineContext& context = *r.context;
  switch (section) {
    case SimSection::kNone:
      return context.Fail("最初に [calendar] などの見出しを書いてください");
    case SimSection::kCalendar:
      return SimReadCalendar(data, r, marks);
    case SimSection::kUi:
      return SimReadUi(data, r);
    case SimSection::kDate:
      if (key == "label") {
        data.date_label = r.value;
        return true;
      }
      if (key == "effect") return SimReadEffects(r, data.date_effects);
      return context.Fail("[date] に無い項目です: " + key);
    case SimSection::kBomb:
      if (key == "label") {
        data.bomb_label = r.value;
        return true;
      }
      return context.Fail("[bomb] に無い項目です: " + key);
    case SimSection::kPhone:
      if (key == "label") {
        data.phone_label = r.value;
      } else if (key == "button") {
        data.phone_button = r.value;
      } else if (key == "when") {
        data.phone_when = r.value;
      } else if (key == "aff") {
        return r.ReadRange(data.phone_aff);
      } else if (key == "heart") {
        return r.ReadRange(data.phone_heart);
      } else {
        return context.Fail("[phone] に無い項目です: " + key);
      }
      return true;
    case SimSection::kStat: {
      // The list has a record here: the section becomes kStat only in SimReadHeading, which opens
      // a record in the same step, and a failed opening ends the read. The back() calls in the
      // cases below rest on the same rule.
      SimStat& s = data.stats.back();
      if (key == "name") {
        s.name = r.value;
        return true;
      }
      if (key == "min") return r.ReadInt(s.min);
      if (key == "max") return r.ReadInt(s.max);
      if (key == "init") return r.ReadInt(s.init);
      if (key == "stress") return SimReadFlag(r, s.stress);
      if (key == "color") return SimReadColor(r, s.color);
      return context.Fail("[stat] に無い項目です: " + key);
    }
    case SimSection::kCommand: {
      SimCommand& c = data.commands.back();
      if (key == "name") {
        c.name = r.value;
      } else if (key == "when") {
        c.when = r.value;
      } else if (key == "label") {
        c.label = r.value;
      } else if (key == "effect") {
        return SimReadEffects(r, c.effects);
      } else if (key == "sick_ok") {
        return SimReadFlag(r, c.sick_ok);
      } else {
        return context.Fail("[command] に無い項目です: " + key);
      }
      return true;
    }
    case SimSection::kCharacter:
      return SimReadCharacter(data.characters.back(), r);
    case SimSection::kSpot:
      if (key == "name") {
        data.spots.back().name = r.value;
        return true;
      }
      return context.Fail("[spot] に無い項目です: " + key);
    case SimSection::kEvent:
      return SimReadEvent(data.events.back(), r);
    case SimSection::kEnding: {
      SimEnding& e = data.endings.back();
      if (key == "when") {
        e.when = r.value;
      } else if (key == "label") {
        e.label = r.value;
      } else {
        return context.Fail("[ending] に無い項目です: " + key);
      }
      return true;
    }
  }
  // Each case above returns, so only a value outside the enum could get here.
  return false;
}

// Sets the section for the key lines that follow. Text after the "]" is ignored, and so are words
// after the second.
bool SimReadHeading(SimData& data, const std::string& line, SimSection& section,
                    const SimLineContext& context) {
  const std::size_t close = line.find(']');
  if (close == std::string::npos) return context.Fail("見出しの「]」がありません");
  const std::vector<std::string> words =
      SplitTrimmed(std::string_view(line).substr(1, close - 1), ' ');
  // The section word is matched in lower case, while the ID keeps its case: "[Stat HP]" opens the
  // stat "HP", which differs from "hp".
  const std::string name = words.empty() ? std::string() : LowerAsciiMove(words[0]);
  const std::string id = words.size() < 2 ? std::string() : words[1];
  if (name == "calendar") {
    section = SimSection::kCalendar;
  } else if (name == "ui") {
    section = SimSection::kUi;
  } else if (name == "date") {
    section = SimSection::kDate;
  } else if (name == "bomb") {
    section = SimSection::kBomb;
  } else if (name == "phone") {
    section = SimSection::kPhone;
    // The heading alone enables the phone; no key is needed below it.
    data.phone_enabled = true;
  } else if (name == "stat") {
    section = SimSection::kStat;
    return SimOpenRecord(data.stats, name, id, context);
  } else if (name == "command") {
    section = SimSection::kCommand;
    return SimOpenRecord(data.commands, name, id, context);
  } else if (name == "character") {
    section = SimSection::kCharacter;
    return SimOpenRecord(data.characters, name, id, context);
  } else if (name == "spot") {
    section = SimSection::kSpot;
    return SimOpenRecord(data.spots, name, id, context);
  } else if (name == "event") {
    section = SimSection::kEvent;
    return SimOpenRecord(data.events, name, id, context);
  } else if (name == "ending") {
    section = SimSection::kEnding;
    return SimOpenRecord(data.endings, name, id, context);
  } else {
    return context.Fail("知らない見出しです: [" + name + "]");
  }
  return true;
}

// Returns true only when no rule is broken; the first broken one sets the error. heart_max is
// tested even for a character without a heart value, where its default of 100 passes.
bool SimCheckCharacter(const SimData& data, const SimCharacter& c, std::string& error) {
  const std::string head = "[character " + c.id + "] ";
  if (c.max < 1) {
    error = head + "max は 1 以上にしてください";
  } else if (c.heart_max < 1) {
    error = head + "heart_max は 1 以上にしてください";
  } else if (c.walk_chance < 0 || c.walk_chance > 100) {
    // The default chance is 0, so a walk label without walk_chance could never come up. The writer
    // is told instead.
    error = head + "walk_chance は 0〜100 にしてください";
  } else if (!c.walk.empty() && c.walk_chance == 0) {
    error = head + "walk を書いたときは walk_chance（起きる確率 %）も書いてください";
  } else {
    for (const SimSpotReaction& reaction : c.spots) {
      if (data.FindSpot(reaction.spot) == 0) {
        error = head + "spots に無いデート先があります: " + reaction.spot;
        return false;
      }
    }
    return true;
  }
  return false;
}

// Targets with these prefixes are not stats, so the command check does not look them up in the
// stat list. A bare "hp" has no prefix and must name a stat.
bool SimIsFreeTarget(std::string_view target) {
  return target.starts_with("aff.") || target.starts_with("heart.") || target.starts_with("var.");
}

// Rules that need the whole text. It also changes data: it clamps each stat's init, fills in
// days_per_week and sets calendar_extended. The error must come in empty, because the chain of
// count checks tells failure by its text.
bool SimCheckAfterReading(SimData& data, const SimReadMarks& marks, std::string& error) {
  if (data.weeks < 1 || data.weeks > 5000) {
    error = "[calendar] weeks は 1〜5000 にしてください";
    return false;
  }
  if (data.weeks_per_month < 1 || data.months_per_year < 1) {
    error = "[calendar] weeks_per_month / months_per_year は 1 以上にしてください";
    return false;
  }
  // The default start_month of 4 is tested too: with "months_per_year = 3" and no start_month the
  // text fails, because 4 is above 3.
  if (data.start_month < 1 || data.start_month > data.months_per_year) {
    error = "[calendar] start_month が範囲外です";
    return false;
  }
  if (data.stats.empty()) error = "[stat] が 1 つもありません";
  else if (data.commands.empty()) error = "[command] が 1 つもありません";
  else if (data.stats.size() > 10) error = "[stat] は 10 個までです";
  else if (data.commands.size() > 16) error = "[command] は 16 個までです";
  else if (data.characters.size() > 8) error = "[character] は 8 人までです";
  else if (data.spots.size() > 10) error = "[spot] は 10 個までです";
  if (!error.empty()) return false;
  // The max test has to come first, as std::clamp needs a lower bound that is not above the upper
  // one. With 0 to 100, an init of 150 becomes 100 without a message.
  for (SimStat& stat : data.stats) {
    if (stat.max <= stat.min) {
      error = "[stat " + stat.id + "] max は min より大きくしてください";
      return false;
    }
    stat.init = std::clamp(stat.init, stat.min, stat.max);
  }
  for (const SimCharacter& c : data.characters) {
    if (!SimCheckCharacter(data, c, error)) return false;
  }
  // Tested here and not at the date key, because [calendar] may follow the event. With 4 weeks per
  // month, "4/5" is outside.
  for (const SimEvent& e : data.events) {
    for (const SimMonthWeek& d : e.dates) {
      if (d.month < 1 || d.month > data.months_per_year || d.week < 1 ||
          d.week > data.weeks_per_month) {
        error = "[event " + e.id + "] date の月か週が暦の外です: " + std::to_string(d.month) + "/" +
                std::to_string(d.week);
        return false;
      }
    }
  }
  for (const SimCommand& c : data.commands) {
    for (const SimEffect& effect : c.effects) {
      if (!SimIsFreeTarget(effect.target) && data.LookupStat(effect.target) == nullptr) {
        error = "[command " + c.id + "] effect に無い能力があります: " + effect.target;
        return false;
      }
    }
  }
  for (const SimEffect& effect : data.date_effects) {
    const std::string& target = effect.target;
    // Nothing in the settings declares variables, so there is no list to test a "var." name
    // against.
    if (target.starts_with("var.")) continue;
    if (target.starts_with("aff.") || target.starts_with("heart.")) {
      // The prefix test above guarantees a dot. "aff.haru" is looked up as the character "haru".
      if (data.FindCharacter(std::string_view(target).substr(target.find('.') + 1)) == 0) {
        error = "[date] effect に無い人物があります: " + target;
        return false;
      }
    } else if (data.LookupStat(target) == nullptr) {
      error = "[date] effect に無い能力があります: " + target;
      return false;
    }
  }
  // Without an extended key the weekday fields still hold their defaults, so there is nothing to
  // test.
  if (marks.extended) {
    if (!data.weekday_names.empty()) {
      const auto count = static_cast<std::int32_t>(data.weekday_names.size());
      // A count of 0 means not given, so seven names alone make a seven-day week. Seven names with
      // "days_per_week = 5" fail the next test.
      if (data.days_per_week == 0) data.days_per_week = count;
      if (data.days_per_week != count) {
        error = "[calendar] weekday_names の数が days_per_week と違います";
        return false;
      }
    }
    if (data.days_per_week < 0 || data.days_per_week > 14) {
      error = "[calendar] days_per_week は 0〜14 にしてください";
      return false;
    }
    // With 0 days per week there are no weekdays, and start_weekday is left untested.
    if (data.days_per_week > 0 &&
        (data.start_weekday < 1 || data.start_weekday > data.days_per_week)) {
      error = "[calendar] start_weekday は 1〜days_per_week にしてください";
      return false;
    }
    if (data.tick == "week" && data.days_per_week == 0) {
      error = "[calendar] tick = week は days_per_week（曜日）を書いたときだけ使えます";
      return false;
    }
    data.calendar_extended = true;
  }
  return true;
}

}  // namespace

// On false, error holds the one message and data may be partly filled, so the caller must not use
// it. On true, error is left as it was.
bool ParseSimDataText(SimData& data, std::string_view text, std::string& error) {
  // Resets everything first, so nothing from an earlier read survives, even when the text is
  // refused for its size.
  data = SimData();
  std::string message;
  // Every reader writes to message through this context. It is still empty after a full pass,
  // because a failed line returns at once; SimCheckAfterReading depends on that.
  SimLineContext context{&message, 0};
  if (text.size() > kSimDataMaxBytes) {
    error = "設定ファイルが大きすぎます（" + std::to_string(kSimDataMaxBytes) + " バイトまで）";
    return false;
  }
  SimSection section = SimSection::kNone;
  SimReadMarks marks;
  std::size_t start = 0;
  // "<=" gives the text after the last newline its own pass, even when it is empty. The loop ends
  // because a last line sets start to one past the size.
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view raw = text.substr(start, end - start);
    start = end + 1;
    // Counted before any line is skipped, so blank and comment lines keep the reported numbers in
    // step with the file.
    ++context.line;
    // A byte order mark would otherwise stick to the first heading, which would then no longer
    // start with "[".
    if (context.line == 1 && raw.starts_with("\xEF\xBB\xBF")) raw.remove_prefix(3);
    // Runs before comments are cut, so bad bytes inside a comment also stop the read.
    if (!IsValidUtf8(raw)) {
      context.Fail("UTF-8 として読めない文字があります");
      error = message;
      return false;
    }
    // Cuts at the first "//" anywhere in the line, so no value can contain one.
    const std::size_t comment = raw.find("//");
    if (comment != std::string_view::npos) raw = raw.substr(0, comment);
    const std::string line = TrimBlanksWide(raw);
    // ";" and "#" mark a comment only at the start of a line, so "text_color = #FF3A2E4A" keeps
    // its value.
    if (line.empty() || line[0] == ';' || line[0] == '#') continue;
    bool ok = true;
    if (line[0] == '[') {
      ok = SimReadHeading(data, line, section, context);
    } else {
      // Splits at the first "=", so the value may hold more of them: "when = a == 1" gives the key
      // "when" and the value "a == 1". Only the key is put in lower case.
      const std::size_t equals = line.find('=');
      if (equals == std::string::npos) {
        ok = context.Fail("「名前 = 値」の形で書いてください: " + line);
      } else {
        SimValueReader reader{LowerAsciiMove(TrimBlanksWide(std::string_view(line).substr(0, equals))),
                              TrimBlanksWide(std::string_view(line).substr(equals + 1)), &context};
        ok = SimReadKey(data, section, reader, marks);
      }
    }
    if (!ok) {
      error = message;
      return false;
    }
  }
  if (!SimCheckAfterReading(data, marks, message)) {
    error = message;
    return false;
  }
  return true;
}

}  // namespace torvex
