// Fuzz entry of movement-program texts: the reader, then every parsed
// program stepped a few times against a target that only keeps a position.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/game2d/worlds/actor_program.h"

namespace {

// Feeds the raw input bytes to the movement-program parser, formats whatever problems it reports,
// then runs each parsed program on a target that stores positions and ignores every other request.
// A program can therefore read back the position it last set, while shooting, leaving and events
// change nothing. No result is compared here, so a failure shows only as a crash, a sanitizer
// report or a hang.
class FuzzProgramTarget final : public torvex::IActorProgramTarget2D {
 public:
  torvex::ActorVec2 Position() override { return m_position; }
  void SetPosition(torvex::ActorVec2 position) override { m_position = position; }
  void SetVelocity(torvex::ActorVec2) override {}
  void StartShooting(const std::string&) override {}
  void StopShooting() override {}
  void Leave(torvex::ActorVec2) override {}
  void Vanish() override {}
  void FireEvent(const std::string&) override {}

 private:
  torvex::ActorVec2 m_position;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace torvex;
  std::vector<ActorProgram> programs;
  std::vector<ActorProgramProblem> problems;
  ParseActorPrograms(std::string_view(reinterpret_cast<const char*>(data), size), programs, problems);
  (void)FormatActorProgramProblems(problems);
  for (const ActorProgram& program : programs) {
    // Target and state are new for each program, so no position or progress carries over from the
    // one before.
    FuzzProgramTarget target;
    ActorProgramState state;
    StartActorProgram(state, &program);
    // Ends when a step answers false or after 32 steps (32 * 0.25 = 8 units of program time); the
    // cap bounds programs that never finish.
    for (int step = 0; step < 32 && StepActorProgram(state, 0.25f, target); ++step) {
    }
  }
  return 0;
}
