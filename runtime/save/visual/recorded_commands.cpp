#include "runtime/save/visual/recorded_commands.h"

#include <algorithm>
#include <cstring>

#include "runtime/core/diag_log.h"
#include "runtime/render/cutin_filter_state.h"
#include "runtime/storage/path_forms.h"
#include "runtime/save/visual/save_blob_writer.h"
#include "runtime/save/visual/visual_state.h"

namespace torvex {
namespace {

constexpr const char* kFxShape[] = {"fx_line",    "fx_rect", "fx_circle", "fx_radial", "fx_polygon",
                                    "fx_arc",     "fx_heart", "fx_zigzag", "fx_spin",   "fx_bolt",
                                    "fx_image",   "fx_tri",  "fx_text"};
constexpr const char* kFxOther[] = {"fx_anim", "fx_transform", "fx_blend", "fx_clear", "fx_clearall", "fx_design"};
constexpr const char* kAnimeMotion[] = {
    "animeload",        "animecreate",       "animedestroy",      "animemotion",       "animeexpression",
    "animepos",         "animescale",        "animealpha",        "animevisible",      "animewind",
    "animestop",        "animedestroyall",   "motionload",        "motioncreate",      "motiondestroy",
    "motionmotion",     "motionexpression",  "motionpos",         "motionscale",       "motionalpha",
    "motionvisible",    "motionwind",        "motionstop",        "motiondestroyall",  "motionparam",
    "motionresetparams", "motionmotionex",   "motionstopfade",    "motionfade",        "motionblink",
    "motionblinktiming", "motionblinkparams", "motionlipsync",    "motionlipvalue",    "motionliptuning",
    "motionlipparams",  "motionvoicelip",    "motionpart",        "motionpartalpha"};
constexpr const char* kParticle[] = {"snow",          "rain",          "sakura",
                                     "particle",      "stopparticle",  "particle_load",
                                     "particle_play", "particle_playasset", "effect_start",
                                     "effect_stop"};

template <std::size_t N>
bool InList(std::string_view name, const char* const (&list)[N]) {
  return std::any_of(std::begin(list), std::end(list), [&](const char* n) { return name == n; });
}

bool ReadU8(const std::uint8_t* d, std::size_t size, std::size_t& pos, std::uint8_t* out) {
  if (size - pos < 1 || pos > size) return false;
  *out = d[pos++];
  return true;
}

bool RecordReadU16(const std::uint8_t* d, std::size_t size, std::size_t& pos, std::uint16_t* out) {
  if (pos > size || size - pos < 2) return false;
  *out = static_cast<std::uint16_t>(d[pos] | (d[pos + 1] << 8));
  pos += 2;
  return true;
}

bool ReadU32(const std::uint8_t* d, std::size_t size, std::size_t& pos, std::uint32_t* out) {
  if (pos > size || size - pos < 4) return false;
  *out = static_cast<std::uint32_t>(d[pos]) | (static_cast<std::uint32_t>(d[pos + 1]) << 8) |
         (static_cast<std::uint32_t>(d[pos + 2]) << 16) | (static_cast<std::uint32_t>(d[pos + 3]) << 24);
  pos += 4;
  return true;
}

bool PlainName(std::string_view name) {
  return std::all_of(name.begin(), name.end(),
                     [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || c == '_'; });
}

// command := Text32 name, u8 count (<= max_args), count x (u8 flag, Text32 argument)
bool ReadCommandBody(const std::uint8_t* d, std::size_t size, std::size_t& pos, std::size_t max_args,
                     RecordedCommand* out) {
  RecordedCommand command;
  if (!ReadBlobString32(d, size, pos, &command.name)) return false;
  std::uint8_t count = 0;
  if (!ReadU8(d, size, pos, &count) || count > max_args) return false;
  for (std::uint8_t i = 0; i < count; ++i) {
    std::uint8_t flag = 0;
    std::string arg;
    if (!ReadU8(d, size, pos, &flag) || !ReadBlobString32(d, size, pos, &arg)) return false;
    command.flags.push_back(flag);
    command.args.push_back(std::move(arg));
  }
  *out = std::move(command);
  return true;
}

bool HasSafeAssetArg(const RecordedCommand& command, std::size_t index) {
  return command.args.size() > index && IsSafeAssetSpec(command.args[index], 0);
}

bool InstanceNameOk(std::string_view name) {
  if (name.empty() || name.size() > 128 || name.substr(0, 2) == "__") return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_';
  });
}

