/*
 * Serialises a layer-state payload through one Mmd1Bytes builder: masks with their points and
 * items, bindings, movies, then the front movie's fields and the tail. The three top-level counts
 * can be forced, while point and item counts are always taken from the vectors. The version number
 * is only written and does not change the layout.
 */
#include "tools/msk1_writer.h"

#include "tools/mmd1_writer.h"

namespace torvex_test {
namespace {

// A forced 0 is used as given; only negatives fall back to the real count.
std::uint16_t CountOr(int forced, std::size_t real) {
  return static_cast<std::uint16_t>(forced >= 0 ? forced : static_cast<int>(real));
}

}  // namespace

std::string WriteMsk1(const Msk1Payload& p) {
  Mmd1Bytes b;
  b.U16(p.version).U16(CountOr(p.maskCount, p.masks.size()));
  for (const Msk1Mask& m : p.masks) {
    b.U8(m.number).U8(m.kind).U8(m.channel).U8(m.shape).U8(m.invert).U8(m.level).Str(m.source);
    b.U16(static_cast<std::uint16_t>(m.points.size()));
    for (const auto& [x, y] : m.points) b.F32(x).F32(y);
    b.F32(m.radius).F32(m.soft);
    for (float v : m.geometry) b.F32(v);
    b.U16(static_cast<std::uint16_t>(m.items.size()));
    for (const Msk1Item& i : m.items) b.Str(i.name).U8(i.mode).F32(i.x).F32(i.y).F32(i.w).F32(i.h).F32(i.alpha);
  }
  b.U16(CountOr(p.bindingCount, p.bindings.size()));
  for (const Msk1Binding& x : p.bindings) b.U8(x.kind).U8(x.index).U8(x.mask);
  b.U16(CountOr(p.movieCount, p.movies.size()));
  for (const Msk1Movie& l : p.movies) {
    b.Str(l.name).U8(l.kind).U8(l.mask).U8(l.loop).U8(l.volume).U8(l.order).F32(l.x).F32(l.y).F32(l.w).F32(l.h);
  }
  b.Str(p.frontName);
  // Stopping here also drops the fx block and the extra bytes, whatever their fields say.
  if (!p.frontLoopByte) return b.Bytes();
  b.U8(p.frontLoop);
  // The default two-byte state gives 01 F7 02 00 01 00.
  if (p.fxBlock) b.U8(0x01).U8(0xF7).U16(static_cast<std::uint16_t>(p.fxState.size())).Raw(p.fxState);
  b.Raw(p.extra);
  return b.Bytes();
}

}  // namespace torvex_test
