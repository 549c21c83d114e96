/*
 * Converts the system save between its INI-style text and a SystemSaveData record. Reading first
 * refuses or trims damaged text, then makes two passes: one through the INI reader for single keys
 * and the read flags, one over whole sections for variable lists, blobs and graphics. Each group
 * of values found sets its bit in presenceMask. Writing loads the text on disk, changes just what
 * its mask argument names and writes the text back. The quoting, name-escaping and hex helpers
 * work in pairs, so a change to one side needs the same change in the other or existing saves stop
 * reading back. A last routine copies display settings out of an older INI file.
 */
#include "runtime/save/system/system_save_text.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdio>
#include <map>

#include "platform/debug_output.h"
#include "platform/files.h"
#include "platform/ini.h"
#include "platform/text.h"
#include "runtime/save/location/save_location.h"
#include "runtime/save/system/system_save.h"
#include "runtime/save/system/system_save_budget.h"
#include "runtime/save/system/system_save_files.h"

namespace torvex {
namespace {

// Both limits give text lines of up to 4000 digits: 250 flags of 16 digits, or 2000 bytes of 2
// digits. The readers take lines of other lengths too, so files written with other limits would
// still load.
constexpr std::size_t kReadFlagsPerLine = 250;
constexpr std::size_t kBlobBytesPerLine = 2000;
// A larger Count is taken as damage: ReadFirstPass then reads no flags at all instead of looping
// towards a huge number.
constexpr std::uint64_t kMaxReadFlagCount = 10000000;
// 64 MiB. DecodeHexBlob refuses a section whose Size is above this before it decodes any digit.
constexpr std::uint64_t kMaxHexBlobSize = 0x4000000;

std::u16string W(std::string_view ascii) { return AsciiToWide(ascii); }

std::u16string IntText(std::int64_t value) { return W(FormatInt(value)); }

// Fixed form with two decimals and a point in any locale, so 0.8f gives "0.80". The longest float
// in this form takes 43 characters (sign, 39 digits, point, 2 decimals), so the buffer cannot run
// out and result.ec needs no check.
std::u16string RealText(float value) {
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof(buffer), static_cast<double>(value),
                                    std::chars_format::fixed, 2);
  return W(std::string_view(buffer, static_cast<std::size_t>(result.ptr - buffer)));
}

bool IsSpace(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

// Leading integer: white space and a sign allowed; no digit reads 0.
std::int32_t LeadingInt(std::u16string_view text) {
  std::size_t i = 0;
  while (i < text.size() && IsSpace(text[i])) ++i;
  bool negative = false;
  // The sign is consumed here whichever it is; only '-' sets the flag.
  if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) negative = text[i++] == u'-';
  std::int64_t value = 0;
  for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
    value = value * 10 + (text[i] - u'0');
    // Holding the value at INT_MAX + 1 keeps a long run of digits from overflowing the 64-bit sum,
    // yet still lets -2147483648 through. "99999999999" ends as 2147483647, and with a minus sign
    // as -2147483648.
    if (value > static_cast<std::int64_t>(INT_MAX) + 1) value = static_cast<std::int64_t>(INT_MAX) + 1;
  }
  if (negative) value = -value;
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, INT_MIN, INT_MAX));
}

// Like LeadingInt, but for counts and sizes: a minus sign is not accepted, so "-5" reads 0, and a
// number too large gives UINT64_MAX, which the callers' upper limits then reject.
std::uint64_t LeadingUnsigned(std::u16string_view text) {
  std::size_t i = 0;
  while (i < text.size() && IsSpace(text[i])) ++i;
  if (i < text.size() && text[i] == u'+') ++i;
  std::uint64_t value = 0;
  for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
    // Tested before the multiplication: up to this bound, value * 10 + 9 still fits in 64 bits.
    if (value > (UINT64_MAX - 9) / 10) return UINT64_MAX;
    value = value * 10 + static_cast<std::uint64_t>(text[i] - u'0');
  }
  return value;
}

// Leading decimal number, locale-free.
float LeadingReal(std::u16string_view text) {
  std::size_t i = 0;
  while (i < text.size() && IsSpace(text[i])) ++i;
  std::string ascii;
  // std::from_chars takes no leading '+', so the sign is handled by hand and only '-' is passed
  // on.
  if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
    if (text[i] == u'-') ascii += '-';
    ++i;
  }
  // The number's characters are all ASCII, so copying can stop at the first unit outside it. Other
  // trailing text may stay in the copy, since from_chars stops where the number ends: "1.5x" reads
  // 1.5.
  for (; i < text.size() && text[i] < 128; ++i) ascii += static_cast<char>(text[i]);
  double value = 0.0;
  // When no number can be read, from_chars leaves value as it was, so the result is 0.
  std::from_chars(ascii.data(), ascii.data() + ascii.size(), value, std::chars_format::general);
  return static_cast<float>(value);
}