bool SlotNameOk(std::string_view name) {
  if (name.empty() || name.size() > 32) return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
  });
}

bool FollowUpOk(const RecordedCommand& command, bool motion) {
  const std::string_view name = command.name;
  if (command.args.empty()) return false;
  if (name.rfind(motion ? "motion" : "anime", 0) != 0) return false;
  return name.find("load") == std::string_view::npos && name.find("create") == std::string_view::npos &&
         name.find("destroy") == std::string_view::npos;
}

bool CreateOk(const RecordedCommand& command, bool motion) {
  if (command.name != (motion ? "motioncreate" : "animecreate") || command.args.empty()) return false;
  return command.args.size() < 2 || InstanceNameOk(command.args[1]);
}

bool FxItemCommandOk(const RecordedCommand& command, const std::string& item, bool first) {
  if (first ? !IsFxShapeCommand(command.name)
            : !(command.name == "fx_anim" || command.name == "fx_transform" || command.name == "fx_blend")) {
    return false;
  }
  if (std::find(command.args.begin(), command.args.end(), item) == command.args.end()) return false;
  return command.name != "fx_image" || HasSafeAssetArg(command, 1);
}

bool ParticleOk(const RecordedCommand& command) {
  if (!IsParticleCommand(command.name) || !PlainName(command.name) || command.args.size() > 16) return false;
  if (command.name == "particle_load" || command.name == "particle_playasset" || command.name == "effect_start") {
    return HasSafeAssetArg(command, 0);
  }
  return true;
}

bool ModelLayerOk(const RecordedCommand& command) {
  if (!IsModelLayerCommand(command.name) || command.args.size() != 1) return false;
  const std::string& arg = command.args[0];
  return !arg.empty() && arg.size() <= 16 && std::all_of(arg.begin(), arg.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
  });
}

bool LoadOk(const RecordedCommand& command) {
  return (command.name == "animeload" || command.name == "motionload") && command.args.size() >= 2 &&
         HasSafeAssetArg(command, 1);
}

void RecordAppendI32(std::vector<std::uint8_t>& out, std::int32_t value) { AppendU32LE(out, static_cast<std::uint32_t>(value)); }

void LogReplayRefused(const char* prefix, const RecordedCommand& command) {
  DiagLog::Write(std::string(prefix) + command.name + " セーブの記録に許されないコマンドなので実行しません");
}

}  // namespace

FxRecordState& GetFxRecordState() {
  static FxRecordState state;
  return state;
}

AnimeMotionState& GetAnimeMotionState() {
  static AnimeMotionState state;
  return state;
}

bool IsFxShapeCommand(std::string_view name) { return InList(name, kFxShape); }
bool IsFxCommand(std::string_view name) { return InList(name, kFxShape) || InList(name, kFxOther); }
bool IsAnimeMotionCommand(std::string_view name) { return InList(name, kAnimeMotion); }
bool IsParticleCommand(std::string_view name) { return InList(name, kParticle); }
bool IsParticleStartCommand(std::string_view name) {
  return IsParticleCommand(name) && name != "particle_load" && name != "stopparticle" && name != "effect_stop";
}
bool IsModelLayerCommand(std::string_view name) { return name == "animelayer" || name == "motionlayer"; }

bool IsSafeAssetName(std::string_view name) {
  if (name.empty() || name.size() > 128) return false;
  if (name.find_first_of("|+\"*?<>") != std::string_view::npos) return false;
  return IsRelativePathForm(name, 0);
}

std::string GetSlotArgument(const RecordedCommand& command) {
  for (const std::string& arg : command.args) {
    std::string lower = arg;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; });
    std::size_t skip = 0;
    if (lower.rfind("slot=", 0) == 0) {
      skip = 5;
    } else if (lower.rfind("id=", 0) == 0) {
      skip = 3;
    } else {
      continue;
    }
    std::string value = lower.substr(skip);
    const std::size_t first = value.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    value = value.substr(first, value.find_last_not_of(" \t") - first + 1);
    if (value == "0" || value == "00") return {};
    return value;
  }
  return {};
}

