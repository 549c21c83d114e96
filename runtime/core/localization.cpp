// Localisation tables.
#include "runtime/core/localization.h"

#include "platform/text.h"

namespace torvex {
namespace {

std::string NormaliseLanguage(std::string_view language) { return AsciiToLower(Trim(language)); }

std::string UnescapeValue(std::string_view value) {
  std::string out;
  out.reserve(value.size());
  for (std::size_t i = 0; i < value.size(); ++i) {
    const char c = value[i];
    if (c == '\\' && i + 1 < value.size()) {
      const char next = value[i + 1];
      if (next == 'n' || next == 't' || next == '\\') {
        out.push_back(next == 'n' ? '\n' : next == 't' ? '\t' : '\\');
        ++i;
        continue;
      }
    }
    out.push_back(c);
  }
  return out;
}

}  // namespace

std::string Localization::CurrentLanguage() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_current;
}

std::string Localization::DefaultLanguage() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_default;
}

void Localization::SetLanguage(std::string_view language) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_current = NormaliseLanguage(language);
}

void Localization::SetFallbackLanguage(std::string_view language) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_default = NormaliseLanguage(language);
}

std::string Localization::Localize(std::string_view key, std::string_view fallback) const {
  std::lock_guard<std::mutex> lock(m_mutex);
  auto find_in = [&](const std::string& language) -> const std::string* {
    const auto table = m_tables.find(language);
    if (table == m_tables.end()) return nullptr;
    const auto entry = table->second.find(key);
    return entry == table->second.end() ? nullptr : &entry->second;
  };
  if (const std::string* text = find_in(m_current)) return *text;
  if (m_default != m_current) {
    if (const std::string* text = find_in(m_default)) return *text;
  }
  return std::string(fallback);
}

bool Localization::Has(std::string_view key) const {
  if (key.empty()) return false;
  std::lock_guard<std::mutex> lock(m_mutex);
  auto has_in = [&](const std::string& language) {
    const auto table = m_tables.find(language);
    return table != m_tables.end() && table->second.find(key) != table->second.end();
  };
  return has_in(m_current) || (m_default != m_current && has_in(m_default));
}

int Localization::CountEntries(std::string_view language) const {
  std::lock_guard<std::mutex> lock(m_mutex);
  const auto table = m_tables.find(NormaliseLanguage(language));
  return table == m_tables.end() ? 0 : static_cast<int>(table->second.size());
}

std::string Localization::ListLanguages() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  std::string out;
  for (const auto& [language, table] : m_tables) {
    if (table.empty()) continue;
    if (!out.empty()) out.push_back(',');
    out += language;
  }
  return out;
}

int Localization::LoadTable(std::string_view language, std::string_view text) {
  if (text.size() >= 3 && text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  const std::string name = NormaliseLanguage(language);
  std::lock_guard<std::mutex> lock(m_mutex);
  auto& table = m_tables[name];
  int stored = 0;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const std::string trimmed = Trim(line);
    if (trimmed.empty() || trimmed[0] == '#' || trimmed[0] == ';' || trimmed.rfind("//", 0) == 0) {
      continue;
    }
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) continue;
    const std::string key = Trim(line.substr(0, equals));
    if (key.empty()) continue;
    table[key] = UnescapeValue(Trim(line.substr(equals + 1)));
    ++stored;
    if (end == text.size()) break;
  }
  return stored;
}

void Localization::SetText(std::string_view language, std::string_view key,
                           std::string_view value) {
  const std::string name = NormaliseLanguage(language);
  std::lock_guard<std::mutex> lock(m_mutex);
  m_tables[name][std::string(key)] = std::string(value);
}

void Localization::Clear() {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_tables.clear();
}

Localization& GetLocalization() {
  static Localization s_localization;
  return s_localization;
}

std::string Localize(std::string_view key, std::string_view fallback) {
  return GetLocalization().Localize(key, fallback);
}

int LoadLocalizationTable(std::string_view language, std::string_view text) {
  return GetLocalization().LoadTable(language, text);
}

void SetLanguage(std::string_view language) { GetLocalization().SetLanguage(language); }

void SetFallbackLanguage(std::string_view language) {
  GetLocalization().SetFallbackLanguage(language);
}

void SetLocalizedText(std::string_view language, std::string_view key, std::string_view value) {
  GetLocalization().SetText(language, key, value);
}

void ClearLocalization() { GetLocalization().Clear(); }

std::string CurrentLanguageCode() {
  std::string current = GetLocalization().CurrentLanguage();
  return current.empty() ? GetLocalization().DefaultLanguage() : current;
}

}  // namespace torvex
