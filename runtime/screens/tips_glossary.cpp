/*
 * Keeps the glossary's words in one process-wide list and their unlocked state in persistent flags
 * looked up by id. Story text passes through ExpandTipTags, which unlocks each id it meets; Unlock
 * loads the definitions on demand by running the data script, and that script comes back through
 * CallTipsMethod to Define. Script methods address words by index into the list, while the flags
 * work for ids that have no entry. WrapTipText lays out a word's text for the line methods.
 */
#include "runtime/screens/tips_glossary.h"

#include <algorithm>
#include <array>

#include "platform/debug_output.h"
#include "runtime/api/host/notifications.h"
#include "runtime/core/localization.h"
#include "runtime/script/system_script_persist.h"

namespace torvex {
namespace {

constexpr std::string_view kTipFlagPrefix = "tips.";

std::string TipFlagName(std::string_view id) { return std::string(kTipFlagPrefix) + std::string(id); }

// The length of the character at `text[i]` from its lead byte; a sequence
// cut by the end of the text or by a byte that does not continue it counts
// as a single byte, so malformed input never swallows a line break.
std::size_t Utf8CharLength(std::string_view text, std::size_t i) {
  const auto lead = static_cast<unsigned char>(text[i]);
  const std::size_t n = lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  if (i + n > text.size()) return 1;
  for (std::size_t k = 1; k < n; ++k) {
    if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return 1;
  }
  return n;
}

// Characters that never start a line: closing punctuation and small kana.
constexpr std::array<std::string_view, 51> kNoBreakStart = {
    "、", "。", "，", "．", "・", "：", "；", "？", "！", "ー", "…", "‥", "）", "」", "』", "】", "〕",
    "〉", "》", "’", "”", "～", "ぁ", "ぃ", "ぅ", "ぇ", "ぉ", "っ", "ゃ", "ゅ", "ょ", "ゎ", "ァ", "ィ",
    "ゥ", "ェ", "ォ", "ッ", "ャ", "ュ", "ョ", "ヮ", ",",  ".",  "!",  "?",  ")",  "]",  "}",  ":",  ";"};

bool IsNoBreakStart(std::string_view ch) {
  return std::find(kNoBreakStart.begin(), kNoBreakStart.end(), ch) != kNoBreakStart.end();
}

bool IsTipWordChar(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

}  // namespace

std::string LineBreaksFromEscapes(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
      out.push_back('\n');
      ++i;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

void TipsData::Define(const std::string& id, const std::string& title, const std::string& reading,
                      const std::string& text) {
  if (id.empty()) return;
  TipEntry entry{id, title, reading, LineBreaksFromEscapes(text)};
  const int index = FindIndex(id);
  if (index >= 0) {
    entries[static_cast<std::size_t>(index)] = std::move(entry);
  } else {
    entries.push_back(std::move(entry));
  }
}

int TipsData::FindIndex(std::string_view id) const {
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (entries[i].id == id) return static_cast<int>(i);
  }
  return -1;
}

void TipsData::EnsureLoaded() {
  if (loaded) return;
  // Set before the script runs: a call such as Tips.count or Tips.unlock inside the script comes
  // back here and must not start it a second time. It also stays set after a failed read, so the
  // file is not tried again until Reload.
  loaded = true;
  if (!RunScriptFile("system/TipsData")) {
    DebugOut("[TIPS] system/TipsData を読めませんでした（言葉は Tips.define で登録できます）\n");
  }
}

int TipsData::Reload() {
  // Drops the definitions alone; notify, tagColor and the persistent unlock flags stay as they
  // are.
  entries.clear();
  loaded = false;
  EnsureLoaded();
  return static_cast<int>(entries.size());
}

bool TipsData::Unlock(const std::string& id) {
  if (id.empty() || IsTipUnlocked(id)) return false;
  EnsureLoaded();
  // The flag is written before the word is looked up, so an undefined id is unlocked too and just
  // shows no notice.
  ApplyPersistFlagCommand("setsysflag", TipFlagName(id).c_str(), 1);
  const int index = FindIndex(id);
  if (!notify || index < 0) return true;
  std::string text = Localize("tips.notify", "TIPS「%s」を記録しました");
  const std::size_t at = text.find("%s");
  if (text.size() > 1 && at != std::string::npos) {
    // The title is spliced in as plain text, not passed to a formatter, so a percent sign in it
    // has no effect.
    text.replace(at, 2, entries[static_cast<std::size_t>(index)].title);
  }
  ShowNotify(text);
  return true;
}

TipsData& GetTipsData() {
  static TipsData data;
  return data;
}

bool UnlockTip(const std::string& id) { return GetTipsData().Unlock(id); }

bool IsTipUnlocked(std::string_view id) {
  return !id.empty() && GetScriptSysFlag(TipFlagName(id).c_str()) != 0;
}

std::string ExpandTipTags(TipsData& tips, std::string_view text) {
  constexpr std::string_view kOpen = "<tip=";
  constexpr std::string_view kClose = "</tip>";
  // Text without an opening tag leaves early, so showing it does not run the data script.
  if (text.size() < kOpen.size() || text.find(kOpen) == std::string_view::npos) return std::string(text);
  tips.EnsureLoaded();
  std::string out;
  out.reserve(text.size() + 16);
  int open = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    if (text.compare(i, kOpen.size(), kOpen) == 0) {
      const std::size_t gt = text.find('>', i + kOpen.size());
      // An opening tag with no closing bracket is no tag: the code falls through and copies it
      // byte by byte.
      if (gt != std::string_view::npos) {
        const std::string id(text.substr(i + kOpen.size(), gt - i - kOpen.size()));
        // An undefined id is logged, but it is still unlocked and coloured.
        if (tips.FindIndex(id) < 0) DebugOut("[TIPS] 登録されていない言葉: " + id + "\n");
        tips.Unlock(id);
        out += "<color=" + tips.tagColor + ">";
        ++open;
        i = gt + 1;
        continue;
      }
    } else if (text.compare(i, kClose.size(), kClose) == 0) {
      i += kClose.size();
      if (open > 0) {
        out += "</color>";
        --open;
      }
      continue;
    }
    out.push_back(text[i]);
    ++i;
  }
  // Spans can nest, so open counts them and each one left over gets its own closing tag.
  for (; open > 0; --open) out += "</color>";
  return out;
}

std::vector<std::string> WrapTipText(std::string_view text, int width) {
  // The clamp keeps the doubling from overflowing int, and its lower end gives a budget of 2, so
  // one full-width character still fits on a line by itself.
  const int budget = 2 * std::clamp(width, 1, 100000);
  std::vector<std::string> lines;
  std::string line;
  int count = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] == '\n') {
      lines.push_back(std::move(line));
      // A moved-from string has an unspecified value, so it is cleared before it is used again.
      line.clear();
      count = 0;
      ++i;
      continue;
    }
    if (text[i] == '\r') {
      ++i;
      continue;
    }
    const std::size_t n = Utf8CharLength(text, i);
    const std::string_view ch = text.substr(i, n);
    const int units = n == 1 ? 1 : 2;
    // A character that may not start a line is appended even past the budget, so such a line can
    // run over; the next ordinary character then breaks it.
    if (!line.empty() && count + units > budget && !IsNoBreakStart(ch)) {
      std::size_t run = 0;
      if (n == 1 && IsTipWordChar(ch[0])) {
        while (run < line.size() && IsTipWordChar(line[line.size() - 1 - run])) ++run;
      }
      // Width 5 gives a budget of 10: in "abc defghijk" the j is one unit too many, so the run of
      // 6 moves down, "abc " is stored and count restarts at 6. When the run fills the whole line
      // there is no earlier place to break, and the word is cut here.
      if (run > 0 && run < line.size()) {
        std::string moved = line.substr(line.size() - run);
        line.resize(line.size() - run);
        lines.push_back(std::move(line));
        line = std::move(moved);
        count = static_cast<int>(run);
      } else {
        lines.push_back(std::move(line));
        line.clear();
        count = 0;
      }
    }
    line.append(ch);
    count += units;
    i += n;
  }
  // A final line break adds no empty line, while two in a row inside the text do give one.
  if (!line.empty()) lines.push_back(std::move(line));
  if (lines.empty()) lines.emplace_back();
  return lines;
}

