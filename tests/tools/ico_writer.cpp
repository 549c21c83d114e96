/*
 * Builds an icon or cursor file in memory. Every picture is encoded to PNG first, because the
 * directory in front of the images needs their encoded sizes; one failed encoding makes the whole
 * result empty. Then come the 6-byte header, a 16-byte entry per picture and the PNGs in the same
 * order.
 */
#include "tools/ico_writer.h"

#include <cstring>

#include "platform/image_codec.h"

namespace torvex::testing {
namespace {

void PutIco16(std::vector<std::uint8_t>* b, std::uint32_t v) {
  for (int i = 0; i < 2; ++i) b->push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void PutIco32(std::vector<std::uint8_t>* b, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b->push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

}  // namespace

std::vector<std::uint8_t> WriteIcoFile(int type, const std::vector<IcoPicture>& pictures) {
  std::vector<std::vector<std::uint8_t>> pngs;
  for (const IcoPicture& p : pictures) {
    ImageBgra image;
    image.width = p.width;
    image.height = p.height;
    image.stride = p.width * 4;
    image.pixels.resize(static_cast<std::size_t>(p.width) * static_cast<std::size_t>(p.height) * 4);
    for (std::size_t i = 0; i < image.pixels.size(); i += 4) std::memcpy(&image.pixels[i], &p.bgra, 4);
    std::vector<std::uint8_t> png;
    if (!EncodePng(image, &png)) return {};
    pngs.push_back(std::move(png));
  }
  std::vector<std::uint8_t> b;
  PutIco16(&b, 0);
  PutIco16(&b, static_cast<std::uint32_t>(type));
  PutIco16(&b, static_cast<std::uint32_t>(pictures.size()));
  // Image data starts right behind the directory: with two pictures at 6 + 16 * 2 = 38.
  std::uint32_t offset = static_cast<std::uint32_t>(6 + 16 * pictures.size());
  for (std::size_t i = 0; i < pictures.size(); ++i) {
    const IcoPicture& p = pictures[i];
    // One byte cannot hold 256, which the format stores as 0; larger sizes also become 0 here.
    b.push_back(static_cast<std::uint8_t>(p.width >= 256 ? 0 : p.width));
    b.push_back(static_cast<std::uint8_t>(p.height >= 256 ? 0 : p.height));
    b.push_back(0);
    b.push_back(0);
    PutIco16(&b, static_cast<std::uint32_t>(type == 2 ? p.hot_x : 1));
    PutIco16(&b, static_cast<std::uint32_t>(type == 2 ? p.hot_y : p.bits));
    PutIco32(&b, static_cast<std::uint32_t>(pngs[i].size()));
    PutIco32(&b, p.offset_field.value_or(offset));
    // Advances by the real size even after a forced offset field, so later entries still find
    // their own PNG.
    offset += static_cast<std::uint32_t>(pngs[i].size());
  }
  for (const auto& png : pngs) b.insert(b.end(), png.begin(), png.end());
  return b;
}

}  // namespace torvex::testing