// Gives -1 for a character that is no hex digit. The callers treat that differently: read flags
// count it as 0, a blob is refused whole, and a variable name keeps its text unchanged.
int HexDigit(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

// First pass: the engine's INI reader; lookups take the first section of the
// name and the last value of the key, without outer quotes.
class FirstPass final {
 public:
  // Holds a reference, so the document must outlive this object; ReadSystemDataText passes a
  // temporary over its own local document.
  explicit FirstPass(const IniDocument& doc) : m_doc(doc) {}
  // On false, *value is left untouched, so a caller that reuses one string must not look at it
  // without checking the result.
  bool Get(std::u16string_view section, std::u16string_view key, std::u16string* value) const {
    const std::vector<std::u16string> values = m_doc.GetValues(section, key);
    if (values.empty()) return false;
    *value = UnquoteIniValue(values.back());
    return true;
  }

 private:
  const IniDocument& m_doc;
};

// Fills the fields whose keys exist and sets their bits; a missing key leaves both the field's
// value from Reset and its clear bit. The bit is what tells a stored 0 from no value.
void ReadFirstPass(const FirstPass& ini, SystemSaveData* r) {
  std::u16string v;
  if (ini.Get(u"SystemSave", u"BrandName", &v)) { r->BrandName = v; r->presenceMask |= HasBrandName; }
  if (ini.Get(u"SystemSave", u"GameName", &v)) { r->GameName = v; r->presenceMask |= HasGameName; }
  if (ini.Get(u"SystemSave", u"SaveDataID", &v)) { r->SaveDataID = v; r->presenceMask |= HasSaveDataId; }
  if (ini.Get(u"SystemSave", u"SaveRoot", &v)) {
    std::int32_t kind = 0;
    // A name that ParseSaveRootKind rejects counts as not stored: neither the field nor its bit
    // changes.
    if (ParseSaveRootKind(v, &kind)) { r->SaveRoot = kind; r->presenceMask |= HasSaveRoot; }
  }
  // Returns whether the key was found. Groups that share one bit pass 0 here and set that bit
  // themselves from the combined results.
  auto read_int = [&](std::u16string_view section, std::u16string_view key, std::int32_t* field, std::uint32_t bit) {
    std::u16string text;
    if (!ini.Get(section, key, &text)) return false;
    *field = LeadingInt(text);
    r->presenceMask |= bit;
    return true;
  };
  auto read_text = [&](std::u16string_view section, std::u16string_view key, std::u16string* field, std::uint32_t bit) {
    std::u16string text;
    if (!ini.Get(section, key, &text)) return false;
    *field = text;
    r->presenceMask |= bit;
    return true;
  };
  read_int(u"Display", u"TargetMonitorIndex", &r->TargetMonitorIndex, HasTargetMonitor);
  read_text(u"Display", u"ScreenMode", &r->ScreenMode, HasScreenMode);
  read_text(u"Display", u"WindowMode", &r->WindowMode, HasWindowMode);
  read_text(u"Display", u"MenuBarMode", &r->MenuBarMode, HasMenuBarMode);
  if (ini.Get(u"Display", u"CubicStrength", &v)) { r->CubicStrength = LeadingReal(v); r->presenceMask |= HasCubicStrength; }
  read_int(u"Display", u"LanczosLobes", &r->LanczosLobes, HasLanczosLobes);
  read_int(u"Display", u"MultiCore", &r->MultiCore, HasMultiCore);
  read_int(u"Display", u"CoreCount", &r->CoreCount, HasCoreCount);
  bool render = read_int(u"Display", u"RenderWidth", &r->RenderWidth, 0);
  // The read stands to the left of ||, because the other way round a found width would
  // short-circuit and the height would never be read. The font keys below keep the same order for
  // the same reason.
  render = read_int(u"Display", u"RenderHeight", &r->RenderHeight, 0) || render;
  if (render) r->presenceMask |= HasRenderSize;
  read_int(u"Display", u"ScaleMode", &r->ScaleMode, HasScaleMode);
  read_int(u"Display", u"ContentAspectMode", &r->ContentAspectMode, HasContentAspectMode);
  if (ini.Get(u"Startup", u"StartupDialog", &v)) {
    // Only ON, in any letter case, turns the dialog on; other text counts as a stored OFF and
    // still sets the bit.
    r->StartupDialog = EqualsNoCaseWide(v, u"ON") ? 1 : 0;
    r->presenceMask |= HasStartupDialog;
  }
  read_int(u"Window", u"FPS", &r->FPS, HasFps);
  read_int(u"Window", u"TopMost", &r->TopMost, HasTopMost);
  {
    std::u16string w;
    std::u16string h;
    // A width without a height is of no use, so the pair is taken only when both keys exist.
    if (ini.Get(u"Window", u"ClientWidth", &w) && ini.Get(u"Window", u"ClientHeight", &h)) {
      r->ClientWidth = LeadingInt(w);
      r->ClientHeight = LeadingInt(h);
      r->presenceMask |= HasClientSize;
    }
  }
  {
    static constexpr const char16_t* kRectKeys[] = {u"RectValid", u"RectLeft", u"RectTop", u"RectRight", u"RectBottom"};
    std::u16string texts[5];
    bool all = true;
    // Get stands before && so that each of the five keys is looked up even after one was missing.
    // A rectangle with a missing edge is dropped whole, leaving the fields and the bit alone.
    for (int i = 0; i < 5; ++i) all = ini.Get(u"Window", kRectKeys[i], &texts[i]) && all;
    if (all) {
      r->RectValid = LeadingInt(texts[0]);
      r->RectLeft = LeadingInt(texts[1]);
      r->RectTop = LeadingInt(texts[2]);
      r->RectRight = LeadingInt(texts[3]);
      r->RectBottom = LeadingInt(texts[4]);
      r->presenceMask |= HasWindowRect;
    }
  }
  read_text(u"SaveRedirect", u"Path", &r->SaveRedirectPath, HasSaveRedirect);
  bool font = read_text(u"FontSettings", u"FontFamily", &r->FontFamily, 0);
  font = read_text(u"FontSettings", u"StyleColor", &r->StyleColor, 0) || font;
  font = read_int(u"FontSettings", u"Quality", &r->Quality, 0) || font;
  font = read_int(u"FontSettings", u"Bold", &r->Bold, 0) || font;
  font = read_int(u"FontSettings", u"DropShadow", &r->DropShadow, 0) || font;
  font = read_int(u"FontSettings", u"Outline", &r->Outline, 0) || font;
  font = read_int(u"FontSettings", u"OutlineEmphasis", &r->OutlineEmphasis, 0) || font;
  if (font) r->presenceMask |= HasFontSettings;

  if (ini.Get(u"ReadFlags", u"Count", &v)) {
    const std::uint64_t count = LeadingUnsigned(v);
    // A Count of 0, or one that does not start with a number, leaves the list and its bit as they
    // were.
    if (count > 0) {
      r->ReadFlags.clear();
      // With wanted at 0 the loop below does not run, the list stays empty and no bit is set.
      const std::uint64_t wanted = count > kMaxReadFlagCount ? 0 : count;
      // Lines are asked for by number, Data0, Data1 and so on, and the first missing number ends
      // the list even if later ones exist. The list may then be shorter than Count, which
      // SystemTextEndsEarly checks afterwards.
      for (std::uint64_t k = 0; r->ReadFlags.size() < wanted; ++k) {
        std::u16string line;
        if (!ini.Get(u"ReadFlags", u"Data" + IntText(static_cast<std::int64_t>(k)), &line)) break;
        // Sixteen digits make one flag word; a rest of fewer than sixteen at the end of a line is
        // ignored. Flags beyond Count are not read.
        for (std::size_t pos = 0; pos + 16 <= line.size() && r->ReadFlags.size() < wanted; pos += 16) {
          std::uint64_t value = 0;
          for (std::size_t i = 0; i < 16; ++i) {
            const int digit = HexDigit(line[pos + i]);
            // A bad digit counts as 0 instead of being skipped, so the words after it keep their
            // positions in the list.
            value = (value << 4) | static_cast<std::uint64_t>(digit < 0 ? 0 : digit);
          }
          r->ReadFlags.push_back(value);
        }
      }
      if (!r->ReadFlags.empty()) r->presenceMask |= HasReadFlags;
    }
  }
}

// Keeps the entries in file order, repeated names included. The bit is set even when the section
// is found with no entries, so a stored empty list differs from a missing section. Names are
// unescaped with UnescapeVarName, the reverse of what VarPairs writes.
void ReadVarSection(const SectionedText& text, std::u16string_view section, std::vector<SavedVar>* list,
                    std::uint32_t bit, SystemSaveData* r) {
  TextPairs pairs;
  if (!text.GetEntries(section, &pairs)) return;
  list->clear();
  for (const auto& [key, value] : pairs) {
    list->push_back(SavedVar{UnescapeVarName(WideToUtf8(key)), LeadingInt(value)});
  }
  r->presenceMask |= bit;
}

// Decodes into a local vector, so a section that fails to decode leaves the record's blob and bit
// alone. An empty blob sets no bit either, which matches WriteBlob removing the section for one.
void ReadBlobSection(const SectionedText& text, std::u16string_view section, std::vector<std::uint8_t>* blob,
                     std::uint32_t bit, SystemSaveData* r) {
  TextPairs pairs;
  if (!text.GetEntries(section, &pairs)) return;
  std::vector<std::uint8_t> bytes;
  if (DecodeHexBlob(pairs, &bytes) && !bytes.empty()) {
    *blob = std::move(bytes);
    r->presenceMask |= bit;
  }
}

// Hex digits the Data lines of a blob section hold, and its Size (0 when
// it has none).
void MeasureHexBlob(const TextPairs& pairs, std::uint64_t* size, std::uint64_t* digits) {
  *size = 0;
  *digits = 0;
  // Counts characters without checking that they are hex digits; whether the contents decode is
  // for DecodeHexBlob to tell. A key needs at least one character after "Data" to count.
  for (const auto& [key, value] : pairs) {
    if (SectionNameEquals(key, u"Size")) {
      *size = LeadingUnsigned(value);
    } else if (key.size() >= 5 && SectionNameEquals(key.substr(0, 4), u"Data")) {
      *digits += value.size();
    }
  }
}

// Whether the sections of a file in the form our writer leaves (UTF-16)
// end early, as a file cut short at a line end by a crash or a full disk
// does: its read flags are fewer than their Count, or a blob's Data lines hold
// fewer bytes than its Size. What is left of such a file reads as a valid save
// with its tail missing. Hand-written files (UTF-8) are read as they are.
// `bytes` are the file's bytes as read. A cut inside a line is not told here:
// the cut rule dropped that line, with the read flags or the blob it stood
// in, and the NUL rule took any list or blob that lost a line whole, so no
// list either shortened is left to count.
bool SystemTextEndsEarly(const std::vector<std::uint8_t>& bytes, const SectionedText& text,
                         const SystemSaveData& record, std::string* why) {
  // FF FE is the byte-order mark of UTF-16 little-endian, the sign of the written form. A file of
  // two bytes or fewer has nothing after the mark that could be missing.
  if (bytes.size() <= 2 || bytes[0] != 0xFF || bytes[1] != 0xFE) return false;
  TextPairs pairs;
  if (text.GetEntries(u"ReadFlags", &pairs)) {
    for (const auto& [key, value] : pairs) {
      if (!SectionNameEquals(key, u"Count")) continue;
      const std::uint64_t count = LeadingUnsigned(value);
      // A Count above the limit is left out, since ReadFirstPass loads no flags for it on purpose
      // and the comparison would tell nothing about a cut.
      if (count > 0 && count <= kMaxReadFlagCount && record.ReadFlags.size() < count) {
        *why = "既読の数が Count より少ない";
        return true;
      }
    }
  }
  for (std::u16string_view section : {u"Backlog", u"Gallery", u"VarSnapGlobal"}) {
    if (!text.GetEntries(section, &pairs)) continue;
    std::uint64_t size = 0, digits = 0;
    MeasureHexBlob(pairs, &size, &digits);
    // Two digits make a byte. With Size 3000 the writer leaves Data0 with 4000 digits and Data1
    // with 2000; if Data1 is gone, 4000 / 2 = 2000 is below 3000 and the file counts as cut. A
    // Size of 0 can never fail this test.
    if (size <= kMaxHexBlobSize && digits / 2 < size) {
      *why = WideToUtf8(section) + " の中身が Size より短い";
      return true;
    }
  }
  return false;
}

// The line of a text whose last line had no line end, as DropCutLastLine left it.
void LogCutLastLine(const CutLineDrop& cut, std::string_view path) {
  if (cut.line == 0) return;
  if (cut.kept) {
    DebugPrintf("[SystemSave] systemdata is cut short: its last line (line %zu) lost only its line end and is read "
                "whole path=\"%.*s\"\n",
                cut.line, static_cast<int>(path.size()), path.data());
    return;
  }
  std::string with;
  if (cut.section_lines > 0) {
    with = " with the " + std::to_string(cut.section_lines) + " line(s) of its read flags or blob from line " +
           std::to_string(cut.section_line) + ", which cannot be read without it";
  }
  DebugPrintf("[SystemSave] systemdata is cut short: its last line (line %zu) has no line end and may have lost its "
              "end, so it is dropped%s; the lines before are read path=\"%.*s\"\n",
              cut.line, with.c_str(), static_cast<int>(path.size()), path.data());
}

// Runs after ReadFirstPass on the same record and reads sections as lists of entries, because
// variable names are not known in advance and blob lines must be collected together.
void ReadSecondPass(const SectionedText& text, SystemSaveData* r) {
  TextPairs pairs;
  // Only fills in for a first pass that found no color or an empty one; if the key is repeated,
  // the last one wins.
  if (r->StyleColor.empty() && text.GetEntries(u"FontSettings", &pairs)) {
    for (const auto& [key, value] : pairs) {
      if (SectionNameEquals(key, u"StyleColor")) r->StyleColor = UnquoteIniValue(value);
    }
  }
  ReadVarSection(text, u"GameConfig", &r->GameConfigVars, HasGameConfig, r);
  ReadVarSection(text, u"PersistFlags", &r->PersistFlags, HasPersistFlags, r);
  ReadBlobSection(text, u"Backlog", &r->BacklogBlob, HasBacklog, r);
  ReadBlobSection(text, u"Gallery", &r->GalleryBlob, HasGallery, r);
  ReadBlobSection(text, u"VarSnapGlobal", &r->VarSnapBlob, HasVarSnapGlobal, r);
  if (text.GetEntries(u"Graphics", &pairs)) {
    bool found = false;
    for (const auto& [key, value] : pairs) {
      if (SectionNameEquals(key, u"VSync")) {
        // Any number other than 0 counts as on and is stored as 1.
        r->VSync = LeadingInt(value) != 0 ? 1 : 0;
        found = true;
      } else if (SectionNameEquals(key, u"GpuPreference")) {
        r->GpuPreference = ParseGpuPreference(UnquoteIniValue(value));
        found = true;
      } else if (SectionNameEquals(key, u"GpuAdapter")) {
        r->GpuAdapter = UnquoteIniValue(value);
        found = true;
      }
    }
    // One key is enough for the shared bit; the other two fields keep the values they had before.
    if (found) r->presenceMask |= HasGraphics;
  }
}

// Produces what ReadFirstPass expects: Count first, then numbered lines without a gap. 600 flags
// give Data0 and Data1 with 250 each and Data2 with 100; an empty list gives Count=0 alone.
TextPairs ReadFlagPairs(const std::vector<std::uint64_t>& flags) {
  TextPairs pairs;
  pairs.emplace_back(u"Count", IntText(static_cast<std::int64_t>(flags.size())));
  for (std::size_t start = 0, k = 0; start < flags.size(); start += kReadFlagsPerLine, ++k) {
    std::string line;
    const std::size_t end = std::min(flags.size(), start + kReadFlagsPerLine);
    for (std::size_t i = start; i < end; ++i) {
      char buffer[17];
      // Two 32-bit halves, the high one first and both padded to 8 digits, so each flag is exactly
      // 16 characters and the reader can split a line by position. The 17th byte is for the ending
      // NUL.
      std::snprintf(buffer, sizeof(buffer), "%08X%08X", static_cast<unsigned>(flags[i] >> 32),
                    static_cast<unsigned>(flags[i] & 0xFFFFFFFFu));
      line += buffer;
    }
    pairs.emplace_back(u"Data" + IntText(static_cast<std::int64_t>(k)), W(line));
  }
  return pairs;
}

TextPairs VarPairs(const std::vector<SavedVar>& vars) {
  TextPairs pairs;
  for (const SavedVar& var : vars) pairs.emplace_back(Utf8ToWide(EscapeVarName(var.name)), IntText(var.value));
  return pairs;
}

// An empty blob removes its section instead of storing Size=0. To clear a stored blob, a caller
// must therefore set its mask bit and pass an empty vector; without the bit the old section stays.
void WriteBlob(SectionedText* text, std::u16string_view section, const std::vector<std::uint8_t>& blob) {
  if (blob.empty()) {
    text->RemoveSection(section);
  } else {
    text->ReplaceEntries(section, EncodeHexBlob(blob));
  }
}

void LogOversizeText(std::string_view path, std::int64_t size) {
  // The path is a string_view, which need not end in NUL, so its length goes along as the
  // precision of %.*s.
  DebugPrintf("[SystemSave] systemdata is larger than %zu bytes (%lld); treated as unreadable path=\"%.*s\"\n",
              kSystemSaveMaxFileBytes, static_cast<long long>(size), static_cast<int>(path.size()), path.data());
}

}  // namespace

