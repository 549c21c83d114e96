// Scenario commands whose families are not built yet. Each answers through
// one stand-in that logs the first use of the name and succeeds without
// doing anything. A family that gets built moves its names into its own
// commands_<family>.cpp table and deletes its rows here; the dispatcher
// takes the first table that holds a name (scenario_dispatch.cpp).
#include <array>

#include "runtime/core/stand_in_log.h"
#include "runtime/scenario/scenario_commands.h"

namespace torvex {
namespace {

bool StandInCommand(CommandContext& ctx) {
  LogStandInOnce("シナリオ命令 " + ctx.name);
  return ctx.Reply(true, ctx.name + " ok");
}

bool StandInObjectCall(CommandContext& ctx) {
  LogStandInOnce("シナリオ命令 " + ctx.call.object + "." + ctx.call.method);
  return ctx.Reply(true, ctx.call.object + "." + ctx.call.method + " ok");
}

constexpr std::array<ScenarioCommandEntry, 73> kPendingCommands = {{
    // Text and images
    // Background and movement
    // BGM
    // Movie
    // Eyecatch and scene transitions
    {"eyecatch", &StandInCommand},
    {"eyecatch_def", &StandInCommand},
    {"scene_trans", &StandInCommand},
    {"scene_trans_in", &StandInCommand},
    {"scene_trans_out", &StandInCommand},
    // Movie layers
    // Families by predicate
    {"filter", &StandInCommand},
    {"filter_clear", &StandInCommand},
    {"cutin", &StandInCommand},
    {"cutin_clear", &StandInCommand},
    {"cutin_split", &StandInCommand},
    {"battle_fx_preload", &StandInCommand},
    {"battle_fx", &StandInCommand},
    {"battle_fx_stop", &StandInCommand},
    {"hitstop", &StandInCommand},
    {"fx_shatter", &StandInCommand},
    {"fx_number", &StandInCommand},
    {"emote", &StandInCommand},
    {"emote_clear", &StandInCommand},
    {"emote_def", &StandInCommand},
    {"emote_anchor", &StandInCommand},
    {"mask_image", &StandInCommand},
    {"mask_shape", &StandInCommand},
    {"mask_polygon", &StandInCommand},
    {"mask_video", &StandInCommand},
    {"mask_movie", &StandInCommand},
    {"mask_add", &StandInCommand},
    {"mask_stand", &StandInCommand},
    {"mask_move", &StandInCommand},
    {"mask_bind", &StandInCommand},
    {"mask_unbind", &StandInCommand},
    {"mask_clear", &StandInCommand},
    // Movie control
    // Sound effects
    // Waits
    // BGM, older names
    // Volumes and voices
    // System
    // Voices
    // Modes
    // Character voice, lip and motion
    // Sound, fades
    // Sprites and characters
    // Names, faces, achievements, tips
    // Event CG, gallery, replay
    // Shakes, flashes, shapes
    // Colour, camera, blend
    // Wipes and transitions
    // Particles and movie control
    // Background clearing
    // Message window, NVL, title, menu bar
    // Flow
    {"varsnap", &StandInCommand},
    // Random values and jumps, screens
    // 2D game family
    {"g2d_run", &StandInCommand},
    {"g2d_resume", &StandInCommand},
    {"g2d_end", &StandInCommand},
    {"g2d_event_is", &StandInCommand},
    {"gs_set", &StandInCommand},
    {"gs_add", &StandInCommand},
    {"gs_get", &StandInCommand},
    {"gs_if", &StandInCommand},
    {"table_get", &StandInCommand},
    {"rpg_new", &StandInCommand},
    {"rpg_item", &StandInCommand},
    {"rpg_gold", &StandInCommand},
    {"rpg_party", &StandInCommand},
    {"rpg_heal", &StandInCommand},
    {"rpg_battle", &StandInCommand},
    {"rpg_shop", &StandInCommand},
    {"rpg_menu", &StandInCommand},
    {"rpg_goto", &StandInCommand},
    {"rpg_get", &StandInCommand},
    {"tac_new", &StandInCommand},
    {"tac_select", &StandInCommand},
    {"tac_unit", &StandInCommand},
    {"tac_get", &StandInCommand},
    {"g2d_grid_get", &StandInCommand},
    {"g2d_grid_set", &StandInCommand},
    {"g2d_list_get", &StandInCommand},
    {"g2d_list_size", &StandInCommand},
    // Sim family (names beginning "sim_")
    {"sim_load", &StandInCommand},
    {"sim_begin", &StandInCommand},
    {"sim_week", &StandInCommand},
    {"sim_message", &StandInCommand},
    {"sim_event", &StandInCommand},
    {"sim_advance", &StandInCommand},
    {"sim_status", &StandInCommand},
    {"sim_ending", &StandInCommand},
    {"sim_set", &StandInCommand},
    {"sim_add", &StandInCommand},
    {"sim_get", &StandInCommand},
    {"sim_meet", &StandInCommand},
    {"sim_contact", &StandInCommand},
    {"sim_if", &StandInCommand},
    // Live2D
    // Animation and motion layers
}};

struct ObjectCommandEntry {
  std::string_view object;
  std::string_view method;
  ScenarioCommandHandler handler;
};

// Object-qualified calls, compared as written.
constexpr std::array<ObjectCommandEntry, 10> kObjectCommands = {{
    {"Movie", "play", &StandInObjectCall},
    {"Movie", "pause", &StandInObjectCall},
    {"Movie", "stop", &StandInObjectCall},
    {"Movie", "setVolume", &StandInObjectCall},
    {"Movie", "seek", &StandInObjectCall},
    {"Movie", "setCancelMode", &StandInObjectCall},
    {"Movie", "SetCancelMode", &StandInObjectCall},
    {"Sound", "play", &StandInObjectCall},
    {"Sound", "stop", &StandInObjectCall},
    {"Sound", "pause", &StandInObjectCall},
}};

}  // namespace

std::span<const ScenarioCommandEntry> PendingCommands() { return kPendingCommands; }

bool FindObjectCommand(const SimpleScript::Call& call, ScenarioCommandHandler* handler) {
  for (const ObjectCommandEntry& entry : kObjectCommands) {
    if (entry.object == call.object && entry.method == call.method) {
      *handler = entry.handler;
      return true;
    }
  }
  return false;
}

}  // namespace torvex
