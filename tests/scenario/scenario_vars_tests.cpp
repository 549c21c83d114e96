/*
 * Table-driven checks of the scenario variables' integer parsing, clamped addition and condition
 * evaluation. Each row holds an input and its expected outcome, and the failing input is printed
 * with a mismatch.
 */
#include <gtest/gtest.h>

#include "runtime/scenario/scenario_vars.h"

namespace torvex {
namespace {

TEST(ScenarioVars, ParseIntClampedReadsTheLeadingNumber) {
  struct Case {
    const char* text;
    std::int32_t value;
    bool overflow;
  } cases[] = {
      {"  -12abc", -12, false},     {"+", 7, false},           {"", 7, false},
      {"x1", 7, false},             {"99999999999999999999", 2147483647, true},
      {"-2147483648", -2147483647 - 1, false}, {"-2147483649", -2147483647 - 1, true},
      {"\t\n42", 42, false},        {"2147483647", 2147483647, false},
  };
  for (const Case& c : cases) {
    // Starts false for every row, so a clamp in one row cannot pass for an overflow in the next.
    bool overflow = false;
    // The 7 is the fallback: text with no leading number, such as "+" or "x1", yields it without
    // setting overflow.
    EXPECT_EQ(ParseIntClamped(c.text, 7, &overflow), c.value) << c.text;
    EXPECT_EQ(overflow, c.overflow) << c.text;
  }
  bool overflow = false;
  EXPECT_EQ(AddClamped(2147483647, 1, &overflow), 2147483647);
  EXPECT_TRUE(overflow);
  overflow = false;
  EXPECT_EQ(AddClamped(-5, 3, &overflow), -2);
  EXPECT_FALSE(overflow);
}

TEST(ScenarioVars, ConditionsCompareVariablesAndNumbers) {
  // flag has no entry, yet its rows must evaluate without error and compare as not equal to 1.
  // Read from this map, sys_rating >= 3 would be 9 >= 3 and true, so the expected false proves the
  // entry is bypassed.
  const ScenarioVarMap vars = {{"count", 3}, {"limit", 3}, {"sys_rating", 9}, {"99999999999", 5}};
  struct Case {
    const char* condition;
    bool ok;
    bool value;
    const char* error;
  } cases[] = {
      {"flag == 1", true, false, ""},
      {"flag != 1", true, true, ""},
      {"count >= limit", true, true, ""},
      {"count >= 3rd", true, true, ""},
      {"count < 4 extra words", true, true, ""},
      {"count < 99999999999", true, true, ""},  // the variable named 99999999999
      {"sys_rating >= 3", true, false, ""},     // the rating level (2 by default), not the variable
      {"sys_rating == 2", true, true, ""},
      {"a =< 1", false, false, "unknown op: =<"},
      {"a ==", false, false, "invalid condition: a =="},
      {"a==1", false, false, "invalid condition: a==1"},
  };
  for (const Case& c : cases) {
    ConditionResult r;
    EXPECT_EQ(EvaluateCondition(vars, c.condition, &r), c.ok) << c.condition;
    // A rejected condition has only its return value and error text checked; successful rows must
    // leave the error empty.
    if (c.ok) {
      EXPECT_EQ(r.value, c.value) << c.condition;
    }
    EXPECT_EQ(r.error, c.error) << c.condition;
  }
}

}  // namespace
}  // namespace torvex
