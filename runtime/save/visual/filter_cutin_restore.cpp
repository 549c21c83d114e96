#include "runtime/save/visual/filter_cutin_restore.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "runtime/render/texture_registry.h"
#include "runtime/save/visual/save_blob_writer.h"
#include "runtime/save/visual/visual_state.h"

namespace torvex {
namespace {

class ChunkReader final {
 public:
  ChunkReader(const std::uint8_t*& pos, const std::uint8_t* end) : m_pos(pos), m_end(end) {}
  std::size_t Left() const { return m_pos < m_end ? static_cast<std::size_t>(m_end - m_pos) : 0; }
  std::uint8_t U8() { return *m_pos++; }
  std::uint16_t U16() {
    const auto v = static_cast<std::uint16_t>(m_pos[0] | (m_pos[1] << 8));
    m_pos += 2;
    return v;
  }
  std::uint32_t U32() {
    const std::uint32_t v = static_cast<std::uint32_t>(m_pos[0]) | (static_cast<std::uint32_t>(m_pos[1]) << 8) |
                            (static_cast<std::uint32_t>(m_pos[2]) << 16) |
                            (static_cast<std::uint32_t>(m_pos[3]) << 24);
    m_pos += 4;
    return v;
  }
  std::int32_t I32() { return static_cast<std::int32_t>(U32()); }
  float F32() {
    const std::uint32_t bits = U32();
    float v = 0;
    std::memcpy(&v, &bits, sizeof(v));
    return v;
  }

