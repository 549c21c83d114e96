// The kana reading of Japanese text, for the Japanese speech voice: kanji
// and kana words become the katakana of how they are pronounced (the particle
// は as ワ), marks and words without a reading stay as written. Safe to call
// from any thread.
#pragma once

#include <string>
#include <string_view>

namespace torvex {

/// The reading of UTF-8 text; false (and `kana` untouched) when the
/// morphological analyser or its dictionary is not there.
bool JapaneseKanaReading(std::string_view utf8, std::string* kana);

}  // namespace torvex
