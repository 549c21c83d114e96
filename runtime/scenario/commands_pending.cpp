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

constexpr std::array<ScenarioCommandEntry, 315> kPendingCommands = {{
    // Text and images
    {"showtext", &StandInCommand},
    {"showimage", &StandInCommand},
    {"playsound", &StandInCommand},
    // Background and movement
    {"bg", &StandInCommand},
    {"bg_scroll", &StandInCommand},
    {"move", &StandInCommand},
    {"move_finish", &StandInCommand},
    // BGM
    {"bgm", &StandInCommand},
    {"bgm_play", &StandInCommand},
    {"bgm_stop", &StandInCommand},
    {"bgm_pause", &StandInCommand},
    {"bgm_resume", &StandInCommand},
    {"bgm_pan", &StandInCommand},
    // Movie
    {"movie", &StandInCommand},
    // Movie layers
    {"movie_play", &StandInCommand},
    {"bgmovie", &StandInCommand},
    {"bgmovie_stop", &StandInCommand},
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
    {"movie_stop", &StandInCommand},
    {"playmovie", &StandInCommand},
    {"setmovievolume", &StandInCommand},
    {"seekmovie", &StandInCommand},
    // Sound effects
    {"se", &StandInCommand},
    {"se_stop", &StandInCommand},
    {"se_pan", &StandInCommand},
    {"se_vol", &StandInCommand},
    // Waits
    {"wait", &StandInCommand},
    {"click", &StandInCommand},
    // BGM, older names
    {"stopbgm", &StandInCommand},
    {"pausebgm", &StandInCommand},
    {"resumebgm", &StandInCommand},
    {"bgm_vol", &StandInCommand},
    {"bgmvolume", &StandInCommand},
    // Volumes and voices
    {"sevolume", &StandInCommand},
    {"voice", &StandInCommand},
    {"stopvoice", &StandInCommand},
    {"voice_pause", &StandInCommand},
    {"voice_resume", &StandInCommand},
    {"voice_wait", &StandInCommand},
    {"voicevolume", &StandInCommand},
    {"voice_vol", &StandInCommand},
    {"vo", &StandInCommand},
    // System
    {"staffroll", &StandInCommand},
    {"sysscript", &StandInCommand},
    {"preload", &StandInCommand},
    {"sysvar", &StandInCommand},
    // Voices
    {"vo_sync", &StandInCommand},
    {"vo_pan", &StandInCommand},
    {"vo_wait", &StandInCommand},
    {"voice_mute", &StandInCommand},
    {"voice_volume", &StandInCommand},
    {"conf_voice_ducking", &StandInCommand},
    // Modes
    {"automode", &StandInCommand},
    {"skipmode", &StandInCommand},
    {"auto_delay", &StandInCommand},
    {"skip_delay", &StandInCommand},
    // Character voice, lip and motion
    {"chara_lipsync", &StandInCommand},
    {"chara_lip_start", &StandInCommand},
    {"chara_fit", &StandInCommand},
    {"chara_move", &StandInCommand},
    {"chara_zoom", &StandInCommand},
    {"chara_alpha", &StandInCommand},
    {"chara_jump", &StandInCommand},
    {"chara_shake", &StandInCommand},
    {"chara_trail", &StandInCommand},
    {"chara_voice_id", &StandInCommand},
    {"chara_lip_interval", &StandInCommand},
    {"chara_lip_stop", &StandInCommand},
    // Sound, fades
    {"se_play", &StandInCommand},
    {"ducking", &StandInCommand},
    {"fadein", &StandInCommand},
    {"fadeout", &StandInCommand},
    {"fadecolor", &StandInCommand},
    {"bgmfade", &StandInCommand},
    {"setbgmloop", &StandInCommand},
    {"stopse", &StandInCommand},
    {"seloop", &StandInCommand},
    {"sestop", &StandInCommand},
    {"resumemovie", &StandInCommand},
    // Sprites and characters
    {"sprite", &StandInCommand},
    {"hidesprite", &StandInCommand},
    {"clearsprites", &StandInCommand},
    {"chara_show", &StandInCommand},
    {"chara_hide", &StandInCommand},
    {"chara_change", &StandInCommand},
    {"chara_clear", &StandInCommand},
    {"chara_filter", &StandInCommand},
    {"chara_voice_sync", &StandInCommand},
    {"chara_frame_sync", &StandInCommand},
    {"chara_voice_sync_clear", &StandInCommand},
    {"sprite_filter", &StandInCommand},
    {"spritechange", &StandInCommand},
    {"spritemoveto", &StandInCommand},
    {"spritealpha", &StandInCommand},
    // Names, faces, achievements, tips
    {"name", &StandInCommand},
    {"face", &StandInCommand},
    {"face_hide", &StandInCommand},
    {"face_link", &StandInCommand},
    {"achieve", &StandInCommand},
    {"name_input", &StandInCommand},
    {"name_set", &StandInCommand},
    {"tips", &StandInCommand},
    // Event CG, gallery, replay
    {"eventcg", &StandInCommand},
    {"cleareventcg", &StandInCommand},
    {"evcg_show", &StandInCommand},
    {"evcg_change", &StandInCommand},
    {"evcg_move", &StandInCommand},
    {"evcg_layer", &StandInCommand},
    {"evcg_hide", &StandInCommand},
    {"savethumb_start", &StandInCommand},
    {"savesumstart", &StandInCommand},
    {"savethumb_end", &StandInCommand},
    {"savesumend", &StandInCommand},
    {"cg_flag", &StandInCommand},
    {"cg_flag_group", &StandInCommand},
    {"cg_flag_all", &StandInCommand},
    {"scene_start", &StandInCommand},
    {"scene_end", &StandInCommand},
    // Shakes, flashes, shapes
    {"quake", &StandInCommand},
    {"flash", &StandInCommand},
    {"shake", &StandInCommand},
    {"fx_line", &StandInCommand},
    {"fx_rect", &StandInCommand},
    {"fx_circle", &StandInCommand},
    {"fx_radial", &StandInCommand},
    {"fx_arc", &StandInCommand},
    {"fx_bolt", &StandInCommand},
    {"fx_zigzag", &StandInCommand},
    {"fx_spin", &StandInCommand},
    {"fx_polygon", &StandInCommand},
    {"fx_heart", &StandInCommand},
    {"fx_tri", &StandInCommand},
    {"fx_text", &StandInCommand},
    {"fx_image", &StandInCommand},
    {"fx_anim", &StandInCommand},
    {"fx_transform", &StandInCommand},
    {"fx_clear", &StandInCommand},
    {"fx_clearall", &StandInCommand},
    {"fx_blend", &StandInCommand},
    {"fx_design", &StandInCommand},
    // Colour, camera, blend
    {"color_monochrome", &StandInCommand},
    {"color_sepia", &StandInCommand},
    {"color_restore", &StandInCommand},
    {"effect_start", &StandInCommand},
    {"effect_stop", &StandInCommand},
    {"stopparticle", &StandInCommand},
    {"textspeed", &StandInCommand},
    {"coloradjust", &StandInCommand},
    {"gamma", &StandInCommand},
    {"sharpness", &StandInCommand},
    {"camera", &StandInCommand},
    {"resetcamera", &StandInCommand},
    {"blendmode", &StandInCommand},
    {"resetblend", &StandInCommand},
    // Wipes and transitions
    {"crossfade", &StandInCommand},
    {"wipe", &StandInCommand},
    {"trans_begin", &StandInCommand},
    {"backlay", &StandInCommand},
    {"trans", &StandInCommand},
    {"trans_movie", &StandInCommand},
    {"trans_cancel", &StandInCommand},
    {"fadethrough", &StandInCommand},
    // Particles and movie control
    {"snow", &StandInCommand},
    {"rain", &StandInCommand},
    {"sakura", &StandInCommand},
    {"particle", &StandInCommand},
    {"particle_load", &StandInCommand},
    {"particle_play", &StandInCommand},
    {"particle_playasset", &StandInCommand},
    {"stopmovie", &StandInCommand},
    {"pausemovie", &StandInCommand},
    // Background clearing
    {"clearbg", &StandInCommand},
    // Message window, NVL, title, menu bar
    {"nvl_on", &StandInCommand},
    {"nvl_off", &StandInCommand},
    {"nvl_clear", &StandInCommand},
    {"nvl_vertical", &StandInCommand},
    {"title", &StandInCommand},
    {"jumpstop", &StandInCommand},
    {"scenestop", &StandInCommand},
    {"menubar", &StandInCommand},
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
    {"live2dpreload", &StandInCommand},
    {"live2dload", &StandInCommand},
    {"live2dremove", &StandInCommand},
    {"live2dremoveall", &StandInCommand},
    {"live2dattach", &StandInCommand},
    {"live2ddetach", &StandInCommand},
    {"live2dattachmodel", &StandInCommand},
    {"live2ddetachmodel", &StandInCommand},
    {"live2dsound", &StandInCommand},
    {"live2dpos", &StandInCommand},
    {"live2dscale", &StandInCommand},
    {"live2dalpha", &StandInCommand},
    {"live2dvisible", &StandInCommand},
    {"live2dmotion", &StandInCommand},
    {"live2drandommotion", &StandInCommand},
    {"live2dstop", &StandInCommand},
    {"live2dexpression", &StandInCommand},
    {"live2drandomexpression", &StandInCommand},
    {"live2dparam", &StandInCommand},
    {"live2ddrag", &StandInCommand},
    {"live2dlipsync", &StandInCommand},
    {"live2dvoicesync", &StandInCommand},
    {"live2dframesync", &StandInCommand},
    {"live2dsyncclear", &StandInCommand},
    {"live2dvoicelip", &StandInCommand},
    {"live2dblink", &StandInCommand},
    {"live2dbreath", &StandInCommand},
    // Animation and motion layers
    {"animelayer", &StandInCommand},
    {"motionlayer", &StandInCommand},
    {"animeload", &StandInCommand},
    {"animecreate", &StandInCommand},
    {"animedestroy", &StandInCommand},
    {"animedestroyall", &StandInCommand},
    {"animemotion", &StandInCommand},
    {"animestop", &StandInCommand},
    {"animeexpression", &StandInCommand},
    {"animepos", &StandInCommand},
    {"animescale", &StandInCommand},
    {"animealpha", &StandInCommand},
    {"animevisible", &StandInCommand},
    {"animewind", &StandInCommand},
    {"motionload", &StandInCommand},
    {"motioncreate", &StandInCommand},
    {"motiondestroy", &StandInCommand},
    {"motiondestroyall", &StandInCommand},
    {"motionparam", &StandInCommand},
    {"motionresetparams", &StandInCommand},
    {"motionmotion", &StandInCommand},
    {"motionstop", &StandInCommand},
    {"motionexpression", &StandInCommand},
    {"motionpos", &StandInCommand},
    {"motionscale", &StandInCommand},
    {"motionalpha", &StandInCommand},
    {"motionvisible", &StandInCommand},
    {"motionwind", &StandInCommand},
    {"motionmotionex", &StandInCommand},
    {"motionstopfade", &StandInCommand},
    {"motionfade", &StandInCommand},
    {"motionblink", &StandInCommand},
    {"motionblinktiming", &StandInCommand},
    {"motionblinkparams", &StandInCommand},
    {"motionlipsync", &StandInCommand},
    {"motionlipvalue", &StandInCommand},
    {"motionliptuning", &StandInCommand},
    {"motionlipparams", &StandInCommand},
    {"motionvoicelip", &StandInCommand},
    {"motionpart", &StandInCommand},
    {"motionpartalpha", &StandInCommand},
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
