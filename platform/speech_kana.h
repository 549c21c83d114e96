// The kana reading of Japanese text, for the Japanese speech voice: kanji
// and kana words become the katakana of how they are pronounced (the particle
// は as ワ), a number with the counter 月 or 日 its counter reading (4月1日 as
// シガツツイタチ), a kanji the analyser does not know the kanji dictionary's
// reading, or nothing when it has none; marks and other words without a
// reading stay as written. Safe to call from any thread.
#pragma once

#include <string>
#include <string_view>

namespace torvex {

/// The reading of UTF-8 text; false (and `kana` untouched) when the
/// morphological analyser or its dictionary is not there.
bool JapaneseKanaReading(std::string_view utf8, std::string* kana);

}  // namespace torvex
