/*
 * Turns movement text into command lists and plays them back on an actor a slice of time at a
 * time. ParseActorPrograms cuts the text into lines, opens a program at a header and passes the
 * command lines to ParseActorProgramCommand. StepActorProgram then works through one program from
 * the position kept in ActorProgramState, so several actors can share a program while each has its
 * own state. StartActorProgram must come before stepping. The state holds only a pointer, so the
 * program must outlive it and stay at the same address; adding programs to the vector can move
 * them.
 */
#include "runtime/game2d/worlds/actor_program.h"

#include <algorithm>
#include <cmath>

#include "platform/text.h"
#include "runtime/game2d/common/line_comment.h"
#include "runtime/game2d/worlds/text_words.h"

namespace torvex {
namespace {

// Upper bound on commands finished in one StepActorProgram call. On reaching it the call returns
// with its unused time dropped, and the next call goes on from the same place.
constexpr int kProgramPassLimit = 64;

float ApplyProgramEase(std::int32_t ease, float t) {
  switch (ease) {
    case kEaseIn:
      return t * t;
    case kEaseOut:
      return 1.0f - (1.0f - t) * (1.0f - t);
    case kEaseInOut:
      // The two halves meet at 0.5: t 0.25 gives 0.125 and t 0.75 gives 0.875.
      return t < 0.5f ? 2.0f * t * t : 1.0f - 2.0f * (1.0f - t) * (1.0f - t);
    default:
      return t;
  }
}

// Takes x y, then optional seconds, then an optional ease. Relies on the caller for a non-empty
// list, since the error text reads words[0].
bool ParseMoveCommand(const std::vector<std::string>& words, ActorProgramCommand& command,
                      std::string& message) {
  const std::size_t n = words.size();
  if (n < 3 || !ParseNumberText(words[1], command.a) || !ParseNumberText(words[2], command.b)) {
    message = AsciiToLower(words[0]) + " needs x y";
    return false;
  }
  command.duration = 0.0f;
  if (n >= 4) {
    std::size_t ease_at = 3;
    // The fourth word may be either seconds or an ease. "moveto 10 20 2 in" reads the ease from
    // index 4, while "moveto 10 20 in" reads it from index 3 and keeps duration 0, where the ease
    // has no effect.
    if (ParseNumberText(words[3], command.duration)) {
      if (command.duration < 0.0f) command.duration = 0.0f;
      if (n == 4) return true;
      ease_at = 4;
    }
    if (!ParseEaseWord(words[ease_at], command.ease)) {
      message = "unknown ease: " + words[ease_at];
      return false;
    }
    if (n > ease_at + 1) {
      message = "too many words";
      return false;
    }
  }
  return true;
}

// Stores degrees in b and seconds in a. A bare "leave" means down, 90 degrees, and a stays 0,
// which selects the fixed speed when the command runs.
bool ParseLeaveCommand(const std::vector<std::string>& words, ActorProgramCommand& command,
                       std::string& message) {
  const std::size_t n = words.size();
  command.text = n >= 2 ? words[1] : "down";
  if (!ParseDirectionWord(command.text, command.b)) {
    message = "unknown direction: " + command.text;
    return false;
  }
  command.a = 0.0f;
  if (n >= 3 && !ParseNumberText(words[2], command.a)) {
    message = "leave seconds is not a number";
    return false;
  }
  if (n >= 4) {
    message = "too many words";
    return false;
  }
  return true;
}

// One timed command (a move or a wait) advanced by the time left in this
// call; true once it is complete, with the used time taken off `remaining`.
bool AdvanceTimed(ActorProgramState& state, float length, float& remaining) {
  const float step = std::min(length - state.elapsed, remaining);
  state.elapsed += step;
  // Summed float steps may stop just short of the length, so a small tolerance counts as done. It
  // is 0.00001 for lengths up to 1 and grows in proportion above that: a length of 2 completes
  // from about 1.99998.
  if (state.elapsed >= length - std::max(length, 1.0f) * 0.00001f) {
    remaining -= step;
    return true;
  }
  return false;
}

// Clears only what belongs to the finished command. repeatLeft and loopStart must survive, because
// they span the whole loop.
void PassOn(ActorProgramState& state) {
  ++state.pc;
  state.started = false;
  state.elapsed = 0.0f;
}

}  // namespace

bool ParseDirectionWord(std::string_view word, float& degrees) {
  const std::string lower = AsciiToLower(word);
  if (lower == "right") {
    degrees = 0.0f;
  } else if (lower == "down") {
    degrees = 90.0f;
  } else if (lower == "left") {
    degrees = 180.0f;
  } else if (lower == "up") {
    degrees = -90.0f;
  } else {
    // The number is taken as it stands, without wrapping, so 450 stays 450.
    return ParseNumberText(word, degrees);
  }
  return true;
}

bool ParseEaseWord(std::string_view word, std::int32_t& ease) {
  const std::string lower = AsciiToLower(word);
  if (lower == "linear") {
    ease = kEaseLinear;
  } else if (lower == "easein" || lower == "in") {
    ease = kEaseIn;
  } else if (lower == "easeout" || lower == "out") {
    ease = kEaseOut;
  } else if (lower == "easeinout" || lower == "inout") {
    ease = kEaseInOut;
  } else {
    return false;
  }
  return true;
}

// The op is set before the arguments are checked, so after a false return the command may be half
// filled and should be dropped, as ParseActorPrograms does. Command words ignore case, but pattern
// and event names keep theirs.
bool ParseActorProgramCommand(const std::vector<std::string>& words, ActorProgramCommand& command,
                              std::string& message) {
  if (words.empty()) {
    message = "unknown command: ";
    return false;
  }
  const std::size_t n = words.size();
  const std::string word = AsciiToLower(words[0]);
  if (word == "moveto" || word == "moveby") {
    command.op = word == "moveto" ? kActorMoveTo : kActorMoveBy;
    return ParseMoveCommand(words, command, message);
  }
  if (word == "wait") {
    command.op = kActorWait;
    if (n != 2 || !ParseNumberText(words[1], command.a)) {
      message = "wait needs seconds";
      return false;
    }
    // A negative wait becomes 0, which the stepper passes without using time.
    if (command.a < 0.0f) command.a = 0.0f;
    return true;
  }
  if (word == "shoot" || word == "event") {
    command.op = word == "shoot" ? kActorShoot : kActorEvent;
    if (n != 2) {
      message = word == "shoot" ? "shoot needs a pattern name" : "event needs a name";
      return false;
    }
    command.text = words[1];
    return true;
  }
  if (word == "stopshoot" || word == "vanish") {
    command.op = word == "stopshoot" ? kActorStopShoot : kActorVanish;
    if (n != 1) {
      message = "too many words";
      return false;
    }
    return true;
  }
  if (word == "repeat") {
    command.op = kActorRepeat;
    std::int32_t count = 0;
    // A bare "repeat" keeps count 0 and loops forever, the same as "repeat 0".
    if (n >= 3 || (n == 2 && (!ParseIntText(words[1], count) || count < 0))) {
      message = "repeat needs a count (0 = forever)";
      return false;
    }
    command.count = count;
    return true;
  }
  if (word == "leave") {
    command.op = kActorLeave;
    return ParseLeaveCommand(words, command, message);
  }
  if (word == "speed") {
    command.op = kActorSpeed;
    if (n != 3 || !ParseNumberText(words[1], command.a) || !ParseNumberText(words[2], command.b)) {
      message = "speed needs vx vy";
      return false;
    }
    return true;
  }
  message = "unknown command: " + words[0];
  return false;
}

// A false return does not mean nothing was merged: bad lines are left out and the good commands
// around them still reach `programs`. Only text over the size limit leaves `programs` untouched.
bool ParseActorPrograms(std::string_view text, std::vector<ActorProgram>& programs,
                        std::vector<ActorProgramProblem>& problems) {
  const std::size_t problems_before = problems.size();
  if (text.size() > kMaxActorProgramTextBytes) {
    problems.push_back({1, "program text too large"});
    return false;
  }
  // Drops a UTF-8 byte order mark, which would otherwise hide the "[" of a header on the first
  // line.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);

  std::vector<ActorProgram> parsed;
  ActorProgram* current = nullptr;
  std::vector<std::string> words;
  std::int32_t line_number = 0;
  std::size_t begin = 0;
  for (;;) {
    const std::size_t end = text.find('\n', begin);
    const std::string_view raw =
        text.substr(begin, end == std::string_view::npos ? std::string_view::npos : end - begin);
    ++line_number;
    const std::string line = Trim(CutLineComment(raw));
    if (line.empty() || line[0] == '#' || line[0] == ';') {
      // Blank or comment line.
    } else if (line[0] == '[') {
      const std::size_t close = line.find(']');
      // Cleared before the header is checked, so commands below a bad header are reported rather
      // than added to the previous program.
      current = nullptr;
      if (close == std::string::npos) {
        problems.push_back({line_number, "missing ]"});
      } else {
        SplitWords(std::string_view(line).substr(1, close - 1), words);
        std::string name;
        // "[move patrol]" and "[patrol]" both give the name patrol; "[move]" alone and headers
        // with extra words are refused. Text after the "]" is ignored.
        if (words.size() == 2 && AsciiToLower(words[0]) == "move") {
          name = words[1];
        } else if (words.size() == 1 && AsciiToLower(words[0]) != "move") {
          name = words[0];
        }
        if (name.empty()) {
          problems.push_back({line_number, "bad header (use [move name])"});
        } else {
          parsed.push_back(ActorProgram{std::move(name), {}});
          // Taken again at each good header because push_back may reallocate `parsed` and
          // invalidate the old pointer.
          current = &parsed.back();
        }
      }
    } else if (current == nullptr) {
      problems.push_back({line_number, "command outside [move name]"});
    } else {
      SplitWords(line, words);
      if (!words.empty()) {
        ActorProgramCommand command;
        command.line = line_number;
        std::string message;
        if (ParseActorProgramCommand(words, command, message)) {
          current->commands.push_back(std::move(command));
        } else {
          problems.push_back({line_number, std::move(message)});
        }
      }
    }
    if (end == std::string_view::npos) break;
    begin = end + 1;
  }

  // Programs merge in text order, so when one text defines a name twice the later section wins.
  for (ActorProgram& program : parsed) {
    auto same = std::find_if(programs.begin(), programs.end(),
                             [&program](const ActorProgram& p) { return p.name == program.name; });
    if (same != programs.end()) {
      same->commands = std::move(program.commands);
    } else {
      programs.push_back(std::move(program));
    }
  }
  // Compares sizes because the caller's list may already hold problems from earlier texts.
  return problems.size() == problems_before;
}

std::string FormatActorProgramProblems(const std::vector<ActorProgramProblem>& problems) {
  std::string out;
  for (const ActorProgramProblem& problem : problems) {
    if (!out.empty()) out += '\n';
    out += "line " + std::to_string(problem.line) + ": " + problem.message;
  }
  return out;
}

void ResetActorProgram(ActorProgramState& state) { state = ActorProgramState{}; }

// Starts from a fresh state, so no position, loop count or finished flag carries over. A null
// program is accepted, and stepping it just returns false.
void StartActorProgram(ActorProgramState& state, const ActorProgram* program) {
  state = ActorProgramState{};
  state.program = program;
}

// Runs commands until the time is used up, the program ends or a limit stops the call. Time left
// by one timed command flows into the next: with dt 0.5, a wait of 0.2 leaves 0.3 for what
// follows. Untimed commands run even when dt is 0.
bool StepActorProgram(ActorProgramState& state, float dt, IActorProgramTarget2D& target) {
  if (state.program == nullptr || state.finished) return false;
  float remaining = dt > 0.0f ? dt : 0.0f;  // NaN compares false: 0
  // Tells whether a timed command has completed since the last jump back; the repeat case uses it
  // to stop loops that take no time.
  bool advanced = false;
  int passes = 0;
  // This reference, and `command` below, stay in use across calls to the target, so a target must
  // not change or move the program's commands from inside them.
  const std::vector<ActorProgramCommand>& commands = state.program->commands;
  for (;;) {
    if (state.pc >= commands.size()) {
      state.finished = true;
      return false;
    }
    const ActorProgramCommand& command = commands[state.pc];
    switch (command.op) {
      case kActorMoveTo:
      case kActorMoveBy: {
        // The start point is read once, when the command is first reached. This makes "moveby"
        // relative to where the actor is then, and the zero velocity cancels an earlier speed
        // command.
        if (!state.started) {
          state.started = true;
          state.elapsed = 0.0f;
          const ActorVec2 at = target.Position();
          state.startX = at.x;
          state.startY = at.y;
          state.targetX = command.op == kActorMoveTo ? command.a : at.x + command.a;
          state.targetY = command.op == kActorMoveTo ? command.b : at.y + command.b;
          target.SetVelocity({0.0f, 0.0f});
        }
        if (command.duration > 0.0f) {
          if (remaining <= 0.0f) return true;
          if (!AdvanceTimed(state, command.duration, remaining)) {
            // The position is worked out from the start point, not added to the current one, so
            // other movement during the command is overwritten. From x 0 to 100 over 2 seconds
            // with ease in, elapsed 0.5 gives t 0.25, f 0.0625 and x 6.25.
            const float t = std::clamp(state.elapsed / command.duration, 0.0f, 1.0f);
            const float f = ApplyProgramEase(command.ease, t);
            target.SetPosition({state.startX + (state.targetX - state.startX) * f,
                                state.startY + (state.targetY - state.startY) * f});
            return true;
          }
          advanced = true;
        }
        // Lands exactly on the target despite the tolerance in AdvanceTimed. Moves with duration 0
        // come straight here.
        target.SetPosition({state.targetX, state.targetY});
        break;
      }
      case kActorWait:
        if (command.a > 0.0f) {
          if (remaining <= 0.0f) return true;
          if (!AdvanceTimed(state, command.a, remaining)) return true;
          advanced = true;
        }
        break;
      case kActorShoot:
        target.StartShooting(command.text);
        break;
      case kActorStopShoot:
        target.StopShooting();
        break;
      case kActorSpeed:
        target.SetVelocity({command.a, command.b});
        break;
      case kActorEvent:
        target.FireEvent(command.text);
        break;
      case kActorRepeat: {
        bool complete = false;
        if (command.count != 0) {
          // repeatLeft is -1 until the first arrival here. With count 3 the first arrival sets 1
          // and jumps, the second lowers it to 0 and jumps, and the third completes, so the body
          // runs three times in all.
          if (state.repeatLeft < 0) {
            if (command.count - 1 <= 0) {
              complete = true;
            } else {
              state.repeatLeft = command.count - 2;
            }
          } else if (state.repeatLeft == 0) {
            complete = true;
          } else {
            --state.repeatLeft;
          }
        }
        if (complete) {
          state.repeatLeft = -1;
          // A later repeat loops only over the commands after this one, so loops follow one
          // another and do not nest.
          state.loopStart = state.pc + 1;
          break;
        }
        state.elapsed = 0.0f;
        state.started = false;
        state.pc = state.loopStart;
        // A round without a completed timed command ends the call, already rewound to the loop
        // start. "shoot" followed by "repeat" therefore fires once per call instead of spinning.
        if (!advanced) return true;
        advanced = false;
        if (++passes >= kProgramPassLimit) return true;
        continue;
      }
      case kActorLeave: {
        // Positive seconds set the speed so that 800 units are covered in that time: 2 seconds
        // give 400 units per second. Otherwise the speed is 300.
        const float speed = command.a > 0.0f ? 800.0f / command.a : 300.0f;
        const float theta = command.b * 0.017453292f;
        target.Leave({std::cos(theta) * speed, std::sin(theta) * speed});
        state.finished = true;
        return false;
      }
      case kActorVanish:
        target.Vanish();
        state.finished = true;
        return false;
      // An unknown op is skipped like a finished command.
      default:
        break;
    }
    PassOn(state);
    if (++passes >= kProgramPassLimit) return true;
  }
}

}  // namespace torvex
