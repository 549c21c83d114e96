// What the RPG mode keeps between scenes and writes into saves: field
// position, inn, steps, play time, the field generator's words, the joined
// actors, the party order, gold, the bag and the done names. One state per
// process (RpgState::Instance); it holds ids into the RPG database and never
// checks them. Used on the script and frame thread only; no lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace torvex::rpg {

// One equipped slot of an actor: the slot word and the equipment id. (The
// database's slot numbers are the enumeration RpgEquipSlot.)
struct RpgEquippedSlot {
  std::string slot;
  std::string item;

  bool operator==(const RpgEquippedSlot&) const = default;
};

struct RpgStateEntry {
  std::string id;
  std::int32_t turns = 0;  ///< 0 = no expiry

  bool operator==(const RpgStateEntry&) const = default;
};

struct RpgParamBonus {
  std::string key;
  std::int32_t bonus = 0;

  bool operator==(const RpgParamBonus&) const = default;
};

struct RpgItemStack {
  std::string id;
  std::int32_t count = 0;

  bool operator==(const RpgItemStack&) const = default;
};

struct RpgActorState {
  std::string id;
  std::string name;
  std::int32_t level = 1;
  std::int32_t exp = 0;
  std::int32_t hp = 0;
  std::int32_t mp = 0;
  std::vector<RpgEquippedSlot> equips;
  std::vector<std::string> skills;
  std::vector<RpgStateEntry> states;  ///< the knock-out state is "dead"
  std::vector<RpgParamBonus> params;

  /// The item of the first entry for the slot; a shared empty text when none.
  const std::string& EquippedItem(const std::string& slot) const;
  bool HasSkill(const std::string& id) const;
  bool HasState(const std::string& id) const;

  bool operator==(const RpgActorState&) const = default;
};

inline constexpr std::int32_t kRpgGoldMax = 9999999;
inline constexpr std::int32_t kRpgStackMax = 99;
inline constexpr std::size_t kRpgBagMax = 4096;
inline constexpr std::size_t kRpgDoneMax = 65536;

struct RpgState {
  std::string mapName;
  std::string entryName;
  float playerX = 0.0f;
  float playerY = 0.0f;
  std::uint8_t facing = 0;  ///< 0 down, 1 left, 2 right, 3 up
  std::string innMap;
  std::string innEntry;
  std::uint32_t steps = 0;
  double playSeconds = 0.0;
  std::uint64_t rngState = 0;
  std::uint64_t rngIncrement = 0;
  std::string databaseName;
  std::vector<RpgActorState> actors;  ///< joining order, reserve included
  std::vector<std::string> party;     ///< ids of `actors`, party order
  std::int32_t gold = 0;
  std::vector<RpgItemStack> items;  ///< order of first entry
  std::vector<std::string> doneOrder;
  std::unordered_set<std::string> doneSet;

  /// The process's state, built empty on the first call.
  static RpgState& Instance();

  void Clear();
  /// No actors, party, items or done names, no gold and no map; steps, play
  /// time and the rest are not looked at.
  bool IsEmpty() const;
  RpgActorState* FindActor(const std::string& id);
  const RpgActorState* FindActor(const std::string& id) const;
  bool InParty(const std::string& id) const;
  std::int32_t ItemCount(const std::string& id) const;
  /// Stacks cap at 99; a count that would go below 0 changes nothing and
  /// answers false; reaching 0 removes the entry. A full bag takes no new id.
  bool AddItem(const std::string& id, std::int32_t delta);
  /// Replaces the bag: empty ids, counts of 0 or less and repeated ids are
  /// dropped, counts cap at 99, the bag stops at 4096 entries.
  void SetItems(const std::vector<RpgItemStack>& list);
  /// False, gold unchanged, when the sum would be negative; caps at 9999999.
  bool AddGold(std::int32_t delta);
  void SetGold(std::int32_t value);
  /// Empty names and names past the 65536th are ignored; a name is kept once.
  void MarkDone(const std::string& name);
  /// The value of "gold", "steps", "playtime", "partysize", or of a prefixed
  /// name ("item.", "equip.", "party.", "member.", "lv.", "hp.", "mp.",
  /// "dead.", "done." followed by an id); out is 0 and the answer false for
  /// anything else.
  bool Resolve(const std::string& name, double* out) const;

  /// Appends the RPG1 chunk body; always true.
  static bool WriteBlock(const RpgState& state, std::vector<std::uint8_t>* out);
  /// Reads an RPG1 chunk body. On success the target is replaced in one
  /// assignment; on failure it is untouched and the error names the field
  /// and the byte offset ("RPG1: ..."). The error is emptied first.
  static bool ReadBlock(const std::uint8_t* data, std::size_t size, RpgState* target, std::string* error);

  bool operator==(const RpgState&) const = default;
};

/// True only when key is strictly longer than prefix and begins with it.
bool StripPrefix(std::string_view key, std::string_view prefix, std::string* rest);

/// Little-endian appends of the genre save chunks.
void WriteU16(std::vector<std::uint8_t>* out, std::uint16_t value);
void WriteU32(std::vector<std::uint8_t>* out, std::uint32_t value);
void WriteU64(std::vector<std::uint8_t>* out, std::uint64_t value);

/// The cursor of the RPG1 reader. After the first failure every read
/// answers 0 or an empty text and the error keeps that first failure.
struct Rpg1Reader {
  const std::uint8_t* data = nullptr;
  std::uint64_t size = 0;
  std::uint64_t pos = 0;
  bool ok = true;
  std::string error;

  bool Need(std::uint64_t n, const char* what);
  std::uint8_t ReadU8();
  std::uint16_t ReadU16();
  std::uint32_t ReadU32();
  std::uint64_t ReadU64();
  std::string ReadString();
  /// A u32 count at most `maximum` whose entries of at least `minBytes`
  /// each fit in what is left; 0 after a failure.
  std::uint32_t ReadCount(std::uint32_t maximum, std::uint32_t minBytes, const char* what);
  void Fail(const std::string& message);
};

}  // namespace torvex::rpg
