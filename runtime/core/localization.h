// The localisation table: texts per language, looked up by key.
#pragma once

#include <map>
#include <mutex>
#include <string>
#include <string_view>

namespace torvex {

/// Language names are normalised (trimmed, A-Z lower-cased). Thread-safe.
class Localization final {
 public:
  Localization() = default;
  Localization(const Localization&) = delete;
  Localization& operator=(const Localization&) = delete;

  /// The current language; empty until one is set.
  std::string CurrentLanguage() const;
  /// The default (fallback) language; "ja" at start.
  std::string DefaultLanguage() const;
  void SetLanguage(std::string_view language);
  void SetFallbackLanguage(std::string_view language);

  /// The key's text in the current language, else in the default language,
  /// else `fallback`.
  std::string Localize(std::string_view key, std::string_view fallback) const;
  /// False for an empty key; else whether Localize would find the key.
  bool Has(std::string_view key) const;
  /// Entries of that language's table, 0 when there is none.
  int CountEntries(std::string_view language) const;
  /// Languages whose tables hold entries, in name order, joined with ",".
  std::string ListLanguages() const;

  /// Parses "key=value" lines into the language's table; answers the number
  /// of entries stored. Blank lines and lines starting with '#', ';' or "//"
  /// are skipped; in values \n, \t and \\ stand for a line feed, a tab and a
  /// backslash.
  int LoadTable(std::string_view language, std::string_view text);
  void SetText(std::string_view language, std::string_view key, std::string_view value);
  /// Empties every table (the language names stay).
  void Clear();

 private:
  mutable std::mutex m_mutex;
  std::string m_current;
  std::string m_default = "ja";
  std::map<std::string, std::map<std::string, std::string, std::less<>>, std::less<>> m_tables;
};

/// The process-wide localisation record, created on first use.
Localization& GetLocalization();
/// Localisation of the process-wide record.
std::string Localize(std::string_view key, std::string_view fallback);
int LoadLocalizationTable(std::string_view language, std::string_view text);
void SetLanguage(std::string_view language);
void SetFallbackLanguage(std::string_view language);
void SetLocalizedText(std::string_view language, std::string_view key, std::string_view value);
void ClearLocalization();
/// The current language, or the default language while none is set.
std::string CurrentLanguageCode();

}  // namespace torvex
