// Display commands: backgrounds and their moves, the script sprites and the
// character layers with their voice sync lists.
#include <array>
#include <cstdio>

#include "runtime/api/host/background_layers.h"
#include "runtime/api/host/character_layers.h"
#include "runtime/api/scenario_host_services.h"
#include "runtime/core/run_mode.h"
#include "runtime/core/user_config.h"
#include "runtime/render/script_sprites.h"
#include "runtime/save/visual_state_services.h"
#include "runtime/scenario/scenario_commands.h"
#include "runtime/scenario/scenario_waits.h"
#include "runtime/scenario/service_calls.h"
#include "runtime/screens/character_services.h"
#include "runtime/core/debug_log.h"
#include "runtime/text/message_window_services.h"

namespace torvex {
namespace {

bool Usage(CommandContext& ctx, std::string_view text) { return ctx.Reply(false, text); }

// bg id image [x y [effect frames [sync|vague]]]
bool BgCommand(CommandContext& ctx) {
  if (ctx.ArgCount() < 2) return Usage(ctx, "bg requires at least 2 arguments (id, imageName)");
  const int id = ctx.Int(0, 0);
  const std::string& image = ctx.Arg(1);
  const int x = ctx.Int(2, 0);
  const int y = ctx.Int(3, 0);
  bool ok = false;
  if (ctx.ArgCount() < 6) {
    ok = AcceptAssetName("bg", image) && SERVICE(ShowBgLayer, id, image, x, y);
  } else {
    const std::string effect = ctx.LowerArg(4);
    const int frames = ctx.Int(5, 60);
    const bool sync = ctx.ArgCount() >= 7 && ctx.LowerArg(6) == "sync";
    if (effect == "fadein") {
      ok = AcceptAssetName("bg", image) && SERVICE(ShowBgLayerFadeIn, id, image, x, y, frames);
      if (ok && sync) SERVICE(ScenarioWaitMs, FramesToMs(frames));
    } else if (effect == "fadeout") {
      ok = SERVICE(FadeOutBackgroundLayer, id, frames);
      if (ok && sync) SERVICE(ScenarioWaitMs, FramesToMs(frames));
    } else {
      const std::string& rule = ctx.Arg(4);
      const std::string& seventh = ctx.Arg(6);
      const int vague = !seventh.empty() && seventh[0] >= '0' && seventh[0] <= '9' ? ctx.Int(6, 64) : 64;
      ok = AcceptAssetName("bg", image) && AcceptAssetName("bg", rule) &&
           SERVICE(ShowBgLayerRule, id, image, x, y, rule, frames, vague);
      if (ok) SERVICE(ScenarioWaitMs, FramesToMs(frames));
    }
  }
  char line[512];
  std::snprintf(line, sizeof line, "[シナリオ] bg id=%d image=\"%s\" result=%s\n", id, image.c_str(),
                ok ? "ok" : "FAILED");
  DebugLog(line);
  return ctx.Reply(ok, std::string(ok ? "bg ok: " : "bg failed: ") + image);
}

bool BgScrollCommand(CommandContext& ctx) {
  if (ctx.ArgCount() < 6) return Usage(ctx, "bg_scroll requires 6 arguments (id, file, x, y, scrollX, scrollY)");
  const std::string& file = ctx.Arg(1);
  const bool ok = AcceptAssetName("bg_scroll", file) &&
                  SERVICE(StartBgScroll, ctx.Int(0, 0), file, ctx.Int(2, 0), ctx.Int(3, 0),
                          static_cast<double>(static_cast<float>(ctx.Real(4, 0))),
                          static_cast<double>(static_cast<float>(ctx.Real(5, 0))));
  return ctx.OkFailed(ok);
}

bool MoveCommand(CommandContext& ctx) {
  if (ctx.ArgCount() < 4) return Usage(ctx, "move requires 4 arguments (id, dstX, dstY, frames)");
  const int frames = ctx.Int(3, 60);
  const bool ok = SERVICE(MoveBackgroundLayer, ctx.Int(0, 0), ctx.Int(1, 0), ctx.Int(2, 0), frames);
  if (ok && ctx.ArgCount() >= 5 && ctx.LowerArg(4) == "sync") SERVICE(ScenarioWaitMs, FramesToMs(frames));
  return ctx.OkFailed(ok);
}


// move_finish layer [ms] [fade=ms] [vague=n] [rule=name] [nowait|sync]
bool MoveFinishCommand(CommandContext& ctx) {
  if (ctx.ArgCount() < 1) return Usage(ctx, "move_finish requires 1 argument (layer)");
  const int layer = ctx.Int(0, 0);
  int duration = 500;
  int vague = 64;
  bool wait = true;
  std::string rule;
  for (std::size_t i = 1; i < ctx.ArgCount(); ++i) {
    const std::string word = ctx.LowerArg(i);
    int value = 0;
    bool readable = true;
    if (word == "nowait") {
      wait = false;
    } else if (word == "sync") {
      wait = true;
    } else if (word.starts_with("fade=")) {
      readable = ParseDefinitionInt(word.substr(5), &value) && value >= 0 && value <= 60000;
      if (readable) duration = value;
    } else if (word.starts_with("vague=")) {
      readable = ParseDefinitionInt(word.substr(6), &value) && value >= 0 && value <= 255;
      if (readable) vague = value;
    } else if (word.starts_with("rule=")) {
      readable = IsUsableAssetPath(std::string_view(ctx.Arg(i)).substr(5));
      if (readable) rule = ctx.Arg(i).substr(5);
    } else {
      readable = i == 1 && ParseDefinitionInt(word, &value) && value >= 0 && value <= 60000;
      if (readable) duration = value;
    }
    if (!readable) {
      ctx.Reply(false, "move_finish: 読めない引数です: " + ctx.Arg(i));
      DebugLog("[シナリオ] " + ctx.result + "\n");
      if (IsDebugMode()) SERVICE(ShowNotify, "[Debug] move_finish: 読めない引数です: " + ctx.Arg(i));
      return false;
    }
  }
  const BackgroundMoveTarget target = SERVICE(GetBackgroundMoveTarget, layer);
  if (!target.moving) {
    DebugLog("[シナリオ] move_finish 層 " + std::to_string(layer) + ": 流していないので何もしない\n");
    return ctx.Reply(true, "move_finish: 流していない（何もしない）");
  }
  const bool instant =
      duration < 1 || GetSkipMode() || IsSceneFastForward() || !UserConfig::Instance().gameAnim;
  const int frames = instant ? 0 : std::max(1, (duration * 60 + 999) / 1000);
  const bool ok = SERVICE(FinishBackgroundMove, layer, frames, rule, vague);
  const char* mode = instant ? "すぐ" : !rule.empty() ? "ルール画像" : "フェード";
  char line[512];
  std::snprintf(line, sizeof line, "[シナリオ] move_finish 層 %d → (%d,%d) %s %dms%s %s\n", layer, target.x,
                target.y, mode, instant ? 0 : duration, wait ? "" : " nowait", ok ? "ok" : "FAILED");
  DebugLog(line);
  if (ok && !instant && wait) SERVICE(ScenarioWaitMs, duration);
  return ctx.OkFailed(ok);
}

// ---- Sprites ----

bool SpriteCommand(CommandContext& ctx) {
  if (ctx.ArgCount() < 2) return Usage(ctx, "sprite requires at least 2 arguments (layer, imageName)");
  const std::string& image = ctx.Arg(1);
  return ctx.OkFailed(AcceptAssetName("sprite", image) &&
                      SERVICE(ShowSprite, ctx.Int(0, 0), image, ctx.Int(2, -1), ctx.Int(3, 0)));
}

bool SpriteChangeCommand(CommandContext& ctx) {
  if (ctx.ArgCount() < 2) return Usage(ctx, "spritechange requires at least 2 arguments (layer, imageName)");
  const std::string& image = ctx.Arg(1);
  return ctx.OkFailed(AcceptAssetName("spritechange", image) &&
                      SERVICE(Sprite::Change, ctx.Int(0, 0), image, ctx.Int(2, -1), ctx.Int(3, 0)));
}

bool SpriteMoveToCommand(CommandContext& ctx) {
  if (ctx.ArgCount() < 4) return Usage(ctx, "spritemoveto requires 4 arguments (layer, x, y, durationMs)");
  return ctx.OkFailed(SERVICE(Sprite::MoveTo, ctx.Int(0, 0), ctx.Int(1, 0), ctx.Int(2, 0), ctx.Int(3, 500)));
}

bool SpriteAlphaCommand(CommandContext& ctx) {
  if (ctx.ArgCount() < 2) return Usage(ctx, "spritealpha requires 2 arguments (layer, alpha)");
  return ctx.OkFailed(SERVICE(SetSpriteAlpha, ctx.Int(0, 0), ctx.Int(1, 100) / 100.0));
}

bool SpriteFilterCommand(CommandContext& ctx) {
  if (ctx.ArgCount() < 2) return Usage(ctx, "sprite_filter requires 2 arguments (layer, filter)");
  return ctx.OkFailed(SERVICE(SetSpriteTextureFilter, ctx.Int(0, 0), ctx.Int(1, -1)));
}

bool HideSpriteCommand(CommandContext& ctx) {
  if (ctx.ArgCount() < 1) return Usage(ctx, "hidesprite requires 1 argument (layer)");
  return ctx.OkFailed(SERVICE(Sprite::Hide, ctx.Int(0, 0)));
}

bool ClearSpritesCommand(CommandContext& ctx) {
  SERVICE(Sprite::ClearAll);
  return ctx.Ok();
}

// ---- Characters ----

// The fade of a shown, changed or hidden character, waited for with sync.
void WaitCharacterFade(CommandContext& ctx, bool ok, std::size_t sync_arg, int frames) {
  if (ok && frames > 0 && ctx.LowerArg(sync_arg) == "sync") SERVICE(ScenarioWaitMs, FramesToMs(frames));
}

bool CharaShowCommand(CommandContext& ctx) {
  if (ctx.ArgCount() < 4) {
    return Usage(ctx, "chara_show requires at least 4 arguments (layer, charaSpec, position, frames)");
  }
  const int layer = ctx.Int(0, 0);
  const int frames = ctx.Int(3, 0);
  const bool ok = SERVICE(ShowCharacter, layer, ctx.Arg(1), ctx.Arg(2), frames);
  char line[256];
  std::snprintf(line, sizeof line, "[シナリオ] chara_show layer=%d spec=\"%s\" pos=\"%s\" frames=%d result=%s\n",
                layer, ctx.Arg(1).c_str(), ctx.Arg(2).c_str(), frames, ok ? "ok" : "FAILED");
  DebugLog(line);
  WaitCharacterFade(ctx, ok, 4, frames);
  return ctx.OkFailed(ok);
}

bool CharaChangeCommand(CommandContext& ctx) {
  if (ctx.ArgCount() < 2) return Usage(ctx, "chara_change requires at least 2 arguments (layer, charaSpec)");
  const int frames = ctx.Int(2, 0);
  const bool ok = SERVICE(ChangeCharacter, ctx.Int(0, 0), ctx.Arg(1), frames);
  WaitCharacterFade(ctx, ok, 3, frames);
  return ctx.OkFailed(ok);
}

bool CharaHideCommand(CommandContext& ctx) {
  if (ctx.ArgCount() < 1) return Usage(ctx, "chara_hide requires at least 1 argument (layer)");
  const int frames = ctx.Int(1, 0);
  const bool ok = SERVICE(HideCharacter, ctx.Int(0, 0), frames);
  WaitCharacterFade(ctx, ok, 2, frames);
  return ctx.OkFailed(ok);
}

bool CharaFilterCommand(CommandContext& ctx) {
  if (ctx.ArgCount() < 2) return Usage(ctx, "chara_filter requires 2 arguments (layer, filter)");
  return ctx.OkFailed(SERVICE(SetCharacterTextureFilter, ctx.Int(0, 0), ctx.Int(1, -1)));
}

bool CharaClearCommand(CommandContext& ctx) {
  SERVICE(ClearAllVisuals);
  return ctx.Ok();
}

bool CharaVoiceSyncCommand(CommandContext& ctx) {
  if (ctx.ArgCount() < 3) return Usage(ctx, "chara_voice_sync requires 3 arguments (layer, positionMs, charaSpec)");
  return ctx.OkFailed(SERVICE(AddVoiceSync, ctx.Int(0, 0), ctx.Int(1, 0), ctx.Arg(2), false));
}

bool CharaFrameSyncCommand(CommandContext& ctx) {
  if (ctx.ArgCount() < 3) return Usage(ctx, "chara_frame_sync requires 3 arguments (layer, frames, charaSpec)");
  return ctx.OkFailed(SERVICE(AddVoiceSync, ctx.Int(0, 0), ctx.Int(1, 0), ctx.Arg(2), true));
}

bool CharaVoiceSyncClearCommand(CommandContext& ctx) {
  if (ctx.ArgCount() < 1) return Usage(ctx, "chara_voice_sync_clear requires 1 argument (layer)");
  SERVICE(ClearCharacterSyncList, ctx.Int(0, 0));
  return ctx.Ok();
}

constexpr std::array<ScenarioCommandEntry, 19> kDisplayCommands = {{
    // args: id: int, image: text, x: int = 0, y: int = 0, effect: text = none, frames: int = 60, wait: text = none;
    //   answer: "bg ok: <image>", or "bg failed: <image>", and with fewer than 2 arguments "bg requires at least 2
    //   arguments (id, imageName)"; does: shows the picture on background layer id (0 to 19); with an effect
    //   ("fadein", "fadeout" or a rule picture's name) and frames it fades, and "sync" waits for it
    {"bg", &BgCommand},
    // args: id: int = 0, file: text, x: int = 0, y: int = 0, scrollX: real = 0, scrollY: real = 0; answer: "bg_scroll
    //   ok", else "bg_scroll failed"; does: shows the picture on the background layer and scrolls it by scrollX and
    //   scrollY each frame
    {"bg_scroll", &BgScrollCommand},
    // args: id: int = 0, x: int = 0, y: int = 0, frames: int = 60, wait: text = none; answer: "move ok", else "move
    //   failed"; does: moves the background layer to x, y over the frames; "sync" waits for it
    {"move", &MoveCommand},
    // args: layer: int = 0, options: "nowait", "sync", "fade=<ms>", "vague=<0-255>", "rule=<picture>"; answer:
    //   "move_finish ok", else "move_finish failed"; does: ends the background layer's move at once at its target,
    //   shown with a fade (500 ms unless given) or a rule picture
    {"move_finish", &MoveFinishCommand},
    // args: slot: int = 0, image: text, x: int = -1, y: int = 0; answer: "sprite ok", else "sprite failed"; does: shows
    //   the picture as the sprite in the slot at x, y
    {"sprite", &SpriteCommand},
    // args: slot: int = 0, image: text, x: int = -1, y: int = 0; answer: "spritechange ok", else "spritechange failed";
    //   does: changes the sprite's picture (and position)
    {"spritechange", &SpriteChangeCommand},
    // args: slot: int = 0, x: int = 0, y: int = 0, durationMs: int = 500; answer: "spritemoveto ok", else "spritemoveto
    //   failed"; does: moves the sprite to x, y over the time
    {"spritemoveto", &SpriteMoveToCommand},
    // args: slot: int = 0, alpha: int = 100; answer: "spritealpha ok", else "spritealpha failed"; does: the sprite's
    //   opacity in percent
    {"spritealpha", &SpriteAlphaCommand},
    // args: slot: int = 0, filter: int = -1; answer: "sprite_filter ok", else "sprite_filter failed"; does: the texture
    //   filter (smoothing) the sprite is drawn with; -1 the default
    {"sprite_filter", &SpriteFilterCommand},
    // args: slot: int = 0; answer: "hidesprite ok", else "hidesprite failed"; does: hides the sprite in the slot
    {"hidesprite", &HideSpriteCommand},
    // args: none; answer: "clearsprites ok"; does: removes every sprite
    {"clearsprites", &ClearSpritesCommand},
    // args: layer: int, chara: text, position: text, frames: int, wait: text = none; answer: "chara_show ok", else
    //   "chara_show failed", and with fewer than 4 arguments "chara_show requires at least 4 arguments (layer,
    //   charaSpec, position, frames)"; does: shows the character's picture on the layer at the position: `center`,
    //   `left`, `right`, `middleleft` or `middleright` (any case; standing on the bottom edge, centred at 1/2, 1/6,
    //   5/6, 1/3 or 2/3 of the width), or x,y, its top left corner at that point of the design area (`200,40`);
    //   fading in over the frames (0: at once); "sync" waits for it. Another position answers "chara_show failed"
    //   and writes "[Character] Show: invalid position: <position>" and the positions it takes to the terminal (in
    //   debug mode)
    {"chara_show", &CharaShowCommand},
    // args: layer: int, chara: text, frames: int = 0, wait: text = none; answer: "chara_change ok", else
    //   "chara_change failed", and with fewer than 2 arguments "chara_change requires at least 2 arguments (layer,
    //   charaSpec)"; does: changes the picture of the character on the layer, crossfading over the frames; "sync"
    //   waits for it
    {"chara_change", &CharaChangeCommand},
    // args: layer: int, frames: int = 0, wait: text = none; answer: "chara_hide ok", else "chara_hide failed", and
    //   without an argument "chara_hide requires at least 1 argument (layer)"; does: hides the character on the
    //   layer, fading over the frames; "sync" waits for it
    {"chara_hide", &CharaHideCommand},
    // args: layer: int = 0, filter: int = -1; answer: "chara_filter ok", else "chara_filter failed"; does: the texture
    //   filter (smoothing) the character on the layer is drawn with; -1 the default
    {"chara_filter", &CharaFilterCommand},
    // args: none; answer: "chara_clear ok"; does: removes every character
    {"chara_clear", &CharaClearCommand},
    // args: layer: int = 0, positionMs: int = 0, chara: text; answer: "chara_voice_sync ok", else "chara_voice_sync
    //   failed"; does: changes the character's picture when the voice reaches the position
    {"chara_voice_sync", &CharaVoiceSyncCommand},
    // args: layer: int = 0, frames: int = 0, chara: text; answer: "chara_frame_sync ok", else "chara_frame_sync
    //   failed"; does: changes the character's picture when the frames have passed
    {"chara_frame_sync", &CharaFrameSyncCommand},
    // args: layer: int = 0; answer: "chara_voice_sync_clear ok"; does: drops the picture changes waiting for the voice
    //   on the layer
    {"chara_voice_sync_clear", &CharaVoiceSyncClearCommand},
}};

}  // namespace

std::span<const ScenarioCommandEntry> DisplayCommands() { return kDisplayCommands; }

}  // namespace torvex
