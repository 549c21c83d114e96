// The game variables: kinds and conversions, adding with saturation, the
// resolver, the condition language, the saved form read back and refused,
// and the number texts they share with the tables and the commands.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "runtime/game2d/state/game_state.h"
#include "runtime/game2d/tables/table_numbers.h"

namespace torvex {
namespace {

// Checks the variable store on local GameState objects, so no test depends on another. The first
// tests cover setters, conversions, saturation and the resolver, and one table runs condition
// texts through Evaluate against a single small store. The payload tests take bytes from Save or
// build them by hand with the little-endian Put helpers, then hand them to Load and look at what
// the store holds after success or refusal. The last test covers the free functions that parse and
// print numbers.
constexpr std::int64_t kMax64 = std::numeric_limits<std::int64_t>::max();

TEST(GameStateStore, SettersKindsAndConversions) {
  GameState state;
  state.SetInteger("", 5);
  state.SetString("", "x");
  EXPECT_TRUE(state.Values().empty());
  state.SetInteger("n", -12);
  state.SetNumber("f", 2.5);
  state.SetString("s", "3.9");
  state.SetNumber("nan", std::nan(""));
  state.SetNumber("big", 1e300);
  GameStateValue value;
  ASSERT_TRUE(state.Get("f", &value));
  EXPECT_EQ(value.kind, kGameStateNumber);
  // A value fills just the field of its kind; the integer and the text of a number stay at 0 and
  // empty.
  EXPECT_EQ(value.integer, 0);
  EXPECT_TRUE(value.text.empty());
  EXPECT_EQ(state.GetInteger("s", 0), 3);
  // NaN reads as 0 and not as the default 7, because the default is for a missing name and this
  // variable exists. 1e300 has no 64-bit integer form and gives the largest one.
  EXPECT_EQ(state.GetInteger("nan", 7), 0);
  EXPECT_EQ(state.GetInteger("big", 0), kMax64);
  EXPECT_EQ(state.GetInteger("missing", 7), 7);
  EXPECT_EQ(state.GetText("n", ""), "-12");
  EXPECT_EQ(state.GetText("f", ""), "2.5");
  EXPECT_EQ(state.GetText("missing", "none"), "none");
  // Names in byte order: shorter first on a common prefix, bytes unsigned.
  state.Clear();
  // Inserted out of order on purpose. The byte 0xE3 is 227 unsigned but negative as a signed char,
  // so a signed comparison would put the last name before "a".
  for (const char* name : {"b", "\xE3\x81\x82", "ab", "a"}) state.SetInteger(name, 1);
  std::vector<std::string> names;
  for (const auto& entry : state.Values()) names.push_back(entry.first);
  EXPECT_EQ(names, (std::vector<std::string>{"a", "ab", "b", "\xE3\x81\x82"}));
}

TEST(GameStateStore, AddIntegerRules) {
  GameState state;
  // An empty name answers 0, not the amount, so the result can't be mistaken for a stored sum.
  EXPECT_EQ(state.AddInteger("", 3), 0);
  EXPECT_TRUE(state.Values().empty());
  EXPECT_EQ(state.AddInteger("new", -4), -4);
  state.SetInteger("top", kMax64);
  // The sum stays at the limit; a plain signed addition here would overflow, which C++ leaves
  // undefined.
  EXPECT_EQ(state.AddInteger("top", 1), kMax64);
  state.SetInteger("bottom", std::numeric_limits<std::int64_t>::min());
  EXPECT_EQ(state.AddInteger("bottom", -1), std::numeric_limits<std::int64_t>::min());
  state.SetNumber("f", 1.5);
  // 1.5 + 1 is stored as 2.5 and the variable stays a number; the returned integer is that sum cut
  // to 2.
  EXPECT_EQ(state.AddInteger("f", 1), 2);
  GameStateValue value;
  ASSERT_TRUE(state.Get("f", &value));
  EXPECT_EQ(value.kind, kGameStateNumber);
  EXPECT_DOUBLE_EQ(value.number, 2.5);
  state.SetString("s", "12");
  // A text is read as a number first, so "12" gives 13, and the variable turns into an integer
  // with its old text dropped.
  EXPECT_EQ(state.AddInteger("s", 1), 13);
  ASSERT_TRUE(state.Get("s", &value));
  EXPECT_EQ(value.kind, kGameStateInteger);
  EXPECT_TRUE(value.text.empty());
}

TEST(GameStateStore, ResolverOnlyForLookupAndConditions) {
  GameState state;
  state.SetInteger("gold", 5);
  // Gives 120 for a variable stored as 5, so each answer below tells whether the resolver or the
  // store supplied it.
  state.SetResolver([](const std::string& name, GameStateValue* value) {
    if (name != "gold") return false;
    *value = GameStateValue::Integer(120);
    return true;
  });
  GameStateValue value;
  ASSERT_TRUE(state.Lookup("gold", &value));
  EXPECT_EQ(value.integer, 120);
  ASSERT_TRUE(state.Get("gold", &value));
  EXPECT_EQ(value.integer, 5);
  EXPECT_EQ(state.GetInteger("gold", 0), 5);
  std::int32_t truth = 0;
  std::string error;
  // True just for the resolver's 120; the stored 5 would make the condition 0.
  ASSERT_TRUE(state.Evaluate("gold >= 100", &truth, &error));
  EXPECT_EQ(truth, 1);
  // Clear keeps the resolver and drops the seed pair.
  std::uint64_t first = 0, second = 0;
  // Laid out as version 1 in two bytes, an entry count of 0 in four, the seed flag 1, then the two
  // seeds 1 and 2 in eight bytes each: 23 bytes, low byte first.
  const std::vector<std::uint8_t> seeded = {1, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0};
  ASSERT_TRUE(state.Load(seeded.data(), seeded.size()));
  ASSERT_TRUE(state.SeedPair(&first, &second));
  EXPECT_EQ(first, 1u);
  EXPECT_EQ(second, 2u);
  state.Clear();
  EXPECT_FALSE(state.SeedPair(&first, &second));
  // Load and Clear have removed the stored gold by now, so a successful lookup must come from the
  // resolver.
  EXPECT_TRUE(state.Lookup("gold", &value));
}

// The text and the error are borrowed pointers, so strings built at run time, such as nested31,
// have to outlive the table.
struct ExpressionCase {
  const char* text;
  bool ok;
  std::int32_t truth;
  const char* error;
};

std::string Repeat(const std::string& part, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += part;
  return out;
}

TEST(GameStateExpression, Table) {
  GameState state;
  // These two are the variables the table can find. Other names, such as x, score and flag, are
  // absent and read as 0.
  state.SetString("name", "Alice");
  state.SetNumber("half", 0.5);
  // The depth limit is tested from both sides: 31 parentheses or 62 minus signs are accepted, and
  // one more of either is refused.
  const std::string nested31 = Repeat("(", 31) + "1" + Repeat(")", 31);
  const std::string nested32 = Repeat("(", 32) + "1" + Repeat(")", 32);
  const std::string minus62 = Repeat("-", 62) + "1";
  const std::string minus63 = Repeat("-", 63) + "1";
  // A remainder takes the sign of its left side, so -7 % 3 is -1. Comparisons run left to right
  // and give 1 or 0: 3 > 2 > 1 becomes 1 > 1, which is false. Two texts compare by bytes, but a
  // text beside a number is read as one, so "10" < 9 is false and "x" equals 0. A text alone is
  // true when it isn't empty, even "0". A single = compares, a backslash keeps the next character
  // as it is, so \n is the letter n, and TRUE is an ordinary absent name, unlike true.
  const ExpressionCase cases[] = {
      {"1 + 2 * 3 == 7", true, 1, ""},
      {"1 + 2 * 3", true, 1, ""},
      {"(1 + 2) * 3 == 9", true, 1, ""},
      {"10 % 4 == 2", true, 1, ""},
      {"-7 % 3 == -1", true, 1, ""},
      {"7 / 2 == 3.5", true, 1, ""},
      {"1 / 0", false, 0, "division by zero"},
      {"5 % 0", false, 0, "division by zero"},
      {"1 / -0", false, 0, "division by zero"},
      {"0 * x", true, 0, ""},
      {"\"abc\" < \"abd\"", true, 1, ""},
      {"\"ab\" < \"abc\"", true, 1, ""},
      {"\"10\" < 9", true, 0, ""},
      {"\"x\" == 0", true, 1, ""},
      {"\"0\"", true, 1, ""},
      {"\"\"", true, 0, ""},
      {"\"a\\\"b\\\\c\\n\" == \"a\\\"b\\\\cn\"", true, 1, ""},
      {"name == \"Alice\"", true, 1, ""},
      {"half + half == 1", true, 1, ""},
      {"score >= 100 && flag", true, 0, ""},
      {"true", true, 1, ""},
      {"false || TRUE", true, 0, ""},
      {"1e3 == 1000", true, 1, ""},
      {"1e-3 == -3", true, 1, ""},
      {".5", true, 0, ""},
      {"a = 0", true, 1, ""},
      {"1 < 2 < 3", true, 1, ""},
      {"3 > 2 > 1", true, 0, ""},
      {"!0 && !!5", true, 1, ""},
      {"\t1\r\n", true, 1, ""},
      {"a => 1", false, 0, "unexpected '>' at 4"},
      {"!= 1", false, 0, "unexpected '!' at 1"},
      {"(1 + 2", false, 0, "missing ')'"},
      {"\"abc", false, 0, "unclosed string"},
      {"", false, 0, "unexpected end of expression"},
      {"1 +", false, 0, "unexpected end of expression"},
      {"1 2", false, 0, "unexpected '2' at 3"},
      {"a & b", false, 0, "unexpected '& b' at 3"},
      {"1 ) and more text", false, 0, "unexpected ') and mo' at 3"},
      // The first error holds.
      {"(1 / 0", false, 0, "division by zero"},
      {nested31.c_str(), true, 1, ""},
      {nested32.c_str(), false, 0, "expression too deep"},
      {minus62.c_str(), true, 1, ""},
      {minus63.c_str(), false, 0, "expression too deep"},
  };
  // Positions in the errors count from 1, so the > in "a => 1" is at 4. Leftover text after a
  // complete expression is quoted up to eight characters, as in ') and mo'.
  for (const ExpressionCase& c : cases) {
    SCOPED_TRACE(c.text);
    // Neither 5 nor "old" is expected anywhere in the table, so a case passes only if Evaluate
    // writes both outputs, on failure as well as on success.
    std::int32_t truth = 5;
    std::string error = "old";
    EXPECT_EQ(state.Evaluate(c.text, &truth, &error), c.ok);
    EXPECT_EQ(truth, c.truth);
    EXPECT_EQ(error, c.error);
  }
  // Reading an absent name must not create it: after all the cases the store still holds just name
  // and half.
  EXPECT_EQ(state.Values().size(), 2u);
}

// Writes the low byte first, so 0x0102 becomes 02 01, whatever the byte order of the machine
// running the test.
void PutU16(std::vector<std::uint8_t>* out, std::uint16_t v) {
  out->push_back(static_cast<std::uint8_t>(v));
  out->push_back(static_cast<std::uint8_t>(v >> 8));
}
void PutU32(std::vector<std::uint8_t>* out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out->push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void PutU64(std::vector<std::uint8_t>* out, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) out->push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
// Writes an entry's head: a two-byte name length, the name's bytes and the kind. The caller must
// append the value that fits the kind, and a name past 65535 bytes would have its length cut.
void PutName(std::vector<std::uint8_t>* out, const std::string& name, std::uint8_t kind) {
  PutU16(out, static_cast<std::uint16_t>(name.size()));
  out->insert(out->end(), name.begin(), name.end());
  out->push_back(kind);
}

TEST(GameStatePayload, RoundTripKeepsEveryKind) {
  GameState state;
  state.SetInteger("coins", -3);
  state.SetInteger("top", kMax64);
  state.SetNumber("rate", 0.1);
  state.SetNumber("nan", std::nan(""));
  state.SetString("empty", "");
  // The explicit length 3 keeps the zero byte inside the text; built from the literal alone, the
  // string would end at "a".
  state.SetString("\xE5\x90\x8D", std::string("a\0b", 3));
  const std::vector<std::uint8_t> seeded = {1, 0, 0, 0, 0, 0, 1, 9, 0, 0, 0, 0, 0, 0, 0, 8, 0, 0, 0, 0, 0, 0, 0};
  GameState source;
  // Load replaces what the store holds, so the seeds go in first and the variables are added
  // afterwards; the other order would lose them.
  ASSERT_TRUE(source.Load(seeded.data(), seeded.size()));
  for (const auto& [name, value] : state.Values()) {
    if (value.kind == kGameStateInteger) source.SetInteger(name, value.integer);
    if (value.kind == kGameStateNumber) source.SetNumber(name, value.number);
    if (value.kind == kGameStateString) source.SetString(name, value.text);
  }
  const std::vector<std::uint8_t> bytes = source.Save();
  GameState copy;
  // A variable that isn't in the payload, to show that Load replaces the contents and does not
  // merge into them.
  copy.SetInteger("stale", 1);
  ASSERT_TRUE(copy.Load(bytes.data(), bytes.size()));
  EXPECT_FALSE(copy.Has("stale"));
  ASSERT_EQ(copy.Values().size(), state.Values().size());
  for (const auto& [name, value] : state.Values()) {
    GameStateValue read;
    ASSERT_TRUE(copy.Get(name, &read)) << name;
    EXPECT_EQ(read.kind, value.kind) << name;
    EXPECT_EQ(read.integer, value.integer) << name;
    // NaN is unequal to itself, so the two values are first compared for being NaN and by value
    // only when they are not.
    EXPECT_EQ(std::isnan(read.number), std::isnan(value.number)) << name;
    if (!std::isnan(value.number)) EXPECT_EQ(read.number, value.number) << name;
    EXPECT_EQ(read.text, value.text) << name;
  }
  std::uint64_t first = 0, second = 0;
  ASSERT_TRUE(copy.SeedPair(&first, &second));
  EXPECT_EQ(first, 9u);
  EXPECT_EQ(second, 8u);
  // Saving the loaded copy must give the same bytes, which also covers what the field checks miss,
  // such as the order of entries.
  EXPECT_EQ(copy.Save(), bytes);
  // Written as version 1; the empty store is version, count and seed flag.
  EXPECT_EQ(GameState().Save(), (std::vector<std::uint8_t>{1, 0, 0, 0, 0, 0, 0}));
}

TEST(GameStatePayload, VersionsLaterEntriesAndTrailingBytes) {
  std::vector<std::uint8_t> bytes;
  // Save writes version 1, but Load must take version 2 as well.
  PutU16(&bytes, 2);
  // Three entries are announced and "x" comes twice; the later text replaces the earlier integer
  // 5, which leaves two variables.
  PutU32(&bytes, 3);
  PutName(&bytes, "x", 0);
  PutU64(&bytes, 5);
  PutName(&bytes, "y", 1);
  PutU64(&bytes, 0x3FF8000000000000ull);  // 1.5
  PutName(&bytes, "x", 2);
  PutU32(&bytes, 2);
  bytes.push_back('h');
  bytes.push_back('i');
  // The seed flag 0: no seed pair follows, and the payload proper ends here.
  bytes.push_back(0);
  bytes.push_back(0xAB);  // ignored
  GameState state;
  ASSERT_TRUE(state.Load(bytes.data(), bytes.size()));
  EXPECT_EQ(state.GetText("x", ""), "hi");
  EXPECT_EQ(state.GetText("y", ""), "1.5");
  EXPECT_EQ(state.Values().size(), 2u);
}

TEST(GameStatePayload, RefusedPayloadsChangeNothing) {
  // A valid payload whose offsets the cases below rely on: version at 0, count at 2, name length
  // at 6, the name at 8, kind at 9, text length at 10, the text at 14, seed flag at 15 and the
  // seeds from 16 to 31. Changing the name or the text moves what comes after it.
  std::vector<std::uint8_t> good;
  PutU16(&good, 1);
  PutU32(&good, 1);
  PutName(&good, "a", 2);
  PutU32(&good, 1);
  good.push_back('z');
  const std::size_t entries_end = good.size();
  good.push_back(1);
  PutU64(&good, 1);
  PutU64(&good, 2);

  // Each call changes a fresh copy of the valid payload, so a case carries one fault and no case
  // affects the next.
  const auto with = [&](auto change) {
    std::vector<std::uint8_t> bytes = good;
    change(&bytes);
    return bytes;
  };
  std::vector<std::uint8_t> long_text;
  PutU16(&long_text, 1);
  PutU32(&long_text, 1);
  PutName(&long_text, "a", 2);
  PutU32(&long_text, static_cast<std::uint32_t>(kGameStateMaxText + 1));
  // The announced text is really there in full, so the refusal comes from the size limit and not
  // from running out of bytes.
  long_text.resize(long_text.size() + kGameStateMaxText + 1, 'x');
  long_text.push_back(0);
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
  };
  const Case cases[] = {
      {"short", std::vector<std::uint8_t>(good.begin(), good.begin() + 5)},
      {"version 0", with([](auto* b) { (*b)[0] = 0; })},
      {"count past the bytes", with([](auto* b) { (*b)[2] = 200; })},
      {"no seed flag", std::vector<std::uint8_t>(good.begin(), good.begin() + entries_end)},
      {"seed flag 2", with([&](auto* b) { (*b)[entries_end] = 2; })},
      {"seed cut", std::vector<std::uint8_t>(good.begin(), good.end() - 1)},
      {"name length 0", with([](auto* b) { (*b)[6] = 0; })},
      {"kind 3", with([](auto* b) { (*b)[9] = 3; })},
      {"text past the end", with([](auto* b) { (*b)[10] = 100; })},
      {"text over 1 MiB", long_text},
  };
  GameState state;
  // Present before each refused Load; it must survive with its value, since a failed Load may not
  // leave a half-read store.
  state.SetInteger("kept", 4);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(state.Load(c.bytes.data(), c.bytes.size()));
    EXPECT_EQ(state.Values().size(), 1u);
    EXPECT_EQ(state.GetInteger("kept", 0), 4);
  }
  EXPECT_FALSE(state.Load(nullptr, 0));
  // The unchanged payload does load, which shows that the refusals above come from the changed
  // bytes.
  ASSERT_TRUE(state.Load(good.data(), good.size()));
  EXPECT_EQ(state.GetText("a", ""), "z");
}

TEST(GameStatePayload, OverlongTextLeftOut) {
  GameState state;
  // One byte past the limit, while the next text is exactly at it, so the pair marks where the
  // limit lies.
  state.SetString("big", std::string(kGameStateMaxText + 1, 'x'));
  state.SetString("fits", std::string(kGameStateMaxText, 'y'));
  state.SetInteger("n", 1);
  const std::vector<std::uint8_t> bytes = state.Save();
  ASSERT_GE(bytes.size(), 6u);
  // The low byte of the count. It is 2 for three variables, because the count has to match the
  // entries really written.
  EXPECT_EQ(bytes[2], 2);
  GameState copy;
  ASSERT_TRUE(copy.Load(bytes.data(), bytes.size()));
  EXPECT_FALSE(copy.Has("big"));
  EXPECT_EQ(copy.GetText("fits", "").size(), kGameStateMaxText);
  EXPECT_EQ(copy.GetInteger("n", 0), 1);
}

TEST(TableNumbers, ReadAndPrint) {
  struct Case {
    const char* text;
    bool ok;
    double value;
  };
  // Spaces around the number and a missing digit on one side of the point are accepted. A value
  // too small for a double becomes 0, but one too large is refused, as are hexadecimal and the
  // words nan and inf.
  const Case numbers[] = {
      {" -1.5e+3 ", true, -1500}, {"+2", true, 2},     {"5.", true, 5},      {".5", true, 0.5},
      {"1e-400", true, 0},        {"1,5", false, 0},   {"nan", false, 0},    {"inf", false, 0},
      {"0x10", false, 0},         {"1e400", false, 0}, {".", false, 0},      {"1e", false, 0},
      {"-", false, 0},            {"1 2", false, 0},   {"", false, 0},       {"+-1", false, 0},
  };
  for (const Case& c : numbers) {
    SCOPED_TRACE(c.text);
    double value = -99;
    EXPECT_EQ(ParseTableNumber(c.text, &value), c.ok);
    if (c.ok) EXPECT_EQ(value, c.value);
  }
  std::int64_t integer = 0;
  EXPECT_TRUE(ParseTableInteger("-9223372036854775808", &integer));
  EXPECT_EQ(integer, std::numeric_limits<std::int64_t>::min());
  // One past the largest 64-bit integer is refused, not saturated.
  EXPECT_FALSE(ParseTableInt64("9223372036854775808", &integer));
  EXPECT_TRUE(ParseTableInteger("-3.9", &integer));
  EXPECT_EQ(integer, -3);
  EXPECT_TRUE(ParseTableInteger("1e3", &integer));
  EXPECT_EQ(integer, 1000);
  // Out of range, so the parse fails, whereas GetInteger above saturates the stored number 1e300.
  EXPECT_FALSE(ParseTableInteger("1e19", &integer));
  // The commands' form reads what C's strtod reads of a whole argument.
  const Case strtod_forms[] = {
      {" -2.5", true, -2.5},   {"+7", true, 7},     {"0x10", true, 16},   {"1e400", true, INFINITY},
      {"-1e-400", true, -0.0}, {"2.5 ", false, 0},  {"+-1", false, 0},   {"0x", false, 0},
      {"", false, 0},          {"1,5", false, 0},
  };
  for (const Case& c : strtod_forms) {
    SCOPED_TRACE(c.text);
    double value = -99;
    EXPECT_EQ(ParseStrtodNumber(c.text, &value), c.ok);
    // Zero and negative zero compare equal, so the "-1e-400" case shows the underflow but does not
    // check the sign.
    if (c.ok) EXPECT_EQ(value, c.value);
  }
  double nan_value = 0;
  EXPECT_TRUE(ParseStrtodNumber("nan", &nan_value));
  EXPECT_TRUE(std::isnan(nan_value));
  // Numbers print with as few digits as the value needs: seventeen digits would give
  // 0.10000000000000001 here, while a third needs sixteen.
  EXPECT_EQ(FormatNumber(0.1), "0.1");
  EXPECT_EQ(FormatNumber(1.0 / 3.0), "0.3333333333333333");
  EXPECT_EQ(FormatNumber(1e21), "1e+21");
  EXPECT_EQ(FormatNumber(100), "100");
  EXPECT_EQ(FormatNumber(-0.0), "-0");
  EXPECT_EQ(FormatNumber(-std::numeric_limits<double>::infinity()), "-inf");
  EXPECT_EQ(FormatNumber(std::nan("")), "nan");
}

}  // namespace
}  // namespace torvex
