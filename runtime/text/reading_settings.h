// The reading aids: read-line colour, emphasis tags, text scale, reading
// lines aloud and the colour-vision filter, in one process-wide record that
// the script object "Reading" and the config.* variables change. Every
// setting change but emphasis and the current-line flag is announced through
// `onChange`. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/bind/builtin_value.h"

namespace torvex {

struct EmphasisTag {
  std::string name;          ///< 1..16 of a-z, 0-9, "_"; a letter first
  std::uint32_t color = 0;   ///< 0xRRGGBB
};

class ReadingSettings final {
 public:
  enum class Change { ReadColor = 0, TextScale = 1, Speech = 2, ColorVision = 3 };

  static constexpr std::uint32_t kDefaultEmphasisColor = 0xE5402C;
  static constexpr int kTextScalePercents[4] = {90, 100, 115, 130};

  bool readColorEnabled = true;
  std::int32_t readColorKind = 0;
  std::vector<std::uint32_t> readColorPresets;
  bool currentLineRead = false;
  std::vector<EmphasisTag> emphasisTags;
  std::int32_t textScale = 1;
  bool speech = false;
  std::int32_t speechRate = 2;
  bool speechSkipVoiced = true;
  std::int32_t colorVision = 0;
  std::int32_t fxFlash = 100;  ///< config.fxFlash, percent
  std::int32_t fxShake = 100;  ///< config.fxShake, percent
  std::function<void(Change)> onChange;

  static ReadingSettings& Instance();
  /// Back to the initial values, keeping `onChange` (tests).
  void ResetForTest();

  std::uint32_t CurrentReadColor() const;
  void SetReadColorEnabled(bool on);
  void SetReadColorKind(int index);
  /// Colour texts that parse, in order; none (or no argument) restores the
  /// initial list. Always notifies.
  void SetReadColorPresets(const std::vector<std::string>& colors);
  void SetTextScale(int step);
  void SetSpeech(bool on);
  void SetSpeechRate(int step);
  void SetSpeechSkipVoiced(bool on);
  void SetColorVision(int type);
  void SetCurrentLineRead(bool read) { currentLineRead = read; }

  bool FindEmphasisTag(std::string_view name, std::uint32_t* color) const;
  /// False for a bad or reserved name, or a 17th tag.
  bool SetEmphasisTag(std::string_view name, std::uint32_t color);
  void SetEmphasisColor(std::uint32_t color) { SetEmphasisTag("em", color); }
  std::string ApplyEmphasisTags(std::string_view text) const;

  /// "#RRGGBB", "RRGGBB" or "#AARRGGBB" (alpha ignored) into 0xRRGGBB.
  static bool ParseHexColor(std::string_view text, std::uint32_t* color);
  /// "#" and six upper-case hex digits of the low 24 bits.
  static std::string FormatHexColor(std::uint32_t color);

  void ExportToVars(std::map<std::string, std::int32_t>* vars) const;
  /// `name` without "config."; false for a name that is not a reading aid.
  bool SetFromVar(std::string_view name, std::int32_t value);
  bool GetVar(std::string_view name, std::int32_t* value) const;

 private:
  ReadingSettings();
  void Notify(Change change) const {
    if (onChange) onChange(change);
  }
};

/// Every "<name>" and "</name>" of the tags turned into colour tags
/// (ASCII letters matched in any case).
std::string ReplaceEmphasisTags(std::string_view text, const std::vector<EmphasisTag>& tags);

/// Hands the filter type to the render core and logs it.
void ApplyColorVisionMode(int type);
/// Reads a message line aloud when speech is on (the newest line wins).
void SpeakMessageLine(const std::string& name, const std::string& text, bool voiced, bool skipping);
bool IsReadingAloud();
void StopReadingAloud();

bool IsReadingObjectName(std::string_view object);
/// The binder of the object "Reading"; false when not handled.
bool CallReadingMethod(std::string_view object, std::string_view method, const BuiltinArgs& args,
                       BuiltinValue* result);

}  // namespace torvex