// Adds quotes only where the bare value could be misread: white space at an edge, a quote, or
// characters that can start a comment (';', '#', "//"). Quotes inside are not doubled, since
// UnquoteIniValue takes off just the outer pair: a"b is written as "a"b" and comes back as a"b. A
// value with quotes of its own around it gets a second pair and so keeps them.
std::u16string QuoteIniValue(std::u16string_view value) {
  if (value.empty()) return {};
  const bool edge_space = IsSpace(value.front()) || IsSpace(value.back());
  const bool special = value.find_first_of(u";#\"") != std::u16string_view::npos ||
                       value.find(u"//") != std::u16string_view::npos;
  if (!edge_space && !special) return std::u16string(value);
  return u"\"" + std::u16string(value) + u"\"";
}

std::u16string UnquoteIniValue(std::u16string_view value) {
  // The size check keeps a single quote character from being taken as both the opening and the
  // closing one.
  if (value.size() >= 2 && value.front() == u'"' && value.back() == u'"') {
    return std::u16string(value.substr(1, value.size() - 2));
  }
  return std::u16string(value);
}

namespace {

// Decides for both EscapedVarNameSize and EscapeVarName, so the two cannot disagree. The
// characters listed are those with a meaning in INI text, plus control bytes; a space needs
// escaping only at an edge. '%' must be among them, or a variable named "a%41" would come back as
// "aA". Bytes from 0x80 up pass unchanged, which leaves UTF-8 names readable in the file.
bool EscapesByte(std::string_view name, std::size_t i) {
  const unsigned char c = static_cast<unsigned char>(name[i]);
  const bool edge = (i == 0 || i + 1 == name.size()) && (c == ' ' || c == '\t');
  return edge || c < 0x20 || c == 0x7F || c == '"' || c == '#' || c == '%' || c == '/' || c == ';' || c == '=' ||
         c == '[' || c == ']';
}

}  // namespace

