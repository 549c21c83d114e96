// Event CG, gallery and scene replay commands, and the save-thumbnail
// override.
#include <array>

#include "runtime/api/api_message_text.h"
#include "runtime/api/host/character_layers.h"
#include "runtime/save/visual/visual_state.h"
#include "runtime/scenario/scenario_commands.h"
#include "runtime/scenario/scenario_waits.h"
#include "runtime/scenario/service_calls.h"
#include "runtime/screens/character_services.h"
#include "runtime/screens/gallery_services.h"
#include "runtime/core/debug_log.h"
#include "runtime/text/message_window.h"
#include "runtime/text/message_window_services.h"

namespace torvex {
namespace {

// The wait that follows a started event-CG change.
bool AfterEventCg(CommandContext& ctx, bool ok, int ms) {
  if (ok && ms > 0) SERVICE(ScenarioWaitMs, ms);
  return ctx.OkFailed(ok);
}

bool EventCgCommand(CommandContext& ctx) {
  if (ctx.ArgCount() < 1) return ctx.Reply(false, "eventcg requires 1 argument (imageName)");
  const std::string& image = ctx.Arg(0);
  const bool ok = AcceptAssetName("eventcg", image) && SERVICE(ShowEventCgAtOnce, image);
  return ctx.Reply(ok, (ok ? "eventcg ok: " : "eventcg failed: ") + image);
}

bool EvcgShowCommand(CommandContext& ctx) {
  if (ctx.ArgCount() < 2) return ctx.Reply(false, "evcg_show requires 2 arguments (file, durationMs)");
  const int ms = ctx.Int(1, 0);
  return AfterEventCg(ctx, AcceptAssetName("evcg_show", ctx.Arg(0)) && SERVICE(ShowEventCg, ctx.Arg(0), ms), ms);
}

bool EvcgChangeCommand(CommandContext& ctx) {
  if (ctx.ArgCount() < 2) return ctx.Reply(false, "evcg_change requires at least 2 arguments (diffName, durationMs)");
  const int ms = ctx.Int(1, 0);
  const std::string type = ctx.ArgCount() >= 3 ? ctx.Arg(2) : std::string("crossfade");
  return AfterEventCg(ctx, AcceptAssetName("evcg_change", ctx.Arg(0)) && SERVICE(ChangeEventCg, ctx.Arg(0), ms, type),
                      ms);
}

bool EvcgMoveCommand(CommandContext& ctx) {
  if (ctx.ArgCount() < 4) return ctx.Reply(false, "evcg_move requires 4 arguments (x, y, zoomPercent, durationMs)");
  const int ms = ctx.Int(3, 0);
  const bool ok = SERVICE(MoveEventCg, static_cast<double>(ctx.Int(0, 0)), static_cast<double>(ctx.Int(1, 0)),
                          static_cast<double>(ctx.Int(2, 100)), ms);
  return AfterEventCg(ctx, ok, ms);
}

bool EvcgLayerCommand(CommandContext& ctx) {
  if (ctx.ArgCount() < 5) {
    return ctx.Reply(false, "evcg_layer requires 5 arguments (baseName, diffName, layerIdx, alpha, durationMs)");
  }
  const int ms = ctx.Int(4, 0);
  const bool ok = AcceptAssetName("evcg_layer", ctx.Arg(1)) &&
                  SERVICE(SetEventCgLayer, ctx.Arg(0), ctx.Arg(1), ctx.Int(2, 0), ctx.Int(3, 255), ms);
  return AfterEventCg(ctx, ok, ms);
}

bool EvcgHideCommand(CommandContext& ctx) {
  const int ms = ctx.Int(0, 0);
  SERVICE(HideEventCg, ms);
  if (ms > 0) SERVICE(ScenarioWaitMs, ms);
  return ctx.Ok();
}

bool ClearEventCgCommand(CommandContext& ctx) {
  SERVICE(ClearEventCg);
  return ctx.Ok();
}

bool CgFlagCommand(CommandContext& ctx) {
  if (ctx.ArgCount() < 1) return ctx.Reply(false, "cg_flag requires at least 1 argument (cgId)");
  const std::string& id = ctx.Arg(0);
  const std::string diff = ctx.LowerArg(1);
  if (diff == "all" || diff == "*") {
    SERVICE(UnlockCgGroup, id);
    return ctx.Reply(true, "cg_flag: " + id + " diff=all");
  }
  const int index = ctx.Int(1, 0);
  SERVICE(UnlockCg, id, index);
  return ctx.Reply(true, "cg_flag: " + id + " diff=" + std::to_string(index));
}

bool CgFlagGroupCommand(CommandContext& ctx) {
  if (ctx.ArgCount() < 1) return ctx.Reply(false, "cg_flag_group requires 1 argument (cgId)");
  SERVICE(UnlockCgGroup, ctx.Arg(0));
  return ctx.Reply(true, "cg_flag_group: " + ctx.Arg(0));
}

bool CgFlagAllCommand(CommandContext& ctx) {
  if (ctx.Int(0, 1) != 0) {
    SERVICE(UnlockAllCgs);
    return ctx.Reply(true, "cg_flag_all: on");
  }
  SERVICE(LockAllCgs);
  return ctx.Reply(true, "cg_flag_all: off");
}

// The scenario path without its extension, with "/" separators.
std::string ReplayScenePath(std::string path) {
  const std::size_t dot = path.find_last_of('.');
  const std::size_t slash = path.find_last_of("/\\");
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) path.erase(dot);
  for (char& c : path) {
    if (c == '\\') c = '/';
  }
  return path;
}

bool SceneStartCommand(CommandContext& ctx) {
  if (ctx.ArgCount() < 2) return ctx.Reply(false, "scene_start requires 2 arguments (sceneId, title)");
  const std::string& id = ctx.Arg(0);
  const std::string& title = ctx.Arg(1);
  const std::string label = ctx.ArgCount() >= 3 ? ctx.Arg(2) : "*scene_" + id;
  SERVICE(RegisterReplayScene, id, title, label, ReplayScenePath(ctx.engine.scriptPath));
  return ctx.Reply(true, "scene_start: " + id + " title=" + title);
}

bool SceneEndCommand(CommandContext& ctx) {
  const std::string id = ctx.Arg(0).empty() ? CurrentSceneId() : ctx.Arg(0);
  if (id.empty()) {
    ctx.Reply(true, "scene_end: no active scene");
  } else {
    SERVICE(UnlockReplayScene, id);
    ctx.Reply(true, "scene_end: " + id);
  }
  if (SERVICE(IsReplayingScene, id)) {
    SERVICE(EndSceneReplay);
    SERVICE(ClearMessageWindow);
    SERVICE(SetMessageWindowVisible, false);
    SERVICE(InvalidateMessageWindow);
    ctx.engine.ended = true;
    DebugLog("[シナリオ] 回想の場面を見終えた: " + id + "\n");
    ctx.Reply(true, "scene_end: replay finished " + id);
  }
  return true;
}

bool SaveThumbStartCommand(CommandContext& ctx) {
  if (ctx.ArgCount() < 1) return ctx.Reply(false, ctx.name + " requires 1 argument (image)");
  if (ctx.Arg(0).empty()) return ctx.Reply(false, ctx.name + ": image name is empty");
  if (!AcceptAssetName(ctx.name, ctx.Arg(0))) return ctx.Reply(false, ctx.name + ": image name is not usable");
  GetThumbnailOverride().image = ctx.Arg(0);
  return ctx.Reply(true, ctx.name + " " + ctx.Arg(0));
}

bool SaveThumbEndCommand(CommandContext& ctx) {
  GetThumbnailOverride().image.clear();
  return ctx.Reply(true, ctx.name);
}

constexpr std::array<ScenarioCommandEntry, 16> kGalleryCommands = {{
    {"eventcg", &EventCgCommand},
    {"cleareventcg", &ClearEventCgCommand},
    {"evcg_show", &EvcgShowCommand},
    {"evcg_change", &EvcgChangeCommand},
    {"evcg_move", &EvcgMoveCommand},
    {"evcg_layer", &EvcgLayerCommand},
    {"evcg_hide", &EvcgHideCommand},
    {"savethumb_start", &SaveThumbStartCommand},
    {"savesumstart", &SaveThumbStartCommand},
    {"savethumb_end", &SaveThumbEndCommand},
    {"savesumend", &SaveThumbEndCommand},
    {"cg_flag", &CgFlagCommand},
    {"cg_flag_group", &CgFlagGroupCommand},
    {"cg_flag_all", &CgFlagAllCommand},
    {"scene_start", &SceneStartCommand},
    {"scene_end", &SceneEndCommand},
}};

}  // namespace

std::span<const ScenarioCommandEntry> GalleryCommands() { return kGalleryCommands; }

}  // namespace torvex
