// The rpg_ scenario commands: between conversations a story loads the RPG
// database and starts a game, gives or takes items and gold, lets actors
// join or leave, heals, runs a battle, a shop or the menu as a nested scene
// and reads the outcome back, sets where the field resumes and reads RPG
// values into variables. The RPG host answers for its database and the RPG
// game state; scenes go through the host's nested-scene runner.
#include <string>
#include <string_view>
#include <vector>

#include "runtime/game2d/game2d_log.h"
#include "runtime/game2d/game2d_script_binding.h"
#include "runtime/game2d/host/game2d_host.h"
#include "runtime/game2d/scenario/scenario_command_tables.h"
#include "runtime/game2d/state/host_access.h"
#include "runtime/game2d/ui/ui_widgets.h"

namespace torvex {
namespace {

using RpgCommandArgs = std::vector<std::string>;

constexpr std::int32_t kRpgBattleScene = 1, kRpgMenuScene = 2, kRpgShopScene = 3, kRpgMessageScene = 4;

const std::string& RpgArgAt(const RpgCommandArgs& args, std::size_t i) {
  static const std::string kNone;
  return i < args.size() ? args[i] : kNone;
}

bool RpgCommandFail(std::string* message, std::string text) {
  *message = std::move(text);
  return false;
}

// A number argument as the script values read it, with its default.
std::int32_t RpgNumberArg(const std::string& text, std::int32_t fallback) {
  return Game2DScriptBinding::ValueFromText(text, false).ToInt(fallback);
}

std::string RpgLowerAscii(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// The database's term for the key when it has a text of its own, else the
// built-in template.
std::string RpgMessageTemplate(IGame2DRpgModeHost& host, const std::string& key, std::string_view builtin) {
  if (host.HasDatabase()) {
    std::string term = host.Term(key);
    if (!term.empty() && term != key) return term;
  }
  return std::string(builtin);
}

// Nothing for an empty text or while a run drives frames.
void ShowRpgMessageScene(const RpgCommandServices& services, const std::string& text) {
  if (text.empty() || (services.running && services.running()) || !services.runScene) return;
  services.runScene(kRpgMessageScene, text, true, {});
}

std::string RpgRunScene(const RpgCommandServices& services, std::int32_t kind, const std::string& text, bool flag,
                        const std::string& extra) {
  return services.runScene ? services.runScene(kind, text, flag, extra) : std::string("cancel");
}

struct RpgCommandCall {
  const RpgCommandArgs& args;
  const Game2DCommandContext& context;
  const RpgCommandServices& services;
  IGame2DRpgModeHost& host;
  std::string* message;
};

// rpg_new [database]
bool RpgNewCommand(const RpgCommandCall& c) {
  const std::string name = RpgArgAt(c.args, 0).empty() ? std::string("rpg") : c.args[0];
  const std::int32_t problems = c.host.LoadDatabase(name);
  std::string error;
  const bool started = c.host.NewGame(&error);
  *c.message = "rpg_new " + name + "（表の間違い " + std::to_string(problems) + " 件）";
  if (!started) {
    *c.message += "・はじめから: " + error;
    Game2DLog(*c.message);
  }
  return true;
}

// rpg_item id [count] [show]
bool RpgItemCommand(const RpgCommandCall& c) {
  const std::string& id = RpgArgAt(c.args, 0);
  if (c.args.empty()) return RpgCommandFail(c.message, "rpg_item: 道具の名前が要ります");
  const std::int32_t count = RpgNumberArg(RpgArgAt(c.args, 1), 1);
  c.host.EnsureDatabase({});
  if (c.host.HasDatabase() && !c.host.HasItemOrEquip(id)) Game2DLog("rpg_item: 道具・装備が表にありません: " + id);
  const bool added = c.host.AddItem(id, count);
  *c.message = "rpg_item " + id + " " + std::to_string(count);
  if (!added) {
    *c.message += "（足りない・持てない）";
    Game2DLog(*c.message);
  } else if (count > 0 && HasCommandOption(c.args, 2, "show")) {
    const std::string shown =
        FormatTerm(RpgMessageTemplate(c.host, "get_item", "{item} を {n} こ 手に入れた！"), {}, {}, count,
                   c.host.DisplayName(id));
    ShowRpgMessageScene(c.services, shown);
  }
  return true;
}

// rpg_gold amount [show]
bool RpgGoldCommand(const RpgCommandCall& c) {
  if (c.args.empty()) return RpgCommandFail(c.message, "rpg_gold: 数が要ります");
  const std::int32_t amount = RpgNumberArg(c.args[0], 0);
  const bool added = c.host.AddGold(amount);
  *c.message = "rpg_gold " + std::to_string(amount);
  if (!added) {
    *c.message += "（足りない）";
    Game2DLog(*c.message);
  } else if (amount > 0 && HasCommandOption(c.args, 1, "show")) {
    ShowRpgMessageScene(c.services, FormatTerm(RpgMessageTemplate(c.host, "get_gold", "{n} ゴールドを てにいれた！"),
                                               {}, {}, amount, {}));
  }
  return true;
}

// rpg_party join|leave actor [show]
bool RpgPartyCommand(const RpgCommandCall& c) {
  if (c.args.size() < 2) return RpgCommandFail(c.message, "rpg_party: join|leave と仲間が要ります");
  const std::string word = RpgLowerAscii(c.args[0]);
  const std::string& actor = c.args[1];
  bool done = false;
  std::string key;
  std::string_view builtin;
  if (word == "join") {
    done = c.host.EnsureDatabase({}) && c.host.HasDatabase() && c.host.JoinParty(actor);
    key = "join";
    builtin = "{a} が なかまに くわわった！";
  } else if (word == "leave") {
    done = c.host.LeaveParty(actor);
    key = "leave";
    builtin = "{a} が パーティから はなれた。";
  } else {
    return RpgCommandFail(c.message, "rpg_party: join か leave です: " + c.args[0]);
  }
  *c.message = "rpg_party " + word + " " + actor;
  if (!done) {
    *c.message += "（できない）";
    Game2DLog(*c.message);
  } else if (HasCommandOption(c.args, 2, "show")) {
    const std::string name = c.host.DisplayName(actor);
    ShowRpgMessageScene(c.services, FormatTerm(RpgMessageTemplate(c.host, key, builtin), name, {}, 0, name));
  }
  return true;
}

// rpg_heal [actor|all]
bool RpgHealCommand(const RpgCommandCall& c) {
  const std::string target = RpgArgAt(c.args, 0).empty() ? std::string("all") : c.args[0];
  const bool all = RpgLowerAscii(target) == "all";
  const std::int32_t healed = c.host.EnsureDatabase({}) && c.host.HasDatabase() ? c.host.HealActors(target, all) : 0;
  *c.message = "rpg_heal " + target + "（" + std::to_string(healed) + " 人）";
  if (healed == 0) Game2DLog(*c.message);
  return true;
}

// rpg_battle troop [target] [noescape] [background]
bool RpgBattleCommand(const RpgCommandCall& c) {
  if (c.args.empty()) return RpgCommandFail(c.message, "rpg_battle: 敵の組が要ります");
  bool may_escape = true;
  std::string background;
  for (std::size_t i = 2; i < c.args.size(); ++i) {
    if (RpgLowerAscii(c.args[i]) == "noescape") {
      may_escape = false;
    } else if (background.empty()) {
      background = c.args[i];
    }
  }
  const std::string word = RpgRunScene(c.services, kRpgBattleScene, c.args[0], may_escape, background);
  const std::int32_t code = word == "win" ? 1 : word == "lose" ? 2 : word == "escape" ? 3 : 0;
  StoreCommandResult(c.context, RpgArgAt(c.args, 1), code);
  *c.message = "rpg_battle " + c.args[0] + " → " + word;
  return true;
}

// rpg_shop shop [target]
bool RpgShopCommand(const RpgCommandCall& c) {
  if (c.args.empty()) return RpgCommandFail(c.message, "rpg_shop: 店が要ります");
  const std::string word = RpgRunScene(c.services, kRpgShopScene, c.args[0], true, {});
  StoreCommandResult(c.context, RpgArgAt(c.args, 1), RpgNumberArg(word, 0));
  *c.message = "rpg_shop " + c.args[0] + " → " + word;
  return true;
}

// rpg_menu [target]
bool RpgMenuCommand(const RpgCommandCall& c) {
  const std::string word = RpgRunScene(c.services, kRpgMenuScene, {}, true, {});
  StoreCommandResult(c.context, RpgArgAt(c.args, 0), word == "menu:save" ? 1 : 0);
  *c.message = "rpg_menu → " + (word.empty() ? std::string("(閉じた)") : word);
  return true;
}

// rpg_goto map [entry]
bool RpgGotoCommand(const RpgCommandCall& c) {
  if (c.args.empty()) return RpgCommandFail(c.message, "rpg_goto: マップが要ります");
  const std::string& entry = RpgArgAt(c.args, 1);
  c.host.QueueGoto(c.args[0], entry);
  *c.message = "rpg_goto " + c.args[0] + " " + entry + "（次の g2d_resume で）";
  return true;
}

// rpg_get name-or-condition target
bool RpgGetCommand(const RpgCommandCall& c) {
  if (c.args.size() < 2) return RpgCommandFail(c.message, "rpg_get: 式と変数が要ります");
  const std::int32_t value = ReadGameValueArgument(
      c.args[0], "rpg_get: 式の答えは真偽（1 / 0）です（値が要るときは名前 1 つで取る）: ", "rpg_get: 式を読めません: ");
  StoreCommandResult(c.context, c.args[1], value);
  *c.message = "rpg_get " + c.args[1] + " = " + std::to_string(value);
  return true;
}

using RpgCommandFn = bool (*)(const RpgCommandCall& call);

struct RpgCommandRow {
  std::string_view name;
  RpgCommandFn fn;
};

constexpr RpgCommandRow kRpgCommandRows[] = {
    {"rpg_new", &RpgNewCommand},       {"rpg_item", &RpgItemCommand},     {"rpg_gold", &RpgGoldCommand},
    {"rpg_party", &RpgPartyCommand},   {"rpg_heal", &RpgHealCommand},     {"rpg_battle", &RpgBattleCommand},
    {"rpg_shop", &RpgShopCommand},     {"rpg_menu", &RpgMenuCommand},     {"rpg_goto", &RpgGotoCommand},
    {"rpg_get", &RpgGetCommand},
};

}  // namespace

RpgCommandServices EngineRpgCommandServices() {
  RpgCommandServices services;
  services.host = Game2DHost::Instance().RpgHost();
  services.runScene = [](std::int32_t kind, const std::string& text, bool flag, const std::string& extra) {
    return Game2DHost::Instance().RunRpgScene(kind, text, flag ? 1 : 0, extra);
  };
  services.running = &Game2DIsRunning;
  return services;
}

bool RunRpgScenarioCommand(const std::string& name, const std::vector<std::string>& args,
                           const Game2DCommandContext& context, std::string* message) {
  return RunRpgScenarioCommand(name, args, context, EngineRpgCommandServices(), message);
}

bool RunRpgScenarioCommand(const std::string& name, const std::vector<std::string>& args,
                           const Game2DCommandContext& context, const RpgCommandServices& services,
                           std::string* message) {
  for (const RpgCommandRow& row : kRpgCommandRows) {
    if (row.name != name) continue;
    if (services.host == nullptr) return RpgCommandFail(message, name + ": RPG のモードがありません");
    return row.fn(RpgCommandCall{args, context, services, *services.host, message});
  }
  return RpgCommandFail(message, name + ": 知らない命令です");
}

}  // namespace torvex
