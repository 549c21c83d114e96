// Fuzz entry of saved game variables: a refused input must leave the store
// as it was; an accepted one must write back the same content and read it
// again, and every condition text must evaluate without a crash.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/game2d/state/game_state.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace torvex;
  GameState state;
  state.SetInteger("before", 1);
  if (!state.Load(data, size)) {
    if (state.Values().size() != 1 || state.GetInteger("before", 0) != 1) std::abort();
  } else {
    const std::vector<std::uint8_t> saved = state.Save();
    GameState copy;
    if (!copy.Load(saved.data(), saved.size()) || copy.Save() != saved) std::abort();
  }
  std::int32_t truth = 0;
  std::string error;
  (void)state.Evaluate(std::string_view(reinterpret_cast<const char*>(data), size), &truth, &error);
  return 0;
}
