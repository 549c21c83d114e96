// The RPG1 save chunk body: little-endian integers, strings as a u32 length
// and the bytes, lists as a u32 count with a fixed maximum. The writer caps
// every list at the maximum the reader accepts, so a written chunk always
// reads back; the reader trusts nothing and changes the target only after
// the whole body was read.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "runtime/genres/rpg/rpg_state.h"

namespace torvex::rpg {
namespace {

// Writer and reader share these limits. Lowering one makes the reader refuse chunks that were
// written with longer lists.
constexpr std::uint32_t kRpg1StringMax = 65536;
constexpr std::uint32_t kRpg1ActorMax = 64;
constexpr std::uint32_t kRpg1PartyMax = 64;
constexpr std::uint32_t kRpg1EquipMax = 64;
constexpr std::uint32_t kRpg1SkillMax = 4096;
constexpr std::uint32_t kRpg1StateMax = 256;
constexpr std::uint32_t kRpg1ParamMax = 256;
constexpr std::uint32_t kRpg1ItemMax = 4096;
constexpr std::uint32_t kRpg1DoneMax = 65536;

// The length counts bytes. Longer text is cut at the maximum, which ReadString still accepts
// because it refuses only greater lengths.
void Rpg1WriteString(std::vector<std::uint8_t>* out, const std::string& text) {
  const std::size_t length = std::min<std::size_t>(text.size(), kRpg1StringMax);
  WriteU32(out, static_cast<std::uint32_t>(length));
  out->insert(out->end(), text.begin(), text.begin() + static_cast<std::ptrdiff_t>(length));
}

// Compares in size_t before narrowing, so a very large size cannot wrap to a small count.
std::uint32_t Rpg1CappedCount(std::size_t size, std::uint32_t maximum) {
  return static_cast<std::uint32_t>(std::min<std::size_t>(size, maximum));
}

// Undoes the writer's cast to unsigned: 0xFFFFFFFF comes back as -1.
std::int32_t Rpg1Signed(std::uint32_t value) { return static_cast<std::int32_t>(value); }

}  // namespace

// Low byte first whatever the machine's own order: 0x0102 is stored as 02 01.
void WriteU16(std::vector<std::uint8_t>* out, std::uint16_t value) {
  out->push_back(static_cast<std::uint8_t>(value));
  out->push_back(static_cast<std::uint8_t>(value >> 8));
}

void WriteU32(std::vector<std::uint8_t>* out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out->push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

void WriteU64(std::vector<std::uint8_t>* out, std::uint64_t value) {
  for (int i = 0; i < 8; ++i) out->push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// Gate in front of each read. It compares with the bytes left instead of adding to pos, so a huge
// n cannot wrap; this relies on pos never passing size, which holds because pos moves only after a
// successful check. After the first failure it keeps returning false.
bool Rpg1Reader::Need(std::uint64_t n, const char* what) {
  if (!ok) return false;
  if (size - pos >= n) return true;
  Fail(std::string("truncated ") + what);
  return false;
}

// Like the other reads, gives 0 on failure without moving pos. A zero alone therefore proves
// nothing; the caller has to look at ok.
std::uint8_t Rpg1Reader::ReadU8() {
  if (!Need(1, "u8")) return 0;
  return data[pos++];
}

std::uint16_t Rpg1Reader::ReadU16() {
  if (!Need(2, "u16")) return 0;
  const auto value = static_cast<std::uint16_t>(data[pos] | (data[pos + 1] << 8));
  pos += 2;
  return value;
}

std::uint32_t Rpg1Reader::ReadU32() {
  if (!Need(4, "u32")) return 0;
  std::uint32_t value = 0;
  // The cast comes before the shift: a byte would otherwise be promoted to a signed int, and
  // shifting it by 24 could reach the sign bit.
  for (int i = 0; i < 4; ++i) value |= static_cast<std::uint32_t>(data[pos + i]) << (8 * i);
  pos += 4;
  return value;
}

std::uint64_t Rpg1Reader::ReadU64() {
  if (!Need(8, "u64")) return 0;
  std::uint64_t value = 0;
  for (int i = 0; i < 8; ++i) value |= static_cast<std::uint64_t>(data[pos + i]) << (8 * i);
  pos += 8;
  return value;
}

// An empty result is either a stored empty string or a failure, and only ok tells them apart. The
// maximum is tested before the bytes left, so an oversized length is reported as such.
std::string Rpg1Reader::ReadString() {
  const std::uint32_t length = ReadU32();
  if (!ok) return {};
  if (length > kRpg1StringMax) {
    Fail("string too long");
    return {};
  }
  if (!Need(length, "string")) return {};
  std::string text(reinterpret_cast<const char*>(data + pos), length);
  pos += length;
  return text;
}

// minBytes is the smallest size one entry can have. A count of 10 at 8 bytes needs 80, so with 79
// left it is refused before a single entry is read. The product is made in 64 bits and cannot
// overflow. On failure the count is 0 and the caller's loop does not run.
std::uint32_t Rpg1Reader::ReadCount(std::uint32_t maximum, std::uint32_t minBytes, const char* what) {
  const std::uint32_t count = ReadU32();
  if (!ok) return 0;
  if (count > maximum) {
    Fail(std::string("too many ") + what);
    return 0;
  }
  if (static_cast<std::uint64_t>(count) * minBytes > size - pos) {
    Fail(std::string("truncated ") + what);
    return 0;
  }
  return count;
}

void Rpg1Reader::Fail(const std::string& message) {
  // Only the first error is kept, since later ones would merely follow from it.
  if (!ok) return;
  ok = false;
  error = "RPG1: " + message + " at byte " + std::to_string(pos);
}

// Appends to out without clearing it. The order of the writes is the format itself, and ReadBlock
// must read in exactly the same order.
bool RpgState::WriteBlock(const RpgState& state, std::vector<std::uint8_t>* out) {
  // These two bytes are the version as a little-endian u16, which ReadU16 returns as 1.
  out->push_back(1);
  out->push_back(0);
  Rpg1WriteString(out, state.databaseName);
  // The loop runs to the capped count and not to the list's size, so the number written always
  // matches the entries after it. The lists below do the same.
  const std::uint32_t actorCount = Rpg1CappedCount(state.actors.size(), kRpg1ActorMax);
  WriteU32(out, actorCount);
  for (std::uint32_t a = 0; a < actorCount; ++a) {
    const RpgActorState& actor = state.actors[a];
    Rpg1WriteString(out, actor.id);
    Rpg1WriteString(out, actor.name);
    WriteU32(out, static_cast<std::uint32_t>(actor.level));
    WriteU32(out, static_cast<std::uint32_t>(actor.exp));
    WriteU32(out, static_cast<std::uint32_t>(actor.hp));
    WriteU32(out, static_cast<std::uint32_t>(actor.mp));
    const std::uint32_t equips = Rpg1CappedCount(actor.equips.size(), kRpg1EquipMax);
    WriteU32(out, equips);
    for (std::uint32_t i = 0; i < equips; ++i) {
      Rpg1WriteString(out, actor.equips[i].slot);
      Rpg1WriteString(out, actor.equips[i].item);
    }
    const std::uint32_t skills = Rpg1CappedCount(actor.skills.size(), kRpg1SkillMax);
    WriteU32(out, skills);
    for (std::uint32_t i = 0; i < skills; ++i) Rpg1WriteString(out, actor.skills[i]);
    const std::uint32_t states = Rpg1CappedCount(actor.states.size(), kRpg1StateMax);
    WriteU32(out, states);
    for (std::uint32_t i = 0; i < states; ++i) {
      Rpg1WriteString(out, actor.states[i].id);
      WriteU32(out, static_cast<std::uint32_t>(actor.states[i].turns));
    }
    const std::uint32_t params = Rpg1CappedCount(actor.params.size(), kRpg1ParamMax);
    WriteU32(out, params);
    for (std::uint32_t i = 0; i < params; ++i) {
      Rpg1WriteString(out, actor.params[i].key);
      WriteU32(out, static_cast<std::uint32_t>(actor.params[i].bonus));
    }
  }
  const std::uint32_t partyCount = Rpg1CappedCount(state.party.size(), kRpg1PartyMax);
  WriteU32(out, partyCount);
  for (std::uint32_t i = 0; i < partyCount; ++i) Rpg1WriteString(out, state.party[i]);
  WriteU32(out, static_cast<std::uint32_t>(state.gold));
  const std::uint32_t itemCount = Rpg1CappedCount(state.items.size(), kRpg1ItemMax);
  WriteU32(out, itemCount);
  for (std::uint32_t i = 0; i < itemCount; ++i) {
    Rpg1WriteString(out, state.items[i].id);
    WriteU32(out, static_cast<std::uint32_t>(state.items[i].count));
  }
  const std::uint32_t doneCount = Rpg1CappedCount(state.doneOrder.size(), kRpg1DoneMax);
  WriteU32(out, doneCount);
  for (std::uint32_t i = 0; i < doneCount; ++i) Rpg1WriteString(out, state.doneOrder[i]);
  Rpg1WriteString(out, state.mapName);
  // Floats are stored as their bit patterns, so they come back exactly.
  WriteU32(out, std::bit_cast<std::uint32_t>(state.playerX));
  WriteU32(out, std::bit_cast<std::uint32_t>(state.playerY));
  out->push_back(state.facing);
  Rpg1WriteString(out, state.innMap);
  Rpg1WriteString(out, state.innEntry);
  WriteU32(out, state.steps);
  WriteU64(out, std::bit_cast<std::uint64_t>(state.playSeconds));
  WriteU64(out, state.rngState);
  WriteU64(out, state.rngIncrement);
  // Must stay behind the fields that older chunks have, because the reader treats it as optional.
  Rpg1WriteString(out, state.entryName);
  return true;
}

// Reads everything into a local state and assigns it to *target only at the end, so a refused
// block leaves the target as it was. On failure *error holds the reason; on success it is empty.
bool RpgState::ReadBlock(const std::uint8_t* data, std::size_t size, RpgState* target, std::string* error) {
  error->clear();
  if (data == nullptr || size < 2) {
    *error = "RPG1: block too small";
    return false;
  }
  Rpg1Reader in;
  in.data = data;
  in.size = size;
  // Two bytes are known to be there, so a 0 here is a stored version and not a failed read. Every
  // other version is read with this same layout.
  if (in.ReadU16() == 0) {
    *error = "RPG1: unknown version 0";
    return false;
  }
  RpgState work;
  work.databaseName = in.ReadString();

  // 40 is the smallest actor: two empty strings (8), four numbers (16) and four list counts (16).
  const std::uint32_t actorCount = in.ReadCount(kRpg1ActorMax, 40, "actors");
  for (std::uint32_t a = 0; a < actorCount && in.ok; ++a) {
    RpgActorState actor;
    actor.id = in.ReadString();
    actor.name = in.ReadString();
    actor.level = Rpg1Signed(in.ReadU32());
    actor.exp = Rpg1Signed(in.ReadU32());
    actor.hp = Rpg1Signed(in.ReadU32());
    actor.mp = Rpg1Signed(in.ReadU32());
    // An entry takes at least 8 bytes, the lengths of two empty strings. States and params also
    // need 8: one string length and one number.
    const std::uint32_t equips = in.ReadCount(kRpg1EquipMax, 8, "equips");
    for (std::uint32_t i = 0; i < equips && in.ok; ++i) {
      RpgEquippedSlot slot;
      slot.slot = in.ReadString();
      slot.item = in.ReadString();
      actor.equips.push_back(std::move(slot));
    }
    const std::uint32_t skills = in.ReadCount(kRpg1SkillMax, 4, "skills");
    for (std::uint32_t i = 0; i < skills && in.ok; ++i) actor.skills.push_back(in.ReadString());
    const std::uint32_t states = in.ReadCount(kRpg1StateMax, 8, "states");
    for (std::uint32_t i = 0; i < states && in.ok; ++i) {
      RpgStateEntry entry;
      entry.id = in.ReadString();
      entry.turns = Rpg1Signed(in.ReadU32());
      actor.states.push_back(std::move(entry));
    }
    const std::uint32_t params = in.ReadCount(kRpg1ParamMax, 8, "params");
    for (std::uint32_t i = 0; i < params && in.ok; ++i) {
      RpgParamBonus bonus;
      bonus.key = in.ReadString();
      bonus.bonus = Rpg1Signed(in.ReadU32());
      actor.params.push_back(std::move(bonus));
    }
    // A half-read actor is dropped before the checks below.
    if (!in.ok) break;
    // Skipped only after all its bytes were read, so the next actor starts at the right place. Of
    // two actors with the same id the first is kept.
    if (actor.id.empty() || work.FindActor(actor.id) != nullptr) continue;
    // Brings stored values into range: level at least 1, the rest at least 0.
    actor.level = std::max(actor.level, 1);
    actor.exp = std::max(actor.exp, 0);
    actor.hp = std::max(actor.hp, 0);
    actor.mp = std::max(actor.mp, 0);
    work.actors.push_back(std::move(actor));
  }

  const std::uint32_t partyCount = in.ReadCount(kRpg1PartyMax, 4, "party");
  for (std::uint32_t i = 0; i < partyCount && in.ok; ++i) {
    std::string id = in.ReadString();
    // Needs the actors to be loaded already. Members without an actor and repeated ones are
    // dropped, while their bytes are still consumed.
    if (id.empty() || work.FindActor(id) == nullptr || work.InParty(id)) continue;
    work.party.push_back(std::move(id));
  }

  const std::uint32_t gold = in.ReadU32();
  // Items, like the gold above and the done names below, wait in locals until the body has proved
  // readable.
  std::vector<RpgItemStack> items;
  const std::uint32_t itemCount = in.ReadCount(kRpg1ItemMax, 8, "items");
  for (std::uint32_t i = 0; i < itemCount && in.ok; ++i) {
    RpgItemStack stack;
    stack.id = in.ReadString();
    stack.count = Rpg1Signed(in.ReadU32());
    items.push_back(std::move(stack));
  }
  std::vector<std::string> done;
  const std::uint32_t doneCount = in.ReadCount(kRpg1DoneMax, 4, "done");
  for (std::uint32_t i = 0; i < doneCount && in.ok; ++i) done.push_back(in.ReadString());

  work.mapName = in.ReadString();
  work.playerX = std::bit_cast<float>(in.ReadU32());
  work.playerY = std::bit_cast<float>(in.ReadU32());
  work.facing = in.ReadU8();
  work.innMap = in.ReadString();
  work.innEntry = in.ReadString();
  work.steps = in.ReadU32();
  work.playSeconds = std::bit_cast<double>(in.ReadU64());
  work.rngState = in.ReadU64();
  work.rngIncrement = in.ReadU64();
  // One check covers all the reads above: a failure sticks, and the reads after it return zeros or
  // empty strings.
  if (!in.ok) {
    *error = in.error;
    return false;
  }

  // The last field came later: older chunks end before it, and a cut-off
  // one costs only the entry name.
  if (in.size - in.pos >= 4) {
    // Works on a copy, so a failure in the tail does not mark the main reader as failed. Fewer
    // than 4 bytes cannot even hold the length and are ignored.
    Rpg1Reader tail = in;
    std::string entry = tail.ReadString();
    if (tail.ok) work.entryName = std::move(entry);
  }

  if (std::isnan(work.playerX)) work.playerX = 0.0f;
  if (std::isnan(work.playerY)) work.playerY = 0.0f;
  // NaN is tested separately because it compares false with everything, including "less than 0".
  if (std::isnan(work.playSeconds) || work.playSeconds < 0.0) work.playSeconds = 0.0;
  // Only 0 to 3 are directions.
  if (work.facing >= 4) work.facing = 0;

  // Gold, items and done names enter through the state's own methods instead of its fields, so a
  // loaded state is built by the same rules as one in play.
  work.SetGold(Rpg1Signed(gold));
  work.SetItems(items);
  for (const std::string& name : done) work.MarkDone(name);

  *target = work;
  return true;
}

}  // namespace torvex::rpg
