// The Live2D state as one block of a save: the motion sound mode, canvas
// 0's display layer and one record per loaded model (where it came from,
// its placement, expression, motion, options and own canvas layer). A
// restore loads every model again from its folder, so a folder that is not
// a plain relative path is never read.
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "runtime/core/diag_log.h"
#include "runtime/plugins/live2d_bridge.h"
#include "runtime/plugins/live2d_private.h"
#include "runtime/save/visual/byte_cursor.h"
#include "runtime/save/visual/save_blob_writer.h"
#include "runtime/storage/path_forms.h"

namespace torvex {
namespace live2d {
namespace {

constexpr char kLive2DStateMagic[4] = {'L', '2', 'D', '1'};
constexpr std::uint16_t kLive2DStateVersion = 2;
constexpr std::size_t kLive2DStateHeaderSize = 13;

struct Live2DModelRecord {
  std::string name;
  std::string dir;
  std::string file;
  float x = 640.0f;
  float y = 360.0f;
  float scale = 1.0f;
  float opacity = 1.0f;
  bool visible = true;
  std::int32_t own_layer = -1;
  std::string expression;
  std::string motion_group;
  std::int32_t motion_index = -1;
  bool auto_blink = true;
  bool auto_breath = true;
  bool voice_lip_sync = false;
};

Live2DModelRecord GatherLive2DRecord(const std::string& name, const Live2DModelFiles& files) {
  Live2DModelRecord r;
  r.name = name;
  r.dir = files.dir;
  r.file = files.file;
  if (IsLive2DLive()) {
    const Live2DExports& e = Exports();
    int visible = 1;
    e.GetPlacement(name.c_str(), &r.x, &r.y, &r.scale, &r.opacity, &visible);
    r.visible = visible != 0;
    char expression[256] = {};
    if (e.GetExpression(name.c_str(), expression, sizeof expression) > 0) {
      r.expression.assign(expression, strnlen(expression, sizeof expression));
    }
    char group[128] = {};
    int index = -1;
    if (e.GetCurrentMotion(name.c_str(), group, sizeof group, &index) != 0) {
      r.motion_group.assign(group, strnlen(group, sizeof group));
    }
    r.motion_index = index;
    r.auto_blink = e.GetAutoBlink(name.c_str()) != 0;
    r.auto_breath = e.GetAutoBreath(name.c_str()) != 0;
  }
  const int canvas = ModelCanvas(name);
  if (canvas > 0) r.own_layer = Live2DLayerAttachment(canvas);
  r.voice_lip_sync = Live2DGetVoiceLipSync(name);
  return r;
}

void WriteLive2DRecord(std::vector<std::uint8_t>& out, const Live2DModelRecord& r) {
  AppendText16(out, r.name);
  AppendText16(out, r.dir);
  AppendText16(out, r.file);
  AppendF32LE(out, r.x);
  AppendF32LE(out, r.y);
  AppendF32LE(out, r.scale);
  AppendF32LE(out, r.opacity);
  AppendU8(out, r.visible ? 1 : 0);
  AppendU32LE(out, static_cast<std::uint32_t>(r.own_layer));
  AppendText16(out, r.expression);
  AppendText16(out, r.motion_group);
  AppendU32LE(out, static_cast<std::uint32_t>(r.motion_index));
  AppendU8(out, r.auto_blink ? 1 : 0);
  AppendU8(out, r.auto_breath ? 1 : 0);
  AppendU8(out, r.voice_lip_sync ? 1 : 0);
}

// False when the record is cut short; the cursor is then of no further use.
bool ReadLive2DRecord(ByteCursor& in, std::uint16_t version, Live2DModelRecord* r) {
  if (!in.Text16(&r->name) || !in.Text16(&r->dir) || !in.Text16(&r->file) || !in.F32(&r->x) || !in.F32(&r->y) ||
      !in.F32(&r->scale) || !in.F32(&r->opacity) || !in.Flag(&r->visible) || !in.I32(&r->own_layer) ||
      !in.Text16(&r->expression) || !in.Text16(&r->motion_group) || !in.I32(&r->motion_index) ||
      !in.Flag(&r->auto_blink) || !in.Flag(&r->auto_breath)) {
    return false;
  }
  return version < 2 || in.Flag(&r->voice_lip_sync);
}

// Loads the record's model and gives it back what it had; false when the
// record is skipped.
bool RestoreLive2DRecord(const Live2DModelRecord& r) {
  // The form a script may pass: an empty folder is the data folder itself.
  // Each file the bridge then reads is checked again on its way in.
  if (!IsRelativePathForm(r.dir, 0) || !IsRelativePathForm(r.file, 0)) {
    DiagLog::Write("[Live2D] セーブのモデルの場所が決まりに合わないので読みません: " + r.name + "\n");
    return false;
  }
  if (!Live2DLoadModel(r.name, r.dir, r.file)) return false;
  const bool live = IsLive2DLive();
  const Live2DExports& e = Exports();
  const char* name = r.name.c_str();
  if (live) e.SetPlacement(name, r.x, r.y, r.scale, r.opacity, r.visible ? 1 : 0);
  if (live && !r.expression.empty()) e.SetExpression(name, r.expression.c_str());
  if (live && !r.auto_blink) e.SetAutoBlink(name, 0);
  if (live && !r.auto_breath) e.SetAutoBreath(name, 0);
  if (r.voice_lip_sync) Live2DSetVoiceLipSync(r.name, true);
  // The motion starts again from its beginning, at the priority of a
  // script's own motion.
  if (live && !r.motion_group.empty() && r.motion_index >= 0) {
    e.PlayMotion(name, r.motion_group.c_str(), r.motion_index, 2);
  }
  return true;
}

}  // namespace
}  // namespace live2d

std::vector<std::uint8_t> Live2DSaveState() {
  const auto& registry = live2d::ModelRegistry();
  bool attached = false;
  for (int c = 0; c < kLive2DMaxCanvases; ++c) attached = attached || Live2DLayerAttachment(c) >= 0;
  if (registry.empty() && !attached) return {};
  std::vector<std::uint8_t> out(std::begin(live2d::kLive2DStateMagic), std::end(live2d::kLive2DStateMagic));
  AppendU16LE(out, live2d::kLive2DStateVersion);
  AppendU8(out, static_cast<std::uint8_t>(Live2DGetMotionSoundMode()));
  AppendU32LE(out, static_cast<std::uint32_t>(Live2DAttachedLayer()));
  AppendU16LE(out, static_cast<std::uint16_t>(registry.size()));
  for (const auto& [name, files] : registry) {
    live2d::WriteLive2DRecord(out, live2d::GatherLive2DRecord(name, files));
  }
  return out;
}

bool Live2DRestoreState(const std::vector<std::uint8_t>& block) {
  // The old state goes first, whatever the block holds.
  live2d::ClearModelRegistry();
  live2d::ClearSyncTable();
  if (IsLive2DLive()) live2d::Exports().RemoveAll();
  ApplyLive2DLayout();
  Live2DDetachAll();
  if (block.empty()) return true;
  if (block.size() < live2d::kLive2DStateHeaderSize ||
      std::memcmp(block.data(), live2d::kLive2DStateMagic, sizeof live2d::kLive2DStateMagic) != 0) {
    return false;
  }
  ByteCursor in(block);
  in.Skip(sizeof live2d::kLive2DStateMagic);
  std::uint16_t version = 0;
  std::uint8_t sound_mode = 0;
  std::int32_t canvas0_layer = -1;
  std::uint16_t count = 0;
  in.U16(&version);
  in.U8(&sound_mode);
  in.I32(&canvas0_layer);
  in.U16(&count);
  if (version != 1 && version != 2) return false;

  bool complete = true;
  std::vector<std::pair<std::string, int>> own_layers;
  for (std::uint16_t i = 0; i < count; ++i) {
    live2d::Live2DModelRecord r;
    if (!live2d::ReadLive2DRecord(in, version, &r)) {
      complete = false;
      break;
    }
    if (live2d::RestoreLive2DRecord(r) && r.own_layer >= 0) own_layers.emplace_back(r.name, r.own_layer);
  }
  Live2DSetMotionSoundMode(sound_mode > 2 ? 2 : sound_mode);
  // Attaching checks the layer, the bridge and (for a model) its load.
  if (canvas0_layer >= 0) Live2DAttach(canvas0_layer);
  for (const auto& [name, layer] : own_layers) Live2DAttachModel(name, layer);
  return complete;
}

}  // namespace torvex
