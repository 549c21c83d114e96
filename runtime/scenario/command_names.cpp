#include "runtime/scenario/novel_text.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "runtime/bind/subsystem_module.h"
#include "runtime/script/system_script_engine.h"

namespace torvex {
namespace {

// Every built-in command name, lower case.
constexpr std::array<std::string_view, 361> kBuiltinCommandNames = {
    "showtext", "showimage", "playsound", "playmovie", "setmovievolume", "seekmovie",
    "stopmovie", "pausemovie", "resumemovie", "bg", "bgm", "bgm_play",
    "se", "wait", "click", "stopbgm", "pausebgm", "resumebgm",
    "bgmvolume", "sevolume", "clearbg", "msgclear", "msgshow", "msghide",
    "nvl_on", "nvl_off", "nvl_clear", "nvl_vertical", "title", "label",
    "jump", "goto", "choice", "select", "end", "exit",
    "message", "gosub", "return", "random", "randomjump", "setvar",
    "addvar", "if", "setsysflag", "addsysflag", "setclearflag", "setflowflag",
    "addflowflag", "voice", "stopvoice", "voicevolume", "voice_wait", "voice_pause",
    "voice_resume", "bgm_stop", "bgm_pause", "bgm_resume", "bgm_pan", "se_stop",
    "se_pan", "se_vol", "fadein", "fadeout", "fadecolor", "sprite",
    "hidesprite", "clearsprites", "name", "face", "face_hide", "face_link",
    "name_input", "name_set", "achieve", "tips", "quake", "flash",
    "bgmfade", "stopse", "setbgmloop", "seloop", "sestop", "eventcg",
    "cleareventcg", "evcg_show", "evcg_change", "evcg_move", "evcg_layer", "evcg_hide",
    "savethumb_start", "savethumb_end", "savesumstart", "savesumend", "spritechange", "spritemoveto",
    "spritealpha", "coloradjust", "gamma", "sharpness", "bg_scroll", "move",
    "move_finish", "camera", "resetcamera", "blendmode", "resetblend", "textspeed",
    "crossfade", "wipe", "fadethrough", "trans_begin", "backlay", "trans",
    "trans_cancel", "snow", "rain", "sakura", "particle", "stopparticle",
    "particle_load", "particle_play", "particle_playasset", "animeload", "animecreate", "animedestroy",
    "animemotion", "animeexpression", "animepos", "animescale", "animealpha", "animevisible",
    "animewind", "animestop", "animedestroyall", "motionload", "motioncreate", "motiondestroy",
    "motionmotion", "motionexpression", "motionpos", "motionscale", "motionalpha", "motionvisible",
    "motionwind", "motionstop", "motiondestroyall", "motionparam", "motionresetparams", "motionmotionex",
    "motionstopfade", "motionfade", "motionblink", "motionblinktiming", "motionblinkparams", "motionlipsync",
    "motionlipvalue", "motionliptuning", "motionlipparams", "motionvoicelip", "motionpart", "motionpartalpha",
    "animelayer", "motionlayer", "live2dload", "live2dremove", "live2dremoveall", "live2dattach",
    "live2ddetach", "live2dattachmodel", "live2ddetachmodel", "live2dsound", "live2dpreload", "live2dvoicesync",
    "live2dframesync", "live2dsyncclear", "live2dvoicelip", "live2dpos", "live2dscale", "live2dalpha",
    "live2dvisible", "live2dmotion", "live2drandommotion", "live2dstop", "live2dexpression", "live2drandomexpression",
    "live2dparam", "live2ddrag", "live2dlipsync", "live2dblink", "live2dbreath", "movie",
    "movie_play", "movie_stop", "eyecatch", "eyecatch_def", "scene_trans", "scene_trans_in",
    "scene_trans_out", "bgmovie", "bgmovie_stop", "mask_image", "mask_shape", "mask_polygon",
    "mask_add", "mask_stand", "mask_movie", "mask_move", "mask_bind", "mask_unbind",
    "mask_clear", "mask_video", "fxmovie", "fxmovie_move", "fxmovie_stop", "trans_movie",
    "filter", "filter_clear", "cutin", "cutin_clear", "cutin_split", "bgm_vol",
    "voice_vol", "se_play", "ducking", "shake", "color_monochrome", "color_sepia",
    "color_restore", "effect_start", "effect_stop", "fx_line", "fx_rect", "fx_circle",
    "fx_radial", "fx_polygon", "fx_arc", "fx_heart", "fx_zigzag", "fx_spin",
    "fx_bolt", "fx_image", "fx_tri", "fx_text", "fx_shatter", "battle_fx",
    "battle_fx_stop", "battle_fx_preload", "hitstop", "fx_number", "emote", "emote_clear",
    "emote_def", "emote_anchor", "fx_anim", "fx_transform", "fx_clear", "fx_clearall",
    "fx_design", "fx_blend", "select_view", "select_clear", "select_add", "select_show",
    "select_timeout", "select_layout", "screen_show", "if_block", "elif_block", "else_block",
    "endif_block", "chara_show", "chara_hide", "chara_change", "chara_clear", "chara_filter",
    "chara_voice_sync", "chara_voice_sync_clear", "chara_frame_sync", "sprite_filter", "cg_flag", "cg_flag_group",
    "cg_flag_all", "scene_start", "scene_end", "scenetitle", "autosave", "vo",
    "vo_pan", "vo_wait", "vo_sync", "staffroll", "sysscript", "jumpfile",
    "sysvar", "preload", "varsnap", "varsnap_clear", "voice_mute", "voice_volume",
    "conf_voice_ducking", "automode", "skipmode", "auto_delay", "skip_delay", "chara_lipsync",
    "chara_lip_start", "chara_lip_stop", "chara_voice_id", "chara_lip_interval", "chara_fit", "chara_move",
    "chara_jump", "chara_shake", "chara_zoom", "chara_alpha", "chara_trail", "jumpstop",
    "scenestop", "menubar", "sim_load", "sim_begin", "sim_week", "sim_message",
    "sim_event", "sim_advance", "sim_status", "sim_ending", "sim_set", "sim_add",
    "sim_get", "sim_meet", "sim_contact", "sim_if", "g2d_run", "g2d_resume",
    "g2d_end", "g2d_event_is", "gs_set", "gs_add", "gs_get", "gs_if",
    "table_get", "rpg_new", "rpg_item", "rpg_gold", "rpg_party", "rpg_heal",
    "rpg_battle", "rpg_shop", "rpg_menu", "rpg_goto", "rpg_get", "tac_new",
    "tac_select", "tac_unit", "tac_get", "g2d_grid_get", "g2d_grid_set", "g2d_list_get",
    "g2d_list_size",
};

}  // namespace

bool IsInBuiltinCommandNames(std::string_view name) {
  if (std::find(kBuiltinCommandNames.begin(), kBuiltinCommandNames.end(), name) != kBuiltinCommandNames.end()) {
    return true;
  }
  const SystemScriptEngine* engine = SystemScriptEngine::Instance();
  return engine != nullptr && engine->Modules() != nullptr && engine->Modules()->FindCommand(name) != nullptr;
}

}  // namespace torvex
