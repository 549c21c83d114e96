// The RPG1 chunk body: sizes, errors with their byte offsets, the repairs a
// read makes, the optional entry name, and that a failed read leaves the
// target alone.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "runtime/genres/rpg/rpg_state.h"

namespace torvex::rpg {
namespace {

using Rpg1Bytes = std::vector<std::uint8_t>;

// Hand-made bodies, field by field.
struct Rpg1Body {
  // The fields start at byte 2, after version 1; tests overwrite b[0] to try another version.
  Rpg1Bytes b{1, 0};
  Rpg1Body& U8(std::uint8_t v) {
    b.push_back(v);
    return *this;
  }
  Rpg1Body& U32(std::uint32_t v) {
    WriteU32(&b, v);
    return *this;
  }
  Rpg1Body& U64(std::uint64_t v) {
    WriteU64(&b, v);
    return *this;
  }
  // A u32 byte count, then the bytes with no terminator, so an empty string takes 4 bytes.
  Rpg1Body& Str(const std::string& s) {
    U32(static_cast<std::uint32_t>(s.size()));
    b.insert(b.end(), s.begin(), s.end());
    return *this;
  }
  // Two strings and eight u32 values, the last four being empty list counts. The shortest possible
  // actor is therefore 4 + 4 + 32 = 40 bytes.
  Rpg1Body& Actor(const std::string& id, std::uint32_t level, std::uint32_t hp) {
    return Str(id).Str("").U32(level).U32(0).U32(hp).U32(0).U32(0).U32(0).U32(0).U32(0);
  }
  // Party, gold, items and done lists left empty, then the field tail.
  Rpg1Body& Tail(float x = 0, std::uint8_t facing = 0, double seconds = 0) {
    Str("").U32(std::bit_cast<std::uint32_t>(x)).U32(0).U8(facing).Str("").Str("").U32(0);
    return U64(std::bit_cast<std::uint64_t>(seconds)).U64(0).U64(0);
  }
};

RpgState Rpg1Read(const Rpg1Bytes& body, std::string* error = nullptr) {
  RpgState out;
  std::string e;
  // EXPECT, because ASSERT cannot be used in a function that returns a value.
  EXPECT_TRUE(RpgState::ReadBlock(body.data(), body.size(), &out, &e)) << e;
  if (error) *error = e;
  return out;
}

std::string Rpg1Fails(const Rpg1Bytes& body) {
  RpgState out;
  // The 77 marks the target: a reader that replaced its gold before failing would be caught below.
  out.gold = 77;
  std::string e;
  EXPECT_FALSE(RpgState::ReadBlock(body.data(), body.size(), &out, &e));
  EXPECT_EQ(out.gold, 77);
  return e;
}

TEST(Rpg1Block, EmptyStateIs79BytesAndReadsBackWholeOrWithoutTheEntry) {
  Rpg1Bytes body;
  ASSERT_TRUE(RpgState::WriteBlock(RpgState{}, &body));
  // 2 version bytes, 24 for six u32 values up to the done count, 49 for the tail and 4 for the
  // entry name's length make 79.
  ASSERT_EQ(body.size(), 79u);
  EXPECT_EQ(body[0], 1);
  for (std::size_t i = 1; i < body.size(); ++i) ASSERT_EQ(body[i], 0) << i;
  EXPECT_EQ(Rpg1Read(body), RpgState{});
  // At 75 bytes the body ends right after the generator words, and the entry name reads as empty.
  EXPECT_EQ(Rpg1Read(Rpg1Bytes(body.begin(), body.begin() + 75)), RpgState{});
  // 1 to 3 bytes after the generator words are ignored.
  EXPECT_EQ(Rpg1Read(Rpg1Bytes(body.begin(), body.begin() + 77)), RpgState{});
}

TEST(Rpg1Block, ErrorsNameTheFieldAndTheByte) {
  const Rpg1Bytes one{1};
  EXPECT_EQ(Rpg1Fails(one), "RPG1: block too small");
  std::string e;
  RpgState out;
  EXPECT_FALSE(RpgState::ReadBlock(nullptr, 0, &out, &e));
  EXPECT_EQ(e, "RPG1: block too small");
  Rpg1Bytes zero = Rpg1Body{}.Str("").U32(0).b;
  zero[0] = 0;
  EXPECT_EQ(Rpg1Fails(zero), "RPG1: unknown version 0");

  // A bad count is reported at the byte after it: 2 + 4 + 4 = 10. The limit is checked before the
  // remaining size, since no actor bytes follow here.
  EXPECT_EQ(Rpg1Fails(Rpg1Body{}.Str("").U32(65).b), "RPG1: too many actors at byte 10");
  // One actor gives 41 bytes while two need at least 80, so the count is refused before the first
  // actor is read.
  EXPECT_EQ(Rpg1Fails(Rpg1Body{}.Str("").U32(2).Actor("a", 1, 1).b), "RPG1: truncated actors at byte 10");
  // A bad string is reported at the byte after its length, a cut number at its own first byte.
  EXPECT_EQ(Rpg1Fails(Rpg1Body{}.U32(65537).b), "RPG1: string too long at byte 6");
  EXPECT_EQ(Rpg1Fails(Rpg1Body{}.U32(5).U8(97).U8(98).b), "RPG1: truncated string at byte 6");
  EXPECT_EQ(Rpg1Fails(Rpg1Body{}.Str("").U8(0).b), "RPG1: truncated u32 at byte 6");
  Rpg1Bytes tooManyEquips = Rpg1Body{}.Str("").U32(1).Str("a").Str("").U32(1).U32(0).U32(1).U32(0).U32(65).b;
  // 65 equips of two empty strings each take 520 bytes; the 600 added here make the limit of 64
  // fail and not the size.
  tooManyEquips.resize(tooManyEquips.size() + 600, 0);
  EXPECT_EQ(Rpg1Fails(tooManyEquips), "RPG1: too many equips at byte 39");
  // A body cut inside the generator words.
  Rpg1Bytes empty;
  RpgState::WriteBlock(RpgState{}, &empty);
  // The last generator word starts at byte 67, and only 3 of its 8 bytes are left.
  EXPECT_EQ(Rpg1Fails(Rpg1Bytes(empty.begin(), empty.begin() + 70)), "RPG1: truncated u64 at byte 67");
}

TEST(Rpg1Block, ReadRepairs) {
  struct Case {
    const char* what;
    Rpg1Bytes body;
    std::function<void(const RpgState&)> check;
  };
  const Rpg1Body noActors = Rpg1Body{}.Str("").U32(0);
  // 4000000000 does not fit a signed 32-bit value and reads as 0, while 12000000 is cut to
  // 9999999.
  auto withGold = [&](std::uint32_t gold) { return Rpg1Body{noActors}.U32(0).U32(gold).U32(0).U32(0).Tail().b; };
  auto withItems = [&](std::uint32_t a, std::uint32_t b) {
    return Rpg1Body{noActors}.U32(0).U32(0).U32(2).Str("a").U32(a).Str("b").U32(b).U32(0).Tail().b;
  };
  const Case cases[] = {
      {"level 0 and negative hp", Rpg1Body{}.Str("").U32(1).Actor("hero", 0, 0xFFFFFFF6u).U32(0).U32(0).U32(0).U32(0).Tail().b,
       [](const RpgState& s) {
         ASSERT_EQ(s.actors.size(), 1u);
         EXPECT_EQ(s.actors[0].level, 1);
         // 0xFFFFFFF6 is -10 as a signed 32-bit value, which is raised to 0.
         EXPECT_EQ(s.actors[0].hp, 0);
       }},
      {"NaN play time and position", Rpg1Body{noActors}.U32(0).U32(0).U32(0).U32(0).Tail(NAN, 0, NAN).b,
       [](const RpgState& s) {
         // NaN compares false with every number, so a plain below-zero check would let it through.
         EXPECT_EQ(s.playSeconds, 0.0);
         EXPECT_EQ(s.playerX, 0.0f);
       }},
      {"negative play time", Rpg1Body{noActors}.U32(0).U32(0).U32(0).U32(0).Tail(3, 0, -4).b,
       [](const RpgState& s) {
         EXPECT_EQ(s.playSeconds, 0.0);
         EXPECT_EQ(s.playerX, 3.0f);
       }},
      {"facing 9", Rpg1Body{noActors}.U32(0).U32(0).U32(0).U32(0).Tail(0, 9).b,
       [](const RpgState& s) { EXPECT_EQ(s.facing, 0); }},
      {"facing 3 kept", Rpg1Body{noActors}.U32(0).U32(0).U32(0).U32(0).Tail(0, 3).b,
       [](const RpgState& s) { EXPECT_EQ(s.facing, 3); }},
      {"gold 4000000000", withGold(4000000000u), [](const RpgState& s) { EXPECT_EQ(s.gold, 0); }},
      {"gold 12000000", withGold(12000000u), [](const RpgState& s) { EXPECT_EQ(s.gold, 9999999); }},
      {"item counts 0 and 250", withItems(0, 250),
       [](const RpgState& s) {
         ASSERT_EQ(s.items.size(), 1u);
         EXPECT_EQ(s.items[0].id, "b");
         EXPECT_EQ(s.items[0].count, 99);
       }},
      {"duplicate actor, unknown and repeated party ids",
       Rpg1Body{}.Str("").U32(3).Actor("hero", 5, 1).Actor("hero", 9, 1).Actor("", 2, 1)
           .U32(4).Str("ghost").Str("hero").Str("hero").Str("").U32(0).U32(0).U32(0).Tail().b,
       [](const RpgState& s) {
         // The first of two actors with the same id wins, so level 5 stays; the actor with an
         // empty id is dropped. Ghost matches no actor and leaves the party.
         ASSERT_EQ(s.actors.size(), 1u);
         EXPECT_EQ(s.actors[0].level, 5);
         EXPECT_EQ(s.party, (std::vector<std::string>{"hero"}));
       }},
      {"repeated and empty done names",
       Rpg1Body{noActors}.U32(0).U32(0).U32(0).U32(3).Str("x").Str("").Str("x").Tail().b,
       [](const RpgState& s) { EXPECT_EQ(s.doneOrder, (std::vector<std::string>{"x"})); }},
      {"version 7 uses the same layout, entry cut short",
       [&] {
         Rpg1Bytes b = Rpg1Body{noActors}.U32(0).U32(5).U32(0).U32(0).Tail().Str("gate").b;
         b[0] = 7;
         // The length still says 4 but 3 bytes remain. The entry name is optional, so it reads as
         // empty and the rest is kept.
         b.pop_back();
         return b;
       }(),
       [](const RpgState& s) {
         EXPECT_EQ(s.gold, 5);
         EXPECT_EQ(s.entryName, "");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.check(Rpg1Read(c.body));
  }
}

// Ids are unique, party members exist and values stay within their caps, because anything the
// reader repairs would not compare equal after a round trip.
RpgState Rpg1FullState() {
  RpgState s;
  s.databaseName = "demo";
  s.mapName = "town";
  s.entryName = "gate";
  s.playerX = 48.5f;
  s.playerY = -16.0f;
  s.facing = 2;
  s.innMap = "town";
  s.innEntry = "inn";
  s.steps = 123456;
  s.playSeconds = 3600.75;
  s.rngState = 0xEA1B84321029EE21ULL;
  s.rngIncrement = 0xB47C73972972B7B7ULL;
  for (int i = 0; i < 3; ++i) {
    RpgActorState a;
    a.id = "actor" + std::to_string(i);
    a.name = "名前" + std::to_string(i);
    a.level = 12 + i;
    a.exp = 3400;
    a.hp = i == 1 ? 0 : 55;
    a.mp = 9;
    a.equips = {{"weapon", "sword"}, {"head", "cap"}};
    a.skills = {"fire", "heal"};
    a.states = {{"poison", 3}, {"dead", 0}};
    a.params = {{"atk", -4}, {"hp", 20}};
    s.actors.push_back(a);
  }
  s.party = {"actor2", "actor0"};
  s.gold = 9999999;
  s.AddItem("potion", 99);
  s.AddItem("key", 1);
  s.MarkDone("intro");
  s.MarkDone("boss");
  return s;
}

TEST(Rpg1Block, WrittenChunksReadBackEqual) {
  const RpgState full = Rpg1FullState();
  Rpg1Bytes body;
  RpgState::WriteBlock(full, &body);
  EXPECT_EQ(Rpg1Read(body), full);
}

// The reader refuses a count over its limit, so an uncapped list would make a written state
// unreadable.
TEST(Rpg1Block, WriterCapsEveryListAtTheReadersMaximum) {
  RpgState s;
  for (int i = 0; i < 70; ++i) {
    RpgActorState a;
    a.id = "a" + std::to_string(i);
    s.actors.push_back(a);
    // Party ids follow the actor order, so the 64 kept here belong to the 64 kept actors; the
    // reader drops party ids without an actor.
    s.party.push_back(a.id);
  }
  RpgActorState& first = s.actors[0];
  first.equips.assign(70, {"weapon", "sword"});
  first.states.assign(300, {"poison", 1});
  first.params.assign(300, {"atk", 1});
  // Repeated entries survive in these four lists, unlike in the party and the done names.
  first.skills.assign(5000, "fire");
  Rpg1Bytes body;
  RpgState::WriteBlock(s, &body);
  EXPECT_EQ(body[6], 64);  // actor count after the empty database name
  const RpgState back = Rpg1Read(body);
  ASSERT_EQ(back.actors.size(), 64u);
  EXPECT_EQ(back.party.size(), 64u);
  EXPECT_EQ(back.actors[0].equips.size(), 64u);
  EXPECT_EQ(back.actors[0].skills.size(), 4096u);
  EXPECT_EQ(back.actors[0].states.size(), 256u);
  EXPECT_EQ(back.actors[0].params.size(), 256u);
}

TEST(Rpg1Block, AFailedReadChangesNothing) {
  const RpgState full = Rpg1FullState();
  Rpg1Bytes body;
  RpgState::WriteBlock(full, &body);
  // Every cut that loses more than the optional entry name fails.
  const std::size_t required = body.size() - 4 - full.entryName.size();
  for (std::size_t cut = 0; cut < required; ++cut) {
    RpgState target = full;
    std::string e;
    ASSERT_FALSE(RpgState::ReadBlock(body.data(), cut, &target, &e)) << cut;
    EXPECT_EQ(e.rfind("RPG1: ", 0), 0u) << e;
    ASSERT_EQ(target, full) << cut;
  }
}

}  // namespace
}  // namespace torvex::rpg
