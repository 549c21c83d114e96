// Movement programs of 2D actors: "[move name]" sections of commands, parsed
// once and stepped against an actor through IActorProgramTarget2D.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace torvex {

enum ActorProgramOp : std::int32_t {
  kActorMoveTo = 0,
  kActorMoveBy = 1,
  kActorWait = 2,
  kActorShoot = 3,
  kActorStopShoot = 4,
  kActorRepeat = 5,
  kActorLeave = 6,
  kActorSpeed = 7,
  kActorEvent = 8,
  kActorVanish = 9,
};

enum ActorProgramEase : std::int32_t {
  kEaseLinear = 0,
  kEaseIn = 1,
  kEaseOut = 2,
  kEaseInOut = 3,
};

struct ActorProgramCommand {
  std::int32_t op = kActorWait;
  float a = 0.0f;
  float b = 0.0f;
  float duration = 0.0f;
  std::int32_t ease = kEaseLinear;
  std::int32_t count = 0;
  std::string text;
  std::int32_t line = 0;
};

struct ActorProgram {
  std::string name;
  std::vector<ActorProgramCommand> commands;
};

struct ActorProgramProblem {
  std::int32_t line = 0;
  std::string message;
};

struct ActorProgramState {
  const ActorProgram* program = nullptr;
  std::uint64_t pc = 0;
  float elapsed = 0.0f;
  float startX = 0.0f;
  float startY = 0.0f;
  float targetX = 0.0f;
  float targetY = 0.0f;
  std::int32_t repeatLeft = -1;
  std::uint64_t loopStart = 0;
  bool started = false;
  bool finished = false;
};

struct ActorVec2 {
  float x = 0.0f;
  float y = 0.0f;
};

/// What a movement program acts on; each world bridges it to its actors.
class IActorProgramTarget2D {
 public:
  virtual ~IActorProgramTarget2D() = default;
  virtual ActorVec2 Position() = 0;
  virtual void SetPosition(ActorVec2 position) = 0;
  virtual void SetVelocity(ActorVec2 velocity) = 0;
  virtual void StartShooting(const std::string& pattern) = 0;
  virtual void StopShooting() = 0;
  virtual void Leave(ActorVec2 velocity) = 0;
  virtual void Vanish() = 0;
  virtual void FireEvent(const std::string& name) = 0;
};

/// Longest program text read; a longer one is refused whole.
inline constexpr std::size_t kMaxActorProgramTextBytes = 4u << 20;

/// "right" 0, "down" 90, "left" 180, "up" -90 (any case), else a number.
bool ParseDirectionWord(std::string_view word, float& degrees);
/// "linear", "easein"/"in", "easeout"/"out", "easeinout"/"inout" (any case).
bool ParseEaseWord(std::string_view word, std::int32_t& ease);

/// Fills op and arguments from a non-empty word list, or sets `message`.
bool ParseActorProgramCommand(const std::vector<std::string>& words, ActorProgramCommand& command,
                              std::string& message);

/// Parses a whole text and merges its programs into `programs` (a name
/// already there has its commands replaced in place). Problems are appended
/// with their lines; true when this call added none.
bool ParseActorPrograms(std::string_view text, std::vector<ActorProgram>& programs,
                        std::vector<ActorProgramProblem>& problems);

/// "line N: message" lines joined by LF.
std::string FormatActorProgramProblems(const std::vector<ActorProgramProblem>& problems);

void ResetActorProgram(ActorProgramState& state);
void StartActorProgram(ActorProgramState& state, const ActorProgram* program);
/// Runs the program for dt seconds; true while it is still running.
bool StepActorProgram(ActorProgramState& state, float dt, IActorProgramTarget2D& target);

}  // namespace torvex
