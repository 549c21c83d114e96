/*
 * Builds the JSON text of a sprite sheet export by appending strings, without a JSON library.
 * WriteSheetJson goes through the sheet once, in the order frames, meta, animations, and the
 * helpers turn single values into text. Optional parts are left out when their fields are empty or
 * zero, so separators are written before an item and not after it. Input is not checked for
 * consistency: trim sizes, tag ranges and the raw repeat value go out as given.
 */
#include "tools/sheet_json_writer.h"

#include <charconv>
#include <cstdio>

namespace torvex::testing {
namespace {

std::string SheetJsonQuote(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      // An escape takes six characters and the terminator, so seven of the eight bytes are used.
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(c));
      out += escape;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

std::string SheetJsonNumber(double value) {
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  // to_chars writes no terminator, so the length comes from the returned pointer.
  return std::string(buffer, result.ptr);
}

std::string SheetJsonRectText(int x, int y, int w, int h) {
  return "{\"x\": " + std::to_string(x) + ", \"y\": " + std::to_string(y) + ", \"w\": " + std::to_string(w) +
         ", \"h\": " + std::to_string(h) + "}";
}

// with_filename is set for the array form; in the hash form the name is already the key before
// this object.
std::string SheetJsonPictureBody(const SheetJsonPicture& picture, bool with_filename) {
  std::string out = "{";
  if (with_filename && !picture.name.empty()) out += "\"filename\": " + SheetJsonQuote(picture.name) + ", ";
  // Width and height are written as given, also for a rotated picture; nothing is swapped here.
  out += "\"frame\": " + SheetJsonRectText(picture.x, picture.y, picture.w, picture.h);
  out += std::string(", \"rotated\": ") + (picture.rotated ? "true" : "false");
  out += std::string(", \"trimmed\": ") + (picture.trimmed ? "true" : "false");
  if (picture.trimmed) {
    // Trimming cuts away the border but does not scale, so the rectangle within the source has the
    // frame's own size and only its position is separate.
    out += ", \"spriteSourceSize\": " + SheetJsonRectText(picture.sourceX, picture.sourceY, picture.w, picture.h);
    out += ", \"sourceSize\": {\"w\": " + std::to_string(picture.sourceW) + ", \"h\": " +
           std::to_string(picture.sourceH) + "}";
  }
  if (picture.pivot) {
    out += ", \"pivot\": {\"x\": " + SheetJsonNumber(picture.pivot->first) + ", \"y\": " +
           SheetJsonNumber(picture.pivot->second) + "}";
  }
  if (picture.durationMs > 0) out += ", \"duration\": " + std::to_string(picture.durationMs);
  return out + "}";
}

}  // namespace

std::string WriteSheetJson(const SheetJsonExport& sheet) {
  std::string out = "{\n  \"frames\": ";
  out += sheet.arrayForm ? "[" : "{";
  for (std::size_t i = 0; i < sheet.pictures.size(); ++i) {
    const SheetJsonPicture& picture = sheet.pictures[i];
    // The comma goes before each picture but the first, which avoids one after the last; JSON does
    // not allow that.
    out += i == 0 ? "\n    " : ",\n    ";
    if (!sheet.arrayForm) out += SheetJsonQuote(picture.name) + ": ";
    out += SheetJsonPictureBody(picture, sheet.arrayForm);
  }
  // Without pictures the closing bracket follows directly, giving "[]" or "{}".
  out += sheet.pictures.empty() ? "" : "\n  ";
  out += sheet.arrayForm ? "]" : "}";
  out += ",\n  \"meta\": {";
  // Each meta member is optional, so they are collected apart: an empty string tells add that no
  // comma is needed yet, and later that the object closes as "{}".
  std::string meta;
  const auto add = [&meta](const std::string& item) { meta += (meta.empty() ? "\n    " : ",\n    ") + item; };
  if (!sheet.app.empty()) add("\"app\": " + SheetJsonQuote(sheet.app));
  if (!sheet.image.empty()) add("\"image\": " + SheetJsonQuote(sheet.image));
  if (sheet.imageW > 0 && sheet.imageH > 0) {
    add("\"size\": {\"w\": " + std::to_string(sheet.imageW) + ", \"h\": " + std::to_string(sheet.imageH) + "}");
  }
  if (!sheet.tags.empty()) {
    std::string tags = "\"frameTags\": [";
    for (std::size_t i = 0; i < sheet.tags.size(); ++i) {
      const SheetJsonTag& tag = sheet.tags[i];
      // The std::string is needed because two character pointers cannot be joined with a plus
      // sign.
      tags += (i == 0 ? "" : ", ") + std::string("{\"name\": ") + SheetJsonQuote(tag.name) +
              ", \"from\": " + std::to_string(tag.from) + ", \"to\": " + std::to_string(tag.to);
      if (!tag.direction.empty()) tags += ", \"direction\": " + SheetJsonQuote(tag.direction);
      // Written without quoting, so the caller decides between a number and a string: 2 or "2"
      // with its quotes.
      if (!tag.repeat.empty()) tags += ", \"repeat\": " + tag.repeat;
      tags += "}";
    }
    add(tags + "]");
  }
  if (!sheet.slices.empty()) {
    std::string slices = "\"slices\": [";
    for (std::size_t s = 0; s < sheet.slices.size(); ++s) {
      // Slices have no name in the input; they are numbered from their position, starting with
      // "slice0".
      slices += (s == 0 ? "" : ", ") + std::string("{\"name\": \"slice") + std::to_string(s) + "\", \"keys\": [";
      for (std::size_t k = 0; k < sheet.slices[s].size(); ++k) {
        const SheetJsonSliceKey& key = sheet.slices[s][k];
        slices += (k == 0 ? "" : ", ") + std::string("{\"frame\": ") + std::to_string(key.frame) +
                  ", \"bounds\": " + SheetJsonRectText(key.boundsX, key.boundsY, key.boundsW, key.boundsH) +
                  ", \"pivot\": {\"x\": " + std::to_string(key.pivotX) + ", \"y\": " + std::to_string(key.pivotY) +
                  "}}";
      }
      slices += "]}";
    }
    add(slices + "]");
  }
  out += meta + (meta.empty() ? "}" : "\n  }");
  // A separate root member after meta, so its leading comma belongs to this optional part.
  if (!sheet.animations.empty()) {
    out += ",\n  \"animations\": {";
    for (std::size_t i = 0; i < sheet.animations.size(); ++i) {
      out += (i == 0 ? "\n    " : ",\n    ") + SheetJsonQuote(sheet.animations[i].first) + ": [";
      const std::vector<std::string>& names = sheet.animations[i].second;
      for (std::size_t n = 0; n < names.size(); ++n) out += (n == 0 ? "" : ", ") + SheetJsonQuote(names[n]);
      out += "]";
    }
    out += "\n  }";
  }
  return out + "\n}\n";
}

}  // namespace torvex::testing