bool ReadBlobString32(const std::uint8_t* d, std::size_t size, std::size_t& pos, std::string* out) {
  std::size_t at = pos;
  std::uint32_t length = 0;
  if (!ReadU32(d, size, at, &length) || length > 1024 || length > size - at) return false;
  for (std::uint32_t i = 0; i < length; ++i) {
    if (d[at + i] < 0x20) return false;
  }
  out->assign(reinterpret_cast<const char*>(d + at), length);
  pos = at + length;
  return true;
}

bool ReadBlobString16(const std::uint8_t* d, std::size_t size, std::size_t& pos, std::string* out) {
  std::size_t at = pos;
  std::uint16_t length = 0;
  if (!RecordReadU16(d, size, at, &length) || length > 600 || length > size - at) return false;
  for (std::uint16_t i = 0; i < length; ++i) {
    if (d[at + i] < 0x20 && d[at + i] != 0x0A) return false;
  }
  out->assign(reinterpret_cast<const char*>(d + at), length);
  pos = at + length;
  return true;
}

bool ReadRecordedCommand(const std::uint8_t* d, std::size_t size, std::size_t& pos, RecordedCommand* out) {
  RecordedCommand command;
  if (!ReadCommandBody(d, size, pos, 16, &command) || !PlainName(command.name)) return false;
  *out = std::move(command);
  return true;
}

bool ReadFxCommand(const std::uint8_t* d, std::size_t size, std::size_t& pos, RecordedCommand* out) {
  RecordedCommand command;
  if (!ReadCommandBody(d, size, pos, 24, &command) || !IsFxCommand(command.name)) return false;
  *out = std::move(command);
  return true;
}

bool ReadAnimeMotionCommand(const std::uint8_t* d, std::size_t size, std::size_t& pos, RecordedCommand* out) {
  RecordedCommand command;
  if (!ReadRecordedCommand(d, size, pos, &command) || !IsAnimeMotionCommand(command.name)) return false;
  *out = std::move(command);
  return true;
}

bool ReadParticleCommand(const std::uint8_t* d, std::size_t size, std::size_t& pos, RecordedCommand* out) {
  RecordedCommand command;
  if (!ReadRecordedCommand(d, size, pos, &command) || !ParticleOk(command)) return false;
  *out = std::move(command);
  return true;
}

bool ReadModelLayerCommand(const std::uint8_t* d, std::size_t size, std::size_t& pos, RecordedCommand* out) {
  RecordedCommand command;
  if (!ReadRecordedCommand(d, size, pos, &command) || !ModelLayerOk(command)) return false;
  *out = std::move(command);
  return true;
}

// FXS1 := u8 version (!= 0), u8 has_design, [fx_design command], u32 items (<= 256),
//         items x (Text32 name, u8 commands (1..8), FX commands)
bool ParseFxRecord(const std::uint8_t* d, std::size_t size, FxRecordPart* out) {
  FxRecordPart part;
  std::size_t pos = 0;
  std::uint8_t version = 0;
  std::uint8_t has_design = 0;
  if (size < 2 || !ReadU8(d, size, pos, &version) || version == 0 || !ReadU8(d, size, pos, &has_design)) return false;
  if (has_design != 0) {
    if (!ReadFxCommand(d, size, pos, &part.design) || part.design.name != "fx_design") return false;
  }
  std::uint32_t count = 0;
  if (!ReadU32(d, size, pos, &count) || count > 256) return false;
  for (std::uint32_t i = 0; i < count; ++i) {
    FxRecordedItem item;
    if (!ReadBlobString32(d, size, pos, &item.name) || item.name.empty()) return false;
    std::uint8_t commands = 0;
    if (!ReadU8(d, size, pos, &commands) || commands < 1 || commands > 8) return false;
    for (std::uint8_t c = 0; c < commands; ++c) {
      RecordedCommand command;
      if (!ReadFxCommand(d, size, pos, &command) || !FxItemCommandOk(command, item.name, c == 0)) return false;
      item.commands.push_back(std::move(command));
    }
    part.items.push_back(std::move(item));
  }
  *out = std::move(part);
  return true;
}

