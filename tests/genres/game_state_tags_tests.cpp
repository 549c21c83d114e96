// Game-state tags in story text read the 2D host's stored variables.
#include <gtest/gtest.h>

#include <string>

#include "runtime/game2d/state/game_state.h"
#include "runtime/genres/game_state_tags.h"

namespace torvex {
namespace {

// The cases read a shared store; the false argument at the end turns expansion off and leaves the
// tag as text.
TEST(GameStateTags, ExpandFromTheStore) {
  GameState& state = GameState::Instance();
  state.Clear();
  state.SetInteger("coins", 3);
  state.SetNumber("rate", 0.5);
  // Angle brackets of a stored value come out as spaces, so the value cannot bring tags of its
  // own.
  state.SetString("who", "<b>Alice</b>");
  // Although this answers gold with 99, the gold case shows nothing: tags do not ask the resolver.
  state.SetResolver([](const std::string& name, GameStateValue* value) {
    *value = GameStateValue::Integer(99);
    return name == "gold";
  });
  const struct {
    const char* text;
    const char* shown;
  } cases[] = {
      {"時間切れでした（コイン <gs=coins>）", "時間切れでした（コイン 3）"},
      {"<gs= rate >/<gs=coins>", "0.5/3"},
      {"<gs=who>", " b Alice /b "},
      {"[<gs=gold>][<gs=>][<gs=none>]", "[][][]"},
      {"a <gs=coins", "a <gs=coins"},
      {"<gs=coins> <gs=coins", "3 <gs=coins"},
      {"<gs", "<gs"},
  };
  for (const auto& c : cases) EXPECT_EQ(ExpandGameStateTags(c.text, true), c.shown) << c.text;
  EXPECT_EQ(ExpandGameStateTags("<gs=coins>", false), "<gs=coins>");
  state.SetResolver(nullptr);
  state.Clear();
}

}  // namespace
}  // namespace torvex
