// Fuzz entry of the RPG1 chunk body reader. A refused body must leave the
// target as it was and name its fault; an accepted one must keep the state's
// limits and read back equal after being written again.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "runtime/genres/rpg/rpg_state.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace torvex::rpg;
  RpgState target;
  target.gold = 1234;
  target.MarkDone("before");
  const RpgState before = target;
  std::string error;
  if (!RpgState::ReadBlock(data, size, &target, &error)) {
    if (!(target == before) || error.rfind("RPG1: ", 0) != 0) __builtin_trap();
    return 0;
  }
  if (!error.empty()) __builtin_trap();
  if (target.actors.size() > 64 || target.party.size() > target.actors.size()) __builtin_trap();
  if (target.gold < 0 || target.gold > kRpgGoldMax || target.facing > 3) __builtin_trap();
  if (!(target.playSeconds >= 0.0) || target.doneOrder.size() != target.doneSet.size()) __builtin_trap();
  for (const RpgItemStack& stack : target.items) {
    if (stack.id.empty() || stack.count < 1 || stack.count > kRpgStackMax) __builtin_trap();
  }
  for (const RpgActorState& actor : target.actors) {
    if (actor.id.empty() || actor.level < 1 || actor.hp < 0 || actor.mp < 0 || actor.exp < 0) __builtin_trap();
  }
  std::vector<std::uint8_t> again;
  RpgState::WriteBlock(target, &again);
  RpgState back;
  if (!RpgState::ReadBlock(again.data(), again.size(), &back, &error)) __builtin_trap();
  // Byte for byte: a NaN-free state still may hold -0.0, which == hides.
  std::vector<std::uint8_t> third;
  RpgState::WriteBlock(back, &third);
  if (third != again) __builtin_trap();
  return 0;
}
