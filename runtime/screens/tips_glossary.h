// The tips glossary: words that the story explains, defined by system scripts
// (normally the data script "system/TipsData", run on first use), unlocked by
// "<tip=id>" tags, the scenario command `tips` or `Tips.unlock`. A word is
// unlocked while the persistent system flag "tips." + id is not 0, so it can
// be unlocked before (or without) being defined. Main thread only.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "runtime/bind/builtin_value.h"

namespace torvex {

struct TipEntry {
  std::string id;
  std::string title;
  std::string reading;
  std::string text;  ///< with real line breaks
};

class TipsData final {
 public:
  /// Adds the word or replaces the texts of the one with that id (its index
  /// stays); "\n" pairs in `text` become line breaks. Ignored for an empty id.
  void Define(const std::string& id, const std::string& title, const std::string& reading,
              const std::string& text);
  /// The index of the word, -1 when it is not defined.
  int FindIndex(std::string_view id) const;
  /// Sets the word's flag; shows the notice when notices are on and the word
  /// is defined. False when the id is empty or the word was unlocked already.
  bool Unlock(const std::string& id);
  /// Runs the data script once per run (until Reload).
  void EnsureLoaded();
  /// Empties the list and runs the data script again; the number of words.
  int Reload();

  std::vector<TipEntry> entries;
  bool loaded = false;
  bool notify = true;
  std::string tagColor = "#FFD45A";
};

/// The process-wide glossary.
TipsData& GetTipsData();
/// GetTipsData().Unlock(id) (the scenario command's step).
bool UnlockTip(const std::string& id);
/// False for an empty id; else whether the flag "tips." + id is not 0.
bool IsTipUnlocked(std::string_view id);
/// Turns each "<tip=id>" .. "</tip>" span into "<color=tagColor>" ..
/// "</color>", unlocking each id met; unclosed spans are closed at the end,
/// stray closing tags dropped.
std::string ExpandTipTags(TipsData& tips, std::string_view text);
/// Breaks a text into lines of at most `width` full-width characters (two
/// units each; ASCII one unit), keeping closing punctuation and small kana on
/// the line and moving a cut ASCII word whole. Never splits a UTF-8 sequence.
/// At least one line.
std::vector<std::string> WrapTipText(std::string_view text, int width);

/// The text with each backslash + "n" pair turned into a line break (the
/// definitions' texts); any other backslash stays.
std::string LineBreaksFromEscapes(std::string_view text);

/// The script object `Tips`; false for another object or an unknown method.
bool CallTipsMethod(std::string_view object, std::string_view method, const BuiltinArgs& args,
                    BuiltinValue* result);

}  // namespace torvex
