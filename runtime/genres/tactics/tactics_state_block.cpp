// The TAC1 body over the genre chunks' little-endian reader and appends.
// The reader keeps the first fault with the name of the field it met it
// in; after it every read answers 0 or an empty text, and the state is only
// replaced once the whole body has been read.
#include "runtime/genres/tactics/tactics_state_block.h"

#include <utility>

#include "runtime/genres/rpg/rpg_state.h"

namespace torvex::tac {

namespace {

// Bytes a list entry takes at least: a unit without texts or states, a
// state with an empty id, an empty event id.
constexpr std::uint32_t kTac1UnitMinBytes = 36;
// Four bytes of id length and four of turns. The 36 of a unit add up the same way: 12 for three
// text lengths, 8 for position and guard cell, 8 for hp and mp, 4 for the single-byte fields and 4
// for the state count.
constexpr std::uint32_t kTac1StateMinBytes = 8;
constexpr std::uint32_t kTac1EventMinBytes = 4;

// The length cast loses nothing, because Tac1Writable has refused longer texts before the first
// byte is put.
void Tac1PutText(std::vector<std::uint8_t>* out, const std::string& text) {
  rpg::WriteU32(out, static_cast<std::uint32_t>(text.size()));
  out->insert(out->end(), text.begin(), text.end());
}

// The cast keeps the bit pattern: -1 is stored as 0xFFFF, and the reader's I16 casts it back to
// -1.
void Tac1PutI16(std::vector<std::uint8_t>* out, std::int16_t value) {
  rpg::WriteU16(out, static_cast<std::uint16_t>(value));
}

void Tac1PutI32(std::vector<std::uint8_t>* out, std::int32_t value) {
  rpg::WriteU32(out, static_cast<std::uint32_t>(value));
}

// Tests sizes only, against the same limits the reader applies, and before anything is written. A
// limit itself still passes: a text of 65536 bytes fits, one of 65537 does not.
bool Tac1Writable(const TacticsBattleState& state) {
  const auto fits = [](const std::string& text) { return text.size() <= kTac1StringMax; };
  if (state.units.size() > kTac1UnitMax || state.fired.size() > kTac1EventMax) return false;
  if (!fits(state.prefix) || !fits(state.battle)) return false;
  for (const TacUnitSnapshot& unit : state.units) {
    if (unit.states.size() > kTac1UnitStateMax) return false;
    if (!fits(unit.name) || !fits(unit.type) || !fits(unit.behaviour)) return false;
    for (const auto& entry : unit.states) {
      if (!fits(entry.first)) return false;
    }
  }
  for (const std::string& event : state.fired) {
    if (!fits(event)) return false;
  }
  return true;
}

// Because a fault sticks, callers can read field after field without testing each one and ask Ok()
// at the end. Loops over entries test it as well, to stop early.
class Tac1Reader final {
 public:
  Tac1Reader(const std::uint8_t* data, std::size_t size) {
    m_in.data = data;
    m_in.size = size;
  }

  bool Ok() const { return m_in.ok; }
  const std::string& Error() const { return m_error; }

  // A later fault is dropped, so a range check that runs on values read after a truncation cannot
  // replace the first message.
  void Fail(const std::string& text) {
    if (!m_in.ok) return;
    m_in.ok = false;
    m_error = "TAC1: " + text;
  }

  std::uint8_t U8(const char* field) { return Checked(m_in.ReadU8(), field); }
  std::uint16_t U16(const char* field) { return Checked(m_in.ReadU16(), field); }
  std::int16_t I16(const char* field) { return static_cast<std::int16_t>(U16(field)); }
  std::uint32_t U32(const char* field) { return Checked(m_in.ReadU32(), field); }
  std::int32_t I32(const char* field) { return static_cast<std::int32_t>(U32(field)); }
  std::uint64_t U64(const char* field) { return Checked(m_in.ReadU64(), field); }

  std::string Text(const char* field) {
    const std::uint32_t length = U32(field);
    if (!m_in.ok) return {};
    if (length > kTac1StringMax) {
      Fail(std::string("string too long (") + field + ")");
      return {};
    }
    // Compares with the bytes left instead of adding the length to the position, so a large length
    // cannot overflow the test.
    if (m_in.size - m_in.pos < length) {
      Fail(std::string("truncated (") + field + ")");
      return {};
    }
    std::string text(reinterpret_cast<const char*>(m_in.data + m_in.pos), length);
    // The bytes were taken straight from the buffer, so the position has to be advanced by hand.
    m_in.pos += length;
    return text;
  }

  /// A list count within `maximum` whose entries of `minBytes` each fit in
  /// what is left; a refused count reads as 0.
  std::uint32_t Count(std::uint32_t maximum, std::uint32_t minBytes, const char* field) {
    const std::uint32_t count = U32(field);
    if (!m_in.ok) return 0;
    if (count > maximum) {
      Fail(std::string("too many (") + field + ")");
      return 0;
    }
    // Refuses a count the remaining bytes cannot hold before the caller allocates for it: 10 units
    // need at least 360 bytes, so with 300 left the list is refused. The product is formed in 64
    // bits to rule out wrapping.
    if (static_cast<std::uint64_t>(count) * minBytes > m_in.size - m_in.pos) {
      Fail(std::string("truncated (") + field + ")");
      return 0;
    }
    return count;
  }

 private:
  // The read that drops the flag names its field; the underlying reader's
  // own message is not used.
  template <typename T>
  T Checked(T value, const char* field) {
    // The empty-message test keeps the first field's name when later reads find the flag already
    // down.
    if (!m_in.ok && m_error.empty()) m_error = std::string("TAC1: truncated (") + field + ")";
    return value;
  }

