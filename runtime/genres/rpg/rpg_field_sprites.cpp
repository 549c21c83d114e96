// The field's images by name: the character sprites of the player, the
// followers and the NPCs, the map objects' images, rebuilt lazily when the
// party, the player's look, the NPCs or objects or the image generation
// change; the player's look set by actor or by a script's sprite text.
#include "runtime/genres/rpg/rpg_field_sprites.h"

#include <array>
#include <string_view>

#include "platform/text.h"
#include "runtime/genres/rpg/rpg_party.h"
#include "runtime/genres/rpg/rpg_state.h"

namespace torvex::game2d {
namespace {

// The position in this array is the direction index of the standing, walking and mirror arrays,
// with down at 0. The two constants below must match it.
constexpr std::array<std::string_view, 4> kFieldSpriteDirections = {"down", "left", "right", "up"};
constexpr std::size_t kFieldSpriteLeft = 1, kFieldSpriteRight = 2;
constexpr std::size_t kFieldSpriteMaxFollowers = 3;

// 0 stands for "no image" throughout, and the gap filling relies on it.
std::int32_t FieldSpriteImage(IGame2DRpgServices* services, const std::string& name) {
  if (services == nullptr || name.empty()) return 0;
  return services->FindSheetFrame(name);
}

// The gaps filled from what is set: left from right mirrored, then every
// direction's standing from down and walking from its standing. `single`
// stands in for a missing down image first.
void FillFieldSpriteGaps(CharacterSprite* sprite, std::int32_t single) {
  auto& standing = sprite->standing;
  auto& walking = sprite->walking;
  // This has to come before the general filling. Once left had been given the down image it would
  // no longer count as missing, and the mirrored right one would never be used.
  if (standing[kFieldSpriteLeft] == 0 && standing[kFieldSpriteRight] != 0) {
    standing[kFieldSpriteLeft] = standing[kFieldSpriteRight];
    sprite->mirror[kFieldSpriteLeft] = true;
  }
  // A direction has one mirror flag for standing and walking alike, so the right walking image is
  // borrowed only when left is already mirrored.
  if (sprite->mirror[kFieldSpriteLeft] && walking[kFieldSpriteLeft] == 0 && walking[kFieldSpriteRight] != 0) {
    walking[kFieldSpriteLeft] = walking[kFieldSpriteRight];
  }
  if (standing[0] == 0) standing[0] = single;
  // Down is settled first, as the others copy it. If only a single image exists, all four
  // directions stand and walk with it. If nothing was found, `present` is left as it was.
  for (std::size_t d = 0; d < 4; ++d) {
    if (standing[d] == 0) standing[d] = standing[0];
    if (walking[d] == 0) walking[d] = standing[d];
    if (standing[d] != 0) sprite->present = true;
  }
}

// The built-in image of a map object kind; empty for kinds without one.
const char* FieldObjectImageOf(std::int32_t kind) {
  switch (kind) {
    case rpg::kFieldKindDoor:
      return "door";
    case rpg::kFieldKindChest:
      return "chest";
    case rpg::kFieldKindSavePoint:
      return "save";
    default:
      return "";
  }
}

}  // namespace

CharacterSprite LoadCharacterSprite(IGame2DRpgServices* services, const std::string& base) {
  CharacterSprite sprite;
  const std::string name = Trim(base);
  if (name.empty() || services == nullptr) return sprite;
  // For the base "hero" this looks up "hero_down", "hero_walk_down" and so on for each direction,
  // and "hero" itself afterwards as the single image.
  for (std::size_t d = 0; d < 4; ++d) {
    const std::string direction(kFieldSpriteDirections[d]);
    sprite.standing[d] = FieldSpriteImage(services, name + "_" + direction);
    sprite.walking[d] = FieldSpriteImage(services, name + "_walk_" + direction);
  }
  FillFieldSpriteGaps(&sprite, FieldSpriteImage(services, name));
  return sprite;
}

std::int32_t RpgImageGeneration(IGame2DRpgServices* services) {
  if (services == nullptr) return 0;
  // Wraps like the 32-bit counters it mixes.
  const auto mixed = static_cast<std::uint32_t>(services->TextureGeneration()) * 7919u +
                     static_cast<std::uint32_t>(services->SheetGeneration());
  // Dropping the top bit keeps the result at 0 or above, so a stored -1 can never equal it. The
  // setters below use that to force a rebuild.
  return static_cast<std::int32_t>(mixed & 0x7FFFFFFFu);
}

// A name that is no actor, or an actor without a walk entry, is returned trimmed as an image base.
// NPC sprites pass through here too, so they may name either an actor or an image.
std::string Game2DRpgHost::ActorWalkSprite(const std::string& id) const {
  const std::string trimmed = Trim(id);
  if (trimmed.empty()) return {};
  if (database.loaded) {
    if (const rpg::RpgActorDef* actor = database.FindActor(trimmed); actor != nullptr && !actor->walk.empty()) {
      return actor->walk;
    }
  }
  return trimmed;
}

void Game2DRpgHost::RefreshSprites() {
  IGame2DRpgServices* images = services();
  if (images == nullptr) return;
  const rpg::RpgState& state = rpg::RpgState::Instance();
  // For a party of a and b with player actor a and no sprite text this gives "a;b;|a|". Party
  // order counts, since it decides the leader and the followers. NPCs and objects are compared by
  // their number alone.
  std::string signature;
  for (const std::string& member : state.party) signature.append(member).push_back(';');
  signature.append("|").append(playerActor).append("|").append(playerSpriteSpec);
  const std::int32_t generation = RpgImageGeneration(images);
  if (generation == spriteGeneration && signature == spriteSignature && npcSprites.size() == world.npcs.size() &&
      objectSpriteIds.size() == world.spots.size()) {
    return;
  }
  spriteGeneration = generation;
  spriteSignature = std::move(signature);

  // A look set by sprite text is left as SetPlayerSprite built it. Otherwise the chosen actor is
  // used, or the party's first member if none is chosen.
  if (playerSpriteSpec.empty()) {
    const std::string& actor = playerActor.empty() && !state.party.empty() ? state.party.front() : playerActor;
    playerSprite = LoadCharacterSprite(images, ActorWalkSprite(actor));
  }
  followerSprites.clear();
  // Starts at 1 because the first member is the leader, not a follower.
  for (std::size_t i = 1; i < state.party.size() && followerSprites.size() < kFieldSpriteMaxFollowers; ++i) {
    followerSprites.push_back(LoadCharacterSprite(images, ActorWalkSprite(state.party[i])));
  }
  npcSprites.clear();
  for (const rpg::FieldNpc& npc : world.npcs) {
    npcSprites.push_back(LoadCharacterSprite(images, ActorWalkSprite(npc.def.sprite)));
  }

  // Both lists stay parallel to `world.spots`, with 0 for objects without an image. The equal size
  // is also what lets the check above skip the next rebuild.
  objectSpriteIds.assign(world.spots.size(), 0);
  objectOpenIds.assign(world.spots.size(), 0);
  for (std::size_t i = 0; i < world.spots.size(); ++i) {
    const rpg::FieldSpot& spot = world.spots[i];
    std::string name = Trim(spot.sprite);
    if (name.empty()) name = FieldObjectImageOf(spot.kind);
    if (name.empty()) continue;
    objectSpriteIds[i] = FieldSpriteImage(images, name);
    // A chest has a second image for its opened look, "chest_open" for the built-in name.
    if (spot.kind == rpg::kFieldKindChest) objectOpenIds[i] = FieldSpriteImage(images, name + "_open");
  }
}

// The actor is stored even if the database lacks it; the result only reports that. An empty name
// is valid and means the party's leader. Any sprite text is dropped, so the actor decides the look
// again.
bool Game2DRpgHost::SetPlayerActor(const std::string& actor) {
  playerActor = Trim(actor);
  playerSpriteSpec.clear();
  spriteGeneration = -1;
  return playerActor.empty() || !database.loaded || database.FindActor(playerActor) != nullptr;
}

// Reads parts such as "left=hero_l; walk_left=hero_lw" and returns how many named a known
// direction. Images not found still count but are listed in `problems`, which must not be null.
std::int32_t Game2DRpgHost::SetPlayerSprite(const std::string& spec, std::string* problems) {
  problems->clear();
  const auto add_problem = [problems](std::string_view text) {
    if (!problems->empty()) problems->append(", ");
    problems->append(text);
  };
  CharacterSprite sprite;
  std::int32_t understood = 0;
  for (const std::string& raw : rpg::SplitList(spec, ';')) {
    const std::string part = Trim(raw);
    if (part.empty()) continue;
    const std::size_t equals = part.find('=');
    const std::string key = AsciiToLower(Trim(part.substr(0, equals)));
    const std::string value = equals == std::string::npos ? std::string() : Trim(part.substr(equals + 1));
    const bool walking = key.starts_with("walk_");
    const std::string_view direction = walking ? std::string_view(key).substr(5) : std::string_view(key);
    std::size_t d = 0;
    while (d < 4 && kFieldSpriteDirections[d] != direction) ++d;
    // An unknown key such as "north=x" is reported as the whole part and changes nothing, while
    // the remaining parts are still read.
    if (d == 4) {
      add_problem(part);
      continue;
    }
    ++understood;
    const std::int32_t image = FieldSpriteImage(services(), value);
    if (image == 0) add_problem(value);
    (walking ? sprite.walking : sprite.standing)[d] = image;
  }
  FillFieldSpriteGaps(&sprite, 0);
  playerSprite = sprite;
  playerSpriteSpec = spec;
  // Makes the next RefreshSprites run in full. With an empty text, that run gives the player the
  // actor's look again.
  spriteGeneration = -1;
  return understood;
}

}  // namespace torvex::game2d
