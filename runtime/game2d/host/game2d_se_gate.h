// The gate between the 2D modes' sound requests and the engine's
// sound-effect player: per sound name a minimum interval between plays, a
// limit of plays in one instant and of voices sounding at once, and over
// all names at most 12 voices, the lowest priority giving way. Voices end
// by the clock (the effect's length, else the rule's duration); the player
// is never asked. A bare name (no folder, no extension: the sounds the
// modes play by themselves, "land", "step", "decide" and the like) that the
// game has no sound for is not played, and told once in one line for all
// such names. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace torvex {
namespace game2d {
class IGame2DSePlayer;
}

/// How the gate treats the plays of one sound name.
struct Game2DSeGateRule {
  /// Least ms between plays in different instants; 0 or less: none.
  std::int32_t intervalMs = 50;
  /// Most voices of the name sounding at once; 0 or less: no limit.
  std::int32_t sameNameLimit = 4;
  /// Seconds a voice counts when the effect's length is unknown.
  float duration = 0.3f;
  /// Priority (0..255) of requests that give none.
  std::int32_t priority = 64;
  /// Most plays with exactly the same clock value; below 1 counts as 1.
  std::int32_t perInstantLimit = 1;
};

class Game2DSeGate {
 public:
  static constexpr std::int32_t kMaxVoices = 12;

  /// The player voices start on; null: every request is refused.
  void SetPlayer(game2d::IGame2DSePlayer* player) { m_player = player; }
  game2d::IGame2DSePlayer* Player() const { return m_player; }

  /// Starts a voice of the name at `clock` seconds when the rules allow it;
  /// a negative priority takes the rule's, others are kept to 0..255. A
  /// refusal answers false and is silent.
  bool Play(const std::string& name, double clock, std::int32_t priority, float volume, float pan);
  /// Play with the rule's priority.
  bool PlayDefault(const std::string& name, double clock, float volume, float pan) {
    return Play(name, clock, -1, volume, pan);
  }
  /// Defines the name's file on the player and notes the effect's length;
  /// false without a player or when the player refuses (length unknown).
  bool Define(const std::string& name, const std::string& file);
  /// The name's own rule, replacing an earlier one.
  void SetNamed(const std::string& name, const Game2DSeGateRule& rule);
  /// The rule of every name without one of its own.
  void SetDefaultRule(const Game2DSeGateRule& rule) { m_defaultRule = rule; }
  const Game2DSeGateRule& DefaultRule() const { return m_defaultRule; }
  /// The rule that serves the name.
  const Game2DSeGateRule& RuleFor(const std::string& name) const;
  /// Unloads the player's effects and forgets every name and voice; the
  /// default rule stays.
  void Reset();
  /// Voices believed to be sounding (as of the last request).
  std::size_t VoiceCount() const { return m_voices.size(); }
  /// The line naming the bare names asked for since the last one that had
  /// no sound, and how a game adds them; empty when there were none. Each
  /// name is told once until Reset.
  std::string TakeAbsentNote();

 private:
  struct NameRecord {
    Game2DSeGateRule rule;
    bool hasRule = false;
    double lastPlay = -1e9;
    float length = -1;
    double instantTime = -1e9;
    std::int32_t instantCount = 0;
    /// Whether a bare name has a sound: -1 not asked yet, 0 none, 1 one.
    std::int8_t found = -1;
  };
  struct AbsentSound {
    std::string name;
    std::string place;  // where the sound system looked
  };
  /// False for a bare name the player has no sound for.
  bool HasSound(const std::string& name, NameRecord& record);
  struct Voice {
    std::string name;
    double start = 0, end = 0;
    std::int32_t priority = 0;
    std::int32_t handle = 0;
  };

  game2d::IGame2DSePlayer* m_player = nullptr;
  Game2DSeGateRule m_defaultRule;
  std::unordered_map<std::string, NameRecord> m_names;
  std::vector<Voice> m_voices;  // in start order
  std::vector<AbsentSound> m_absent;  // not told yet, in the order first asked
  std::size_t m_absentPastCap = 0;
};

}  // namespace torvex