// AMS1 := u8 version, u32 loads (<= 64), loads, u32 instances (<= 64), instances,
//         [u8 particle flags, [particle_load], [start]], [u8 slots (<= 7), slots],
//         [u8 layer flags, [animelayer], [motionlayer]]
bool ParseAnimeMotionRecord(const std::uint8_t* d, std::size_t size, AnimeMotionPart* out) {
  AnimeMotionPart part;
  std::size_t pos = 0;
  std::uint8_t version = 0;
  if (size < 5 || !ReadU8(d, size, pos, &version) || version == 0) return false;
  std::uint32_t loads = 0;
  if (!ReadU32(d, size, pos, &loads) || loads > 64) return false;
  for (std::uint32_t i = 0; i < loads; ++i) {
    RecordedCommand command;
    if (!ReadAnimeMotionCommand(d, size, pos, &command) || !LoadOk(command)) return false;
    part.loads.push_back(std::move(command));
  }
  std::uint32_t instances = 0;
  if (!ReadU32(d, size, pos, &instances) || instances > 64) return false;
  for (std::uint32_t i = 0; i < instances; ++i) {
    ModelInstanceRecord instance;
    std::uint8_t kind = 0;
    std::uint32_t id = 0;
    if (!ReadU8(d, size, pos, &kind) || !ReadU32(d, size, pos, &id)) return false;
    instance.motion = kind != 0;
    instance.saved_id = static_cast<std::int32_t>(id);
    if (instance.saved_id < 1) return false;
    if (!ReadAnimeMotionCommand(d, size, pos, &instance.create) || !CreateOk(instance.create, instance.motion)) {
      return false;
    }
    std::uint32_t follow = 0;
    if (!ReadU32(d, size, pos, &follow) || follow > 128) return false;
    for (std::uint32_t f = 0; f < follow; ++f) {
      ModelFollowUp entry;
      if (!ReadBlobString32(d, size, pos, &entry.key) || !ReadAnimeMotionCommand(d, size, pos, &entry.command) ||
          !FollowUpOk(entry.command, instance.motion)) {
        return false;
      }
      instance.follow_ups.push_back(std::move(entry));
    }
    part.instances.push_back(std::move(instance));
  }
  std::uint8_t flags = 0;
  if (pos < size) {
    ReadU8(d, size, pos, &flags);
    if ((flags & 1) != 0) {
      if (!ReadParticleCommand(d, size, pos, &part.particle_load) || part.particle_load.name != "particle_load") {
        return false;
      }
    }
    if ((flags & 2) != 0) {
      if (!ReadParticleCommand(d, size, pos, &part.particle_start) ||
          !IsParticleStartCommand(part.particle_start.name)) {
        return false;
      }
    }
  }
  if (pos < size) {
    std::uint8_t slots = 0;
    ReadU8(d, size, pos, &slots);
    if (slots > 7) return false;
    for (std::uint8_t s = 0; s < slots; ++s) {
      ParticleSlotRecord slot;
      std::uint8_t slot_flags = 0;
      if (!ReadBlobString32(d, size, pos, &slot.name) || !SlotNameOk(slot.name) ||
          !ReadU8(d, size, pos, &slot_flags)) {
        return false;
      }
      if ((slot_flags & 1) != 0) {
        if (!ReadParticleCommand(d, size, pos, &slot.load) || slot.load.name != "particle_load") return false;
      }
      if (!ReadParticleCommand(d, size, pos, &slot.start) || !IsParticleStartCommand(slot.start.name) ||
          GetSlotArgument(slot.start) != slot.name) {
        return false;
      }
      part.slots.push_back(std::move(slot));
    }
  }
  if (pos < size) {
    std::uint8_t layer_flags = 0;
    ReadU8(d, size, pos, &layer_flags);
    if ((layer_flags & 1) != 0) {
      if (!ReadModelLayerCommand(d, size, pos, &part.anime_layer) || part.anime_layer.name != "animelayer") {
        return false;
      }
    }
    if ((layer_flags & 2) != 0) {
      if (!ReadModelLayerCommand(d, size, pos, &part.motion_layer) || part.motion_layer.name != "motionlayer") {
        return false;
      }
    }
  }
  *out = std::move(part);
  return true;
}

