/*
 * Keeps the one loaded sim definition and ties it to a save. Load reads a definition from tables
 * or from a text file, replaces the current one only on success, drops screens built from the old
 * one and logs findings about the new. NoteDataFile packs the definition's name into game
 * variables, and EnsureLoaded unpacks it through ReadNotedDataFile, checks it and loads that
 * definition when it is not the current one.
 */
#include "runtime/genres/sim/sim_game.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "platform/debug_output.h"
#include "platform/text.h"
#include "runtime/core/engine_random.h"
#include "runtime/core/log_excerpt.h"
#include "runtime/genres/sim/sim_data_file.h"
#include "runtime/genres/sim/sim_tables.h"

namespace torvex::sim {

namespace {

constexpr const char* kSimNotLoaded = "先に sim_load で設定ファイルを読んでください";

// The screens the planner defines from a definition.
constexpr const char* kSimScreens[] = {"simplan", "simstatus", "simdatechr", "simdatespt"};

// One condition text of the definition and the label its finding names.
struct SimGameCondition {
  std::string label;
  // Points into the SimData it was collected from, so the list must not outlive or span a change
  // of that data.
  const std::string* text;
};

std::vector<SimGameCondition> SimGameConditions(const SimData& data) {
  std::vector<SimGameCondition> list;
  for (const SimCommand& command : data.commands) list.push_back({"[command " + command.id + "] when", &command.when});
  for (const SimCharacter& character : data.characters) {
    list.push_back({"[character " + character.id + "] appear", &character.appear});
    list.push_back({"[character " + character.id + "] heart_weekly", &character.heart_weekly});
    list.push_back({"[character " + character.id + "] walk_when", &character.walk_when});
  }
  for (const SimEvent& event : data.events) list.push_back({"[event " + event.id + "] when", &event.when});
  for (const SimEnding& ending : data.endings) list.push_back({"[ending " + ending.id + "] when", &ending.when});
  list.push_back({"[phone] when", &data.phone_when});
  return list;
}

}  // namespace

int SimEngineRandom::NextInt(int lo, int hi) { return GetEngineRandom().NextInt(lo, hi); }

void SimEngineLog::Print(const std::string& text) { DebugOut(text); }

// Undoes the packing of NoteDataFile: three bytes per variable, highest first. "abcd" is stored as
// length 4 with chunks 0x616263 and 0x640000. An unusable note gives an empty name, which
// EnsureLoaded treats as no note.
std::string ReadNotedDataFile(const SimVars& vars) {
  const int length = GetVarOr(vars, "sim_file_n", 0);
  // The range check comes before the loop, so a damaged length cannot make it build an oversized
  // name.
  if (length < 1 || length > static_cast<int>(kSimNoteMaxBytes)) return std::string();
  std::string name;
  for (int i = 0; 3 * i < length; ++i) {
    const auto chunk = static_cast<std::uint32_t>(GetVarOr(vars, "sim_file_" + std::to_string(i), 0));
    for (const int shift : {16, 8, 0}) {
      // The length, not the chunk, ends the name: this drops the zero padding of the last chunk.
      if (static_cast<int>(name.size()) < length) name.push_back(static_cast<char>((chunk >> shift) & 0xffu));
    }
  }
  // A missing chunk variable reads as 0 and yields zero bytes, which reject the whole name here.
  // The unsigned cast keeps bytes above 127, as in Japanese names, from counting as negative and
  // so as control characters.
  const bool control = std::any_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 32; });
  return control ? std::string() : name;
}

// Judges the spelling only; EnsureLoaded also asks the host's inside_data when it is set. Table
// names are decided by IsSimTableName alone. For others, ".." is refused anywhere, so "a..b" fails
// as well.
bool IsConfinedSimDataName(const std::string& name) {
  std::string prefix;
  if (IsSimTableName(name, &prefix)) return true;
  if (name.empty() || name.front() == '/' || name.front() == '\\') return false;
  if (name.find(':') != std::string::npos) return false;
  return name.find("..") == std::string::npos;
}

SimGame& SimGame::Instance() {
  static SimEngineRandom random;
  static SimEngineLog log;
  // The game is constructed after the random source and log it is given, so it is destroyed before
  // them.
  static SimGame game(random, log);
  return game;
}

// On false `data` may be partly filled, which is why Load passes a fresh object. `error` gets just
// the first table problem; the log gets them all.
bool SimGame::ReadDefinition(const std::string& name, SimData* data, std::string* error) const {
  std::string prefix;
  if (IsSimTableName(name, &prefix)) {
    std::vector<rpg::TableProblem> problems, notes;
    const SimTableReader reader = [this](const std::string& path, std::string* text) {
      // An unset host callback counts as a failed read instead of being called.
      return m_host.read_text && m_host.read_text(path, text);
    };
    const bool loaded = LoadSimTables(prefix, reader, data, &problems, &notes);
    for (const rpg::TableProblem& note : notes) {
      m_log.Print(FormatSimText("[Sim] 表の注意: %s\n", note.Format().c_str()));
    }
    if (loaded) return true;
    for (const rpg::TableProblem& problem : problems) {
      m_log.Print(FormatSimText("[Sim] 表の間違い: %s\n", problem.Format().c_str()));
    }
    *error = name + ": " + (problems.empty() ? std::string("表を読めません") : problems.front().Format());
    return false;
  }
  std::string text;
  if (!m_host.read_text || !m_host.read_text(name, &text)) {
    *error = "設定ファイルを開けません: " + name + "（data0/" + name + ".tsf か .txt）";
    return false;
  }
  std::string parse_error;
  if (!ParseSimDataText(*data, text, parse_error)) {
    *error = name + ": " + parse_error;
    return false;
  }
  return true;
}

