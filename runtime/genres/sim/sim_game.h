// The sim mode's one game: the loaded definition and the name it was loaded
// under, the note of that name in the scenario variables (so a saved game
// finds its definition again) and the random source and log that every
// SimRules context uses. The layers above install the file reader and the
// screen removal through SimGameHost. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "runtime/game2d/tables/data_table.h"
#include "runtime/genres/sim/sim_data.h"
#include "runtime/genres/sim/sim_rules.h"
#include "runtime/genres/sim/sim_screens.h"

namespace torvex::sim {

/// What the game needs from the layers above it.
/// The longest sim data file or table read (the table files' cap): a
/// longer one is refused unread.
inline constexpr std::uint64_t kMaxSimFileBytes = kMaxTableFileBytes;

struct SimGameHost {
  /// A data text by its path below the script folder, without extension
  /// (both script extensions tried), of at most kMaxSimFileBytes; false
  /// when neither reads.
  std::function<bool(const std::string& path, std::string* text)> read_text;
  /// Removes a screen definition, closing it first when it is shown.
  std::function<void(const std::string& name)> destroy_screen;
  /// False when the data file of that name would be read from outside the
  /// game's data folder (a link leading out).
  std::function<bool(const std::string& path)> inside_data;
  /// The screen registry and its modal show; without it nothing is shown.
  ISimScreens* screens = nullptr;
};

/// Draws from the engine's random service (seeded under the frame clock).
class SimEngineRandom final : public ISimRandom {
 public:
  int NextInt(int lo, int hi) override;
};

/// Writes every text unchanged to the debug output.
class SimEngineLog final : public ISimLog {
 public:
  void Print(const std::string& text) override;
};

/// The longest definition name the variables can note.
inline constexpr std::size_t kSimNoteMaxBytes = 120;

/// The name noted in sim_file_n and sim_file_<i>; empty when the length is
/// outside 1..120 or a byte below 32 comes out.
std::string ReadNotedDataFile(const SimVars& vars);

/// True for a noted name that stays inside the game data: not absolute, no
/// drive or "..", no backslash-rooted path. Table names always pass.
bool IsConfinedSimDataName(const std::string& name);

class SimGame final {
 public:
  /// The process's game, created on first use.
  static SimGame& Instance();

  SimGame(ISimRandom& random, ISimLog& log) : m_random(random), m_log(log) {}

  void SetHost(SimGameHost host) { m_host = std::move(host); }

  /// Loads the definition `name` (a text file, or "table:" and a table
  /// prefix) unless it is the one loaded; false with the error, the previous
  /// definition kept.
  bool Load(const std::string& name, std::string* error);
  /// Re-reads the definition a loaded save notes; false when none is
  /// loaded afterwards.
  bool EnsureLoaded(SimVars& vars, std::string* error);
  /// Notes the loaded name in the variables (at most 120 bytes).
  void NoteDataFile(SimVars& vars) const;

  /// The rules context of one operation.
  SimRules MakeRules() const { return SimRules(m_data, m_random, m_log); }

  /// Shows the weekly planner until a command or a date is chosen and
  /// applies it: the command's 1-based index, 100 for a date, 0 when the
  /// planner could not be shown or a quit was requested.
  int RunPlanner(SimVars& vars);
  /// Fills "simplan" from the variables.
  void RefreshPlanner(const SimVars& vars);
  /// Shows the status screen until it is closed.
  void ShowStatus(SimVars& vars);
  /// Fills "simstatus" from the variables.
  void RefreshStatus(const SimVars& vars);
  /// The character rows of "simstatus" or "simdatechr".
  void RefreshCharacterRows(const std::string& screen, const SimVars& vars);
  /// The affection word and numbers of a character, "まだ出会っていない"
  /// before the first meeting.
  std::string CharacterLine(const SimVars& vars, const SimCharacter& character) const;
  /// The partner choice on "simdatechr": the chosen ID, empty when cancelled.
  std::string PickCharacter(const SimVars& vars, const std::string& headline, const std::string& info);
  /// The spot choice on "simdatespt": the chosen ID, empty when cancelled.
  std::string PickSpot(const SimVars& vars, const SimCharacter& character);
  /// A phone call to a met character (the caller checked CanPhone).
  void PhoneCall(SimVars& vars, const SimCharacter& character);
  /// The result text of the turn's last choice; empty when there is none.
  std::string ResultMessage(const SimVars& vars);
  /// Defines the four sim screens from the definition, once per definition.
  void BuildScreens();

  bool loaded() const { return m_loaded; }
  const std::string& name() const { return m_name; }
  const SimData& data() const { return m_data; }
  /// Set once the sim screens are defined (BuildScreens).
  void MarkScreensBuilt() { m_screens_built = true; }
  bool screens_built() const { return m_screens_built; }

 private:
  bool ReadDefinition(const std::string& name, SimData* data, std::string* error) const;
  void LogFindings() const;
  void AddStatRows(const std::string& screen);
  void AddCharacterRows(const std::string& screen);
  void RefreshStatRows(const std::string& screen, const SimVars& vars);
  int CarryOutCommand(SimVars& vars, int index);
  void CarryOutDate(SimVars& vars, const SimCharacter& partner, const std::string& spot);
  /// The answer of a shown screen; empty when it did not come up.
  std::string ShowSimScreen(const std::string& screen, bool* shown = nullptr);

  ISimRandom& m_random;
  ISimLog& m_log;
  SimGameHost m_host;
  bool m_loaded = false;
  bool m_screens_built = false;
  std::string m_name;
  SimData m_data;
};

}  // namespace torvex::sim
