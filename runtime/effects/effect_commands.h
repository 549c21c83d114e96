// The filter and cut-in command family: one argument record with its
// readers, the shared colour and number-list parsers, and the entry that
// runs the filter, cut-in and split cut-in commands.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace torvex {

/// The words of one command: key=value options (keys lower-cased, may
/// repeat; readers take the first) and the other words in order.
struct CommandArgs {
  std::vector<std::string> keys;
  std::vector<std::string> values;
  std::vector<std::string> positional;

  /// Index of the first option with `key`, or -1.
  int FindKey(std::string_view key) const;
  /// Positional word i, or an empty text.
  std::string Positional(std::size_t i) const;
  /// Positional word i as a slot number cut towards zero ("all" gives 0
  /// when allowed); true with `*slot` untouched when there is no word i.
  bool ReadSlot(std::size_t i, int* slot, bool allowAll) const;
  /// The option as a number text of 1 to 32 bytes, not NaN.
  bool ReadNumber(std::string_view key, double* out) const;
  /// Present with "1", "true", "on", "yes" or an empty value.
  bool ReadFlag(std::string_view key) const;
  /// Option "ease": 0 linear, 1 in, 2 out, 3 in-out; `fallback` when absent or empty.
  unsigned ReadEase(unsigned fallback) const;
  /// The option's colour as 0..1 components; false (outputs untouched) when missing or bad.
  bool ReadColor(std::string_view key, float* red, float* green, float* blue) const;

  bool Has(std::string_view key) const { return FindKey(key) >= 0; }
  /// The option as a number text read completely (inf and nan included);
  /// 0 for text that is not a number, `fallback` when absent.
  double GetFloat(std::string_view key, double fallback) const;
  /// The option's leading decimal integer (0 without one); `fallback` when absent.
  int GetInt(std::string_view key, int fallback) const;
  /// "1", "true" and "on" (any case) are true, any other value false.
  bool GetBool(std::string_view key, bool fallback) const;
  /// The option's value, or `fallback`, lower-cased.
  std::string GetLower(std::string_view key, std::string_view fallback) const;
};

/// A number text read completely: blanks around, an optional sign, decimal
/// digits with an optional point, fraction and exponent, or the words inf,
/// infinity and nan in any case.
bool ReadNumberText(std::string_view text, double* out);
/// Words holding '=' after a key made only of letters and '_' become
/// options; every other word is positional.
CommandArgs ParseCommandOptions(const std::vector<std::string>& words);

/// Words with "=" after their first byte become options, the others
/// positional words; empty words are dropped.
CommandArgs ParseEffectCommandArgs(const std::vector<std::string>& words);
/// "white", "black", "red", or six hex digits after an optional "#" or "0x".
bool ParseColorText(std::string_view text, std::uint32_t* rgb);
/// Up to `n` comma-separated numbers in -100000..100000 (cut towards zero);
/// the count read, or -1 for any bad item.
int ParseIntList(std::string_view text, int n, std::vector<int>* out);

/// 0 none, 1 fade, 2..5 slides left, right, up, down, 6 along a vector;
/// -1 for any other word.
int ParseCutinTransition(std::string_view text);
/// A number text of 1 to 32 bytes that reads completely and is not NaN.
bool ParseLineWidth(std::string_view text, double* out);

/// True for "filter", "filter_clear", "cutin", "cutin_clear", "cutin_split".
bool IsEffectCommand(std::string_view name);
/// Runs one family command at steady-clock time `nowMs`; `instant` puts the
/// end state in place at once. The reply goes to `*text`, the time to wait
/// (0: none) to `*waitMs`. A refused command changes nothing.
bool RunEffectCommand(std::string_view name, const std::vector<std::string>& words, std::string* text, int* waitMs,
                      double nowMs, bool instant);
/// Steady-clock milliseconds, the time the family's commands run at.
double EffectCommandNowMs();
/// True while scene fast-forward or skip mode is on or the player turned the
/// game animations off: the commands then put their end state in place.
bool EffectCommandsInstant();
/// Ends every running filter and cut-in transition at once.
void FinishFiltersAndCutins(double nowMs);

/// "scene", "screen", "bg", "sprite", "chara", "cg", "cutin"; "scene" for others.
const char* FilterTargetName(int kind);

}  // namespace torvex
