#include "runtime/scenario/display_journal.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "platform/text.h"
#include "runtime/scenario/scenario_commands.h"

namespace torvex {
namespace {

constexpr std::array<std::string_view, 39> kAnimeMotion = {
    "animeload", "animecreate", "animedestroy", "animemotion", "animeexpression", "animepos", "animescale",
    "animealpha", "animevisible", "animewind", "animestop", "animedestroyall", "motionload", "motioncreate",
    "motiondestroy", "motionmotion", "motionexpression", "motionpos", "motionscale", "motionalpha",
    "motionvisible", "motionwind", "motionstop", "motiondestroyall", "motionparam", "motionresetparams",
    "motionmotionex", "motionstopfade", "motionfade", "motionblink", "motionblinktiming", "motionblinkparams",
    "motionlipsync", "motionlipvalue", "motionliptuning", "motionlipparams", "motionvoicelip", "motionpart",
    "motionpartalpha"};
constexpr std::array<std::string_view, 10> kParticle = {
    "snow", "rain", "sakura", "particle", "stopparticle", "particle_load", "particle_play", "particle_playasset",
    "effect_start", "effect_stop"};
constexpr std::array<std::string_view, 13> kShape = {"fx_line", "fx_rect", "fx_circle", "fx_radial", "fx_polygon",
                                                     "fx_arc", "fx_heart", "fx_zigzag", "fx_spin", "fx_bolt",
                                                     "fx_image", "fx_tri", "fx_text"};

template <std::size_t N>
bool In(const std::array<std::string_view, N>& table, const std::string& name) {
  return std::find(table.begin(), table.end(), name) != table.end();
}

bool StartsWith(const std::string& text, std::string_view prefix) {
  return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

bool IsSlotKeyChar(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-'; }

}  // namespace

bool IsAnimeMotionCommand(const std::string& name) { return In(kAnimeMotion, name); }
bool IsParticleCommand(const std::string& name) { return In(kParticle, name); }
bool IsModelLayerCommand(const std::string& name) { return name == "animelayer" || name == "motionlayer"; }
bool IsShapeCommand(const std::string& name) { return In(kShape, name); }
bool IsShapeEffectCommand(const std::string& name) {
  return IsShapeCommand(name) || name == "fx_anim" || name == "fx_transform" || name == "fx_blend" ||
         name == "fx_clear" || name == "fx_clearall" || name == "fx_design";
}

std::string ParticleSlotKey(const JournalEntry& entry) {
  for (const std::string& arg : entry.args) {
    const std::string lower = AsciiToLower(arg);
    std::string rest;
    if (StartsWith(lower, "slot=")) {
      rest = lower.substr(5);
    } else if (StartsWith(lower, "id=")) {
      rest = lower.substr(3);
    } else {
      continue;
    }
    rest = TrimSpacesTabs(rest);
    return rest == "0" || rest == "00" ? std::string() : rest;
  }
  return std::string();
}

void ModelInstance::RemoveSubCommands(const std::string& key) {
  std::erase_if(subs, [&key](const auto& sub) { return sub.first == key; });
}

void ModelJournal::RemoveInstance(bool kind, std::int32_t id) {
  std::erase_if(live.instances, [&](const ModelInstance& m) { return m.kind == kind && m.id == id; });
}

void ModelJournal::RecordAnimeMotion(const JournalEntry& entry, std::int32_t handle, std::int32_t created) {
  if (!IsAnimeMotionCommand(entry.name)) return;
  const bool kind = StartsWith(entry.name, "motion");
  const std::string sub = entry.name.substr(kind ? 6 : 5);
  if (sub == "load") {
    if (entry.args.empty()) return;
    auto it = std::find_if(live.loads.begin(), live.loads.end(), [&](const JournalEntry& e) {
      return e.name == entry.name && !e.args.empty() && e.args[0] == entry.args[0];
    });
    if (it != live.loads.end()) live.loads.erase(it);
    if (live.loads.size() < 64) live.loads.push_back(entry);
    return;
  }
  if (sub == "create") {
    if (created > 0 && live.instances.size() < 64) {
      RemoveInstance(kind, created);
      live.instances.push_back(ModelInstance{kind, created, entry, {}});
    }
    return;
  }
  if (sub == "destroyall") {
    std::erase_if(live.instances, [kind](const ModelInstance& m) { return m.kind == kind; });
    return;
  }
  if (handle <= 0) return;
  auto it = std::find_if(live.instances.begin(), live.instances.end(),
                         [&](const ModelInstance& m) { return m.kind == kind && m.id == handle; });
  if (it == live.instances.end()) return;
  if (sub == "destroy") {
    RemoveInstance(kind, handle);
  } else if (sub == "stop" || sub == "stopfade") {
    it->RemoveSubCommands(kind ? "motionmotion" : "animemotion");
  } else if (sub == "resetparams") {
    std::erase_if(it->subs, [](const auto& s) { return StartsWith(s.first, "motionparam:"); });
  } else if (sub != "lipvalue") {
    std::string key = entry.name == "motionmotionex" ? "motionmotion" : entry.name;
    if ((entry.name == "motionparam" || entry.name == "motionpart" || entry.name == "motionpartalpha") &&
        entry.args.size() >= 2) {
      key = entry.name + ":" + entry.args[1];
    }
    it->RemoveSubCommands(key);
    if (it->subs.size() < 128) it->subs.emplace_back(key, entry);
  }
}

void ModelJournal::RecordParticle(const JournalEntry& entry) {
  const std::string key = ParticleSlotKey(entry);
  if (entry.name == "stopparticle" || entry.name == "effect_stop") {
    if (key.empty() || key == "all" || key == "*") {
      live.particle = JournalEntry{};
      live.particleSlots.clear();
    } else {
      std::erase_if(live.particleSlots, [&key](const ParticleSlot& s) { return s.key == key; });
    }
    return;
  }
  const bool load = entry.name == "particle_load";
  if (key.empty()) {
    (load ? live.particleLoad : live.particle) = entry;
    return;
  }
  if (key.size() > 32 || !std::all_of(key.begin(), key.end(), IsSlotKeyChar)) return;
  ParticleSlot* slot = nullptr;
  for (ParticleSlot& s : live.particleSlots) {
    if (s.key == key) slot = &s;
  }
  if (slot == nullptr) {
    if (live.particleSlots.size() >= 7) return;
    live.particleSlots.push_back(ParticleSlot{key, {}, {}});
    slot = &live.particleSlots.back();
  }
  (load ? slot->load : slot->play) = entry;
}

void ModelJournal::RecordModelLayer(const JournalEntry& entry) {
  JournalEntry& target = entry.name == "motionlayer" ? live.motionLayer : live.animeLayer;
  const std::string first = entry.args.empty() ? std::string() : AsciiToLower(entry.args[0]);
  if (first.empty() || first == "chara" || first == "character" || first == "default" || first == "0") {
    target = JournalEntry{};
  } else {
    target = entry;
  }
}

bool ModelJournal::TakePending(ModelJournalState* out) {
  if (!pendingSet) return false;
  *out = std::move(pending);
  pending = ModelJournalState{};
  pendingSet = false;
  return true;
}

void ShapeEffectJournal::RemoveItem(const std::string& name) {
  std::erase_if(live.items, [&name](const ShapeEffectItem& i) { return i.name == name; });
}

void ShapeEffectJournal::Record(const JournalEntry& entry) {
  if (entry.name == "fx_clearall") {
    live.items.clear();
    return;
  }
  if (entry.name == "fx_design") {
    live.design = entry;
    return;
  }
  if (entry.args.empty()) return;
  const std::string& name = entry.args[0];
  if (entry.name == "fx_clear") {
    RemoveItem(name);
  } else if (IsShapeCommand(entry.name)) {
    RemoveItem(name);
    if (live.items.size() <= 255) live.items.push_back(ShapeEffectItem{name, {entry}});
  } else if (entry.name == "fx_anim" || entry.name == "fx_transform" || entry.name == "fx_blend") {
    auto it = std::find_if(live.items.begin(), live.items.end(),
                           [&name](const ShapeEffectItem& i) { return i.name == name; });
    if (it == live.items.end()) return;
    std::vector<JournalEntry>& commands = it->commands;
    for (std::size_t i = commands.size(); i-- > 1;) {
      if (commands[i].name == entry.name) commands.erase(commands.begin() + static_cast<std::ptrdiff_t>(i));
    }
    if (commands.size() < 8) commands.push_back(entry);
  }
}

bool ShapeEffectJournal::TakePending(ShapeEffectJournalState* out) {
  if (!pendingSet) return false;
  *out = std::move(pending);
  pending = ShapeEffectJournalState{};
  pendingSet = false;
  return true;
}

ModelJournal& GetModelJournal() {
  static ModelJournal journal;
  return journal;
}

ShapeEffectJournal& GetShapeEffectJournal() {
  static ShapeEffectJournal journal;
  return journal;
}

}  // namespace torvex
