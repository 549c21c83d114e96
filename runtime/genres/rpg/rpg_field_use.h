// Items and skills used from the field menu: the use is checked (known,
// held or learnt, usable outside battle, enough MP, a party scope), the
// targets are chosen among the party, a formula says how much HP returns,
// the dead are revived where the item or skill allows it, states are
// removed and added, and the cost (one item, or the skill's MP) is paid
// only when something happened. One message for the menu to show comes
// from the term table or the built-in texts. Game thread only.
#pragma once

#include <string>

#include "runtime/core/pcg32.h"

namespace torvex::rpg {

class RpgDatabase;
struct RpgState;

/// `targetId` empty: the user (the first living party member). True when
/// the item had an effect on some target (a consumable, non-key item is
/// then used up). `message` holds the last message written.
bool UseItemInField(const RpgDatabase& database, RpgState* state, const std::string& itemId,
                    const std::string& targetId, Pcg32* random, std::string* message);
/// True when the skill had an effect on some target; its MP is then paid.
bool UseSkillInField(const RpgDatabase& database, RpgState* state, const std::string& userId,
                     const std::string& skillId, const std::string& targetId, Pcg32* random, std::string* message);

}  // namespace torvex::rpg