// STR1 := u8 version, Text16 definition, u8 parameters (<= 32), Text16 key=value each
bool ParseSceneTransition(const std::uint8_t* d, std::size_t size, std::string* name,
                          std::vector<std::string>* params) {
  if (size < 2 || size > 4096) return false;
  std::size_t pos = 0;
  std::uint8_t version = 0;
  std::string definition;
  if (!ReadU8(d, size, pos, &version) || version == 0 || !ReadBlobString16(d, size, pos, &definition) ||
      definition.empty()) {
    return false;
  }
  if (!IsBuiltinSceneTransType(definition) && !IsSafeAssetName(definition)) return false;
  std::uint8_t count = 0;
  if (!ReadU8(d, size, pos, &count) || count > 32) return false;
  std::vector<std::string> list;
  for (std::uint8_t i = 0; i < count; ++i) {
    std::string param;
    if (!ReadBlobString16(d, size, pos, &param) || param.empty() || param.find('=') == std::string::npos) {
      return false;
    }
    list.push_back(std::move(param));
  }
  *name = std::move(definition);
  *params = std::move(list);
  return true;
}

bool RestoreFxRecord(FxRecordState& state, const std::uint8_t* data, std::size_t size) {
  FxRecordPart scratch;
  if (!ParseFxRecord(data, size, &scratch)) return false;
  state.live = FxRecordPart{};
  state.pending_flag = !scratch.design.name.empty() || !scratch.items.empty();
  state.pending = std::move(scratch);
  return true;
}

bool RestoreAnimeMotionRecord(AnimeMotionState& state, const std::uint8_t* data, std::size_t size) {
  AnimeMotionPart scratch;
  if (!ParseAnimeMotionRecord(data, size, &scratch)) return false;
  state.live = AnimeMotionPart{};
  state.pending_flag = !scratch.loads.empty() || !scratch.instances.empty() || !scratch.slots.empty() ||
                       !scratch.particle_start.name.empty() || !scratch.anime_layer.name.empty() ||
                       !scratch.motion_layer.name.empty();
  state.pending = std::move(scratch);
  return true;
}

bool RestoreSceneTransition(SceneTransitionState& state, const std::uint8_t* data, std::size_t size) {
  std::string name;
  std::vector<std::string> params;
  if (!ParseSceneTransition(data, size, &name, &params)) return false;
  state.pending = true;
  state.pending_definition = std::move(name);
  state.pending_params = std::move(params);
  return true;
}

void DiscardPendingFxReplay(FxRecordState& state) {
  state.pending = FxRecordPart{};
  state.pending_flag = false;
}

void DiscardPendingModelReplay(AnimeMotionState& state) {
  state.pending = AnimeMotionPart{};
  state.pending_flag = false;
}

bool TakePendingFxReplay(FxRecordState& state, FxRecordPart* out) {
  if (!state.pending_flag) return false;
  *out = std::move(state.pending);
  DiscardPendingFxReplay(state);
  return true;
}

bool TakePendingModelReplay(AnimeMotionState& state, AnimeMotionPart* out) {
  if (!state.pending_flag) return false;
  *out = std::move(state.pending);
  DiscardPendingModelReplay(state);
  return true;
}

bool TakePendingSceneTransition(SceneTransitionState& state, std::string* definition,
                                std::vector<std::string>* params) {
  if (!state.pending) return false;
  *definition = std::move(state.pending_definition);
  *params = std::move(state.pending_params);
  state.pending = false;
  state.pending_definition.clear();
  state.pending_params.clear();
  return true;
}

std::vector<std::uint8_t> WriteFxRecord(const FxRecordPart& part,
                                        const std::function<bool(const std::string&)>& keep) {
  std::vector<std::uint8_t> out;
  AppendU8(out, 1);
  AppendU8(out, part.design.name.empty() ? 0 : 1);
  if (!part.design.name.empty()) AppendRecordedCommand24(out, part.design);
  std::vector<const FxRecordedItem*> items;
  for (const FxRecordedItem& item : part.items) {
    if (!item.commands.empty() && (!keep || keep(item.name))) items.push_back(&item);
  }
  AppendU32LE(out, static_cast<std::uint32_t>(std::min<std::size_t>(items.size(), 256)));
  for (std::size_t i = 0; i < items.size() && i < 256; ++i) {
    AppendText32Max1024(out, items[i]->name);
    const std::size_t count = std::min<std::size_t>(items[i]->commands.size(), 8);
    AppendU8(out, static_cast<std::uint8_t>(count));
    for (std::size_t c = 0; c < count; ++c) AppendRecordedCommand24(out, items[i]->commands[c]);
  }
  return out;
}