// ---- the script object Tips ----

namespace {

using Args = BuiltinArgs;

TipsData& Glossary() { return GetTipsData(); }

// A missing argument reads as -1 and so gives null. The pointer goes into the entries vector, so
// it must not be held across Define or Reload.
const TipEntry* TipAt(const Args& a, std::size_t i) {
  const int index = BuiltinArgInt(a, i, -1);
  if (index < 0 || static_cast<std::size_t>(index) >= Glossary().entries.size()) return nullptr;
  return &Glossary().entries[static_cast<std::size_t>(index)];
}

BuiltinValue TipNumber(double n) { return BuiltinValue::Number(n); }

// Accepts up to 16 letters, digits and # signs, so the value cannot close or extend the tag that
// ExpandTipTags builds from it. A refused value leaves the old colour, and the script gets 1
// either way.
void SetTagColorRow(const Args& a, BuiltinValue* r) {
  *r = TipNumber(1);
  const std::string colour = BuiltinArgText(a, 0);
  if (colour.empty() || colour.size() > 16) return;
  for (char c : colour) {
    if (c != '#' && !IsTipWordChar(c)) return;
  }
  Glossary().tagColor = colour;
}

void TipUnlockedCountRow(const Args&, BuiltinValue* r) {
  int n = 0;
  for (const TipEntry& e : Glossary().entries) n += IsTipUnlocked(e.id) ? 1 : 0;
  *r = TipNumber(n);
}

void TipLineCountRow(const Args& a, BuiltinValue* r) {
  const TipEntry* e = TipAt(a, 0);
  *r = TipNumber(e == nullptr ? 0 : static_cast<double>(WrapTipText(e->text, BuiltinArgInt(a, 1, 30)).size()));
}

// The text is wrapped again on each call, and the width must match the one given to lineCount for
// the line numbers to agree. A bad word or line index gives empty text.
void TipLineRow(const Args& a, BuiltinValue* r) {
  const TipEntry* e = TipAt(a, 0);
  const int n = BuiltinArgInt(a, 1, 0);
  std::string line;
  if (e != nullptr && n >= 0) {
    const std::vector<std::string> lines = WrapTipText(e->text, BuiltinArgInt(a, 2, 30));
    if (static_cast<std::size_t>(n) < lines.size()) line = lines[static_cast<std::size_t>(n)];
  }
  *r = BuiltinValue::Text(std::move(line));
}

template <std::string TipEntry::*Field>
void TipFieldRow(const Args& a, BuiltinValue* r) {
  const TipEntry* e = TipAt(a, 0);
  *r = BuiltinValue::Text(e == nullptr ? std::string() : e->*Field);
}

// Methods that work without running the data script first.
void TipDefineRow(const Args& a, BuiltinValue* r) {
  Glossary().Define(BuiltinArgText(a, 0), BuiltinArgText(a, 1), BuiltinArgText(a, 2), BuiltinArgText(a, 3));
  *r = TipNumber(1);
}
void TipReloadRow(const Args&, BuiltinValue* r) { *r = TipNumber(Glossary().Reload()); }

// The data script itself calls define, and reload runs the script on its own; loading first could
// run it twice for one reload.
constexpr std::array<BuiltinMethod, 2> kTipRowsBeforeLoad = {{{"define", &TipDefineRow}, {"reload", &TipReloadRow}}};

constexpr std::array<BuiltinMethod, 12> kTipRowsAfterLoad = {{
    {"count", [](const Args&, BuiltinValue* r) { *r = TipNumber(static_cast<double>(Glossary().entries.size())); }},
    {"unlockedCount", &TipUnlockedCountRow},
    {"unlock", [](const Args& a, BuiltinValue* r) { *r = TipNumber(Glossary().Unlock(BuiltinArgText(a, 0)) ? 1 : 0); }},
    {"setNotify",
     [](const Args& a, BuiltinValue* r) {
       Glossary().notify = BuiltinArgInt(a, 0, 1) != 0;
       *r = TipNumber(1);
     }},
    {"setTagColor", &SetTagColorRow},
    {"id", &TipFieldRow<&TipEntry::id>},
    {"title", &TipFieldRow<&TipEntry::title>},
    {"reading", &TipFieldRow<&TipEntry::reading>},
    {"isUnlocked",
     [](const Args& a, BuiltinValue* r) {
       const TipEntry* e = TipAt(a, 0);
       *r = TipNumber(e != nullptr && IsTipUnlocked(e->id) ? 1 : 0);
     }},
    {"lineCount", &TipLineCountRow},
    {"line", &TipLineRow},
    {"isUnlockedId", [](const Args& a, BuiltinValue* r) { *r = TipNumber(IsTipUnlocked(BuiltinArgText(a, 0)) ? 1 : 0); }},
}};

}  // namespace

bool CallTipsMethod(std::string_view object, std::string_view method, const BuiltinArgs& args,
                    BuiltinValue* result) {
  if (object != "Tips") return false;
  if (RunBuiltinMethods(kTipRowsBeforeLoad, method, args, result)) return true;
  // The name is checked before loading, so an unknown method does not run the data script.
  const bool known = std::any_of(kTipRowsAfterLoad.begin(), kTipRowsAfterLoad.end(),
                                 [&](const BuiltinMethod& row) { return row.name == method; });
  if (!known) return false;
  Glossary().EnsureLoaded();
  return RunBuiltinMethods(kTipRowsAfterLoad, method, args, result);
}

}  // namespace torvex
