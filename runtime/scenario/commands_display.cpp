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
    {"bg", &BgCommand},
    {"bg_scroll", &BgScrollCommand},
    {"move", &MoveCommand},
    {"move_finish", &MoveFinishCommand},
    {"sprite", &SpriteCommand},
    {"spritechange", &SpriteChangeCommand},
    {"spritemoveto", &SpriteMoveToCommand},
    {"spritealpha", &SpriteAlphaCommand},
    {"sprite_filter", &SpriteFilterCommand},
    {"hidesprite", &HideSpriteCommand},
    {"clearsprites", &ClearSpritesCommand},
    {"chara_show", &CharaShowCommand},
    {"chara_change", &CharaChangeCommand},
    {"chara_hide", &CharaHideCommand},
    {"chara_filter", &CharaFilterCommand},
    {"chara_clear", &CharaClearCommand},
    {"chara_voice_sync", &CharaVoiceSyncCommand},
    {"chara_frame_sync", &CharaFrameSyncCommand},
    {"chara_voice_sync_clear", &CharaVoiceSyncClearCommand},
}};

}  // namespace

std::span<const ScenarioCommandEntry> DisplayCommands() { return kDisplayCommands; }

}  // namespace torvex