  rpg::Rpg1Reader m_in;
  std::string m_error;
};

// The field order must match the unit loop in WriteTacticsStateBlock exactly; the record holds no
// tags by which a shifted field could be noticed.
void Tac1ReadUnit(Tac1Reader& in, TacUnitSnapshot* unit) {
  unit->name = in.Text("unit name");
  unit->type = in.Text("unit type");
  unit->side = in.U8("side");
  unit->x = in.I16("x");
  unit->y = in.I16("y");
  unit->hp = in.I32("hp");
  unit->mp = in.I32("mp");
  unit->done = in.U8("done");
  unit->state = in.U8("presence");
  unit->facing = in.U8("dir");
  unit->behaviour = in.Text("ai");
  unit->guardX = in.I16("guard x");
  unit->guardY = in.I16("guard y");
  // After an earlier fault these fields are 0 and pass, and otherwise a value out of range ends
  // the whole read.
  if (unit->side > 2 || unit->state > 2 || unit->facing > 3) in.Fail("bad unit value");
  const std::uint32_t states = in.Count(kTac1UnitStateMax, kTac1StateMinBytes, "states");
  unit->states.reserve(states);
  for (std::uint32_t s = 0; s < states && in.Ok(); ++s) {
    // Id and turns are read in separate statements because the order in which arguments of one
    // call are evaluated is not fixed, and the id comes first in the body.
    std::string id = in.Text("state id");
    const std::int32_t turns = in.I32("state turns");
    unit->states.emplace_back(std::move(id), turns);
  }
}

}  // namespace

bool WriteTacticsStateBlock(const TacticsBattleState& state, std::vector<std::uint8_t>* out) {
  if (out == nullptr || !Tac1Writable(state)) return false;
  // Built apart and appended in one piece at the end, so bytes already in `out` stay in front of
  // the body.
  std::vector<std::uint8_t> body;
  rpg::WriteU16(&body, kTac1Version);
  Tac1PutText(&body, state.prefix);
  Tac1PutText(&body, state.battle);
  Tac1PutI32(&body, state.turn);
  body.push_back(state.phase);
  rpg::WriteU32(&body, static_cast<std::uint32_t>(state.units.size()));
  for (const TacUnitSnapshot& unit : state.units) {
    Tac1PutText(&body, unit.name);
    Tac1PutText(&body, unit.type);
    body.push_back(unit.side);
    Tac1PutI16(&body, unit.x);
    Tac1PutI16(&body, unit.y);
    Tac1PutI32(&body, unit.hp);
    Tac1PutI32(&body, unit.mp);
    body.push_back(unit.done);
    body.push_back(unit.state);
    body.push_back(unit.facing);
    Tac1PutText(&body, unit.behaviour);
    Tac1PutI16(&body, unit.guardX);
    Tac1PutI16(&body, unit.guardY);
    rpg::WriteU32(&body, static_cast<std::uint32_t>(unit.states.size()));
    for (const auto& [id, turns] : unit.states) {
      Tac1PutText(&body, id);
      Tac1PutI32(&body, turns);
    }
  }
  rpg::WriteU32(&body, static_cast<std::uint32_t>(state.fired.size()));
  for (const std::string& event : state.fired) Tac1PutText(&body, event);
  Tac1PutI16(&body, state.cursorX);
  Tac1PutI16(&body, state.cursorY);
  rpg::WriteU64(&body, state.randomState);
  rpg::WriteU64(&body, state.randomStream);
  out->insert(out->end(), body.begin(), body.end());
  return true;
}

bool ReadTacticsStateBlock(const std::uint8_t* data, std::size_t size, TacticsBattleState* state,
                           std::string* error) {
  // Gives the message a place to go when the caller passed no error string.
  std::string ignored;
  std::string& message = error != nullptr ? *error : ignored;
  // Null with size 0 is let through and fails at the first read, as a truncated version.
  if (data == nullptr && size != 0) {
    message = "TAC1: no data";
    return false;
  }
  Tac1Reader in(data, size);
  // A truncated version also reads as 0, but its own message is already recorded and stays.
  if (in.U16("version") == 0) in.Fail("version 0 is not readable");
  TacticsBattleState read;
  read.prefix = in.Text("prefix");
  read.battle = in.Text("battle");
  read.turn = in.I32("turn");
  read.phase = in.U8("phase");
  if (read.phase > 2) in.Fail("bad phase");
  const std::uint32_t units = in.Count(kTac1UnitMax, kTac1UnitMinBytes, "units");
  // The count was bounded by Count, so this creates at most 256 snapshots; after a fault it is 0
  // and the loop is skipped.
  read.units.resize(units);
  for (std::uint32_t u = 0; u < units && in.Ok(); ++u) Tac1ReadUnit(in, &read.units[u]);
  const std::uint32_t events = in.Count(kTac1EventMax, kTac1EventMinBytes, "events");
  read.fired.reserve(events);
  for (std::uint32_t e = 0; e < events && in.Ok(); ++e) read.fired.push_back(in.Text("event"));
  read.cursorX = in.I16("cursor x");
  read.cursorY = in.I16("cursor y");
  read.randomState = in.U64("rng state");
  read.randomStream = in.U64("rng inc");
  // The one gate for every field above: `read` is a local, so a fault anywhere drops it and the
  // caller's state is not touched.
  if (!in.Ok()) {
    message = in.Error();
    return false;
  }
  *state = std::move(read);
  message.clear();
  return true;
}

}  // namespace torvex::tac