 private:
  const std::uint8_t*& m_pos;
  const std::uint8_t* m_end;
};

}  // namespace

FilterParams BuildFilterParams(const float* values, std::size_t count) {
  FilterParams params = NeutralFilterParams();
  for (std::size_t i = 0; i < count && i < params.size(); ++i) params[i] = values[i];
  return SanitizeFilterParams(params);
}

// filters := u8 count (<= 4), count x (u8 slot 1..4, u8 kind 0..6, i8 index -1..63, u8 n 14..64, n x f32)
bool RestoreFilterSlots(FilterSlotState& state, const std::uint8_t*& pos, const std::uint8_t* end, double now_ms) {
  const std::uint8_t* cursor = pos;
  ChunkReader in(cursor, end);
  if (in.Left() < 1) return false;
  const std::uint8_t count = in.U8();
  if (count > 4) return false;
  std::array<FilterState, 4> scratch;
  scratch.fill(EmptyFilterSlot());
  for (std::uint8_t i = 0; i < count; ++i) {
    if (in.Left() < 4) return false;
    const std::uint8_t slot = in.U8();
    const std::uint8_t kind = in.U8();
    const auto index = static_cast<std::int8_t>(in.U8());
    const std::uint8_t n = in.U8();
    if (slot < 1 || slot > 4 || kind > 6 || index < -1 || index > 63 || n < 14 || n > 64) return false;
    if (in.Left() < static_cast<std::size_t>(n) * 4) return false;
    float values[64];
    for (std::uint8_t v = 0; v < n; ++v) values[v] = in.F32();
    const FilterParams params = BuildFilterParams(values, n);
    FilterState& target = scratch[slot - 1];
    target = EmptyFilterSlot();
    target.enabled = 1;
    target.targetKind = kind;
    target.targetIndex = index;
    target.from = params;
    target.to = params;
    target.fadeStartMs = now_ms;
    target.fadeDurationMs = 0;
    target.seed = slot * 7919 + 17;
    target.armed = 1;
    target.bornMs = now_ms;
  }
  state.slots = scratch;
  ++state.changes;
  pos = cursor;
  return true;
}

bool RestoreCutIns(CutInState& state, const std::uint8_t*& pos, const std::uint8_t* end) {
  const std::uint8_t* cursor = pos;
  ChunkReader in(cursor, end);
  if (in.Left() < 1) return false;
  const std::uint8_t count = in.U8();
  if (count > 8) return false;
  std::array<CutInSlot, 8> slots{};
  std::array<CutInSplitEntry, 8> splits{};
  for (std::uint8_t i = 0; i < count; ++i) {
    if (in.Left() < 3) return false;
    const std::uint8_t slot = in.U8();
    const std::uint16_t length = in.U16();
    if (slot < 1 || slot > 8 || length > 260 || in.Left() < length) return false;
    CutInSlot c;
    c.image.assign(reinterpret_cast<const char*>(cursor), length);
    cursor += length;
    if (!IsUsableCutInImageName(c.image) || in.Left() < 46) return false;
    c.crop_x = in.I32();
    c.crop_y = in.I32();
    c.crop_w = in.I32();
    c.crop_h = in.I32();
    c.pos_x = in.I32();
    c.pos_y = in.I32();
    c.pos_w = in.I32();
    c.pos_h = in.I32();
    c.flag_a = in.U8() == 1;
    c.zoom = in.F32();
    c.pan_x = in.F32();
    c.pan_y = in.F32();
    const std::uint8_t clips = in.U8();
    if (clips > 2 || in.Left() < 16u * clips + 29u) return false;
    c.clip_count = clips;
    for (std::uint8_t k = 0; k < clips; ++k) {
      c.clips[k].x0 = in.F32();
      c.clips[k].y0 = in.F32();
      c.clips[k].x1 = in.F32();
      c.clips[k].y1 = in.F32();
    }
    c.border_color = in.U32();
    c.background = in.U8() != 0;
    c.background_color = in.U32();
    c.border_w = in.U8();
    c.in_kind = in.U8();
    c.out_kind = in.U8();
    c.extra_a = in.F32();
    c.extra_b = in.F32();
    c.in_ms = in.U16();
    c.out_ms = in.U16();
    c.z = static_cast<std::int16_t>(in.U16());
    c.above = in.U8() != 0;
    c.opacity = in.U8();
    c.ease = in.U8();
    c.delay = 0;
    CutInSlot clean = SanitizeCutinSlot(c);
    clean.active = true;
    slots[slot - 1] = clean;
  }
  if (in.Left() < 1) return false;
  const std::uint8_t split_count = in.U8();
  if (split_count > 8) return false;
  for (std::uint8_t i = 0; i < split_count; ++i) {
    if (in.Left() < 30) return false;
    const std::uint8_t first = in.U8();
    if (first < 1 || first > 8) return false;
    CutInSplitEntry e;
    e.x0 = in.F32();
    e.y0 = in.F32();
    e.x1 = in.F32();
    e.y1 = in.F32();
    e.color = in.U32();
    e.width = in.F32();
    e.out_ms = in.U16();
    e.z = static_cast<std::int16_t>(in.U16());
    e.above = in.U8() != 0;
    e.active = true;
    e.line_ms = 0;
    e.delay = 0;
    splits[first - 1] = SanitizeCutinLine(e);
  }
  state.slots = slots;
  state.splits = splits;
  ++state.changes;
  pos = cursor;
  return true;
}

bool RestoreFilterCutInChunk(FilterSlotState& filters, CutInState& cutins, const std::uint8_t* data,
                             std::size_t size, double now_ms) {
  if (size < 3 || data[0] < 1) return false;
  const std::uint8_t* pos = data + 1;
  const std::uint8_t* end = data + size;
  return RestoreFilterSlots(filters, pos, end, now_ms) && RestoreCutIns(cutins, pos, end);
}

bool AnyFilterOrCutInActive(const FilterSlotState& filters, const CutInState& cutins) {
  return std::any_of(filters.slots.begin(), filters.slots.end(), [](const FilterState& s) { return s.enabled != 0; }) ||
         std::any_of(cutins.slots.begin(), cutins.slots.end(), [](const CutInSlot& s) { return s.active; }) ||
         std::any_of(cutins.splits.begin(), cutins.splits.end(), [](const CutInSplitEntry& s) { return s.active; });
}

std::vector<std::uint8_t> WriteFilterSlots(const FilterSlotState& state) {
  std::vector<std::uint8_t> out;
  const auto count =
      std::count_if(state.slots.begin(), state.slots.end(), [](const FilterState& s) { return s.enabled != 0; });
  AppendU8(out, static_cast<std::uint8_t>(count));
  for (std::size_t i = 0; i < state.slots.size(); ++i) {
    const FilterState& s = state.slots[i];
    if (s.enabled == 0) continue;
    AppendU8(out, static_cast<std::uint8_t>(i + 1));
    AppendU8(out, static_cast<std::uint8_t>(std::clamp(s.targetKind, 0, 6)));
    AppendU8(out, static_cast<std::uint8_t>(static_cast<std::int8_t>(std::clamp(s.targetIndex, -1, 63))));
    AppendU8(out, kFilterParamCount);
    for (float v : s.to) AppendF32LE(out, v);
  }
  return out;
}

std::vector<std::uint8_t> WriteCutInState(const CutInState& state) {
  std::vector<std::uint8_t> out;
  std::vector<std::uint8_t> entries;
  std::uint8_t count = 0;
  for (std::size_t i = 0; i < state.slots.size(); ++i) {
    const CutInSlot& c = state.slots[i];
    // The reader refuses an empty name; a longer one is kept to its first 260 bytes.
    if (!c.active || c.image.empty()) continue;
    const std::size_t length = std::min<std::size_t>(c.image.size(), 260);
    ++count;
    AppendU8(entries, static_cast<std::uint8_t>(i + 1));
    AppendU16LE(entries, static_cast<std::uint16_t>(length));
    entries.insert(entries.end(), c.image.begin(), c.image.begin() + static_cast<std::ptrdiff_t>(length));
    for (std::int32_t v : {c.crop_x, c.crop_y, c.crop_w, c.crop_h, c.pos_x, c.pos_y, c.pos_w, c.pos_h}) {
      AppendU32LE(entries, static_cast<std::uint32_t>(v));
    }
    AppendU8(entries, c.flag_a ? 1 : 0);
    AppendF32LE(entries, c.zoom);
    AppendF32LE(entries, c.pan_x);
    AppendF32LE(entries, c.pan_y);
    const int clips = std::clamp(c.clip_count, 0, 2);
    AppendU8(entries, static_cast<std::uint8_t>(clips));
    for (int k = 0; k < clips; ++k) {
      const CutInClipLine& line = c.clips[static_cast<std::size_t>(k)];
      for (float v : {line.x0, line.y0, line.x1, line.y1}) AppendF32LE(entries, v);
    }
    AppendU32LE(entries, c.border_color & 0xFFFFFF);
    AppendU8(entries, c.background ? 1 : 0);
    AppendU32LE(entries, c.background_color & 0xFFFFFF);
    AppendU8(entries, static_cast<std::uint8_t>(std::clamp(c.border_w, 0, 255)));
    AppendU8(entries, static_cast<std::uint8_t>(std::clamp(c.in_kind, 0, 255)));
    AppendU8(entries, static_cast<std::uint8_t>(std::clamp(c.out_kind, 0, 255)));
    AppendF32LE(entries, c.extra_a);
    AppendF32LE(entries, c.extra_b);
    AppendU16LE(entries, static_cast<std::uint16_t>(std::clamp(c.in_ms, 0, 65535)));
    AppendU16LE(entries, static_cast<std::uint16_t>(std::clamp(c.out_ms, 0, 65535)));
    AppendU16LE(entries, static_cast<std::uint16_t>(static_cast<std::int16_t>(std::clamp(c.z, -32768, 32767))));
    AppendU8(entries, c.above ? 1 : 0);
    AppendU8(entries, static_cast<std::uint8_t>(std::clamp(c.opacity, 0, 255)));
    AppendU8(entries, static_cast<std::uint8_t>(std::clamp(c.ease, 0, 255)));
  }
  AppendU8(out, count);
  out.insert(out.end(), entries.begin(), entries.end());
  std::vector<std::uint8_t> splits;
  std::uint8_t split_count = 0;
  for (std::size_t i = 0; i < state.splits.size(); ++i) {
    const CutInSplitEntry& e = state.splits[i];
    if (!e.active) continue;
    ++split_count;
    AppendU8(splits, static_cast<std::uint8_t>(i + 1));
    for (float v : {e.x0, e.y0, e.x1, e.y1}) AppendF32LE(splits, v);
    AppendU32LE(splits, e.color & 0xFFFFFF);
    AppendF32LE(splits, e.width);
    AppendU16LE(splits, static_cast<std::uint16_t>(std::clamp(e.out_ms, 0, 65535)));
    AppendU16LE(splits, static_cast<std::uint16_t>(static_cast<std::int16_t>(std::clamp(e.z, -32768, 32767))));
    AppendU8(splits, e.above ? 1 : 0);
  }
  AppendU8(out, split_count);
  out.insert(out.end(), splits.begin(), splits.end());
  return out;
}

std::vector<std::uint8_t> WriteFilterCutInChunk(const FilterSlotState& filters, const CutInState& cutins) {
  std::vector<std::uint8_t> out;
  AppendU8(out, 1);
  const std::vector<std::uint8_t> filter_part = WriteFilterSlots(filters);
  const std::vector<std::uint8_t> cutin_part = WriteCutInState(cutins);
  out.insert(out.end(), filter_part.begin(), filter_part.end());
  out.insert(out.end(), cutin_part.begin(), cutin_part.end());
  return out;
}

void PruneCutInImageCache(CutinDrawState& cache) {
  const CutInState& cutins = GetCutInState();
  for (std::size_t i = 0; i < cache.cache.size(); ++i) {
    CutInImageCacheEntry& entry = cache.cache[i];
    if (entry.texture <= 0) continue;
    const CutInSlot& slot = cutins.slots[i];
    if (slot.active && slot.image == entry.image) continue;
    GetVisualStateHost().ReleaseTexture(entry.texture);
    UntrackTextureResource(entry.texture);
    entry = CutInImageCacheEntry{};
  }
}

bool RunCutInUpkeep(CutinDrawState& draw, std::uint32_t* seen_changes, const std::function<void()>& compose) {
  const std::uint32_t changes = GetCutInState().changes;
  if (draw.restored == 0 && changes == *seen_changes) return false;
  draw.restored = 0;
  *seen_changes = changes;
  if (compose) compose();
  PruneCutInImageCache(draw);
  return true;
}

}  // namespace torvex