bool AnimeMotionHasSaveState(const AnimeMotionPart& part) {
  const bool slot_start = std::any_of(part.slots.begin(), part.slots.end(),
                                      [](const ParticleSlotRecord& s) { return !s.start.name.empty(); });
  return !part.instances.empty() || !part.particle_start.name.empty() || slot_start ||
         !part.anime_layer.name.empty() || !part.motion_layer.name.empty();
}

std::vector<std::uint8_t> WriteAnimeMotionRecord(const AnimeMotionPart& part) {
  std::vector<std::uint8_t> out;
  AppendU8(out, 1);
  const std::size_t loads = std::min<std::size_t>(part.loads.size(), 64);
  AppendU32LE(out, static_cast<std::uint32_t>(loads));
  for (std::size_t i = 0; i < loads; ++i) AppendRecordedCommand16(out, part.loads[i]);
  const std::size_t instances = std::min<std::size_t>(part.instances.size(), 64);
  AppendU32LE(out, static_cast<std::uint32_t>(instances));
  for (std::size_t i = 0; i < instances; ++i) {
    const ModelInstanceRecord& instance = part.instances[i];
    AppendU8(out, instance.motion ? 1 : 0);
    RecordAppendI32(out, instance.saved_id);
    AppendRecordedCommand16(out, instance.create);
    const std::size_t follow = std::min<std::size_t>(instance.follow_ups.size(), 128);
    AppendU32LE(out, static_cast<std::uint32_t>(follow));
    for (std::size_t f = 0; f < follow; ++f) {
      AppendText32Max1024(out, instance.follow_ups[f].key);
      AppendRecordedCommand16(out, instance.follow_ups[f].command);
    }
  }
  std::uint8_t flags = 0;
  if (!part.particle_load.name.empty()) flags |= 1;
  if (!part.particle_start.name.empty()) flags |= 2;
  AppendU8(out, flags);
  if ((flags & 1) != 0) AppendRecordedCommand16(out, part.particle_load);
  if ((flags & 2) != 0) AppendRecordedCommand16(out, part.particle_start);
  std::vector<const ParticleSlotRecord*> slots;
  for (const ParticleSlotRecord& slot : part.slots) {
    if (!slot.start.name.empty() && slots.size() < 7) slots.push_back(&slot);
  }
  AppendU8(out, static_cast<std::uint8_t>(slots.size()));
  for (const ParticleSlotRecord* slot : slots) {
    AppendText32Max1024(out, slot->name);
    AppendU8(out, slot->load.name.empty() ? 0 : 1);
    if (!slot->load.name.empty()) AppendRecordedCommand16(out, slot->load);
    AppendRecordedCommand16(out, slot->start);
  }
  std::uint8_t layer_flags = 0;
  if (!part.anime_layer.name.empty()) layer_flags |= 1;
  if (!part.motion_layer.name.empty()) layer_flags |= 2;
  AppendU8(out, layer_flags);
  if ((layer_flags & 1) != 0) AppendRecordedCommand16(out, part.anime_layer);
  if ((layer_flags & 2) != 0) AppendRecordedCommand16(out, part.motion_layer);
  return out;
}

std::vector<std::uint8_t> WriteSceneTransition(const SceneTransitionState& state) {
  std::vector<std::uint8_t> out;
  AppendU8(out, 1);
  AppendText16Max600(out, state.definition);
  const std::size_t count = std::min<std::size_t>(state.params.size(), 32);
  AppendU8(out, static_cast<std::uint8_t>(count));
  for (std::size_t i = 0; i < count; ++i) AppendText16Max600(out, state.params[i]);
  // Longer than a reader takes: the version alone, which loads as no cover.
  if (out.size() > 4096) out.resize(1);
  return out;
}

