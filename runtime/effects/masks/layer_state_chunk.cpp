/*
 * Turns the live masks, mask bindings, movie layers, front movie and FX movies into one byte
 * payload and back. Writing walks the live stores in that fixed order. Reading takes the same
 * order in two stages: ParseLayerState fills a SavedLayerState without touching anything live, and
 * ApplyLayerState replaces the live state from it once the parse has succeeded. The sections carry
 * counts but no field tags, so a change to what is written needs the matching change in the
 * reader.
 */
#include "runtime/effects/masks/layer_state_chunk.h"

#include <array>
#include <cmath>
#include <optional>
#include <string>

#include "runtime/effects/layers/fx_movie_layers.h"
#include "runtime/effects/movie_layers.h"
#include "runtime/render/mask_layers.h"
#include "runtime/save/visual/byte_cursor.h"
#include "runtime/save/visual/save_blob_writer.h"
#include "runtime/storage/path_forms.h"

namespace torvex {
namespace {

// Written as the first two bytes of the payload. ParseLayerState looks for the FX-movie block only
// from version 2 on.
constexpr std::uint16_t kLayerStateVersion = 2;
constexpr std::uint8_t kFxMovieMarker[2] = {0x01, 0xF7};
// A larger binding count refuses the whole payload before any binding is read.
constexpr std::uint16_t kMaxBindings = 256;

std::vector<std::uint8_t> FxMovieStateBytes() {
  std::vector<std::uint8_t> bytes;
  FxMovieLayers::Instance().WriteBlob(&bytes);
  return bytes;
}
bool RestoreFxMovieState(const std::vector<std::uint8_t>& block) {
  return FxMovieLayers::Instance().RestoreFromBlob(block.data(), block.size());
}
void RemoveFxMovies() { FxMovieLayers::Instance().StopAll(0); }

void AppendGeometry(std::vector<std::uint8_t>& out, const MaskGeometry& g) {
  for (float v : {g.x, g.y, g.w, g.h, g.rot, g.opacity}) AppendF32LE(out, v);
}

// The order of the fields is the format: ReadMask takes them back in exactly this order, from the
// mask number down to the items.
void WriteMask(std::vector<std::uint8_t>& out, int n, const MaskSlot& s) {
  const bool video = s.kind == MaskKind::Video;
  AppendU8(out, static_cast<std::uint8_t>(n));
  AppendU8(out, static_cast<std::uint8_t>(video ? MaskKind::Shape : s.kind));
  AppendU8(out, video ? 1 : s.channel);
  AppendU8(out, static_cast<std::uint8_t>(video ? MaskShape::Rect : s.shape));
  AppendU8(out, s.invert ? 1 : 0);
  AppendU8(out, static_cast<std::uint8_t>(s.level));
  AppendText16(out, video ? std::string() : s.source);
  AppendU16LE(out, static_cast<std::uint16_t>(s.points.size()));
  for (const auto& [x, y] : s.points) {
    AppendF32LE(out, x);
    AppendF32LE(out, y);
  }
  AppendF32LE(out, s.radius);
  AppendF32LE(out, s.soft);
  // ReadMask fills only the geometry and leaves the moving field at its default, so a mask saved
  // halfway through a move comes back standing at the end of it.
  AppendGeometry(out, s.moving ? s.moveTo : s.geometry);
  AppendU16LE(out, static_cast<std::uint16_t>(s.items.size()));
  for (const MaskItem& item : s.items) {
    AppendText16(out, item.name);
    AppendU8(out, static_cast<std::uint8_t>(item.mode));
    for (float v : {item.x, item.y, item.w, item.h, item.alpha}) AppendF32LE(out, v);
  }
}

// ---- reading ----

struct SavedBinding {
  MaskBindKind kind = MaskBindKind::Bg;
  int index = 0;
  int mask = 0;
};

struct SavedLayerState {
  std::vector<std::pair<int, MaskSlot>> masks;
  std::vector<SavedBinding> bindings;
  std::vector<MovieLayer> movies;
  std::string frontName;
  bool frontLoop = false;
  // Unset means that no usable block was found. A block of length 0 is still set and goes to
  // RestoreFromBlob like any other.
  std::optional<std::vector<std::uint8_t>> fxMovies;
};

// Not-finite floats read as 0.
bool ReadFloat(ByteCursor& in, float* out) {
  if (!in.F32(out)) return false;
  if (!std::isfinite(*out)) *out = 0;
  return true;
}

bool ReadFloats(ByteCursor& in, std::initializer_list<float*> fields) {
  for (float* f : fields) {
    if (!ReadFloat(in, f)) return false;
  }
  return true;
}

// A false answer refuses the whole payload, not just this mask. A bad number, kind or shape is
// refused, while a level of 3 or more becomes Background and any channel but 1 becomes 0. The
// slot's revisions stay at their defaults here, since ApplyLayerState supplies the live ones.
bool ReadMask(ByteCursor& in, SavedLayerState* saved) {
  std::uint8_t number = 0, kind = 0, channel = 0, shape = 0, invert = 0, level = 0;
  if (!in.U8(&number) || !in.U8(&kind) || !in.U8(&channel) || !in.U8(&shape) || !in.U8(&invert) ||
      !in.U8(&level)) {
    return false;
  }
  if (number < 1 || number > kMaskCount || (kind != 1 && kind != 2) || shape > 4) return false;
  MaskSlot s;
  s.kind = static_cast<MaskKind>(kind);
  s.channel = channel == 1 ? 1 : 0;
  s.shape = static_cast<MaskShape>(shape);
  s.invert = invert != 0 ? 1 : 0;
  s.level = level >= 3 ? MaskLevel::Background : static_cast<MaskLevel>(level);
  std::uint16_t points = 0;
  if (!in.Text16(&s.source) || !IsRelativePathList(s.source)) return false;
  if (s.kind == MaskKind::Image && s.source.empty()) return false;
  if (!in.U16(&points) || points > kMaskPolygonLimit) return false;
  for (std::uint16_t i = 0; i < points; ++i) {
    float x = 0, y = 0;
    if (!ReadFloats(in, {&x, &y})) return false;
    s.points.emplace_back(x, y);
  }
  // Only polygon shapes need points. For other masks the list may be shorter or empty, but its
  // count is still read to keep the cursor in step.
  if (s.kind == MaskKind::Shape && s.shape == MaskShape::Polygon && points < 3) return false;
  MaskGeometry& g = s.geometry;
  std::uint16_t items = 0;
  if (!ReadFloats(in, {&s.radius, &s.soft, &g.x, &g.y, &g.w, &g.h, &g.rot, &g.opacity}) || !in.U16(&items) ||
      items > kMaskItemLimit) {
    return false;
  }
  for (std::uint16_t i = 0; i < items; ++i) {
    MaskItem item;
    std::uint8_t mode = 0;
    if (!in.Text16(&item.name) || item.name.empty() || !IsRelativePathList(item.name) || !in.U8(&mode) ||
        mode > 2 || !ReadFloats(in, {&item.x, &item.y, &item.w, &item.h, &item.alpha})) {
      return false;
    }
    item.mode = mode;
    s.items.push_back(std::move(item));
  }
  saved->masks.emplace_back(number, std::move(s));
  return true;
}

bool ReadMovieLayer(ByteCursor& in, SavedLayerState* saved) {
  MovieLayer l;
  std::uint8_t kind = 0, mask = 0, loop = 0, volume = 0, order = 0;
  // The kind is checked as soon as it is read, so a record of a kind outside kMovieBehind to
  // kMovieMask ends the parse before its remaining fields.
  if (!in.Text16(&l.name) || l.name.empty() || !IsRelativePathList(l.name) || !in.U8(&kind) || kind < kMovieBehind ||
      kind > kMovieMask || !in.U8(&mask) || !in.U8(&loop) || !in.U8(&volume) || !in.U8(&order) ||
      !ReadFloats(in, {&l.x, &l.y, &l.w, &l.h})) {
    return false;
  }
  l.kind = kind;
  l.mask = mask;
  l.loop = loop != 0 ? 1 : 0;
  l.volume = volume;
  l.itemOrder = order;
  saved->movies.push_back(std::move(l));
  return true;
}

bool ParseLayerState(ByteCursor& in, SavedLayerState* saved) {
  std::uint16_t version = 0, masks = 0;
  if (!in.U16(&version) || version == 0 || !in.U16(&masks) || masks > kMaskCount) return false;
  for (std::uint16_t i = 0; i < masks; ++i) {
    if (!ReadMask(in, saved)) return false;
  }
  std::uint16_t bindings = 0;
  if (!in.U16(&bindings) || bindings > kMaxBindings) return false;
  for (std::uint16_t i = 0; i < bindings; ++i) {
    std::uint8_t kind = 0, index = 0, mask = 0;
    if (!in.U8(&kind) || !in.U8(&index) || !in.U8(&mask)) return false;
    // A binding out of range is skipped, not refused. Its three bytes have already been read, so
    // the next record still starts in the right place.
    if (kind > 3 || mask < 1 || mask > kMaskCount) continue;
    saved->bindings.push_back(SavedBinding{static_cast<MaskBindKind>(kind), index, mask});
  }
  std::uint16_t layers = 0;
  if (!in.U16(&layers) || layers > 4) return false;
  for (std::uint16_t i = 0; i < layers; ++i) {
    if (!ReadMovieLayer(in, saved)) return false;
  }
  bool loop = false;
  if (!in.Text16(&saved->frontName) || !in.Flag(&loop)) return false;
  saved->frontLoop = loop;
  // A refused front name does not fail the payload: the empty name makes ApplyLayerState leave the
  // front movie as it is.
  if (!IsRelativePathList(saved->frontName)) saved->frontName.clear();
  // The block is the two marker bytes, a 16-bit length with the low byte first, then the data:
  // length bytes 0x2C 0x01 give 44 + 256 = 300. Testing for four bytes first keeps the subtraction
  // below from wrapping round. A missing or cut-short block is no failure; it leaves fxMovies
  // unset.
  if (version >= 2 && in.Left() >= 4 && in.At()[0] == kFxMovieMarker[0] && in.At()[1] == kFxMovieMarker[1]) {
    const std::size_t length = static_cast<std::size_t>(in.At()[2] | (in.At()[3] << 8));
    if (in.Left() - 4 >= length) saved->fxMovies.emplace(in.At() + 4, in.At() + 4 + length);
  }
  return true;
}

void ApplyLayerState(const SavedLayerState& saved) {
  // A copy, because the Stop calls below change the live layers while the old list is still being
  // walked.
  const std::array<MovieLayer, 4> before = GetMovieLayers().layers;
  MaskLayers& masks = GetMaskLayers();
  for (MaskSlot& slot : masks.slots) {
    // Each slot's revisions go up by one even if no saved mask fills it, so a slot that was at 7
    // is at 8 after the load and never falls back to a default value.
    const std::int32_t source_revision = slot.sourceRevision + 1;
    const std::int32_t item_revision = slot.itemRevision + 1;
    slot = MaskSlot{};
    slot.sourceRevision = source_revision;
    slot.itemRevision = item_revision;
  }
  for (const auto& [n, record] : saved.masks) {
    MaskSlot& slot = masks.slots[static_cast<std::size_t>(n - 1)];
    // The record brings default revisions with it, so the raised ones are set aside and put back
    // after the copy.
    const std::int32_t source_revision = slot.sourceRevision;
    const std::int32_t item_revision = slot.itemRevision;
    slot = record;
    slot.sourceRevision = source_revision;
    slot.itemRevision = item_revision;
  }
  masks.bindBg.fill(0);
  masks.bindChara.fill(0);
  masks.bindSprite.fill(0);
  masks.bindCg.fill(0);
  for (const SavedBinding& b : saved.bindings) {
    auto [table, count] = masks.GetBindingTable(b.kind);
    // A cg binding goes to entry 0 whatever index was saved. For the other kinds an index beyond
    // the table is dropped.
    const int index = b.kind == MaskBindKind::Cg ? 0 : b.index;
    if (table != nullptr && index < count) table[index] = b.mask;
  }
  // The slots and tables were written directly, so the notification has to follow the last of
  // these writes.
  masks.NotifyChanged();

  // Stops the old movies that the payload does not have with the same name on the same target.
  // This must come before the Play calls: Stop goes by target, not by name, so if mask 2 changes
  // from one movie to another, a later Stop would end the new one.
  for (const MovieLayer& old : before) {
    if (old.name.empty()) continue;
    bool kept = false;
    for (const MovieLayer& l : saved.movies) kept |= l.name == old.name && l.kind == old.kind && l.mask == old.mask;
    if (!kept) MovieLayers::Stop(old.kind, old.mask);
  }
  MovieLayerRecord& movies = GetMovieLayers();
  for (const MovieLayer& l : saved.movies) {
    MovieLayers::Play(l.name, l.kind, l.mask, l.loop != 0, l.volume, l.x, l.y, l.w, l.h);
    // Play takes no item order, so the layer is looked up by its target afterwards and given the
    // saved one. If Play left no layer there, nothing is set.
    const int found = MovieLayers::Find(l.kind, l.mask);
    if (found >= 0) movies.layers[static_cast<std::size_t>(found)].itemOrder = l.itemOrder;
  }
  if (!saved.frontName.empty()) {
    movies.frontName = saved.frontName;
    movies.frontLoop = saved.frontLoop ? 1 : 0;
    if (movies.playFront) movies.playFront(saved.frontName, saved.frontLoop);
  }
  // With no block, or with one that RestoreFromBlob refuses, the FX movies are removed, while the
  // masks and movie layers applied above stay.
  if (!saved.fxMovies || !RestoreFxMovieState(*saved.fxMovies)) RemoveFxMovies();
}

}  // namespace

// A binding counts even when no mask is active, and so do active FX movies.
bool HasLayerStateToSave() {
  const MaskLayers& masks = GetMaskLayers();
  return masks.anyActive || masks.anyBinding || GetMovieLayers().anyActive || MovieLayers::IsFrontMoviePlaying() ||
         FxMovieLayers::Instance().anyActive;
}

std::vector<std::uint8_t> WriteLayerState() {
  std::vector<std::uint8_t> out;
  const MaskLayers& masks = GetMaskLayers();
  AppendU16LE(out, kLayerStateVersion);
  // The count goes out ahead of the records, so this test must stay the same as the one in the
  // writing loop below.
  std::uint16_t present = 0;
  for (const MaskSlot& s : masks.slots) present += s.kind != MaskKind::None ? 1 : 0;
  AppendU16LE(out, present);
  for (int n = 1; n <= kMaskCount; ++n) {
    const MaskSlot& s = masks.slots[static_cast<std::size_t>(n - 1)];
    if (s.kind != MaskKind::None) WriteMask(out, n, s);
  }

  // The bindings are collected in a buffer of their own because their count, known only after all
  // four tables are walked, has to precede them.
  std::vector<std::uint8_t> bindings;
  std::uint16_t bound = 0;
  const auto add_table = [&](MaskBindKind kind, const auto& table) {
    for (std::size_t i = 0; i < table.size(); ++i) {
      if (table[i] == 0) continue;
      AppendU8(bindings, static_cast<std::uint8_t>(kind));
      AppendU8(bindings, static_cast<std::uint8_t>(i));
      AppendU8(bindings, static_cast<std::uint8_t>(table[i]));
      ++bound;
    }
  };
  add_table(MaskBindKind::Bg, masks.bindBg);
  add_table(MaskBindKind::Chara, masks.bindChara);
  add_table(MaskBindKind::Sprite, masks.bindSprite);
  add_table(MaskBindKind::Cg, masks.bindCg);
  AppendU16LE(out, bound);
  out.insert(out.end(), bindings.begin(), bindings.end());

  const MovieLayerRecord& movies = GetMovieLayers();
  std::uint16_t layers = 0;
  for (const MovieLayer& l : movies.layers) layers += l.name.empty() ? 0 : 1;
  AppendU16LE(out, layers);
  for (const MovieLayer& l : movies.layers) {
    if (l.name.empty()) continue;
    AppendText16(out, l.name);
    AppendU8(out, l.kind);
    AppendU8(out, static_cast<std::uint8_t>(l.mask));
    AppendU8(out, l.loop ? 1 : 0);
    AppendU8(out, static_cast<std::uint8_t>(l.volume));
    AppendU8(out, static_cast<std::uint8_t>(l.itemOrder));
    for (float v : {l.x, l.y, l.w, l.h}) AppendF32LE(out, v);
  }
  // When no front movie is playing, an empty name and a loop of 0 are written, even if the record
  // still holds an older name.
  const bool front = MovieLayers::IsFrontMoviePlaying();
  AppendText16(out, front ? movies.frontName : std::string());
  AppendU8(out, front && movies.frontLoop ? 1 : 0);

  const std::vector<std::uint8_t> fx = FxMovieStateBytes();
  // The length field has 16 bits, so a block above 65535 bytes is left out whole; loading such a
  // payload removes the FX movies.
  if (fx.size() <= 0xFFFF) {
    out.push_back(kFxMovieMarker[0]);
    out.push_back(kFxMovieMarker[1]);
    AppendU16LE(out, static_cast<std::uint16_t>(fx.size()));
    out.insert(out.end(), fx.begin(), fx.end());
  }
  return out;
}

bool ReadLayerState(const std::uint8_t* data, std::size_t size) {
  if (data == nullptr && size != 0) return false;
  ByteCursor in(data, size);
  SavedLayerState saved;
  if (!ParseLayerState(in, &saved)) return false;
  ApplyLayerState(saved);
  return true;
}

// Goes through each store's own clearing call, unlike ApplyLayerState, which empties the slots and
// binding tables by hand.
void ResetLayerState() {
  GetMaskLayers().ClearAll();
  MovieLayers::StopAll();
  RemoveFxMovies();
}

}  // namespace torvex
