// The names the 2D game host uses for its worlds' parts: the shoot-'em-up
// world is in action_world.h, the platform world in platform_world.h and the
// platform mode's host in modes/platform_mode_host.h.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "runtime/game2d/maps/follow_camera.h"
#include "runtime/game2d/modes/platform_mode_host.h"
#include "runtime/game2d/worlds/action_world.h"
#include "runtime/game2d/worlds/actor_program.h"
#include "runtime/game2d/worlds/bullet_pool.h"
#include "runtime/game2d/worlds/event_actions.h"
#include "runtime/game2d/worlds/platform_object_def.h"
#include "runtime/game2d/worlds/platform_physics.h"
#include "runtime/game2d/worlds/platform_world.h"
#include "runtime/game2d/worlds/platform_world_parts.h"
#include "runtime/game2d/worlds/shot_patterns.h"
#include "runtime/game2d/worlds/spark_pool.h"
#include "runtime/game2d/worlds/tile_map.h"
#include "runtime/game2d/worlds/wave_timetable.h"

namespace torvex {

/// One row of the shoot-'em-up spawn schedule.
using TimelineEntry = WaveEntry2D;
/// One named movement program.
using MoveProgram = ActorProgram;

/// A particle burst as a definition (its position is filled when played).
using BurstType2D = SparkBurst2D;

/// Parses "[move name]" sections into `programs` (a known name gets the new
/// steps in place); each faulty line adds a problem, never fatal.
inline void ParseMovePrograms(std::string_view text, std::vector<MoveProgram>& programs,
                              std::vector<ActorProgramProblem>& problems) {
  ParseActorPrograms(text, programs, problems);
}

}  // namespace torvex
