// What the 2D action worlds keep alike: lists of definitions looked up by
// exact name, merged movement programs, named bursts and shot patterns, and
// their bounded event and cue queues.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "runtime/core/pcg32.h"
#include "runtime/game2d/worlds/actor_program.h"
#include "runtime/game2d/worlds/bullet_pool.h"
#include "runtime/game2d/worlds/shot_patterns.h"
#include "runtime/game2d/worlds/spark_pool.h"

namespace torvex {

/// Index of the first entry with exactly that name; -1 for none.
template <typename List>
std::int32_t WorldFindNamed(const List& list, std::string_view name) {
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (list[i].name == name) return static_cast<std::int32_t>(i);
  }
  return -1;
}

/// Replaces the entry of exactly the same name in place (its index kept),
/// else appends: the entry's index.
template <typename List, typename Entry>
std::int32_t WorldDefineNamed(List& list, const Entry& entry) {
  const std::int32_t known = WorldFindNamed(list, entry.name);
  if (known >= 0) {
    list[static_cast<std::size_t>(known)] = entry;
    return known;
  }
  list.push_back(entry);
  return static_cast<std::int32_t>(list.size() - 1);
}

/// Hashes a name for the lookups by a view of it.
struct WorldNameHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view name) const noexcept { return std::hash<std::string_view>{}(name); }
};
/// The index of each name of a list of definitions, kept beside a list
/// that a table may fill with a great many types, so that neither a
/// definition nor a lookup walks the list.
using WorldNameIndex = std::unordered_map<std::string, std::int32_t, WorldNameHash, std::equal_to<>>;

/// WorldFindNamed through the list's index.
inline std::int32_t WorldFindNamed(const WorldNameIndex& index, std::string_view name) {
  const auto found = index.find(name);
  return found == index.end() ? -1 : found->second;
}

/// WorldDefineNamed for a list with an index; both are changed only here
/// (and cleared together).
template <typename List, typename Entry>
std::int32_t WorldDefineNamed(List& list, WorldNameIndex& index, const Entry& entry) {
  const auto [at, added] = index.try_emplace(entry.name, static_cast<std::int32_t>(list.size()));
  if (added) {
    list.push_back(entry);
  } else {
    list[static_cast<std::size_t>(at->second)] = entry;
  }
  return at->second;
}

/// Parses the text and gives programs of a known name the new commands in
/// place (runs keep pointing at them), appending the others. `problems`
/// gets one "line N: message" line per problem; true when there were none.
inline bool WorldMergePrograms(std::deque<ActorProgram>& programs, std::string_view text, std::string& problems) {
  std::vector<ActorProgram> parsed;
  std::vector<ActorProgramProblem> found;
  ParseActorPrograms(text, parsed, found);
  for (ActorProgram& program : parsed) {
    const std::int32_t known = WorldFindNamed(programs, program.name);
    if (known >= 0) {
      programs[static_cast<std::size_t>(known)].commands = std::move(program.commands);
    } else {
      programs.push_back(std::move(program));
    }
  }
  problems = FormatActorProgramProblems(found);
  return found.empty();
}

/// Plays a copy of the named burst at the point; nothing for an unknown name.
inline void WorldEmitBurst(const std::unordered_map<std::string, SparkBurst2D>& bursts, const std::string& name,
                           float x, float y, SparkPool2D& sparks, Pcg32& generator) {
  const auto it = bursts.find(name);
  if (it == bursts.end()) return;
  SparkBurst2D burst = it->second;
  burst.x = x;
  burst.y = y;
  sparks.Burst(burst, generator);
}

/// Starts the named pattern with its bullet type; an unknown name stops the
/// emitter.
inline void WorldStartPattern(ShotEmitter2D& emitter, const std::deque<ShotPattern2D>& patterns,
                              const BulletPool2D& bullets, const std::string& name) {
  const std::int32_t index = WorldFindNamed(patterns, name);
  if (index < 0) {
    Stop(emitter);
    return;
  }
  const ShotPattern2D& p = patterns[static_cast<std::size_t>(index)];
  Start(emitter, &p, bullets.FindType(p.bulletType));
}

/// Appends; a queue then over `limit` drops its oldest entries.
template <typename Entry>
void WorldQueueBounded(std::deque<Entry>& queue, Entry entry, std::size_t limit) {
  queue.push_back(std::move(entry));
  while (queue.size() > limit) queue.pop_front();
}

/// Appends; a queue then over `limit` drops its oldest entry whose flag is
/// clear, or its oldest of all when every flag is set.
template <typename Entry>
void WorldQueueKeepingFlagged(std::deque<Entry>& queue, Entry entry, std::size_t limit, bool Entry::*flag) {
  queue.push_back(std::move(entry));
  if (queue.size() <= limit) return;
  const auto droppable = std::find_if(queue.begin(), queue.end(), [flag](const Entry& e) { return !(e.*flag); });
  queue.erase(droppable != queue.end() ? droppable : queue.begin());
}

/// Takes the oldest entry; false when the queue is empty.
template <typename Entry>
bool WorldPollFront(std::deque<Entry>& queue, Entry& out) {
  if (queue.empty()) return false;
  out = std::move(queue.front());
  queue.pop_front();
  return true;
}

/// Removes every timer of the name; a positive time then starts one (its
/// fields in the order name, period, time left, repeat).
template <typename Timer>
void WorldSetTimer(std::vector<Timer>& timers, const std::string& name, float seconds, bool repeat) {
  timers.erase(std::remove_if(timers.begin(), timers.end(), [&](const Timer& t) { return t.name == name; }),
               timers.end());
  if (seconds > 0) timers.push_back(Timer{name, seconds, seconds, repeat});
}

/// Counts every timer down by dt; one that runs out fires its name once per
/// step: a repeating one with a period gets one period more (the period
/// itself when that is still not above 0), any other leaves the list.
template <typename Timer, typename Fire>
void WorldStepTimers(std::vector<Timer>& timers, float dt, float Timer::*left, Fire fire) {
  for (std::size_t i = 0; i < timers.size();) {
    Timer& timer = timers[i];
    timer.*left -= dt;
    if (timer.*left > 0.00001f) {
      ++i;
      continue;
    }
    const std::string name = timer.name;
    if (timer.repeat && timer.period > 0) {
      timer.*left += timer.period;
      if (!(timer.*left > 0)) timer.*left = timer.period;
      ++i;
    } else {
      timers.erase(timers.begin() + static_cast<std::ptrdiff_t>(i));
    }
    fire(name);
  }
}

}  // namespace torvex