bool SimGame::Load(const std::string& name, std::string* error) {
  // Loading the current name again is a no-op: nothing is read, and the screens stay.
  if (m_loaded && m_name == name) return true;
  SimData fresh;
  if (!ReadDefinition(name, &fresh, error)) return false;
  // Reached only after a complete read, so a failed load leaves the previous definition, name and
  // screens in place.
  m_data = std::move(fresh);
  m_name = name;
  m_loaded = true;
  if (m_screens_built) {
    for (const char* screen : kSimScreens) {
      if (m_host.destroy_screen) m_host.destroy_screen(screen);
    }
    m_screens_built = false;
  }
  const SimRules rules = MakeRules();
  m_log.Print(FormatSimText("[Sim] 設定を読んだ: %s（能力 %zu・予定 %zu・人物 %zu・デート先 %zu・行事 %zu・結末 %zu・%d %s）\n",
                            name.c_str(), m_data.stats.size(), m_data.commands.size(), m_data.characters.size(),
                            m_data.spots.size(), m_data.events.size(), m_data.endings.size(),
                            rules.RemainingUnits(1), rules.UnitName().c_str()));
  LogFindings();
  return true;
}

// Findings of a loaded definition; none of them fails the load.
void SimGame::LogFindings() const {
  const SimRules rules = MakeRules();
  const SimVarMap empty;
  for (const SimGameCondition& condition : SimGameConditions(m_data)) {
    if (TrimBlanksWide(*condition.text).empty()) continue;
    int value = 0;
    std::string error;
    // Only success matters, not the value: the variables are empty and rand draws nothing, so the
    // check leaves the random sequence alone. In v1 every operand is evaluated, so an unknown name
    // to the right of "||" is found too.
    if (rules.Evaluate(empty, *condition.text, &value, &error, true)) continue;
    // Quoted in part, so that the line keeps its reason and its line feed.
    m_log.Print(FormatSimText("[Sim] 設定の条件式を読めません（%s）: %s — %s\n", condition.label.c_str(),
                              LogExcerpt(*condition.text).c_str(), LogExcerpt(error).c_str()));
  }
  // Sickness counts down only at a turn end, and a sick player can choose
  // only sick_ok commands: without one the turn could never end.
  const bool stress = std::any_of(m_data.stats.begin(), m_data.stats.end(), [](const SimStat& s) { return s.stress; });
  const bool sick_ok = std::any_of(m_data.commands.begin(), m_data.commands.end(),
                                   [](const SimCommand& c) { return c.sick_ok; });
  if (stress && !sick_ok) {
    m_log.Print(FormatSimText(
        "[Sim] 設定の注意（%s）: ストレスの能力があるのに sick_ok の予定がありません。寝込むと週を終えられなくなります"
        "（休む予定に sick_ok = 1 を書いてください）\n",
        m_name.c_str()));
  }
}

// The noted name takes priority over whatever is loaded. A refused name is logged and the current
// definition, if any, stays in use.
bool SimGame::EnsureLoaded(SimVars& vars, std::string* error) {
  const std::string noted = ReadNotedDataFile(vars);
  if (!noted.empty() && !(m_loaded && m_name == noted)) {
    const bool confined = IsConfinedSimDataName(noted) && (!m_host.inside_data || m_host.inside_data(noted));
    if (!confined) {
      m_log.Print(FormatSimText("[Sim] セーブに控えた設定ファイルの名前はデータの外を指すので使いません: %s\n",
                                noted.c_str()));
    } else {
      // A failed reload ends here even when another definition is loaded, so the save does not go
      // on with a different one.
      if (!Load(noted, error)) return false;
      m_log.Print(FormatSimText("[Sim] セーブに控えた設定を読み直した: %s\n", noted.c_str()));
    }
  }
  if (m_loaded) return true;
  *error = kSimNotLoaded;
  return false;
}

void SimGame::NoteDataFile(SimVars& vars) const {
  if (!m_loaded || m_name.empty()) return;
  if (m_name.size() > kSimNoteMaxBytes) {
    m_log.Print(FormatSimText("[Sim] 設定ファイルの名前が長すぎてセーブに控えられません（%d バイトまで）: %s\n",
                              static_cast<int>(kSimNoteMaxBytes), m_name.c_str()));
    return;
  }
  // The length is stored because the last chunk may be padded. Chunks left from a longer earlier
  // name do no harm, as the reader stops at the length.
  vars.Set("sim_file_n", static_cast<std::int32_t>(m_name.size()));
  for (std::size_t i = 0; 3 * i < m_name.size(); ++i) {
    std::uint32_t chunk = 0;
    for (std::size_t k = 0; k < 3; ++k) {
      const std::size_t at = 3 * i + k;
      const std::uint32_t byte = at < m_name.size() ? static_cast<unsigned char>(m_name[at]) : 0u;
      // The shifts are 16, 8 and 0, so a chunk stays below 2^24 and never turns negative as an
      // int32.
      chunk |= byte << (16 - 8 * k);
    }
    vars.Set("sim_file_" + std::to_string(i), static_cast<std::int32_t>(chunk));
  }
}

}  // namespace torvex::sim
