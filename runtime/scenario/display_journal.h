// The recorders of the models, particles and FX shape effects on screen: for
// each object the latest commands that build it again. They keep the live
// parts of the save's records, which every save writes and a load hands back
// for the replay. Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "runtime/save/visual/recorded_commands.h"
#include "runtime/bind/simple_script_call.h"

namespace torvex {

/// The call as a record: its arguments, their quoted flags, under `name`.
RecordedCommand RecordedCommandOf(const SimpleScript::Call& call, const std::string& name);
/// Records a done anime/motion command: `handle` is the instance it acted
/// on, `created` the id a create command answered.
void RecordModelCommand(AnimeMotionPart& live, const RecordedCommand& command, std::int32_t handle,
                        std::int32_t created);
/// Records a done particle command (by its slot argument).
void RecordParticleCommand(AnimeMotionPart& live, const RecordedCommand& command);
/// Records a done model layer command; the default layer empties it.
void RecordModelLayerCommand(AnimeMotionPart& live, const RecordedCommand& command);
/// Records a done FX command.
void RecordFxCommand(FxRecordPart& live, const RecordedCommand& command);

}  // namespace torvex
