#include "runtime/effects/emotes/emote_script_object.h"

#include <algorithm>

#include "runtime/api/host/host_screen.h"
#include "runtime/effects/emotes/emote_commands.h"
#include "runtime/effects/emotes/emote_host.h"
#include "runtime/effects/emotes/emote_model.h"
#include "runtime/effects/emotes/emote_presets.h"
#include "runtime/effects/emotes/emote_show.h"
#include "runtime/effects/emotes/emote_text.h"

namespace torvex::emote {
namespace {

constexpr std::size_t kMaxScriptArgs = 24;

std::string JoinWithCommas(const std::vector<std::string>& names) {
  std::string out;
  for (const std::string& name : names) {
    if (!out.empty()) out.push_back(',');
    out += name;
  }
  return out;
}

BuiltinValue Flag(bool on) { return BuiltinValue::Number(on ? 1 : 0); }

// A command's answer as the number and its message as the text.
BuiltinValue CommandAnswer(bool ok, std::string message) {
  BuiltinValue value = Flag(ok);
  value.text = std::move(message);
  return value;
}

void Show(const BuiltinArgs& a, BuiltinValue* r) {
  std::vector<std::string> args{BuiltinArgText(a, 0)};
  for (std::string& item : FlattenScriptArgs(a, 1)) args.push_back(std::move(item));
  std::string message;
  const bool ok = EmoteCommand("emote", args, &message);
  *r = CommandAnswer(ok, std::move(message));
}

void Clear(const BuiltinArgs& a, BuiltinValue* r) {
  *r = BuiltinValue::Number(1);
  const std::string selector = BuiltinArgText(a, 0);
  std::vector<std::string> args;
  if (!selector.empty()) args.push_back(selector);
  std::string message;
  EmoteCommand("emote_clear", args, &message);
}

void ClearAll(const BuiltinArgs&, BuiltinValue* r) {
  *r = BuiltinValue::Number(1);
  EmoteRegistry::Instance().Clear();
  RebuildSystemUiSprites();
}

void Define(const BuiltinArgs& a, BuiltinValue* r) {
  std::string error;
  const bool ok = DefineEmote(&EmoteDefStore::Instance(), BuiltinArgText(a, 0), FlattenScriptArgs(a, 1), &error);
  if (!error.empty()) {
    if (EmoteHost* host = EmoteRegistry::Instance().host) host->Log("[漫符] Emote.define: " + error);
  }
  *r = Flag(ok);
}

void Anchor(const BuiltinArgs& a, BuiltinValue* r) {
  std::vector<std::string> args;
  for (std::size_t i = 0; i < 5; ++i) args.push_back(BuiltinArgText(a, i));
  std::string message;
  const bool ok = EmoteCommand("emote_anchor", args, &message);
  *r = CommandAnswer(ok, std::move(message));
}

void Has(const BuiltinArgs& a, BuiltinValue* r) { *r = Flag(HasEmoteDef(EmoteDefStore::Instance(), BuiltinArgText(a, 0))); }

void IsShownMethod(const BuiltinArgs& a, BuiltinValue* r) {
  *r = Flag(EmoteRegistry::Instance().IsShown(BuiltinArgText(a, 0)));
}

void Count(const BuiltinArgs&, BuiltinValue* r) {
  *r = BuiltinValue::Number(static_cast<double>(EmoteRegistry::Instance().shown.size()));
}

void Names(const BuiltinArgs&, BuiltinValue* r) {
  *r = BuiltinValue::Text(JoinWithCommas(ListEmoteDefNames(EmoteDefStore::Instance())));
}

void Shapes(const BuiltinArgs&, BuiltinValue* r) { *r = BuiltinValue::Text(JoinWithCommas(PresetNames())); }

constexpr BuiltinMethod kEmoteMethods[] = {
    // args: name: text, key=value items: text, ... (as the emote command's); answer: 1, or 0 when refused, with the
    //   command's text; does: as emote
    {"show", &Show},
    // args: selector: text = all ("chara=name", "id=id" or an id); answer: 1; does: as emote_clear
    {"clear", &Clear},
    // args: none; answer: 1; does: takes every shown emote away
    {"clearAll", &ClearAll},
    // args: name: text, key=value items: text, ...; answer: 1, or 0 when refused; does: as emote_def
    {"define", &Define},
    // args: folder: text, x: int, y: int, w: int, h: int; answer: 1, or 0 when refused, with the command's text; does:
    //   as emote_anchor
    {"anchor", &Anchor},
    // args: name: text; answer: 1 or 0; does: whether an emote of the name is defined
    {"has", &Has},
    // args: id: text; answer: 1 or 0; does: whether an emote of the id is shown
    {"isShown", &IsShownMethod},
    // args: none; answer: a number; does: how many emotes are shown
    {"count", &Count},
    // args: none; answer: the defined emotes' names, joined by commas; does: the emotes there are
    {"names", &Names},
    // args: none; answer: the built-in shapes' names, joined by commas; does: the shapes an emote can start from
    {"shapes", &Shapes},
};

}  // namespace

std::vector<std::string> FlattenScriptArgs(const BuiltinArgs& args, std::size_t first) {
  std::vector<std::string> items;
  const std::size_t end = std::min(args.size(), kMaxScriptArgs);
  for (std::size_t i = first; i < end; ++i) {
    for (std::string& item : TokenizeEmoteArgs(BuiltinValue::ToString(args[i]))) items.push_back(std::move(item));
  }
  return items;
}

bool EmoteScriptObject(std::string_view object, std::string_view method, const BuiltinArgs& args,
                       BuiltinValue* result) {
  if (object != "Emote") return false;
  return RunBuiltinMethods(kEmoteMethods, method, args, result);
}

}  // namespace torvex::emote
