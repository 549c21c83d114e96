// The short quote of long author texts in log lines.
#include <gtest/gtest.h>

#include <string>

#include "runtime/core/short_quote.h"

namespace torvex {
namespace {

TEST(ShortQuoteTest, KeepsShortTextsAndCutsLongOnesAtACharacter) {
  EXPECT_EQ(ShortQuote(""), "");
  EXPECT_EQ(ShortQuote(std::string(200, 'a')), std::string(200, 'a'));
  EXPECT_EQ(ShortQuote(std::string(40000, 'a')), std::string(200, 'a') + "…");
  // "あ" is three bytes: a cut at byte 4 would split the second one.
  EXPECT_EQ(ShortQuote("あいう", 4), "あ…");
  EXPECT_EQ(ShortQuote("あいう", 6), "あい…");
  EXPECT_EQ(ShortQuote("あいう", 9), "あいう");
}

}  // namespace
}  // namespace torvex
