// The rules of one roster record against the RPG database: parameters (class
// base and growth or growth formula, worn equipment, bonuses, state rates,
// the cap), maximum HP and MP, the dead test, the shown name, the stats that
// formulas read, experience and level-up with skill learning, states with
// equipment immunity and a drawn duration, full recovery and equipment
// changes against the inventory. The operations keep no state; a database
// load in between invalidates the records they were given. Game thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/core/pcg32.h"
#include "runtime/genres/rpg/rpg_formula_context.h"

namespace torvex::rpg {

class RpgDatabase;
struct RpgActorState;
struct RpgState;

inline constexpr std::int32_t kRpgLevelMax = 99;
inline constexpr std::int32_t kRpgExpMax = 9999999;
/// The cap of a parameter whose `max` is 0 or less.
inline constexpr std::int32_t kRpgParamCap = 999999;

/// One value per parameter of the param table; true when the actor's class
/// was found. `applyStates`: the state rates scale each value in turn.
bool ComputeActorParams(const RpgDatabase& database, const RpgActorState& actor, bool applyStates,
                        std::vector<std::int32_t>* out);
/// A class's own share at a level (base and growth or its growth formula),
/// each within 0..the cap; all 0 for an unknown class.
std::vector<std::int32_t> ComputeClassParams(const RpgDatabase& database, const std::string& classId,
                                             std::int32_t level);
/// The "hp" parameter without state rates, at least 1.
std::int32_t ActorMaxHp(const RpgDatabase& database, const RpgActorState& actor);
/// The "mp" parameter without state rates; 0 without an "mp" parameter.
std::int32_t ActorMaxMp(const RpgDatabase& database, const RpgActorState& actor);
/// HP below 1 or the state "dead".
bool IsActorDead(const RpgActorState& actor);
/// The run-time name, else the table's name, else the id.
std::string ActorDisplayName(const RpgDatabase& database, const RpgActorState& actor);
/// Parameters with state rates; maxima without.
RpgUnitStats BuildUnitStats(const RpgDatabase& database, const RpgActorState& actor);
/// Adds experience (at most 9999999 in all), climbs the curve up to level
/// 99, learns the class skills of the levels passed (listed in `learnt`)
/// and raises a living actor's HP and MP by what the maxima gained.
/// Answers the levels gained; 0 for an amount of 0 or less.
std::int32_t GainExp(const RpgDatabase& database, RpgActorState* actor, std::int32_t amount,
                     std::vector<std::string>* learnt);
/// "dead" sets HP 0 and is left as the only state. Any other state needs a
/// table row, a living bearer and no worn piece resisting it; its turns are
/// drawn from turns_min..turns_max (0: until removed). Adding a held state
/// renews its turns.
bool AddActorState(const RpgDatabase& database, RpgActorState* actor, const std::string& stateId, Pcg32* random);
/// Every state removed, HP and MP full; answers the new MP.
std::int32_t RecoverActor(const RpgDatabase& database, RpgActorState* actor);
/// Puts `equipId` on the slot (empty: only takes the slot off); the piece
/// taken off goes back to the inventory and the new one leaves it. False,
/// nothing changed, for an unknown actor or slot word, a piece without a
/// row, of another slot or class, none held, or a worn piece the inventory
/// cannot take back (then `error`, when given, says so).
bool ChangeEquipment(const RpgDatabase& database, RpgState* state, const std::string& actorId,
                     const std::string& slotWord, const std::string& equipId, std::string* error = nullptr);
/// Exact comparison.
bool ListContains(const std::vector<std::string>& list, const std::string& text);

}  // namespace torvex::rpg
