/*
 * Boils the stream of display commands down to short record lists in which a newer command
 * replaces the one it supersedes. RecordedCommandOf copies a parsed call into a plain record, and
 * one recorder per family files that record in the live state the caller passes in. Nothing is
 * drawn here, and the only outcome is the changed record. Order matters: a follow-up to a model,
 * or a change to an FX item, is kept only if the command that made its target was recorded before
 * it. Size limits drop new entries silently.
 */
#include "runtime/scenario/display_journal.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "platform/text.h"

namespace torvex {
namespace {


bool IsSlotKeyChar(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-'; }

void RemoveInstance(AnimeMotionPart& live, bool motion, std::int32_t id) {
  std::erase_if(live.instances,
                [&](const ModelInstanceRecord& m) { return m.motion == motion && m.saved_id == id; });
}

void RemoveFollowUps(ModelInstanceRecord& instance, const std::string& key) {
  std::erase_if(instance.follow_ups, [&key](const ModelFollowUp& f) { return f.key == key; });
}

}  // namespace

// Pushes one flag per argument, so args and flags stay parallel and index i means the same
// argument in both.
RecordedCommand RecordedCommandOf(const SimpleScript::Call& call, const std::string& name) {
  RecordedCommand command;
  command.name = name;
  for (const ScriptArg& arg : call.args) {
    command.args.push_back(arg.text);
    command.flags.push_back(arg.quoted ? 1 : 0);
  }
  return command;
}

void RecordModelCommand(AnimeMotionPart& live, const RecordedCommand& command, std::int32_t handle,
                        std::int32_t created) {
  const std::string& name = command.name;
  if (!IsAnimeMotionCommand(name)) return;
  const bool motion = name.starts_with("motion");
  // The prefix is cut by length, 6 for "motion" and 5 otherwise, so "motioncreate" and
  // "animecreate" both give "create". The name check above has to come first, since substr throws
  // on a name shorter than the cut.
  const std::string sub = name.substr(motion ? 6 : 5);
  if (sub == "load") {
    if (command.args.empty()) return;
    auto it = std::find_if(live.loads.begin(), live.loads.end(), [&](const RecordedCommand& e) {
      return e.name == name && !e.args.empty() && e.args[0] == command.args[0];
    });
    // Erasing before the size check lets a repeated load still be recorded when the list is full;
    // it moves to the end.
    if (it != live.loads.end()) live.loads.erase(it);
    if (live.loads.size() < 64) live.loads.push_back(command);
    return;
  }
  if (sub == "create") {
    // An id of 0 or less means no instance was made. A reused id first loses its old record and
    // follow-ups.
    if (created > 0 && live.instances.size() < 64) {
      RemoveInstance(live, motion, created);
      live.instances.push_back(ModelInstanceRecord{motion, created, command, {}});
    }
    return;
  }
  if (sub == "destroyall") {
    std::erase_if(live.instances, [motion](const ModelInstanceRecord& m) { return m.motion == motion; });
    return;
  }
  if (handle <= 0) return;
  auto it = std::find_if(live.instances.begin(), live.instances.end(),
                         [&](const ModelInstanceRecord& m) { return m.motion == motion && m.saved_id == handle; });
  if (it == live.instances.end()) return;
  if (sub == "destroy") {
    RemoveInstance(live, motion, handle);
  } else if (sub == "stop" || sub == "stopfade") {
    // A stop is not stored itself; it only removes the recorded motion, so a replay does not start
    // it again.
    RemoveFollowUps(*it, motion ? "motionmotion" : "animemotion");
  } else if (sub == "resetparams") {
    std::erase_if(it->follow_ups, [](const ModelFollowUp& f) { return f.key.starts_with("motionparam:"); });
  } else if (sub != "lipvalue") {
    // Follow-ups with the same key replace each other. The ex variant shares the plain motion's
    // key, while parameters and parts are kept per second argument: "motionparam" with args 3, X
    // gets the key "motionparam:X".
    std::string key = name == "motionmotionex" ? "motionmotion" : name;
    if ((name == "motionparam" || name == "motionpart" || name == "motionpartalpha") && command.args.size() >= 2) {
      key = name + ":" + command.args[1];
    }
    RemoveFollowUps(*it, key);
    if (it->follow_ups.size() < 128) it->follow_ups.push_back(ModelFollowUp{key, command});
  }
}

void RecordParticleCommand(AnimeMotionPart& live, const RecordedCommand& command) {
  const std::string key = GetSlotArgument(command);
  if (command.name == "stopparticle" || command.name == "effect_stop") {
    if (key.empty() || key == "all" || key == "*") {
      // Stopping everything keeps the unnamed load record, but named slots go entirely, load
      // included.
      live.particle_start = RecordedCommand{};
      live.slots.clear();
    } else {
      std::erase_if(live.slots, [&key](const ParticleSlotRecord& s) { return s.name == key; });
    }
    return;
  }
  const bool load = command.name == "particle_load";
  if (key.empty()) {
    (load ? live.particle_load : live.particle_start) = command;
    return;
  }
  if (key.size() > 32 || !std::all_of(key.begin(), key.end(), IsSlotKeyChar)) return;
  auto slot = std::find_if(live.slots.begin(), live.slots.end(),
                           [&key](const ParticleSlotRecord& s) { return s.name == key; });
  if (slot == live.slots.end()) {
    if (live.slots.size() >= 7) return;
    live.slots.push_back(ParticleSlotRecord{key, {}, {}});
    // push_back may reallocate the vector, which would leave the old iterator dangling.
    slot = live.slots.end() - 1;
  }
  (load ? slot->load : slot->start) = command;
}

void RecordModelLayerCommand(AnimeMotionPart& live, const RecordedCommand& command) {
  RecordedCommand& target = command.name == "motionlayer" ? live.motion_layer : live.anime_layer;
  const std::string first = command.args.empty() ? std::string() : AsciiToLower(command.args[0]);
  if (first.empty() || first == "chara" || first == "character" || first == "default" || first == "0") {
    target = RecordedCommand{};
  } else {
    target = command;
  }
}

void RecordFxCommand(FxRecordPart& live, const RecordedCommand& command) {
  const std::string& name = command.name;
  if (name == "fx_clearall") {
    live.items.clear();
    return;
  }
  if (name == "fx_design") {
    live.design = command;
    return;
  }
  if (command.args.empty()) return;
  const std::string& item = command.args[0];
  auto remove = [&live, &item] {
    std::erase_if(live.items, [&item](const FxRecordedItem& i) { return i.name == item; });
  };
  if (name == "fx_clear") {
    remove();
  } else if (IsFxShapeCommand(name)) {
    remove();
    // The shape command becomes element 0 of the item's list; later changes follow it.
    if (live.items.size() < 256) live.items.push_back(FxRecordedItem{item, {command}});
  } else if (name == "fx_anim" || name == "fx_transform" || name == "fx_blend") {
    auto it = std::find_if(live.items.begin(), live.items.end(),
                           [&item](const FxRecordedItem& i) { return i.name == item; });
    if (it == live.items.end()) return;
    std::vector<RecordedCommand>& commands = it->commands;
    // Walks backwards so that erasing does not shift unvisited entries, and ends at index 1 so the
    // shape command survives. With 3 commands it visits 2, then 1.
    for (std::size_t i = commands.size(); i-- > 1;) {
      if (commands[i].name == name) commands.erase(commands.begin() + static_cast<std::ptrdiff_t>(i));
    }
    if (commands.size() < 8) commands.push_back(command);
  }
}

}  // namespace torvex