// Length of what EscapeVarName returns, without building it. An escaped byte grows from one
// character to three, hence the 2 added: " a=b" has 4 bytes, two of them escaped, and gives 8, the
// length of "%20a%3Db".
std::size_t EscapedVarNameSize(std::string_view name) {
  std::size_t size = name.size();
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (EscapesByte(name, i)) size += 2;
  }
  return size;
}

std::string EscapeVarName(std::string_view name) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(name[i]);
    if (EscapesByte(name, i)) {
      out += '%';
      // Two hex digits, high half first, the order in which UnescapeVarName reads them: '/'
      // becomes "%2F".
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

std::string UnescapeVarName(std::string_view key) {
  std::string out;
  for (std::size_t i = 0; i < key.size(); ++i) {
    // Both digits must lie inside the key. A '%' too near the end, or one not followed by two hex
    // digits, is copied as it stands, so "50%" stays "50%".
    if (key[i] == '%' && i + 2 < key.size()) {
      // The cast to unsigned char keeps a byte of 0x80 or above from being sign-extended on its
      // way to char16_t.
      const int hi = HexDigit(static_cast<unsigned char>(key[i + 1]));
      const int lo = HexDigit(static_cast<unsigned char>(key[i + 2]));
      if (hi >= 0 && lo >= 0) {
        out += static_cast<char>((hi << 4) | lo);
        // Together with the loop's own step this passes the whole sequence. The decoded character
        // is not examined again, so "%2541" becomes "%41" and not "A".
        i += 2;
        continue;
      }
    }
    out += key[i];
  }
  return out;
}

// Size comes first and is the number of bytes, not digits. A blob of 4500 bytes gives Size=4500,
// two lines of 4000 digits and Data2 with 1000.
TextPairs EncodeHexBlob(const std::vector<std::uint8_t>& blob) {
  static constexpr char16_t kHex[] = u"0123456789ABCDEF";
  TextPairs pairs;
  pairs.emplace_back(u"Size", IntText(static_cast<std::int64_t>(blob.size())));
  for (std::size_t start = 0, k = 0; start < blob.size(); start += kBlobBytesPerLine, ++k) {
    const std::size_t end = std::min(blob.size(), start + kBlobBytesPerLine);
    std::u16string line;
    line.reserve((end - start) * 2);
    for (std::size_t i = start; i < end; ++i) {
      line += kHex[blob[i] >> 4];
      line += kHex[blob[i] & 15];
    }
    pairs.emplace_back(u"Data" + IntText(static_cast<std::int64_t>(k)), std::move(line));
  }
  return pairs;
}

// All or nothing: the target is cleared at the start and filled only when the digits give exactly
// Size bytes, so after false it is empty, not partly filled.
bool DecodeHexBlob(const TextPairs& pairs, std::vector<std::uint8_t>* blob) {
  blob->clear();
  bool has_size = false;
  std::uint64_t size = 0;
  // Points into the strings of `pairs` to avoid copying long lines; the pointers are used only
  // within this call.
  std::vector<std::pair<std::int64_t, const std::u16string*>> lines;
  for (const auto& [key, value] : pairs) {
    if (SectionNameEquals(key, u"Size")) {
      has_size = true;
      size = LeadingUnsigned(value);
    } else if (key.size() >= 5 && SectionNameEquals(key.substr(0, 4), u"Data")) {
      lines.emplace_back(LeadingInt(std::u16string_view(key).substr(4)), &value);
    }
  }
  if (!has_size || size > kMaxHexBlobSize) return false;
  // Sorted by the number after "Data", not as text, so Data10 follows Data9 and the order of the
  // lines in the file does not matter. The stable sort keeps file order between equal numbers.
  std::stable_sort(lines.begin(), lines.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::uint8_t> bytes;
  for (const auto& [index, value] : lines) {
    const std::u16string& text = *value;
    // Digits are paired within one line; an odd digit at its end is not carried to the next line,
    // and the check against Size below shows whether bytes are missing.
    for (std::size_t i = 0; i + 1 < text.size(); i += 2) {
      const int hi = HexDigit(text[i]);
      const int lo = HexDigit(text[i + 1]);
      if (hi < 0 || lo < 0) return false;
      bytes.push_back(static_cast<std::uint8_t>((hi << 4) | lo));
      // Stops at the first byte too many, so memory use follows the declared Size and not the
      // length of the lines.
      if (bytes.size() > size) return false;
    }
  }
  if (bytes.size() != size) return false;
  *blob = std::move(bytes);
  return true;
}

// The mask decides what is written, not r.presenceMask, so a caller can save one section from a
// record that holds more. A set bit writes its fields as they stand, so those must hold the wanted
// values.
bool WriteSystemDataText(std::string_view path, const SystemSaveData& r, std::uint32_t mask) {
  SectionedText text;
  if (!text.LoadFile(path)) {
    // Never rebuild over a file that exists but could not be read whole.
    const std::int64_t size = GetFileSizeOf(path);
    if (size > static_cast<std::int64_t>(kSystemSaveMaxFileBytes)) {
      LogOversizeText(path, size);
      TellSystemSaveWriteRefused("今の systemdata が " + std::to_string(size) + " バイトで読めないので、作り直しません");
      return false;
    }
    // Only a file with contents stops the save here. With a size of 0 or less there is nothing to
    // lose, and the text is built from the beginning.
    if (size > 0) {
      TellSystemSaveWriteRefused("今の systemdata を読めないので、作り直しません");
      return false;
    }
  }
  auto set = [&](std::u16string_view section, std::u16string_view key, std::u16string_view value) {
    text.SetValue(section, key, value);
  };
  if (mask & HasSaveRoot) set(u"SystemSave", u"SaveRoot", SaveRootKindName(r.SaveRoot));
  if (mask & HasBrandName) set(u"SystemSave", u"BrandName", QuoteIniValue(r.BrandName));
  if (mask & HasGameName) set(u"SystemSave", u"GameName", QuoteIniValue(r.GameName));
  if (mask & HasSaveDataId) set(u"SystemSave", u"SaveDataID", QuoteIniValue(r.SaveDataID));
  if (mask & HasTargetMonitor) set(u"Display", u"TargetMonitorIndex", IntText(r.TargetMonitorIndex));
  if (mask & HasScreenMode) set(u"Display", u"ScreenMode", QuoteIniValue(r.ScreenMode));
  if (mask & HasWindowMode) set(u"Display", u"WindowMode", QuoteIniValue(r.WindowMode));
  if (mask & HasCubicStrength) set(u"Display", u"CubicStrength", RealText(r.CubicStrength));
  if (mask & HasLanczosLobes) set(u"Display", u"LanczosLobes", IntText(r.LanczosLobes));
  if (mask & HasMultiCore) set(u"Display", u"MultiCore", IntText(r.MultiCore));
  if (mask & HasCoreCount) set(u"Display", u"CoreCount", IntText(r.CoreCount));
  if (mask & HasRenderSize) {
    set(u"Display", u"RenderWidth", IntText(r.RenderWidth));
    set(u"Display", u"RenderHeight", IntText(r.RenderHeight));
  }
  if (mask & HasScaleMode) set(u"Display", u"ScaleMode", IntText(r.ScaleMode));
  if (mask & HasContentAspectMode) set(u"Display", u"ContentAspectMode", IntText(r.ContentAspectMode));
  if (mask & HasMenuBarMode) set(u"Display", u"MenuBarMode", QuoteIniValue(r.MenuBarMode));
  if (mask & HasStartupDialog) set(u"Startup", u"StartupDialog", r.StartupDialog ? u"ON" : u"OFF");
  if (mask & HasFps) set(u"Window", u"FPS", IntText(r.FPS));
  if (mask & HasTopMost) set(u"Window", u"TopMost", IntText(r.TopMost));
  // Both keys go out under one bit, because ReadFirstPass accepts the size only as a pair; the
  // five rectangle keys below follow the same rule.
  if (mask & HasClientSize) {
    set(u"Window", u"ClientWidth", IntText(r.ClientWidth));
    set(u"Window", u"ClientHeight", IntText(r.ClientHeight));
  }
  if (mask & HasWindowRect) {
    set(u"Window", u"RectValid", IntText(r.RectValid));
    set(u"Window", u"RectLeft", IntText(r.RectLeft));
    set(u"Window", u"RectTop", IntText(r.RectTop));
    set(u"Window", u"RectRight", IntText(r.RectRight));
    set(u"Window", u"RectBottom", IntText(r.RectBottom));
  }
  if (mask & HasSaveRedirect) set(u"SaveRedirect", u"Path", QuoteIniValue(r.SaveRedirectPath));
  // The seven font keys share one bit and are written together, so a caller that changes one of
  // them must have the other six filled in the record first.
  if (mask & HasFontSettings) {
    set(u"FontSettings", u"FontFamily", QuoteIniValue(r.FontFamily));
    set(u"FontSettings", u"Quality", IntText(r.Quality));
    set(u"FontSettings", u"Bold", IntText(r.Bold));
    set(u"FontSettings", u"DropShadow", IntText(r.DropShadow));
    set(u"FontSettings", u"Outline", IntText(r.Outline));
    set(u"FontSettings", u"OutlineEmphasis", IntText(r.OutlineEmphasis));
    set(u"FontSettings", u"StyleColor", QuoteIniValue(r.StyleColor));
  }
  // Lists and blobs replace the entries of their section instead of setting single keys. A shorter
  // blob has fewer Data lines than the one before it, and a line left over would push it past its
  // Size, so DecodeHexBlob would refuse it.
  if (mask & HasReadFlags) text.ReplaceEntries(u"ReadFlags", ReadFlagPairs(r.ReadFlags));
  if (mask & HasGameConfig) text.ReplaceEntries(u"GameConfig", VarPairs(r.GameConfigVars));
  if (mask & HasPersistFlags) text.ReplaceEntries(u"PersistFlags", VarPairs(r.PersistFlags));
  if (mask & HasBacklog) WriteBlob(&text, u"Backlog", r.BacklogBlob);
  if (mask & HasGallery) WriteBlob(&text, u"Gallery", r.GalleryBlob);
  if (mask & HasVarSnapGlobal) WriteBlob(&text, u"VarSnapGlobal", r.VarSnapBlob);
  if (mask & HasGraphics) {
    set(u"Graphics", u"VSync", r.VSync ? u"1" : u"0");
    set(u"Graphics", u"GpuPreference", GpuPreferenceName(r.GpuPreference));
    set(u"Graphics", u"GpuAdapter", QuoteIniValue(r.GpuAdapter));
  }
  return text.WriteFile(path);
}

// Builds a local record and moves it to *out only at the end, so a false result leaves the
// caller's record unchanged. The damage checks come first because both passes would otherwise take
// damaged text for values.
bool ReadSystemDataText(std::string_view path, SystemSaveData* out) {
  SystemSaveData record;
  record.Reset();
  // Both passes and the writer share one size limit, so no pass sees a file
  // that another would cut short.
  const std::int64_t size = GetFileSizeOf(path);
  if (size > static_cast<std::int64_t>(kSystemSaveMaxFileBytes)) {
    LogOversizeText(path, size);
    return false;
  }
  std::vector<std::uint8_t> bytes;
  if (!ReadSystemSaveFileBytes(path, &bytes)) return false;
  if (IsNulDamagedText(bytes)) {
    // Zeroed blocks (the byte-order mark among them when the first went):
    // damaged as a whole, so the caller keeps it aside and tries the backups.
    const auto first = std::find(bytes.begin(), bytes.end(), std::uint8_t{0}) - bytes.begin();
    DebugPrintf("[SystemSave] systemdata holds NUL bytes and is no UTF-16 text (%zu bytes, the first NUL at %td); "
                "treated as damaged path=\"%.*s\"\n",
                bytes.size(), first, static_cast<int>(path.size()), path.data());
    return false;
  }
  // A last line cut short loses its line alone (or its list or blob), as a
  // zeroed tail does: the lines before it are read and the next write is
  // whole.
  std::vector<std::uint8_t> kept = bytes;
  // Lines are dropped from the copy; `bytes` stays as read, because SystemTextEndsEarly below
  // judges the form of the file by its first two bytes.
  LogCutLastLine(DropCutLastLine(&kept), path);
  const NulLineDrop drop = DropLinesHoldingNul(&kept);
  if (drop.nul_lines > 0) {
    // A zeroed stretch inside a UTF-16 file: only its lines are lost, with
    // those that cannot be read without them.
    DebugPrintf("[SystemSave] systemdata drops %zu line(s) holding NUL characters (the first is line %zu); the "
                "other lines are read path=\"%.*s\"\n",
                drop.nul_lines, drop.first_nul_line, static_cast<int>(path.size()), path.data());
  }
  if (drop.orphaned_lines > 0) {
    DebugPrintf("[SystemSave] systemdata drops %zu more line(s) that cannot be read without those: a section whose "
                "header may have gone with them, or read flags or a blob that lost a line (the first is line %zu); "
                "no section reads them path=\"%.*s\"\n",
                drop.orphaned_lines, drop.first_orphaned_line, static_cast<int>(path.size()), path.data());
  }
  IniDocument doc;
  if (!doc.LoadBytes(std::string_view(reinterpret_cast<const char*>(kept.data()), kept.size()))) return false;
  ReadFirstPass(FirstPass(doc), &record);
  SectionedText text;
  const bool second_pass = text.LoadFile(path);
  if (!second_pass && size > 0) return false;  // the sections must not be lost silently
  if (second_pass) ReadSecondPass(text, &record);
  std::string why;
  // Has to follow ReadFirstPass, since it compares the stored Count with the flags that pass put
  // into the record.
  if (second_pass && SystemTextEndsEarly(bytes, text, record, &why)) {
    // Read as damaged, like a file that does not decode: the caller keeps
    // the copy aside and tries the backups.
    DebugPrintf("[SystemSave] systemdata text ends early (%s); treated as damaged path=\"%.*s\"\n", why.c_str(),
                static_cast<int>(path.size()), path.data());
    return false;
  }
  *out = std::move(record);
  return true;
}

}  // namespace torvex

namespace torvex {
namespace {

// One key of the older file, read as the private-profile readers do: the
// last value of the first section, outer quotes removed, at most 255 units.
std::u16string LegacyText(const IniDocument& doc, std::u16string_view section, std::u16string_view key,
                          std::u16string_view fallback) {
  // The fallback is used only when the key has no value at all in the file; a value that is
  // present but empty is returned empty.
  const std::vector<std::u16string> values = doc.GetValues(section, key);
  if (values.empty()) return std::u16string(fallback);
  std::u16string text = UnquoteIniValue(values.back());
  if (text.size() > 255) text.resize(255);
  return text;
}

std::u16string LegacyInt(const IniDocument& doc, std::u16string_view section, std::u16string_view key,
                         std::int32_t fallback) {
  const std::vector<std::u16string> values = doc.GetValues(section, key);
  // Returns the number as text again, which also cleans up its form: "07abc" is copied as "7".
  return IntText(values.empty() ? fallback : LeadingInt(UnquoteIniValue(values.back())));
}

}  // namespace

// Returns true only when each of the seven keys was written. Keys missing from the older file are
// written with their defaults, so the target does not depend on which keys the source had.
bool CopyLegacyDisplaySettings(std::string_view from, std::string_view to) {
  IniDocument doc;
  doc.LoadFile(from);  // a missing file gives every default
  // Read with an empty fallback so that a missing key and an empty value both lead to the default
  // in the table, written as "0.80".
  const std::u16string cubic_text = LegacyText(doc, u"Display", u"CubicStrength", u"");
  // The table holds finished texts, so reading the older file is over before the first write to
  // the new one.
  const struct {
    const char* section;
    const char* key;
    std::u16string value;
  } keys[] = {
      {"Display", "TargetMonitorIndex", LegacyInt(doc, u"Display", u"TargetMonitorIndex", 0)},
      {"Display", "ScreenMode", LegacyText(doc, u"Display", u"ScreenMode", u"FALSE")},
      {"Display", "WindowMode", LegacyText(doc, u"Display", u"WindowMode", u"Linear")},
      {"Display", "CubicStrength", RealText(cubic_text.empty() ? 0.8f : LeadingReal(cubic_text))},
      {"Display", "MultiCore", LegacyInt(doc, u"Display", u"MultiCore", 1)},
      {"Display", "CoreCount", LegacyInt(doc, u"Display", u"CoreCount", 2)},
      {"Startup", "StartupDialog", LegacyText(doc, u"Startup", u"StartupDialog", u"ON")},
  };
  bool ok = false;
  for (const auto& entry : keys) {
    ok = WriteIniString(to, entry.section, entry.key, WideToUtf8(entry.value));
    // Stops at the first failure; keys written before it stay in the target.
    if (!ok) break;
  }
  // The writes above went to the file directly, not through the system save record, so a cached
  // record may be out of date. This runs after a failure too, since some keys may already have
  // been written by then.
  InvalidateSystemSaveCache(true);
  return ok;
}

}  // namespace torvex