void ReplaySavedModels(const RecordedCommandRunner& run, const InstanceIdLookup& lookup) {
  AnimeMotionPart part;
  if (!TakePendingModelReplay(GetAnimeMotionState(), &part)) return;
  DiagLog::Write("[シナリオ実行] セーブのモデルを出し直す: モデル " + std::to_string(part.loads.size()) +
                 "・インスタンス " + std::to_string(part.instances.size()));
  const char* kFailed = "[シナリオ実行] モデルを出し直せませんでした: ";
  auto run_checked = [&](const RecordedCommand& command, bool allowed, std::string* answer) {
    if (!allowed) {
      LogReplayRefused(kFailed, command);
      return false;
    }
    std::string text;
    if (!run(command, &text)) {
      DiagLog::Write(kFailed + command.name + " " + text);
      return false;
    }
    if (answer != nullptr) *answer = text;
    return true;
  };
  if (!part.anime_layer.name.empty()) {
    run_checked(part.anime_layer, ModelLayerOk(part.anime_layer) && part.anime_layer.name == "animelayer", nullptr);
  }
  if (!part.motion_layer.name.empty()) {
    run_checked(part.motion_layer, ModelLayerOk(part.motion_layer) && part.motion_layer.name == "motionlayer",
                nullptr);
  }
  for (const RecordedCommand& load : part.loads) run_checked(load, LoadOk(load), nullptr);
  for (const ModelInstanceRecord& instance : part.instances) {
    std::string answer;
    if (!run_checked(instance.create, CreateOk(instance.create, instance.motion), &answer)) continue;
    std::int32_t new_id = 0;
    if (instance.create.args.size() >= 2 && lookup) new_id = lookup(instance.create.args[1]);
    if (new_id <= 0) {
      const std::size_t arrow = answer.find("-> ");
      if (arrow != std::string::npos) {
        std::int64_t value = 0;
        std::size_t i = arrow + 3;
        for (; i < answer.size() && answer[i] >= '0' && answer[i] <= '9' && value < 0x7FFFFFFF; ++i) {
          value = value * 10 + (answer[i] - '0');
        }
        if (value <= 0x7FFFFFFF) new_id = static_cast<std::int32_t>(value);
      }
    }
    if (new_id <= 0) continue;
    const std::string saved = std::to_string(instance.saved_id);
    for (const ModelFollowUp& entry : instance.follow_ups) {
      RecordedCommand command = entry.command;
      if (!command.args.empty() && command.args[0] == saved) command.args[0] = std::to_string(new_id);
      run_checked(command, IsAnimeMotionCommand(command.name) && FollowUpOk(command, instance.motion), nullptr);
    }
  }
  auto run_particles = [&](const RecordedCommand& load, const RecordedCommand& start) {
    if (start.name.empty()) return;
    if (start.name == "particle_play" && !load.name.empty()) {
      run_checked(load, ParticleOk(load) && load.name == "particle_load", nullptr);
    }
    run_checked(start, ParticleOk(start) && IsParticleStartCommand(start.name), nullptr);
  };
  run_particles(part.particle_load, part.particle_start);
  for (const ParticleSlotRecord& slot : part.slots) run_particles(slot.load, slot.start);
}

void ReplaySavedFxEffects(const RecordedCommandRunner& run) {
  FxRecordPart part;
  if (!TakePendingFxReplay(GetFxRecordState(), &part)) return;
  DiagLog::Write("[シナリオ実行] セーブの図形の演出を出し直す: " + std::to_string(part.items.size()) + " 個");
  const char* kFailed = "[シナリオ実行] 図形の演出を出し直せませんでした: ";
  auto run_checked = [&](const RecordedCommand& command, bool allowed) {
    if (!allowed) {
      LogReplayRefused(kFailed, command);
      return;
    }
    std::string text;
    if (!run(command, &text)) DiagLog::Write(kFailed + command.name + " " + text);
  };
  if (!part.design.name.empty()) run_checked(part.design, part.design.name == "fx_design");
  for (const FxRecordedItem& item : part.items) {
    for (std::size_t c = 0; c < item.commands.size(); ++c) {
      run_checked(item.commands[c], FxItemCommandOk(item.commands[c], item.name, c == 0));
    }
  }
}

}  // namespace torvex
