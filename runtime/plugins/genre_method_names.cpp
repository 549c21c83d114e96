/*
 * Holds one space-separated text of method names per genre and turns it into the ordered lists
 * handed out by GenreMethodNames. Both tables are indexed by the numeric value of Genre, so their
 * rows must stand in the order of the enum. The texts of all genres are split together on the
 * first request; later requests get references to the same lists, which stay valid until static
 * objects are destroyed.
 */
#include "runtime/plugins/genre_method_names.h"

#include <array>

namespace torvex {
namespace {

// Walks the text once and closes a name at each space and at the terminator, so the last name
// needs no trailing space. Empty pieces are dropped: "buy  tap " gives "buy" and "tap". The text
// must not be null.
std::vector<std::string> SplitGenreMethodText(const char* spaced) {
  std::vector<std::string> names;
  std::string current;
  for (const char* p = spaced;; ++p) {
    if (*p == ' ' || *p == '\0') {
      if (!current.empty()) names.push_back(current);
      current.clear();
      if (*p == '\0') break;
    } else {
      current.push_back(*p);
    }
  }
  return names;
}

// The plug-in loader also puts these names into its warning about differing method lists.
constexpr std::array<const char*, kGenreKinds> kGenreObjectNames = {
    "Idle", "Explore", "Rhythm", "Dungeon", "Defense", "Puzzle", "Cards", "Physics2D"};

// Adjacent literals are joined by the language, so each literal continued on the next line ends in
// a space; without it "mul " and "div" would become the single name "muldiv". A comma ends the
// text of a genre. Names are compared with the plug-in's by position, so inserting one in the
// middle shifts each later name of that genre.
constexpr std::array<const char*, kGenreKinds> kGenreMethodText = {
    "loadDatabase begin end isActive setParam param value rate text level cost canBuy maxBuy owned upgradeCost "
    "offline offlineGain buy buyUpgrade gain spend tap reset save openPanel closePanel canSave digest add sub mul "
    "div cmp pow format",
    "loadDatabase begin end isActive setParam param bindView setSprite room roomInfo spotAt spotInfo hasItem "
    "itemCount itemId itemInfo selected press look go give take select combine hint showMarks setMarkMode "
    "openPanel closePanel canSave digest",
    "loadDatabase begin end isActive setParam param start restart phase chart chartCount chartId timeMs stat rank "
    "clockMode best canSave press release pause resume setAutoPlay playInputs inputLog offset setOffset "
    "openCalibrate bindView setSprite setKey openPanel closePanel digest",
    "loadDatabase begin end isActive setParam param start seed phase floor floorCount turn stat tile visible "
    "explored monsterCount monsterAt monster itemAt item invCount inv equipped canSave move wait descend pickup "
    "use drop throwItem equip unequip give bindView setSprite openPanel closePanel digest",
    "loadDatabase begin end isActive setParam param start phase wave waveCount nextWaveIn money lives kills "
    "enemyCount towerCount cell towerAt tower enemy canBuild build upgrade sell setTarget nextWave setSpeed speed "
    "bindView setSprite openPanel closePanel digest",
    "create remove has kind setParam param loadPieces start stop isRunning phase next hold piece swap hint "
    "shuffle move tap undo steps isSolved score cleared chain lastCells bindView setCellSprite digest input",
    "loadDatabase begin end isActive setDeck checkDeck deckToList start phase turn active life mana points zone "
    "zoneSize card canPlay play attack choose endTurn aiMove aiPlay setAi winner log openDeck bindZone digest",
    "begin end isActive isAvailable setParam param reset loadLevel checkLevel exportLevel levelInfo addBody "
    "removeBody hasBody bodyCount setBody body addCircle addBox addPoly addSegment addChain setShape applyImpulse "
    "applyForce applyTorque setVelocity moveTo addRevolute addDistance addPrismatic setJoint joint removeJoint "
    "raycast rayResult pointQuery overlapBox queryResult lastContact setEventFilter bindSprite unbindSprite "
    "setInterp addFlipper flipper addPlunger plunger addBumper addKicker nudge setRemovable setDraggable "
    "setPlaceable place setGoal snapshot restore hash stepCount debugDraw",
};

}  // namespace

// The index is not checked; only the eight enumerators are valid arguments.
const char* GenreObjectName(Genre genre) { return kGenreObjectNames[static_cast<std::size_t>(genre)]; }

const std::vector<std::string>& GenreMethodNames(Genre genre) {
  // The initializer runs once, on the first call, whichever genre is asked for.
  static const std::array<std::vector<std::string>, kGenreKinds> lists = [] {
    std::array<std::vector<std::string>, kGenreKinds> built;
    for (std::size_t i = 0; i < built.size(); ++i) built[i] = SplitGenreMethodText(kGenreMethodText[i]);
    return built;
  }();
  return lists[static_cast<std::size_t>(genre)];
}

}  // namespace torvex
